#pragma once

#include "platform/gui/controls.h"

#include <cstdint>
#include <string>

class QImage;
class QListWidget;
class QStyleOptionViewItem;

// How a list box's items are drawn: by the window (lbStandard), or by the
// control at one height (lbOwnerDrawFixed) or at each item's own height
// (lbOwnerDrawVariable).
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
// How many items a list box lets the user select: one, any set by clicks
// (lbsMultiple), or runs with Shift and Ctrl (lbsExtended).
enum TListBoxSelection { lbsSingle, lbsMultiple, lbsExtended };

// The reading order of a list: left to right, or right to left, where the
// items' texts, their scrolling and the list's scroll bar are mirrored.
enum TBiDiMode { bdLeftToRight, bdRightToLeft };

// What an item being drawn is.
enum TOwnerDrawStateFlag : unsigned { odSelected = 0x01, odGrayed = 0x02, odDisabled = 0x04, odChecked = 0x08, odFocused = 0x10 };
using TOwnerDrawState = unsigned;

// What an item Qt is about to paint is, as an owner-drawn item's state:
// selected, focused, disabled.
TOwnerDrawState OwnerDrawStateOf(const QStyleOptionViewItem& option);

// The platform's list-box window as the kit's list boxes drive it: its own
// list of texts, each with a number attached (the item data), kept sorted
// when asked, and the operations a list-box window answers. The window
// draws every item through DrawItem on Canvas, whatever the style; its
// horizontal scroll range is the horizontal extent (in pixels) set by its
// owner, which the window never changes by itself. Items are drawn in one
// column, or in columns of ColumnWidth filled top to bottom.
//
// Like the window's messages, the operations answer -1 (false) for an
// index outside the items instead of throwing.
class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    int GetCount() const;
    // False for a missing index.
    bool GetString(int index, std::string& text) const;
    // The index the text went to (its sorted place when Sorted).
    int AddString(const std::string& text);
    // Inserts before index (-1 or the count appends, even when sorted); -1
    // for an index past the count.
    int InsertString(int index, const std::string& text);
    bool DeleteString(int index);
    void ResetContent();
    // -1 for a missing index, as the window answers.
    intptr_t GetItemData(int index) const;
    bool SetItemData(int index, intptr_t data);

    bool GetSorted() const { return FSorted; }
    // Sorts what is there and keeps later additions in order.
    void SetSorted(bool sorted);
    TListBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TListBoxStyle style);
    TListBoxSelection GetSelection() const { return FSelection; }
    void SetSelection(TListBoxSelection selection);
    bool GetBorder() const { return FBorder; }
    void SetBorder(bool border);
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode mode);
    bool UseRightToLeftReading() const { return FBiDiMode == bdRightToLeft; }

    // The height of every item of the standard and fixed styles, and the
    // starting height a variable item is measured from; 0 (the start)
    // follows the font.
    int GetItemHeight() const;
    void SetItemHeight(int height);
    // 0 for a single column.
    int GetColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int width);
    bool GetMultiColumn() const { return FMultiColumn; }
    void SetMultiColumn(bool multiColumn);

    int GetHorizontalExtent() const { return FHorizontalExtent; }
    void SetHorizontalExtent(int extent);
    // The horizontal scroll position in pixels (0 is fully left).
    int GetHorizontalPosition() const;
    void SetHorizontalPosition(int position);
    // The largest horizontal scroll position the window allows now.
    int GetHorizontalRange() const;

    // The item with the caret (the selected one in a single-selection
    // list), -1 for none.
    int GetItemIndex() const;
    void SetItemIndex(int index);
    // 1 or 0; -1 for a missing index.
    int GetSel(int index) const;
    bool SetSel(int index, bool selected);
    int GetSelCount() const;
    int GetTopIndex() const;
    void SetTopIndex(int index);
    // The item's rectangle in client coordinates; false for a missing
    // index. A single-column item spans at least the client width (from
    // its right edge leftwards when reading right to left).
    bool GetItemRect(int index, TRect& rect) const;
    int GetClientWidth() const override;
    int GetClientHeight() const override;

    // A single-column item's rectangle widened to the client width from its
    // reading edge.
    void SpanClientWidth(TRect& rect) const;
    // Off: the window is not redrawn until it is switched on again, which
    // redraws it.
    void SetRedraw(bool redraw);

    // The canvas items are drawn on; it measures with any font outside
    // drawing.
    TCanvas& GetCanvas() { return FCanvas; }

    // Draws the item as the window would (CNDrawItem) into rect of bitmap,
    // which keeps its size; for a list drawn into another picture.
    void PaintItemTo(TBitmap& bitmap, const TRect& rect, int index, TOwnerDrawState state);

    TNotifyEvent OnDblClick;

    QListWidget* List() const;
    // Called by the window.
    void WidgetPaintItem(void* painter, const TRect& rect, int index, TOwnerDrawState state);
    int WidgetItemHeight(int index);
    int WidgetItemWidth() const;
    void WidgetSelectionChanged();
    void WidgetMousePressed(TMouseButton button, TShiftState shift, int x, int y);
    void WidgetDoubleClicked();
    // A left press or double click the window left to the control: the
    // list is dragged automatically and no drag holds the mouse.
    void WidgetLeftButtonDown(TShiftState shift, int x, int y);
    void WidgetCharTyped(char32_t key);
    void WidgetFocusChanged(bool focused);
    // The tip the mouse resting on the item shows; empty for none.
    std::string WidgetItemHint(int index);

protected:
    // The window's notifications to the control. Added: after a string was
    // added or inserted at index. Deleting: before the string at index goes
    // (Deleted after). Resetting: before every string goes.
    virtual void StringAdded(int index) { (void)index; }
    virtual void StringDeleting(int index) { (void)index; }
    virtual void StringDeleted(int index) { (void)index; }
    virtual void ContentResetting() {}
    // The item is drawn (the reflected draw-item notification). The canvas
    // holds the control's font and colour; the default draws the standard
    // item: filled, selected in the highlight colours, the text 2
    // pixels in from its reading edge.
    virtual void CNDrawItem(int index, const TRect& rect, TOwnerDrawState state);
    // The item is measured, only for lbOwnerDrawVariable; height starts at
    // ItemHeight.
    virtual void CNMeasureItem(int index, int& height) { (void)index, (void)height; }
    // A user's selection changed: Click.
    virtual void SelectionChanged() { Click(); }
    // After the window's own handling of a press, a typed character (which
    // may be set to 0), and the focus coming or going.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void KeyPress(char32_t& key) { (void)key; }
    virtual void FocusChanged(bool focused) { (void)focused; }
    // The tip of the item under the resting mouse; empty for none (the
    // control's own hint then shows, when it has one).
    virtual std::string ItemHint(int index) { (void)index; return {}; }
    virtual void DblClick();
    // A left press the window left to the control (WidgetLeftButtonDown);
    // the default runs the list's own handling, then MouseDown.
    virtual void LeftButtonDown(TShiftState shift, int x, int y);
    // The list's own handling of a left press or release at a client point,
    // as if the user made them there.
    void DefaultLeftButtonDown(TShiftState shift, int x, int y);
    void DefaultLeftButtonUp(TShiftState shift, int x, int y);
    // Where the mouse was last seen, in client coordinates.
    TPoint MouseClientPos() const;
    void ColorChanged() override;
    void FontChanged() override;

    // The items are laid out again (sizes changed).
    void Relayout();

private:
    void PaintItemOn(QImage& image, const TRect& rect, int index, TOwnerDrawState state);
    int SortedPlace(const std::string& text) const;
    int InsertAt(int index, const std::string& text);

    TCanvas FCanvas;
    bool FSorted { false };
    TListBoxStyle FStyle { lbStandard };
    TListBoxSelection FSelection { lbsSingle };
    bool FBorder { true };
    TBiDiMode FBiDiMode { bdLeftToRight };
    int FItemHeight { 0 };
    int FColumnWidth { 0 };
    bool FMultiColumn { false };
    int FHorizontalExtent { 0 };
};
