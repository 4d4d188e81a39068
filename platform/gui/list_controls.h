#pragma once

#include "platform/gui/controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QImage;
class QListWidget;

// What changed in an item list: one item (inserted, deleted or retitled)
// or all of them.
enum TItemChange { icInserted, icDeleted, icChanged, icCleared };

// The texts of a list control, each with an object the window attaches (a
// kind, a record); the list never frees the objects. A sorted list keeps
// its texts in order without regard to case and places each added text
// where it belongs.
class TItemList final {
public:
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Throw EInvalidOperation for an index outside the list.
    const std::string& GetString(int index) const;
    void SetString(int index, const std::string& text);
    TObject* GetObject(int index) const;
    void SetObject(int index, TObject* object);
    const std::string& operator[](int index) const { return GetString(index); }

    // Return the index the text went to.
    int Add(const std::string& text) { return AddObject(text, nullptr); }
    int AddObject(const std::string& text, TObject* object);
    // Throws EInvalidOperation on a sorted list, whose order is its own.
    void Insert(int index, const std::string& text, TObject* object = nullptr);
    void Delete(int index);
    void Clear();
    void Assign(const TItemList& source);
    // The first item with this text without regard to case; -1 for none.
    int IndexOf(const std::string& text) const;
    int IndexOfObject(const TObject* object) const;
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool sorted);

    // The owning control's hook.
    std::function<void(TItemChange, int)> OnChange;

private:
    struct TItem {
        std::string Text;
        TObject* Object { nullptr };
    };
    void CheckIndex(int index) const;
    void Changed(TItemChange change, int index);

    std::vector<TItem> FItems;
    bool FSorted { false };
};

// Where a list's selection goes when its items change: the selected item
// stays selected, and a selection whose item goes becomes -1.
int ItemIndexAfter(int itemIndex, TItemChange change, int index);

enum TComboBoxStyle { csDropDown, csDropDownList };

// A drop-down list, editable (csDropDown) or not (csDropDownList). A user's
// choice runs OnClick and then OnChange (typing in an editable box runs
// OnChange); ItemIndex set in code runs neither, and an index outside the
// items gives -1. Text is the chosen item's (or the typed) text.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);

    TItemList& GetItems() { return FItems; }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count);
    bool GetSorted() const { return FItems.GetSorted(); }
    void SetSorted(bool sorted) { FItems.SetSorted(sorted); }
    void Clear() { FItems.Clear(); }

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

    QComboBox* Box() const;
    // Called by the window.
    void WidgetShown();
    void WidgetIndexChanged(int index);
    void WidgetTextEdited(const std::string& text);
    void WidgetDroppedDown();

protected:
    void CaptionChanged() override;
    void ColorChanged() override;

private:
    void ItemsChanged(TItemChange change, int index);
    void ShowIndex();
    // The box as it is, without making a pending line edit.
    QComboBox* QBox() const;

    TItemList FItems;
    int FItemIndex { -1 };
    TComboBoxStyle FStyle { csDropDown };
    bool FEditorPending { false };
    int FDropDownCount { 8 };
};

// A list of texts with one selected. A user's choice (click or keys) runs
// OnClick; ItemIndex set in code does not, and an index outside the items
// gives -1.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);

    TItemList& GetItems() { return FItems; }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    bool GetSorted() const { return FItems.GetSorted(); }
    void SetSorted(bool sorted) { FItems.SetSorted(sorted); }
    void Clear() { FItems.Clear(); }

    QListWidget* List() const;
    // Called by the window.
    void WidgetRowChanged(int row);

protected:
    void ColorChanged() override;

private:
    void ItemsChanged(TItemChange change, int index);
    void ShowIndex();

    TItemList FItems;
    int FItemIndex { -1 };
};

// A framed box with a caption that holds other controls.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

    TRect GetAlignRect() const override;

protected:
    void CaptionChanged() override;
};

// A framed group of round buttons, one per item, in Columns columns filled
// top to bottom. OnClick fires whenever ItemIndex changes: a button
// clicked, or ItemIndex set in code (an index outside the items gives -1).
// Changing the items keeps the selected index while it still names an item.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);

    TItemList& GetItems() { return FItems; }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    int GetColumns() const { return FColumns; }
    // 1 to 16.
    void SetColumns(int columns);

    QGroupBox* Box() const;
    // The button of an item, for the platform layer and tests.
    QWidget* Button(int index) const;
    // Called by the window.
    void WidgetButtonClicked(int index);

protected:
    void CaptionChanged() override;
    void SizeChanged() override;
    void FontChanged() override;

private:
    void RebuildButtons();
    void ArrangeButtons();
    void ShowIndex();

    TItemList FItems;
    int FItemIndex { -1 };
    int FColumns { 1 };
    QButtonGroup* FGroup { nullptr };
    std::vector<QWidget*> FButtons;
};

// How a list box's items are drawn: by the window (lbStandard), or by the
// control at one height (lbOwnerDrawFixed) or at each item's own height
// (lbOwnerDrawVariable).
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
// How many items a list box lets the user select: one, any set by clicks
// (lbsMultiple), or runs with Shift and Ctrl (lbsExtended).
enum TListBoxSelection { lbsSingle, lbsMultiple, lbsExtended };

// What an item being drawn is.
enum TOwnerDrawStateFlag : unsigned { odSelected = 0x01, odGrayed = 0x02, odDisabled = 0x04, odChecked = 0x08, odFocused = 0x10 };
using TOwnerDrawState = unsigned;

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
    // index. A single-column item spans at least the client width.
    bool GetItemRect(int index, TRect& rect) const;
    int GetClientWidth() const override;
    int GetClientHeight() const override;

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
    void WidgetCharTyped(char32_t key);
    void WidgetFocusChanged(bool focused);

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
    // pixels in.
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
    virtual void DblClick();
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
    int FItemHeight { 0 };
    int FColumnWidth { 0 };
    bool FMultiColumn { false };
    int FHorizontalExtent { 0 };
};
