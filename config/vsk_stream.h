#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/local_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bounded reader and writer of the ".vsk" configuration file. Numbers
// are little-endian; a string is a length byte and that many bytes of
// Windows-1251 text (UTF-8 in memory); a date is a signed 32-bit count of
// whole days since 1899-12-30, 0 meaning "no date".

// A file that cannot be read as a configuration: cut short, a record
// crossing its block's end, a block reaching past the file.
// The message names the block and the offsets in texts a language file may
// replace; Message() is the built-in wording.
class EVskFormatError : public Exception {
public:
    explicit EVskFormatError(TLocalMessage text)
        : Exception(RenderMessage(text))
        , FText(std::move(text))
    {
    }
    const TLocalMessage& Text() const { return FText; }

private:
    TLocalMessage FText;
};

// An offset or a byte count as a message's value.
inline TFormatArg VskOffset(size_t n) { return static_cast<int64_t>(n); }

// Strings keep their length in one byte.
constexpr size_t VskMaxString = 255;

// Whole days that the date routines can represent (the years 1 to 9999).
constexpr int32_t VskMinDay = -693593;
constexpr int32_t VskMaxDay = 2958465;

// The text as it is stored: Windows-1251, cut to 255 bytes.
std::string VskEncodeString(const std::string& text);

class TVskWriter final {
public:
    // Room for n bytes in all, taken at once.
    void Reserve(size_t n) { FBytes.reserve(n); }
    void PutByte(uint8_t b) { FBytes.push_back(static_cast<char>(b)); }
    // Whole numbers go in at once: a card table is some hundred thousand
    // of them.
    void PutWord(uint16_t w)
    {
        const char bytes[2] = { static_cast<char>(w & 0xFF), static_cast<char>(w >> 8) };
        FBytes.append(bytes, sizeof bytes);
    }
    void PutLong(uint32_t l)
    {
        const char bytes[4] = { static_cast<char>(l & 0xFF), static_cast<char>((l >> 8) & 0xFF),
            static_cast<char>((l >> 16) & 0xFF), static_cast<char>(l >> 24) };
        FBytes.append(bytes, sizeof bytes);
    }
    // Days of the date, truncated toward zero; a value that is no date of
    // the years 1 to 9999 is written as "no date".
    void PutDate(TDateTime date);
    void PutString(const std::string& text);
    void PutBytes(std::string_view bytes) { FBytes += bytes; }
    void PatchLong(size_t offset, uint32_t l);

    size_t Position() const { return FBytes.size(); }
    const std::string& Bytes() const { return FBytes; }
    std::string TakeBytes() { return std::move(FBytes); }

private:
    std::string FBytes;
};

// Bytes a reader takes piece by piece (a file read where it is needed)
// rather than holding them all.
class TVskSource {
public:
    virtual ~TVskSource() = default;
    // The size of the bytes as the reader is to know it.
    virtual size_t Size() const = 0;
    // The bytes from offset on, at least need of them unless the bytes end
    // first, valid until the next call. A source that cannot read throws.
    virtual std::string_view Fetch(size_t offset, size_t need) = 0;
    // The size now, when the bytes may change while they are read.
    virtual size_t SizeNow() const { return Size(); }
};

// Reads within a limit: the end of the file, or while a block is read, the
// end the block declares. A read past the limit throws EVskFormatError
// saying which and where; nothing is ever read outside the bytes.
class TVskReader final {
public:
    // Over bytes held whole, or over a source: then positions are the
    // source's offsets, and the reader holds one piece of it at a time.
    explicit TVskReader(std::string_view bytes);
    explicit TVskReader(TVskSource& source);

    // The fixed-size reads are inline: a card table is some hundred
    // thousand of them.
    uint8_t GetByte()
    {
        Need(1);
        return static_cast<uint8_t>(FBytes[FPos++ - FBase]);
    }
    uint16_t GetWord()
    {
        Need(2);
        uint16_t w = static_cast<uint16_t>(Byte(0) | Byte(1) << 8);
        FPos += 2;
        return w;
    }
    uint32_t GetLong()
    {
        Need(4);
        uint32_t l = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
        FPos += 4;
        return l;
    }
    // Day counts the date routines cannot represent read as "no date".
    TDateTime GetDate()
    {
        int32_t days = static_cast<int32_t>(GetLong());
        if (days < VskMinDay || days > VskMaxDay)
            return NullDate;
        return days;
    }
    std::string GetString();

    size_t Position() const { return FPos; }
    size_t Size() const { return FSize; }
    size_t SizeNow() const { return FSource ? FSource->SizeNow() : FSize; }
    // The bytes when the reader holds them whole, else null.
    const std::string_view* Whole() const { return FSource ? nullptr : &FBytes; }
    size_t Remaining() const { return FLimit - FPos; }
    void Seek(size_t position);
    // Limits reads to end (not beyond the current limit) and returns the
    // limit it replaces, for RestoreLimit.
    size_t LimitTo(size_t end);
    void RestoreLimit(size_t limit)
    {
        FLimit = limit;
        --FBlockDepth;
    }

    // A reader of a whole file: each block must end where its records end
    // (EndBlock). A block read on its own skips the bytes after its records.
    void SetExactBlocks(bool exact) { FExactBlocks = exact; }
    bool GetExactBlocks() const { return FExactBlocks; }

    // Texts passed over unread (GetString gives an empty string): for a
    // reading that only checks the bytes, which a text never fails.
    void SetSkipTexts(bool skip) { FSkipTexts = skip; }

    // Names what is being read, for the messages: "блок карточек".
    void SetContext(TLocalText context) { FContext = std::move(context); }
    [[noreturn]] void Fail(TLocalText what) const;

private:
    // n bytes from the position on lie within the limit and in the piece
    // held.
    void Need(size_t n)
    {
        if (n > FLimit - FPos)
            [[unlikely]] FailNeed(n);
        if (FPos - FBase + n > FBytes.size())
            [[unlikely]] Fetch(n);
    }
    [[noreturn]] void FailNeed(size_t n) const;
    void Fetch(size_t n);
    uint32_t Byte(size_t i) const { return static_cast<uint8_t>(FBytes[FPos - FBase + i]); }

    // The bytes held, from offset FBase on.
    std::string_view FBytes;
    size_t FBase { 0 };
    size_t FSize;
    TVskSource* FSource { nullptr };
    size_t FPos { 0 };
    size_t FLimit;
    int FBlockDepth { 0 }; // limits set by LimitTo and not yet restored
    bool FExactBlocks { false };
    bool FSkipTexts { false };
    TLocalText FContext;
};
