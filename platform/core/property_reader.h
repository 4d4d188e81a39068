#pragma once

#include "platform/core/property_stream.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Reads a property stream (property_stream.h) from a stream's position to its
// end. Every length and count is checked against the bytes left before
// anything is allocated for it, lists nest at most kMaxValueNesting deep, and
// a value that is cut short, forged or of another type than asked for raises
// EPropertyStreamError naming its offset. Reads go through a buffer; the
// stream's position is set after the last value read when the reader is
// destroyed.
class TReader final : public TFiler {
public:
    explicit TReader(TStream& stream);
    ~TReader() override;
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    // The stream position of the next byte to read.
    int64_t Position() const { return FBufferStart + static_cast<int64_t>(FBufferPos); }
    int64_t BytesLeft() const { return FEnd - Position(); }

    // The type of the next value, not taken.
    TValueType NextValue();
    // Takes the next value's type byte.
    TValueType ReadValue();
    // Whether the next byte ends a list (not taken).
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();

    // vaInt8, vaInt16 or vaInt32.
    int32_t ReadInteger();
    // Any of the integer types.
    int64_t ReadInt64();
    // vaExtended, or an integer.
    Extended ReadFloat();
    // vaFalse or vaTrue.
    bool ReadBoolean();
    // vaString or vaLString as their bytes; vaWString as UTF-8.
    std::string ReadString();
    // vaWString.
    std::u16string ReadWideString();
    // vaIdent, and the words the other types stand for: vaFalse "False",
    // vaTrue "True", vaNil "nil", vaNull "Null".
    std::string ReadIdent();
    // A short string without a type byte: a property name.
    std::string ReadStr();
    // vaSet: the member names in stream order.
    std::vector<std::string> ReadSet();
    // vaBinary: its bytes.
    std::string ReadBinary();
    // vaCollection: for each item, its order value when it has one (else
    // -1), then readItem with the reader at the item's first property;
    // readItem reads properties until EndOfList.
    void ReadCollection(const std::function<void(TReader& reader, int32_t order)>& readItem);
    // Passes over one value of any type, lists and collections whole.
    void SkipValue();
    // Passes over one property: its name and its value.
    void SkipProperty();

    // Reads properties into instance until the bytes are used up: each name
    // goes to instance's DefineProperties, whose matching definition reads
    // the value. A name the instance does not define raises
    // EPropertyStreamError.
    void ReadProperties(TPersistent& instance);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    // Raises the format error at offset.
    [[noreturn]] void Fail(const std::string& what, int64_t offset) const;
    // Makes count bytes available in the buffer, or raises: what names the
    // item being read, itemOffset where it starts.
    void Need(size_t count, const char* what, int64_t itemOffset);
    void ReadBytes(void* target, size_t count, const char* what, int64_t itemOffset);
    uint8_t ReadByte(const char* what, int64_t itemOffset);
    uint32_t ReadUInt32(const char* what, int64_t itemOffset);
    // A 32-bit length of units of unitSize bytes, checked against the bytes
    // left.
    size_t ReadLength(size_t unitSize, const char* what, int64_t itemOffset);
    std::string ReadShortString(const char* what, int64_t itemOffset);
    // The count and UTF-16LE units of a vaWString.
    std::u16string ReadWidePayload(int64_t itemOffset);
    // The value's type byte, which must be one of the expected types.
    TValueType ExpectValue(std::initializer_list<TValueType> expected, const char* what);
    int64_t ReadIntegerPayload(TValueType type, int64_t itemOffset);
    void EnterNesting(int64_t offset);
    void LeaveNesting() { --FNesting; }

    TStream& FStream;
    int64_t FEnd { 0 };
    std::vector<uint8_t> FBuffer;
    // The stream position of FBuffer[0], the next byte in it and its end.
    int64_t FBufferStart { 0 };
    size_t FBufferPos { 0 };
    size_t FBufferEnd { 0 };
    int FNesting { 0 };
    // The name of the property being read, until a definition takes it.
    std::string FPropName;
    bool FPropTaken { false };
};
