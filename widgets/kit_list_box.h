#pragma once

#include "platform/core/exception.h"
#include "platform/gui/custom_list_box.h"
#include "platform/gui/std_controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKitCustomListBox;

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;
using TGetItemWidthEvent = std::function<void(TWinControl* Control, int Index, int& Width)>;

// The width a list box gives an item's text: the text with an "x" added,
// measured with the canvas's font; with tabWidth > 0 (dialog units, a
// quarter of an average character) the tabs stop every tab stop of
// TabStopPixels.
int ListItemTextWidth(TCanvas& canvas, const std::string& text, int tabWidth);
// The width of the text itself, tabs stopping as above.
int TabbedTextWidth(TCanvas& canvas, const std::string& text, int tabWidth);
// round(width of "0" × tabWidth / 4), ties to even.
int TabStopPixels(TCanvas& canvas, int tabWidth);

// The platform list box keeping its horizontal scroll range at the width of
// its widest item, so that long lines can be scrolled into view.
class TTextListBox : public TCustomListBox {
public:
    explicit TTextListBox(TComponent* AOwner);

    int GetMaxItemWidth() const { return FMaxItemWidth; }
    // MaxItemWidth := the widest item (0 for none); the extent follows.
    void ResetHorizontalExtent();

protected:
    void StringAdded(int index) override;
    void StringDeleting(int index) override;
    void StringDeleted(int index) override;
    void ContentResetting() override;
    void FontChanged() override;

private:
    int ItemWidth(int index);

    int FMaxItemWidth { 0 };
    bool FWidestDeleted { false };
};

// The strings of a kit list box, living in its window. Objects are the
// items' numbers, read and written through the list box's item-data hooks.
class TKitListBoxStrings {
public:
    explicit TKitListBoxStrings(TKitCustomListBox* listBox);
    virtual ~TKitListBoxStrings() = default;
    TKitListBoxStrings(const TKitListBoxStrings&) = delete;
    TKitListBoxStrings& operator=(const TKitListBoxStrings&) = delete;

    TKitCustomListBox* GetListBox() const { return FListBox; }
    int GetCount() const;
    // EListError "List index out of bounds (n)" for a missing index.
    std::string Get(int index) const;
    std::string operator[](int index) const { return Get(index); }
    // Replaces the text; the item keeps its object (and whatever a list box
    // keeps with it) and the item index stays.
    void Put(int index, const std::string& text);
    intptr_t GetObject(int index) const;
    void PutObject(int index, intptr_t object);
    // The index the text went to. EOutOfResources "Unable to insert a line"
    // when the window refuses it.
    int Add(const std::string& text);
    int AddObject(const std::string& text, intptr_t object);
    void Insert(int index, const std::string& text);
    void InsertObject(int index, const std::string& text, intptr_t object);
    void Delete(int index);
    void Clear();
    // Swap or move items with their objects (and whatever a list box keeps
    // with them).
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    // The first text equal without regard to case; -1 for none.
    int IndexOf(const std::string& text) const;
    // Replaces the items by texts (objects 0), or by another list's texts and
    // objects.
    void Assign(const std::vector<std::string>& texts);
    virtual void Assign(const TKitListBoxStrings& source);
    std::vector<std::string> GetTexts() const;

    // The window is not redrawn until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return FUpdateCount; }

private:
    TKitCustomListBox* FListBox;
    int FUpdateCount { 0 };
};

// The kit's own list box: strings over the window, owner drawing with an
// optional grey selection when unfocused, several columns, tab stops, the
// horizontal extent kept at the widest item while AutoScroll is on (in a
// single column), and the item-data hooks through which the check list box
// keeps a state with each item.
class TKitCustomListBox : public TCustomListBox {
public:
    explicit TKitCustomListBox(TComponent* AOwner);
    ~TKitCustomListBox() override;

    TKitListBoxStrings& GetItems();
    // Assigns the strings.
    virtual void SetItems(const TKitListBoxStrings& strings);
    void Clear() { GetItems().Clear(); }

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int GetColumns() const { return FColumns; }
    void SetColumns(int value);
    // The item height of the owner-drawn styles as set; GetItemHeight gives
    // what the items have.
    virtual int GetItemHeight();
    void SetItemHeight(int value);
    TListBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TListBoxStyle value);
    bool GetIntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value) { FIntegralHeight = value; }
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool GetExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value);
    bool GetSorted() const { return TCustomListBox::GetSorted(); }
    void SetSorted(bool value);
    int GetTabWidth() const { return FTabWidth; }
    // Negative widths are taken as 0.
    void SetTabWidth(int value);
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    bool GetGraySelection() const { return FGraySelection; }
    void SetGraySelection(bool value);
    int GetMaxItemWidth() const { return FMaxItemWidth; }

    int GetItemIndex() const { return TCustomListBox::GetItemIndex(); }
    // Sets it only when it differs.
    void SetItemIndex(int value);
    int GetSelCount() const { return GetSelCountChecked(); }
    // EListError for a missing index.
    bool GetSelected(int index) const;
    void SetSelected(int index, bool value);
    int GetTopIndex() const { return TCustomListBox::GetTopIndex(); }
    void SetTopIndex(int value);

    // The item under the point (client coordinates): -1 outside the client
    // area; past the last item the count, or -1 with existingOnly.
    int ItemAtPos(TPoint pos, bool existingOnly);
    // The item's rectangle; for the count, the place after the last item;
    // past that an empty rectangle.
    TRect ItemRect(int index);
    // The text at (x, y) on the canvas, with the tab stops when TabWidth is
    // set; read right to left when the list is.
    void DefaultDrawText(int x, int y, const std::string& text);
    // MaxItemWidth := the widest item (0 for none); the extent follows.
    void ResetHorizontalExtent();
    // Draws the items from TopIndex down into bitmap, which takes the
    // control's size: each measured and drawn as the window would, in its
    // plain state, one under the other until the height is filled.
    void PaintTo(TBitmap& bitmap);

    // The item's number (the platform item data); 0 when none was set.
    virtual intptr_t GetItemData(int index);
    virtual void SetItemData(int index, intptr_t data);
    virtual void ResetContent();
    virtual void DeleteString(int index);

    TDrawItemEvent GetOnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TDrawItemEvent handler);
    TGetItemWidthEvent GetOnGetItemWidth() const { return FOnGetItemWidth; }
    void SetOnGetItemWidth(TGetItemWidthEvent handler);
    TMeasureItemEvent OnMeasureItem;

protected:
    virtual std::unique_ptr<TKitListBoxStrings> CreateItemList();
    virtual int GetItemWidth(int index);
    virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);

    void CNDrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void CNMeasureItem(int index, int& height) override;
    // An item its column or the window cuts off shows its whole text as a
    // tip: a list of several columns has no room to scroll an item into.
    std::string ItemHint(int index) override;
    void StringAdded(int index) override;
    void StringDeleting(int index) override;
    void StringDeleted(int index) override;
    void ContentResetting() override;
    void FontChanged() override;
    void SizeChanged() override;
    void FocusChanged(bool focused) override;
    // Dragged automatically, a multi-select list lets a press on a selected
    // item (Shift not held, or Ctrl held) start the drag without touching
    // the selection; any other press selects first and then starts it,
    // unless Ctrl or Shift extends a multi-select list's selection.
    void LeftButtonDown(TShiftState shift, int x, int y) override;
    // The press that started the drag never reached the list: now it does,
    // with its release, where the mouse is, so that a click on a selected
    // item still selects as a click does.
    void DragCanceled() override;
    // Whether the horizontal extent is kept now.
    bool AutoScrollEffective() const { return FAutoScroll && FColumns == 0; }
    // Scrolls fully left and recomputes the extent (or clears it when it is
    // not kept): AutoScroll or the width events changed.
    void AutoScrollChanged();
    // The platform item height for the style.
    virtual void ApplyItemHeight();
    // The handler without the extent's recomputation, for a handler put
    // aside while an item is drawn.
    void SetOnDrawItemQuiet(TDrawItemEvent handler) { FOnDrawItem = std::move(handler); }

private:
    int GetSelCountChecked() const;
    void SetColumnWidth();
    void SetHorizontalExtentOf();

    std::unique_ptr<TKitListBoxStrings> FItems;
    TBorderStyle FBorderStyle { bsSingle };
    int FColumns { 0 };
    int FItemHeight { 16 };
    TListBoxStyle FStyle { lbStandard };
    bool FIntegralHeight { false };
    bool FMultiSelect { false };
    bool FExtendedSelect { true };
    int FTabWidth { 0 };
    bool FAutoScroll { false };
    bool FGraySelection { false };
    int FMaxItemWidth { 0 };
    bool FWidestDeleted { false };
    TDrawItemEvent FOnDrawItem;
    TGetItemWidthEvent FOnGetItemWidth;
};
