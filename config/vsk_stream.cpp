#include "config/vsk_stream.h"

#include "platform/core/text_codec.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}

std::string VskEncodeString(const std::string& text)
{
    // Most names are plain ASCII, the same in both encodings: skip the codec.
    std::string bytes = IsAscii(text) ? text : Utf8ToCp1251(text);
    if (bytes.size() > VskMaxString)
        bytes.resize(VskMaxString);
    return bytes;
}

void TVskWriter::PutDate(TDateTime date)
{
    double days = std::isfinite(date) ? std::trunc(date) : 0;
    if (days < VskMinDay || days > VskMaxDay)
        days = 0;
    PutLong(static_cast<uint32_t>(static_cast<int32_t>(days)));
}

void TVskWriter::PutString(const std::string& text)
{
    // Encoded straight into the file's bytes, then cut to the length byte's
    // reach, as VskEncodeString cuts it.
    const size_t at = FBytes.size();
    PutByte(0);
    AppendUtf8AsCp1251(FBytes, text);
    const size_t size = std::min(FBytes.size() - at - 1, VskMaxString);
    FBytes.resize(at + 1 + size);
    FBytes[at] = static_cast<char>(size);
}

void TVskWriter::PatchLong(size_t offset, uint32_t l)
{
    for (int i = 0; i < 4; ++i)
        FBytes.at(offset + static_cast<size_t>(i)) = static_cast<char>((l >> (8 * i)) & 0xFF);
}

TVskReader::TVskReader(std::string_view bytes)
    : FBytes(bytes)
    , FSize(bytes.size())
    , FLimit(bytes.size())
{
}

TVskReader::TVskReader(TVskSource& source)
    : FSize(source.Size())
    , FSource(&source)
    , FLimit(source.Size())
{
}

void TVskReader::Fetch(size_t n)
{
    // A position outside the piece held: only a source reads there (the
    // limit keeps a reader of whole bytes within them).
    FBase = FPos;
    FBytes = FSource ? FSource->Fetch(FPos, n) : std::string_view();
    if (FBytes.size() < n)
        // The source ended before the size it told: a file cut short while
        // it was read.
        Fail({ "FileCutShort", "файл обрывается: по смещению %d нужно байт: %d, а файл кончается на смещении %d",
            { VskOffset(FPos), VskOffset(n), VskOffset(FPos + FBytes.size()) } });
}

void TVskReader::Fail(TLocalText what) const
{
    TLocalMessage text;
    if (!FContext.Builtin.empty()) {
        text.push_back(FContext);
        text.push_back(PlainText(": "));
    }
    text.push_back(std::move(what));
    throw EVskFormatError(std::move(text));
}

void TVskReader::FailNeed(size_t n) const
{
    if (FBlockDepth > 0)
        Fail({ "RecordCrossesBlock", "запись по смещению %d выходит за конец своего блока на смещении %d",
            { VskOffset(FPos), VskOffset(FLimit) } });
    Fail({ "FileCutShort", "файл обрывается: по смещению %d нужно байт: %d, а файл кончается на смещении %d",
        { VskOffset(FPos), VskOffset(n), VskOffset(FSize) } });
}

std::string TVskReader::GetString()
{
    size_t n = GetByte();
    Need(n);
    std::string_view bytes = FBytes.substr(FPos - FBase, n);
    FPos += n;
    if (FSkipTexts)
        return {};
    return IsAscii(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}

void TVskReader::Seek(size_t position)
{
    if (position > FLimit)
        Fail({ "OffsetBeyondEnd", "смещение %d лежит за концом на смещении %d",
            { VskOffset(position), VskOffset(FLimit) } });
    FPos = position;
    // Before the piece held: the next read fetches a new one.
    if (FPos < FBase) {
        FBase = FPos;
        FBytes = {};
    }
}

size_t TVskReader::LimitTo(size_t end)
{
    size_t previous = FLimit;
    FLimit = std::min(end, FLimit);
    ++FBlockDepth;
    return previous;
}
