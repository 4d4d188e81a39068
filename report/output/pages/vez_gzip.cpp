/*
 * Packs data into a gzip member that carries a file name, packs plain zlib streams, and unpacks
 * both. Packing a container is one pass in pieces: the header goes out with its checksum field
 * still zero, the data are deflated while two checksums and a length are gathered, then the
 * trailer follows and the header field is filled in by seeking back. Unpacking holds the packed
 * and the unpacked bytes in memory together and writes to the destination only after the inflated
 * data have been accepted.
 */
#include "report/output/pages/vez_gzip.h"

#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace {

constexpr unsigned char GzMagic1 = 0x1F;
constexpr unsigned char GzMagic2 = 0x8B;
constexpr unsigned char GzDeflate = 0x08;
constexpr unsigned char GzFlagText = 0x01;
constexpr unsigned char GzFlagName = 0x08;
// Magic, method, flags, time field, extra flags, operating system.
constexpr int64_t GzHeaderSize = 10;
// CRC-32 and length.
constexpr int64_t GzTrailerSize = 8;
// The name written when the caller gives none.
constexpr const char* GzDefaultName = "1";
// The most bytes one byte of deflate data stands for (a run of zeros).
constexpr int64_t DeflateMaxRatio = 1032;
// The source is read in pieces of this size while it is deflated.
constexpr int64_t GzChunk = 65536;

TZCompressionLevel ZLevelOf(TvezCompressionLevel level)
{
    switch (level) {
    case TvezCompressionLevel::gzNone:
        return TZCompressionLevel::zcNone;
    case TvezCompressionLevel::gzFastest:
        return TZCompressionLevel::zcFastest;
    case TvezCompressionLevel::gzDefault:
        return TZCompressionLevel::zcDefault;
    case TvezCompressionLevel::gzMax:
        return TZCompressionLevel::zcMax;
    }
    // Reached only by a value outside the enumeration, since each named level returns above.
    return TZCompressionLevel::zcDefault;
}

// The shift runs 24, 16, 8, 0, so 0x11E60398 is stored as 11 E6 03 98. The caller provides room
// for four bytes.
void PutBigEndian(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

void PutLittleEndian(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLittleEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Begins with the last byte, the most significant one: 2C 01 00 00 gives 300. Without the cast
    // to unsigned char, a byte of 80 or more could be sign-extended over the bits already
    // gathered.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The rest of source, from its position to its end.
std::string RestOf(TStream& source)
{
    const int64_t position = source.GetPosition();
    const int64_t size = source.GetSize();
    // Checked before the buffer below is allocated, so an oversized source fails without taking
    // the memory.
    if (size - position > static_cast<int64_t>(UINT32_MAX))
        throw vezPackedTooLong(size - position);
    // A position beyond the end gives an empty string; the negative difference would otherwise
    // become a huge size in the cast.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size - position, 0)), '\0');
    source.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

// The name that starts at at and ends with a 00 before end; at then
// stands after the 00.
std::string ReadName(const std::string& bytes, size_t& at, size_t end)
{
    const size_t zero = bytes.find('\0', at);
    // A 00 at or after end lies in the trailer and ends no name. Refusing it also keeps at no
    // greater than end, so the length of the packed part in Unpack cannot wrap below zero.
    if (zero == std::string::npos || zero >= end)
        throw EZDecompressionError(vezResources().Get("clGzNoNameEnd"));
    std::string name = bytes.substr(at, zero - at);
    at = zero + 1;
    return name;
}

// The data of a whole container held in bytes, and its inner name.
std::string Unpack(const std::string& bytes, std::string& name)
{
    // At least 18 bytes are needed. This keeps the fixed header reads inside the string and the
    // trailer offset from going negative.
    if (static_cast<int64_t>(bytes.size()) < GzHeaderSize + GzTrailerSize)
        throw EZDecompressionError(FormatChecked(vezResources().Get("clGzTooShort"),
            "Архив длиной %d байт короче своего заголовка и окончания", { static_cast<int64_t>(bytes.size()) }));
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (byte(0) != GzMagic1 || byte(1) != GzMagic2 || byte(2) != GzDeflate)
        throw EZDecompressionError(vezResources().Get("clGzNotGzip"));
    const unsigned char flags = byte(3);
    // The text flag is accepted and changes nothing. Other gzip flags can announce further header
    // fields, which would be taken for deflate data here.
    if ((flags & ~(GzFlagName | GzFlagText)) != 0)
        throw EZDecompressionError(FormatChecked(
            vezResources().Get("clGzFlags"), "Флаги заголовка архива %d не поддерживаются", { int64_t { flags } }));
    const size_t trailer = bytes.size() - GzTrailerSize;
    // The reader passes over header bytes 4 to 9, so the Adler-32 is not compared. With the inner
    // name "1", at moves from 10 to 12.
    size_t at = GzHeaderSize;
    name.clear();
    if (flags & GzFlagName)
        name = ReadName(bytes, at, trailer);
    const uint32_t crc = GetLittleEndian(bytes, trailer);
    const uint32_t length = GetLittleEndian(bytes, trailer + 4);
    // Deflate packs at most DeflateMaxRatio bytes into one: a length field
    // beyond that is false, and must not size the first buffer.
    const std::string_view packed = std::string_view(bytes).substr(at, trailer - at);
    // Ten packed bytes allow at most 11 * 1032 = 11352, so a length field of 4000000000 gives an
    // estimate of 11352. The added one keeps the bound above zero when there are no packed bytes.
    const int64_t estimate = std::min<int64_t>(length, (static_cast<int64_t>(packed.size()) + 1) * DeflateMaxRatio);
    std::string data = ZInflateRaw(packed, estimate, std::min<int64_t>(length, ZDecompressLimit));
    if (static_cast<uint32_t>(data.size()) != length)
        throw EZDecompressionError(FormatChecked(vezResources().Get("clGzBadLength"),
            "Неверная длина: распаковано %d байт, а архив говорит %d",
            { static_cast<int64_t>(data.size()), int64_t { length } }));
    if (static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())))
        != crc)
        throw EZDecompressionError(vezResources().Get("clGzBadCrc"));
    return data;
}

}

void vezCompressStream(TStream& source, TStream& dest, TvezCompressionLevel level, const std::string& fileName)
{
    const std::string name = (fileName.empty() ? std::string(GzDefaultName) : fileName) + '\0';
    const int64_t start = dest.GetPosition();
    // Bytes 4 to 7 hold the place of the Adler-32, which is known only after the whole source has
    // been read.
    std::array<unsigned char, GzHeaderSize> header { GzMagic1, GzMagic2, GzDeflate, GzFlagName, 0, 0, 0, 0, 0, 0 };
    dest.WriteBuffer(header.data(), GzHeaderSize);
    dest.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));

    // An empty source leaves the seeds as they are: Adler-32 1, CRC-32 0 and length 0.
    uLong adler = adler32(0, nullptr, 0);
    uLong crc = crc32(0, nullptr, 0);
    uint32_t length = 0;
    TZCompressionStream deflater(dest, ZLevelOf(level), TZStreamFormat::zfRaw);
    source.SetPosition(0);
    std::string chunk(static_cast<size_t>(GzChunk), '\0');
    for (;;) {
        const int64_t got = source.Read(chunk.data(), GzChunk);
        if (got <= 0)
            break;
        const auto* bytes = reinterpret_cast<const Bytef*>(chunk.data());
        adler = adler32(adler, bytes, static_cast<uInt>(got));
        crc = crc32(crc, bytes, static_cast<uInt>(got));
        // Unsigned arithmetic wraps here, which gives the length modulo 2^32 that the trailer
        // calls for.
        length += static_cast<uint32_t>(got);
        deflater.WriteBuffer(chunk.data(), got);
    }
    // The deflater may still hold output. It has to be flushed before the trailer, or the trailer
    // would land inside the deflate data.
    deflater.Finish();

    std::array<unsigned char, GzTrailerSize> trailer {};
    PutLittleEndian(trailer.data(), static_cast<uint32_t>(crc));
    PutLittleEndian(trailer.data() + 4, length);
    dest.WriteBuffer(trailer.data(), GzTrailerSize);
    const int64_t end = dest.GetPosition();
    PutBigEndian(header.data() + 4, static_cast<uint32_t>(adler));
    // Counted from start, because the container need not begin at the start of dest. dest must
    // therefore be seekable, and it is put back at the container's end so that later writes follow
    // it.
    dest.SetPosition(start + 4);
    dest.WriteBuffer(header.data() + 4, 4);
    dest.SetPosition(end);
}

std::string vezDecompressStream(TStream& source, TStream& dest)
{
    std::string name;
    // The size, signature, flags, length and CRC checks all run inside Unpack, ahead of the only
    // write to dest.
    const std::string data = Unpack(RestOf(source), name);
    dest.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    return name;
}

std::string vezDecompressBytes(const std::string& container)
{
    std::string name;
    return Unpack(container, name);
}

void vezDeflateStream(TStream& source, TStream& dest, TvezCompressionLevel level)
{
    TZCompressionStream deflater(dest, ZLevelOf(level));
    // A count of 0 asks for the whole source from its start, not for nothing.
    deflater.CopyFrom(source, 0);
    deflater.Finish();
}

void vezInflateStream(TStream& source, TStream& dest)
{
    // Rewinds first, unlike vezDecompressStream, which begins where source stands.
    source.SetPosition(0);
    const std::string data = ZDecompress(RestOf(source));
    dest.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}
