#include "report/core/xml/xml_item.h"

#include "platform/core/ascii_case.h"
#include "platform/core/exception.h"
#include "platform/core/text_case.h"
#include "report/core/xml/xml_arena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The names in use with the number of elements carrying each. Templates
// may be read on several threads at once, hence the lock.
struct TNameTable {
    std::mutex Lock;
    std::unordered_map<std::string, size_t> Uses;
};

TNameTable& Names()
{
    // Never freed: elements held by static objects may go after any other
    // static object of the program.
    static auto* table = new TNameTable;
    return *table;
}

const TvezXMLName* AcquireName(std::string name)
{
    if (name.empty())
        return nullptr;
    TNameTable& names = Names();
    std::lock_guard<std::mutex> lock(names.Lock);
    auto entry = names.Uses.try_emplace(std::move(name), 0).first;
    ++entry->second;
    return &*entry;
}

// An element knows its entry, which stays where it is until its last user
// lets it go: the name is looked up again only then. Looking it up at every
// release was half the time of freeing a long report's prepared pages (a
// hash of the name and a comparison for each of hundreds of thousands of
// elements), which a second build waits for before its first page.
void ReleaseName(const TvezXMLName* name)
{
    if (!name)
        return;
    TNameTable& names = Names();
    std::lock_guard<std::mutex> lock(names.Lock);
    auto* entry = const_cast<TvezXMLName*>(name);
    if (--entry->second == 0)
        names.Uses.erase(names.Uses.find(entry->first));
}

// The names of many elements let go at once, counted first so that the
// table is locked once: freeing a long report's prepared pages took the
// lock for each of some 420,000 elements.
class TNameReleases final {
public:
    void Add(const TvezXMLName* name)
    {
        if (!name)
            return;
        if (FLast < FCounts.size() && FCounts[FLast].first == name) {
            ++FCounts[FLast].second;
            return;
        }
        // A document names its elements with a few names; a hostile one
        // with many is counted through a map.
        if (FCounts.size() < LinearLimit) {
            for (size_t i = 0; i < FCounts.size(); ++i)
                if (FCounts[i].first == name) {
                    ++FCounts[i].second;
                    FLast = i;
                    return;
                }
        } else {
            auto found = FIndex.find(name);
            if (found != FIndex.end()) {
                FLast = found->second;
                ++FCounts[FLast].second;
                return;
            }
        }
        FLast = FCounts.size();
        FCounts.emplace_back(name, 1);
        if (FCounts.size() == LinearLimit)
            for (size_t i = 0; i < FCounts.size(); ++i)
                FIndex.emplace(FCounts[i].first, i);
        else if (FCounts.size() > LinearLimit)
            FIndex.emplace(name, FLast);
    }

    void Release()
    {
        if (FCounts.empty())
            return;
        TNameTable& names = Names();
        std::lock_guard<std::mutex> lock(names.Lock);
        for (auto& [name, count] : FCounts) {
            auto* entry = const_cast<TvezXMLName*>(name);
            entry->second -= count;
            if (entry->second == 0)
                names.Uses.erase(names.Uses.find(entry->first));
        }
        FCounts.clear();
        FIndex.clear();
    }

private:
    static constexpr size_t LinearLimit = 32;
    std::vector<std::pair<const TvezXMLName*, size_t>> FCounts;
    std::unordered_map<const TvezXMLName*, size_t> FIndex;
    size_t FLast { 0 };
};

// An attribute's extent in a text: from its name to behind its closing
// quote (the end of the text when the quote is missing).
struct TAttrSpan {
    size_t Start;
    size_t ValueStart;
    size_t End;
};

bool FindSpan(std::string_view text, std::string_view name, TAttrSpan& span)
{
    size_t start = vezFindAttr(text, name);
    if (start == std::string_view::npos)
        return false;
    span.Start = start;
    span.ValueStart = start + name.size() + 2;
    size_t quote = text.find('"', span.ValueStart);
    span.End = quote == std::string_view::npos ? text.size() : quote + 1;
    return true;
}

// Removes text[start, end) with one blank beside it: the one behind, or,
// for the last attribute, the one before.
void RemoveWithBlank(std::string& text, size_t start, size_t end)
{
    if (end < text.size() && text[end] == ' ')
        ++end;
    else if (start > 0 && text[start - 1] == ' ')
        --start;
    text.erase(start, end - start);
}

// Why name cannot be an element's name, or empty when it can. The reader
// ends a tag's name at its first blank and the tag at ">", refuses "<"
// inside it, reads "/" before or after the name as a closing or an empty
// tag and "!--" as a comment: a name holding any of these would be written
// into a document that does not read back. Anything else the reader takes
// as it stands, so every name it gives back passes.
std::string ElementNameFault(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name.starts_with("!--"))
        return "it begins a comment";
    if (name.front() == '/' || name.back() == '/')
        return "it begins or ends with \"/\"";
    for (char c : name) {
        if (c == ' ')
            return "it holds a blank";
        if (c == '<' || c == '>')
            return "it holds \"" + std::string(1, c) + "\"";
    }
    return {};
}

// The same for an attribute's name, which ends at "=" and whose value is
// found behind a blank and ends at a quote; a blank, a control character,
// a quote or "=" in a name would make it another attribute, or none, when
// the text is read back.
std::string AttributeNameFault(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            return "it holds a blank";
        if (byte < ' ' || byte == 0x7F)
            return "it holds the control character #" + std::to_string(byte);
        if (std::string_view("\"'<>=").find(c) != std::string_view::npos)
            return "it holds \"" + std::string(1, c) + "\"";
    }
    return {};
}

void CheckName(std::string_view name, const std::string& fault, const char* what)
{
    if (!fault.empty())
        throw EInvalidOperation(std::string(what) + " \"" + std::string(name) + "\" cannot be written: " + fault);
}

}

size_t vezFindAttr(std::string_view text, std::string_view name)
{
    if (name.empty())
        return std::string_view::npos;
    for (size_t at = 0; at + name.size() + 2 <= text.size(); ++at) {
        if (at > 0 && text[at - 1] != ' ')
            continue;
        if (text[at + name.size()] == '=' && text[at + name.size() + 1] == '"'
            && SameAsciiText(text.substr(at, name.size()), name))
            return at;
    }
    return std::string_view::npos;
}

bool vezRemoveUnloadMarker(std::string& text)
{
    // One pass, so a hostile tag full of markers costs no more than its
    // length: a marker counts where the text kept so far is empty or ends
    // in a blank, as it would after removing the markers before it.
    std::string kept;
    kept.reserve(text.size());
    bool found = false;
    size_t i = 0;
    while (i < text.size()) {
        bool atName = kept.empty() || kept.back() == ' ';
        if (atName && text.size() - i >= 6 && AsciiLowerCase(text[i]) == 'l' && AsciiLowerCase(text[i + 1]) == 'd'
            && text.compare(i + 2, 4, "=\"0\"") == 0) {
            found = true;
            i += 6;
            // One blank goes with it. The one before stays when an
            // attribute follows without a blank: dropped, it could join
            // what stood before to what follows into a new marker, and the
            // next read would change the text again.
            if (i < text.size() && text[i] == ' ')
                ++i;
            else if (!kept.empty() && (i == text.size() || text[i] == '/'))
                kept.pop_back();
            continue;
        }
        kept += text[i++];
    }
    if (!found)
        return false;
    // A tag's text, once read, has no blanks at its ends; neither has it
    // without its markers.
    size_t first = kept.find_first_not_of(' ');
    size_t last = kept.find_last_not_of(' ');
    text = first == std::string::npos ? std::string() : kept.substr(first, last - first + 1);
    return true;
}

TvezXMLItem::TvezXMLItem(TvezXMLArena* arena, bool inArena)
    : FArena(arena)
    , FInArena(inArena)
{
    arena->AddRef();
    if (inArena)
        arena->ElementMade();
}

TvezXMLItem::~TvezXMLItem()
{
    Clear();
    FreeBytes(FItems, FCapacity * sizeof(TvezXMLItem*));
    FreeBytes(FText, FTextCapacity);
    if (FParent) {
        TvezXMLItem* parent = FParent;
        FParent = nullptr;
        parent->Detach(this).release();
    }
    ReleaseName(FName);
}

void TvezXMLItem::operator delete(TvezXMLItem* item, std::destroying_delete_t)
{
    TvezXMLArena* arena = item->FArena;
    const bool inArena = item->FInArena;
    item->~TvezXMLItem();
    if (inArena) {
        arena->Free(item, sizeof(TvezXMLItem));
        arena->ElementGone();
    } else {
        ::operator delete(item);
    }
    // The arena may go with its last element, so only now.
    if (arena)
        TvezXMLArena::Release(arena);
}

std::unique_ptr<TvezXMLItem> TvezXMLItem::NewRoot()
{
    auto arena = std::make_unique<TvezXMLArena>();
    std::unique_ptr<TvezXMLItem> root(new TvezXMLItem(arena.get(), false));
    // Held by the root from here on.
    arena.release();
    return root;
}

void* TvezXMLItem::AllocateBytes(size_t size) { return FArena ? FArena->Allocate(size) : ::operator new(size); }

void TvezXMLItem::FreeBytes(void* piece, size_t size)
{
    if (!piece)
        return;
    if (FArena)
        FArena->Free(piece, size);
    else
        ::operator delete(piece);
}

void TvezXMLItem::SetText(std::string_view text)
{
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw EInvalidOperation("An XML element's text of " + std::to_string(text.size()) + " bytes is too long");
    const auto size = static_cast<uint32_t>(text.size());
    if (size > FTextCapacity) {
        auto* fresh = static_cast<char*>(AllocateBytes(size));
        std::memcpy(fresh, text.data(), size);
        FreeBytes(FText, FTextCapacity);
        FText = fresh;
        FTextCapacity = size;
    } else if (size > 0) {
        // The text may be a part of the element's own.
        std::memmove(FText, text.data(), size);
    }
    FTextSize = size;
}

const std::string& TvezXMLItem::GetName() const
{
    static const auto* empty = new std::string;
    return FName ? FName->first : *empty;
}

void TvezXMLItem::SetName(std::string name)
{
    // Empty is the name of a new element, set back where one is restored.
    if (!name.empty())
        CheckName(name, ElementNameFault(name), "The XML element name");
    const TvezXMLName* old = FName;
    FName = AcquireName(std::move(name));
    ReleaseName(old);
}

void TvezXMLItem::Clear()
{
    if (FCount > 0 && !ClearAtOnce()) {
        // A child freed knows it is no longer listed and leaves the list
        // alone.
        const uint32_t count = FCount;
        for (uint32_t i = 0; i < count; ++i)
            FItems[i]->FParent = nullptr;
        FCount = 0;
        for (uint32_t i = 0; i < count; ++i)
            delete FItems[i];
    }
    if (FUnloadable)
        FLoaded = false;
}

bool TvezXMLItem::ClearAtOnce()
{
    TvezXMLArena* arena = FArena;
    if (!arena || FInArena)
        return false;
    // Every element the arena gave must be below this one, and everything
    // below must come from the arena: then nothing else points into it.
    TNameReleases names;
    size_t count = 0;
    std::vector<const TvezXMLItem*> pending(FItems, FItems + FCount);
    while (!pending.empty()) {
        const TvezXMLItem* item = pending.back();
        pending.pop_back();
        if (item->FArena != arena || !item->FInArena)
            return false;
        ++count;
        names.Add(item->FName);
        pending.insert(pending.end(), item->FItems, item->FItems + item->FCount);
    }
    if (count != arena->GetElements())
        return false;
    names.Release();
    // This element's own text and list came from the arena too.
    const std::string text(GetText());
    FText = nullptr;
    FTextSize = FTextCapacity = 0;
    FItems = nullptr;
    FCount = FCapacity = 0;
    arena->ElementsReleased(count);
    arena->Reset();
    SetText(text);
    return true;
}

TvezXMLItem* TvezXMLItem::GetItems(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[index];
}

TvezXMLItem* TvezXMLItem::Add()
{
    TvezXMLItem* item = nullptr;
    if (FArena)
        item = ::new (FArena->Allocate(sizeof(TvezXMLItem))) TvezXMLItem(FArena, true);
    else
        item = new TvezXMLItem;
    AddItem(item);
    return item;
}

void TvezXMLItem::Append(TvezXMLItem* child)
{
    if (FCount == FCapacity) {
        if (FCapacity > std::numeric_limits<uint32_t>::max() / 2)
            throw EInvalidOperation("An XML element cannot hold more children");
        const uint32_t capacity = FCapacity ? FCapacity * 2 : 4;
        auto** fresh = static_cast<TvezXMLItem**>(AllocateBytes(capacity * sizeof(TvezXMLItem*)));
        if (FCount > 0)
            std::memcpy(fresh, FItems, FCount * sizeof(TvezXMLItem*));
        FreeBytes(FItems, FCapacity * sizeof(TvezXMLItem*));
        FItems = fresh;
        FCapacity = capacity;
    }
    FItems[FCount++] = child;
}

void TvezXMLItem::CheckCanHold(const TvezXMLItem* item) const
{
    if (!item)
        throw EInvalidOperation("An XML item cannot hold nil");
    // Holding itself or an ancestor would make a ring that no walk to the
    // root and no freeing ever leaves.
    for (const TvezXMLItem* p = this; p; p = p->FParent)
        if (p == item)
            throw EInvalidOperation("An XML item cannot hold itself or one of its ancestors");
}

void TvezXMLItem::AddItem(TvezXMLItem* item)
{
    CheckCanHold(item);
    std::unique_ptr<TvezXMLItem> owned;
    if (item->FParent)
        owned = item->FParent->Detach(item);
    else
        owned.reset(item);
    Append(item);
    owned.release();
    item->FParent = this;
}

void TvezXMLItem::InsertItem(int index, TvezXMLItem* item)
{
    CheckCanHold(item);
    AddItem(item);
    if (index < 0 || index >= GetCount() - 1)
        return;
    std::rotate(FItems + index, FItems + FCount - 1, FItems + FCount);
}

int TvezXMLItem::Find(std::string_view name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[i]->GetName(), name))
            return i;
    return -1;
}

TvezXMLItem* TvezXMLItem::FindItem(const std::string& name)
{
    int index = Find(name);
    if (index >= 0)
        return FItems[index];
    TvezXMLItem* item = Add();
    item->SetName(name);
    return item;
}

int TvezXMLItem::IndexOf(const TvezXMLItem* item) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[i] == item)
            return i;
    return -1;
}

TvezXMLItem* TvezXMLItem::Root()
{
    TvezXMLItem* item = this;
    while (item->FParent)
        item = item->FParent;
    return item;
}

std::string TvezXMLItem::GetProp(std::string_view name, TvezXMLCodePage page) const
{
    const std::string_view text = GetText();
    TAttrSpan span;
    if (!FindSpan(text, name, span))
        return {};
    size_t valueEnd = span.End > span.ValueStart && text[span.End - 1] == '"' ? span.End - 1 : span.End;
    return vezAttrToText(text.substr(span.ValueStart, valueEnd - span.ValueStart), page);
}

void TvezXMLItem::SetProp(std::string_view name, std::string_view value, TvezXMLCodePage page)
{
    CheckName(name, AttributeNameFault(name), "The XML attribute name");
    std::string attr(name);
    attr += "=\"";
    attr += vezTextToAttr(value, page);
    attr += '"';
    std::string text(GetText());
    TAttrSpan span;
    size_t at = text.size();
    if (FindSpan(text, name, span)) {
        text.erase(span.Start, span.End - span.Start);
        at = span.Start;
    }
    if (at > 0 && text[at - 1] != ' ')
        attr.insert(0, 1, ' ');
    text.insert(at, attr);
    SetText(text);
}

bool TvezXMLItem::PropExists(std::string_view name) const { return vezFindAttr(GetText(), name) != std::string::npos; }

void TvezXMLItem::DeleteProp(std::string_view name)
{
    TAttrSpan span;
    if (!FindSpan(GetText(), name, span))
        return;
    std::string text(GetText());
    RemoveWithBlank(text, span.Start, span.End);
    SetText(text);
}

std::unique_ptr<TvezXMLItem> TvezXMLItem::Detach(TvezXMLItem* child)
{
    for (uint32_t i = 0; i < FCount; ++i) {
        if (FItems[i] == child) {
            std::memmove(FItems + i, FItems + i + 1, (FCount - i - 1) * sizeof(TvezXMLItem*));
            --FCount;
            child->FParent = nullptr;
            return std::unique_ptr<TvezXMLItem>(child);
        }
    }
    return nullptr;
}
