#pragma once

#include "platform/gui/controls.h"

#include <concepts>
#include <string>
#include <type_traits>

class QKeyEvent;

// The Qt side of the controls, for the platform layer itself and for tests:
// the window that shows a control, the key translation of the window code,
// and a picture of a window. Product code above platform/ never includes
// it: the windows it builds work only through the controls' own API.
class TWidgetAccess final {
public:
    static QWidget* Of(const TControl& control) { return control.GetWidget(); }
};

// The window that shows control.
inline QWidget* WidgetOf(const TControl& control) { return TWidgetAccess::Of(control); }
inline QWidget* WidgetOf(const TControl* control) { return TWidgetAccess::Of(*control); }
// The same through an owner of the control (unique_ptr, on-demand window).
template<typename TOwner>
    requires(!std::is_pointer_v<TOwner>) && requires(const TOwner& owner) {
        { &*owner } -> std::convertible_to<const TControl*>;
    }
QWidget* WidgetOf(const TOwner& owner)
{
    return WidgetOf(&*owner);
}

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

// Renders a window (a form, or any control) into a PNG file, to look at
// what the user sees. Throws EInvalidOperation on failure.
void GrabToPng(TControl& control, const std::string& fileName);
