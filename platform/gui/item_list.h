#pragma once

#include "platform/core/object.h"

#include <functional>
#include <string>
#include <vector>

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
