/*
 * Turns three pictures drawn as rows of text into monochrome cursor files and puts them in the
 * screen's cursor table. vezRegisterCursorPictures has vezCursorFile encode the pictures and
 * enters the bytes under their names; vezLoadCursors then looks the names up, decodes the bytes
 * and sets the numbered entries. Registering has to come first, because loading reads the
 * program's resources and not the drawings, so a picture already entered under the same name is
 * the one used.
 */
#include "report/core/model/vez_cursors.h"

#include "platform/core/exception.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/resources.h"
#include "platform/gui/desktop.h"
#include "report/core/model/vez_component.h"

#include <cstdint>
#include <iterator>

namespace {

constexpr int CursorSize = 32;

// An open hand; it points at the middle of the palm.
constexpr const char* HandRows[] = {
    "       ##       ",
    "   ## #..###    ",
    "  #..##..#..#   ",
    "  #..##..#..# # ",
    "   #..#..#..##.#",
    "   #..#..#..#..#",
    " ## #.......#..#",
    "#..##..........#",
    "#...#.........# ",
    " #............# ",
    "  #...........# ",
    "  #..........#  ",
    "   #.........#  ",
    "    #.......#   ",
    "     #......#   ",
    "     #......#   ",
};

// A magnifier with a plus in its lens; it points at the lens's middle.
constexpr const char* ZoomRows[] = {
    "   #####        ",
    "  #.....#       ",
    " #.......#      ",
    "#....#....#     ",
    "#....#....#     ",
    "#..#####..#     ",
    "#....#....#     ",
    "#....#....#     ",
    " #.......#      ",
    "  #.....###     ",
    "   #####.###    ",
    "         #.###  ",
    "          #..## ",
    "           #..##",
    "            #..#",
    "             ###",
};

// The arrow with a brush beside it; it points with the arrow's tip.
constexpr const char* FormatRows[] = {
    "#                   ",
    "##                  ",
    "#.#                 ",
    "#..#                ",
    "#...#               ",
    "#....#              ",
    "#.....#             ",
    "#......#            ",
    "#.......#           ",
    "#....#####          ",
    "#..#..#             ",
    "#.# #..#    ####    ",
    "##  #..#   #....#   ",
    "#    #..#  #....#   ",
    "     #..#  #....#   ",
    "      ##   ######   ",
    "            #..#    ",
    "            #..#    ",
    "           ######   ",
    "          #......#  ",
    "          #......#  ",
    "          #......#  ",
    "          ########  ",
    "          # # # #   ",
};

struct TCursorPicture {
    const char* Name;
    int Number;
    const char* const* Rows;
    int RowCount;
    TPoint HotSpot;
};

// Row counts come from the arrays, so adding a row to a drawing needs no count changed here. Hot
// spots are column and row, counted from 0 at the top left.
const TCursorPicture Pictures[] = {
    { "vezHAND", crHand, HandRows, static_cast<int>(std::size(HandRows)), { 8, 8 } },
    { "vezZOOM", crZoom, ZoomRows, static_cast<int>(std::size(ZoomRows)), { 5, 5 } },
    { "vezFORMAT", crFormat, FormatRows, static_cast<int>(std::size(FormatRows)), { 0, 0 } },
};

// Low byte first whatever the machine's byte order, as the cursor format wants: 304 (0x0130)
// becomes the bytes 30 01.
void PutU16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Cells outside the drawing read as see-through, which pads the smaller drawings to 32 × 32 at the
// right and the bottom.
char At(const char* const* rows, int rowCount, int x, int y)
{
    if (y >= rowCount)
        return ' ';
    const char* row = rows[y];
    // Walks up to x instead of indexing at once: a row may be shorter than x, and nothing past its
    // closing null may be read.
    for (int i = 0; i < x; ++i)
        if (!row[i])
            return ' ';
    return row[x] ? row[x] : ' ';
}

}

std::string vezCursorFile(const char* const* rows, int rowCount, int hotX, int hotY)
{
    // One monochrome picture: a black-and-white palette, the pixels, then
    // the mask (1 for see-through), each row four bytes, bottom row first.
    constexpr uint32_t RowBytes = CursorSize / 8;
    constexpr uint32_t HeaderSize = 40;
    constexpr uint32_t PaletteSize = 2 * 4;
    // 40 + 8 + 2 * 4 * 32 = 304 bytes, the pixels and the mask taking 128 each; with the 22 bytes
    // of directory in front the file has 326.
    constexpr uint32_t ImageSize = HeaderSize + PaletteSize + 2 * RowBytes * CursorSize;
    constexpr uint32_t DirectorySize = 6 + 16;
    std::string out;
    PutU16(out, 0);
    PutU16(out, 2);
    PutU16(out, 1);
    out += static_cast<char>(CursorSize);
    out += static_cast<char>(CursorSize);
    out += static_cast<char>(2);
    out += static_cast<char>(0);
    // In a cursor's directory entry these two fields hold the hot spot; an icon's entry has planes
    // and bit depth there.
    PutU16(out, static_cast<unsigned>(hotX));
    PutU16(out, static_cast<unsigned>(hotY));
    PutU32(out, ImageSize);
    PutU32(out, DirectorySize);

    PutU32(out, HeaderSize);
    PutU32(out, CursorSize);
    // The height counts the pixels and the mask together, so a cursor of 32 rows gives 64.
    PutU32(out, 2 * CursorSize);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, 0);
    PutU32(out, 2 * RowBytes * CursorSize);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 2);
    PutU32(out, 0);
    PutU32(out, 0x00000000);
    PutU32(out, 0x00FFFFFF);

    std::string pixels;
    std::string mask;
    for (int y = CursorSize - 1; y >= 0; --y)
        for (int byte = 0; byte < CursorSize / 8; ++byte) {
            unsigned pixelBits = 0;
            unsigned maskBits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                char c = At(rows, rowCount, byte * 8 + bit, y);
                // See-through needs pixel 0 with mask 1, since 1 in both would invert the screen
                // beneath. The hand's top row has '#' in columns 7 and 8, so its first two bytes
                // are 00 00 in the pixels and FE 7F in the mask.
                pixelBits = pixelBits << 1 | (c == '.' ? 1u : 0u);
                maskBits = maskBits << 1 | (c == '#' || c == '.' ? 0u : 1u);
            }
            pixels += static_cast<char>(pixelBits);
            mask += static_cast<char>(maskBits);
        }
    return out + pixels + mask;
}

void vezRegisterCursorPictures()
{
    for (const TCursorPicture& picture : Pictures)
        if (!FindResource(MainInstance, rkCursor, picture.Name))
            RegisterResource(MainInstance, rkCursor, picture.Name,
                TPictureResource {
                    vezCursorFile(picture.Rows, picture.RowCount, picture.HotSpot.X, picture.HotSpot.Y),
                    picture.HotSpot });
}

void vezLoadCursors()
{
    for (const TCursorPicture& picture : Pictures) {
        const TPictureResource* found = FindResource(MainInstance, rkCursor, picture.Name);
        TIcon icon;
        // Bytes that fail to decode raise the same exception as a missing picture. Cursors set in
        // earlier rounds stay set.
        if (!found || !icon.LoadFromBytes(found->Bytes))
            throw Exception("Resource " + std::string(picture.Name) + " not found");
        SetCursorEntry(picture.Number, icon, found->HotSpot);
    }
}
