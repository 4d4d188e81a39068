#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/key_translation.h"

#include <concepts>
#include <string>
#include <type_traits>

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

// Renders a window (a form, or any control) into a PNG file, to look at
// what the user sees. Throws EInvalidOperation on failure.
void GrabToPng(TControl& control, const std::string& fileName);
