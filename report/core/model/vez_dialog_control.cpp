/*
 * Ties a report's dialog object to a real platform control. Position, size, font and caption flow
 * from the object to the control, and input events flow back as calls to report procedures named
 * by the object's event properties. InitControl takes the control over, connects the events and
 * places it; until then the setters that need a control have nothing to act on. Either side may be
 * freed first, so each pointer is guarded by a free notification. Controls without a dialog page
 * live on one shared hidden form.
 */
#include "report/core/model/vez_dialog_control.h"

#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/forms.h"
#include "platform/gui/window_proc.h"
#include "platform/loop/event_loop.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant_object.h"

#include <algorithm>
#include <cmath>

namespace {

int WholeUnits(Extended value) { return static_cast<int>(std::lround(static_cast<double>(value))); }

// The hidden form of controls without a dialog page. Besides holding them
// it makes or gives up a control's window when asked by message, always
// from the event loop: the request may come from inside the control's own
// notification.
class TParentForm final : public TForm, private TWindowProc {
public:
    // The window is made at once, without waiting for the form to be shown, because requests reach
    // the form as window messages.
    TParentForm()
        : TForm(nullptr)
    {
        SetName("vezParentForm");
        SetWindowProc(*this, this);
        FinishCreate();
        HandleNeeded(*this);
    }
    // The procedure is detached first, or a message sent while the base form is torn down would
    // reach an object that is already gone.
    ~TParentForm() override { SetWindowProc(*this, nullptr); }

    void Notification(TComponent* component, TOperation operation) override
    {
        TForm::Notification(component, operation);
        // A freed control leaves the list here, and that is how a call still waiting learns that
        // it is gone.
        if (operation == TOperation::opRemove)
            std::erase(FWatched, component);
    }

private:
    void WndProc(TMessage& message) override
    {
        if (message.Msg != vezCreateControlHandle && message.Msg != vezDestroyControlHandle) {
            CallDefaultWindowProc(*this, message);
            return;
        }
        // The message carries the control's address in WParam; the sender must pass a live control
        // or null.
        auto* control = reinterpret_cast<TControl*>(message.WParam);
        if (!control)
            return;
        // The control may be freed before the call runs.
        if (std::find(FWatched.begin(), FWatched.end(), control) == FWatched.end()) {
            FWatched.push_back(control);
            control->FreeNotification(this);
        }
        bool create = message.Msg == vezCreateControlHandle;
        // The address is looked up before it is used. If the control was freed meanwhile, the call
        // ends without touching it.
        PostDeferred([this, control, create] {
            if (std::find(FWatched.begin(), FWatched.end(), control) == FWatched.end())
                return;
            if (create)
                HandleNeeded(*control);
            else
                DestroyHandle(*control);
        });
    }

    // Controls asked about at least once and not yet freed, each listed a single time however many
    // requests come.
    std::vector<TComponent*> FWatched;
};

TParentForm* ParentForm = nullptr;

}

// Made on first use and then shared. After vezFreeParentForm the next call makes a new form.
TForm* vezParentForm()
{
    if (!ParentForm)
        ParentForm = new TParentForm();
    return ParentForm;
}

// Detaching a control takes it off the form's list, so the loop removes the last one until none is
// left, and only then is the form deleted.
void vezFreeParentForm()
{
    if (!ParentForm)
        return;
    // The controls belong to their wrappers, which free them; the form
    // must not take them along.
    while (ParentForm->GetControlCount() > 0)
        ParentForm->GetControl(ParentForm->GetControlCount() - 1)->SetParent(nullptr);
    delete ParentForm;
    ParentForm = nullptr;
}

TvezDialogControl::TvezDialogControl(TComponent* AOwner)
    : TvezReportComponent(AOwner)
{
    vezRegisterDialogControlClasses();
}

std::string TvezDialogControl::GetNameStem() const
{
    // "Button" of TvezButtonControl; the class is whole only once its
    // constructors have run, so the stem is taken when asked for.
    std::string stem = ClassNameOf(this);
    // The parts are cut out wherever they first occur; a class name without them is returned as it
    // is.
    if (size_t at = stem.find("Tvez"); at != std::string::npos)
        stem.erase(at, 4);
    if (size_t at = stem.find("Control"); at != std::string::npos)
        stem.erase(at, 7);
    return stem;
}

TvezDialogControl::~TvezDialogControl()
{
    // The hook was built on the control and must go before it. The notification is withdrawn too,
    // so that the delete does not call back into this half-destroyed object.
    FHook.reset();
    if (FControl) {
        FControl->RemoveFreeNotification(this);
        delete FControl;
        FControl = nullptr;
    }
}

void TvezDialogControl::Notification(TComponent* component, TOperation operation)
{
    TvezReportComponent::Notification(component, operation);
    // The control has been freed by someone else: with the pointer cleared, the destructor does
    // not delete it a second time.
    if (operation == TOperation::opRemove && component == FControl) {
        FHook.reset();
        FControl = nullptr;
    }
}

// Takes ownership of the control, which must not be null. The parent and bounds may have been set
// before it existed, so they are applied to it here.
void TvezDialogControl::InitControl(std::unique_ptr<TControl> control)
{
    FControl = control.release();
    FControl->FreeNotification(this);
    ConnectEvents();
    SetParent(GetParent());
    FControl->SetBounds(WholeUnits(GetLeft()), WholeUnits(GetTop()), WholeUnits(GetWidth()), WholeUnits(GetHeight()));
}

// The nearest window wins: the control of a containing dialog object, then the dialog form of the
// parent, then the hidden form. A container whose own control has no window is passed over.
TWinControl* TvezDialogControl::PlatformParent() const
{
    TvezComponent* parent = GetParent();
    if (auto* container = dynamic_cast<TvezDialogControl*>(parent))
        if (auto* window = dynamic_cast<TWinControl*>(container->GetControl()))
            return window;
    if (parent)
        if (TForm* form = parent->GetDialogForm())
            return form;
    return vezParentForm();
}

void TvezDialogControl::SetParent(TvezComponent* parent)
{
    // The base must store the parent first, since PlatformParent reads it back.
    TvezReportComponent::SetParent(parent);
    if (FControl)
        FControl->SetParent(PlatformParent());
}

void TvezDialogControl::SetLeft(Extended value)
{
    TvezReportComponent::SetLeft(value);
    // The position is read back from the base, not taken from value, so the control shows what was
    // really stored. The other bounds setters do the same.
    if (FControl)
        FControl->SetLeft(WholeUnits(GetLeft()));
}

void TvezDialogControl::SetTop(Extended value)
{
    TvezReportComponent::SetTop(value);
    if (FControl)
        FControl->SetTop(WholeUnits(GetTop()));
}

void TvezDialogControl::SetWidth(Extended value)
{
    TvezReportComponent::SetWidth(value);
    if (FControl)
        FControl->SetWidth(WholeUnits(GetWidth()));
}

void TvezDialogControl::SetHeight(Extended value)
{
    TvezReportComponent::SetHeight(value);
    if (FControl)
        FControl->SetHeight(WholeUnits(GetHeight()));
}

void TvezDialogControl::SetParentFont(bool value)
{
    TvezReportComponent::SetParentFont(value);
    if (FControl)
        FControl->SetParentFont(value);
}

void TvezDialogControl::SetVisible(bool value)
{
    TvezReportComponent::SetVisible(value);
    if (FControl)
        FControl->SetVisible(value);
}

void TvezDialogControl::FontChanged()
{
    TvezReportComponent::FontChanged();
    if (FControl)
        FControl->SetFont(GetFont());
}

void TvezDialogControl::SetName(const std::string& name)
{
    // Decided before the base renames the object, because the caption is compared with the old
    // name. Button1 captioned "Button1" follows a rename; one captioned "Close" keeps its text,
    // and so does any caption while loading.
    const bool follows = FControl && ShowsNameAsCaption() && FControl->GetCaption() == GetName() && !GetIsLoading();
    TvezReportComponent::SetName(name);
    if (follows)
        FControl->SetCaption(GetName());
}

// Without a control the getters answer with plain defaults (empty text, button-face colour,
// enabled), and the matching setters drop the value.
std::string TvezDialogControl::GetCaption() const { return FControl ? FControl->GetCaption() : std::string(); }

void TvezDialogControl::SetCaption(const std::string& value)
{
    if (FControl)
        FControl->SetCaption(value);
}

TColor TvezDialogControl::GetColor() const { return FControl ? FControl->GetColor() : clBtnFace; }

void TvezDialogControl::SetColor(TColor value)
{
    if (FControl)
        FControl->SetColor(value);
}

bool TvezDialogControl::GetEnabled() const { return !FControl || FControl->GetEnabled(); }

void TvezDialogControl::SetEnabled(bool value)
{
    if (FControl)
        FControl->SetEnabled(value);
}

std::string TvezDialogControl::GetHint() const { return FControl ? FControl->GetHint() : std::string(); }

void TvezDialogControl::SetHint(const std::string& value)
{
    if (FControl)
        FControl->SetHint(value);
}

bool TvezDialogControl::GetTabStop() const
{
    auto* window = dynamic_cast<TWinControl*>(FControl);
    // A control without a window reports true, and SetTabStop leaves it alone.
    return !window || window->GetTabStop();
}

void TvezDialogControl::SetTabStop(bool value)
{
    if (auto* window = dynamic_cast<TWinControl*>(FControl))
        window->SetTabStop(value);
}

void TvezDialogControl::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    (void)scaleX;
    (void)scaleY;
    (void)offsetX;
    (void)offsetY;
    if (!FControl)
        return;
    TBitmap picture;
    // The control takes the object's current size but keeps its own place; only the picture is
    // drawn at the absolute position. Scale and offset are not used.
    FControl->SetBounds(FControl->GetLeft(), FControl->GetTop(), WholeUnits(GetWidth()), WholeUnits(GetHeight()));
    PaintControlTo(*FControl, picture);
    canvas.Draw(WholeUnits(GetAbsLeft()), WholeUnits(GetAbsTop()), picture);
}

void TvezDialogControl::ConnectEvents()
{
    // The handlers read the procedure name when the event comes, so a name assigned later works
    // without connecting again.
    FControl->OnClick = [this](TObject*) { Notify(OnClick); };
    FControl->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        MouseEvent(OnMouseUp, button, shift, x, y);
    };
    FHook = std::make_unique<TControlInputHook>(*FControl);
    FHook->OnDblClick = [this](TObject*) { Notify(OnDblClick); };
    FHook->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        MouseEvent(OnMouseDown, button, shift, x, y);
    };
    FHook->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { MouseMoveEvent(shift, x, y); };
    auto* window = dynamic_cast<TWinControl*>(FControl);
    // Focus and keyboard events exist only for a control with a window; the others keep just the
    // mouse events above.
    if (!window)
        return;
    window->OnEnter = [this](TObject*) { Notify(OnEnter); };
    window->OnExit = [this](TObject*) { Notify(OnExit); };
    FHook->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { KeyEvent(OnKeyDown, key, shift); };
    FHook->OnKeyPress = [this](TObject*, char32_t& key) { KeyPressEvent(key); };
    FHook->OnKeyUp = [this](TObject*, WORD& key, TShiftState shift) { KeyEvent(OnKeyUp, key, shift); };
}

void TvezDialogControl::Notify(const std::string& procedure)
{
    // Without a report there is nobody to run the procedure, and the event is dropped.
    if (TvezReportLink* report = GetReport())
        report->DoNotifyEvent(this, procedure, true);
}

void vezScriptKeyEvent(TvezComponent& sender, const std::string& procedure, unsigned short& key, unsigned shift)
{
    TvezReportLink* report = sender.GetReport();
    if (!report || procedure.empty())
        return;
    // The order of the arguments is what the procedure sees: sender, key, shift state. The key is
    // read back from place 1 after the call.
    std::vector<TVariant> arguments { VarFromObject(&sender), TVariant(int32_t { key }),
        TVariant(static_cast<int32_t>(shift)) };
    report->DoParamEvent(procedure, arguments, true);
    int32_t result = arguments[1].AsInteger();
    // The script may change the key. Its answer is kept from 0 to 65535; -1 or 70000 becomes 0 and
    // is not cut down to some other key.
    key = result >= 0 && result <= 0xFFFF ? static_cast<unsigned short>(result) : 0;
}

void vezScriptKeyPressEvent(TvezComponent& sender, const std::string& procedure, char32_t& key)
{
    TvezReportLink* report = sender.GetReport();
    if (!report || procedure.empty())
        return;
    // The character goes to the script as UTF-8 text, since it may need more than one byte.
    std::vector<TVariant> arguments { VarFromObject(&sender), TVariant(CharToUtf8(key)) };
    report->DoParamEvent(procedure, arguments, true);
    std::string result = arguments[1].AsString();
    size_t at = 0;
    // Only the first character of the answer counts: "ab" gives "a", and an empty string gives 0.
    key = result.empty() ? 0 : DecodeUtf8Char(result, at);
}

void TvezDialogControl::KeyEvent(const std::string& procedure, unsigned short& key, unsigned shift)
{
    vezScriptKeyEvent(*this, procedure, key, shift);
}

void TvezDialogControl::KeyPressEvent(char32_t& key) { vezScriptKeyPressEvent(*this, OnKeyPress, key); }

void TvezDialogControl::MouseEvent(const std::string& procedure, int button, unsigned shift, int x, int y)
{
    TvezReportLink* report = GetReport();
    if (!report)
        return;
    // Nothing is read back from these arguments, so a script that changes them has no effect on
    // the control.
    std::vector<TVariant> arguments { VarFromObject(this), TVariant(int32_t { button }),
        TVariant(static_cast<int32_t>(shift)), TVariant(int32_t { x }), TVariant(int32_t { y }) };
    report->DoParamEvent(procedure, arguments, true);
}

void TvezDialogControl::MouseMoveEvent(unsigned shift, int x, int y)
{
    TvezReportLink* report = GetReport();
    if (!report)
        return;
    // A move carries no button, so the coordinates stand one place earlier than in MouseEvent.
    std::vector<TVariant> arguments { VarFromObject(this), TVariant(static_cast<int32_t>(shift)), TVariant(int32_t { x }),
        TVariant(int32_t { y }) };
    report->DoParamEvent(OnMouseMove, arguments, true);
}
