#include "platform/gdi/metafile_drawing.h"

#include "platform/gdi/picture_bytes.h"

#include <cmath>
#include <cstring>

// A metafile as this system stores it, numbers little-endian, floats IEEE
// single precision:
//
//   magic    8 bytes "VZDRAW\r\n"
//   version  u16 = 1
//   width    u32, height u32: the frame in pixels, each 1..MaxDrawingSide
//   count    u32: the commands that follow, each op:u8 and its fields:
//     1 fill    colour:u32 (ARGB) style:u8 (Qt brush style 1..14)
//               background:u32 flags:u8 (1 antialias, 2 winding rule,
//               4 opaque background) path
//     2 stroke  colour:u32 width:f32 style:u8 (Qt pen style 1..5)
//               cap:u8 (0 flat, 1 square, 2 round) join:u8 (0 miter,
//               1 bevel, 2 round) flags:u8 (1 antialias, 2 cosmetic) path
//     3 image   x y w h:f32 width:u32 height:u32, then width × height
//               pixels:u32 (ARGB, premultiplied), row by row
//     4 clip    on:u8, then when on x y w h:f32
//     5 mode    mode:u8 (0 over, 1 invert, 2 xor, 3 not-xor)
//     6 text    colour:u32 flags:u8 (1 italic, 2 right to left)
//               weight:u16 (1..1000) size:f32 (pixels, above 0 and at
//               most MaxDrawingSide) m11 m12 m21 m22 dx dy:f32 (the run's
//               base line starts at (dx, dy), turned and scaled by the
//               rest) family:u16 count and that many bytes of UTF-8 (at
//               most MaxFamilyBytes; none: the default face) text:u32
//               count and that many bytes of UTF-8
//   path     count:u32, then count × (type:u8 x:f32 y:f32): 0 move to,
//            1 line to, 2 a curve's first control point, always followed
//            by its second control point and its end point as type 3.

namespace {

constexpr std::string_view DrawingMagic("VZDRAW\r\n", 8);
constexpr uint16_t DrawingVersion = 1;
constexpr size_t HeaderSize = 8 + 2 + 4 + 4 + 4;
constexpr size_t FrameOffset = 10;
// The smallest command (a mode) and path element, for checking counts
// against the bytes there are before anything is made for them.
constexpr size_t MinCommandBytes = 2;
constexpr size_t PathElementBytes = 9;

constexpr uint8_t FlagAntialias = 1;
constexpr uint8_t FlagWinding = 2;
constexpr uint8_t FlagOpaque = 4;
constexpr uint8_t FlagCosmetic = 2;

class TMetafileReader final {
public:
    explicit TMetafileReader(std::string_view bytes)
        : FBytes(bytes, "metafile")
    {
    }
    size_t Left() const { return FBytes.Size() - FAt; }
    uint8_t U8() { return FBytes.U8(Step(1)); }
    uint16_t U16()
    {
        const uint8_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    uint32_t U32() { return FBytes.U32(Step(4)); }
    float F32(float low, float high, const char* what)
    {
        uint32_t bits = U32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value) || value < low || value > high)
            FBytes.Fail("metafile has a " + std::string(what) + " out of range");
        return value;
    }
    float Coordinate() { return F32(-MaxDrawingCoordinate, MaxDrawingCoordinate, "coordinate"); }
    uint8_t Enum(uint8_t low, uint8_t high, const char* what)
    {
        uint8_t value = U8();
        if (value < low || value > high)
            FBytes.Fail("metafile has an unknown " + std::string(what) + " (" + std::to_string(value) + ")");
        return value;
    }
    QColor Color() { return QColor::fromRgba(U32()); }
    std::string_view Slice(size_t count)
    {
        FBytes.Need(FAt, count);
        std::string_view s = FBytes.Slice(FAt, count);
        FAt += count;
        return s;
    }
    [[noreturn]] void Fail(const std::string& message) const { FBytes.Fail(message); }

private:
    size_t Step(size_t count)
    {
        FBytes.Need(FAt, count);
        size_t at = FAt;
        FAt += count;
        return at;
    }

    TPictureBytes FBytes;
    size_t FAt { 0 };
};

QPainterPath ReadPath(TMetafileReader& r)
{
    const uint32_t count = r.U32();
    if (count > r.Left() / PathElementBytes)
        r.Fail("metafile path claims " + std::to_string(count) + " points, more than its bytes hold");
    QPainterPath path;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t type = r.Enum(0, 2, "path element");
        const float x = r.Coordinate();
        const float y = r.Coordinate();
        if (type == 0) {
            path.moveTo(x, y);
        } else if (type == 1) {
            path.lineTo(x, y);
        } else {
            if (count - i < 3)
                r.Fail("metafile path ends inside a curve");
            QPointF c[2];
            for (QPointF& p : c) {
                if (r.U8() != 3)
                    r.Fail("metafile curve lacks its control points");
                const float cx = r.Coordinate();
                p = QPointF(cx, r.Coordinate());
            }
            path.cubicTo(QPointF(x, y), c[0], c[1]);
            i += 2;
        }
    }
    return path;
}

void ReadText(TMetafileReader& r, TDrawCommand& c)
{
    c.Color = r.Color();
    const uint8_t flags = r.U8();
    if (flags & ~(FlagTextItalic | FlagTextRightToLeft))
        r.Fail("metafile text has unknown flags (" + std::to_string(flags) + ")");
    c.Italic = flags & FlagTextItalic;
    c.RightToLeft = flags & FlagTextRightToLeft;
    c.Weight = r.U16();
    if (c.Weight < 1 || c.Weight > MaxTextWeight)
        r.Fail("metafile text has a weight out of range (" + std::to_string(c.Weight) + ")");
    c.PixelSize = r.F32(0, MaxDrawingSide, "text size");
    if (!(c.PixelSize > 0))
        r.Fail("metafile text has a text size out of range");
    qreal m[6];
    for (qreal& v : m)
        v = r.Coordinate();
    c.Matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    const uint16_t familyBytes = r.U16();
    if (familyBytes > MaxFamilyBytes)
        r.Fail("metafile text names a face of " + std::to_string(familyBytes) + " bytes");
    const std::string_view family = r.Slice(familyBytes);
    c.Family = QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size()));
    const uint32_t textBytes = r.U32();
    if (textBytes > r.Left())
        r.Fail("truncated metafile");
    const std::string_view text = r.Slice(textBytes);
    c.Text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ReadCommand(TMetafileReader& r, TDrawCommand& c)
{
    c.Op = static_cast<TDrawOp>(r.Enum(1, 6, "command"));
    switch (c.Op) {
    case TDrawOp::Fill: {
        c.Color = r.Color();
        c.BrushStyle = r.Enum(1, 14, "brush style");
        c.Background = r.Color();
        const uint8_t flags = r.U8();
        c.Antialias = flags & FlagAntialias;
        c.Opaque = flags & FlagOpaque;
        c.Path = ReadPath(r);
        c.Path.setFillRule(flags & FlagWinding ? Qt::WindingFill : Qt::OddEvenFill);
        break;
    }
    case TDrawOp::Stroke: {
        c.Color = r.Color();
        c.Width = r.F32(0, MaxDrawingCoordinate, "pen width");
        c.PenStyle = r.Enum(1, 5, "pen style");
        c.Cap = r.Enum(0, 2, "line end");
        c.Join = r.Enum(0, 2, "line join");
        const uint8_t flags = r.U8();
        c.Antialias = flags & FlagAntialias;
        c.Cosmetic = flags & FlagCosmetic;
        c.Path = ReadPath(r);
        break;
    }
    case TDrawOp::Image: {
        const float x = r.Coordinate(), y = r.Coordinate(), w = r.Coordinate(), h = r.Coordinate();
        c.Rect = QRectF(x, y, w, h);
        const uint32_t width = r.U32();
        const uint32_t height = r.U32();
        CheckPictureSize(width, height, "metafile image");
        const uint64_t bytes = uint64_t { width } * height * 4;
        if (bytes > r.Left())
            r.Fail("truncated metafile");
        std::string_view pixels = r.Slice(static_cast<size_t>(bytes));
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            r.Fail("metafile image of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be made");
        for (uint32_t row = 0; row < height; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
            const char* from = pixels.data() + size_t { row } * width * 4;
            for (uint32_t col = 0; col < width; ++col, from += 4)
                line[col] = static_cast<uint8_t>(from[0]) | static_cast<uint32_t>(static_cast<uint8_t>(from[1])) << 8
                    | static_cast<uint32_t>(static_cast<uint8_t>(from[2])) << 16
                    | static_cast<uint32_t>(static_cast<uint8_t>(from[3])) << 24;
        }
        c.Picture = std::move(image);
        break;
    }
    case TDrawOp::Clip:
        c.ClipOn = r.Enum(0, 1, "clip switch") == 1;
        if (c.ClipOn) {
            const float x = r.Coordinate(), y = r.Coordinate(), w = r.Coordinate(), h = r.Coordinate();
            c.Rect = QRectF(x, y, w, h);
        }
        break;
    case TDrawOp::Mode: c.Mode = r.Enum(0, 3, "drawing mode"); break;
    case TDrawOp::Text: ReadText(r, c); break;
    }
}

}

bool IsDrawing(std::string_view bytes) { return bytes.substr(0, DrawingMagic.size()) == DrawingMagic; }

std::unique_ptr<TDrawing> ReadDrawing(std::string_view bytes)
{
    if (!IsDrawing(bytes))
        throw EInvalidGraphic("not a metafile of this program");
    TMetafileReader r(bytes);
    r.Slice(DrawingMagic.size());
    const uint32_t version = r.U8() | uint32_t { r.U8() } << 8;
    if (version != DrawingVersion)
        r.Fail("metafile of version " + std::to_string(version) + ", this program reads version "
            + std::to_string(DrawingVersion));
    auto drawing = std::make_unique<TDrawing>();
    const uint32_t width = r.U32();
    const uint32_t height = r.U32();
    if (width < 1 || height < 1 || width > MaxDrawingSide || height > MaxDrawingSide)
        r.Fail("metafile frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    drawing->Frame = TSize { static_cast<int>(width), static_cast<int>(height) };
    const uint32_t count = r.U32();
    if (count > r.Left() / MinCommandBytes)
        r.Fail("metafile claims " + std::to_string(count) + " commands, more than its bytes hold");
    drawing->Commands.resize(count);
    for (TDrawCommand& c : drawing->Commands)
        ReadCommand(r, c);
    if (r.Left() != 0)
        r.Fail("metafile has " + std::to_string(r.Left()) + " bytes after its last command");
    return drawing;
}

void SetDrawingFrame(std::string& bytes, TSize frame)
{
    if (bytes.size() < HeaderSize)
        return;
    for (int i = 0; i < 4; ++i) {
        bytes[FrameOffset + i] = static_cast<char>(static_cast<uint32_t>(frame.cx) >> (8 * i));
        bytes[FrameOffset + 4 + i] = static_cast<char>(static_cast<uint32_t>(frame.cy) >> (8 * i));
    }
}
