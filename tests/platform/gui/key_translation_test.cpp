/*
 * Feeds a table of Qt key events to the three translation functions and compares the virtual key
 * code, the shift state and the typed character with those expected. The three results are
 * independent: a key may have a code and type nothing, as Home does, or type a character and have
 * no code, as a Cyrillic letter does. Zero stands for "none" in each of them.
 */
#include "platform/gui/key_translation.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

// A key event as the windows' handlers read it: its code, its shift state
// and the character it types, each row one key as Qt delivers it.
TEST(KeyTranslation, EachKeyEventReadsAsCodeShiftAndTypedCharacter)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        // The text Qt attaches to the event. It can be empty where a character is still expected:
        // Ctrl+Z without text must give 26, the letter's place in the alphabet.
        const char16_t* Text;
        // The keypad flag matters here: plus gives VK_ADD with it and no code without it, while 5
        // gives '5' on the keypad too.
        WORD Code;
        // Holds only Shift, Alt and Ctrl; the rows with the keypad flag expect 0.
        TShiftState Shift;
        // One character or nothing: the row with the text "ab" expects 0, not 'a'.
        char32_t Typed;
    } cases[] = {
        { "letter", Qt::Key_Q, none, u"q", 'Q', 0, U'q' },
        { "capital", Qt::Key_Q, Qt::ShiftModifier, u"Q", 'Q', ssShift, U'Q' },
        { "Cyrillic letter has no code", 0x416, none, u"ж", 0, 0, U'ж' },
        { "digit", Qt::Key_9, none, u"9", '9', 0, U'9' },
        { "Ctrl with a letter types its control character", Qt::Key_C, Qt::ControlModifier, u"\x03", 'C', ssCtrl, 3 },
        { "Ctrl with a letter and no text", Qt::Key_Z, Qt::ControlModifier, u"", 'Z', ssCtrl, 26 },
        { "Ctrl+Alt+Shift", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, u"", 'A',
          ssShift | ssAlt | ssCtrl, 1 },
        { "Alt with a letter types it", Qt::Key_N, Qt::AltModifier, u"n", 'N', ssAlt, U'n' },
        { "Enter", Qt::Key_Return, none, u"\r", VK_RETURN, 0, 13 },
        { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", VK_RETURN, 0, 13 },
        { "Backspace", Qt::Key_Backspace, none, u"\b", VK_BACK, 0, 8 },
        { "Tab", Qt::Key_Tab, none, u"\t", VK_TAB, 0, 9 },
        { "Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, u"", VK_TAB, ssShift, 0 },
        { "Space", Qt::Key_Space, none, u" ", VK_SPACE, 0, U' ' },
        { "keypad plus", Qt::Key_Plus, Qt::KeypadModifier, u"+", VK_ADD, 0, U'+' },
        { "keypad minus", Qt::Key_Minus, Qt::KeypadModifier, u"-", VK_SUBTRACT, 0, U'-' },
        { "main plus has no code", Qt::Key_Plus, Qt::ShiftModifier, u"+", 0, ssShift, U'+' },
        { "keypad digit", Qt::Key_5, Qt::KeypadModifier, u"5", '5', 0, U'5' },
        { "Home", Qt::Key_Home, none, u"", VK_HOME, 0, 0 },
        { "End", Qt::Key_End, none, u"", VK_END, 0, 0 },
        { "Page Up", Qt::Key_PageUp, none, u"", VK_PRIOR, 0, 0 },
        { "Left", Qt::Key_Left, Qt::ShiftModifier, u"", VK_LEFT, ssShift, 0 },
        { "Up", Qt::Key_Up, none, u"", VK_UP, 0, 0 },
        { "Right", Qt::Key_Right, none, u"", VK_RIGHT, 0, 0 },
        { "Down", Qt::Key_Down, none, u"", VK_DOWN, 0, 0 },
        { "Insert", Qt::Key_Insert, none, u"", VK_INSERT, 0, 0 },
        { "F2", Qt::Key_F2, none, u"", VK_F2, 0, 0 },
        { "F13 has no code", Qt::Key_F13, none, u"", 0, 0, 0 },
        { "Caps Lock has no code", Qt::Key_CapsLock, none, u"", 0, 0, 0 },
        { "text of two characters types none", Qt::Key_unknown, none, u"ab", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers, QString::fromUtf16(c.Text));
        // Two of the functions take the flags as a plain number; TypedCharOf takes the whole
        // event, which also carries the text.
        const unsigned modifiers = event.modifiers().toInt();
        // EXPECT lets the loop go on after a mismatch, and the row's name tells which key failed.
        EXPECT_EQ(VirtualKeyOf(event.key(), modifiers), c.Code) << c.Name;
        EXPECT_EQ(ShiftStateOf(modifiers), c.Shift) << c.Name;
        EXPECT_EQ(TypedCharOf(event), c.Typed) << c.Name;
    }
}
