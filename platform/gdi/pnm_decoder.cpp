#include "platform/gdi/dib.h"
#include "platform/gdi/picture_decoders.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The portable pixel maps that programs write as text or bytes:
//   "P1" w h            then w x h digits, 1 black, 0 white (text)
//   "P2" / "P3" w h max then 1 or 3 numbers a pixel (text)
//   "P4" w h            then rows of w bits, padded to a byte
//   "P5" / "P6" w h max then 1 or 3 samples a pixel, 2 bytes each when
//                       max > 255 (big-endian)
// Fields are separated by blanks; "#" starts a comment to the end of the
// line. The single blank after the header's last field precedes binary data.
constexpr int64_t MaxSampleValue = 65535;

class TPnmReader final {
public:
    explicit TPnmReader(std::string_view bytes)
        : FBytes(bytes, "portable pixel map")
    {
    }

    const TPictureBytes& Bytes() const { return FBytes; }
    size_t Position() const { return FPos; }
    void Skip(size_t count) { FPos += count; }

    void SkipBlanks()
    {
        while (FPos < FBytes.Size()) {
            char c = static_cast<char>(FBytes.U8(FPos));
            if (c == '#') {
                while (FPos < FBytes.Size() && FBytes.U8(FPos) != '\n')
                    ++FPos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++FPos;
            } else {
                return;
            }
        }
    }

    // A decimal number of at most `digits` digits (1 for a text bitmap's
    // pixels, which may stand without blanks between them).
    int64_t Number(int64_t max, int digits = 10)
    {
        SkipBlanks();
        int64_t value = 0;
        int count = 0;
        while (count < digits && FPos < FBytes.Size() && std::isdigit(FBytes.U8(FPos))) {
            value = value * 10 + (FBytes.U8(FPos++) - '0');
            ++count;
        }
        if (count == 0)
            FBytes.Fail(FPos >= FBytes.Size() ? "truncated portable pixel map" : "portable pixel map has a bad number at offset " + std::to_string(FPos));
        if (value > max)
            FBytes.Fail("portable pixel map has " + std::to_string(value) + " at offset " + std::to_string(FPos)
                + ", above its " + std::to_string(max));
        return value;
    }

private:
    TPictureBytes FBytes;
    size_t FPos { 2 };
};

}

QImage DecodePortableAnymap(std::string_view bytes)
{
    TPnmReader r(bytes);
    const TPictureBytes& b = r.Bytes();
    if (b.Size() < 3 || b.U8(0) != 'P' || b.U8(1) < '1' || b.U8(1) > '6')
        b.Fail("not a portable pixel map");
    const int kind = b.U8(1) - '0';
    const bool text = kind <= 3;
    const int samples = kind == 3 || kind == 6 ? 3 : 1;
    int64_t width = r.Number(MaxPicturePixels);
    int64_t height = r.Number(MaxPicturePixels);
    int64_t max = kind == 1 || kind == 4 ? 1 : r.Number(MaxSampleValue);
    if (max == 0)
        b.Fail("portable pixel map has a largest sample of 0");
    CheckPictureSize(width, height, "portable pixel map");
    if (!text)
        r.Skip(1);
    // Each sample takes a byte at least (a digit, or binary), so the data
    // must be there before the picture is allocated.
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t need = kind == 4 ? (static_cast<uint64_t>(width) + 7) / 8 * static_cast<uint64_t>(height)
                              : pixels * samples * (!text && max > 255 ? 2 : 1);
    if (!b.Has(r.Position(), need))
        b.Fail("truncated portable pixel map: " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels need " + std::to_string(need) + " bytes");
    QImage image = AllocatePicture(width, height, QImage::Format_RGB32);
    auto sample = [&]() -> int {
        int64_t v;
        if (text) {
            v = r.Number(max, kind == 1 ? 1 : 10);
        } else if (max > 255) {
            v = std::min<int64_t>(max, b.U8(r.Position()) << 8 | b.U8(r.Position() + 1));
            r.Skip(2);
        } else {
            v = std::min<int64_t>(max, b.U8(r.Position()));
            r.Skip(1);
        }
        return static_cast<int>(v * 255 / max);
    };
    for (int64_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        size_t rowAt = r.Position();
        for (int64_t x = 0; x < width; ++x) {
            if (kind == 4) {
                out[x] = (b.U8(rowAt + x / 8) >> (7 - x % 8)) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            } else if (kind == 1) {
                out[x] = sample() ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            } else if (samples == 1) {
                int v = sample();
                out[x] = qRgb(v, v, v);
            } else {
                int red = sample();
                int green = sample();
                out[x] = qRgb(red, green, sample());
            }
        }
        if (kind == 4)
            r.Skip(static_cast<size_t>((width + 7) / 8));
    }
    return image;
}
