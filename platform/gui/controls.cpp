/*
 * Keeps a tree of controls in step with the Qt widgets they own: bounds, colours, fonts and
 * visibility are stored in the control and then passed to its widget. Changes flow down the tree,
 * as children that still follow their parent adopt its font and colour, and a container's new size
 * makes AlignControls place its aligned children and then its anchored ones. FAdopting and
 * FAligning mark changes the code makes itself, so that they neither end the following nor start a
 * second layout. Focus is kept apart from the tree, in one record per top-level window, fed by
 * Qt's focusChanged signal.
 */
#include "platform/gui/controls.h"

#include "platform/gui/cursor_shapes.h"

#include "platform/gui/actions.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/drag.h"
#include "platform/gui/controls_start.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

namespace {

// The control that last had the focus in each top-level window. OnExit and
// OnEnter fire when the focus moves between controls of one window; a
// window losing or regaining the activation moves nothing.
struct TFocusRecord {
    QWidget* Window { nullptr };
    // Null when the focus went to something that is no windowed control, such as the form itself,
    // or when ForgetFocus has cleared a destroyed one.
    TWinControl* Control { nullptr };
};
std::vector<TFocusRecord> focusRecords;

struct TFocusListenerEntry {
    int Id;
    TFocusListener Listener;
};
std::vector<TFocusListenerEntry> focusListeners;
// Ids count up, so the id of a removed listener does not turn up again on a later one.
int nextFocusListener = 1;

// The focus may be on a widget inside a control, so the walk goes up to the first widget that
// belongs to one. A form counts as no control and gives null.
TWinControl* FocusedControlOf(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (TControl* c = TControl::FromWidget(widget))
            return c->AsForm() ? nullptr : dynamic_cast<TWinControl*>(c);
    return nullptr;
}

// Tells the listeners first, then the control that lost the focus, then the one that gained it.
void FocusChanged(QWidget*, QWidget* now)
{
    // No widget has the focus when the application loses the activation. The record stays as it
    // is, so when the focus comes back to the same control, target equals previous and neither
    // OnExit nor OnEnter fires.
    if (!now)
        return;
    TWinControl* target = FocusedControlOf(now);
    // Listeners may add or remove listeners while being told.
    std::vector<TFocusListenerEntry> listeners = focusListeners;
    for (auto& l : listeners) {
        // The loop runs over a copy, so a listener removed during this round must be looked up to
        // be left out; one added now is first told at the next change.
        bool still = std::any_of(focusListeners.begin(), focusListeners.end(), [&](const TFocusListenerEntry& e) { return e.Id == l.Id; });
        if (still)
            CallGuarded([&] { l.Listener(target); });
    }
    QWidget* window = now->window();
    auto it = std::find_if(focusRecords.begin(), focusRecords.end(), [&](const TFocusRecord& r) { return r.Window == window; });
    if (it == focusRecords.end()) {
        focusRecords.push_back({ window, nullptr });
        it = focusRecords.end() - 1;
    }
    TWinControl* previous = it->Control;
    if (previous == target)
        return;
    // Stored before the exit handler runs: if that handler destroys the target, ForgetFocus finds
    // it here and clears it, which the search below relies on.
    it->Control = target;
    if (previous)
        CallGuarded([previous] { previous->DoExit(); });
    // The exit handler may have freed the target.
    auto still = std::find_if(focusRecords.begin(), focusRecords.end(), [&](const TFocusRecord& r) { return r.Control == target; });
    // The search starts afresh because the exit handler may have moved the focus, adding records
    // or changing this one. If the window's record has passed to another control by then, target
    // is not found and gets no DoEnter.
    if (target && still != focusRecords.end())
        CallGuarded([target] { target->DoEnter(); });
}

void WatchFocus()
{
    // A static is initialised once, so the signal is connected once however many controls and
    // listeners ask for it.
    static const bool watching = [] {
        QObject::connect(qApp, &QApplication::focusChanged, &FocusChanged);
        return true;
    }();
    (void)watching;
}

}

int AddFocusListener(TFocusListener listener)
{
    WatchFocus();
    int id = nextFocusListener++;
    focusListeners.push_back({ id, std::move(listener) });
    return id;
}

void RemoveFocusListener(int id)
{
    std::erase_if(focusListeners, [id](const TFocusListenerEntry& e) { return e.Id == id; });
}

namespace {

// Must run before a windowed control is gone, as FocusChanged calls the controls in the records
// without any other check.
void ForgetFocus(TWinControl* control)
{
    for (auto& r : focusRecords)
        if (r.Control == control)
            r.Control = nullptr;
}

}

// The control owns widget from here on and deletes it in its destructor.
TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner)
    , FWidget(widget)
{
    if (auto* window = dynamic_cast<IControlWindow*>(FWidget))
        window->Control = this;
    // A font change from the program ends the following of the parent's font; one made by
    // AdoptParentFont does not. Either way the children are asked to adopt it, and each that
    // follows passes it on to its own children.
    FFont.OnChange = [this](TObject*) {
        if (!FAdopting)
            FParentFont = false;
        FontChanged();
        if (auto* container = dynamic_cast<TWinControl*>(this))
            for (TControl* child : container->FControls)
                child->AdoptParentFont();
    };
    FontChanged();
    // Hidden until SetParent gives it a parent and UpdateWidgetVisibility shows it.
    FWidget->hide();
}

// For a container this runs after ~TWinControl, which has deleted the child controls, so deleting
// the widget takes none of their widgets with it.
TControl::~TControl()
{
    ForgetDragOf(this);
    FActionLink.reset();
    if (FParent)
        FParent->RemoveControl(this);
    if (auto* window = dynamic_cast<IControlWindow*>(FWidget))
        window->Control = nullptr;
    delete FWidget;
}

// Gives null for a null widget, for a widget that is not a control's window, and for one whose
// control is being destroyed.
TControl* TControl::FromWidget(const QWidget* widget)
{
    auto* window = dynamic_cast<const IControlWindow*>(widget);
    return window ? window->Control : nullptr;
}

void TControl::SetName(const std::string& name)
{
    TComponent::SetName(name);
    FWidget->setObjectName(QString::fromStdString(name));
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    // A control put inside itself would be its own ancestor: the window
    // system walks such a chain of parents for ever.
    if (auto* self = dynamic_cast<TWinControl*>(this); self && parent && self->ContainsControl(parent))
        throw EInvalidOperation("The control " + GetName() + " cannot be put inside itself or a control within it");
    if (FParent)
        FParent->RemoveControl(this);
    FParent = parent;
    // Qt hides a widget when its parent changes, which is why the visibility is set again below.
    FWidget->setParent(parent ? parent->GetClientWidget() : nullptr);
    if (FParent)
        FParent->InsertControl(this);
    AdoptParentFont();
    AdoptParentColor();
    PlaceWidget();
    UpdateWidgetVisibility();
    // Measured last, when the control has its place in the new parent.
    MeasureAnchors();
}

void TControl::AdoptParentFont()
{
    if (!FParentFont || !FParent)
        return;
    // Tells OnChange that this font comes from the parent, so that FParentFont stays set.
    FAdopting = true;
    FFont.Assign(FParent->FFont);
    FAdopting = false;
}

void TControl::AdoptParentColor()
{
    if (!FParentColor || !FParent)
        return;
    FAdopting = true;
    SetColor(FParent->FColor);
    FAdopting = false;
}

// Turning it on takes the parent's font at once; turning it off leaves the present font in place.
void TControl::SetParentFont(bool value)
{
    FParentFont = value;
    AdoptParentFont();
}

void TControl::SetParentColor(bool value)
{
    FParentColor = value;
    AdoptParentColor();
}

void TControl::SetAnchors(TAnchors anchors)
{
    FAnchors = anchors;
    MeasureAnchors();
}

// Notes the distances to the parent's right and bottom edges that ApplyAnchors keeps. In a parent
// 300 wide, a control with Left 200 and Width 80 has a right gap of 300 - 200 - 80 = 20.
void TControl::MeasureAnchors()
{
    if (!FParent)
        return;
    // Widened before the minus sign, since the lowest int has no positive counterpart in int.
    FRightGap = ClampedSum(FParent->GetClientWidth(), -int64_t(FLeft), -int64_t(FWidth));
    FBottomGap = ClampedSum(FParent->GetClientHeight(), -int64_t(FTop), -int64_t(FHeight));
}

void TControl::ApplyAnchors()
{
    if (!FParent || FAlign != alNone || FParent->TracksChildBounds())
        return;
    int left = FLeft;
    int top = FTop;
    int width = FWidth;
    int height = FHeight;
    // With Left 200, Width 80 and a gap of 20, a parent that grows to 400 gives a control anchored
    // on both sides a width of 400 - 200 - 20 = 180. One anchored on the right alone keeps its
    // width and moves to 400 - 80 - 20 = 300.
    if (FAnchors & akRight) {
        if (FAnchors & akLeft)
            width = ClampedSum(FParent->GetClientWidth(), -int64_t(FLeft), -int64_t(FRightGap));
        else
            left = ClampedSum(FParent->GetClientWidth(), -int64_t(FWidth), -int64_t(FRightGap));
    }
    if (FAnchors & akBottom) {
        if (FAnchors & akTop)
            height = ClampedSum(FParent->GetClientHeight(), -int64_t(FTop), -int64_t(FBottomGap));
        else
            top = ClampedSum(FParent->GetClientHeight(), -int64_t(FHeight), -int64_t(FBottomGap));
    }
    // The quiet form leaves the gaps as measured. In a parent shrunk to 100 that width works out
    // as -120 and becomes 0, yet the gap is still 20, so the control is 80 wide again when the
    // parent is back at 300.
    if (left != FLeft || top != FTop || width != FWidth || height != FHeight)
        SetBoundsQuiet(left, top, width, height);
}

void TControl::SetCursor(TCursor cursor)
{
    FCursor = cursor;
    // Without a cursor of its own the widget shows its parent's.
    if (cursor == crDefault)
        FWidget->unsetCursor();
    else
        FWidget->setCursor(CursorOf(cursor));
}

TAction* TControl::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TControl::SetAction(TAction* action)
{
    if (!FActionLink)
        FActionLink = std::make_unique<TActionLink>([this](TAction& a) { ActionChanged(a); });
    FActionLink->SetAction(action);
}

void TControl::ActionChanged(TAction& action)
{
    SetCaption(action.GetCaption());
    SetEnabled(action.GetEnabled());
    SetHint(action.GetHint());
    SetVisible(action.GetVisible());
}

void TControl::PlaceWidget() { FWidget->setGeometry(WidgetRect(FLeft, FTop, FWidth, FHeight)); }

// Qt would show a widget without a parent as a window of its own, so such a control stays hidden
// even when FVisible is set.
void TControl::UpdateWidgetVisibility() { FWidget->setVisible(FVisible && FParent != nullptr); }

// For a size the widget has already taken: it is stored and reported, but not set on the widget
// again.
void TControl::StoreSize(int width, int height)
{
    bool resized = width != FWidth || height != FHeight;
    FWidth = width;
    FHeight = height;
    if (resized)
        SizeChanged();
}

// Used by the layout code: it neither measures the anchor gaps nor asks the parent to align. The
// fields and the widget are set before SizeChanged, so an OnResize handler sees the new bounds.
void TControl::SetBoundsQuiet(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    PlaceWidget();
    if (resized)
        SizeChanged();
}

// For bounds set from outside the layout: the gaps are measured anew, so the new place becomes the
// one the anchors keep.
void TControl::SetBounds(int left, int top, int width, int height)
{
    SetBoundsQuiet(left, top, width, height);
    MeasureAnchors();
    // An aligned control keeps the size across its alignment (the height of
    // a top one); the parent decides the rest.
    if (FParent && !FParent->FAligning && (FAlign != alNone || FParent->TracksChildBounds()))
        FParent->AlignControls();
}

void TControl::SizeChanged()
{
    if (OnResize)
        OnResize(this);
}

void TControl::WidgetResized()
{
    // Only a top-level window is sized from outside. For an inner control the stored bounds lead,
    // and reading the widget back would lose values that WidgetRect had brought into range.
    if (FWidget->isWindow())
        StoreSize(FWidget->width(), FWidget->height());
}

void TControl::SetAlign(TAlign align)
{
    if (align == FAlign)
        return;
    FAlign = align;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    UpdateWidgetVisibility();
    // AlignControls passes over hidden children, so hiding an aligned control frees its room for
    // the others and showing it takes the room back.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

bool TControl::IsShowing() const
{
    if (!FVisible)
        return false;
    // Visible flags are followed up to the topmost control, where the widget itself says whether
    // it is on the screen.
    return FParent ? FParent->IsShowing() : FWidget->isVisible();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    FWidget->setEnabled(enabled);
}

void TControl::SetCaption(const std::string& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    CaptionChanged();
}

void TControl::SetColor(TColor color)
{
    if (color == FColor)
        return;
    // A colour the program sets ends the following of the parent's; one handed down by
    // AdoptParentColor does not.
    if (!FAdopting)
        FParentColor = false;
    FColor = color;
    ColorChanged();
    if (auto* container = dynamic_cast<TWinControl*>(this))
        for (TControl* child : container->FControls)
            child->AdoptParentColor();
}

void TControl::ColorChanged()
{
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Window, TCanvas::ToQColor(FColor));
    palette.setColor(QPalette::Button, TCanvas::ToQColor(FColor));
    FWidget->setPalette(palette);
    // A child widget in Qt does not fill its own ground unless told to, and the colour would not
    // show.
    FWidget->setAutoFillBackground(true);
    FWidget->update();
}

void TControl::FontChanged()
{
    FWidget->setFont(TCanvas::ToQFont(FFont));
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::WindowText, TCanvas::ToQColor(FFont.GetColor()));
    // A disabled button keeps the style's greyed caption, so that it looks
    // disabled whatever its font's colour.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::ButtonText, TCanvas::ToQColor(FFont.GetColor()));
    FWidget->setPalette(palette);
    FWidget->update();
}

void TControl::SetHint(const std::string& hint)
{
    FHint = hint;
    // The text stays in FHint while hints are off, so SetShowHint can bring it back by setting the
    // same hint again.
    FWidget->setToolTip(FShowHint ? QString::fromStdString(FHint) : QString());
}

void TControl::SetShowHint(bool show)
{
    FShowHint = show;
    SetHint(FHint);
}

void TControl::Invalidate() { FWidget->update(); }

void TControl::Repaint() { FWidget->repaint(); }

// A handler of the control's own takes the place of the action: the action runs only when OnClick
// is empty.
void TControl::Click()
{
    if (OnClick)
        OnClick(this);
    else if (TAction* action = GetAction())
        action->Execute();
}

void TControl::WidgetMouseReleased(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

// Climbs to the topmost control and gives null when that is not a form.
TForm* TControl::GetParentForm() const
{
    const TControl* top = this;
    while (top->FParent)
        top = top->FParent;
    return const_cast<TControl*>(top)->AsForm();
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget)
    : TControl(AOwner, widget)
{
    WatchFocus();
}

TWinControl::~TWinControl()
{
    // Each delete below takes the child out of FControls, through RemoveControl called by
    // ~TControl, and so brings the loop to its end.
    ForgetFocus(this);
    // Children go first, while this window still holds theirs.
    while (!FControls.empty())
        delete FControls.back();
}

// A control counts as containing itself, so SetParent refuses that case too.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (; control; control = control->GetParent())
        if (control == this)
            return true;
    return false;
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        FTabList.push_back(windowed);
    if (control->GetAlign() != alNone)
        AlignControls();
}

// Also called from ~TControl, when the derived parts of control are gone already: code reached
// from here must use nothing of it beyond TControl.
void TWinControl::RemoveControl(TControl* control)
{
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
    if (control->GetAlign() != alNone)
        AlignControls();
    ControlRemoved(control);
}

void TWinControl::SetFocus()
{
    GetWidget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return GetWidget()->hasFocus(); }

// The control and its parents must all be visible and enabled, and the topmost window must be on
// the screen as well.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return IsShowing();
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

int TWinControl::GetTabOrder() const
{
    if (!GetParent())
        return -1;
    const auto& list = GetParent()->FTabList;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    TWinControl* parent = GetParent();
    if (!parent)
        return;
    auto& list = parent->FTabList;
    // Taken out first, so order counts places among the others. With A, B, C, giving A the order 1
    // leaves B, C and results in B, A, C; an order of 9 is brought down to 2, the end.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
    parent->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder()
{
    // Each call puts the second widget right after the first in Qt's chain, so the pairs must be
    // linked from front to back.
    for (size_t i = 1; i < FTabList.size(); ++i)
        QWidget::setTabOrder(WidgetOf(FTabList[i - 1]), WidgetOf(FTabList[i]));
}

bool TWinControl::GetTabStop() const { return (GetWidget()->focusPolicy() & Qt::TabFocus) != 0; }

void TWinControl::SetTabStop(bool value)
{
    int policy = GetWidget()->focusPolicy();
    // Turning the tab stop on lets a click give the focus too; turning it off removes only the Tab
    // key's way in.
    policy = value ? (policy | Qt::TabFocus | Qt::ClickFocus) : (policy & ~Qt::TabFocus);
    GetWidget()->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
}

void TWinControl::SizeChanged()
{
    // The children are placed first, so an OnResize handler finds them in the new layout.
    AlignControls();
    TControl::SizeChanged();
}

// Hands out the room in a fixed order: top, bottom, left, right, then client, each taking its
// strip off r. In 300x200 with a top control 30 high, a bottom one 20 high and a left one 50 wide,
// the client control gets Left 50, Top 30, Width 250 and Height 150.
void TWinControl::AlignControls()
{
    // Placing a child can run its OnResize handler, which may set bounds and so ask for another
    // layout; that request is dropped while this one runs.
    if (FAligning)
        return;
    FAligning = true;
    TRect r = GetAlignRect();
    auto take = [&](TAlign align) {
        // A list apart from FControls, so sorting it leaves the order of the children as it is.
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->GetAlign() == align && c->GetVisible())
                list.push_back(c);
        return list;
    };
    auto byTop = [](TControl* a, TControl* b) { return a->GetTop() < b->GetTop(); };
    auto byLeft = [](TControl* a, TControl* b) { return a->GetLeft() < b->GetLeft(); };
    // Sizes may lie at the ends of the range (bounds read back from damaged
    // settings): the edges they push are brought back into it, never wrapped.
    auto width = [&] { return ClampedSum(r.Right, -int64_t(r.Left)); };
    auto height = [&] { return ClampedSum(r.Bottom, -int64_t(r.Top)); };
    auto tops = take(alTop);
    // The present Top decides who comes first, and controls with the same Top keep the order in
    // which they were inserted.
    std::stable_sort(tops.begin(), tops.end(), byTop);
    for (TControl* c : tops) {
        c->SetBoundsQuiet(r.Left, r.Top, width(), c->GetHeight());
        // Read back after placing, since SetBoundsQuiet turns a negative height into 0.
        r.Top = ClampedSum(r.Top, c->GetHeight());
    }
    auto bottoms = take(alBottom);
    // Sorted the other way round: the lowest control is placed first, against the bottom edge, and
    // the next ones above it.
    std::stable_sort(bottoms.begin(), bottoms.end(), [&](TControl* a, TControl* b) { return byTop(b, a); });
    for (TControl* c : bottoms) {
        c->SetBoundsQuiet(r.Left, ClampedSum(r.Bottom, -int64_t(c->GetHeight())), width(), c->GetHeight());
        r.Bottom = ClampedSum(r.Bottom, -int64_t(c->GetHeight()));
    }
    auto lefts = take(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(), byLeft);
    for (TControl* c : lefts) {
        c->SetBoundsQuiet(r.Left, r.Top, c->GetWidth(), height());
        r.Left = ClampedSum(r.Left, c->GetWidth());
    }
    auto rights = take(alRight);
    std::stable_sort(rights.begin(), rights.end(), [&](TControl* a, TControl* b) { return byLeft(b, a); });
    for (TControl* c : rights) {
        c->SetBoundsQuiet(ClampedSum(r.Right, -int64_t(c->GetWidth())), r.Top, c->GetWidth(), height());
        r.Right = ClampedSum(r.Right, -int64_t(c->GetWidth()));
    }
    // Several client controls all get the same rectangle and lie over one another.
    for (TControl* c : take(alClient))
        c->SetBoundsQuiet(r.Left, r.Top, width(), height());
    for (TControl* c : FControls)
        c->ApplyAnchors();
    FAligning = false;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        // Called inside the base constructor's argument, as the widget made there exists before
        // this constructor's body runs.
        StartControls();
        auto* w = new TControlWindow<QWidget>();
        w->PaintsItself = true;
        w->ClicksOnRelease = true;
        return w;
    }())
{
}

// Starts each painting from the same state, whatever the last Paint left in the shared canvas. The
// caller must have a paint session open on it.
void TCustomControl::PaintOn(TCanvas& canvas)
{
    canvas.GetFont().Assign(GetFont());
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(GetColor());
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetMode(pmCopy);
    canvas.GetPen().SetWidth(1);
    Paint();
}

void TCustomControl::WidgetPainted()
{
    TPaintSession session(FCanvas, GetWidget(), GetWidget()->depth());
    PaintOn(FCanvas);
}

void TCustomControl::PaintTo(TBitmap& bitmap)
{
    bitmap.SetSize(GetWidth(), GetHeight());
    int depth = 32;
    QImage* image = bitmap.PaintDevice(depth);
    // The session turns the control's own canvas to the bitmap for this call, so the same Paint
    // code draws here as on the window.
    TPaintSession session(FCanvas, image, depth);
    PaintOn(FCanvas);
}

namespace {

class TWheelWhenFocused final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Focus on a widget inside the box, such as its edit field, counts as the box having it.
        if (focus && (focus == window || window->isAncestorOf(focus)))
            return false;
        // Filtered but not accepted, the event goes on to the parent.
        event->ignore();
        return true;
    }
};

}

void WheelOnlyWhenFocused(QWidget& window)
{
    // StrongFocus takes the focus by Tab and by click, but not by the wheel.
    window.setFocusPolicy(Qt::StrongFocus);
    auto* filter = new TWheelWhenFocused();
    // The window owns the filter and deletes it along with itself.
    filter->setParent(&window);
    window.installEventFilter(filter);
}
