#include "platform/gdi/metafile.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/form_fonts.h"
#include "platform/gdi/metafile_drawing.h"
#include "platform/gdi/picture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_folder.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A red horizontal line across a 100 x 50 frame at y = 25 and a blue
// filled square (10, 10)-(30, 30).
void DrawSample(TCanvas& c)
{
    c.GetPen().SetColor(clRed);
    c.GetPen().SetWidth(2);
    c.MoveTo(0, 25);
    c.LineTo(100, 25);
    c.GetPen().SetColor(clBlue);
    c.GetPen().SetWidth(1);
    c.GetBrush().SetColor(clBlue);
    c.GetBrush().SetStyle(bsSolid);
    c.Rectangle(10, 10, 30, 30);
}

void Record(TMetafile& metafile)
{
    TMetafileCanvas canvas(metafile, 0);
    DrawSample(canvas);
}

// The metafile drawn into a white bitmap of that size, stretched to all of it.
std::unique_ptr<TBitmap> Played(const TGraphic& graphic, int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>(width, height);
    Fill(*bitmap, clWhite);
    bitmap->GetCanvas().StretchDraw(Rect(0, 0, width, height), graphic);
    return bitmap;
}

bool Reddish(TColor c) { return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80; }


}

TEST(Metafile, WhatIsDrawnOnItsCanvasIsPlayedStretchedOntoAnyRectangle)
{
    TMetafile metafile;
    metafile.SetWidth(100);
    metafile.SetHeight(50);
    EXPECT_TRUE(metafile.Empty());
    Record(metafile);
    ASSERT_FALSE(metafile.Empty());
    EXPECT_EQ(metafile.GetWidth(), 100);
    EXPECT_EQ(metafile.GetHeight(), 50);

    // Twice the size: the line at y = 50 from edge to edge, the square at
    // (20, 20)-(60, 60).
    auto big = Played(metafile, 200, 100);
    for (int x : { 2, 100, 197 })
        EXPECT_TRUE(Reddish(big->GetPixel(x, 50)) || Reddish(big->GetPixel(x, 49)) || Reddish(big->GetPixel(x, 51)))
            << x;
    EXPECT_EQ(InkBox(*big, Rect(0, 0, 200, 45)), Rect(20, 20, 60, 45));
    EXPECT_EQ(big->GetPixel(40, 30), clBlue);
    // The same drawing at its own size.
    auto own = Played(metafile, 100, 50);
    EXPECT_EQ(InkBox(*own, Rect(0, 0, 100, 22)), Rect(10, 10, 30, 22));

    // A new frame stretches the same drawing differently.
    metafile.SetWidth(200);
    auto half = Played(metafile, 200, 50);
    EXPECT_EQ(InkBox(*half, Rect(0, 0, 200, 22)), Rect(10, 10, 30, 22));
    EXPECT_TRUE(Reddish(half->GetPixel(90, 25)) || Reddish(half->GetPixel(90, 24)));
    EXPECT_FALSE(Reddish(half->GetPixel(150, 25)) || Reddish(half->GetPixel(150, 24)));
}

// A metafile without a frame takes the extent of its drawing; freeing the
// metafile before its canvas leaves the canvas's drawing with nobody.
TEST(Metafile, TheFrameIsTheDrawingsExtentWhenNoneIsSet)
{
    TMetafile metafile;
    {
        TMetafileCanvas canvas(metafile, 0);
        canvas.GetBrush().SetColor(clBlue);
        canvas.FillRect(Rect(5, 5, 40, 20));
    }
    EXPECT_EQ(metafile.GetWidth(), 40);
    EXPECT_EQ(metafile.GetHeight(), 20);

    auto gone = std::make_unique<TMetafile>();
    TMetafileCanvas orphan(*gone, 0);
    orphan.FillRect(Rect(0, 0, 10, 10));
    gone.reset();
}

TEST(Metafile, TheStoredFormReadsBackToTheSameDrawing)
{
    TTempFolder folder("vz-metafile");
    TMetafile metafile;
    metafile.SetWidth(100);
    metafile.SetHeight(50);
    Record(metafile);
    const std::string file = folder.File("drawing.vzm");
    metafile.SaveToFile(file);

    TMetafile back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetBytes(), metafile.GetBytes());
    EXPECT_EQ(back.GetWidth(), 100);
    auto expected = Played(metafile, 150, 75);
    auto got = Played(back, 150, 75);
    EXPECT_TRUE(expected->Image() == got->Image());

    TMetafile empty;
    EXPECT_THROW(empty.SaveToFile(folder.File("empty.vzm")), EInvalidOperation);
}

// Windows metafiles are refused by their format's name, and the metafile
// keeps what it had.
TEST(Metafile, WindowsMetafilesAreRefusedByTheirFormat)
{
    TTempFolder folder("vz-metafile");
    struct TCase {
        const char* File;
        std::string Bytes;
        const char* Said;
    };
    const std::vector<TCase> cases = {
        { "logo.wmf", PlaceableMetafile(120, 80), "(WMF)" },
        { "logo.emf", EnhancedMetafile(120, 80), "(EMF)" },
        { "notes.txt", "no picture at all", "not a metafile of this program" },
    };
    TMetafile metafile;
    Record(metafile);
    const std::string kept = metafile.GetBytes();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = folder.File(c.File);
        std::ofstream(path, std::ios::binary) << c.Bytes;
        try {
            metafile.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(c.Said), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.File), std::string::npos) << e.what();
        }
        EXPECT_EQ(metafile.GetBytes(), kept);
    }
}

// Each damage of a stored form is refused with what is wrong: nothing is
// allocated for what the bytes do not hold.
TEST(Metafile, ADamagedStoredFormIsRefusedWithWhatIsWrong)
{
    TMetafile good;
    good.SetWidth(100);
    good.SetHeight(50);
    Record(good);
    const std::string bytes = good.GetBytes();
    auto patched = [&](size_t at, std::string with) {
        std::string b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    auto u32 = [](uint32_t v) {
        std::string s;
        PutU32(s, v);
        return s;
    };
    // Header: magic 8, version 2, width 4, height 4, count 4; then the
    // first command's op.
    const std::string nan = u32(0x7FC00000);
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Said;
    };
    const std::vector<TCase> cases = {
        { "cut short", bytes.substr(0, bytes.size() - 3), "more than its bytes hold" },
        { "a later version", patched(8, std::string("\x02\x00", 2)), "version 2" },
        { "no frame", patched(10, u32(0)), "frame of 0 x 50" },
        { "a frame too wide", patched(10, u32(40000)), "frame of 40000 x 50" },
        { "a billion commands", patched(18, u32(1000000000)), "more than its bytes hold" },
        { "an unknown command", patched(22, std::string("\x09", 1)), "unknown command (9)" },
        { "bytes after the end", bytes + "x", "after its last command" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile metafile;
        try {
            metafile.LoadFromBytes(c.Bytes, "damaged");
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(c.Said), std::string::npos) << e.what();
        }
        EXPECT_TRUE(metafile.Empty());
    }

    // Commands made by hand: a fill of a path, its fields as the stored
    // form lays them out.
    auto f32 = [&](float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    };
    auto point = [&](char type, const std::string& x, const std::string& y) { return std::string(1, type) + x + y; };
    auto drawing = [&](uint32_t points, const std::string& elements, char style = 1) {
        std::string d("VZDRAW\r\n\x01\x00", 10);
        d += u32(10) + u32(10) + u32(1);
        d += std::string("\x01", 1) + u32(0xFF0000FF) + std::string(1, style) + u32(0xFFFFFFFF) + std::string(1, '\0');
        return d + u32(points) + elements;
    };
    const std::string square = point(0, f32(0), f32(0)) + point(1, f32(10), f32(0)) + point(1, f32(10), f32(10));
    ASSERT_NO_THROW(TMetafile().LoadFromBytes(drawing(3, square), "by hand"));
    const std::vector<TCase> fields = {
        { "a path claiming a million points", drawing(1000000, square), "claims 1000000 points" },
        { "a coordinate that is no number", drawing(1, point(0, nan, f32(0))), "coordinate out of range" },
        { "a coordinate far outside", drawing(1, point(0, f32(5e7f), f32(0))), "coordinate out of range" },
        { "a curve without its control points", drawing(4, point(0, f32(0), f32(0)) + point(2, f32(1), f32(1)) + point(1, f32(2), f32(2)) + point(1, f32(3), f32(3))),
            "lacks its control points" },
        { "a path ending inside a curve", drawing(2, point(0, f32(0), f32(0)) + point(2, f32(1), f32(1))), "inside a curve" },
        { "an unknown brush", drawing(3, square, 20), "unknown brush style (20)" },
    };
    // A text run: colour, flags, weight, size, matrix, face, text.
    auto u16 = [](uint16_t v) { return std::string { static_cast<char>(v & 0xFF), static_cast<char>(v >> 8) }; };
    auto text = [&](char flags, uint16_t weight, const std::string& size, const std::string& family,
                    uint32_t textBytes, const std::string& characters) {
        std::string d("VZDRAW\r\n\x01\x00", 10);
        d += u32(10) + u32(10) + u32(1);
        d += std::string("\x06", 1) + u32(0xFF000000) + std::string(1, flags) + u16(weight) + size;
        for (float v : { 1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 8.0f })
            d += f32(v);
        return d + u16(static_cast<uint16_t>(family.size())) + family + u32(textBytes) + characters;
    };
    ASSERT_NO_THROW(TMetafile().LoadFromBytes(text(1, 700, f32(12), "Arial", 2, "Hi"), "by hand"));
    std::vector<TCase> runs = {
        { "text with unknown flags", text(4, 400, f32(12), "Arial", 2, "Hi"), "unknown flags (4)" },
        { "text of no weight", text(0, 0, f32(12), "Arial", 2, "Hi"), "weight out of range (0)" },
        { "text too heavy", text(0, 1001, f32(12), "Arial", 2, "Hi"), "weight out of range (1001)" },
        { "text of no size", text(0, 400, f32(0), "Arial", 2, "Hi"), "text size out of range" },
        { "text of a size that is no number", text(0, 400, nan, "Arial", 2, "Hi"), "text size out of range" },
        { "text larger than a frame", text(0, 400, f32(40000), "Arial", 2, "Hi"), "text size out of range" },
        { "a face of 300 bytes", text(0, 400, f32(12), std::string(300, 'a'), 2, "Hi"), "face of 300 bytes" },
        { "text claiming more than there is", text(0, 400, f32(12), "Arial", 1000, "Hi"), "truncated metafile" },
    };
    runs.insert(runs.end(), fields.begin(), fields.end());
    for (const TCase& c : runs) {
        SCOPED_TRACE(c.Name);
        TMetafile metafile;
        try {
            metafile.LoadFromBytes(c.Bytes, "by hand");
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(c.Said), std::string::npos) << e.what();
        }
    }
}

// The program's faces registered as the program does at start-up, plus a
// bitmap face of the platform's own, for the time of one test.
class MetafileText : public testing::Test {
protected:
    void SetUp() override
    {
        Forget();
        RegisterFormFonts(DefaultFormFontFolder, Folder.File("vesk.log"));
        ASSERT_GE(QFontDatabase::addApplicationFont(QString::fromStdString(
                      std::string(DefaultFormFontFolder) + "/fixedsys.ttf")),
            0);
    }
    void TearDown() override { Forget(); }
    static void Forget()
    {
        QFontDatabase::removeAllApplicationFonts();
        for (const char* name : { "MS Sans Serif", "Tahoma" })
            QFont::removeSubstitutions(QString::fromLatin1(name));
    }

    TTempFolder Folder { "vz-metafile-text" };
};

// TextOut on a metafile's canvas is kept as text, whatever the face: the
// forms' default (MS Sans Serif, 8 points, a bitmap face), an outline face
// and another bitmap face. Played stretched to twice the frame, the text's
// ink stands where the same text on a bitmap stands, twice as far from the
// corner and twice as large (give or take the faces' own pixels at the
// larger size).
TEST_F(MetafileText, TextIsRecordedInEveryFaceAndPlayedAtTwiceTheSize)
{
    struct TCase {
        const char* Name;
        const char* Face;
        int Height;
    };
    const TCase cases[] = {
        { "the default font", nullptr, 0 },
        { "an outline face", "Arial", -12 },
        { "a bitmap face", "Fixedsys", -15 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto write = [&](TCanvas& canvas) {
            if (c.Face) {
                canvas.GetFont().SetName(c.Face);
                canvas.GetFont().SetHeight(c.Height);
            }
            canvas.GetFont().SetColor(clBlack);
            canvas.GetBrush().SetStyle(bsClear);
            canvas.TextOut(4, 3, "Hello");
        };
        TMetafile metafile;
        metafile.SetWidth(100);
        metafile.SetHeight(30);
        {
            TMetafileCanvas canvas(metafile, 0);
            write(canvas);
        }
        ASSERT_FALSE(metafile.Empty());
        std::vector<std::string> texts;
        for (const TDrawCommand& command : metafile.Drawing()->Commands)
            if (command.Op == TDrawOp::Text)
                texts.push_back(command.Text.toStdString());
        EXPECT_EQ(texts, std::vector<std::string> { "Hello" });

        TBitmap own(100, 30);
        Fill(own, clWhite);
        write(own.GetCanvas());
        const TRect at1 = InkBox(own);
        ASSERT_GT(at1.Width(), 0);
        // As recorded, then from the stored form read back.
        TMetafile back;
        back.LoadFromBytes(metafile.GetBytes(), "text");
        for (const TMetafile* played : { &metafile, &back }) {
            const TRect at2 = InkBox(*Played(*played, 200, 60));
            EXPECT_NEAR(at2.Left, 2 * at1.Left, 2);
            EXPECT_NEAR(at2.Top, 2 * at1.Top, 3);
            EXPECT_NEAR(at2.Width(), 2 * at1.Width(), 4);
            EXPECT_NEAR(at2.Height(), 2 * at1.Height(), 4);
        }
    }
}

// A metafile without a frame is as large as the text drawn on it.
TEST_F(MetafileText, TheTextsCellCountsInTheFrameTakenFromTheDrawing)
{
    TMetafile metafile;
    {
        TMetafileCanvas canvas(metafile, 0);
        canvas.GetBrush().SetStyle(bsClear);
        canvas.TextOut(10, 5, "Hello");
    }
    TBitmap own(100, 40);
    const int width = own.GetCanvas().TextWidth("Hello");
    const int height = own.GetCanvas().TextHeight("Hello");
    EXPECT_NEAR(metafile.GetWidth(), 10 + width, 1);
    EXPECT_NEAR(metafile.GetHeight(), 5 + height, 1);
}

// A report picture takes a metafile: it is kept in the stored form, read
// back from its bytes and played stretched into the picture's rectangle.
TEST(Metafile, APictureTakesAMetafileAndPlaysIt)
{
    TMetafile metafile;
    metafile.SetWidth(100);
    metafile.SetHeight(50);
    Record(metafile);
    TPicture picture;
    picture.Assign(&metafile);
    EXPECT_EQ(picture.GetKind(), TPictureKind::Drawing);
    EXPECT_EQ(picture.GetWidth(), 100);
    EXPECT_EQ(picture.GetHeight(), 50);
    EXPECT_EQ(picture.GetBytes(), metafile.GetBytes());
    EXPECT_EQ(DetectPicture(picture.GetBytes()).Kind, TPictureKind::Drawing);

    TPicture copy;
    copy.LoadFromBytes(picture.GetBytes(), "copy");
    TBitmap bitmap(300, 150);
    Fill(bitmap, clWhite);
    copy.Draw(bitmap.GetCanvas(), Rect(0, 0, 300, 150), TPictureOutput::Screen);
    EXPECT_EQ(InkBox(bitmap, Rect(0, 0, 300, 65)), Rect(30, 30, 90, 65));
    EXPECT_TRUE(Reddish(bitmap.GetPixel(150, 75)) || Reddish(bitmap.GetPixel(150, 74)));

    TMetafile empty;
    picture.Assign(&empty);
    EXPECT_TRUE(picture.Empty());
}
