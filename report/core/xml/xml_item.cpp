#include "report/core/xml/xml_item.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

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
            && SameAscii(text.substr(at, name.size()), name))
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
        if (atName && text.size() - i >= 6 && LowerAscii(text[i]) == 'l' && LowerAscii(text[i + 1]) == 'd'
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

TvezXMLItem::~TvezXMLItem()
{
    Clear();
    if (FParent) {
        TvezXMLItem* parent = FParent;
        FParent = nullptr;
        parent->Detach(this).release();
    }
    ReleaseName(FName);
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
    for (auto& child : FItems)
        child->FParent = nullptr;
    FItems.clear();
    if (FUnloadable)
        FLoaded = false;
}

TvezXMLItem* TvezXMLItem::GetItems(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)].get();
}

TvezXMLItem* TvezXMLItem::Add()
{
    auto* item = new TvezXMLItem;
    AddItem(item);
    return item;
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
    item->FParent = this;
    FItems.push_back(std::move(owned));
}

void TvezXMLItem::InsertItem(int index, TvezXMLItem* item)
{
    CheckCanHold(item);
    AddItem(item);
    if (index < 0 || index >= GetCount() - 1)
        return;
    std::rotate(FItems.begin() + index, FItems.end() - 1, FItems.end());
}

int TvezXMLItem::Find(std::string_view name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[static_cast<size_t>(i)]->GetName(), name))
            return i;
    return -1;
}

TvezXMLItem* TvezXMLItem::FindItem(const std::string& name)
{
    int index = Find(name);
    if (index >= 0)
        return FItems[static_cast<size_t>(index)].get();
    TvezXMLItem* item = Add();
    item->SetName(name);
    return item;
}

int TvezXMLItem::IndexOf(const TvezXMLItem* item) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == item)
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
    TAttrSpan span;
    if (!FindSpan(FText, name, span))
        return {};
    size_t valueEnd = span.End > span.ValueStart && FText[span.End - 1] == '"' ? span.End - 1 : span.End;
    return vezAttrToText(std::string_view(FText).substr(span.ValueStart, valueEnd - span.ValueStart), page);
}

void TvezXMLItem::SetProp(std::string_view name, std::string_view value, TvezXMLCodePage page)
{
    CheckName(name, AttributeNameFault(name), "The XML attribute name");
    std::string attr(name);
    attr += "=\"";
    attr += vezTextToAttr(value, page);
    attr += '"';
    TAttrSpan span;
    size_t at = FText.size();
    if (FindSpan(FText, name, span)) {
        FText.erase(span.Start, span.End - span.Start);
        at = span.Start;
    }
    if (at > 0 && FText[at - 1] != ' ')
        attr.insert(0, 1, ' ');
    FText.insert(at, attr);
}

bool TvezXMLItem::PropExists(std::string_view name) const { return vezFindAttr(FText, name) != std::string::npos; }

void TvezXMLItem::DeleteProp(std::string_view name)
{
    TAttrSpan span;
    if (FindSpan(FText, name, span))
        RemoveWithBlank(FText, span.Start, span.End);
}

std::unique_ptr<TvezXMLItem> TvezXMLItem::Detach(TvezXMLItem* child)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<TvezXMLItem> owned = std::move(*it);
            FItems.erase(it);
            owned->FParent = nullptr;
            return owned;
        }
    }
    return nullptr;
}
