#pragma once

#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"
#include "report/output/pdf/vez_pdf_element.h"

#include <cstdint>
#include <optional>

class TStream;
class TvezCustomLineView;
class TvezCustomMemoView;
class TvezPDFFile;
class TvezShapeView;
class TvezView;

// The most pixels an object drawn as a picture into a page may take, at
// the scale it is drawn with: an A3 sheet drawn at three times its pixels
// is 16 million. A larger object is left out with a line in the errors.
constexpr int64_t vezPDFMaxImagePixels = 25'000'000;

// One page of a PDF document: its content goes to the file's scratch
// stream while the export runs; SaveToStream writes the page dictionary and
// the content stream object.
class TvezPDFPage final : public TvezPDFElement {
public:
    // width and height in points; the margins are offsets in points added
    // to every x and taken from every y.
    TvezPDFPage(TvezPDFFile& file, Extended width, Extended height, Extended marginLeft, Extended marginTop);

    // The operators that draw one object of the report page onto this
    // page, appended to the file's scratch stream. Text objects become
    // text in the file's fonts; lines, rectangles, diagonals, fills, frames
    // and shadows paths; anything else (pictures, rotated, hatched or
    // tagged text, other shapes) a JPEG picture of the object drawn at two
    // or three times its pixels. The object is as it was afterwards. An
    // object that fails leaves nothing of it on the page and raises.
    void AddObject(TvezView& view);
    void SaveToStream(TStream& stream) override;

    TvezPDFFile& GetFile() const { return FFile; }
    Extended GetWidth() const { return FWidth; }
    Extended GetHeight() const { return FHeight; }
    Extended GetMarginLeft() const { return FMarginLeft; }
    Extended GetMarginTop() const { return FMarginTop; }
    // The file's scratch stream, where this page's content is appended.
    TStream& GetStream() const { return FStream; }
    int64_t GetContentStart() const { return FContentStart; }
    int64_t GetContentLength() const { return FContentLength; }
    void SetContentLength(int64_t length) { FContentLength = length; }

private:
    // Report pixels to points: positions from the page's top left corner,
    // with the margins, to PDF's from the bottom left one.
    Extended X(Extended v) const;
    Extended Y(Extended v) const;

    // The state the content has set, so that an operator that would set
    // again what holds already is left out. Each page starts with nothing
    // known; "q" saves it and "Q" brings it back.
    struct TState {
        std::optional<TColor> Stroke;
        std::optional<TColor> Fill;
        std::optional<Extended> LineWidth;
        int Font { -1 };
        int FontSize { 0 };
        // The text state starts without spacing on every page.
        Extended CharSpacing { 0 };
    };

    void SetStrokeColor(TColor color);
    void SetFillColor(TColor color);
    // In points.
    void SetLineWidth(Extended width);
    void SetFont(int index, int size);
    void SetCharSpacing(Extended spacing);
    void Save();
    void Restore();

    // One line of content: the numbers, then the operator.
    void Op(Extended a, const char* op);
    void Op(Extended a, Extended b, const char* op);
    void Op(Extended a, Extended b, Extended c, Extended d, const char* op);

    void AddLine(TvezCustomLineView& line);
    void AddArrow(Extended fromX, Extended fromY, Extended tipX, Extended tipY, const TvezCustomLineView& line);
    void AddShape(TvezShapeView& shape);
    void AddPicture(TvezView& view);
    void AddMemo(TvezCustomMemoView& memo);
    // The frame of view around the rectangle (points) from (x, y) to
    // (x2, y2).
    void AddFrame(const TvezView& view, Extended x, Extended y, Extended x2, Extended y2);
    void AddUnderlines(const TvezCustomMemoView& memo, Extended height, Extended x, Extended x2);
    // The text, and the underlines, clipped to clip (x, y, width, height
    // in points).
    void AddTextLines(TvezCustomMemoView& memo, Extended width, Extended height, Extended x, Extended x2,
                      const Extended (&clip)[4]);

    // The page's content, deflated when the file is compressed, with the
    // stream dictionary's entries that describe it.
    std::string Content(std::string& dictionary) const;

    int64_t FContentStart { 0 };
    TvezPDFFile& FFile;
    Extended FWidth { 0 };
    Extended FHeight { 0 };
    Extended FMarginLeft { 0 };
    Extended FMarginTop { 0 };
    TStream& FStream;
    int64_t FContentLength { 0 };
    TState FState;
    TState FSaved;
};
