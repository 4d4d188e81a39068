#pragma once

#include "platform/core/property_stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes a property stream (property_stream.h) at a stream's position: each
// value goes to the stream as soon as it is complete, so nothing waits in a
// buffer when the writer is destroyed. Integers take the smallest type that
// holds them.
class TWriter final : public TFiler {
public:
    explicit TWriter(TStream& stream);
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    void WriteValue(TValueType type);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }

    // vaInt8, vaInt16 or vaInt32, and vaInt64 only beyond 32 bits.
    void WriteInteger(int64_t value);
    void WriteFloat(Extended value);
    void WriteBoolean(bool value);
    // The bytes as vaString up to 255 of them, as vaLString beyond.
    void WriteString(std::string_view text);
    // vaLString whatever the length, for formats that fix the long form.
    void WriteLString(std::string_view text);
    void WriteWideString(std::u16string_view text);
    // vaIdent; "False", "True", "nil" and "Null" (in any case) as the types
    // that stand for them. Raises EPropertyWriteError beyond 255 bytes.
    void WriteIdent(std::string_view ident);
    // A short string without a type byte: a property name. Raises
    // EPropertyWriteError beyond 255 bytes.
    void WriteStr(std::string_view text);
    // vaSet of the member names.
    void WriteSet(const std::vector<std::string>& members);
    void WriteBinary(std::string_view bytes);
    // vaCollection of count items: each item a list of the properties
    // writeItem writes (WriteStr and a value each).
    void WriteCollection(int count, const std::function<void(TWriter& writer, int index)>& writeItem);

    // Writes every property instance's DefineProperties defines with data:
    // its name, then its value.
    void WriteProperties(TPersistent& instance);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    void Put(const void* data, size_t count);
    void PutLength(size_t length, const char* what);
    // Raises EPropertyWriteError for a text beyond 255 bytes.
    static void CheckShortString(std::string_view text, const char* what);
    void PutShortString(std::string_view text, const char* what);

    TStream& FStream;
};
