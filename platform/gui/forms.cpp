/*
 * Runs a form as a window: made hidden, then placed, shown, closed, run modally and told of keys
 * and state changes. Window events come up to the form through guarded calls, while the form's
 * setters push flags, size limits and geometry down to the widget. A docked form skips those
 * window steps, and undocking applies them again. Closing has two paths: an ordinary form closes
 * inside Close, while a modal one only has its result set there and is closed by the loop in
 * ShowModal.
 */
#include "platform/gui/forms.h"

#include "platform/core/exception.h"
#include "platform/gui/application_host.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/forms_start.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <climits>

namespace {

// A form's window: closing it from the window manager asks the form, and
// keys no control took go to the form (Enter, Esc, its OnKeyDown).
class TFormWindow final : public TControlWindow<QWidget> {
protected:
    void changeEvent(QEvent* event) override
    {
        TControlWindow<QWidget>::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            if (auto* form = static_cast<TForm*>(Control))
                CallGuarded([form] { form->WidgetStateChanged(); });
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Qt hides a window whose close event is accepted. Ignoring it leaves the outcome to
        // Close, where a handler may still refuse.
        event->ignore();
        if (auto* form = static_cast<TForm*>(Control))
            CallGuarded([form] { form->Close(); });
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        auto* form = static_cast<TForm*>(Control);
        // Stays false when the guarded call fails, so the key is then ignored and not swallowed.
        bool used = false;
        if (form)
            CallGuarded([&] { used = form->WidgetKeyPressed(VirtualKeyOf(event->key()), ShiftStateOf(event->modifiers())); });
        if (used)
            event->accept();
        else
            event->ignore();
    }
};

QWidget* MakeFormWindow()
{
    // A form may be the first window a program makes.
    StartForms();
    auto* window = new TFormWindow();
    window->setWindowFlag(Qt::Window);
    return window;
}

// Walks depth first in control order, and FindButton takes the first match, so of two default
// buttons the earlier in this walk wins.
void CollectButtons(const TWinControl& container, std::vector<TButton*>& buttons)
{
    for (int i = 0; i < container.GetControlCount(); ++i) {
        TControl* c = container.GetControl(i);
        if (auto* button = dynamic_cast<TButton*>(c))
            buttons.push_back(button);
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            CollectButtons(*inner, buttons);
    }
}

bool OfferDialogChar(TWinControl& container, char32_t key)
{
    for (int i = 0; i < container.GetControlCount(); ++i) {
        TControl* c = container.GetControl(i);
        // A hidden container is skipped with all it holds, so an accelerator on a hidden page does
        // not fire.
        if (!c->IsShowing())
            continue;
        if (c->DialogChar(key))
            return true;
        if (auto* inner = dynamic_cast<TWinControl*>(c); inner && OfferDialogChar(*inner, key))
            return true;
    }
    return false;
}

std::vector<TForm*>& Forms()
{
    static std::vector<TForm*> forms;
    return forms;
}

TForm* HostMainForm()
{
    IApplicationHost* host = ApplicationHost();
    return host ? host->GetMainForm() : nullptr;
}

Qt::WindowState QtStateOf(TWindowState state)
{
    return state == wsMaximized ? Qt::WindowMaximized : state == wsMinimized ? Qt::WindowMinimized : Qt::WindowNoState;
}

QRect CentredIn(const QRect& area, int width, int height)
{
    // A 320 by 240 form in a 1920 by 1080 area at 0,0 lands at 800,420. A form larger than the
    // area sticks out on both sides: a width of 2000 gives left -40.
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

}

TForm::TForm(TComponent* AOwner)
    : TCustomForm(AOwner, MakeFormWindow())
{
    // A docked page keeps its own font.
    SetParentFont(false);
    SetVisible(false);
    ApplyWindowFlags();
    SetBounds(0, 0, 320, 240);
    // A form shows its Color between its controls.
    ColorChanged();
    Forms().push_back(this);
}

TForm::~TForm()
{
    if (OnDestroy)
        CallGuarded([this] { OnDestroy(this); });
    // Clearing the flag also stops a delete that Release has queued but not yet run.
    std::erase(Forms(), this);
    *FAlive = false;
    // The host must not keep pointing at a freed form, since HostMainForm hands that pointer to
    // the centring code.
    if (IApplicationHost* host = ApplicationHost(); host && host->GetMainForm() == this)
        host->SetMainForm(nullptr);
}

void TForm::FinishCreate()
{
    if (OnCreate)
        CallGuarded([this] { OnCreate(this); });
}

void TForm::CaptionChanged() { GetWidget()->setWindowTitle(QString::fromStdString(GetCaption())); }

void TForm::ApplyWindowFlags()
{
    if (GetParent())
        return;
    QWidget* w = GetWidget();
    // Changing the flags of a shown window makes Qt hide it, so its visibility is read first and
    // restored at the end.
    bool wasVisible = w->isVisible();
    Qt::WindowFlags flags = Qt::Window;
    switch (FBorderStyle) {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        // Replaces Qt::Window instead of adding to it; the Dialog and Tool types already include
        // the window bit.
        flags = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    case bsSingle:
    case bsSizeable:
        break;
    }
    if (FBorderStyle != bsNone) {
        // CustomizeWindowHint turns off Qt's default decorations, so just the hints named here
        // appear. The default icons give close, minimise and maximise buttons; without
        // biSystemMenu the same form has a bare title.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // Minimise and maximise come only with the system menu.
        if (FBorderIcons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if ((FBorderIcons & biMinimize) && FBorderStyle != bsDialog)
                flags |= Qt::WindowMinimizeButtonHint;
            if ((FBorderIcons & biMaximize) && FBorderStyle != bsDialog)
                flags |= Qt::WindowMaximizeButtonHint;
            if (FBorderIcons & biHelp)
                flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (FFormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
    if (wasVisible)
        w->show();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    ApplyWindowFlags();
    // The border style decides whether the size is fixed or merely limited, so the limits must be
    // set again.
    PlaceWidget();
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == FFormStyle)
        return;
    FFormStyle = style;
    ApplyWindowFlags();
    PlaceWidget();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == FBorderIcons)
        return;
    FBorderIcons = icons;
    ApplyWindowFlags();
}

void TForm::SetConstraints(const TSizeConstraints& constraints)
{
    FConstraints = constraints;
    // Setting the present bounds again runs them through the new limits.
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // The maximum is applied after the minimum and wins when they conflict: a minimum of 400 with
    // a maximum of 300 gives 300.
    if (FConstraints.MinWidth > 0)
        width = std::max(width, FConstraints.MinWidth);
    if (FConstraints.MaxWidth > 0)
        width = std::min(width, FConstraints.MaxWidth);
    if (FConstraints.MinHeight > 0)
        height = std::max(height, FConstraints.MinHeight);
    if (FConstraints.MaxHeight > 0)
        height = std::min(height, FConstraints.MaxHeight);
    TWinControl::SetBounds(left, top, width, height);
}

bool TForm::InitMinMaxInfo(TMinMaxInfo& info) const
{
    // Only a window of its own with a sizeable border has limits to offer; for others info is left
    // untouched.
    if (GetParent() || (FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin))
        return false;
    info.ptMinTrackSize = TPoint { FConstraints.MinWidth, FConstraints.MinHeight };
    info.ptMaxTrackSize = TPoint { FConstraints.MaxWidth, FConstraints.MaxHeight };
    return true;
}

void TForm::PlaceWidget()
{
    QWidget* w = GetWidget();
    if (GetParent()) {
        // Limits left from its time as a window would keep a docked form from filling the place
        // its host gives it.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        TWinControl::PlaceWidget();
        return;
    }
    bool sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    if (sizeable) {
        // The limits start from the constraints; a window procedure may
        // change them (WM_GETMINMAXINFO).
        ApplyMinMaxInfo(*this);
    } else {
        w->setFixedSize(WidgetRect(0, 0, GetWidth(), GetHeight()).size());
    }
    // Comes after the limits, because Qt clamps the geometry to the widget's minimum and maximum
    // size, and old limits would cut the new size.
    w->setGeometry(WidgetRect(GetLeft(), GetTop(), GetWidth(), GetHeight()));
}

void TForm::UpdateWidgetVisibility() { GetWidget()->setVisible(GetVisible()); }

void TForm::SetIcon(TBitmap& icon) { GetWidget()->setWindowIcon(QIcon(QPixmap::fromImage(icon.Image()))); }

void TForm::ApplyPosition()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->geometry();
    // Leaves area at the primary screen when the form to centre on is missing, hidden or this form
    // itself.
    auto centreOn = [&](const TForm* form) {
        if (form && form != this && form->GetVisible())
            area = WidgetOf(form)->frameGeometry();
    };
    switch (FPosition) {
    case poDesigned:
        return;
    case poScreenCenter:
        break;
    case poDesktopCenter:
        // Spans all screens: with two 1920 wide screens side by side, a 320 wide form gets left
        // 1760, across the seam.
        area = screen->virtualGeometry();
        break;
    case poMainFormCenter:
        centreOn(HostMainForm());
        break;
    case poOwnerFormCenter: {
        auto* owner = dynamic_cast<TForm*>(GetOwner());
        centreOn(owner && owner->GetVisible() ? owner : HostMainForm());
        break;
    }
    }
    QRect placed = CentredIn(area, GetWidth(), GetHeight());
    SetBounds(placed.left(), placed.top(), GetWidth(), GetHeight());
}

void TForm::SetVisible(bool visible)
{
    // Asking for the present state does nothing, so OnShow and OnHide fire on real changes only.
    if (visible == GetVisible())
        return;
    if (visible) {
        if (!GetParent())
            ApplyPosition();
        if (!GetParent() && !FModal) {
            // The toolkit's modal window blocks every window but its own,
            // also those shown after it began: a progress window shown over
            // a modal preview would take no click on its Cancel. A form
            // shown while a modal one runs takes input as that one does,
            // modal itself for as long as it is shown.
            QWidget* modal = QApplication::activeModalWidget();
            GetWidget()->setWindowModality(modal && modal != GetWidget() ? Qt::ApplicationModal : Qt::NonModal);
        }
        // Runs after the form is placed and before it appears, so a handler can still move or fill
        // it unseen. If the handler throws, the form stays hidden.
        if (OnShow)
            OnShow(this);
        TWinControl::SetVisible(true);
        // The offscreen platform of tests has no stacking to change.
        if (!GetParent() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            GetWidget()->raise();
            GetWidget()->activateWindow();
        }
        return;
    }
    TWinControl::SetVisible(false);
    if (OnHide)
        OnHide(this);
}

void TForm::ManualDock(TWinControl* host) { SetParent(host); }

void TForm::SetParent(TWinControl* parent)
{
    if (parent == GetParent())
        return;
    TWinControl::SetParent(parent);
    if (!parent) {
        // Back to a window of its own.
        GetWidget()->setParent(nullptr);
        // Reparenting loses the window type and hides the widget, so flags, geometry and
        // visibility are set again. This must follow the base SetParent, as ApplyWindowFlags does
        // nothing while there is a parent.
        ApplyWindowFlags();
        PlaceWidget();
        UpdateWidgetVisibility();
    }
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

bool TForm::CloseModal()
{
    // A handler that fails keeps the form open: its data is not lost.
    bool canClose = false;
    TCloseAction action = caNone;
    CallGuarded([&] {
        if (!CloseQuery())
            return;
        action = caHide;
        if (OnClose)
            OnClose(this, action);
        canClose = action != caNone;
    });
    if (!canClose) {
        // Without this reset the modal loop would ask the handlers again after every event. If a
        // button sets mrOk and OnCloseQuery refuses, the result returns to mrNone and the loop
        // waits for a new one.
        FModalResult = mrNone;
        return false;
    }
    FModalCloseAction = action;
    return true;
}

TModalResult TForm::ShowModal()
{
    if (FModal || GetVisible() || GetParent())
        throw EInvalidOperation("Cannot make a visible window modal");
    // A local share of the flag outlives the form; once a handler has deleted the form, the member
    // can no longer be read.
    std::shared_ptr<bool> alive = FAlive;
    FModal = true;
    FModalResult = mrNone;
    FModalCloseAction = caHide;
    GetWidget()->setWindowModality(Qt::ApplicationModal);
    Show();
    for (;;) {
        // An ending application cancels the form, but a result already chosen is kept.
        if (IApplicationHost* host = ApplicationHost(); host && host->GetTerminated() && FModalResult == mrNone)
            FModalResult = mrCancel;
        // Tested before waiting, so a result set while the form was being shown ends the loop
        // without needing another event.
        if (FModalResult != mrNone && CloseModal())
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A handler freed the form while it was shown.
        if (!*alive)
            return mrCancel;
    }
    // Kept before hiding, so that nothing run on the way out changes what the caller gets.
    TModalResult result = FModalResult;
    Hide();
    GetWidget()->setWindowModality(Qt::NonModal);
    FModal = false;
    // Release only queues the delete, so the caller can still read the form's fields right after
    // ShowModal returns.
    if (FModalCloseAction == caFree)
        Release();
    else if (FModalCloseAction == caMinimize)
        GetWidget()->showMinimized();
    return result;
}

void TForm::Close()
{
    // The handlers are not asked here, because CloseModal asks them when the loop sees the result;
    // doing both would ask the user twice.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // For the main form any action but caNone ends the application, caMinimize and caFree
    // included.
    if (IApplicationHost* host = ApplicationHost(); host && host->GetMainForm() == this) {
        Hide();
        host->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        GetWidget()->showMinimized();
        break;
    case caFree:
        Release();
        break;
    case caNone:
        break;
    }
}

void TForm::Release()
{
    Hide();
    // Guards against a second delete. Two Release calls queue two tasks: the first deletes the
    // form, and the second finds the flag gone, or false if a ShowModal still holds a share of it.
    std::weak_ptr<bool> alive = FAlive;
    PostDeferred([this, alive] {
        if (auto flag = alive.lock(); flag && *flag)
            delete this;
    });
}

TButton* TForm::FindButton(bool wantDefault) const
{
    std::vector<TButton*> buttons;
    CollectButtons(*this, buttons);
    for (TButton* b : buttons)
        if ((wantDefault ? b->GetDefault() : b->GetCancel()) && b->GetEnabled() && b->IsShowing())
            return b;
    return nullptr;
}

TButton* TForm::FindDefaultButton() const { return FindButton(true); }

TButton* TForm::FindCancelButton() const { return FindButton(false); }

bool TForm::PreviewKey(WORD& key, TShiftState shift)
{
    if (!OnKeyDown)
        return false;
    // The key goes by reference, and a handler consumes it by setting it to 0.
    OnKeyDown(this, key, shift);
    return key == 0;
}

bool TForm::PreviewKeyPress(char32_t& key)
{
    if (!OnKeyPress || key == 0)
        return false;
    OnKeyPress(this, key);
    return key == 0;
}

bool TForm::WidgetKeyPressed(WORD key, TShiftState shift)
{
    if (key == 0)
        return false;
    // With KeyPreview on, OnKeyDown has already seen this key in PreviewKey, and calling it here
    // would fire it twice.
    if (!FKeyPreview && OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return true;
    }
    return DialogKey(key);
}

bool TForm::AcceleratorPressed(char32_t typed, TShiftState shift)
{
    // Needs Alt without Ctrl, since Ctrl+Alt is how some layouts type characters (AltGr). Shift is
    // not tested, so Alt+Shift+F passes; space, control characters and Delete do not.
    if ((shift & (ssAlt | ssCtrl)) != ssAlt || typed <= 0x20 || typed == 0x7F)
        return false;
    return OfferDialogChar(*this, typed);
}

bool TForm::DialogKey(WORD key)
{
    TButton* target = nullptr;
    if (key == VK_RETURN) {
        // A focused button takes Enter itself.
        target = dynamic_cast<TButton*>(TControl::FromWidget(QApplication::focusWidget()));
        // A focused button that is disabled or on another form does not count, and Enter goes to
        // the default button.
        if (!target || !target->GetEnabled() || target->GetParentForm() != GetParentForm())
            target = FindDefaultButton();
    } else if (key == VK_ESCAPE) {
        target = FindCancelButton();
    }
    if (!target)
        return false;
    target->Click();
    return true;
}

TWindowState TForm::GetWindowState() const
{
    return FWindowState;
}

void TForm::SetWindowState(TWindowState state)
{
    if (state == FWindowState)
        return;
    // Saved only on leaving the normal state. Going from minimised to maximised keeps the earlier
    // bounds, which are the ones to return to.
    if (FWindowState == wsNormal)
        FNormalBounds = GetBoundsRect();
    // Set before the widget changes, so that WidgetStateChanged, called for that change, finds
    // nothing new and returns.
    FWindowState = state;
    if (GetParent())
        return;
    GetWidget()->setWindowState(QtStateOf(state));
    if (state == wsNormal)
        SetBounds(FNormalBounds.Left, FNormalBounds.Top, FNormalBounds.Right - FNormalBounds.Left,
                  FNormalBounds.Bottom - FNormalBounds.Top);
}

void TForm::WidgetStateChanged()
{
    Qt::WindowStates state = GetWidget()->windowState();
    // Qt can report both flags for a maximised window that was then minimised, so minimised is
    // tested first.
    TWindowState now = (state & Qt::WindowMinimized) ? wsMinimized
        : (state & Qt::WindowMaximized)              ? wsMaximized
                                                     : wsNormal;
    if (now == FWindowState)
        return;
    if (FWindowState == wsNormal)
        FNormalBounds = GetBoundsRect();
    FWindowState = now;
}

TWindowPlacement TForm::GetPlacement() const
{
    TWindowPlacement placement;
    placement.Flags = FPlacementFlags;
    // Hidden comes before any state: a hidden maximised form gives 0, not 3.
    placement.ShowCmd = !GetVisible() ? 0 : FWindowState == wsMinimized ? 2 : FWindowState == wsMaximized ? 3 : 1;
    placement.MinPosition = FMinPosition;
    placement.MaxPosition = FMaxPosition;
    placement.NormalPosition = FWindowState == wsNormal ? GetBoundsRect() : FNormalBounds;
    return placement;
}

void TForm::SetPlacement(const TWindowPlacement& placement)
{
    FPlacementFlags = placement.Flags;
    FMinPosition = placement.MinPosition;
    FMaxPosition = placement.MaxPosition;
    const TRect& r = placement.NormalPosition;
    // A rectangle of 100, 50, 420, 290 becomes a 320 by 240 form at 100,50. In another state the
    // bounds are only stored, and SetWindowState applies them on the return to normal.
    if (FWindowState == wsNormal)
        SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    else
        FNormalBounds = r;
}

const std::vector<TForm*>& AllForms() { return Forms(); }

TWinControl* TForm::GetActiveControl() const
{
    // Qt remembers the focus widget of a window that is not active, so this also answers for a
    // form in the background.
    QWidget* focused = GetWidget()->focusWidget();
    // A control's window may hold inner windows (a combo box's line edit).
    for (QWidget* w = focused; w && w != GetWidget(); w = w->parentWidget())
        if (auto* control = dynamic_cast<TWinControl*>(TControl::FromWidget(w)))
            return control;
    return nullptr;
}

void TForm::SetActiveControl(TWinControl* control)
{
    // Null or a control of another form is ignored and the focus stays where it is.
    if (control && control->GetParentForm() == this)
        WidgetOf(control)->setFocus(Qt::OtherFocusReason);
}
