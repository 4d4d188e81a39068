// Draws the preview's 25 tool-bar pictures (16 × 16 each, side by side in
// one strip, magenta where they are see-through) and writes the strip as
// the program keeps it: a PNG file packed in the engine's gzip container.
//
//   preview_buttons <output.gz>
//
// The program carries the output as its "PreviewButtons" resource
// (report/output/preview/preview_buttons.gz); run this again after changing
// a picture. The index of each picture is the one the tool bar, the menus
// and the dialogs ask for.
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gui/application.h"
#include "report/output/pages/vez_gzip.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Size = 16;
constexpr int Count = 25;
// Colours as the canvas takes them: 0x00BBGGRR.
constexpr TColor Magenta = 0xFF00FF;
constexpr TColor Ink = 0x303030;
constexpr TColor Paper = 0xFFFFFF;
constexpr TColor Grey = 0xA0A0A0;
constexpr TColor DarkGrey = 0x606060;
constexpr TColor Blue = 0xC06020;
constexpr TColor LightBlue = 0xF0C080;
constexpr TColor Green = 0x20A020;
constexpr TColor Red = 0x2020D0;
constexpr TColor Yellow = 0x40D0F0;
constexpr TColor DarkYellow = 0x2090C0;

// One picture, drawn with its top-left corner at (X, 0) of the strip.
class TPen16 final {
public:
    TPen16(TCanvas& canvas, int x)
        : C(canvas)
        , X(x)
    {
    }
    void Box(int l, int t, int r, int b, TColor fill, TColor line)
    {
        C.GetBrush().SetStyle(bsSolid);
        C.GetBrush().SetColor(fill);
        C.GetPen().SetColor(line);
        C.GetPen().SetWidth(1);
        C.Rectangle(X + l, t, X + r, b);
    }
    void Fill(int l, int t, int r, int b, TColor fill)
    {
        C.GetBrush().SetStyle(bsSolid);
        C.GetBrush().SetColor(fill);
        C.FillRect(Rect(X + l, t, X + r, b));
    }
    void Line(int x1, int y1, int x2, int y2, TColor color, int width = 1)
    {
        C.GetPen().SetColor(color);
        C.GetPen().SetWidth(width);
        C.MoveTo(X + x1, y1);
        C.LineTo(X + x2, y2);
        C.GetPen().SetWidth(1);
    }
    void Ring(int l, int t, int r, int b, TColor fill, TColor line, int width = 1)
    {
        C.GetBrush().SetStyle(bsSolid);
        C.GetBrush().SetColor(fill);
        C.GetPen().SetColor(line);
        C.GetPen().SetWidth(width);
        C.Ellipse(X + l, t, X + r, b);
        C.GetPen().SetWidth(1);
    }
    void Shape(std::initializer_list<TPoint> points, TColor fill, TColor line)
    {
        std::vector<TPoint> moved;
        for (TPoint p : points)
            moved.push_back(TPoint { X + p.X, p.Y });
        C.GetBrush().SetStyle(bsSolid);
        C.GetBrush().SetColor(fill);
        C.GetPen().SetColor(line);
        C.GetPen().SetWidth(1);
        C.Polygon(moved);
    }
    // A sheet with a folded corner.
    void Sheet(int l = 3, int t = 1, int r = 13, int b = 15)
    {
        Shape({ { l, t }, { r - 3, t }, { r - 1, t + 2 }, { r - 1, b - 1 }, { l, b - 1 } }, Paper, Ink);
        Line(r - 4, t, r - 4, t + 3, Ink);
        Line(r - 4, t + 3, r - 1, t + 3, Ink);
    }
    void TextLines(int l, int t, int r, int count, TColor color = Grey)
    {
        for (int i = 0; i < count; ++i)
            Line(l, t + 2 * i, r, t + 2 * i, color);
    }
    void Magnifier(int shift = 0)
    {
        Ring(1 + shift, 1, 11 + shift, 11, LightBlue, Ink, 2);
        Line(9 + shift, 9, 14 + shift, 14, DarkGrey, 3);
    }
    void Plus(int cx, int cy, int half, TColor color)
    {
        Line(cx - half, cy, cx + half + 1, cy, color, 2);
        Line(cx, cy - half, cx, cy + half + 1, color, 2);
    }
    void Minus(int cx, int cy, int half, TColor color) { Line(cx - half, cy, cx + half + 1, cy, color, 2); }
    // A solid triangle pointing left (dir -1) or right (dir 1) at x.
    void Arrow(int x, int dir)
    {
        if (dir < 0)
            Shape({ { x, 8 }, { x + 6, 2 }, { x + 6, 14 } }, Blue, Blue);
        else
            Shape({ { x, 2 }, { x + 6, 8 }, { x, 14 } }, Blue, Blue);
    }

private:
    TCanvas& C;
    int X;
};

using TPicture = std::function<void(TPen16&)>;

const std::array<TPicture, Count>& Pictures()
{
    static const std::array<TPicture, Count> pictures = {
        // 0 open: a folder.
        [](TPen16& p) {
            p.Shape({ { 1, 4 }, { 6, 4 }, { 7, 5 }, { 13, 5 }, { 13, 13 }, { 1, 13 } }, DarkYellow, Ink);
            p.Shape({ { 3, 7 }, { 15, 7 }, { 13, 13 }, { 1, 13 } }, Yellow, Ink);
        },
        // 1 save: a diskette.
        [](TPen16& p) {
            p.Box(1, 1, 15, 15, Blue, Ink);
            p.Fill(4, 2, 12, 7, Paper);
            p.Fill(5, 10, 11, 14, Grey);
            p.Fill(9, 11, 10, 13, Ink);
        },
        // 2 print: a printer with a sheet.
        [](TPen16& p) {
            p.Box(4, 1, 12, 7, Paper, Ink);
            p.Box(1, 6, 15, 12, Grey, Ink);
            p.Fill(12, 8, 14, 9, Green);
            p.Box(4, 10, 12, 15, Paper, Ink);
            p.TextLines(5, 12, 11, 2);
        },
        // 3 export: a sheet with an arrow leaving it.
        [](TPen16& p) {
            p.Sheet(1, 1, 11, 15);
            p.TextLines(3, 6, 8, 4);
            p.Shape({ { 7, 8 }, { 11, 8 }, { 11, 5 }, { 15, 10 }, { 11, 15 }, { 11, 12 }, { 7, 12 } }, Green, Ink);
        },
        // 4 find: a magnifier.
        [](TPen16& p) { p.Magnifier(); },
        // 5 thumbnails: four small pages.
        [](TPen16& p) {
            for (int y : { 1, 9 })
                for (int x : { 1, 9 })
                    p.Box(x, y, x + 6, y + 6, Paper, Ink);
        },
        // 6 new page: a sheet with a plus.
        [](TPen16& p) {
            p.Sheet();
            p.Plus(8, 9, 3, Green);
        },
        // 7 page settings: a sheet with its margins.
        [](TPen16& p) {
            p.Sheet(2, 1, 14, 15);
            p.Line(5, 4, 5, 13, Blue);
            p.Line(10, 4, 10, 13, Blue);
            p.Line(3, 11, 13, 11, Blue);
        },
        // 8 first page.
        [](TPen16& p) {
            p.Fill(3, 2, 5, 15, Blue);
            p.Arrow(6, -1);
        },
        // 9 previous page.
        [](TPen16& p) { p.Arrow(5, -1); },
        // 10 next page.
        [](TPen16& p) { p.Arrow(5, 1); },
        // 11 last page.
        [](TPen16& p) {
            p.Arrow(4, 1);
            p.Fill(11, 2, 13, 15, Blue);
        },
        // 12 outline: a tree of entries.
        [](TPen16& p) {
            p.Line(3, 3, 3, 13, DarkGrey);
            p.Line(3, 7, 7, 7, DarkGrey);
            p.Line(3, 12, 7, 12, DarkGrey);
            p.Box(1, 1, 6, 6, Yellow, Ink);
            p.Box(7, 5, 15, 9, Paper, Ink);
            p.Box(7, 10, 15, 14, Paper, Ink);
        },
        // 13 collapse all: a box with a minus.
        [](TPen16& p) {
            p.Box(2, 2, 14, 14, Paper, Ink);
            p.Minus(8, 8, 3, Ink);
        },
        // 14 expand all: a box with a plus.
        [](TPen16& p) {
            p.Box(2, 2, 14, 14, Paper, Ink);
            p.Plus(8, 8, 3, Ink);
        },
        // 15 zoom in.
        [](TPen16& p) {
            p.Magnifier();
            p.Plus(6, 6, 2, Ink);
        },
        // 16 zoom out.
        [](TPen16& p) {
            p.Magnifier();
            p.Minus(6, 6, 2, Ink);
        },
        // 17 delete page: a sheet crossed out.
        [](TPen16& p) {
            p.Sheet();
            p.Line(5, 6, 12, 13, Red, 2);
            p.Line(12, 6, 5, 13, Red, 2);
        },
        // 18 refresh: two arrows round a circle.
        [](TPen16& p) {
            p.Ring(2, 2, 14, 14, Magenta, Green, 2);
            p.Fill(7, 1, 10, 4, Magenta);
            p.Shape({ { 9, 0 }, { 12, 3 }, { 9, 6 } }, Green, Green);
        },
        // 19 tools: a wrench.
        [](TPen16& p) {
            p.Line(3, 13, 10, 6, DarkGrey, 3);
            p.Ring(8, 1, 15, 8, Grey, DarkGrey, 2);
            p.Fill(11, 2, 14, 5, Magenta);
        },
        // 20 close: a red cross.
        [](TPen16& p) {
            p.Line(3, 3, 13, 13, Red, 3);
            p.Line(13, 3, 3, 13, Red, 3);
        },
        // 21 edit: a pencil over a sheet.
        [](TPen16& p) {
            p.Sheet(1, 1, 11, 15);
            p.Shape({ { 6, 13 }, { 7, 10 }, { 14, 3 }, { 15, 5 }, { 9, 12 } }, Yellow, Ink);
        },
        // 22 full screen: a frame with arrows to its corners.
        [](TPen16& p) {
            p.Box(4, 4, 12, 12, LightBlue, Ink);
            p.Line(1, 1, 4, 4, Ink);
            p.Line(14, 1, 11, 4, Ink);
            p.Line(1, 14, 4, 11, Ink);
            p.Line(14, 14, 11, 11, Ink);
            p.Fill(1, 1, 4, 2, Ink);
            p.Fill(12, 1, 15, 2, Ink);
            p.Fill(1, 14, 4, 15, Ink);
            p.Fill(12, 14, 15, 15, Ink);
        },
        // 23 e-mail: an envelope.
        [](TPen16& p) {
            p.Box(1, 3, 15, 13, Paper, Ink);
            p.Line(1, 3, 8, 9, Ink);
            p.Line(14, 3, 7, 9, Ink);
        },
        // 24 PDF: a sheet with a red band.
        [](TPen16& p) {
            p.Sheet();
            p.Fill(3, 8, 13, 13, Red);
            p.TextLines(5, 10, 11, 1, Paper);
        },
    };
    return pictures;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview_buttons <output.gz>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    TBitmap strip(Size * Count, Size);
    strip.GetCanvas().GetBrush().SetColor(Magenta);
    strip.GetCanvas().FillRect(Rect(0, 0, Size * Count, Size));
    for (int i = 0; i < Count; ++i) {
        TPen16 pen(strip.GetCanvas(), i * Size);
        Pictures()[static_cast<size_t>(i)](pen);
        // The bottom-left pixel of each picture names its see-through
        // colour.
        strip.GetCanvas().GetBrush().SetColor(Magenta);
        strip.GetCanvas().FillRect(Rect(i * Size, Size - 1, i * Size + 1, Size));
    }
    const std::string png = std::string(argv[1]) + ".png";
    strip.SaveToFile(png);
    std::ifstream in(png, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::remove(png.c_str());
    TMemoryStream source;
    const std::string data = bytes.str();
    source.Write(data.data(), static_cast<int64_t>(data.size()));
    source.SetPosition(0);
    TMemoryStream packed;
    vezCompressStream(source, packed, TvezCompressionLevel::gzMax, "PreviewButtons.png");
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::string result = packed.Bytes();
    out.write(result.data(), static_cast<std::streamsize>(result.size()));
    return out ? 0 : 1;
}
