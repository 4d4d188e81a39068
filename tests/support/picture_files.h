#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Small picture files built byte by byte, so that each header field a test
// forges is named where it is set.

inline void PutU16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutU32(std::string& s, uint32_t v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

inline void SetU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bitmap information header (40 bytes).
inline std::string InfoHeader(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours = 0)
{
    std::string s;
    PutU32(s, 40);
    PutU32(s, static_cast<uint32_t>(width));
    PutU32(s, static_cast<uint32_t>(height));
    PutU16(s, 1);
    PutU16(s, bits);
    PutU32(s, compression);
    PutU32(s, 0);
    PutU32(s, 2835);
    PutU32(s, 2835);
    PutU32(s, colours);
    PutU32(s, 0);
    return s;
}

// A ".bmp" file of the header, colour table and pixel bytes.
inline std::string BitmapFile(const std::string& header, const std::string& colours, const std::string& pixels)
{
    std::string s = "BM";
    PutU32(s, static_cast<uint32_t>(14 + header.size() + colours.size() + pixels.size()));
    PutU32(s, 0);
    PutU32(s, static_cast<uint32_t>(14 + header.size() + colours.size()));
    return s + header + colours + pixels;
}

// A 24-bit bitmap, bottom-up, of rows given top first as 0xRRGGBB.
inline std::string Bitmap24(const std::vector<std::vector<uint32_t>>& rows)
{
    int width = static_cast<int>(rows.front().size());
    std::string pixels;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        std::string line;
        for (uint32_t c : *row) {
            line += static_cast<char>(c & 0xFF);
            line += static_cast<char>((c >> 8) & 0xFF);
            line += static_cast<char>((c >> 16) & 0xFF);
        }
        line.resize((line.size() + 3) / 4 * 4, '\0');
        pixels += line;
    }
    return BitmapFile(InfoHeader(width, static_cast<int32_t>(rows.size()), 24, 0), {}, pixels);
}

inline std::string Colours(std::initializer_list<uint32_t> rgb)
{
    std::string s;
    for (uint32_t c : rgb) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>((c >> 8) & 0xFF);
        s += static_cast<char>((c >> 16) & 0xFF);
        s += '\0';
    }
    return s;
}

// A placeable metafile of `width` x `height` units at `inch` units to the
// inch, with one record (set background mode) and the end record.
inline std::string PlaceableMetafile(int width, int height, int inch = 96)
{
    std::string s;
    PutU32(s, 0x9AC6CDD7);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, static_cast<unsigned>(width));
    PutU16(s, static_cast<unsigned>(height));
    PutU16(s, static_cast<unsigned>(inch));
    PutU32(s, 0);
    unsigned sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<uint8_t>(s[i]) | static_cast<uint8_t>(s[i + 1]) << 8;
    PutU16(s, sum);
    // The metafile header: on disk, 9 words, version 3, 9 + 4 + 3 words.
    PutU16(s, 1);
    PutU16(s, 9);
    PutU16(s, 0x300);
    PutU32(s, 9 + 4 + 3);
    PutU16(s, 0);
    PutU32(s, 4);
    PutU16(s, 0);
    PutU32(s, 4); // set background mode: transparent
    PutU16(s, 0x0102);
    PutU16(s, 1);
    PutU32(s, 3); // the end
    PutU16(s, 0);
    return s;
}

// An enhanced metafile whose frame is width x height hundredths of a
// millimetre: the header record and the end record.
inline std::string EnhancedMetafile(int width, int height)
{
    std::string s;
    PutU32(s, 1); // header
    PutU32(s, 88);
    for (int v : { 0, 0, width * 96 / 2540, height * 96 / 2540 }) // bounds, device pixels
        PutU32(s, static_cast<uint32_t>(v));
    for (int v : { 0, 0, width, height }) // frame
        PutU32(s, static_cast<uint32_t>(v));
    PutU32(s, 0x464D4520);
    PutU32(s, 0x10000);
    PutU32(s, 88 + 20); // bytes
    PutU32(s, 2); // records
    PutU16(s, 1);
    PutU16(s, 0);
    PutU32(s, 0);
    PutU32(s, 0);
    PutU32(s, 0);
    for (int v : { 1024, 768, 320, 240 }) // device size in pixels and millimetres
        PutU32(s, static_cast<uint32_t>(v));
    PutU32(s, 14); // end
    PutU32(s, 20);
    PutU32(s, 0);
    PutU32(s, 16);
    PutU32(s, 20);
    return s;
}

// One picture of an icon file: a bitmap header of double height, the
// colours, the pixel rows and the transparency mask's rows.
struct TIconImage {
    int Width;
    int Height;
    std::string Data;
};

inline std::string IconFile(const std::vector<TIconImage>& images, unsigned type = 1)
{
    std::string s;
    PutU16(s, 0);
    PutU16(s, type);
    PutU16(s, static_cast<unsigned>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        s += static_cast<char>(image.Width & 0xFF);
        s += static_cast<char>(image.Height & 0xFF);
        s += '\0';
        s += '\0';
        PutU16(s, 1);
        PutU16(s, 32);
        PutU32(s, static_cast<uint32_t>(image.Data.size()));
        PutU32(s, offset);
        offset += static_cast<uint32_t>(image.Data.size());
    }
    for (const auto& image : images)
        s += image.Data;
    return s;
}

// A 1-bit icon picture: colour 1 everywhere, the mask see-through on the
// left half.
inline TIconImage MonoIconImage(int size, uint32_t colour)
{
    std::string data = InfoHeader(size, size * 2, 1, 0, 2) + Colours({ 0x000000, colour });
    int rowBytes = (size + 31) / 32 * 4;
    data += std::string(static_cast<size_t>(rowBytes * size), '\xFF');
    for (int y = 0; y < size; ++y) {
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < size / 2; ++x)
            row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        data += row;
    }
    return TIconImage { size, size, data };
}
