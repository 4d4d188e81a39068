/*
 * Checks the gradient panel by its colour arithmetic and by the pixels it paints. ColorStep gives
 * the colour of line i out of n, and painting draws those lines as columns or rows inside the
 * panel's bevels. The arithmetic is first held against hand-worked values, and most pixel tests
 * then compare a picture made by PaintTo with ColorStep. Repainting on a property change needs a
 * shown form and a running message loop instead.
 */
#include "forms/grad_panel.h"
#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <memory>

namespace {

// From Back to Fore red rises by 240 while green falls by 80 and blue by 200, so steps are tested
// in both directions.
constexpr TColor Back = RGB(10, 100, 200);
constexpr TColor Fore = RGB(250, 20, 0);

// A panel that counts its paintings.
class TCountingPanel final : public TGradPanel {
public:
    using TGradPanel::TGradPanel;
    int Paints { 0 };

protected:
    void Paint() override
    {
        ++Paints;
        TGradPanel::Paint();
    }
};

// Has no bevel, so the gradient covers the whole bounds and n equals the width for gdHorz or the
// height for gdVert. Tests that want a frame add it afterwards.
std::unique_ptr<TGradPanel> MakePanel(TGradType type, TGradDirect direct, int width, int height)
{
    auto panel = std::make_unique<TGradPanel>(nullptr);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(Back);
    panel->SetGColor(Fore);
    panel->SetGType(type);
    panel->SetGDirect(direct);
    panel->SetBounds(0, 0, width, height);
    return panel;
}

}

TEST(GradPanel, StartsAsAPlainPanel)
{
    TGradPanel panel(nullptr);
    EXPECT_EQ(panel.GetGColor(), clWhite);
    EXPECT_EQ(panel.GetGType(), gtNone);
    EXPECT_EQ(panel.GetGDirect(), gdVert);
    EXPECT_EQ(panel.GetBevelOuter(), bvRaised);
}

TEST(GradPanel, ColourStepsOfEachShape)
{
    // For gtBF a channel is Back + (Fore - Back) * i / n: red at 5 of 10 is 10 + 240 * 5 / 10 =
    // 130. The last line stops one step short of the far colour. The three-colour shapes run each
    // way over n / 2 lines, so red at 4 of 10 is 10 + 240 * 4 / 5 = 202. At 5 of 11 the result
    // lies one step beyond Fore: red 250 + 48 = 298 is clamped to 255, green is 20 - 16 = 4, and
    // blue 0 - 40 is clamped to 0.
    struct Case {
        TGradType type;
        int i;
        int n;
        TColor expected;
    };
    const Case cases[] = {
        { gtBF, 0, 10, RGB(10, 100, 200) },
        { gtBF, 5, 10, RGB(130, 60, 100) },
        { gtBF, 9, 10, RGB(226, 28, 20) },
        // Divisions truncate towards zero: -600 / 7 is -85.
        { gtBF, 3, 7, RGB(112, 66, 115) },
        { gtFB, 0, 10, RGB(250, 20, 0) },
        { gtFB, 9, 10, RGB(34, 92, 180) },
        { gtBFB, 0, 10, RGB(10, 100, 200) },
        { gtBFB, 4, 10, RGB(202, 36, 40) },
        { gtBFB, 5, 10, RGB(250, 20, 0) },
        { gtBFB, 9, 10, RGB(58, 84, 160) },
        // An odd count steps past the far colour in the middle; the clamp
        // holds each channel in 0..255.
        { gtBFB, 5, 11, RGB(255, 4, 0) },
        { gtFBF, 0, 10, RGB(250, 20, 0) },
        { gtFBF, 5, 10, RGB(10, 100, 200) },
        { gtFBF, 9, 10, RGB(202, 36, 40) },
    };
    for (const auto& c : cases) {
        // The panel's size plays no part here, as the line count is passed in; 7 and 11 work on a
        // panel of 10.
        auto panel = MakePanel(c.type, gdHorz, 10, 10);
        EXPECT_EQ(panel->ColorStep(c.i, c.n), c.expected) << c.type << " " << c.i << "/" << c.n;
    }
    // Fewer than two lines: the panel's colour as it stands, unresolved.
    auto panel = MakePanel(gtBF, gdHorz, 10, 10);
    panel->SetColor(clBtnFace);
    EXPECT_EQ(panel->ColorStep(0, 1), clBtnFace);
    EXPECT_EQ(panel->ColorStep(0, 0), clBtnFace);
    // System colours are resolved for the steps.
    EXPECT_EQ(panel->ColorStep(0, 2), RGB(192, 192, 192));
}

TEST(GradPanel, RenderedColumnsAndRowsFollowTheSteps)
{
    for (TGradType type : { gtBF, gtFB, gtBFB, gtFBF }) {
        auto across = MakePanel(type, gdHorz, 40, 12);
        // Serves both directions in turn, so the second painting has to replace the 40 by 12
        // picture with one of 12 by 30.
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        across->PaintTo(picture);
        // The top and bottom pixels are both read to show that a column runs the full height.
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(picture.GetPixel(x, 0), across->ColorStep(x, 40)) << type << " column " << x;
            EXPECT_EQ(picture.GetPixel(x, 11), across->ColorStep(x, 40)) << type << " column " << x;
        }
        auto down = MakePanel(type, gdVert, 12, 30);
        down->PaintTo(picture);
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(picture.GetPixel(6, y), down->ColorStep(y, 30)) << type << " row " << y;
    }
    // The hand-worked values on the picture itself.
    auto panel = MakePanel(gtBF, gdHorz, 10, 4);
    TBitmap picture;
    panel->PaintTo(picture);
    // Comparing with ColorStep alone would miss a mistake shared by the painting and the
    // arithmetic; fixed colours do not.
    EXPECT_EQ(picture.GetPixel(0, 2), RGB(10, 100, 200));
    EXPECT_EQ(picture.GetPixel(5, 2), RGB(130, 60, 100));
    EXPECT_EQ(picture.GetPixel(9, 2), RGB(226, 28, 20));
}

TEST(GradPanel, PaintsFlatAtEightBitsPerPixelOrLess)
{
    for (TPixelFormat format : { pf8bit, pf4bit }) {
        auto panel = MakePanel(gtBFB, gdHorz, 30, 8);
        TBitmap picture;
        // Set before painting, because the picture's colour depth decides whether a gradient is
        // drawn.
        picture.SetPixelFormat(format);
        panel->PaintTo(picture);
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(picture.GetPixel(x, 4), Back) << format << " column " << x;
    }
}

TEST(GradPanel, APanelOnePixelHighDrawsOneLineInItsColour)
{
    // For gdVert the line count is the height, here 1, and ColorStep then gives the panel's own
    // colour.
    auto panel = MakePanel(gtBF, gdVert, 20, 1);
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    panel->PaintTo(picture);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(picture.GetPixel(x, 0), Back) << x;
}

TEST(GradPanel, BevelsAndBorderFrameTheGradient)
{
    // Outer bevel 2: the gradient starts inside it.
    auto raised = MakePanel(gtBF, gdHorz, 20, 10);
    raised->SetBevelOuter(bvRaised);
    // A bevel of 2 on both sides leaves 20 - 4 = 16 lines, so columns 2 to 17 show steps 0 to 15.
    raised->SetBevelWidth(2);
    TBitmap picture;
    raised->PaintTo(picture);
    EXPECT_EQ(picture.GetPixel(0, 5), clWhite);           // highlight on the left
    EXPECT_EQ(picture.GetPixel(19, 5), RGB(128, 128, 128)); // shadow on the right
    EXPECT_EQ(picture.GetPixel(2, 5), raised->ColorStep(0, 16));
    EXPECT_EQ(picture.GetPixel(17, 5), raised->ColorStep(15, 16));
    // A border without an inner bevel: the gradient covers the border frame.
    auto bordered = MakePanel(gtBF, gdHorz, 20, 10);
    bordered->SetBorderWidth(3);
    bordered->PaintTo(picture);
    EXPECT_EQ(picture.GetPixel(0, 5), bordered->ColorStep(0, 20));
    EXPECT_EQ(picture.GetPixel(1, 5), bordered->ColorStep(1, 20));
    // With an inner bevel the border counts in the inset.
    bordered->SetBevelInner(bvLowered);
    // The inset is now the border of 3 plus the inner bevel of 1, so 20 - 8 = 12 lines start at
    // column 4. The border frame outside them takes the panel's colour.
    bordered->PaintTo(picture);
    EXPECT_EQ(picture.GetPixel(4, 5), bordered->ColorStep(0, 12));
    EXPECT_EQ(picture.GetPixel(0, 5), Back);
}

TEST(GradPanel, TheProgramsTitleStripRunsFromInactiveCaptionToItsText)
{
    TGradPanel panel(nullptr);
    panel.SetBevelOuter(bvNone);
    panel.SetColor(clInactiveCaptionText);
    panel.SetGColor(clInactiveCaption);
    // This type starts from the gradient colour, so the strip runs from grey 128 towards grey 192
    // over 128 columns: column 64 is 128 + 64 * 64 / 128 = 160, and column 127 is 191.
    panel.SetGType(gtFB);
    panel.SetGDirect(gdHorz);
    panel.SetBounds(0, 0, 128, 21);
    TBitmap picture;
    panel.PaintTo(picture);
    EXPECT_EQ(picture.GetPixel(0, 10), RGB(128, 128, 128));
    EXPECT_EQ(picture.GetPixel(64, 10), RGB(160, 160, 160));
    EXPECT_EQ(picture.GetPixel(127, 10), RGB(191, 191, 191));
}

TEST(GradPanel, SettingAPropertyToItsValueDoesNotRepaint)
{
    TForm form(nullptr);
    auto* panel = new TCountingPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 20);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return panel->Paints > 0; }));
    // Lets paintings still waiting after the first one finish, so they are not counted against the
    // setters below.
    ProcessMessages();
    int before = panel->Paints;
    // These three are the values a new panel starts with, so none of them is a change.
    panel->SetGColor(clWhite);
    panel->SetGType(gtNone);
    panel->SetGDirect(gdVert);
    ProcessMessages();
    EXPECT_EQ(panel->Paints, before);
    // A real change must repaint, which also shows that the counter would have noticed one above.
    panel->SetGType(gtBF);
    EXPECT_TRUE(PumpUntil([&] { return panel->Paints > before; }));
}

TEST(GradPanel, TheCaptionSitsInOneLineVerticallyCentred)
{
    // With gtNone the background is plain Back, so a pixel of another colour belongs to the
    // caption.
    auto panel = MakePanel(gtNone, gdHorz, 200, 40);
    panel->SetAlignment(taLeftJustify);
    panel->GetFont().SetColor(clBlack);
    panel->SetCaption("  Карточки\tи ещё");
    TBitmap picture;
    panel->PaintTo(picture);
    // The limits start crossed, so a caption that drew nothing leaves bottom below top and fails
    // the first check.
    int top = 40;
    int bottom = -1;
    int right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (picture.GetPixel(x, y) != Back) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, top);
    // The middle of a panel 40 high is 20; the tolerance of 4 allows for letters not filling their
    // line evenly.
    EXPECT_LE(std::abs((top + bottom) / 2 - 20), 4);
    EXPECT_LT(right, 200);
    // Ink further right than the text before the tab shows that the words after it were drawn on
    // the same line.
    EXPECT_GT(right, panel->GetCanvas().TextWidth("  Карточки"));
}
