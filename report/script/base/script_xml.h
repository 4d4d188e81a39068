#pragma once

#include "platform/core/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

// The script engine keeps its grammars and its intermediate code as small
// XML trees: elements with attributes, no text content. An item keeps its
// attributes as the one text written in its start tag and finds a value in
// it when asked, since the walker and the builder read few of them.

// Nesting deeper than this is refused by the reader and the writer; the
// grammar walk stops earlier, so every intermediate code it makes loads.
constexpr int kMaxXMLDepth = 1024;

class TvsXMLItem final : public TObject {
public:
    TvsXMLItem() = default;
    // Frees the children and leaves the parent's list.
    ~TvsXMLItem() override;
    TvsXMLItem(const TvsXMLItem&) = delete;
    TvsXMLItem& operator=(const TvsXMLItem&) = delete;

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    // The attributes exactly as written in the start tag, values escaped.
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& text) { FText = text; }
    // A value the owner attaches; copied by Assign, never interpreted.
    intptr_t GetData() const { return FData; }
    void SetData(intptr_t data) { FData = data; }
    TvsXMLItem* GetParent() const { return FParent; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError outside 0..Count()-1.
    TvsXMLItem* GetItem(int index) const;

    void Clear();
    TvsXMLItem* Add();
    // Takes the item, moving it from its old parent. An item cannot hold
    // itself or one of its ancestors: EInvalidOperation.
    void AddItem(TvsXMLItem* item);
    // Moves every child of source, in order, to the end of this item's
    // list; the same cycles as AddItem are refused, before anything moves.
    void AdoptChildren(TvsXMLItem& source);
    // As AddItem, at index 0..Count() (EListError otherwise).
    void InsertItem(int index, TvsXMLItem* item);
    // Leaves the old parent's list and links to parent without joining its
    // list: the caller then owns the item. A link that would make a cycle
    // raises EInvalidOperation.
    void SetParent(TvsXMLItem* parent);
    // The first child of that name (case-insensitive); -1 when none.
    int Find(const std::string& name) const;
    // The child Find finds; when none, a new empty child of that name.
    TvsXMLItem* FindItem(const std::string& name);
    int IndexOf(const TvsXMLItem* item) const;
    TvsXMLItem* Root();
    // This item becomes a copy of source with copies of all its children;
    // with no source it is only cleared.
    void Assign(const TvsXMLItem* source);

    // The unescaped value of the attribute, "" when it is missing. The name
    // is matched case-insensitively and must be followed directly by ="
    std::string GetProp(const std::string& name) const;
    // Replaces the attribute in place or appends it; the value is escaped.
    void SetProp(const std::string& name, const std::string& value);
    bool PropExists(const std::string& name) const;

private:
    // Where the attribute's value starts in FText and where its name starts;
    // npos when it is missing.
    size_t FindProp(const std::string& name, size_t& nameStart) const;
    void CheckNoCycle(const TvsXMLItem* item) const;
    void Detach();

    std::string FName;
    std::string FText;
    intptr_t FData { 0 };
    TvsXMLItem* FParent { nullptr };
    std::vector<TvsXMLItem*> FItems;
};

class TvsXMLDocument final : public TObject {
public:
    TvsXMLDocument();

    TvsXMLItem* Root() const { return FRoot.get(); }
    bool GetAutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool on) { FAutoIndent = on; }

    void Clear() { FRoot->Clear(); }
    // A document that is not valid UTF-8 is read as Windows-1251. Raises
    // EvsXMLFormatError "Invalid file format" on a malformed document, with
    // the offset counted in the document's own bytes from where it began;
    // the tree is then left as it was.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    // Written whole over the file: a failed save leaves the old file.
    void SaveToFile(const std::string& fileName) const;

private:
    std::unique_ptr<TvsXMLItem> FRoot;
    bool FAutoIndent { false };
};
