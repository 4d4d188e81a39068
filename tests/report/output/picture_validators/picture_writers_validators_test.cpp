/*
 * Checks the TIFF and GIF writers at two levels: the exact bytes they emit, and the pixels that
 * independent readers get back. Small helpers at the top parse the output again without the
 * writers' help: Ifd turns a TIFF directory into a comparable map, while LzwCodes and LzwDecode
 * undo GIF compression in two stages. Pictures come from Pattern or from seeded noise, are encoded
 * in memory, and go through Written or GIFSaveToFile to a temporary folder when a command-line
 * tool or PIL has to open them.
 */
#include "report/output/export/vez_gif_writer.h"
#include "report/output/export/vez_tiff_writer.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"
#include "platform/gdi/picture_format.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

namespace {

// Each char goes through uint8_t first, because a signed char of 0x80 or more would otherwise set
// all the higher bits of the result. The low byte comes first.
uint32_t U16At(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8); }
uint32_t U32At(const std::string& b, size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

// One directory entry. Value holds the number itself or, when the data needs more than four bytes,
// its offset in the file. The defaulted equality lets whole maps be compared in one EXPECT_EQ.
struct TIfdEntry {
    uint32_t Type;
    uint32_t Count;
    uint32_t Value;
    bool operator==(const TIfdEntry&) const = default;
};

// The first IFD's entries by tag, SHORT values taken from their two bytes.
std::map<uint32_t, TIfdEntry> Ifd(const std::string& tiff)
{
    std::map<uint32_t, TIfdEntry> entries;
    const size_t at = U32At(tiff, 4);
    const uint32_t count = U16At(tiff, at);
    for (uint32_t i = 0; i < count; ++i) {
        // The directory is a two-byte count followed by twelve-byte entries: tag at 0, type at 2,
        // count at 4, value at 8.
        const size_t e = at + 2 + 12 * i;
        const uint32_t type = U16At(tiff, e + 2);
        const uint32_t n = U32At(tiff, e + 4);
        // Three SHORTs do not fit in the value field, so such an entry yields an offset, as tag
        // 258 does in the 24-bit test.
        entries[U16At(tiff, e)] = { type, n, type == 3 && n == 1 ? U16At(tiff, e + 8) : U32At(tiff, e + 8) };
    }
    EXPECT_EQ(U32At(tiff, at + 2 + 12 * count), 0u) << "next IFD";
    return entries;
}

// A picture of w x h with pixels of a few colours in a pattern.
std::unique_ptr<TBitmap> Pattern(int w, int h)
{
    auto pattern = std::make_unique<TBitmap>(w, h);
    TBitmap& bitmap = *pattern;
    const TColor colors[] = { clRed, clLime, clBlue, clYellow, clBlack, clWhite, clTeal, RGB(0x80, 0x40, 0x20) };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour changes every three columns and every two rows, so pixel (4, 3) takes
            // index 1 + 1 = 2, clBlue.
            bitmap.GetCanvas().GetBrush().SetColor(colors[(x / 3 + y / 2) % 8]);
            bitmap.GetCanvas().FillRect(Rect(x, y, x + 1, y + 1));
        }
    return pattern;
}

// The same pixels stored top row first.
TDibPixels TopDown(const TDibPixels& dib)
{
    TDibPixels flipped = dib;
    // The negative height marks top-down storage and has to be set before the copy, so that
    // flipped.Row(y) addresses the new layout. Using AbsHeight keeps it negative even if the input
    // was already top-down.
    flipped.Height = -dib.AbsHeight();
    for (int y = 0; y < dib.AbsHeight(); ++y)
        std::copy(dib.Row(y), dib.Row(y) + dib.RowBytes(), flipped.Row(y));
    return flipped;
}

std::string Written(const TTempFolder& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder.File(name);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // another program opens the path. Binary mode prevents newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A GIF's LZW codes read back, clears and the end code included.
std::vector<int> LzwCodes(const std::string& blocks)
{
    std::string data;
    // Joins the sub-blocks, each a length byte followed by that many bytes, because codes run
    // across block borders.
    for (size_t at = 0; at < blocks.size();) {
        const size_t n = static_cast<uint8_t>(blocks[at]);
        EXPECT_LE(n, 254u);
        data += blocks.substr(at + 1, n);
        at += n + 1;
    }
    std::vector<int> codes;
    uint32_t acc = 0;
    // Codes 0 to 255 are literal pixels, 256 clears and 257 ends, so the first free code is 258
    // and nine bits are needed from the start.
    int bits = 0, width = 9, next = 258;
    size_t at = 0;
    bool first = true;
    while (true) {
        while (bits < width && at < data.size()) {
            // Bits fill from the low end: a new byte goes above the bits still waiting.
            acc |= static_cast<uint32_t>(static_cast<uint8_t>(data[at++])) << bits;
            bits += 8;
        }
        // Data that runs out without an end code stops here, and the caller notices because the
        // last code is not 257.
        if (bits < width)
            break;
        const int code = static_cast<int>(acc & ((1u << width) - 1));
        acc >>= width;
        bits -= width;
        codes.push_back(code);
        if (code == 257)
            break;
        if (code == 256) {
            width = 9;
            next = 258;
            first = true;
            continue;
        }
        // Tracks how many codes a decoder would have defined. The first code after a clear defines
        // none, as it has no predecessor to extend.
        if (!first && next < 4096)
            ++next;
        first = false;
        // Width grows as soon as next reaches a power of two. From 258 it takes 254 additions to
        // reach 512, so the 255th code after a clear is the last of nine bits. At twelve bits it
        // stays put until the next clear.
        if (next == (1 << width) && width < 12)
            ++width;
    }
    return codes;
}

// The pixels of LZW codes, as a GIF reader decodes them.
std::vector<uint8_t> LzwDecode(const std::vector<int>& codes)
{
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        // Entries 256 and 257 are empty placeholders, so the first string added lands at index
        // 258.
        table.assign(258, {});
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = { static_cast<uint8_t>(i) };
    };
    reset();
    std::vector<uint8_t> out;
    std::vector<uint8_t> previous;
    for (int code : codes) {
        if (code == 256) {
            reset();
            previous.clear();
            continue;
        }
        if (code == 257)
            break;
        std::vector<uint8_t> entry;
        if (static_cast<size_t>(code) < table.size())
            entry = table[static_cast<size_t>(code)];
        else {
            // A code may name the string that is just about to be defined, which must be the
            // previous string plus its own first pixel. For pixels 7 7 7 the codes are 7 and 258:
            // the table still has 258 entries, so 258 becomes 7 7. This needs a previous string,
            // so a clear must be followed by a literal.
            entry = previous;
            entry.push_back(previous.front());
        }
        // Nothing is added after a clear, when previous is empty, or once all 4096 codes are
        // taken, which keeps the table in step with the width count in LzwCodes.
        if (!previous.empty() && table.size() < 4096) {
            std::vector<uint8_t> added = previous;
            added.push_back(entry.front());
            table.push_back(added);
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = entry;
    }
    return out;
}

}

TEST(TiffWriter, MonochromeAnd24BitPicturesCarryTheirIfdEntries)
{
    std::unique_ptr<TBitmap> pattern = Pattern(10, 3);
    TBitmap& bitmap = *pattern;
    bitmap.SetPixelFormat(pf1bit);
    const std::string mono = EncodeTiff(GetDibPixels(bitmap), 300);
    // Header, two eight-byte resolutions and ten characters of text come before the pixels, which
    // therefore start at 34.
    const uint32_t monoStrip = 8 + 8 + 8 + 10;
    EXPECT_EQ(mono.substr(0, 4), std::string("II\x2A\x00", 4));
    EXPECT_EQ(mono.substr(monoStrip - 10, 10), "ZazoZavodo");
    // Resolution is stored as a fraction, 3000 / 10 = 300.
    EXPECT_EQ(U32At(mono, 8), 3000u);
    EXPECT_EQ(U32At(mono, 12), 10u);
    // Two bytes a row, three rows, then four zero bytes, then the IFD.
    EXPECT_EQ(mono.substr(monoStrip + 6, 4), std::string(4, '\0'));
    EXPECT_EQ(U32At(mono, 4), monoStrip + 10);
    const std::map<uint32_t, TIfdEntry> monoIfd {
        { 254, { 4, 1, 0 } }, { 256, { 3, 1, 10 } }, { 257, { 3, 1, 3 } }, { 258, { 3, 1, 1 } },
        { 259, { 3, 1, 1 } }, { 262, { 3, 1, 1 } }, { 273, { 4, 1, monoStrip } }, { 277, { 3, 1, 1 } },
        { 278, { 4, 1, 3 } }, { 279, { 4, 1, 6 } }, { 282, { 5, 1, 8 } }, { 283, { 5, 1, 16 } },
        { 296, { 3, 1, 2 } }, { 305, { 2, 10, 24 } },
    };
    EXPECT_EQ(Ifd(mono), monoIfd);

    bitmap.SetPixelFormat(pf24bit);
    const std::string rgb = EncodeTiff(GetDibPixels(bitmap), 96);
    // Six more bytes than before: three bits-per-sample SHORTs at offset 24 push the text to 30
    // and the pixels to 40.
    const uint32_t rgbStrip = 8 + 8 + 8 + 6 + 10;
    EXPECT_EQ(U32At(rgb, 8), 960u);
    EXPECT_EQ(U16At(rgb, 24), 8u);
    EXPECT_EQ(U16At(rgb, 28), 8u);
    // The strip is 10 x 3 x 3 = 90 bytes, so rows carry no padding, unlike DIB rows, which would
    // take 32 bytes each.
    const std::map<uint32_t, TIfdEntry> rgbIfd {
        { 254, { 4, 1, 0 } }, { 256, { 3, 1, 10 } }, { 257, { 3, 1, 3 } }, { 258, { 3, 3, 24 } },
        { 259, { 3, 1, 1 } }, { 262, { 3, 1, 2 } }, { 273, { 4, 1, rgbStrip } }, { 277, { 3, 1, 3 } },
        { 278, { 4, 1, 3 } }, { 279, { 4, 1, 90 } }, { 282, { 5, 1, 8 } }, { 283, { 5, 1, 16 } },
        { 284, { 3, 1, 1 } }, { 296, { 3, 1, 2 } }, { 305, { 2, 10, 30 } },
    };
    EXPECT_EQ(Ifd(rgb), rgbIfd);
    // Here the directory follows the pixels directly, without the four zero bytes of the one-bit
    // case.
    EXPECT_EQ(U32At(rgb, 4), rgbStrip + 90);

    TTempFolder folder;
    const std::string monoInfo = CommandOutput("tiffinfo '" + Written(folder, "mono.tif", mono) + "'");
    EXPECT_NE(monoInfo.find("Image Width: 10 Image Length: 3"), std::string::npos) << monoInfo;
    EXPECT_NE(monoInfo.find("min-is-black"), std::string::npos) << monoInfo;
    EXPECT_NE(monoInfo.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << monoInfo;
    EXPECT_NE(monoInfo.find("Software: ZazoZavodo"), std::string::npos) << monoInfo;
    const std::string rgbInfo = CommandOutput("tiffinfo '" + Written(folder, "rgb.tif", rgb) + "'");
    EXPECT_NE(rgbInfo.find("RGB color"), std::string::npos) << rgbInfo;
    EXPECT_NE(rgbInfo.find("Samples/Pixel: 3"), std::string::npos) << rgbInfo;
    EXPECT_NE(rgbInfo.find("Bits/Sample: 8"), std::string::npos) << rgbInfo;
}

TEST(TiffWriter, EveryDepthReadsBackTopRowFirstWhicheverWayItWasStored)
{
    TTempFolder folder;
    // A width of 13 leaves a partly filled last byte in one-bit and four-bit rows, and padding in
    // 24-bit DIB rows.
    std::unique_ptr<TBitmap> pattern = Pattern(13, 5);
    TBitmap& bitmap = *pattern;
    for (int bitCount : { 1, 4, 8, 16, 24, 32 })
        for (bool topDown : { false, true }) {
            SCOPED_TRACE(std::to_string(bitCount) + (topDown ? " top-down" : " bottom-up"));
            TDibPixels dib = GetDibPixels(bitmap, bitCount);
            if (topDown)
                dib = TopDown(dib);
            const std::string tiff = EncodeTiff(dib, 96);
            const std::map<uint32_t, TIfdEntry> ifd = Ifd(tiff);
            EXPECT_EQ(ifd.size(), bitCount == 1 ? 14u : 15u);
            // The height must come out positive for top-down input too, where the DIB's own Height
            // is -5.
            EXPECT_EQ(ifd.at(257).Value, 5u);
            EXPECT_EQ(ifd.at(278).Value, 5u);
            const TRgbPicture read = DecodedByPil(Written(folder, "p.tif", tiff));
            ASSERT_EQ(read.Format, "TIFF");
            // Four-bit rows are cut to a multiple of four pixels.
            const int width = bitCount == 4 ? 12 : 13;
            ASSERT_EQ(read.Width, width);
            ASSERT_EQ(read.Height, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x) {
                    // The expected colour comes from the DIB given to the writer, so colours lost
                    // in reducing the depth do not count as errors.
                    uint32_t want = DibColor(dib, x, y);
                    if (bitCount == 16) {
                        // Five bits widen to v x 8 + 7.
                        auto widen = [](uint32_t c, int shift) { return (((c >> shift) & 0xFF) >> 3) * 8 + 7; };
                        // For example 0x80 becomes 16 x 8 + 7 = 135, and black reads back as 7 in
                        // each channel.
                        want = (widen(want, 16) << 16) | (widen(want, 8) << 8) | widen(want, 0);
                    }
                    ASSERT_EQ(read.At(x, y), want) << x << "," << y;
                }
        }
    // An empty picture writes nothing and does not throw, whereas the GIF writer refuses it.
    TBitmap empty;
    TMemoryStream nothing;
    SaveTiffToStream(nothing, empty, 96);
    EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(GifWriter, AOnePixelPictureIsTheClearThePixelAndTheEndCode)
{
    TBitmap bitmap(1, 1);
    bitmap.GetCanvas().GetBrush().SetColor(RGB(0x12, 0x34, 0x56));
    bitmap.GetCanvas().FillRect(Rect(0, 0, 1, 1));
    TMemoryStream stream;
    GIFSaveToStream(stream, bitmap);
    // Explicit lengths keep the embedded zero bytes, which would otherwise end the string early.
    std::string want = std::string("GIF89a\x01\x00\x01\x00\xE7\x00\x00", 13);
    // The only colour takes entry 0 and the other 255 entries are zero, 768 bytes in all.
    want += std::string("\x12\x34\x56", 3) + std::string(255 * 3, '\0');
    want += std::string("!\xF9\x04\x00\x00\x00\x00\x00", 8);
    want += std::string("!\xFE\x0AZazoZavodo\x00", 14);
    want += std::string(",\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    // Codes 256, 0 and 257 of nine bits each: 27 bits in four bytes.
    want += std::string("\x08\x04\x00\x01\x04\x04\x00;", 8);
    // Packed low bits first, the three codes make 0x04040100, stored as 00 01 04 04, the same
    // bytes giftext must print below.
    EXPECT_EQ(stream.Bytes(), want);

    TTempFolder folder;
    const std::string path = folder.File("one.gif");
    GIFSaveToFile(path, bitmap);
    const std::string info = CommandOutput("giftext -e '" + path + "'");
    EXPECT_NE(info.find("Width = 1, Height = 1"), std::string::npos) << info;
    EXPECT_NE(info.find("GIF89 comment"), std::string::npos) << info;
    EXPECT_NE(info.find("00000h:   00h 01h 04h 04h"), std::string::npos) << info;
    EXPECT_NE(info.find("GIF file terminated normally"), std::string::npos) << info;
    const TRgbPicture read = DecodedByPil(path);
    ASSERT_EQ(read.Format, "GIF");
    EXPECT_EQ(read.Pixels, std::vector<uint32_t> { 0x123456 });
}

TEST(GifWriter, ALongStreamClearsItsDictionaryAndDecodesToItsPixels)
{
    // Noise: nearly every pair of pixels is a new string, so the 4096
    // codes run out many times.
    std::vector<uint8_t> pixels(200 * 150);
    uint32_t state = 12345;
    for (uint8_t& p : pixels) {
        // Unsigned overflow wraps by definition and the seed is fixed, so each run sees the same
        // noise. The top byte is used because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        p = static_cast<uint8_t>(state >> 24);
    }
    const std::vector<int> codes = LzwCodes(GIFEncodeLZW(pixels.data(), pixels.size()));
    // One clear opens the stream, as in the one-pixel test, so more than three means the
    // dictionary was refilled at least three times.
    EXPECT_GT(std::count(codes.begin(), codes.end(), 256), 3);
    ASSERT_EQ(codes.back(), 257);
    EXPECT_EQ(LzwDecode(codes), pixels);

    // The same noise as a picture of 256 greys, read by another decoder.
    TBitmap bitmap(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const int v = pixels[static_cast<size_t>(y * 200 + x)];
            // Greys number at most 256, so they fit a GIF palette exactly and no pixel may differ.
            bitmap.GetCanvas().GetBrush().SetColor(RGB(v, v, v));
            bitmap.GetCanvas().FillRect(Rect(x, y, x + 1, y + 1));
        }
    TTempFolder folder;
    const std::string path = folder.File("noise.gif");
    GIFSaveToFile(path, bitmap);
    const TRgbPicture read = DecodedByPil(path);
    ASSERT_EQ(read.Format, "GIF");
    EXPECT_EQ(Compare(read, FromBitmap(bitmap)).Differing, 0u);
}

TEST(GifWriter, AnEmptyPictureIsRefusedAndNoFileIsLeft)
{
    TBitmap empty;
    TMemoryStream stream;
    EXPECT_THROW(GIFSaveToStream(stream, empty), EInvalidGraphic);
    // The refusal has to come before the first byte is written.
    EXPECT_EQ(stream.GetSize(), 0);
    TTempFolder folder;
    EXPECT_THROW(GIFSaveToFile(folder.File("empty.gif"), empty), EInvalidGraphic);
    EXPECT_FALSE(std::filesystem::exists(folder.File("empty.gif")));
}
