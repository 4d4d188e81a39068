/*
 * Keeps lists of text lines with attached objects and converts them to and from line-break text,
 * comma text, files and streams. The base class builds its operations on virtual primitives such
 * as Get, InsertObject and Delete; the vector-backed list supplies those and adds sorting. Loading
 * from a file or stream goes through SetText, which replaces the whole contents, and saving goes
 * through GetText. A sorted list must stay in order under its current case rule, because Find
 * searches by halves, so a change of rule sorts it again.
 */
#include "platform/core/string_list.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <algorithm>

namespace {

// A string list file is text read whole; nothing a list holds comes near it.
constexpr size_t kMaxListFileSize = size_t(1) << 30;

// A NUL is not blank here, so the loops that skip blanks stop at the 0 that SetCommaText's at()
// gives past the end.
bool IsListBlank(unsigned char c) { return c >= 1 && c <= ' '; }

// An empty line is written bare; only a list of one empty line is "".
bool NeedsQuotes(const std::string& text)
{
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, rank above the blank and do not
    // force quotes.
    for (unsigned char c : text)
        if (c <= ' ' || c == '"' || c == ',')
            return true;
    return false;
}

std::string QuotedItem(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

}

// ---- TStrings -------------------------------------------------------------

void TStrings::Put(int index, const std::string& text)
{
    // Fetched before Delete, so that the new text keeps the old line's object.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, text, object);
}

int TStrings::AddObject(const std::string& text, TObject* object)
{
    int index = Count();
    InsertObject(index, text, object);
    return index;
}

void TStrings::AddStrings(const TStrings& source)
{
    // Counted first: the source may be this list.
    int count = source.Count();
    for (int i = 0; i < count; ++i)
        AddObject(source.Get(i), source.GetObject(i));
}

void TStrings::Assign(const TStrings& source)
{
    // Clear would empty the source as well if it were this list.
    if (&source == this)
        return;
    Clear();
    AddStrings(source);
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // The target is checked while the line is still in the list, so a bad newIndex raises before
    // anything is removed. It is the index after the removal: moving 0 to 2 in a, b, c gives b, c,
    // a.
    CheckIndex(newIndex, Count() - 1);
    std::string text = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, text, object);
}

void TStrings::Exchange(int index1, int index2)
{
    std::string text1 = Get(index1);
    TObject* object1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text1);
    PutObject(index2, object1);
}

int TStrings::IndexOf(const std::string& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), text) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

std::string TStrings::Names(int index) const
{
    std::string line = Get(index);
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i) {
        std::string line = Get(i);
        size_t eq = line.find('=');
        // A line without "=" has no name and is passed over, even when its whole text equals name.
        if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const
{
    int index = IndexOfName(name);
    if (index < 0)
        return {};
    std::string line = Get(index);
    // The first "=" ends the name, so "path=a=b" yields "a=b". IndexOfName returns only lines that
    // hold one, so find succeeds here.
    return line.substr(line.find('=') + 1);
}

void TStrings::SetValue(const std::string& name, const std::string& value)
{
    int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // An existing line keeps its index and its object, but its name takes the spelling passed in,
    // which may differ in case.
    if (index < 0)
        Add(name + "=" + value);
    else
        Put(index, name + "=" + value);
}

std::string TStrings::GetText() const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += "\r\n";
    }
    return out;
}

void TStrings::SetText(std::string_view text)
{
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(pos)));
            return;
        }
        Add(std::string(text.substr(pos, end - pos)));
        pos = end + 1;
        // CR LF counts as one break, so "a\r\n\nb" gives a, an empty line and b. A break at the
        // very end adds no empty line, which lets the output of GetText read back with the same
        // count.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
}

std::string TStrings::GetCommaText() const
{
    // One empty line must still read back as one line.
    if (Count() == 1 && Get(0).empty())
        return "\"\"";
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += ',';
        std::string line = Get(i);
        // The lines a b, c"d and e come out as "a b","c""d",e.
        out += NeedsQuotes(line) ? QuotedItem(line) : line;
    }
    return out;
}

void TStrings::SetCommaText(std::string_view text)
{
    Clear();
    size_t p = 0;
    // Gives 0 past the end, so the look-ahead below needs no bounds checks of its own.
    auto at = [&](size_t i) -> unsigned char { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    while (IsListBlank(at(p)))
        ++p;
    while (p < text.size()) {
        std::string piece;
        if (at(p) == '"') {
            // A quoted piece ends at a quote not doubled; an unclosed one
            // takes the rest of the text.
            ++p;
            while (p < text.size()) {
                if (text[p] == '"') {
                    if (at(p + 1) == '"') {
                        piece += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                piece += text[p++];
            }
        } else {
            size_t start = p;
            // A comma right at p leaves the piece empty, so "a,,b" gives an empty line between a
            // and b.
            while (p < text.size() && at(p) > ' ' && at(p) != ',')
                ++p;
            piece.assign(text.substr(start, p - start));
        }
        Add(piece);
        while (IsListBlank(at(p)))
            ++p;
        if (at(p) == ',') {
            // With the comma as the last byte the outer loop ends before it could add the line
            // that follows, so it is added here: "a," gives a and an empty line.
            if (p + 1 == text.size())
                Add(std::string());
            do
                ++p;
            while (IsListBlank(at(p)));
        } else if (p < text.size() && at(p) == 0) {
            // Without this step p would stay on the NUL and the loop would add empty lines without
            // end.
            ++p;    // a NUL byte outside quotes only separates, like a blank
        }
    }
}

void TStrings::LoadFromFile(const std::string& path)
{
    SetText(ReadFileBytes(path, kMaxListFileSize));
}

void TStrings::SaveToFile(const std::string& path) const
{
    WriteFileAtomic(path, GetText());
}

void TStrings::LoadFromStream(TStream& stream)
{
    int64_t position = stream.GetPosition();
    // A position beyond the end counts as nothing left, not as a negative length.
    int64_t left = std::max<int64_t>(stream.GetSize() - position, 0);
    // Checked before the buffer is allocated.
    if (static_cast<uint64_t>(left) > kMaxListFileSize)
        throw EReadError("A string list cannot be read from a stream of " + std::to_string(left)
                         + " bytes: it holds at most " + std::to_string(kMaxListFileSize));
    std::string text(static_cast<size_t>(left), '\0');
    stream.ReadBuffer(text.data(), left);
    SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const
{
    std::string text = GetText();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const
{
    if (FCaseRule == TCaseRule::Insensitive)
        return AnsiCompareText(a, b);
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// limit is the last index accepted: Count() - 1 to reach a line, Count() to insert. On an empty
// list the former is -1, so every index fails.
void TStrings::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// ---- TStringList ----------------------------------------------------------

TStringList::TStringList(const TStringList& other)
    : TStrings()
{
    *this = other;
}

TStringList& TStringList::operator=(const TStringList& other)
{
    if (&other != this) {
        // The base version is called because this class's override would sort the old lines, which
        // are about to be replaced. FSorted is then copied as it stands, since the lines arrive in
        // the other list's order.
        TStrings::SetCaseRule(other.GetCaseRule());
        FItems = other.FItems;
        FSorted = other.FSorted;
        FDuplicates = other.FDuplicates;
    }
    return *this;
}

std::string TStringList::Get(int index) const
{
    CheckIndex(index, Count() - 1);
    return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::Put(int index, const std::string& text)
{
    CheckUnsorted("change a line of");
    CheckIndex(index, Count() - 1);
    FItems[static_cast<size_t>(index)].Text = text;
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index, Count() - 1);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object)
{
    // Allowed on a sorted list too, since objects play no part in the order.
    CheckIndex(index, Count() - 1);
    FItems[static_cast<size_t>(index)].Object = object;
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    FItems.erase(FItems.begin() + index);
}

void TStringList::InsertObject(int index, const std::string& text, TObject* object)
{
    CheckUnsorted("insert into");
    CheckIndex(index, Count());
    FItems.insert(FItems.begin() + index, TItem { text, object });
}

int TStringList::AddObject(const std::string& text, TObject* object)
{
    // The end is the place for an unsorted list. On a sorted one Find overwrites it with the
    // insertion point, even when it returns false. With dupIgnore the object passed in is not
    // stored, and the line already there keeps its own.
    int index = Count();
    if (FSorted && Find(text, index)) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return index;
        if (FDuplicates == TDuplicates::dupError)
            throw EStringListError("String list does not allow duplicates (\"" + text + "\")");
    }
    FItems.insert(FItems.begin() + index, TItem { text, object });
    return index;
}

void TStringList::Exchange(int index1, int index2)
{
    CheckUnsorted("exchange lines of");
    CheckIndex(index1, Count() - 1);
    CheckIndex(index2, Count() - 1);
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

int TStringList::IndexOf(const std::string& text) const
{
    // Halving needs ordered lines, so an unsorted list is scanned from the front.
    if (!FSorted)
        return TStrings::IndexOf(text);
    int index = 0;
    return Find(text, index) ? index : -1;
}

bool TStringList::Find(const std::string& text, int& index) const
{
    // Lower bound: the first line not less than text, so with accepted
    // duplicates the first of the equal lines is found.
    size_t low = 0;
    // Lines before low are less than text and lines from high on are not, until the two meet.
    // Looking for b in a, b, b, d, high goes 4, 2, 1, then low becomes 1, the first b.
    size_t high = FItems.size();
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (CompareStrings(FItems[mid].Text, text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = static_cast<int>(low);
    return low < FItems.size() && CompareStrings(FItems[low].Text, text) == 0;
}

// Does not set FSorted, so lines added later to an unsorted list still go to the end.
void TStringList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(),
        [this](const TItem& a, const TItem& b) { return CompareStrings(a.Text, b.Text) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    // Sorts only when the flag goes on. Equal lines already present stay, whatever FDuplicates
    // says, as that is consulted only when adding.
    if (sorted && !FSorted)
        Sort();
    FSorted = sorted;
}

void TStringList::SetCaseRule(TCaseRule rule)
{
    TStrings::SetCaseRule(rule);
    // The old order may not suit the new rule: a, B is in order without regard to case, but by
    // bytes B comes before a, and Find could then miss lines.
    if (FSorted)
        Sort();
}

void TStringList::CheckUnsorted(const char* operation) const
{
    // operation is a phrase that completes the message, as in "Cannot insert into a sorted list".
    if (FSorted)
        throw EStringListError(std::string("Cannot ") + operation + " a sorted list");
}
