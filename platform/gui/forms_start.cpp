#include "platform/gui/forms_start.h"

#include "platform/gui/controls_start.h"
#include "platform/gui/forms.h"
#include "platform/gui/key_translation.h"
#include "platform/gui/qt_application.h"
#include "platform/loop/event_loop.h"

#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace {

// Before a key reaches the control with the focus, the forms around that
// control with KeyPreview see it, outermost first, and may clear it.
bool PreviewKey(QWidget* receiver, QKeyEvent& key)
{
    std::vector<TForm*> forms;
    for (QWidget* w = receiver; w; w = w->parentWidget())
        if (TControl* control = TControl::FromWidget(w))
            if (TForm* form = control->AsForm(); form && form->GetKeyPreview())
                forms.insert(forms.begin(), form);
    TShiftState shift = ShiftStateOf(key.modifiers());
    bool consumed = false;
    if (WORD code = VirtualKeyOf(key.key()); code != 0)
        for (TForm* form : forms) {
            CallGuarded([&] { consumed = form->PreviewKey(code, shift); });
            if (consumed)
                return true;
        }
    // Then the character the key types, which a form may take or drop.
    char32_t typed = TypedCharOf(key);
    for (TForm* form : forms) {
        CallGuarded([&] { consumed = form->PreviewKeyPress(typed); });
        if (consumed)
            return true;
    }
    return false;
}

// Alt with a letter goes to the controls of the focused control's form, as
// their accelerator.
bool Accelerator(QWidget* receiver, QKeyEvent& key)
{
    if (!(key.modifiers() & Qt::AltModifier))
        return false;
    TForm* form = nullptr;
    for (QWidget* w = receiver; w; w = w->parentWidget())
        if (TControl* control = TControl::FromWidget(w); control && control->AsForm())
            form = control->AsForm();
    bool taken = false;
    if (form)
        CallGuarded([&] { taken = form->AcceleratorPressed(AcceleratorCharOf(key), ShiftStateOf(key.modifiers())); });
    return taken;
}

bool FormsSeeKeyFirst(QWidget* receiver, QKeyEvent& key) { return PreviewKey(receiver, key) || Accelerator(receiver, key); }

}

void StartForms()
{
    StartControls();
    static const bool hooked = [] {
        SetKeyPreviewHook(&FormsSeeKeyFirst);
        return true;
    }();
    (void)hooked;
}
