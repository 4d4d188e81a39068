/*
 * Checks the drawing side of the script class library: colour and key constants, a form's colour,
 * bitmaps, and metafiles. Programs draw through a canvas and read pixels back into script
 * variables, which the tests compare as decimal text. Colours keep red in the lowest byte and blue
 * in the third, so pure red reads 255 and pure blue 16711680. One picture is also saved to a file
 * and measured in C++.
 */
#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/gui_support.h"
#include "tests/support/picture_files.h"

#include "platform/gdi/bitmap.h"

#include "platform/gui/forms.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class ScriptGraphics : public ::testing::Test {
protected:
    ScriptGraphics()
    {
        vsRegisterClassLibrary();
        script.AddRTTI();
    }

    void Run(const std::string& text)
    {
        script.SetSyntaxType("PascalScript");
        script.GetLines().SetText(text);
        ASSERT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TvsScript script { nullptr };
};

} // namespace

TEST_F(ScriptGraphics, ColourAndKeyConstantsAreVisibleInEveryScript)
{
    // System colours have the top bit set and read as negative numbers in a signed 32-bit integer:
    // clWindow is 0x80000005, that is -2147483643.
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "clRed", "255" },     { "clWhite", "16777215" }, { "clWindow", "-2147483643" },
        { "clInfoBk", "-2147483624" }, { "clNone", "536870911" }, { "VK_F1", "112" },
        { "VK_F12", "123" },    { "VK_NUMPAD9", "105" },   { "mrYesToAll", "10" },
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(VarToStr(script.Evaluate(name)), value) << name;
}

TEST_F(ScriptGraphics, ASystemColourSurvivesAPropertyRoundTrip)
{
    auto form = std::make_unique<TForm>(nullptr);
    script.AddObject("Form1", form.get());
    Run("var same: Boolean; begin Form1.Color := clWindow; same := Form1.Color = clWindow end.");
    EXPECT_EQ(Value("same"), "True");
    // The form must keep the system colour's own number; a colour already resolved to plain red,
    // green and blue would lose the top bit.
    EXPECT_EQ(static_cast<uint32_t>(form->GetColor()), 0x80000005u);
}

TEST_F(ScriptGraphics, ABitmapIsDrawnOnThroughItsCanvasAndReadBackByPixels)
{
    // The pen gets the brush's colour each time, so no outline of another colour appears. The red
    // rectangle covers 2 to 8 both ways: pixel (4, 4) lies in it, while (15, 5) stays white until
    // the program sets it to blue.
    Run("var b: TBitmap; inside, outside, set: Integer; wide: Integer;\r\n"
        "begin\r\n"
        "  b := TBitmap.Create; b.Width := 20; b.Height := 10;\r\n"
        "  b.Canvas.Brush.Color := clWhite; b.Canvas.Pen.Color := clWhite; b.Canvas.Rectangle(0, 0, 20, 10);\r\n"
        "  b.Canvas.Brush.Color := clRed; b.Canvas.Pen.Color := clRed; b.Canvas.Rectangle(2, 2, 8, 8);\r\n"
        "  inside := b.Canvas.Pixels[4, 4]; outside := b.Canvas.Pixels[15, 5];\r\n"
        "  b.Canvas.Pixels[15, 5] := clBlue; set := b.Canvas.Pixels[15, 5];\r\n"
        "  wide := b.Canvas.TextWidth('WWWW');\r\n"
        "  b.Free;\r\n"
        "end.");
    EXPECT_EQ(Value("inside"), "255");
    EXPECT_EQ(Value("outside"), "16777215");
    EXPECT_EQ(Value("set"), "16711680");
    EXPECT_GT(std::stoi(Value("wide")), 0);
}

// A script records a line and a text on a metafile's canvas and draws the
// metafile stretched onto a bitmap twice its frame: both are there, twice
// as large.
TEST_F(ScriptGraphics, AMetafileRecordedByAScriptIsPlayedStretched)
{
    // Freeing the canvas completes the recording, so it comes before mf is measured or drawn. The
    // frame of 100 by 40 is stretched to 200 by 80, which moves the line from y = 30 to y = 60;
    // pixels near both ends must be red, and y = 56 must still be white.
    Run("var mf: TMetafile; c: TMetafileCanvas; b: TBitmap; g: TGraphic;\r\n"
        "  width, height, lineLeft, lineRight, above, textInk, textAbove: Integer;\r\n"
        "begin\r\n"
        "  mf := TMetafile.Create; mf.Width := 100; mf.Height := 40;\r\n"
        "  c := TMetafileCanvas.Create(mf, 0);\r\n"
        "  c.Pen.Color := clRed; c.MoveTo(0, 30); c.LineTo(100, 30);\r\n"
        "  c.Brush.Style := bsClear; c.Font.Name := 'Arial'; c.Font.Color := clBlue; c.Font.Height := -12;\r\n"
        "  c.TextOut(5, 2, 'MMMM');\r\n"
        "  c.Free;\r\n"
        "  g := mf; width := g.Width; height := g.Height;\r\n"
        "  b := TBitmap.Create; b.Width := 200; b.Height := 80;\r\n"
        "  b.Canvas.Brush.Color := clWhite; b.Canvas.Pen.Color := clWhite; b.Canvas.Rectangle(0, 0, 200, 80);\r\n"
        "  b.Canvas.StretchDraw(0, 0, 200, 80, mf);\r\n"
        "  lineLeft := b.Canvas.Pixels[3, 60]; lineRight := b.Canvas.Pixels[196, 60]; above := b.Canvas.Pixels[100, 56];\r\n"
        "  textInk := b.Canvas.Pixels[20, 20];\r\n"
        "  b.SaveToFile('" + testing::TempDir() + "script_metafile.png');\r\n"
        "  b.Free; mf.Free;\r\n"
        "end.");
    EXPECT_EQ(Value("width"), "100");
    EXPECT_EQ(Value("height"), "40");
    EXPECT_EQ(Value("lineLeft"), "255");
    EXPECT_EQ(Value("lineRight"), "255");
    EXPECT_EQ(Value("above"), "16777215");
    TBitmap drawn;
    // The script has freed its bitmap by now, so the text is measured on the file it saved.
    drawn.LoadFromFile(testing::TempDir() + "script_metafile.png");
    // The text's ink: 12 pixels high in the frame, about 24 in the bitmap,
    // starting 4 pixels down.
    int top = drawn.GetHeight(), bottom = 0;
    // Stopping at row 56 keeps the line at 60 out of the scan. Ink is strong in blue and weak in
    // red, which leaves out the white ground. Without ink, top stays 80 and bottom 0, and the
    // height check fails.
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetBValue(drawn.GetPixel(x, y)) > 150 && GetRValue(drawn.GetPixel(x, y)) < 120) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(top, 4);
    // Text drawn at its recorded size would cover about 12 rows at most, so a span of 14 is
    // reached only when it was stretched.
    EXPECT_GE(bottom - top, 14) << "the text was not drawn twice as large";
}

// Only a metafile this program recorded loads into a metafile: a Windows
// metafile is refused by name, and a script catches the refusal.
TEST_F(ScriptGraphics, AWindowsMetafileIsRefusedByItsFormat)
{
    const std::string file = testing::TempDir() + "script_logo.wmf";
    // The temporary stream closes the file at the end of this statement, before the script loads
    // it.
    std::ofstream(file, std::ios::binary) << PlaceableMetafile(64, 32);
    // The script handles the exception itself and keeps its message in said, so Execute returns
    // normally and mf is still freed.
    Run("var mf: TMetafile; said: String;\r\n"
        "begin mf := TMetafile.Create;\r\n"
        "  try mf.LoadFromFile('" + file + "') except said := ExceptionMessage end;\r\n"
        "  mf.Free end.");
    EXPECT_NE(Value("said").find("метафайл Windows (WMF)"), std::string::npos) << Value("said");
}
