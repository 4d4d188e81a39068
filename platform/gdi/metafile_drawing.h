#pragma once

#include "platform/gdi/graphics.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;
class QPainter;

// What a metafile holds, between its stored form and the painter that plays
// it. Coordinates are the recording device's pixels, the frame's top-left
// corner at (0, 0).

// The largest side of a metafile's frame, as of any picture: 32767 pixels
// keeps both sides within what the drawing layer and the stored form (and
// the pixel limit of pictures) take.
constexpr int MaxDrawingSide = 32767;
// Path coordinates and pen widths beyond this many pixels are no drawing
// anyone made: the stored form refuses them.
constexpr float MaxDrawingCoordinate = 1.0e6f;

enum class TDrawOp : uint8_t { Fill = 1, Stroke = 2, Image = 3, Clip = 4, Mode = 5, Text = 6 };

// The heaviest face weight a text run may name (the toolkit's scale, 400
// regular, 700 bold, runs from 1 to this).
constexpr uint16_t MaxTextWeight = 1000;
// A face's name is under 32 characters where the forms' faces come from;
// 255 bytes of UTF-8 hold any name a face has. A longer one is not kept
// (the run is drawn in the default face).
constexpr int MaxFamilyBytes = 255;
// A text run's flags in the stored form.
constexpr uint8_t FlagTextItalic = 1;
constexpr uint8_t FlagTextRightToLeft = 2;

struct TDrawCommand {
    TDrawOp Op { TDrawOp::Fill };
    // Fill: the brush's colour, style (a Qt brush style, solid or hatch),
    // and the colour between hatch lines when Opaque. Stroke: the pen.
    QColor Color;
    uint8_t BrushStyle { 1 };
    QColor Background;
    bool Opaque { false };
    float Width { 0 };
    uint8_t PenStyle { 1 };
    uint8_t Cap { 0 };
    uint8_t Join { 0 };
    bool Cosmetic { false };
    bool Antialias { false };
    QPainterPath Path;
    // Image: its pixels and where they go. Clip: the rectangle, or none.
    QImage Picture;
    QRectF Rect;
    bool ClipOn { false };
    // Mode: 0 draw over, 1 invert, 2 xor, 3 not-xor (the pen modes).
    uint8_t Mode { 0 };
    // Text: a run of characters in Color, drawn again through the painter
    // in its face at its size, whatever the face (a bitmap face has no
    // outlines to keep). Matrix takes the run's own coordinates, its base
    // line starting at (0, 0), to the drawing's: where the run starts and
    // how it is turned or scaled.
    QString Text;
    QString Family;
    float PixelSize { 0 };
    uint16_t Weight { 400 };
    bool Italic { false };
    bool RightToLeft { false };
    QTransform Matrix;
};

struct TDrawing {
    TSize Frame;
    std::vector<TDrawCommand> Commands;
};

// The stored form (layout at metafile_format.cpp), read with every count,
// size and value checked; EInvalidGraphic says what is wrong.
std::unique_ptr<TDrawing> ReadDrawing(std::string_view bytes);
bool IsDrawing(std::string_view bytes);
// The frame written into a stored form (its size fields only).
void SetDrawingFrame(std::string& bytes, TSize frame);

// Records what a painter draws on its device as commands of the stored
// form; Finish gives the form with the frame (the extent of what was drawn
// where the frame is empty).
class TDrawingRecorder final {
public:
    explicit TDrawingRecorder(TSize frame);
    ~TDrawingRecorder();
    TDrawingRecorder(const TDrawingRecorder&) = delete;
    TDrawingRecorder& operator=(const TDrawingRecorder&) = delete;

    QPaintDevice* Device();
    std::string Finish();

private:
    class TDevice;
    std::unique_ptr<TDevice> FDevice;
};

// Plays the drawing onto painter, its frame stretched onto dest.
void PlayDrawing(QPainter& painter, const TDrawing& drawing, const QRectF& dest);
