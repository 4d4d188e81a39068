/*
 * Builds a list box on the platform's TCustomListBox, adding a horizontal scroll range that
 * follows the widest item, columns that share the control's width, owner drawing and drags that
 * keep a multiple selection. FMaxItemWidth is the state behind the scroll range: StringAdded can
 * raise it, StringDeleting and StringDeleted work as a pair around a removal, and ContentResetting
 * clears it. Setters that affect item widths have the items measured again through
 * ResetHorizontalExtent. Drawing runs from CNDrawItem, which sets the colours, through DrawItem to
 * DefaultDrawText.
 */
#include "widgets/kit_list_box.h"

#include "widgets/kit_draw_utils.h"

#include <algorithm>

namespace {

// Does not return, so callers need no exit path of their own after it.
[[noreturn]] void CustomListError(int index) { throw EListError("List index out of bounds (" + std::to_string(index) + ")"); }

// Right and bottom edges lie outside. With items at 0 to 16 and 16 to 32, a point at Y 16 belongs
// to the second one alone.
bool Contains(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

}

TKitCustomListBox::TKitCustomListBox(TComponent* AOwner)
    : TCustomListBox(AOwner)
{
    SetTabStop(true);
    SetSelection(lbsSingle);
    SetBounds(0, 0, 121, 97);
}

TKitCustomListBox::~TKitCustomListBox() = default;

TKitListBoxStrings& TKitCustomListBox::GetItems()
{
    // Made on first use, so that a descendant's list is the one made.
    if (!FItems)
        FItems = CreateItemList();
    return *FItems;
}

std::unique_ptr<TKitListBoxStrings> TKitCustomListBox::CreateItemList() { return std::make_unique<TKitListBoxStrings>(this); }

void TKitCustomListBox::SetItems(const TKitListBoxStrings& strings) { GetItems().Assign(strings); }

void TKitCustomListBox::SetBorderStyle(TBorderStyle value)
{
    // An unchanged value stops here, before the border is set again.
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    SetBorder(value != bsNone);
}

void TKitCustomListBox::SetColumns(int value)
{
    value = std::max(0, value);
    if (value == FColumns)
        return;
    // The multi-column mode changes only between zero and non-zero: going from 0 to 3 switches it,
    // from 3 to 5 just resizes the columns. Negative values have become 0 by now.
    bool switched = (FColumns == 0) != (value == 0);
    FColumns = value;
    if (switched) {
        SetMultiColumn(value != 0);
        AutoScrollChanged();
    }
    SetColumnWidth();
}

// Takes 2 pixels off the control's width and rounds the share up: a width of 121 in 3 columns
// gives (121 + 3 - 3) / 3 = 40, where 119 / 3 is 39.67. The test for zero columns also prevents a
// division by zero.
void TKitCustomListBox::SetColumnWidth()
{
    if (FColumns > 0)
        TCustomListBox::SetColumnWidth((GetWidth() + FColumns - 3) / FColumns);
}

int TKitCustomListBox::GetItemHeight()
{
    if (FStyle == lbStandard)
        return TCustomListBox::GetItemHeight();
    return FItemHeight;
}

void TKitCustomListBox::SetItemHeight(int value)
{
    // Zero and negative heights are ignored. In the standard style a new height is still stored,
    // but ApplyItemHeight hands the base class 0 until an owner-drawn style is set.
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    ApplyItemHeight();
}

void TKitCustomListBox::ApplyItemHeight() { TCustomListBox::SetItemHeight(FStyle == lbStandard ? 0 : FItemHeight); }

void TKitCustomListBox::SetStyle(TListBoxStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    TCustomListBox::SetStyle(value);
    // Needs FStyle already updated, since the style decides whether the stored height or 0 goes to
    // the base class.
    ApplyItemHeight();
    // GetItemWidth measures differently by style, so the old maximum no longer holds.
    if (AutoScrollEffective())
        ResetHorizontalExtent();
}

void TKitCustomListBox::SetMultiSelect(bool value)
{
    if (value == FMultiSelect)
        return;
    FMultiSelect = value;
    // FExtendedSelect chooses between the two multiple modes and has no effect while the list is
    // single-selection.
    SetSelection(!value ? lbsSingle : FExtendedSelect ? lbsExtended : lbsMultiple);
}

void TKitCustomListBox::SetExtendedSelect(bool value)
{
    if (value == FExtendedSelect)
        return;
    FExtendedSelect = value;
    // In a single-selection list the value is just remembered, and SetMultiSelect picks it up
    // later.
    if (FMultiSelect)
        SetSelection(value ? lbsExtended : lbsMultiple);
}

void TKitCustomListBox::SetSorted(bool value) { TCustomListBox::SetSorted(value); }

void TKitCustomListBox::SetTabWidth(int value)
{
    value = std::max(0, value);
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    // Tab stops are part of the measured text width, so the scroll range is worked out again
    // before repainting.
    if (AutoScrollEffective())
        ResetHorizontalExtent();
    Invalidate();
}

void TKitCustomListBox::SetAutoScroll(bool value)
{
    if (value == FAutoScroll)
        return;
    FAutoScroll = value;
    AutoScrollChanged();
}

// Scrolls back to the left edge first, then either measures all items or removes the scroll range
// with an extent of 0.
void TKitCustomListBox::AutoScrollChanged()
{
    SetHorizontalPosition(0);
    if (AutoScrollEffective())
        ResetHorizontalExtent();
    else
        SetHorizontalExtent(0);
}

void TKitCustomListBox::SetGraySelection(bool value)
{
    if (value == FGraySelection)
        return;
    FGraySelection = value;
    // The grey colours are used just while the list lacks focus, so a focused list looks the same
    // either way.
    if (!Focused())
        Invalidate();
}

void TKitCustomListBox::SetOnDrawItem(TDrawItemEvent handler)
{
    // Two handlers cannot be compared, so what counts is whether one is set before and after.
    // GetItemWidth asks the width handler only if a draw handler exists too, which is why this
    // setter also affects the scroll range.
    bool changed = static_cast<bool>(handler) != static_cast<bool>(FOnDrawItem);
    FOnDrawItem = std::move(handler);
    if (changed)
        AutoScrollChanged();
}

void TKitCustomListBox::SetOnGetItemWidth(TGetItemWidthEvent handler)
{
    bool changed = static_cast<bool>(handler) != static_cast<bool>(FOnGetItemWidth);
    FOnGetItemWidth = std::move(handler);
    if (changed)
        AutoScrollChanged();
}

void TKitCustomListBox::SetItemIndex(int value)
{
    if (value != GetItemIndex())
        TCustomListBox::SetItemIndex(value);
}

int TKitCustomListBox::GetSelCountChecked() const
{
    // A single-selection list has its item index or nothing.
    if (!FMultiSelect)
        return TCustomListBox::GetItemIndex() >= 0 ? 1 : 0;
    return TCustomListBox::GetSelCount();
}

bool TKitCustomListBox::GetSelected(int index) const
{
    // A negative answer marks an index the list does not have; zero is unselected and a positive
    // value selected.
    int selected = GetSel(index);
    if (selected < 0)
        CustomListError(index);
    return selected != 0;
}

void TKitCustomListBox::SetSelected(int index, bool value)
{
    if (FMultiSelect) {
        if (!SetSel(index, value))
            CustomListError(index);
        return;
    }
    // With a single selection, selecting moves the item index. Unselecting clears it only if this
    // very item holds it, so unselecting another item changes nothing.
    if (value)
        SetItemIndex(index);
    else if (GetItemIndex() == index)
        SetItemIndex(-1);
}

void TKitCustomListBox::SetTopIndex(int value)
{
    if (value != GetTopIndex())
        TCustomListBox::SetTopIndex(value);
}

// Tests the visible items from the top one down. A point outside the client area gives -1; one
// inside it but on no item gives -1 or, without existingOnly, the item count, which serves as the
// position after the last item.
int TKitCustomListBox::ItemAtPos(TPoint pos, bool existingOnly)
{
    if (!Contains(GetClientRect(), pos))
        return -1;
    int count = GetCount();
    for (int i = GetTopIndex(); i < count; ++i) {
        TRect r;
        if (GetItemRect(i, r) && Contains(r, pos))
            return i;
    }
    return existingOnly ? -1 : count;
}

TRect TKitCustomListBox::ItemRect(int index)
{
    int count = GetCount();
    TRect r {};
    if (index < count && GetItemRect(index, r))
        return r;
    // Covers an empty list: item 0 gets a row at the top, as wide as the client area.
    if (index == 0)
        return Rect(0, 0, GetClientWidth(), GetItemHeight());
    // The position just after the last item gets that item's rectangle moved down by its own
    // height: 32 to 48 becomes 48 to 64. Other indexes without a rectangle get an empty one.
    if (index == count && GetItemRect(count - 1, r)) {
        int height = r.Bottom - r.Top;
        return Rect(r.Left, r.Top + height, r.Right, r.Bottom + height);
    }
    return Rect(0, 0, 0, 0);
}

void TKitCustomListBox::DefaultDrawText(int x, int y, const std::string& text)
{
    TCanvas& canvas = GetCanvas();
    int tabStop = FTabWidth > 0 ? TabStopPixels(canvas, FTabWidth) : 0;
    if (tabStop <= 0 && UseRightToLeftReading()) {
        TRect box = Rect(x, y, x + canvas.TextWidth(text), y + canvas.TextHeight(text));
        canvas.DrawText(text, box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_RIGHT | DT_RTLREADING);
        return;
    }
    if (tabStop <= 0) {
        canvas.TextOut(x, y, text);
        return;
    }
    // Tabs stop every tabStop pixels from the left edge x.
    std::string part;
    int offset = 0;
    // Draws the text gathered since the last tab and moves offset past it.
    auto flush = [&] {
        canvas.TextOut(x + offset, y, part);
        offset += canvas.TextWidth(part);
        part.clear();
    };
    for (char c : text) {
        if (c != '\t') {
            part += c;
            continue;
        }
        flush();
        // Moves to the next stop, even from exactly on one: with stops every 40 pixels, offset 25
        // goes to 40 and offset 40 to 80.
        offset = (offset / tabStop + 1) * tabStop;
    }
    // The text after the last tab has not been drawn by the loop.
    flush();
}

int TKitCustomListBox::GetItemWidth(int index)
{
    // The handler's width counts only in an owner-drawn style with a draw handler; otherwise the
    // item's text is measured. A width the handler leaves alone stays 0.
    if (FStyle != lbStandard && FOnGetItemWidth && FOnDrawItem) {
        int width = 0;
        FOnGetItemWidth(this, index, width);
        return width;
    }
    std::string text;
    if (!GetString(index, text))
        return 0;
    return ListItemTextWidth(GetCanvas(), text, FTabWidth);
}

// Returns the item's text if it does not fit and an empty string if it does. With 100 pixels of
// room, a text 98 wide fits (98 + 2) and one 99 wide gives a hint.
std::string TKitCustomListBox::ItemHint(int index)
{
    // The text starts this far in from the item's reading edge.
    constexpr int TextInset = 2;
    TRect rect {};
    std::string text;
    if (!GetItemRect(index, rect) || !GetString(index, text))
        return {};
    // Without columns an item can be wider than the visible area once the list scrolls sideways,
    // so the client width limits the room.
    int room = WidthOf(rect);
    if (!GetMultiColumn())
        room = std::min(room, GetClientWidth());
    return GetItemWidth(index) + TextInset > room ? text : std::string();
}

void TKitCustomListBox::ResetHorizontalExtent()
{
    FMaxItemWidth = 0;
    for (int i = 0; i < GetCount(); ++i)
        FMaxItemWidth = std::max(FMaxItemWidth, GetItemWidth(i));
    SetHorizontalExtent(FMaxItemWidth);
}

void TKitCustomListBox::StringAdded(int index)
{
    if (!AutoScrollEffective())
        return;
    // A new item can only widen the range, so measuring this one is enough.
    FMaxItemWidth = std::max(FMaxItemWidth, GetItemWidth(index));
    SetHorizontalExtent(FMaxItemWidth);
}

void TKitCustomListBox::StringDeleting(int index)
{
    // The item must be measured before it goes. One as wide as the maximum also sets the flag,
    // even if another is equally wide; the new scan then finds the same maximum.
    FWidestDeleted = AutoScrollEffective() && GetItemWidth(index) >= FMaxItemWidth;
    if (FWidestDeleted)
        SetHorizontalPosition(0);
}

void TKitCustomListBox::StringDeleted(int)
{
    // Scans the remaining items only after the widest was removed, and clears the flag for the
    // next removal.
    if (FWidestDeleted)
        ResetHorizontalExtent();
    FWidestDeleted = false;
}

void TKitCustomListBox::ContentResetting()
{
    if (!AutoScrollEffective())
        return;
    FMaxItemWidth = 0;
    SetHorizontalExtent(0);
    SetHorizontalPosition(0);
}

void TKitCustomListBox::FontChanged()
{
    TCustomListBox::FontChanged();
    if (AutoScrollEffective())
        ResetHorizontalExtent();
}

void TKitCustomListBox::SizeChanged()
{
    // The column width is a share of the control's width, so it has to follow each resize.
    SetColumnWidth();
    TCustomListBox::SizeChanged();
}

void TKitCustomListBox::FocusChanged(bool)
{
    // With several items selected, the whole list is repainted so that all of them change between
    // grey and highlight colours.
    if (FGraySelection && FMultiSelect && GetSelCount() > 1)
        Invalidate();
}

void TKitCustomListBox::LeftButtonDown(TShiftState shift, int x, int y)
{
    bool automatic = GetDragMode() == dmAutomatic;
    // Pressing on an item that is already selected starts the drag without the base class seeing
    // the press, so the multiple selection is kept for dragging. Shift without Ctrl skips this and
    // goes to the base class.
    if (automatic && FMultiSelect && (!(shift & ssShift) || (shift & ssCtrl))) {
        int item = ItemAtPos(TPoint { x, y }, true);
        if (item >= 0 && GetSelected(item)) {
            BeginDrag(false);
            return;
        }
    }
    TCustomListBox::LeftButtonDown(shift, x, y);
    // In a multiple-selection list a press with Ctrl or Shift changes the selection and does not
    // start a drag here.
    if (automatic && !(FMultiSelect && (shift & (ssCtrl | ssShift))))
        BeginDrag(false);
}

// Replays a press and release at the mouse position, so that a press held back for a drag that
// never happened still acts as a click.
void TKitCustomListBox::DragCanceled()
{
    TPoint at = MouseClientPos();
    DefaultLeftButtonDown(0, at.X, at.Y);
    DefaultLeftButtonUp(0, at.X, at.Y);
}

intptr_t TKitCustomListBox::GetItemData(int index) { return TCustomListBox::GetItemData(index); }

void TKitCustomListBox::SetItemData(int index, intptr_t data) { TCustomListBox::SetItemData(index, data); }

void TKitCustomListBox::ResetContent() { TCustomListBox::ResetContent(); }

void TKitCustomListBox::DeleteString(int index) { TCustomListBox::DeleteString(index); }

void TKitCustomListBox::CNDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas& canvas = GetCanvas();
    if (state & odSelected) {
        if (!FGraySelection || Focused()) {
            canvas.GetBrush().SetColor(clHighlight);
            canvas.GetFont().SetColor(clHighlightText);
        } else {
            canvas.GetBrush().SetColor(clBtnFace);
            // Text in the same colour as the grey background would vanish, so it takes the button
            // text colour. ColorToRGB lets a system colour and an equal plain one match.
            if (ColorToRGB(canvas.GetFont().GetColor()) == ColorToRGB(clBtnFace))
                canvas.GetFont().SetColor(clBtnText);
        }
    }
    // A negative index means there is no item to draw, so only the background is filled.
    if (index < 0)
        canvas.FillRect(rect);
    else
        DrawItem(index, rect, state);
    if (state & odFocused) {
        // The platform's focus rectangle: a dotted frame.
        canvas.GetBrush().SetStyle(bsClear);
        canvas.GetPen().SetStyle(psDot);
        canvas.GetPen().SetColor(canvas.GetFont().GetColor());
        canvas.Rectangle(rect);
        canvas.GetPen().SetStyle(psSolid);
        canvas.GetBrush().SetStyle(bsSolid);
    }
}

void TKitCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state)
{
    // The handler takes over the whole item, background included.
    if (FOnDrawItem) {
        FOnDrawItem(this, index, rect, state);
        return;
    }
    TCanvas& canvas = GetCanvas();
    canvas.FillRect(rect);
    std::string text;
    if (!GetString(index, text))
        return;
    // Centres the text vertically: a row from 0 to 16 and text 13 high give (0 + 16 - 13) / 2 = 1.
    // Text taller than the row starts at its top instead.
    int y = std::max(rect.Top, (rect.Top + rect.Bottom - canvas.TextHeight("Wy")) / 2);
    // Read right to left, the text ends 2 pixels in from the right edge.
    int x = rect.Left + 2;
    if (UseRightToLeftReading())
        x = rect.Right - 2 - TabbedTextWidth(canvas, text, FTabWidth);
    // A clear brush keeps the text from painting over the background; the solid style is put back
    // for the next item.
    canvas.GetBrush().SetStyle(bsClear);
    DefaultDrawText(x, y, text);
    canvas.GetBrush().SetStyle(bsSolid);
}

void TKitCustomListBox::CNMeasureItem(int index, int& height)
{
    height = FItemHeight;
    // Only the variable style asks for a height per item; the others keep FItemHeight.
    if (FStyle == lbOwnerDrawVariable)
        MeasureItem(index, height);
}

void TKitCustomListBox::MeasureItem(int index, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TKitCustomListBox::PaintTo(TBitmap& bitmap)
{
    bitmap.SetSize(GetWidth(), GetHeight());
    int y = 0;
    // Starts at the top visible item and stops at the bitmap's bottom edge or the last item. As y
    // grows by at least 1 each time, a height of 97 takes at most 97 items.
    for (int i = GetTopIndex(); y < GetHeight() && i < GetCount(); ++i) {
        int height = FItemHeight;
        CNMeasureItem(i, height);
        // An item measured below one pixel still takes one row.
        height = std::max(1, height);
        PaintItemTo(bitmap, Rect(0, y, GetWidth(), y + height), i, 0);
        y += height;
    }
}
