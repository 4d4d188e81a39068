/*
 * Gives a combo box its flat look by painting over what the window system drew. Changes of focus,
 * hover, list and enabled state only store flags and call Invalidate; Painted, run by the input
 * hook, then asks GetLook what to show. PlaceEditPart and the painting methods each derive their
 * columns from the same box, image and button widths, so an offset changed in one has to be
 * matched in the others. The font sets the item height, which sets the list's height and so
 * whether it opens upwards.
 */
#include "report/output/preview/vez_combo_box.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/desktop.h"
#include "report/output/preview/vez_ctrls.h"

#include <algorithm>

namespace {

// The list ends this far below the text of the box (its frame and the
// list's own border).
constexpr int ListBottomSlack = 6;

}

TvezCustomComboBox::TvezCustomComboBox(TComponent* AOwner)
    : TComboBox(AOwner)
{
    // Always an editable drop-down: the list is only ever a way to fill the
    // edit part.
    SetStyle(csDropDown);
    SetItemHeight(TextHeight());
    SetBounds(GetLeft(), GetTop(), 100, GetHeight());
    PlaceEditPart();
    // The handlers capture this, so the hook must not outlive the box; the unique_ptr member sees
    // to that.
    FHook = std::make_unique<TControlInputHook>(*this);
    FHook->OnPaint = [this](TObject*) { Painted(); };
    FHook->OnMouseEnter = [this](TObject*) { HoverChanged(true); };
    FHook->OnMouseLeave = [this](TObject*) { HoverChanged(false); };
}

TvezCustomComboBox::~TvezCustomComboBox() = default;

void TvezCustomComboBox::SetReadOnly(bool value)
{
    FReadOnly = value;
    SetEditReadOnly(value);
}

int TvezCustomComboBox::TextHeight()
{
    // A one-pixel bitmap lends a canvas for measuring, so the box's own canvas is not needed.
    TBitmap measure(1, 1);
    measure.GetCanvas().GetFont().Assign(GetFont());
    return measure.GetCanvas().TextHeight("Wg");
}

void TvezCustomComboBox::SetItemHeight(int value)
{
    FItemHeight = std::max(1, value);
    // The height is handed over together with the drawing callback, so each change of height
    // registers both again. The callback goes through the virtual DrawItem, which lets a derived
    // box draw its own items.
    SetComboOwnerDraw(*this, FItemHeight, [this](TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) {
        DrawItem(canvas, index, rect, state);
    });
}

void TvezCustomComboBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state)
{
    const bool selected = (state & odSelected) != 0;
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(selected ? clHighlight : clWindow);
    canvas.FillRect(rect);
    // An index outside the list leaves just the background painted.
    if (index < 0 || index >= GetItems().GetCount())
        return;
    canvas.GetFont().SetColor(selected ? clHighlightText : clWindowText);
    // The text must not paint a background of its own over the highlight.
    canvas.GetBrush().SetStyle(bsClear);
    TRect text = Rect(rect.Left + 2, rect.Top, rect.Right, rect.Bottom);
    // DT_NOPREFIX keeps an ampersand in an item visible instead of turning it into an underline.
    canvas.DrawText(GetItems().GetString(index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TvezCustomComboBox::SetImageWidth(int value)
{
    FImageWidth = std::max(0, value);
    PlaceEditPart();
    Invalidate();
}

void TvezCustomComboBox::SizeChanged()
{
    TComboBox::SizeChanged();
    PlaceEditPart();
}

void TvezCustomComboBox::PlaceEditPart()
{
    const int left = FImageWidth + 3;
    // A box 100 wide with an 11-pixel button and no image gives 81, so the edit part covers
    // columns 3 to 83. Column 84 is the inner frame and 85 the button's separator. The lower
    // limits here and below keep at least one pixel each way in a tiny box.
    const int width = std::max(1, GetWidth() - FButtonWidth - FImageWidth - 8);
    SetEditBounds(Rect(left, 3, left + width, std::max(4, GetHeight() - 3)));
}

int TvezCustomComboBox::GetListHeight() const
{
    // The cast is there because GetItems is not const; the list is only counted. With 8 rows
    // allowed, 3 items of 16 give 3 × 16 + 2 = 50.
    const int count = const_cast<TvezCustomComboBox*>(this)->GetItems().GetCount();
    if (GetDropDownCount() > 0 && count > 0)
        return std::min(GetDropDownCount(), count) * FItemHeight + 2;
    return FItemHeight + 2;
}

TvezComboLook TvezCustomComboBox::GetLook() const
{
    // The open list is tested first because the box may be focused or hovered at the same time,
    // and pressed has to win over hot.
    if (FListOpen)
        return { true, 2 };
    if (Focused() || FHovered)
        return { true, 1 };
    return { false, 0 };
}

void TvezCustomComboBox::SetEnabled(bool enabled)
{
    TComboBox::SetEnabled(enabled);
    Invalidate();
}

void TvezCustomComboBox::DoEnter()
{
    TComboBox::DoEnter();
    Invalidate();
}

void TvezCustomComboBox::DoExit()
{
    TComboBox::DoExit();
    Invalidate();
}

void TvezCustomComboBox::WidgetDroppedDown()
{
    // The flag is set before the base call, so whatever that call runs already gets the open look
    // from GetLook.
    FListOpen = true;
    Invalidate();
    TComboBox::WidgetDroppedDown();
}

void TvezCustomComboBox::WidgetClosedUp()
{
    FListOpen = false;
    Invalidate();
    TComboBox::WidgetClosedUp();
}

void TvezCustomComboBox::WidgetListPlaced(TRect& bounds)
{
    const int width = FListWidth > 0 ? FListWidth : GetWidth();
    const int height = GetListHeight();
    const TPoint origin = ClientToScreen(*this, TPoint { 0, 0 });
    const TRect screen = ScreenWorkArea();
    // With the box at 900 on the screen, text 13 high and a list of 130, the sum is 1049; on a
    // work area ending at 1040 the list opens upwards, from 770 to 900.
    FDropsUp = origin.Y + TextHeight() + height + ListBottomSlack > screen.Bottom;
    const int top = FDropsUp ? origin.Y - height : origin.Y + GetHeight();
    bounds = Rect(origin.X, top, origin.X + width, top + height);
}

void TvezCustomComboBox::HoverChanged(bool hovered)
{
    // The flag is kept even when nothing is redrawn, so the look is right once the box is enabled,
    // loses the focus or closes its list. A focused or open box looks the same with or without the
    // mouse.
    FHovered = hovered;
    if (GetEnabled() && !Focused() && !FListOpen)
        Invalidate();
}

void TvezCustomComboBox::FontChanged()
{
    TComboBox::FontChanged();
    SetItemHeight(TextHeight());
    Invalidate();
}

void TvezCustomComboBox::DrawImage(TCanvas& canvas, int index, const TRect& rect)
{
    (void)index;
    if (FImageWidth <= 0)
        return;
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clWindow);
    canvas.FillRect(rect);
}

void TvezCustomComboBox::Painted()
{
    // The order matters: the border's inner frames run through the area filled here and through
    // the button's last column, so the button has to be painted last.
    TCanvas& canvas = FHook->GetCanvas();
    if (!GetEnabled()) {
        PaintDisabled(canvas);
        return;
    }
    const int w = GetWidth();
    const int h = GetHeight();
    // What the window system drew between the edit part and the button
    // gives way to the plain edit background.
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clWindow);
    canvas.FillRect(Rect(FImageWidth + 3, 3, w - FButtonWidth - 4, h - 3));
    DrawImage(canvas, GetItemIndex(), Rect(3, 3, FImageWidth + 3, h - 3));
    const TvezComboLook look = GetLook();
    PaintBorder(canvas, look.Active);
    PaintButton(canvas, look.ButtonState);
}

void TvezCustomComboBox::PaintBorder(TCanvas& canvas, bool active)
{
    const int w = GetWidth();
    const int h = GetHeight();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(active ? clHighlight : clBtnFace);
    canvas.FrameRect(Rect(0, 0, w, h));
    canvas.GetBrush().SetColor(clWindow);
    canvas.FrameRect(Rect(1, 1, w - 1, h - 1));
    // This innermost frame stops short of the button; its right side is the column between the
    // edit part and the separator.
    canvas.FrameRect(Rect(2, 2, w - 2 - (FButtonWidth + 2), h - 2));
}

TPoint TvezCustomComboBox::ArrowPos() const
{
    const int w = GetWidth();
    const int h = GetHeight();
    // For a box of 100 × 21 this is (90, 9): the arrow's top row takes columns 90 to 94, centred
    // in the button's columns 86 to 98.
    return { FButtonWidth / 2 + w - FButtonWidth - 4, (h - 4) / 2 + 1 };
}

void TvezCustomComboBox::PaintButton(TCanvas& canvas, int state)
{
    const int w = GetWidth();
    const int h = GetHeight();
    const TRect button = Rect(w - FButtonWidth - 3, 1, w - 1, h - 1);
    const int separatorX = w - FButtonWidth - 4;
    TColor fill = clBtnFace;
    TColor separator = clWindow;
    TColor arrow = clBtnText;
    if (state == 1)
        fill = BlendColors(clHighlight, clWindow, 30);
    else if (state == 2)
        fill = BlendColors(clHighlight, clWindow, 50);
    if (state != 0) {
        separator = clHighlight;
        arrow = state == 2 ? clCaptionText : clBtnText;
    }
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(fill);
    canvas.FillRect(button);
    // A button at rest gets a frame in the window colour; a hot or pressed one is filled to its
    // edges.
    if (state == 0) {
        canvas.GetBrush().SetColor(clWindow);
        canvas.FrameRect(button);
    }
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetColor(separator);
    canvas.MoveTo(separatorX, 1);
    // LineTo leaves out its end point, so the line stops above the border's bottom row.
    canvas.LineTo(separatorX, h - 1);
    const TPoint at = ArrowPos();
    PaintButtonGlyph(canvas, at.X, at.Y, arrow);
}

void TvezCustomComboBox::PaintButtonGlyph(TCanvas& canvas, int x, int y, TColor color)
{
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetColor(color);
    for (int i = 0; i < 3; ++i) {
        canvas.MoveTo(x + i, y + i);
        // As the end point is not drawn, the rows are 5, 3 and 1 pixels long and form an arrow
        // pointing down.
        canvas.LineTo(x - i + 5, y + i);
    }
}

void TvezCustomComboBox::PaintDisabled(TCanvas& canvas)
{
    const TRect client = GetClientRect();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(client);
    canvas.GetBrush().SetColor(clBtnShadow);
    canvas.FrameRect(client);
    const TPoint at = ArrowPos();
    PaintButtonGlyph(canvas, at.X, at.Y, clGrayText);
}
