/*
 * Holds lines of UTF-16 text, each with an integer beside it, and converts them to and from byte
 * streams, 8-bit lists and component properties. Loading reads the rest of a stream as bytes,
 * decodes them into one string and splits it with SetTextStr; saving joins the lines with
 * GetTextStr and encodes the result. The objects do not travel through text, so lines loaded that
 * way start with object 0. Property streaming handles the list line by line, so a break inside a
 * line does not split it there, as it does after a text save and load.
 */
#include "report/core/text/wide_strings.h"

#include "report/core/text/unicode.h"

#include "platform/core/file_stream.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"

namespace {

// Ends a line on reading only: GetTextStr joins with CR LF, so a U+2028 that was read comes out as
// CR LF.
constexpr char16_t LineSeparator = 0x2028;

// UTF-16 little-endian bytes, whatever the machine's own order.
std::string ToLittleEndian(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // The low byte goes first: the unit 0x0416 becomes the bytes 16 04. A surrogate pair is simply
    // two units, written in their order.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A last odd byte is no code unit and is dropped.
std::u16string FromLittleEndian(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Testing i + 1 < size, not i < size - 1, keeps an empty input from wrapping the unsigned
    // size. With 5 bytes the loop takes i = 0 and 2 and stops at 4. The casts to unsigned char
    // keep bytes from 80 up from being sign-extended into the other half of the unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                      | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::string ReadRest(TStream& stream)
{
    int64_t left = stream.GetSize() - stream.GetPosition();
    // A position at or behind the end gives an empty buffer instead of a huge size from a negative
    // difference.
    std::string bytes(left > 0 ? static_cast<size_t>(left) : 0, '\0');
    // Cut to the count Read reports, so a short read leaves no zero bytes at the end of the text.
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}

}

std::u16string TWideStrings::Get(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return FItems[static_cast<size_t>(index)].Text;
}

intptr_t TWideStrings::GetObject(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    return FItems[static_cast<size_t>(index)].Object;
}

void TWideStrings::PutObject(int index, intptr_t value)
{
    if (index >= 0 && index < Count())
        FItems[static_cast<size_t>(index)].Object = value;
}

int TWideStrings::AddObject(const std::u16string& text, intptr_t value)
{
    FItems.push_back({ text, value });
    return Count() - 1;
}

void TWideStrings::AddStrings(const TWideStrings& other)
{
    // Inserting a vector's own range into itself is undefined, as growth invalidates the source
    // iterators, so the list is doubled from a copy.
    if (&other == this) {
        std::vector<TItem> copy = FItems;
        FItems.insert(FItems.end(), copy.begin(), copy.end());
        return;
    }
    FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
}

void TWideStrings::Insert(int index, const std::u16string& text) { Put(index, text); }

void TWideStrings::Put(int index, const std::u16string& text)
{
    // The one index past the end appends with object 0. Replacing an existing line changes its
    // text alone and keeps its object.
    if (index == Count())
        FItems.push_back({ text, 0 });
    else if (index >= 0 && index < Count())
        FItems[static_cast<size_t>(index)].Text = text;
    else
        throw EWideStringError("Wide String Out of Bounds");
}

void TWideStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.erase(FItems.begin() + index);
}

int TWideStrings::IndexOf(const std::u16string& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].Text == text)
            return i;
    return -1;
}

std::u16string TWideStrings::GetTextStr() const
{
    // The exact length is summed first so that the text is allocated once: the lines "ab" and ""
    // need (2 + 2) + (0 + 2) = 6 units.
    size_t size = 0;
    for (const TItem& item : FItems)
        size += item.Text.size() + 2;
    std::u16string text;
    text.reserve(size);
    for (const TItem& item : FItems) {
        text += item.Text;
        text += u"\r\n";
    }
    return text;
}

void TWideStrings::SetTextStr(const std::u16string& text)
{
    // Objects of the former lines are lost with them, and an empty text leaves an empty list.
    FItems.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && text[i] != u'\r' && text[i] != u'\n' && text[i] != LineSeparator)
            ++i;
        // The line is added before its break is skipped, so two breaks in a row give an empty
        // line: "a", CR LF, CR LF, "b" becomes "a", "" and "b". After a final break i equals the
        // size and the loop ends without another line.
        FItems.push_back({ text.substr(start, i - start), 0 });
        if (i < text.size() && text[i] == u'\r')
            ++i;
        if (i < text.size() && text[i] == u'\n')
            ++i;
        if (i < text.size() && text[i] == LineSeparator)
            ++i;
    }
}

void TWideStrings::Assign(const TPersistent* source)
{
    if (auto* lines = dynamic_cast<const TWideStrings*>(source)) {
        if (lines != this)
            FItems = lines->FItems;
        return;
    }
    TPersistent::Assign(source);
}

void TWideStrings::Assign(const TStrings& source)
{
    FItems.clear();
    // The object pointer is kept as a number and the object itself is not copied, so both lists
    // then refer to the same one.
    for (int i = 0; i < source.Count(); ++i)
        FItems.push_back({ Utf8ToUtf16(source.Get(i)), reinterpret_cast<intptr_t>(source.GetObject(i)) });
}

void TWideStrings::AssignTo(TStrings& dest) const
{
    dest.Clear();
    for (const TItem& item : FItems)
        dest.AddObject(Utf16ToUtf8(item.Text), reinterpret_cast<TObject*>(item.Object));
}

void TWideStrings::AssignTo(TPersistent* dest) const
{
    if (auto* lines = dynamic_cast<TWideStrings*>(dest)) {
        lines->Assign(this);
        return;
    }
    TPersistent::AssignTo(dest);
}

void TWideStrings::LoadFromStream(TStream& stream)
{
    // The bytes are read before SetTextStr clears the list, so a read that throws leaves the old
    // lines in place.
    std::string bytes = ReadRest(stream);
    if (bytes.size() > 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        SetTextStr(FromLittleEndian(std::string_view(bytes).substr(2)));
        return;
    }
    // Decoding takes two steps, from the code page to UTF-8 and from there to UTF-16.
    SetTextStr(Utf8ToUtf16(Cp1251ToUtf8(bytes)));
}

void TWideStrings::LoadFromWStream(TStream& stream) { SetTextStr(FromLittleEndian(ReadRest(stream))); }

void TWideStrings::SaveToStream(TStream& stream) const
{
    std::string bytes = ToLittleEndian(GetTextStr());
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TWideStrings::LoadFromFile(const std::string& path)
{
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TWideStrings::SaveToFile(const std::string& path) const
{
    TFileStream file(path, fmCreate);
    SaveToStream(file);
    // Reached only when the whole text has been written; an exception from SaveToStream skips it
    // and the file is not committed.
    file.Commit();
}

void TWideStrings::DefineProperties(TFiler& filer)
{
    // Without a write function and with the condition false, this name is only ever read. The kind
    // of each value is checked one by one, so a single list may mix wide and 8-bit lines.
    filer.DefineProperty(
        "Strings",
        [this](TReader& reader) {
            Clear();
            reader.ReadListBegin();
            while (!reader.EndOfList()) {
                if (reader.NextValue() == TValueType::vaWString)
                    Add(reader.ReadWideString());
                else
                    Add(AnsiToUnicode(reader.ReadString(), DEFAULT_CHARSET));
            }
            reader.ReadListEnd();
        },
        nullptr, false);
    filer.DefineProperty(
        "UTF8",
        [this](TReader& reader) {
            // Lines read replace what the list holds, so they are not added to lines set before
            // loading.
            Clear();
            reader.ReadListBegin();
            while (!reader.EndOfList())
                Add(UTF8Decode(reader.ReadString()));
            reader.ReadListEnd();
        },
        [this](TWriter& writer) {
            writer.WriteListBegin();
            for (const TItem& item : FItems)
                writer.WriteString(Utf8Encode(item.Text));
            writer.WriteListEnd();
        },
        Count() > 0);
}
