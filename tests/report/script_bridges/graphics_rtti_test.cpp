#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/gui_support.h"

#include "platform/gui/forms.h"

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
    EXPECT_EQ(static_cast<uint32_t>(form->GetColor()), 0x80000005u);
}

TEST_F(ScriptGraphics, ABitmapIsDrawnOnThroughItsCanvasAndReadBackByPixels)
{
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
