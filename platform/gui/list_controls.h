#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/item_list.h"

#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QListWidget;

enum TComboBoxStyle { csDropDown, csDropDownList };

// What every combo box is, for code that takes any (scripts name it); a
// combo box is made as a TComboBox.
class TCustomComboBox : public TWinControl {
protected:
    TCustomComboBox(TComponent* AOwner, QWidget* widget)
        : TWinControl(AOwner, widget)
    {
    }
};

// A drop-down list, editable (csDropDown) or not (csDropDownList). A user's
// choice runs OnClick and then OnChange (typing in an editable box runs
// OnChange); ItemIndex set in code runs neither, and an index outside the
// items gives -1. Text is the chosen item's (or the typed) text.
class TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(TComponent* AOwner);

    TItemList& GetItems() { return FItems; }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count);
    // The dropped list's least width in pixels, so that items longer than
    // the box read whole; 0 follows the box.
    int GetDropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int width);
    // The width the list needs to show its widest item whole.
    int ItemsWidth() const;
    bool GetSorted() const { return FItems.GetSorted(); }
    void SetSorted(bool sorted) { FItems.SetSorted(sorted); }
    void Clear() { FItems.Clear(); }
    // Whether the list is dropped down. Dropping it runs OnDropDown and
    // closing it OnCloseUp, as when the user does it; a box not shown has
    // no list to drop.
    bool GetDroppedDown() const;
    void SetDroppedDown(bool value);
    // An editable box whose text is only chosen from the list, not typed.
    bool GetEditReadOnly() const { return FEditReadOnly; }
    void SetEditReadOnly(bool value);
    // Where an editable box's edit part sits, in client coordinates; an
    // empty rectangle leaves it where the window system puts it.
    void SetEditBounds(const TRect& bounds);
    // Called by the window after it laid out its parts.
    void WidgetPlaceEdit();

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    // The list closed, whether an item was chosen or not.
    TNotifyEvent OnCloseUp;

    QComboBox* Box() const;
    // Called by the window.
    void WidgetShown();
    void WidgetIndexChanged(int index);
    void WidgetTextEdited(const std::string& text);
    virtual void WidgetDroppedDown();
    virtual void WidgetClosedUp();
    // The list was placed at bounds (screen coordinates) as it drops: a
    // descendant may change them.
    virtual void WidgetListPlaced(TRect& bounds) { (void)bounds; }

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
    int FDropDownWidth { 0 };
    bool FEditReadOnly { false };
    TRect FEditBounds;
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
