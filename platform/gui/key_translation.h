#pragma once

#include "platform/gui/key_codes.h"

class QKeyEvent;

// How a Qt key event reads to the windows' handlers: the key code, the
// shift state and the character it types. Every control's window and the
// application's key preview translate through these, so that a key means
// the same wherever it arrives.

// The key code of a Qt key, 0 for keys the windows never ask about.
WORD VirtualKeyOf(int qtKey);
// The same with the key's modifiers: the plus and minus of the numeric
// keypad have codes of their own (VK_ADD, VK_SUBTRACT).
WORD VirtualKeyOf(int qtKey, unsigned qtModifiers);
TShiftState ShiftStateOf(unsigned qtModifiers);
// The character a key event types: its text's one character, or with Ctrl
// held a letter's control character; 0 when it types none.
char32_t TypedCharOf(const QKeyEvent& event);
// The character Alt with a key stands for as an accelerator: the character
// the key types, or, where Alt leaves the event without text, the key's own
// character (a letter's capital, in any alphabet); 0 for keys that type none.
char32_t AcceleratorCharOf(const QKeyEvent& event);
