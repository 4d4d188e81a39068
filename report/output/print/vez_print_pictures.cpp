/*
 * Draws the print dialog's small pictures in code and registers them as bitmap resources, so they
 * are loaded by name like any other resource. Loading a picture first registers the missing ones;
 * each is drawn on a canvas, saved to bytes and stored under its name. The shared background
 * colour is left out when the pictures are shown, so no drawing should use it for its own parts.
 */
#include "report/output/print/vez_print_pictures.h"

#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/resources.h"

#include <functional>
#include <string>

namespace {

// Around the drawings, and left out when they are drawn.
constexpr TColor SeeThrough = clFuchsia;
constexpr TColor Sheet = clWhite;
constexpr TColor Ink = RGB(64, 64, 64);
constexpr TColor Print = RGB(0, 90, 200);
constexpr int CopiesWidth = 96;
constexpr int CopiesHeight = 48;

// Sets pen and brush each time, since Lines and Stack leave other colours behind. The right and
// bottom edges are exclusive: 6 to 26 covers pixels 6 to 25.
void Paper(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor fill = Sheet)
{
    canvas.GetPen().SetColor(Ink);
    canvas.GetBrush().SetColor(fill);
    canvas.Rectangle(x1, y1, x2, y2);
}

// Lines of print on a page.
void Lines(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.GetPen().SetColor(Print);
    // Keeps a margin inside the page's outline: for a page from 4 to 30 the lines fall at 7, 10
    // and so on to 25, seven in all.
    for (int y = y1 + 3; y < y2 - 2; y += 3) {
        canvas.MoveTo(x1 + 3, y);
        canvas.LineTo(x2 - 3, y);
    }
}

void Arrow(TCanvas& canvas, int x1, int y, int x2)
{
    canvas.GetPen().SetColor(Ink);
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
    canvas.MoveTo(x2 - 3, y - 3);
    canvas.LineTo(x2, y);
    // LineTo leaves out its end point, so this stroke aims one pixel further; both barbs then end
    // three pixels from the tip.
    canvas.LineTo(x2 - 4, y + 4);
}

// Each page on paper of its own size.
void DrawDefault(TCanvas& c)
{
    Paper(c, 6, 4, 26, 30);
    Lines(c, 6, 4, 26, 30);
    Arrow(c, 29, 17, 37);
    Paper(c, 40, 4, 60, 30);
    Lines(c, 40, 4, 60, 30);
}

// A large page cut into two sheets.
void DrawSplit(TCanvas& c)
{
    Paper(c, 2, 6, 30, 26);
    Lines(c, 2, 6, 30, 26);
    Arrow(c, 31, 16, 37);
    Paper(c, 38, 2, 50, 30);
    Lines(c, 38, 2, 50, 30);
    Paper(c, 51, 2, 63, 30);
    Lines(c, 51, 2, 63, 30);
}

// Two small pages on one sheet.
void DrawJoin(TCanvas& c)
{
    Paper(c, 2, 4, 12, 16);
    Lines(c, 2, 4, 12, 16);
    Paper(c, 14, 16, 24, 28);
    Lines(c, 14, 16, 24, 28);
    Arrow(c, 26, 16, 34);
    Paper(c, 36, 4, 62, 28);
    Paper(c, 38, 6, 49, 26);
    Lines(c, 38, 6, 49, 26);
    Paper(c, 50, 6, 61, 26);
    Lines(c, 50, 6, 61, 26);
}

// A small page stretched over a whole sheet.
void DrawScale(TCanvas& c)
{
    Paper(c, 4, 10, 18, 28);
    Lines(c, 4, 10, 18, 28);
    Arrow(c, 21, 17, 31);
    Paper(c, 36, 2, 58, 30);
    Lines(c, 36, 2, 58, 30);
}

// A stack of sheets, the front one first in numbers, each with its page
// number.
void Stack(TCanvas& c, int x, const std::string& numbers)
{
    // Runs from the back sheet to the front, so each one covers part of the sheet behind it. For
    // "123" at x = 4 the left edges are 14, 9 and 4, and sheet 1 is painted last.
    for (int i = static_cast<int>(numbers.size()) - 1; i >= 0; --i) {
        const int left = x + i * 5;
        const int top = 4 + i * 4;
        Paper(c, left, top, left + 18, top + 26);
        c.GetFont().SetColor(Print);
        c.GetBrush().SetColor(Sheet);
        c.TextOut(left + 5, top + 6, std::string(1, numbers[static_cast<size_t>(i)]));
    }
}

// Fills the background, lets draw paint over it and returns the bitmap as saved bytes, the form
// that vezLoadPrintPicture loads again.
std::string Drawing(int width, int height, const std::function<void(TCanvas&)>& draw)
{
    TBitmap picture(width, height);
    TCanvas& canvas = picture.GetCanvas();
    canvas.GetBrush().SetColor(SeeThrough);
    canvas.FillRect(Rect(0, 0, width, height));
    canvas.GetFont().SetName("Arial");
    canvas.GetFont().SetHeight(-11);
    draw(canvas);
    TMemoryStream bytes;
    picture.SaveToStream(bytes);
    return bytes.Bytes();
}

std::string ModeStrip()
{
    return Drawing(4 * vezPrintModeImageWidth, vezPrintModeImageHeight, [](TCanvas& c) {
        // The dialog picks a picture by its row number, so this order must match ModeKeys there.
        const std::function<void(TCanvas&)> modes[] = { DrawDefault, DrawSplit, DrawJoin, DrawScale };
        for (int i = 0; i < 4; ++i) {
            // Moves the origin so that each drawing can use coordinates from 0: for i = 2 its x =
            // 0 lands at two image widths, the start of the third cell.
            c.SetWindowOrigin(TPoint { -i * vezPrintModeImageWidth, 0 });
            modes[i](c);
        }
        c.SetWindowOrigin(TPoint { 0, 0 });
    });
}

void Enter(const char* name, const std::function<std::string()>& make)
{
    // A picture already registered under the name is kept and make is not called, so repeated
    // calls draw nothing again.
    if (!FindResource(MainInstance, rkBitmap, name))
        RegisterResource(MainInstance, rkBitmap, name, TPictureResource { make(), {} });
}

} // namespace

void vezRegisterPrintPictures()
{
    Enter(vezPrintModesPicture, ModeStrip);
    Enter(vezCollatedPicture, [] {
        return Drawing(CopiesWidth, CopiesHeight, [](TCanvas& c) {
            Stack(c, 4, "123");
            Stack(c, 50, "123");
        });
    });
    Enter(vezUncollatedPicture, [] {
        return Drawing(CopiesWidth, CopiesHeight, [](TCanvas& c) {
            // Three stacks 32 apart, each 23 wide; the last ends at 68 + 23 = 91, inside the width
            // of 96.
            Stack(c, 4, "11");
            Stack(c, 36, "22");
            Stack(c, 68, "33");
        });
    });
}

bool vezLoadPrintPicture(const char* name, TBitmap& bitmap)
{
    // Registering here means callers need no set-up call first. The result is false when the name
    // is unknown or its bytes don't load.
    vezRegisterPrintPictures();
    const TPictureResource* found = FindResource(MainInstance, rkBitmap, name);
    return found && bitmap.LoadFromBytes(found->Bytes);
}
