/*
 * Encodes a bitmap as a single-image GIF. EncodeGif fetches the picture as palette indexes, lays
 * out header, palette and extension blocks, and takes the compressed image data from GIFEncodeLZW.
 * There TLzwEncoder turns runs of indexes into codes of growing width, and its TCodeWriter packs
 * them into bytes and length-prefixed blocks. The bytes are complete in memory before a stream or
 * file is touched, so a failed encoding writes nothing.
 */
#include "report/output/export/vez_gif_writer.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"
#include "platform/gdi/picture_format.h"
#include "report/core/text/engine_resources.h"

#include <array>
#include <vector>

namespace {

constexpr int MinCodeSize = 8;
constexpr int ClearCode = 1 << MinCodeSize;
constexpr int EndCode = ClearCode + 1;
// 256 and 257 are taken by the clear and end codes, so the first run of pixels gets 258.
constexpr int FirstFreeCode = ClearCode + 2;
constexpr int MaxBits = 12;
// The largest code of 12 bits; the dictionary is cleared when it is used.
constexpr int MaxCode = (1 << MaxBits) - 1;
// A prime above 4096 entries with room to spare keeps probe runs short.
constexpr int HashSize = 5003;
// The longest sub-block the writer makes; a GIF allows 255.
constexpr size_t MaxBlock = 254;
constexpr char Comment[] = "ZazoZavodo";
constexpr int PaletteEntries = 256;
// The screen descriptor's packed byte: a global colour table of 256
// entries (size field 7), colour resolution 7, not sorted.
constexpr uint8_t ScreenFlags = 0xE7;

// Codes packed least significant bit first into bytes, the bytes into
// sub-blocks.
class TCodeWriter {
public:
    explicit TCodeWriter(std::string& out)
        : FOut(out)
    {
    }

    // New bits go above those still waiting. Code 256 in 9 bits sends the byte 0x00 and keeps one
    // bit set; code 5 in 9 bits then makes 11, sends 0x0B and keeps two zero bits. At most 7
    // waiting bits and 12 new ones meet, well within 32.
    void Put(int code, int bits)
    {
        FAccumulator |= static_cast<uint32_t>(code) << FBits;
        FBits += bits;
        while (FBits >= 8) {
            Byte(static_cast<uint8_t>(FAccumulator & 0xFF));
            FAccumulator >>= 8;
            FBits -= 8;
        }
    }

    // Pads the last bits with zeros to a full byte and sends the short last block. Without this
    // call the tail of the image would stay in the buffer.
    void Finish()
    {
        if (FBits > 0)
            Byte(static_cast<uint8_t>(FAccumulator & 0xFF));
        FAccumulator = 0;
        FBits = 0;
        FlushBlock();
    }

private:
    void Byte(uint8_t b)
    {
        FBlock[FBlockSize++] = b;
        // Flushing as soon as the block is full keeps the index above inside the array on the next
        // call.
        if (FBlockSize == MaxBlock)
            FlushBlock();
    }
    void FlushBlock()
    {
        // A block of length 0 marks the end of the image data in a GIF, so an empty one must not
        // be written here.
        if (FBlockSize == 0)
            return;
        FOut += static_cast<char>(FBlockSize);
        FOut.append(reinterpret_cast<const char*>(FBlock.data()), FBlockSize);
        FBlockSize = 0;
    }

    std::string& FOut;
    uint32_t FAccumulator { 0 };
    int FBits { 0 };
    std::array<uint8_t, MaxBlock> FBlock {};
    size_t FBlockSize { 0 };
};

// The encoder's state between codes: the code width, the next free code
// and the dictionary of (pixel << 12) + prefix keys.
class TLzwEncoder {
public:
    // Keys start at -1, not 0, because 0 is a real key: pixel 0 after prefix 0. One object serves
    // one Encode call, as width and next code are not set back at its start.
    explicit TLzwEncoder(std::string& out)
        : FWriter(out)
    {
        ClearTable();
    }

    // Extends the current run while the dictionary knows it, else writes the run's code, enters
    // the longer run and starts again from the last pixel. Pixels 7 7 7 give 256, 7, 258, 257: the
    // second 7 is new and becomes 258 (7 7), which the third pixel then matches.
    void Encode(const uint8_t* pixels, size_t count)
    {
        Output(ClearCode);
        if (count == 0) {
            Output(EndCode);
            FWriter.Finish();
            return;
        }
        int prefix = pixels[0];
        for (size_t n = 1; n < count; ++n) {
            const int c = pixels[n];
            // The prefix is below 4096 and fills the low 12 bits, so no two pairs share a key.
            const int32_t key = (c << MaxBits) + prefix;
            // Both operands are below 4096, so the first slot is at most 4095 and within the
            // table.
            int i = (c << 4) ^ prefix;
            if (FKeys[static_cast<size_t>(i)] == key) {
                prefix = FCodes[static_cast<size_t>(i)];
                continue;
            }
            if (FKeys[static_cast<size_t>(i)] >= 0) {
                // A step below a prime table size reaches each slot in turn. Slot 0 would give a
                // step of 5003 and stay where it is, hence 1.
                const int step = i == 0 ? 1 : HashSize - i;
                bool found = false;
                do {
                    i -= step;
                    if (i < 0)
                        i += HashSize;
                    if (FKeys[static_cast<size_t>(i)] == key) {
                        found = true;
                        break;
                    }
                } while (FKeys[static_cast<size_t>(i)] > 0);
                if (found) {
                    prefix = FCodes[static_cast<size_t>(i)];
                    continue;
                }
            }
            Output(prefix);
            if (FFreeCode <= MaxCode) {
                FKeys[static_cast<size_t>(i)] = key;
                FCodes[static_cast<size_t>(i)] = static_cast<uint16_t>(FFreeCode++);
            } else {
                // The dictionary is full. The flag is set before the clear code goes out, so that
                // code still has the old width and the codes after it start at 9 bits, as a
                // decoder expects.
                ClearTable();
                FFreeCode = FirstFreeCode;
                FClearFlag = true;
                Output(ClearCode);
            }
            prefix = c;
        }
        Output(prefix);
        Output(EndCode);
        FWriter.Finish();
    }

private:
    void ClearTable() { FKeys.fill(-1); }

    // Writes at the current width, then settles the width of the next code. Once 511 has been
    // assigned the next free code is 512, above the 9-bit limit of 511, so the next code takes 10
    // bits.
    void Output(int code)
    {
        FWriter.Put(code, FBits);
        if (FClearFlag) {
            FBits = MinCodeSize + 1;
            FMaxCode = (1 << FBits) - 1;
            FClearFlag = false;
        } else if (FFreeCode > FMaxCode) {
            ++FBits;
            // At 12 bits the last code is still written at 12 bits.
            FMaxCode = FBits == MaxBits ? MaxCode + 1 : (1 << FBits) - 1;
        }
    }

    TCodeWriter FWriter;
    std::array<int32_t, HashSize> FKeys {};
    std::array<uint16_t, HashSize> FCodes {};
    int FBits { MinCodeSize + 1 };
    int FMaxCode { (1 << (MinCodeSize + 1)) - 1 };
    int FFreeCode { FirstFreeCode };
    bool FClearFlag { false };
};

void U16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

std::string EncodeGif(TBitmap& bitmap)
{
    if (bitmap.Empty())
        throw EInvalidGraphic(vezResources().Get("ExpGifEmpty"));
    const TDibPixels dib = GetDibPixels(bitmap, 8);
    const auto width = static_cast<uint32_t>(dib.Width);
    const auto height = static_cast<uint32_t>(dib.AbsHeight());
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = dib.Row(static_cast<int>(y));
        // Copies the pixels alone, leaving out any padding at the end of a bitmap row.
        pixels.insert(pixels.end(), row, row + width);
    }

    std::string out = "GIF89a";
    U16(out, width);
    U16(out, height);
    out += static_cast<char>(ScreenFlags);
    out += '\0';
    out += '\0';
    for (int i = 0; i < PaletteEntries; ++i) {
        // The header promises 256 entries, so a shorter palette is filled up with black.
        const uint32_t c = static_cast<size_t>(i) < dib.Palette.size() ? dib.Palette[static_cast<size_t>(i)] : 0;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    out += "!\xF9\x04";
    // Zero bytes are appended by count because += on a literal stops at the first one.
    out.append(5, '\0');
    out += "!\xFE";
    out += static_cast<char>(sizeof Comment - 1);
    out.append(Comment, sizeof Comment - 1);
    out += '\0';
    out += ',';
    U16(out, 0);
    U16(out, 0);
    U16(out, width);
    U16(out, height);
    out += '\0';
    out += static_cast<char>(MinCodeSize);
    out += GIFEncodeLZW(pixels.data(), pixels.size());
    out += '\0';
    out += ';';
    return out;
}

}

std::string GIFEncodeLZW(const uint8_t* pixels, size_t count)
{
    std::string out;
    TLzwEncoder encoder(out);
    encoder.Encode(pixels, count);
    return out;
}

void GIFSaveToStream(TStream& stream, TBitmap& bitmap)
{
    // Encoded first, so the exception for an empty bitmap leaves the stream untouched.
    const std::string bytes = EncodeGif(bitmap);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void GIFSaveToFile(const std::string& fileName, TBitmap& bitmap) { WriteFileAtomic(fileName, EncodeGif(bitmap)); }
