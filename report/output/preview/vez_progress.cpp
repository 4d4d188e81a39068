/*
 * Builds and drives a small borderless progress window whose controls are made in code. FormCreate
 * disables the form that was active, and EnableActiveForm, reached both on hiding and on
 * destruction, gives it back its input. A working loop advances the bar through Tick or
 * SetPosition, which also handle waiting messages, so a click on the cancel button gets through
 * between steps and sets the flag the loop reads. FPosition is kept beside the bar's own position,
 * and Tick counts from it.
 */
#include "report/output/preview/vez_progress.h"

#include "platform/gui/application.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>

namespace {

constexpr int WindowWidth = 320;
constexpr int WindowHeight = 104;
constexpr int Gap = 10;
constexpr int LineHeight = 17;
constexpr int BarTop = 40;
constexpr int BarHeight = 17;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonTop = 70;

} // namespace

TvezProgress::TvezProgress(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("vezProgress");
    SetBorderStyle(bsNone);
    // The form's placement, not the bar's position of the same name.
    TForm::SetPosition(poScreenCenter);
    SetClientWidth(WindowWidth);
    SetClientHeight(WindowHeight);
    MakeControls();
    OnHide = [this](TObject*) { FormHide(); };
    FinishCreate();
    // Uses CancelB and Bar, so it has to follow MakeControls.
    FormCreate();
}

TvezProgress::~TvezProgress()
{
    // Run here, while this part of the window still exists: the base
    // destructor would fire OnDestroy too late for it.
    OnDestroy = nullptr;
    // Covers a window destroyed without being hidden; after a hide FActiveForm is already null and
    // this does nothing.
    FormDestroy();
}

void TvezProgress::MakeControls()
{
    // A frame drawn by the panel: the window has no border of its own.
    auto* frame = MakeControl<TPanel>(this, this, "Panel1", 0, 0, WindowWidth, WindowHeight);
    frame->SetBevelOuter(bvRaised);
    LMessage = MakeControl<TLabel>(this, frame, "LMessage", Gap, MessageTopAlone, WindowWidth - 2 * Gap, LineHeight);
    LMessage->SetAutoSize(false);
    LMessage->SetAlignment(taCenter);
    Bar = MakeControl<TProgressBar>(this, frame, "Bar", Gap, BarTop, WindowWidth - 2 * Gap, BarHeight);
    CancelB = MakeControl<TButton>(
        this, frame, "CancelB", (WindowWidth - ButtonWidth) / 2, ButtonTop, ButtonWidth, ButtonHeight);
    CancelB->SetCancel(true);
    CancelB->OnClick = [this](TObject* sender) { CancelBClick(sender); };

    // Every part of the window but the button moves it: a press or a move
    // over the message or the bar goes on to the frame under them.
    FFrameHook = std::make_unique<TControlInputHook>(*frame);
    FFrameHook->OnMouseDown = [this, frame](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button == mbLeft)
            StartDrag(ClientToScreen(*frame, TPoint { x, y }));
    };
    FFrameHook->OnMouseMove
        = [this, frame](TObject*, TShiftState, int x, int y) { Drag(ClientToScreen(*frame, TPoint { x, y })); };
}

void TvezProgress::FormCreate()
{
    CancelB->SetCaption(vezResources().Get("2"));
    // Whatever window the user worked in waits for this one.
    FActiveForm = ActiveForm();
    // A form that is already disabled is not taken over, since EnableActiveForm would later enable
    // it against whoever disabled it.
    if (FActiveForm == this || (FActiveForm && !FActiveForm->GetEnabled()))
        FActiveForm = nullptr;
    if (FActiveForm) {
        // Asks to be told if that form is destroyed first, so that Notification can drop the
        // pointer.
        FActiveForm->FreeNotification(this);
        FActiveForm->SetEnabled(false);
    }
    Bar->SetMin(0);
    Bar->SetMax(DefaultMax);
    Bar->SetPosition(0);
}

void TvezProgress::FormDestroy() { EnableActiveForm(); }

void TvezProgress::FormHide() { EnableActiveForm(); }

void TvezProgress::EnableActiveForm()
{
    if (!FActiveForm)
        return;
    TForm* form = FActiveForm;
    // Cleared before the form is touched, so a second call, such as destruction after a hide,
    // returns at once.
    FActiveForm = nullptr;
    form->RemoveFreeNotification(this);
    form->SetEnabled(true);
    // The user goes on where they were, as when a dialog closes.
    TForm* active = ActiveForm();
    // If the user has meanwhile gone to another window, that one keeps its place in front.
    if (form->GetVisible() && (!active || active == this))
        BringWindowToFront(*form, false);
}

void TvezProgress::Notification(TComponent* component, TOperation operation)
{
    TForm::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FActiveForm)
        FActiveForm = nullptr;
}

void TvezProgress::Execute(int maxValue, const std::string& message, bool showProgress, bool showCancel)
{
    FTerminated = false;
    CancelB->SetVisible(showCancel);
    SetProgress(showProgress);
    Bar->SetMin(0);
    // A negative length becomes 0, which keeps the bounds in order for the clamp in SetPosition.
    Bar->SetMax(std::max(0, maxValue));
    FPosition = 0;
    Bar->SetPosition(0);
    SetMessage(message);
    Show();
    // The caller's loop may not return to the message loop for a while, so waiting messages are
    // handled here to let the window appear first.
    if (Application)
        Application->ProcessMessages();
}

void TvezProgress::SetBar(int maxValue)
{
    SetProgress(true);
    Bar->SetMin(0);
    Bar->SetMax(std::max(0, maxValue));
    FPosition = 0;
    Bar->SetPosition(0);
}

void TvezProgress::SetProgress(bool value)
{
    FProgress = value;
    Bar->SetVisible(value);
    LMessage->SetTop(value ? MessageTopWithBar : MessageTopAlone);
}

void TvezProgress::SetPosition(int value)
{
    // With a bar from 0 to 100, a value of 130 is stored as 100.
    FPosition = std::clamp(value, Bar->GetMin(), Bar->GetMax());
    Bar->SetPosition(FPosition);
    if (GetVisible())
        BringWindowToFront(*this, false);
    if (Application)
        Application->ProcessMessages();
}

void TvezProgress::Tick()
{
    // With a maximum of 0, as vezMakeReportProgress leaves it, a step does nothing until SetBar
    // gives a length.
    if (FPosition < Bar->GetMax())
        SetPosition(FPosition + 1);
}

void TvezProgress::Reset() { SetPosition(0); }

void TvezProgress::SetMessage(const std::string& text)
{
    FMessage = text;
    LMessage->SetCaption(text);
    // Draws the new text at once instead of waiting for the next message handling.
    LMessage->Repaint();
}

void TvezProgress::CancelBClick(TObject* sender)
{
    (void)sender;
    // Stays set after the window closes, until Execute or SetTerminated resets it.
    FTerminated = true;
    Close();
}

void TvezProgress::StartDrag(const TPoint& screenPoint)
{
    // Kept in screen coordinates, because client coordinates shift as the window moves under the
    // pointer.
    FDragStart = screenPoint;
    FDragOrigin = TPoint { GetLeft(), GetTop() };
    FDragging = true;
}

void TvezProgress::Drag(const TPoint& screenPoint)
{
    if (!FDragging)
        return;
    // No release is hooked, so the first move with the button up ends the drag.
    if (!LeftButtonHeld()) {
        FDragging = false;
        return;
    }
    // Measured from the start of the drag, so rounding or missed moves add up to nothing: a window
    // at 300 pressed at 500 stands at 320 once the pointer is at 520.
    SetBounds(FDragOrigin.X + screenPoint.X - FDragStart.X, FDragOrigin.Y + screenPoint.Y - FDragStart.Y, GetWidth(),
        GetHeight());
}

std::unique_ptr<TvezCustomProgress> vezMakeReportProgress(TvezReport& report)
{
    (void)report;
    auto progress = std::make_unique<TvezProgress>(nullptr);
    progress->Execute(0, "", false, true);
    return progress;
}
