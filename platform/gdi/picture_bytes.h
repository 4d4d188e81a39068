#pragma once

#include "platform/gdi/picture_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Little-endian reads of a picture's bytes, each checked against the end:
// a read past it means the picture was cut short.
class TPictureBytes final {
public:
    // what names the picture's kind in errors ("bitmap", "icon").
    TPictureBytes(std::string_view bytes, const char* what)
        : FBytes(bytes)
        , FWhat(what)
    {
    }

    size_t Size() const { return FBytes.size(); }
    std::string_view All() const { return FBytes; }
    bool Has(size_t offset, size_t count) const { return offset <= FBytes.size() && count <= FBytes.size() - offset; }
    // Throws EInvalidGraphic "truncated <what>" unless count bytes lie at offset.
    void Need(size_t offset, size_t count) const
    {
        if (!Has(offset, count))
            Fail("truncated " + std::string(FWhat));
    }
    uint8_t U8(size_t offset) const
    {
        Need(offset, 1);
        return static_cast<uint8_t>(FBytes[offset]);
    }
    uint16_t U16(size_t offset) const
    {
        Need(offset, 2);
        return static_cast<uint16_t>(Raw(offset) | Raw(offset + 1) << 8);
    }
    uint32_t U32(size_t offset) const
    {
        Need(offset, 4);
        return Raw(offset) | Raw(offset + 1) << 8 | Raw(offset + 2) << 16 | Raw(offset + 3) << 24;
    }
    int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    std::string_view Slice(size_t offset, size_t count) const
    {
        Need(offset, count);
        return FBytes.substr(offset, count);
    }
    [[noreturn]] void Fail(const std::string& message) const { throw EInvalidGraphic(message); }
    const char* What() const { return FWhat; }

private:
    uint32_t Raw(size_t offset) const { return static_cast<uint8_t>(FBytes[offset]); }

    std::string_view FBytes;
    const char* FWhat;
};
