#pragma once

#include "report/core/xml/xml_text.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class TvezXMLArena;

// An element name as the shared table holds it: the name and the number of
// elements carrying it.
using TvezXMLName = std::pair<const std::string, size_t>;

// One element of the document tree. Its attributes are kept as one raw
// text, name="value" pairs separated by blanks, the values escaped; there
// is no text between tags. An element owns its children. An unloadable
// element may leave its children in the document's backing stream (it is
// then not Loaded and Offset says where its start tag begins there).
//
// The elements under a document's root, with their texts and child lists,
// live in the document's arena (TvezXMLArena); an element made on its own
// lives on the heap, and so do the children added under it.
class TvezXMLItem final {
public:
    TvezXMLItem() = default;
    // Frees the children and leaves the parent's list.
    ~TvezXMLItem();
    TvezXMLItem(const TvezXMLItem&) = delete;
    TvezXMLItem& operator=(const TvezXMLItem&) = delete;

    // An element gives its memory back to where it came from, the heap or
    // its arena; delete and unique_ptr work alike for both.
    static void operator delete(TvezXMLItem* item, std::destroying_delete_t);

    // A root whose descendants live in an arena of their own.
    static std::unique_ptr<TvezXMLItem> NewRoot();

    // Frees every child; an unloadable element is then no longer Loaded.
    // Name and Text stay.
    void Clear();

    int GetCount() const { return static_cast<int>(FCount); }
    // Raises EListError for an index out of range.
    TvezXMLItem* GetItems(int index) const;
    // A new empty child at the end.
    TvezXMLItem* Add();
    // Takes item (from its former parent, if any) and appends it. Raises
    // EInvalidOperation, the tree unchanged, for nil or for the item itself
    // or one of its ancestors.
    void AddItem(TvezXMLItem* item);
    void InsertItem(int index, TvezXMLItem* item);
    // The first child of that name, compared without regard to case; -1.
    int Find(std::string_view name) const;
    // That child, or a new one of that name appended (never null).
    TvezXMLItem* FindItem(const std::string& name);
    int IndexOf(const TvezXMLItem* item) const;
    TvezXMLItem* Root();

    // Attributes, found by their whole name without regard to case. The
    // value is in the attribute's code page (see TvezXMLCodePage); an
    // absent attribute reads as "".
    std::string GetProp(std::string_view name, TvezXMLCodePage page) const;
    // Replaces the attribute where it stands or appends it. Raises
    // EInvalidOperation, the element unchanged, for a name that would not
    // read back: empty, or holding a blank, a control character, a quote,
    // "<", ">" or "=".
    void SetProp(std::string_view name, std::string_view value, TvezXMLCodePage page);
    bool PropExists(std::string_view name) const;
    void DeleteProp(std::string_view name);

    const std::string& GetName() const;
    // Raises EInvalidOperation, the name unchanged, for one that would not
    // read back: holding a blank, "<" or ">", beginning or ending with "/"
    // or beginning with "!--". Empty, the name of a new element, is let be.
    void SetName(std::string name);
    std::string_view GetText() const { return { FText, FTextSize }; }
    void SetText(std::string_view text);
    TvezXMLItem* GetParent() const { return FParent; }
    int64_t GetOffset() const { return FOffset; }
    void SetOffset(int64_t offset) { FOffset = offset; }
    bool GetLoaded() const { return FLoaded; }
    // Either setter ends the element's tie to a copy of its children in a
    // backing stream (see TvezXMLDocument::UnloadItem).
    void SetLoaded(bool loaded)
    {
        FLoaded = loaded;
        FBacked = false;
    }
    bool GetUnloadable() const { return FUnloadable; }
    void SetUnloadable(bool unloadable)
    {
        FUnloadable = unloadable;
        FBacked = false;
    }

private:
    friend class TvezXMLDocument;

    TvezXMLItem(TvezXMLArena* arena, bool inArena);

    // Raises unless item may become a child of this element.
    void CheckCanHold(const TvezXMLItem* item) const;
    // Takes child out of the list without freeing it.
    std::unique_ptr<TvezXMLItem> Detach(TvezXMLItem* child);
    void Append(TvezXMLItem* child);
    // Frees every child in one step when this is a root whose arena holds
    // only its descendants; false, nothing done, otherwise.
    bool ClearAtOnce();
    // Memory for the text and the child list, from the arena or the heap.
    void* AllocateBytes(size_t size);
    void FreeBytes(void* piece, size_t size);

    // Element names repeat by the ten thousand (each row of a prepared page
    // names the same few source objects): a name is held once, in a table
    // shared by the elements that carry it, and freed with the last of
    // them; null for the empty name.
    const TvezXMLName* FName { nullptr };
    // The attribute text and the owned children, held as bare pointers and
    // counts: an element weighs 72 bytes instead of 96 with a string and
    // a vector, and both come from the same place as the element.
    char* FText { nullptr };
    uint32_t FTextSize { 0 };
    uint32_t FTextCapacity { 0 };
    TvezXMLItem** FItems { nullptr };
    uint32_t FCount { 0 };
    uint32_t FCapacity { 0 };
    TvezXMLItem* FParent { nullptr };
    // Where the text, the child list and the children added come from;
    // null for the heap. The element holds a reference to it.
    TvezXMLArena* FArena { nullptr };
    int64_t FOffset { 0 };
    // The element's own memory came from FArena (a root's did not).
    bool FInArena { false };
    bool FLoaded { true };
    bool FUnloadable { false };
    // Where an unloaded element's children are: the document's swap file,
    // or the stream it was partially loaded from.
    bool FInSwapFile { false };
    // The children in memory were read from Offset in that stream.
    bool FBacked { false };
};

// Where attribute name begins in an attribute text (after a blank or at
// the start, the whole name followed by ="), or npos.
size_t vezFindAttr(std::string_view text, std::string_view name);

// Removes every unloadable marker ld="0" (the whole attribute name) from an
// attribute text, with the blank that separated it, and then the blanks at
// the text's ends; true when one was there.
bool vezRemoveUnloadMarker(std::string& text);
