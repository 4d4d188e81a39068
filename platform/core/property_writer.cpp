/*
 * Encodes values as a type byte and payload and sends them straight to the stream, in the form
 * TReader reads back. WriteProperties has the instance call DefineProperty or
 * DefineBinaryProperty, which store a name followed by its value. Nothing written is taken back on
 * an error, which is why several methods check their input before the first byte.
 */
#include "platform/core/property_writer.h"

#include "platform/core/component.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"

#include <limits>

namespace {

uint8_t Code(TValueType type)
{
    return static_cast<uint8_t>(type);
}

}

TWriter::TWriter(TStream& stream)
    : FStream(stream)
{
}

void TWriter::Put(const void* data, size_t count)
{
    FStream.WriteBuffer(data, static_cast<int64_t>(count));
}

void TWriter::PutLength(size_t length, const char* what)
{
    if (length > std::numeric_limits<uint32_t>::max())
        throw EPropertyWriteError(std::string("Property stream: ") + what + " of " + std::to_string(length)
                                  + " bytes does not fit a 32-bit length");
    // Low byte first, as ReadUInt32 expects: 300 becomes 2C 01 00 00.
    uint8_t b[4] = { uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24) };
    Put(b, 4);
}

void TWriter::CheckShortString(std::string_view text, const char* what)
{
    // The message quotes at most the first 32 bytes, which keeps it short for a very long text.
    if (text.size() > kMaxShortString)
        throw EPropertyWriteError(std::string("Property stream: ") + what + " \"" + std::string(text.substr(0, 32))
                                  + "...\" is longer than " + std::to_string(kMaxShortString) + " bytes");
}

void TWriter::PutShortString(std::string_view text, const char* what)
{
    CheckShortString(text, what);
    uint8_t length = static_cast<uint8_t>(text.size());
    Put(&length, 1);
    Put(text.data(), text.size());
}

void TWriter::WriteValue(TValueType type)
{
    uint8_t code = Code(type);
    Put(&code, 1);
}

// Picks the smallest type that holds the value: 127 takes 2 bytes in all, 128 takes 3. A value
// outside 32 bits becomes vaInt64, which ReadInteger refuses, so its reader must use ReadInt64 or
// ReadFloat.
void TWriter::WriteInteger(int64_t value)
{
    uint8_t b[9];
    size_t size = 0;
    if (value >= INT8_MIN && value <= INT8_MAX) {
        b[0] = Code(TValueType::vaInt8);
        size = 1;
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        b[0] = Code(TValueType::vaInt16);
        size = 2;
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        b[0] = Code(TValueType::vaInt32);
        size = 4;
    } else {
        b[0] = Code(TValueType::vaInt64);
        size = 8;
    }
    // Shifting the unsigned form keeps the two's complement bytes: -2 is stored as FE after the
    // vaInt8 code.
    uint64_t bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < size; ++i)
        b[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Put(b, 1 + size);
}

// Whole numbers are stored as vaExtended too, so ReadFloat can read them back but ReadInteger
// cannot.
void TWriter::WriteFloat(Extended value)
{
    WriteValue(TValueType::vaExtended);
    std::array<uint8_t, kExtendedSize> bytes = ExtendedToBytes(value);
    Put(bytes.data(), bytes.size());
}

void TWriter::WriteBoolean(bool value)
{
    WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse);
}

void TWriter::WriteString(std::string_view text)
{
    // 255 bytes still fit the one-byte length; 256 go to the long form. ReadString accepts both.
    if (text.size() <= kMaxShortString) {
        WriteValue(TValueType::vaString);
        PutShortString(text, "a string");
        return;
    }
    WriteLString(text);
}

void TWriter::WriteLString(std::string_view text)
{
    WriteValue(TValueType::vaLString);
    PutLength(text.size(), "a string");
    Put(text.data(), text.size());
}

void TWriter::WriteWideString(std::u16string_view text)
{
    WriteValue(TValueType::vaWString);
    // Counts 16-bit units, not bytes, as ReadWidePayload expects; a surrogate pair counts as two.
    PutLength(text.size(), "a wide string");
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Low byte first on any host: 0x20AC is stored as AC 20.
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    Put(bytes.data(), bytes.size());
}

void TWriter::WriteIdent(std::string_view ident)
{
    // These four words have type codes of their own and no text payload; ReadIdent turns the codes
    // back into words.
    if (SameText(ident, "False"))
        return WriteValue(TValueType::vaFalse);
    if (SameText(ident, "True"))
        return WriteValue(TValueType::vaTrue);
    if (SameText(ident, "nil"))
        return WriteValue(TValueType::vaNil);
    if (SameText(ident, "Null"))
        return WriteValue(TValueType::vaNull);
    // PutShortString checks again, but by then the type byte is out; checking here keeps a name
    // that is too long from leaving a lone type byte in the stream.
    CheckShortString(ident, "an identifier");
    WriteValue(TValueType::vaIdent);
    PutShortString(ident, "an identifier");
}

void TWriter::WriteStr(std::string_view text)
{
    PutShortString(text, "a property name");
}

void TWriter::WriteSet(const std::vector<std::string>& members)
{
    // The whole set is checked before anything is written. An empty member would be read as the
    // terminator and cut the set short.
    for (const std::string& member : members)
        if (member.empty() || member.size() > kMaxShortString)
            throw EPropertyWriteError("Property stream: a set member must be 1 to "
                                      + std::to_string(kMaxShortString) + " bytes long");
    WriteValue(TValueType::vaSet);
    for (const std::string& member : members)
        PutShortString(member, "a set member");
    // The empty string writes the single 0 byte that ends the set: {"a", "bc"} is stored as 0B 01
    // 61 02 62 63 00.
    PutShortString("", "a set member");
}

void TWriter::WriteBinary(std::string_view bytes)
{
    WriteValue(TValueType::vaBinary);
    PutLength(bytes.size(), "binary data");
    Put(bytes.data(), bytes.size());
}

// No order value is written, so ReadCollection reports -1 for these items. writeItem must write
// names with their values, because SkipValue walks an item that way.
void TWriter::WriteCollection(int count, const std::function<void(TWriter& writer, int index)>& writeItem)
{
    WriteValue(TValueType::vaCollection);
    for (int i = 0; i < count; ++i) {
        WriteListBegin();
        writeItem(*this, i);
        WriteListEnd();
    }
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent& instance)
{
    instance.DefineProperties(*this);
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData, bool hasData)
{
    // The name is left out together with the value; a name alone would make the reader take the
    // next name for its value.
    if (!hasData || !writeData)
        return;
    WriteStr(name);
    writeData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData)
{
    if (!hasData || !writeData)
        return;
    // The length goes before the bytes, so the data is collected first. The name follows only
    // after writeData returns, so an exception there leaves no half-written property.
    TMemoryStream data;
    writeData(data);
    WriteStr(name);
    WriteBinary(data.Bytes());
}
