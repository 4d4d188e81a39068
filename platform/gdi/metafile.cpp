/*
 * Keeps a picture as drawing commands and replays them through a QPainter. A TMetafile holds its
 * drawing twice, as stored bytes in FBytes and as parsed commands in FDrawing; loading, recording,
 * clearing and reframing change both together, so saving writes the bytes as they stand and
 * drawing needs no parsing. TMetafileCanvas records while it lives and hands over the result in
 * its destructor, so the metafile shows nothing new until the canvas is freed. Playback goes from
 * TMetafile::Draw through TCanvas::PlayDrawing to the free PlayDrawing.
 */
#include "platform/gdi/metafile.h"

#include "platform/core/file_io.h"
#include "platform/core/object_handle.h"
#include "platform/gdi/metafile_drawing.h"
#include "platform/gdi/picture_decoders.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QPainter::CompositionMode CompositionOf(uint8_t mode)
{
    // Mode 0 and any number not listed draw over what is there.
    switch (mode) {
    case 1: return QPainter::RasterOp_NotDestination;
    case 2: return QPainter::RasterOp_SourceXorDestination;
    case 3: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenCapStyle CapOf(uint8_t cap) { return cap == 1 ? Qt::SquareCap : cap == 2 ? Qt::RoundCap : Qt::FlatCap; }
Qt::PenJoinStyle JoinOf(uint8_t join) { return join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin; }

// The format a Windows metafile's bytes are in, for the refusal; empty for
// bytes of any other kind.
std::string WindowsMetafileFormat(std::string_view bytes)
{
    switch (DetectPicture(bytes).Kind) {
    case TPictureKind::Metafile: return "метафайл Windows (WMF)";
    case TPictureKind::EnhMetafile: return "расширенный метафайл Windows (EMF)";
    default: return {};
    }
}

// A text run drawn again through the painter, in its face at its size and
// place. An outline face is drawn at whatever scale the drawing is played;
// a bitmap face has its glyphs at one size only, so the run is drawn at that
// size and the picture of it stretched and turned with the drawing.
void PlayText(QPainter& painter, const TDrawCommand& c)
{
    // The toolkit takes whole pixel sizes; the fraction scales the run.
    const int pixels = std::max(1, static_cast<int>(std::lround(c.PixelSize)));
    QFont font(c.Family);
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(c.Weight));
    font.setItalic(c.Italic);
    QTransform run = c.Matrix;
    // A size of 12.4 becomes a 12 pixel font scaled by 12.4 / 12 = 1.033, so the run keeps its
    // exact size.
    run.scale(c.PixelSize / pixels, c.PixelSize / pixels);
    // Qt applies the left matrix first: the run is placed within the drawing, then the drawing on
    // the canvas.
    const QTransform placed = run * painter.transform();
    const Qt::LayoutDirection direction = c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    painter.save();
    painter.setTransform(placed);
    painter.setFont(font);
    painter.setPen(c.Color);
    painter.setLayoutDirection(direction);
    const QFontInfo drawn(font);
    QRect cell;
    // Only a bitmap face under scaling or turning needs the picture. In the other cases cell stays
    // empty, which sends the run to the direct drawText below.
    if (placed.type() > QTransform::TxTranslate
        && !QFontDatabase::isSmoothlyScalable(drawn.family(), drawn.styleName())) {
        const QFontMetrics metrics(font);
        // The union covers both the ink and the line box, so a glyph that leans out past its
        // advance is not cut off.
        cell = metrics.boundingRect(c.Text).united(
            QRect(0, -metrics.ascent(), metrics.horizontalAdvance(c.Text), metrics.height()));
    }
    // A cell beyond any frame is drawn as it comes rather than made a
    // picture of.
    if (cell.isEmpty() || cell.width() > MaxDrawingSide || cell.height() > MaxDrawingSide) {
        painter.drawText(QPointF(0, 0), c.Text);
        painter.restore();
        return;
    }
    QImage picture(cell.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter own(&picture);
        own.setFont(font);
        own.setPen(c.Color);
        own.setLayoutDirection(direction);
        // Shifts the base line into the picture: with a cell top of -12 it lies 12 rows down.
        // Drawing the picture at cell.topLeft() undoes the shift.
        own.drawText(QPointF(-cell.left(), -cell.top()), c.Text);
    }
    painter.drawImage(cell.topLeft(), picture);
    painter.restore();
}

}

void PlayDrawing(QPainter& painter, const TDrawing& drawing, const QRectF& dest)
{
    painter.save();
    painter.translate(dest.topLeft());
    // A frame 200 wide played into 100 gives a scale of 0.5. Both frame sides are divisors and
    // must not be 0; SetFrame keeps them at 1 or more.
    painter.scale(dest.width() / drawing.Frame.cx, dest.height() / drawing.Frame.cy);
    const QTransform frame = painter.transform();
    // The drawing's own clips lie within whatever clip the canvas has: each
    // starts again from the state saved here.
    auto restart = [&] {
        painter.restore();
        painter.save();
        painter.setTransform(frame);
    };
    // The second save is the one restart pops and pushes again. The first holds the caller's own
    // state, and the two restores at the end match the two saves.
    painter.save();
    for (const TDrawCommand& c : drawing.Commands) {
        switch (c.Op) {
        case TDrawOp::Fill: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(c.Color, static_cast<Qt::BrushStyle>(c.BrushStyle)));
            painter.setBackgroundMode(c.Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
            painter.setBackground(QBrush(c.Background));
            painter.setRenderHint(QPainter::Antialiasing, c.Antialias);
            painter.drawPath(c.Path);
            break;
        }
        case TDrawOp::Stroke: {
            QPen pen(QBrush(c.Color), c.Width, static_cast<Qt::PenStyle>(c.PenStyle), CapOf(c.Cap), JoinOf(c.Join));
            pen.setCosmetic(c.Cosmetic);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing, c.Antialias);
            painter.drawPath(c.Path);
            break;
        }
        case TDrawOp::Image: painter.drawImage(c.Rect, c.Picture); break;
        case TDrawOp::Clip: {
            // The composition mode belongs to the state that restart throws away, so it is carried
            // across by hand. Pen, brush and hints need no such care, as the commands that use
            // them set them anew.
            const QPainter::CompositionMode mode = painter.compositionMode();
            restart();
            painter.setCompositionMode(mode);
            if (c.ClipOn)
                painter.setClipRect(c.Rect, Qt::IntersectClip);
            break;
        }
        case TDrawOp::Mode: painter.setCompositionMode(CompositionOf(c.Mode)); break;
        case TDrawOp::Text: PlayText(painter, c); break;
        }
    }
    painter.restore();
    painter.restore();
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) { graphic.Draw(*this, r); }

void TCanvas::PlayDrawing(const TRect& r, const TDrawing& drawing)
{
    if (r.Width() == 0 || r.Height() == 0 || drawing.Commands.empty())
        return;
    ::PlayDrawing(Painter(), drawing, QRectF(r.Left, r.Top, r.Width(), r.Height()));
}

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() = default;

bool TMetafile::Empty() const { return !FDrawing; }

// FSize may hold a 0 that the drawing's frame may not: a size of 0 x 50 leaves FSize at 0 x 50 but
// plays from a frame of 1 x 50. The frame is written into FBytes too, so that a saved file agrees
// with what is drawn.
void TMetafile::SetFrame(TSize size)
{
    size.cx = std::clamp(size.cx, 0, MaxDrawingSide);
    size.cy = std::clamp(size.cy, 0, MaxDrawingSide);
    FSize = size;
    // A drawing keeps a frame of at least a pixel each way.
    if (FDrawing) {
        FDrawing->Frame = TSize { std::max(1, size.cx), std::max(1, size.cy) };
        SetDrawingFrame(FBytes, FDrawing->Frame);
    }
}

void TMetafile::SetWidth(int width) { SetFrame(TSize { width, FSize.cy }); }

void TMetafile::SetHeight(int height) { SetFrame(TSize { FSize.cx, height }); }

void TMetafile::Draw(TCanvas& canvas, const TRect& r) const
{
    if (FDrawing)
        canvas.PlayDrawing(r, *FDrawing);
}

void TMetafile::LoadFromBytes(std::string_view bytes, const std::string& sourceName)
{
    const std::string windows = WindowsMetafileFormat(bytes);
    if (!windows.empty())
        throw EInvalidGraphic("Не удалось загрузить \"" + sourceName + "\": это " + windows
            + ", а программа его не рисует; загружаются только метафайлы, записанные ею самой");
    std::unique_ptr<TDrawing> drawing;
    try {
        // Parsed into a local first: a refusal throws before any member has changed.
        drawing = ReadDrawing(bytes);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Не удалось загрузить метафайл \"" + sourceName + "\": " + e.what());
    }
    FBytes.assign(bytes);
    FSize = drawing->Frame;
    FDrawing = std::move(drawing);
}

void TMetafile::LoadFromFile(const std::string& fileName)
{
    std::string bytes;
    try {
        bytes = ReadPictureFile(fileName);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Не удалось загрузить метафайл \"" + fileName + "\": " + e.what());
    }
    // Called outside the try block, because LoadFromBytes puts the file's name into its own errors
    // and would otherwise have it added twice.
    LoadFromBytes(bytes, fileName);
}

void TMetafile::SaveToFile(const std::string& fileName) const
{
    if (Empty())
        throw EInvalidOperation("Не удалось сохранить метафайл \"" + fileName + "\": на нем ничего не нарисовано");
    WriteFileAtomic(fileName, FBytes);
}

void TMetafile::Clear()
{
    FBytes.clear();
    FDrawing.reset();
    FSize = TSize {};
}

void TMetafile::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TMetafile*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    // An empty metafile has no bytes to parse, but a size set ahead of a recording is still
    // copied.
    if (other->Empty()) {
        Clear();
        FSize = other->FSize;
        return;
    }
    // Parsing the other's bytes gives this metafile commands of its own, so a later change of
    // frame in one does not reach the other.
    LoadFromBytes(other->FBytes, "метафайл");
}

void TMetafile::TakeRecording(std::string bytes)
{
    // A recording this program made always reads back; should it not,
    // the metafile keeps what it had.
    std::unique_ptr<TDrawing> drawing = ReadDrawing(bytes);
    FBytes = std::move(bytes);
    // The frame of the recording replaces whatever size was set on the metafile while the canvas
    // was open; the recorder took its frame when the canvas was made.
    FSize = drawing->Frame;
    FDrawing = std::move(drawing);
}

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, int referenceDevice)
    : FMetafile(HandleOfObject(&metafile))
    , FRecorder(std::make_unique<TDrawingRecorder>(metafile.FSize))
{
    (void)referenceDevice;
    SetIsMetafile(true);
    OnNeedDevice = [this](TCanvas& canvas) { canvas.BeginPaint(FRecorder->Device(), 32); };
}

TMetafileCanvas::~TMetafileCanvas()
{
    // Painting must end before Finish, while the recorder's device still exists.
    EndPaint();
    // FRecorder is destroyed before the TCanvas base, so the handler that points into it is
    // removed and cannot run from there.
    OnNeedDevice = nullptr;
    // A handle whose object is gone or is no TMetafile fails the cast, and the recording is
    // dropped.
    if (auto* metafile = dynamic_cast<TMetafile*>(ObjectOfHandle(FMetafile))) {
        try {
            metafile->TakeRecording(FRecorder->Finish());
        } catch (const std::exception&) {
            // A destructor throws nothing: the metafile keeps its drawing.
        }
    }
}
