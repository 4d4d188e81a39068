/*
 * Holds each element as a node that owns its children through raw pointers and keeps its
 * attributes as one escaped string, searched when a value is asked for. Parent and child link both
 * ways: a move first refuses a cycle, then takes the item out of its old list and links it into
 * the new one, so that a single list frees it. A document load parses into a separate item and
 * moves the result under the lasting root only once parsing has succeeded. Saving hands the tree
 * to a buffered writer.
 */
#include "report/script/base/script_xml.h"

#include "report/script/base/script_text.h"
#include "report/script/base/script_xml_io.h"
#include "report/script/base/xml_escape.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <algorithm>
#include <utility>

namespace {

// Upper case that keeps every byte offset: the fixed table maps letters to
// letters of the same UTF-8 length; should that ever differ, ASCII only.
std::string UpperKeepingOffsets(const std::string& s)
{
    std::string upper = AnsiUpperCase(s);
    // FindProp uses positions found in the upper-cased text directly in FText, so a changed length
    // would make it cut at the wrong byte.
    if (upper.size() == s.size())
        return upper;
    upper = s;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

} // namespace

// Detach takes the item out of the parent's list, which would otherwise keep a pointer to freed
// memory and delete it again.
TvsXMLItem::~TvsXMLItem()
{
    Clear();
    Detach();
}

void TvsXMLItem::Detach()
{
    if (FParent == nullptr)
        return;
    auto& siblings = FParent->FItems;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    // An item linked by SetParent has a parent but is not in its list, so finding nothing here is
    // normal.
    if (at != siblings.end())
        siblings.erase(at);
    FParent = nullptr;
}

// Frees the subtree without recursion, so a tree of any depth can go.
void TvsXMLItem::Clear()
{
    std::vector<TvsXMLItem*> work;
    work.swap(FItems);
    while (!work.empty()) {
        TvsXMLItem* item = work.back();
        work.pop_back();
        work.insert(work.end(), item->FItems.begin(), item->FItems.end());
        // With its list emptied and its parent unlinked, the item's own destructor finds nothing
        // to free or search, which keeps the deletion from recursing.
        item->FItems.clear();
        item->FParent = nullptr;
        delete item;
    }
}

TvsXMLItem* TvsXMLItem::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("XML item index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)];
}

TvsXMLItem* TvsXMLItem::Add()
{
    // The smart pointer frees the item if growing the list throws; it lets go only once the list
    // holds the pointer.
    auto item = std::make_unique<TvsXMLItem>();
    item->FParent = this;
    FItems.push_back(item.get());
    return item.release();
}

void TvsXMLItem::CheckNoCycle(const TvsXMLItem* item) const
{
    // Walks from this item up to the root, so the cost is the depth of the tree, not its size.
    for (const TvsXMLItem* p = this; p != nullptr; p = p->FParent) {
        if (p == item)
            throw EInvalidOperation("An XML item cannot hold itself or one of its ancestors");
    }
}

void TvsXMLItem::AddItem(TvsXMLItem* item)
{
    // Checked before Detach, so a refused item stays where it was. An item already in this list
    // moves to its end.
    CheckNoCycle(item);
    item->Detach();
    item->FParent = this;
    FItems.push_back(item);
}

void TvsXMLItem::AdoptChildren(TvsXMLItem& source)
{
    // Without this, the list would be appended to itself and then cleared, losing the children.
    if (&source == this)
        return;
    for (const TvsXMLItem* child : source.FItems)
        CheckNoCycle(child);
    for (TvsXMLItem* child : source.FItems)
        child->FParent = this;
    FItems.insert(FItems.end(), source.FItems.begin(), source.FItems.end());
    source.FItems.clear();
}

void TvsXMLItem::InsertItem(int index, TvsXMLItem* item)
{
    CheckNoCycle(item);
    // The index counts positions after the item has left its old place. With three children,
    // moving one of them within the list allows 0 to 2, while a newcomer may go to 0 to 3.
    int limit = Count() - (item->FParent == this ? 1 : 0);
    if (index < 0 || index > limit)
        throw EListError("XML item index out of bounds (" + std::to_string(index) + ")");
    item->Detach();
    item->FParent = this;
    FItems.insert(FItems.begin() + index, item);
}

// A null parent only detaches the item. With a parent, the link serves upward walks such as Root
// and the cycle check; Clear on the parent does not free this item.
void TvsXMLItem::SetParent(TvsXMLItem* parent)
{
    if (parent != nullptr)
        parent->CheckNoCycle(this);
    Detach();
    FParent = parent;
}

int TvsXMLItem::Find(const std::string& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (SameText(FItems[i]->FName, name))
            return static_cast<int>(i);
    }
    return -1;
}

TvsXMLItem* TvsXMLItem::FindItem(const std::string& name)
{
    // When several children share the name, the first one is returned; a child is added only when
    // none matches, so asking can change the tree.
    int index = Find(name);
    if (index >= 0)
        return FItems[static_cast<size_t>(index)];
    TvsXMLItem* item = Add();
    item->FName = name;
    return item;
}

int TvsXMLItem::IndexOf(const TvsXMLItem* item) const
{
    auto at = std::find(FItems.begin(), FItems.end(), item);
    return at == FItems.end() ? -1 : static_cast<int>(at - FItems.begin());
}

TvsXMLItem* TvsXMLItem::Root()
{
    TvsXMLItem* item = this;
    while (item->FParent != nullptr)
        item = item->FParent;
    return item;
}

// Copies without recursion, so a tree of any depth can be copied; a source
// inside this item's own subtree is copied before this item is cleared.
void TvsXMLItem::Assign(const TvsXMLItem* source)
{
    if (source == this)
        return;
    // The copy is complete before anything here is freed, and the smart pointer disposes of it if
    // copying throws.
    auto copy = std::make_unique<TvsXMLItem>();
    if (source != nullptr) {
        std::vector<std::pair<const TvsXMLItem*, TvsXMLItem*>> work { { source, copy.get() } };
        while (!work.empty()) {
            auto [from, to] = work.back();
            work.pop_back();
            to->FName = from->FName;
            to->FText = from->FText;
            to->FData = from->FData;
            // Children are added to the copy in source order as their parent is visited, so taking
            // work from the end of the stack does not reorder them.
            for (const TvsXMLItem* child : from->FItems)
                work.emplace_back(child, to->Add());
        }
    }
    // This may free source itself when it lies below this item, so source must not be read from
    // here on.
    Clear();
    FName = copy->FName;
    FText = copy->FText;
    FData = copy->FData;
    // The children still point to the temporary copy as parent and must be relinked before it
    // goes. FParent of this item is left alone, so it keeps its place in its own tree.
    for (TvsXMLItem* child : copy->FItems)
        child->FParent = this;
    FItems.swap(copy->FItems);
}

namespace {

bool IsAscii(std::string_view s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

// Both results are positions in FText, although the search text has one extra blank in front: the
// index of the blank there equals the index of the name in FText. For b in a="1" b="2" the match
// is at 6, so nameStart is 6, where b stands, and the result is 6 + 4 - 1 = 9, where the value 2
// stands.
size_t TvsXMLItem::FindProp(const std::string& name, size_t& nameStart) const
{
    // An attribute name in ASCII is found without upper-casing the text:
    // the upper case of a character beyond ASCII is never an ASCII byte
    // (UTF-8 keeps them apart, and UpperKeepingOffsets falls back to ASCII
    // where a letter would change length), so comparing the ASCII letters
    // alone finds the same place. The search runs in " " + FText, as below.
    if (IsAscii(name)) {
        const size_t needle = name.size() + 3; // blank, name, '=', '"'
        auto at = [this](size_t i) { return i == 0 ? ' ' : FText[i - 1]; };
        auto want = [&name](size_t k) {
            return k == 0 ? ' ' : k <= name.size() ? AsciiUpper(name[k - 1]) : k == name.size() + 1 ? '=' : '"';
        };
        const size_t haystack = FText.size() + 1;
        // Adding on the left avoids an unsigned underflow when the text is shorter than the
        // needle, and keeps the index within FText.
        for (size_t i = 0; i + needle <= haystack; ++i) {
            size_t k = 0;
            while (k < needle && AsciiUpper(at(i + k)) == want(k))
                ++k;
            if (k == needle) {
                nameStart = i;
                return i + needle - 1;
            }
        }
        return std::string::npos;
    }
    std::string haystack = UpperKeepingOffsets(" " + FText);
    std::string needle = UpperKeepingOffsets(" " + name + "=\"");
    size_t at = haystack.find(needle);
    if (at == std::string::npos)
        return std::string::npos;
    nameStart = at; // the blank before the name in " " + FText
    return at + needle.size() - 1;
}

std::string TvsXMLItem::GetProp(const std::string& name) const
{
    size_t nameStart;
    size_t valueStart = FindProp(name, nameStart);
    if (valueStart == std::string::npos)
        return {};
    // A quote within an escaped value is written as a reference, so the next plain quote closes
    // it. When none follows, the rest of the text is the value.
    size_t valueEnd = FText.find('"', valueStart);
    return XMLToStr(std::string_view(FText).substr(valueStart, valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart));
}

bool TvsXMLItem::PropExists(const std::string& name) const
{
    size_t nameStart;
    return FindProp(name, nameStart) != std::string::npos;
}

// The attribute is rebuilt whole, so its name takes the caller's spelling. Setting a to x in a="1"
// b="2" erases positions 0 to 4 and inserts a="x" at 0, leaving the blank before b in place.
void TvsXMLItem::SetProp(const std::string& name, const std::string& value)
{
    std::string attribute = name + "=\"" + StrToXML(value) + "\"";
    size_t nameStart;
    size_t valueStart = FindProp(name, nameStart);
    size_t at = FText.size();
    if (valueStart != std::string::npos) {
        size_t valueEnd = FText.find('"', valueStart);
        size_t end = valueEnd == std::string::npos ? FText.size() : valueEnd + 1;
        FText.erase(nameStart, end - nameStart);
        at = nameStart;
    }
    // FindProp needs a blank before a name, so one is added when appending behind a closing quote.
    // At the very start none is needed, because the search supplies it.
    if (at > 0 && FText[at - 1] != ' ')
        attribute = " " + attribute;
    FText.insert(at, attribute);
}

TvsXMLDocument::TvsXMLDocument()
    : FRoot(std::make_unique<TvsXMLItem>())
{
}

void TvsXMLDocument::LoadFromStream(TStream& stream)
{
    int64_t start = stream.GetPosition();
    // The encoding is judged on all bytes from the current position to the end, including those
    // that follow the root element.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(stream.GetSize() - start, 0)), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TvsXMLItem loaded;
    int64_t consumed;
    if (IsValidUtf8(bytes)) {
        // The reader starts at the stream's current position, which the read above has moved to
        // the end.
        stream.SetPosition(start);
        try {
            TvsXMLReader reader(stream);
            reader.ReadHeader();
            reader.ReadRootItem(loaded);
            consumed = reader.GetPosition() - start;
        } catch (const EvsXMLFormatError& e) {
            // The reader counts from the start of the stream: a document beginning at 100 that
            // fails at 112 reports 12.
            throw EvsXMLFormatError(e.Offset() - start);
        }
    } else {
        // An older document in Windows-1251: one byte per character, so the
        // characters consumed are the bytes consumed.
        std::string text = ScriptCp1251ToUtf8(bytes);
        // Turns a position in the converted text into one in the original bytes: two Cyrillic
        // letters take four UTF-8 bytes but count as 2. The reader stops after "<" or ">" or at
        // the end, so the cut does not split a character.
        auto bytesOf = [&text](int64_t used) {
            used = std::clamp<int64_t>(used, 0, static_cast<int64_t>(text.size()));
            return static_cast<int64_t>(DecodeScriptText(std::string_view(text).substr(0, static_cast<size_t>(used))).size());
        };
        TMemoryStream converted;
        converted.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        converted.SetPosition(0);
        int64_t used;
        try {
            TvsXMLReader reader(converted);
            reader.ReadHeader();
            reader.ReadRootItem(loaded);
            used = reader.GetPosition();
        } catch (const EvsXMLFormatError& e) {
            throw EvsXMLFormatError(bytesOf(e.Offset()));
        }
        consumed = bytesOf(used);
    }
    // In the Windows-1251 case the reader moved only the converted copy, so the caller's stream
    // must be placed here.
    stream.SetPosition(start + consumed);
    // No root element (the stream ended, or an end tag stood in its place):
    // an empty document.
    if (loaded.GetName().empty() || loaded.GetName()[0] == '/') {
        loaded.SetName("");
        loaded.SetText("");
    }
    // The root object is emptied, not replaced, so pointers obtained from Root() stay valid;
    // pointers to its former children do not.
    FRoot->Assign(nullptr);
    FRoot->SetName(loaded.GetName());
    FRoot->SetText(loaded.GetText());
    // AddItem takes the child out of loaded, so the next one is at index 0 and the order is kept.
    while (loaded.Count() > 0)
        FRoot->AddItem(loaded.GetItem(0));
}

void TvsXMLDocument::SaveToStream(TStream& stream) const
{
    TvsXMLWriter writer(stream);
    writer.WriteHeader(FAutoIndent);
    writer.WriteRootItem(*FRoot, FAutoIndent);
}

void TvsXMLDocument::LoadFromFile(const std::string& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TvsXMLDocument::SaveToFile(const std::string& fileName) const
{
    // The tree is written to memory first, so one nested too deeply raises before the file is
    // touched.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}
