/*
 * Checks two helpers: a function that mixes two colours by a given part, and a spacer panel that
 * picks its alignment from where it is placed. Both tests walk a table of cases, and a failure in
 * a table names its case.
 */
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "report/output/preview/vez_ctrls.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <climits>

TEST(vezBlendColors, MixesTheTwoColoursByTheirParts)
{
    // A is the first colour's part. Here 30 and 50 act as hundredths, 250 and 1000 as thousandths.
    // For 30 % highlight over white, red is 0.7 * 255 = 178.5, rounded to 179, and blue is 0.3 *
    // 128 + 0.7 * 255 = 216.9, rounded to 217.
    const struct {
        const char* Name;
        TColor C1;
        TColor C2;
        int A;
        TColor Expected;
    } cases[] = {
        // The highlight is navy, the window white: 30 % highlight is a
        // light blue.
        { "highlight over window, 30 %", clHighlight, clWindow, 30, RGB(179, 179, 217) },
        { "highlight over window, 50 %", clHighlight, clWindow, 50, RGB(128, 128, 192) },
        { "parts in a thousand", clRed, clBlue, 250, RGB(64, 0, 191) },
        { "all of the first", clRed, clBlue, 1000, RGB(255, 0, 0) },
        { "none of the first", clRed, clBlue, 0, RGB(0, 0, 255) },
        { "halves round up", RGB(1, 0, 0), clBlack, 50, RGB(1, 0, 0) },
        // Parts outside the scale stay within the colour's range.
        { "beyond a thousand", clWhite, clBlack, 5000, RGB(255, 255, 255) },
        { "below nothing", clWhite, clBlack, -5000, RGB(0, 0, 0) },
        { "the largest part", clWhite, clWhite, INT_MAX, RGB(255, 255, 255) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColors(c.C1, c.C2, c.A), c.Expected) << c.Name;
    EXPECT_GT(BlendColors(clHighlight, clWindow, 30) & 0xFF0000, BlendColors(clHighlight, clWindow, 30) & 0xFF)
        << "bluer than it is red";
}

TEST(vezTBPanel, LinesUpAtTheTopOnlyInsideASideBar)
{
    TForm form(nullptr);
    auto* side = MakeControl<TPanel>(&form, &form, "panSide");
    side->SetAlign(alLeft);
    auto* inner = MakeControl<TPanel>(&form, side, "panInner");
    auto* top = MakeControl<TPanel>(&form, &form, "panTop");
    top->SetAlign(alTop);
    auto* innerTop = MakeControl<TPanel>(&form, top, "panInnerTop");

    auto* spacer = new TvezTBPanel(&form);
    EXPECT_EQ(spacer->GetAlign(), alLeft);
    EXPECT_EQ(spacer->GetWidth(), 8);
    EXPECT_EQ(spacer->GetHeight(), 8);
    EXPECT_EQ(spacer->GetBevelOuter(), bvNone);
    // What counts is the panel one level above the parent: with a left-aligned one there the
    // spacer goes to the top. The side bar itself as parent has only the form above it, so the
    // spacer stays left.
    const struct {
        const char* Name;
        TWinControl* Parent;
        TAlign Expected;
    } cases[] = {
        { "on a panel inside a side bar", inner, alTop },
        { "on a panel inside a top bar", innerTop, alLeft },
        { "on the side bar itself", side, alLeft },
        { "on the form", &form, alLeft },
    };
    for (const auto& c : cases) {
        // One spacer passes through all the cases, so the second also shows that alTop is given up
        // again after a move.
        spacer->SetParent(c.Parent);
        EXPECT_EQ(spacer->GetAlign(), c.Expected) << c.Name;
    }
}
