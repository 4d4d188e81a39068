#pragma once

#include "platform/gui/controls.h"

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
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
    void WidgetIndexChanged(int index);
    void WidgetTextEdited(const std::string& text);
    void WidgetDroppedDown();

protected:
    void CaptionChanged() override;
    void ColorChanged() override;

private:
    void ItemsChanged(TItemChange change, int index);
    void ShowIndex();

    TItemList FItems;
    int FItemIndex { -1 };
    TComboBoxStyle FStyle { csDropDown };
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
