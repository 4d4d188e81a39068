/*
 * Builds the standard controls on Qt widgets: a panel that paints itself, and a label, a button, a
 * scroll box and a frame that each wrap a widget made by MakeWindow. Setters store the new value
 * and then carry it on, to the widget, to a repaint or to a new layout, and several stop early
 * when nothing changes. The label measures its text to size itself. The scroll box works out how
 * high its children reach, and its client width, content size and layout follow from that.
 */
#include "platform/gui/std_controls.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace {

template<typename Base>
TControlWindow<Base>* MakeWindow(bool clicksOnRelease)
{
    // A control may be made before any form.
    StartControls();
    auto* window = new TControlWindow<Base>();
    window->ClicksOnRelease = clicksOnRelease;
    return window;
}

Qt::Alignment QtHorizontal(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

}

TPanel::TPanel(TComponent* AOwner)
    : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

// Bevels and border change the rectangle given to aligned children, so these are laid out again
// before the repaint. A panel without a parent skips the layout.
void TPanel::Changed()
{
    if (GetParent())
        AlignControls();
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    if (bevel == FBevelOuter)
        return;
    FBevelOuter = bevel;
    Changed();
}

void TPanel::SetBevelInner(TBevelCut bevel)
{
    if (bevel == FBevelInner)
        return;
    FBevelInner = bevel;
    Changed();
}

void TPanel::SetBevelWidth(int width)
{
    // Clamped before the comparison, so setting 0 on a width of 1 counts as no change.
    width = std::max(1, width);
    if (width == FBevelWidth)
        return;
    FBevelWidth = width;
    Changed();
}

void TPanel::SetBorderWidth(int width)
{
    width = std::max(0, width);
    if (width == FBorderWidth)
        return;
    FBorderWidth = width;
    Changed();
}

void TPanel::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    // Alignment moves only the caption, so the children need no new layout.
    Invalidate();
}

TRect TPanel::GetAlignRect() const
{
    // With a border of 2, a bevel width of 1 and both bevels on, the inset is 2 + 1 + 1 = 4 on
    // each side. bvSpace counts like a visible bevel. The sum must match what PaintFrame draws, or
    // children would cover the frame.
    int inset = FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
    TRect r = GetClientRect();
    InflateRect(r, -inset, -inset);
    return r;
}

void TPanel::PaintFrame(TRect& r)
{
    TCanvas& canvas = GetCanvas();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        // A space bevel takes its room but is drawn in the panel's own colour, so it does not
        // show.
        if (cut == bvSpace)
            top = bottom = GetColor();
        Frame3D(canvas, r, top, bottom, FBevelWidth);
    };
    // One r runs through all three steps, so their order decides which ring lies outside which.
    bevel(FBevelOuter);
    Frame3D(canvas, r, GetColor(), GetColor(), FBorderWidth);
    bevel(FBevelInner);
}

void TPanel::PaintCaption(const TRect& r)
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsClear);
    canvas.GetFont().Assign(GetFont());
    int h = canvas.TextHeight("W");
    // Centred by hand from the height of one line: in r from 0 to 41 a height of 13 gives a top of
    // 14 and a bottom of 27. The font must be assigned before measuring.
    TRect text = Rect(r.Left, (r.Top + r.Bottom - h) / 2, r.Right, 0);
    text.Bottom = text.Top + h;
    unsigned flags = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
    if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (FAlignment == taCenter)
        flags |= DT_CENTER;
    canvas.DrawText(GetCaption(), text, flags);
}

void TPanel::Paint()
{
    TRect r = GetClientRect();
    // Leaves r as the area inside the frame, so the fill below spares the bevels; the caption
    // comes last, on top of the fill.
    PaintFrame(r);
    GetCanvas().GetBrush().SetColor(GetColor());
    GetCanvas().FillRect(r);
    PaintCaption(r);
}

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, MakeWindow<QLabel>(true))
{
    // Left to itself, QLabel guesses the format and would render a caption that looks like HTML as
    // markup.
    Label()->setTextFormat(Qt::PlainText);
    Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetParentColor(true);
    SetBounds(0, 0, 32, 13);
    AdjustSize();
}

void TLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap == FWordWrap)
        return;
    FWordWrap = wordWrap;
    Label()->setWordWrap(wordWrap);
    AdjustSize();
}

void TLabel::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    ColorChanged();
}

void TLabel::ColorChanged()
{
    TControl::ColorChanged();
    // SetTransparent comes through here too, so the fill follows FTransparent whether the colour
    // or the flag changed last.
    GetWidget()->setAutoFillBackground(!FTransparent);
}

QLabel* TLabel::Label() const { return static_cast<QLabel*>(GetWidget()); }

void TLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == FAutoSize)
        return;
    FAutoSize = autoSize;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    // Qt replaces both directions at once, so the top alignment has to be given again.
    Label()->setAlignment(QtHorizontal(alignment) | Qt::AlignTop);
}

void TLabel::CaptionChanged()
{
    Label()->setText(QString::fromStdString(GetCaption()));
    AdjustSize();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize)
        return;
    QFontMetrics metrics(TCanvas::ToQFont(GetFont()));
    QString text = QString::fromStdString(GetCaption());
    if (FWordWrap) {
        // The width is fixed, at least 1 for Qt to wrap in, and the height of 1 << 20 leaves ample
        // room for the wrapped lines.
        QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(1, GetWidth()), 1 << 20), Qt::TextWordWrap, text);
        // An empty caption still keeps the height of one line.
        SetBounds(GetLeft(), GetTop(), GetWidth(), std::max(metrics.height(), wrapped.height()));
        return;
    }
    int width = 0;
    // The widest line sets the width and each line break adds a line: "ab\ncdef" is as wide as
    // "cdef" and two lines high. An empty caption gives width 0 and one line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    SetBounds(GetLeft(), GetTop(), width, metrics.height() * lines);
}

TButton::TButton(TComponent* AOwner)
    : TWinControl(AOwner, MakeWindow<QPushButton>(false))
{
    auto* button = static_cast<QPushButton*>(GetWidget());
    // Enter is the form's to route (to the focused or the Default button).
    button->setAutoDefault(false);
    // Qt emits clicked for the mouse and the space key alike, so both end in the virtual Click.
    QObject::connect(button, &QPushButton::clicked, [this] { CallGuarded([this] { Click(); }); });
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool value)
{
    FDefault = value;
    static_cast<QPushButton*>(GetWidget())->setDefault(value);
}

void TButton::CaptionChanged() { static_cast<QPushButton*>(GetWidget())->setText(QString::fromStdString(GetCaption())); }

void TButton::FontChanged()
{
    TWinControl::FontChanged();
    QWidget* button = GetWidget();
    QPalette palette = button->palette();
    // The palette Qt holds for this kind of widget, not the button's own, so the font colour has
    // not touched it. The disabled group is left as it is.
    QPalette system = QApplication::palette(button);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::ButtonText, system.color(group, QPalette::ButtonText));
    button->setPalette(palette);
}

void TButton::Click()
{
    // The button may sit several containers deep, so the walk goes up to the control without a
    // parent. If that is no modal result target, only the base click runs.
    TControl* top = this;
    while (top->GetParent())
        top = top->GetParent();
    // Set before the base click, so a handler run from there finds the result in place and can
    // still change it.
    if (auto* form = dynamic_cast<IModalResultTarget*>(top))
        form->SetModalResult(FModalResult);
    TControl::Click();
}

TScrollBox::TScrollBox(TComponent* AOwner)
    : TScrollingWinControl(AOwner, MakeWindow<QScrollArea>(false))
{
    QScrollArea* area = Area();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size AlignControls gives it; otherwise the scroll area would resize it
    // itself.
    area->setWidgetResizable(false);
    FContent = new QWidget();
    // The scroll area takes ownership of the content widget and deletes it.
    area->setWidget(FContent);
    SetBounds(0, 0, 185, 41);
}

QScrollArea* TScrollBox::Area() const { return static_cast<QScrollArea*>(GetWidget()); }

QWidget* TScrollBox::GetClientWidget() const { return FContent; }

void TScrollBox::SetBorderStyle(TBorderStyle style)
{
    FBorderStyle = style;
    Area()->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    // The frame shape changes the frame width, which the client size leaves out, so the children
    // need a new layout.
    AlignControls();
}

void TScrollBox::ColorChanged()
{
    TControl::ColorChanged();
    // The content widget fills at least the client area, so the colour has to be set on it to be
    // seen.
    QPalette palette = FContent->palette();
    palette.setColor(QPalette::Window, TCanvas::ToQColor(GetColor()));
    FContent->setPalette(palette);
    FContent->setAutoFillBackground(true);
}

int TScrollBox::GetClientHeight() const { return std::max(0, GetHeight() - 2 * Area()->frameWidth()); }

int TScrollBox::GetClientWidth() const
{
    int width = std::max(0, GetWidth() - 2 * Area()->frameWidth());
    // The bar takes room only when the contents are too high: with a client height of 98, contents
    // of 120 narrow the width and contents of 98 do not. ContentHeight does not ask for the width,
    // so the two cannot call each other in a circle.
    if (ContentHeight() > GetClientHeight())
        width -= Area()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Area());
    return std::max(0, width);
}

// Children aligned to top or bottom add up, unaligned ones count by their lowest edge, and the
// larger figure wins: two top ones of 30 and an unaligned one ending at 50 give 60. Hidden
// children and other alignments do not count.
int TScrollBox::ContentHeight() const
{
    int stacked = 0;
    int lowest = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (!c->GetVisible())
            continue;
        if (c->GetAlign() == alTop || c->GetAlign() == alBottom)
            stacked += c->GetHeight();
        else if (c->GetAlign() == alNone)
            lowest = std::max(lowest, c->GetTop() + c->GetHeight());
    }
    return std::max(stacked, lowest);
}

TRect TScrollBox::GetAlignRect() const { return Rect(0, 0, FContent->width(), FContent->height()); }

void TScrollBox::AlignControls()
{
    // Resized before the base layout, which gets this size through GetAlignRect. It is never lower
    // than the client area, so bottom-aligned children can reach the box's lower edge.
    FContent->resize(GetClientWidth(), std::max(GetClientHeight(), ContentHeight()));
    TWinControl::AlignControls();
}

TFrame::TFrame(TComponent* AOwner)
    : TWinControl(AOwner, MakeWindow<QWidget>(true))
{
    SetBounds(0, 0, 320, 240);
}
