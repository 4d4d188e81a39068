/*
 * Turns what a QPainter draws into the bytes of a stored drawing. The painter draws on a device
 * whose engine keeps the pen, brush, background and transform as they change, and appends each
 * fill, stroke, picture, text run, clip box and mode to a writer it shares with the device. The
 * writer collects the command bytes, their count and the farthest right and bottom reached, and
 * puts the header in front of them when asked for the result. That result holds what was recorded
 * up to then, so painting has to come first. Coordinates are stored in device pixels, so a reader
 * needs no transform except for text.
 */
#include "platform/gdi/metafile_drawing.h"

#include <QPaintDevice>
#include <QFont>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The resolution drawings are measured at: the screen's.
constexpr int DrawingDpi = 96;

// The commands of the stored form (metafile_format.cpp) as they are made.
class TDrawingWriter final {
public:
    void U8(uint8_t v) { FOut.push_back(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    // Low byte first whatever the machine's own order is: 0x01020304 goes out as 04 03 02 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The limit is applied while the value is still a double, as a double too large for a float
    // has no defined conversion.
    void F32(double v)
    {
        // What the reader refuses is never written: a drawing far outside
        // any frame is kept at the limit.
        float f = std::isfinite(v) ? static_cast<float>(std::clamp(v, -double { MaxDrawingCoordinate },
                                         double { MaxDrawingCoordinate }))
                                   : 0.0f;
        uint32_t bits = 0;
        // The bits are copied because reading a float through an integer pointer is undefined in
        // C++.
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    // Qt keeps a curve as one CurveTo element and two data elements, which come out as types 2, 3,
    // 3, the order ReadPath insists on. The count is of elements, not of curves: a move and one
    // curve make 4.
    void Path(const QPainterPath& path)
    {
        U32(static_cast<uint32_t>(path.elementCount()));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            U8(e.type == QPainterPath::MoveToElement ? 0 : e.type == QPainterPath::LineToElement ? 1
                    : e.type == QPainterPath::CurveToElement                                    ? 2
                                                                                                : 3);
            F32(e.x);
            F32(e.y);
            // Control points count towards the extent too, so a frame taken from the drawing can
            // be larger than the curve itself.
            Extend(e.x, e.y);
        }
    }
    // count:u16 or u32, then the text's UTF-8 bytes.
    void Text16(const QByteArray& bytes)
    {
        // Only 16 bits of the length are kept, so the caller must bound the text; drawTextItem
        // does so with MaxFamilyBytes.
        U16(static_cast<uint16_t>(bytes.size()));
        FOut.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    void Text32(const QByteArray& bytes)
    {
        U32(static_cast<uint32_t>(bytes.size()));
        FOut.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    // Each command has to start here, since the count in the header tells ReadDrawing how many to
    // read. The fields must follow in the order ReadCommand takes them, as nothing in the bytes
    // marks where a command ends.
    void Begin(TDrawOp op)
    {
        U8(static_cast<uint8_t>(op));
        ++FCount;
    }
    void Extend(double x, double y)
    {
        // One infinite coordinate would otherwise fix the extent at infinity for good. Both sides
        // start at 0 and only grow, so what lies left of or above the origin adds nothing.
        if (std::isfinite(x) && std::isfinite(y)) {
            FRight = std::max(FRight, x);
            FBottom = std::max(FBottom, y);
        }
    }
    // Header and commands, the frame given or else the extent drawn.
    std::string Finish(TSize frame) const
    {
        // A side that is 0 or less is taken from the drawing, each side on its own: an extent of
        // 120.3 gives 121 pixels. The lower limit of 1 lets an empty drawing pass ReadDrawing,
        // which refuses a frame without a side.
        auto side = [](int given, double extent) {
            double v = given > 0 ? given : std::ceil(extent);
            return static_cast<uint32_t>(std::clamp(v, 1.0, double { MaxDrawingSide }));
        };
        // The header is made by a second writer, so the commands stay as they are and the result
        // can be asked for again.
        TDrawingWriter head;
        head.FOut = std::string("VZDRAW\r\n", 8);
        head.U8(1);
        head.U8(0);
        head.U32(side(frame.cx, FRight));
        head.U32(side(frame.cy, FBottom));
        head.U32(FCount);
        return head.FOut + FOut;
    }

private:
    std::string FOut;
    uint32_t FCount { 0 };
    double FRight { 0 };
    double FBottom { 0 };
};

uint8_t CapCode(Qt::PenCapStyle cap) { return cap == Qt::SquareCap ? 1 : cap == Qt::RoundCap ? 2 : 0; }
// Joins without a code of their own, such as Qt's SVG miter, are stored as a plain miter.
uint8_t JoinCode(Qt::PenJoinStyle join) { return join == Qt::BevelJoin ? 1 : join == Qt::RoundJoin ? 2 : 0; }

// Just the three raster operations named here have codes; each other mode is stored as 0, painting
// over.
uint8_t ModeCode(QPainter::CompositionMode mode)
{
    switch (mode) {
    case QPainter::RasterOp_NotDestination: return 1;
    case QPainter::RasterOp_SourceXorDestination: return 2;
    case QPainter::RasterOp_NotSourceXorDestination: return 3;
    default: return 0;
    }
}

// Turns whatever a painter does into fills, strokes and images in device
// pixels, with the transform applied as they come.
class TDrawingEngine final : public QPaintEngine {
public:
    // With all features claimed, QPainter passes pens, brushes and transforms on as they are
    // instead of emulating them. The writer is held by reference and must outlive the engine.
    explicit TDrawingEngine(TDrawingWriter& out)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , FOut(out)
    {
    }

    using QPaintEngine::drawPolygon;

    // There is nothing to open, but QPainter refuses to paint when this returns false.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as changed are taken, the others keep their last value. Pen, brush
    // and transform wait here for the next drawing call, while mode and clip become commands at
    // once and so stand in the stream before the shapes they apply to.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            FPen = state.pen();
        if (flags & DirtyBrush)
            FBrush = state.brush();
        if (flags & DirtyBackground)
            FBackground = state.backgroundBrush().color();
        if (flags & DirtyBackgroundMode)
            FOpaque = state.backgroundMode() == Qt::OpaqueMode;
        if (flags & DirtyTransform)
            FTransform = state.transform();
        if (flags & DirtyHints)
            FAntialias = state.renderHints() & QPainter::Antialiasing;
        if (flags & DirtyCompositionMode) {
            FOut.Begin(TDrawOp::Mode);
            FOut.U8(ModeCode(state.compositionMode()));
        }
        if (flags & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath))
            RecordClip();
    }

    // Shapes without an override here, such as rectangles and ellipses, arrive from the base class
    // as paths or polygons. The fill is written before the stroke, so the outline lies on top of
    // it.
    void drawPath(const QPainterPath& path) override
    {
        const QPainterPath device = FTransform.map(path);
        if (FBrush.style() != Qt::NoBrush) {
            FOut.Begin(TDrawOp::Fill);
            FOut.U32(FBrush.color().rgba());
            const Qt::BrushStyle style = FBrush.style();
            // Styles 1 to 14 are all the stored form knows; a gradient or texture becomes a solid
            // fill in the brush's colour.
            FOut.U8(style >= Qt::SolidPattern && style <= Qt::DiagCrossPattern ? static_cast<uint8_t>(style) : 1);
            FOut.U32(FBackground.rgba());
            // An antialiased winding fill with a transparent background gives 1 + 2 = 3.
            FOut.U8((FAntialias ? 1 : 0) | (path.fillRule() == Qt::WindingFill ? 2 : 0) | (FOpaque ? 4 : 0));
            FOut.Path(device);
        }
        // Stored pen styles end at 5, and custom dashes lie beyond that, so such a stroke is left
        // out rather than written as something ReadCommand refuses.
        if (FPen.style() != Qt::NoPen && FPen.style() != Qt::CustomDashLine) {
            FOut.Begin(TDrawOp::Stroke);
            FOut.U32(FPen.color().rgba());
            // A transformed pen is as wide as the transform makes it.
            const bool cosmetic = FPen.isCosmetic() || FPen.widthF() == 0;
            // The root of the determinant is the mean scale: stretching by 2 and by 8 gives 16, so
            // a pen of width 3 is stored as 12. A mirroring transform has a negative determinant,
            // hence the absolute value.
            const double scale = std::sqrt(std::fabs(FTransform.determinant()));
            FOut.F32(cosmetic ? FPen.widthF() : FPen.widthF() * scale);
            FOut.U8(static_cast<uint8_t>(FPen.style()));
            FOut.U8(CapCode(FPen.capStyle()));
            FOut.U8(JoinCode(FPen.joinStyle()));
            FOut.U8((FAntialias ? 1 : 0) | (cosmetic ? 2 : 0));
            FOut.Path(device);
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode == PolylineMode) {
            // A polyline is never filled, so the brush is taken away while drawPath runs. It has
            // to be put back, as updateState brings it again only when the painter changes it.
            const QBrush brush = FBrush;
            FBrush = Qt::NoBrush;
            drawPath(path);
            FBrush = brush;
            return;
        }
        // The stored form has no closing element; the subpath closes with a line back to its
        // start.
        path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(path);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(r, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        // The source is widened to whole pixels: from 0.5 to 2.5 it becomes 0 to 3.
        QImage part = image.copy(source.toAlignedRect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // This check comes before Begin, so a picture without pixels leaves no half-written
        // command.
        if (part.isNull() || part.width() < 1 || part.height() < 1)
            return;
        // Turned pictures keep their box.
        const QRectF box = FTransform.mapRect(r);
        FOut.Begin(TDrawOp::Image);
        FOut.F32(box.x());
        FOut.F32(box.y());
        FOut.F32(box.width());
        FOut.F32(box.height());
        FOut.Extend(box.right(), box.bottom());
        FOut.U32(static_cast<uint32_t>(part.width()));
        FOut.U32(static_cast<uint32_t>(part.height()));
        for (int y = 0; y < part.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            for (int x = 0; x < part.width(); ++x)
                FOut.U32(line[x]);
        }
    }

    // A run of text as its characters in its face, not as the outlines of
    // its glyphs: a bitmap face has none, and a reader of the drawing finds
    // the text in it.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        const QFont font = item.font();
        // A font set in points has no pixel size: 12 points become 12 * 96 / 72 = 16 pixels.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * DrawingDpi / 72.0;
        if (text.isEmpty() || !(pixels > 0)) {
            // Glyphs drawn without their characters (a glyph run) keep their
            // outlines, as far as the face has them.
            QPaintEngine::drawTextItem(p, item);
            return;
        }
        QByteArray family = font.family().toUtf8();
        // An empty name stands for the default face, while ReadText refuses one that is too long.
        if (family.size() > MaxFamilyBytes)
            family.clear();
        // The shift of the transform goes into the starting point: (5, 0) moved by (10, 20) is
        // stored as (15, 20), and only the four turning and scaling factors are written beside it.
        const QPointF origin = FTransform.map(p);
        FOut.Begin(TDrawOp::Text);
        FOut.U32(FPen.color().rgba());
        FOut.U8((font.italic() ? FlagTextItalic : 0)
            | (item.renderFlags() & QTextItem::RightToLeft ? FlagTextRightToLeft : 0));
        const int weight = std::clamp(static_cast<int>(font.weight()), 1, int { MaxTextWeight });
        FOut.U16(static_cast<uint16_t>(weight));
        FOut.F32(std::min(pixels, double { MaxDrawingSide }));
        for (double v : { FTransform.m11(), FTransform.m12(), FTransform.m21(), FTransform.m22(), origin.x(),
                 origin.y() })
            FOut.F32(v);
        FOut.Text16(family);
        FOut.Text32(text.toUtf8());
        // The run's cell, as far as the frame is to come from the drawing.
        const QRectF cell(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // With the base line at 100, an ascent of 12 and a descent of 3, the cell runs from 88 to
        // 103 before the transform.
        const QRectF box = FTransform.mapRect(cell);
        FOut.Extend(box.right(), box.bottom());
    }

private:
    // The clip as the painter has it now, in device pixels.
    void RecordClip()
    {
        QPainter* p = painter();
        FOut.Begin(TDrawOp::Clip);
        if (!p || !p->hasClipping()) {
            FOut.U8(0);
            return;
        }
        // The painter gives this box in logical coordinates, so it is mapped to device pixels. A
        // clip of any other shape is stored as its bounding box.
        const QRectF box = p->transform().mapRect(p->clipBoundingRect());
        FOut.U8(1);
        FOut.F32(box.x());
        FOut.F32(box.y());
        FOut.F32(box.width());
        FOut.F32(box.height());
    }

    TDrawingWriter& FOut;
    QPen FPen;
    QBrush FBrush;
    QColor FBackground { Qt::white };
    bool FOpaque { false };
    bool FAntialias { false };
    QTransform FTransform;
};

}

// A device of the frame's size (or the largest, while the frame is to come
// from the drawing) at the screen's resolution, drawn on by the engine.
class TDrawingRecorder::TDevice final : public QPaintDevice {
public:
    explicit TDevice(TSize frame)
        : FFrame(frame)
        , FEngine(FWriter)
    {
    }
    // Qt asks for the engine through a const method, yet drawing changes the engine, so the const
    // is cast away.
    QPaintEngine* paintEngine() const override { return const_cast<TDrawingEngine*>(&FEngine); }
    std::string Finish() const { return FWriter.Finish(FFrame); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        const int width = FFrame.cx > 0 ? FFrame.cx : MaxDrawingSide;
        const int height = FFrame.cy > 0 ? FFrame.cy : MaxDrawingSide;
        switch (m) {
        case PdmWidth: return width;
        case PdmHeight: return height;
        // An inch is 25.4 mm, written as 254 / 10 to stay in whole numbers: 1920 pixels give 1920
        // * 254 / 960 = 508 mm.
        case PdmWidthMM: return width * 254 / (DrawingDpi * 10);
        case PdmHeightMM: return height * 254 / (DrawingDpi * 10);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return DrawingDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    TSize FFrame;
    // The writer must stay declared before the engine, which refers to it: members are built in
    // this order and destroyed in reverse.
    TDrawingWriter FWriter;
    TDrawingEngine FEngine;
};

TDrawingRecorder::TDrawingRecorder(TSize frame)
    : FDevice(std::make_unique<TDevice>(frame))
{
}

// Defined here because TDevice is complete only in this file, and deleting it needs the whole
// type.
TDrawingRecorder::~TDrawingRecorder() = default;

// The recorder keeps ownership, so a painter on this device must end before the recorder goes.
QPaintDevice* TDrawingRecorder::Device() { return FDevice.get(); }

std::string TDrawingRecorder::Finish() { return FDevice->Finish(); }
