/*
 * Lays out tool bars, cool bars and status bars. A tool button passes its style, picture, caption
 * and menu to a Qt button in UpdateLook, which then has the bar place its row again, because a
 * caption or style can change a width. The tool bar's look setters go the other way and call
 * UpdateLook on each button. The cool bar places its controls and paints its bands from the same
 * BandRects, so the two agree. The status bar holds no controls for its panels: their setters
 * invalidate the bar, and Paint draws the texts.
 */
#include "platform/gui/bars.h"

#include "platform/gui/actions.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/image_list.h"
#include "platform/gui/menus.h"
#include "platform/gui/controls_start.h"

#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

// The room a caption needs beside its text on a tool button, and the room
// of the arrow of a drop-down button.
constexpr int CaptionMargin = 14;
constexpr int ArrowWidth = 14;
// Separators and dividers are gaps this wide.
constexpr int SeparatorWidth = 8;
// The grip at the left of each cool band.
constexpr int GripWidth = 9;

}

TToolButton::TToolButton(TComponent* AOwner)
    : TControl(AOwner, [] {
        // Runs while the base class's argument is evaluated, so it comes before the widget is
        // made; the constructor body would be too late.
        StartControls();
        return new TControlWindow<QToolButton>();
    }())
{
    // Checkable in every style, since Qt ignores setChecked on other buttons and Down could not
    // show as pressed.
    Button()->setCheckable(true);
    Button()->setFocusPolicy(Qt::NoFocus);
    // Qt emits clicked for a click but not for setChecked, so SetDown does not come back here
    // through Click.
    QObject::connect(Button(), &QToolButton::clicked, [this] { CallGuarded([this] { Click(); }); });
    SetBounds(0, 0, 23, 22);
}

QToolButton* TToolButton::Button() const { return static_cast<QToolButton*>(GetWidget()); }

// Null when the button has no parent or sits on something other than a tool bar; callers must
// check.
TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(GetParent()); }

void TToolButton::SetParent(TWinControl* parent)
{
    // Read before the parent changes. The old bar closes the gap the button leaves, while
    // UpdateLook has the new bar make room for it.
    TToolBar* old = Bar();
    TControl::SetParent(parent);
    if (old)
        old->AlignControls();
    UpdateLook();
}

void TToolButton::SetStyle(TToolButtonStyle style)
{
    FStyle = style;
    UpdateLook();
}

void TToolButton::SetDown(bool down)
{
    FDown = down;
    Button()->setChecked(down);
}

void TToolButton::SetImageIndex(int index)
{
    FImageIndex = index;
    UpdateLook();
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu)
{
    FDropdownMenu = menu;
    UpdateLook();
}

void TToolButton::CaptionChanged() { UpdateLook(); }

void TToolButton::ActionChanged(TAction& action)
{
    TControl::ActionChanged(action);
    SetDown(action.GetChecked());
    // An action with a negative image index leaves the button's own picture in place.
    if (action.GetImageIndex() >= 0)
        SetImageIndex(action.GetImageIndex());
}

void TToolButton::Click()
{
    // Qt flips the button on every click; only a check button keeps it.
    if (FStyle == tbsCheck)
        FDown = !FDown;
    // Overrides Qt's own flip with FDown, so a plain button springs back and a check button keeps
    // its new state.
    Button()->setChecked(FDown);
    // Comes last, so whatever it runs already reads the new Down.
    TControl::Click();
}

void TToolButton::UpdateLook()
{
    QToolButton* b = Button();
    TToolBar* bar = Bar();
    bool separator = FStyle == tbsSeparator || FStyle == tbsDivider;
    b->setAutoRaise(separator || (bar && bar->GetFlat()));
    b->setEnabled(!separator && GetEnabled());
    bool captions = bar && bar->GetShowCaptions();
    TImageList* images = bar ? bar->GetImages() : nullptr;
    QIcon icon = images && !separator ? images->Icon(FImageIndex) : QIcon();
    b->setIcon(icon);
    if (images)
        b->setIconSize(QSize(images->GetWidth(), images->GetHeight()));
    b->setText(separator ? QString() : QString::fromStdString(GetCaption()));
    // Captions with a picture put the text under it. Without a picture the text is shown even when
    // the bar hides captions, so the button is not blank. A separator has neither icon nor text
    // and so stays empty.
    if (captions && !icon.isNull())
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    else if (captions || icon.isNull())
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A separator never gets a menu, and passing null to setMenu takes away one set earlier.
    QMenu* menu = FDropdownMenu && !separator ? FDropdownMenu->Handle() : nullptr;
    b->setMenu(menu);
    b->setPopupMode(FStyle == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    if (menu && FStyle != tbsDropDown) {
        // The whole button drops its menu; no arrow is drawn.
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    } else {
        b->setStyleSheet(QString());
    }
    if (bar)
        bar->AlignControls();
}

TToolBar::TToolBar(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        return new TControlWindow<QWidget>();
    }())
{
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

int TToolBar::GetButtonCount() const
{
    // Other controls can share the bar, so only tool buttons count. GetButton numbers them in the
    // same way.
    int count = 0;
    for (int i = 0; i < GetControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(GetControl(i)))
            ++count;
    return count;
}

TToolButton* TToolBar::GetButton(int index) const
{
    // The index counts down only at tool buttons, because && skips the decrement for other
    // controls. With an edit first and two buttons after it, index 1 gives the third control. An
    // index out of range gives null.
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(GetControl(i)); b && index-- == 0)
            return b;
    return nullptr;
}

void TToolBar::SetFlat(bool flat)
{
    FFlat = flat;
    for (int i = 0; i < GetButtonCount(); ++i)
        GetButton(i)->UpdateLook();
}

void TToolBar::SetShowCaptions(bool show)
{
    FShowCaptions = show;
    for (int i = 0; i < GetButtonCount(); ++i)
        GetButton(i)->UpdateLook();
}

void TToolBar::SetImages(TImageList* images)
{
    FImages = images;
    for (int i = 0; i < GetButtonCount(); ++i)
        GetButton(i)->UpdateLook();
}

void TToolBar::SetButtonWidth(int width)
{
    // A width below 1 is raised to 1, so a button always keeps some room in the row.
    FButtonWidth = std::max(1, width);
    AlignControls();
}

void TToolBar::SetButtonHeight(int height)
{
    FButtonHeight = std::max(1, height);
    AlignControls();
}

void TToolBar::AlignControls()
{
    TWinControl::AlignControls();
    QFontMetrics metrics(TCanvas::ToQFont(GetFont()));
    int x = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        // Hidden controls take no room, and a control with an alignment of its own stays out of
        // the row.
        if (!c->GetVisible() || c->GetAlign() != alNone)
            continue;
        auto* b = dynamic_cast<TToolButton*>(c);
        if (!b) {
            // Another control (a box, an edit on its panel) takes its place
            // in the row at its own width, centred in the buttons' height.
            c->SetBounds(x, std::max(0, (FButtonHeight - c->GetHeight()) / 2), c->GetWidth(), c->GetHeight());
            x += c->GetWidth();
            continue;
        }
        // With the default width of 23, a shown caption 40 pixels wide gives max(23, 40 + 14) =
        // 54, and the drop-down style adds its arrow for 68. A separator is 8 wide whatever its
        // caption.
        int width = FButtonWidth;
        TToolButtonStyle style = b->GetStyle();
        if (style == tbsSeparator || style == tbsDivider)
            width = SeparatorWidth;
        else if (FShowCaptions)
            width = std::max(FButtonWidth, metrics.horizontalAdvance(QString::fromStdString(b->GetCaption())) + CaptionMargin);
        if (style == tbsDropDown)
            width += ArrowWidth;
        b->SetBounds(x, 0, width, FButtonHeight);
        x += width;
    }
}

TCoolBar::TCoolBar(TComponent* AOwner)
    : TCustomControl(AOwner)
{
    SetBounds(0, 0, 150, 27);
    SetAlign(alTop);
}

// The bands only point at their controls, so clearing the list frees none of them.
TCoolBar::~TCoolBar() { FBands.clear(); }

TCoolBand& TCoolBar::AddBand(TControl* control, int width)
{
    // The bar places the control: it must not align itself too.
    control->SetAlign(alNone);
    control->SetParent(this);
    // The band joins the list after the parent is set, so a layout run during SetParent does not
    // see it yet; the AlignControls below places it.
    FBands.push_back(TCoolBand { control, width, 0 });
    AlignControls();
    // Refers into the vector: adding or removing a band can invalidate it. A width changed through
    // it moves the control only at the next AlignControls.
    return FBands.back();
}

std::vector<TRect> TCoolBar::BandRects() const
{
    std::vector<TRect> rects;
    int x = 0;
    for (size_t i = 0; i < FBands.size(); ++i) {
        // On a bar 400 wide, bands of 100 and 150 cover 0 to 100 and 100 to 400. On a bar 200 wide
        // the last keeps its 150 and runs past the edge to 250.
        int width = std::max(FBands[i].Width, FBands[i].MinWidth);
        if (i + 1 == FBands.size())
            width = std::max(width, GetWidth() - x);
        rects.push_back(Rect(x, 0, x + width, GetHeight()));
        x += width;
    }
    return rects;
}

void TCoolBar::AlignControls()
{
    TWinControl::AlignControls();
    std::vector<TRect> rects = BandRects();
    for (size_t i = 0; i < FBands.size(); ++i) {
        const TRect& r = rects[i];
        TControl* c = FBands[i].Control;
        // A band 100 wide leaves 100 - 9 - 2 = 89 for its control: a tool bar gets all 89, an edit
        // 60 wide keeps 60. In a very narrow band this turns negative, and SetBounds below gets 0
        // instead.
        int width = std::min(c->GetWidth(), r.Width() - GripWidth - 2);
        // A tool bar fills its band; other controls keep their width.
        if (dynamic_cast<TToolBar*>(c))
            width = r.Width() - GripWidth - 2;
        c->SetBounds(r.Left + GripWidth, 2, std::max(0, width), std::max(0, GetHeight() - 4));
    }
    Invalidate();
}

void TCoolBar::ControlRemoved(TControl* control)
{
    auto gone = std::remove_if(FBands.begin(), FBands.end(), [control](const TCoolBand& band) { return band.Control == control; });
    // A control without a band changes nothing here, so the layout is left alone.
    if (gone == FBands.end())
        return;
    FBands.erase(gone, FBands.end());
    AlignControls();
}

void TCoolBar::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetColor(GetColor());
    canvas.FillRect(GetClientRect());
    for (TRect r : BandRects()) {
        // The frame is drawn on a copy, so the grips are still measured from the band's outer
        // edge.
        TRect band = r;
        Frame3D(canvas, band, clBtnHighlight, clBtnShadow, 1);
        // Two raised grip lines at the band's left edge.
        for (int x : { r.Left + 3, r.Left + 6 }) {
            // In a band starting at 100 the grips cover 103 to 105 and 106 to 108, inside the 9
            // pixels AlignControls keeps free.
            TRect grip = Rect(x, r.Top + 3, x + 2, r.Bottom - 3);
            Frame3D(canvas, grip, clBtnHighlight, clBtnShadow, 1);
        }
    }
}

void TStatusPanel::SetText(const std::string& text)
{
    FText = text;
    FBar.Invalidate();
}

void TStatusPanel::SetWidth(int width)
{
    FWidth = std::max(0, width);
    FBar.Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment alignment)
{
    FAlignment = alignment;
    FBar.Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner)
{
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
}

TStatusPanel& TStatusBar::AddPanel()
{
    // Each panel is allocated on its own, so the returned reference stays valid when more panels
    // are added.
    FPanels.push_back(std::make_unique<TStatusPanel>(*this));
    Invalidate();
    return *FPanels.back();
}

void TStatusBar::SetSimplePanel(bool simple)
{
    FSimplePanel = simple;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    FSimpleText = text;
    Invalidate();
}

void TStatusBar::PaintText(TRect r, const std::string& text, TAlignment alignment)
{
    TCanvas& canvas = GetCanvas();
    Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
    InflateRect(r, -2, 0);
    // DT_NOPREFIX shows an ampersand as itself, and a text too long for its panel ends in an
    // ellipsis.
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment == taCenter)
        flags |= DT_CENTER;
    // A clear brush keeps the text from filling its background. The solid style is put back
    // because Paint sets only the brush's colour before it fills the bar.
    canvas.GetBrush().SetStyle(bsClear);
    canvas.DrawText(text, r, flags);
    canvas.GetBrush().SetStyle(bsSolid);
}

void TStatusBar::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetColor(GetColor());
    canvas.FillRect(GetClientRect());
    int top = 2;
    // A bar without panels shows the simple text even when SimplePanel is off.
    if (FSimplePanel || FPanels.empty()) {
        PaintText(Rect(0, top, GetWidth(), GetHeight()), FSimpleText, taLeftJustify);
        return;
    }
    int x = 0;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        // The last panel's own width is ignored. Panels of 50, 80 and 60 on a bar 300 wide cover 0
        // to 50, 52 to 132 and 134 to 300, with gaps of 2.
        int right = i + 1 == FPanels.size() ? GetWidth() : x + FPanels[i]->GetWidth();
        PaintText(Rect(x, top, right, GetHeight()), FPanels[i]->GetText(), FPanels[i]->GetAlignment());
        x = right + 2;
    }
}
