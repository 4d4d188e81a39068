/*
 * Turns the bytes of a property stream back into typed values. Typed reads check a type byte
 * through ExpectValue and take the payload through ReadBytes; both rest on Need, which refills the
 * buffer they share. ReadProperties reads a name, lets the instance call back into DefineProperty
 * or DefineBinaryProperty, and leaves the matching definition to consume the value. Lists and
 * collections share one nesting counter, so their begin and end calls must pair up.
 */
#include "platform/core/property_reader.h"

#include "platform/core/component.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/core/utf16.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>

namespace {

// Bytes taken from the stream at a time; longer strings and binaries are
// read straight into their target.
constexpr size_t kReadBufferSize = 4096;

bool IsIntegerType(TValueType type)
{
    return type == TValueType::vaInt8 || type == TValueType::vaInt16 || type == TValueType::vaInt32
        || type == TValueType::vaInt64;
}

// Builds the middle of ExpectValue's message: ReadInteger on a list reports "an integer: vaInt8 or
// vaInt16 or vaInt32 expected, vaList found".
std::string ExpectedList(std::initializer_list<TValueType> expected)
{
    std::string text;
    for (TValueType type : expected) {
        if (!text.empty())
            text += " or ";
        text += ValueTypeName(static_cast<uint8_t>(type));
    }
    return text;
}

}

TReader::TReader(TStream& stream)
    : FStream(stream)
    , FBuffer(kReadBufferSize)
{
    FBufferStart = stream.GetPosition();
    // A stream already past its end counts as having nothing left. A negative BytesLeft() would
    // become a huge number in the unsigned comparisons below and let reads through.
    FEnd = std::max(stream.GetSize(), FBufferStart);
}

TReader::~TReader()
{
    // The stream moves back from the end of the last buffer read to the end
    // of the last value read, so that whoever reads on finds the next byte.
    try {
        // Refills read ahead: after a 3-byte read from position 100 of a long stream, the stream
        // may stand at 4196 while Position() is 103.
        FStream.SetPosition(Position());
    } catch (const Exception& error) {
        // A destructor may not throw; the stream stays at the end of the
        // last buffer read, and the failure is told where a developer sees it.
        std::fprintf(stderr, "Property reader could not restore the stream position: %s\n", error.what());
    }
}

void TReader::Fail(const std::string& what, int64_t offset) const
{
    throw EPropertyStreamError(what, offset);
}

// Between calls the stream stands at FBufferStart + FBufferEnd, and the bytes from FBufferPos to
// FBufferEnd are unread. A refill moves bytes, so a pointer into FBuffer must be taken after this
// call.
void TReader::Need(size_t count, const char* what, int64_t itemOffset)
{
    if (FBufferEnd - FBufferPos >= count)
        return;
    if (static_cast<uint64_t>(BytesLeft()) < count)
        Fail(std::string(what) + " is cut short: " + std::to_string(count) + " bytes needed, "
                 + std::to_string(BytesLeft()) + " left",
             itemOffset);
    // Keep the unread bytes, then fill up behind them.
    size_t kept = FBufferEnd - FBufferPos;
    // With 2 unread bytes at index 4094 and 4 needed, the 2 go to index 0 and FBufferStart grows
    // by 4094, so Position() stays the same.
    std::memmove(FBuffer.data(), FBuffer.data() + FBufferPos, kept);
    FBufferStart += static_cast<int64_t>(FBufferPos);
    FBufferPos = 0;
    FBufferEnd = kept;
    if (FBuffer.size() < count)
        FBuffer.resize(count);
    int64_t streamLeft = FEnd - (FBufferStart + static_cast<int64_t>(FBufferEnd));
    // Asks for as much as fits, not just count, so that many small reads share one stream read.
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(FBuffer.size() - FBufferEnd), streamLeft));
    while (FBufferEnd < count) {
        int64_t got = FStream.Read(FBuffer.data() + FBufferEnd, static_cast<int64_t>(want));
        if (got <= 0)
            Fail(std::string(what) + " is cut short: the stream ended before its size", itemOffset);
        FBufferEnd += static_cast<size_t>(got);
        want -= static_cast<size_t>(got);
    }
}

void TReader::ReadBytes(void* target, size_t count, const char* what, int64_t itemOffset)
{
    if (count == 0)
        return;    // an empty value's target may have no storage at all
    if (count <= kReadBufferSize || FBufferEnd - FBufferPos >= count) {
        Need(count, what, itemOffset);
        std::memcpy(target, FBuffer.data() + FBufferPos, count);
        FBufferPos += count;
        return;
    }
    if (static_cast<uint64_t>(BytesLeft()) < count)
        Fail(std::string(what) + " is cut short: " + std::to_string(count) + " bytes needed, "
                 + std::to_string(BytesLeft()) + " left",
             itemOffset);
    // A long value: what the buffer holds, then the rest straight from the
    // stream, which stands right after the buffer's end.
    size_t held = FBufferEnd - FBufferPos;
    std::memcpy(target, FBuffer.data() + FBufferPos, held);
    // The buffer becomes empty, with its start at the stream's position. Example: start 0, index
    // 3096, end 4096, count 10000. 1000 bytes are copied, the start becomes 4096, 9000 bytes are
    // read directly, and the start ends at 13096, which is 3096 + 10000.
    FBufferStart += static_cast<int64_t>(FBufferEnd);
    FBufferPos = FBufferEnd = 0;
    int64_t rest = static_cast<int64_t>(count - held);
    if (FStream.Read(static_cast<char*>(target) + held, rest) != rest)
        Fail(std::string(what) + " is cut short: the stream ended before its size", itemOffset);
    FBufferStart += rest;
}

uint8_t TReader::ReadByte(const char* what, int64_t itemOffset)
{
    Need(1, what, itemOffset);
    return FBuffer[FBufferPos++];
}

uint32_t TReader::ReadUInt32(const char* what, int64_t itemOffset)
{
    Need(4, what, itemOffset);
    const uint8_t* p = FBuffer.data() + FBufferPos;
    FBufferPos += 4;
    // Joined low byte first, whatever the host's byte order: 2C 01 00 00 gives 300.
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

size_t TReader::ReadLength(size_t unitSize, const char* what, int64_t itemOffset)
{
    uint32_t length = ReadUInt32(what, itemOffset);
    // Dividing the bytes left avoids a product that could overflow a 32-bit size_t. With 7 bytes
    // left and 2-byte units, a length of 3 passes and 4 raises.
    if (length > static_cast<uint64_t>(BytesLeft()) / unitSize)
        Fail(std::string(what) + " of " + std::to_string(length) + (unitSize == 1 ? " bytes" : " characters")
                 + " runs past the end (" + std::to_string(BytesLeft()) + " bytes left)",
             itemOffset);
    return length;
}

// The one-byte length caps the allocation at 255 bytes, so ReadLength is not needed; text that
// runs past the end is caught in ReadBytes.
std::string TReader::ReadShortString(const char* what, int64_t itemOffset)
{
    uint8_t length = ReadByte(what, itemOffset);
    std::string text(length, '\0');
    ReadBytes(text.data(), length, what, itemOffset);
    return text;
}

void TReader::EnterNesting(int64_t offset)
{
    // Tested before the increment: 64 levels can be open at once, and the 65th opener raises.
    if (FNesting >= kMaxValueNesting)
        Fail("lists nest deeper than " + std::to_string(kMaxValueNesting) + " levels", offset);
    ++FNesting;
}

TValueType TReader::NextValue()
{
    int64_t offset = Position();
    Need(1, "a value", offset);
    uint8_t code = FBuffer[FBufferPos];
    if (!IsKnownValueType(code))
        Fail("unknown value type " + std::to_string(code), offset);
    return static_cast<TValueType>(code);
}

TValueType TReader::ReadValue()
{
    TValueType type = NextValue();
    ++FBufferPos;
    return type;
}

bool TReader::EndOfList()
{
    // Running out of bytes raises here, so a list without its vaNull cannot pass as complete. The
    // byte is compared raw; an unknown code gives false and is reported by the next NextValue or
    // ReadValue.
    Need(1, "a list", Position());
    return FBuffer[FBufferPos] == static_cast<uint8_t>(TValueType::vaNull);
}

TValueType TReader::ExpectValue(std::initializer_list<TValueType> expected, const char* what)
{
    // Taken before the type byte, so the error points at the value's start. A wrong type is
    // consumed all the same; to choose by type, peek with NextValue.
    int64_t offset = Position();
    TValueType type = ReadValue();
    if (std::find(expected.begin(), expected.end(), type) == expected.end())
        Fail(std::string(what) + ": " + ExpectedList(expected) + " expected, "
                 + ValueTypeName(static_cast<uint8_t>(type)) + " found",
             offset);
    return type;
}

void TReader::ReadListBegin()
{
    int64_t offset = Position();
    ExpectValue({ TValueType::vaList }, "a list");
    EnterNesting(offset);
}

void TReader::ReadListEnd()
{
    ExpectValue({ TValueType::vaNull }, "the end of a list");
    // A vaNull may close a list whose vaList was taken with ReadValue, which counts no level; the
    // test keeps the counter from going below zero.
    if (FNesting > 0)
        LeaveNesting();
}

// The caller must have checked that type is an integer type, because the default branch reads 8
// bytes for whatever is not listed.
int64_t TReader::ReadIntegerPayload(TValueType type, int64_t itemOffset)
{
    switch (type) {
    case TValueType::vaInt8:
        return static_cast<int8_t>(ReadByte("an 8-bit integer", itemOffset));
    case TValueType::vaInt16: {
        uint8_t b[2];
        ReadBytes(b, 2, "a 16-bit integer", itemOffset);
        // The cast to int16_t restores the sign: bytes FE FF make 0xFFFE, which becomes -2 and not
        // 65534.
        return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    }
    case TValueType::vaInt32:
        return static_cast<int32_t>(ReadUInt32("a 32-bit integer", itemOffset));
    default: {
        uint8_t b[8];
        ReadBytes(b, 8, "a 64-bit integer", itemOffset);
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | b[i];
        return static_cast<int64_t>(value);
    }
    }
}

int32_t TReader::ReadInteger()
{
    int64_t offset = Position();
    TValueType type = ExpectValue({ TValueType::vaInt8, TValueType::vaInt16, TValueType::vaInt32 }, "an integer");
    // vaInt64 is refused above, so the narrowing cannot lose bits.
    return static_cast<int32_t>(ReadIntegerPayload(type, offset));
}

int64_t TReader::ReadInt64()
{
    int64_t offset = Position();
    TValueType type = ExpectValue(
        { TValueType::vaInt8, TValueType::vaInt16, TValueType::vaInt32, TValueType::vaInt64 }, "an integer");
    return ReadIntegerPayload(type, offset);
}

Extended TReader::ReadFloat()
{
    int64_t offset = Position();
    TValueType type = ExpectValue({ TValueType::vaExtended, TValueType::vaInt8, TValueType::vaInt16,
                                    TValueType::vaInt32, TValueType::vaInt64 },
                                  "a float");
    if (type != TValueType::vaExtended)
        return static_cast<Extended>(ReadIntegerPayload(type, offset));
    std::array<uint8_t, kExtendedSize> bytes;
    ReadBytes(bytes.data(), bytes.size(), "an extended value", offset);
    return BytesToExtended(bytes);
}

bool TReader::ReadBoolean()
{
    return ExpectValue({ TValueType::vaFalse, TValueType::vaTrue }, "a Boolean") == TValueType::vaTrue;
}

std::string TReader::ReadString()
{
    int64_t offset = Position();
    TValueType type
        = ExpectValue({ TValueType::vaString, TValueType::vaLString, TValueType::vaWString }, "a string");
    if (type == TValueType::vaString)
        return ReadShortString("a string", offset);
    if (type == TValueType::vaWString)
        return Utf16ToUtf8(ReadWidePayload(offset));
    // Must come before the allocation: a length near 4 GB in a short stream raises here instead of
    // reserving that memory.
    size_t length = ReadLength(1, "a long string", offset);
    std::string text(length, '\0');
    ReadBytes(text.data(), length, "a long string", offset);
    return text;
}

std::u16string TReader::ReadWideString()
{
    int64_t offset = Position();
    ExpectValue({ TValueType::vaWString }, "a wide string");
    return ReadWidePayload(offset);
}

std::u16string TReader::ReadWidePayload(int64_t offset)
{
    size_t count = ReadLength(2, "a wide string", offset);
    std::vector<uint8_t> bytes(count * 2);
    ReadBytes(bytes.data(), bytes.size(), "a wide string", offset);
    // Units are joined low byte first: AC 20 becomes 0x20AC. Surrogate pairs stay two units.
    std::u16string wide(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return wide;
}

std::string TReader::ReadIdent()
{
    int64_t offset = Position();
    // WriteIdent stores the four constants as bare type bytes, so their text comes from the switch
    // below and not from the stream.
    TValueType type = ExpectValue(
        { TValueType::vaIdent, TValueType::vaFalse, TValueType::vaTrue, TValueType::vaNil, TValueType::vaNull },
        "an identifier");
    switch (type) {
    case TValueType::vaFalse:
        return "False";
    case TValueType::vaTrue:
        return "True";
    case TValueType::vaNil:
        return "nil";
    case TValueType::vaNull:
        return "Null";
    default:
        return ReadShortString("an identifier", offset);
    }
}

std::string TReader::ReadStr()
{
    return ReadShortString("a property name", Position());
}

std::vector<std::string> TReader::ReadSet()
{
    int64_t offset = Position();
    ExpectValue({ TValueType::vaSet }, "a set");
    std::vector<std::string> members;
    // Each member takes at least its length byte, so the bytes left bound
    // the count.
    for (;;) {
        // A zero length is the terminator, so a set cannot hold an empty member. After the type
        // byte, 01 61 02 62 63 00 gives "a" and "bc".
        std::string name = ReadShortString("a set member", offset);
        if (name.empty())
            return members;
        members.push_back(std::move(name));
    }
}

std::string TReader::ReadBinary()
{
    int64_t offset = Position();
    ExpectValue({ TValueType::vaBinary }, "binary data");
    size_t length = ReadLength(1, "binary data", offset);
    std::string bytes(length, '\0');
    ReadBytes(bytes.data(), length, "binary data", offset);
    return bytes;
}

// While readItem runs, two levels are counted: the collection and the item. readItem must stop at
// the item's vaNull, otherwise ReadListEnd raises.
void TReader::ReadCollection(const std::function<void(TReader& reader, int32_t order)>& readItem)
{
    int64_t offset = Position();
    ExpectValue({ TValueType::vaCollection }, "a collection");
    EnterNesting(offset);
    while (!EndOfList()) {
        // Reset for each item, so an order does not carry over to the next; a stored -1 looks the
        // same as none.
        int32_t order = -1;
        TValueType next = NextValue();
        if (next == TValueType::vaInt8 || next == TValueType::vaInt16 || next == TValueType::vaInt32)
            order = ReadInteger();
        ReadListBegin();
        readItem(*this, order);
        ReadListEnd();
    }
    ReadListEnd();
}

// Discards what it reads, under the same length and nesting checks as the typed reads. Lists
// recurse directly and collections through SkipProperty, so EnterNesting's limit also bounds the
// recursion.
void TReader::SkipValue()
{
    int64_t offset = Position();
    TValueType type = ReadValue();
    switch (type) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil:
        return;
    case TValueType::vaList:
        EnterNesting(offset);
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64:
        ReadIntegerPayload(type, offset);
        return;
    case TValueType::vaExtended: {
        std::array<uint8_t, kExtendedSize> bytes;
        ReadBytes(bytes.data(), bytes.size(), "an extended value", offset);
        return;
    }
    case TValueType::vaString:
    case TValueType::vaIdent:
        ReadShortString("a string", offset);
        return;
    case TValueType::vaSet:
        while (!ReadShortString("a set member", offset).empty()) {
        }
        return;
    case TValueType::vaCollection:
        EnterNesting(offset);
        while (!EndOfList()) {
            if (IsIntegerType(NextValue()))
                SkipValue();
            ReadListBegin();
            // Items hold name and value pairs, not bare values, hence SkipProperty where a list
            // uses SkipValue.
            while (!EndOfList())
                SkipProperty();
            ReadListEnd();
        }
        ReadListEnd();
        return;
    case TValueType::vaBinary:
    case TValueType::vaLString:
    case TValueType::vaWString: {
        size_t unit = type == TValueType::vaWString ? 2 : 1;
        size_t length = ReadLength(unit, "a long value", offset);
        // One block of at most 4096 bytes serves the whole value: 10000 bytes go in steps of 4096,
        // 4096 and 1808. A length of 0 leaves the block empty, but then the loop does not run.
        std::vector<uint8_t> bytes(std::min(length * unit, kReadBufferSize));
        for (size_t left = length * unit; left > 0;) {
            size_t n = std::min(left, bytes.size());
            ReadBytes(bytes.data(), n, "a long value", offset);
            left -= n;
        }
        return;
    }
    }
}

void TReader::SkipProperty()
{
    // A name has no type byte; SkipValue would take its length for a type code.
    ReadStr();
    SkipValue();
}

void TReader::ReadProperties(TPersistent& instance)
{
    // Properties have no count or closing mark, so running out of bytes is the normal end.
    // DefineProperties runs once per stored property, and a name stored twice is read twice.
    while (BytesLeft() > 0) {
        int64_t offset = Position();
        FPropName = ReadStr();
        FPropTaken = false;
        // The first definition that matches FPropName reads the value and sets FPropTaken. An
        // empty stored name matches nothing and raises below.
        instance.DefineProperties(*this);
        if (!FPropTaken)
            Fail("property \"" + FPropName + "\" is not defined by " + DemangledName(typeid(instance).name()),
                 offset);
        FPropName.clear();
    }
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool)
{
    if (FPropTaken || FPropName.empty() || !SameText(name, FPropName))
        return;
    // Set before the callback, so later definitions in the same pass are passed over. readData
    // must consume exactly one value, because the next name is read from where it stops.
    FPropTaken = true;
    if (readData)
        readData(*this);
    else
        SkipValue();
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc&,
                                   bool)
{
    if (FPropTaken || FPropName.empty() || !SameText(name, FPropName))
        return;
    FPropTaken = true;
    // Read before readData is checked, so the value is consumed even when it is not wanted and the
    // next name is found.
    std::string bytes = ReadBinary();
    if (!readData)
        return;
    // The callback works on a copy, so it cannot read past the value into the next property.
    TMemoryStream data;
    data.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    data.SetPosition(0);
    readData(data);
}
