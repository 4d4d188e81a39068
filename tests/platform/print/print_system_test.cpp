/*
 * Checks how paper sizes, paper sources and paper names are translated for printing, and what
 * sheets a finished PDF holds. The lookups are plain functions tested from tables, where 0 or an
 * empty name means that nothing matches. The PDF tests draw on a canvas between BeginPage and
 * Finish and then read the page sizes back from the bytes produced.
 */
#include "platform/gdi/canvas.h"
#include "platform/gui/toolkit_language.h"
#include "platform/print/pdf_document.h"
#include "platform/print/print_system.h"
#include "tests/support/gui_support.h"
#include "tests/support/pdf_pages.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintSystem, WindowsPaperIdOfSizes)
{
    struct Case {
        double Width, Height;
        int Id;
    } cases[] = {
        { 210, 297, 9 },     // A4
        { 148, 210, 11 },    // A5
        { 215.9, 279.4, 1 }, // Letter
        { 215.9, 355.6, 5 }, // Legal
        { 297, 420, 8 },     // A3
        { 210.3, 297.2, 9 }, // within half a millimetre
        { 123, 456, 0 },     // no standard size
        { 212, 297, 0 },     // two millimetres off A4
        { 0, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsPaperId(c.Width, c.Height), c.Id) << c.Width << " x " << c.Height;
}

TEST(PrintSystem, WindowsBinIdOfSourceNames)
{
    EXPECT_EQ(WindowsBinId("auto"), 7);
    EXPECT_EQ(WindowsBinId("manual"), 4);
    EXPECT_EQ(WindowsBinId("top"), 1);
    // A source name without an id of its own gives 0.
    EXPECT_EQ(WindowsBinId("tray-3"), 0);
}

TEST(PrintSystem, WindowsPaperNames)
{
    EXPECT_EQ(WindowsPaperName(9), "A4");
    EXPECT_EQ(WindowsPaperName(48), "");
    EXPECT_EQ(WindowsPaperName(256), "");
}

TEST(PdfDocument, EachPageKeepsItsOwnSheet)
{
    TCanvas canvas;
    TPdfDocument doc("two sheets", 600);
    doc.BeginPage(canvas, { 210, 297, false, 5, 5, 5, 5 });
    canvas.Rectangle(0, 0, 600, 600);
    // Beginning a page ends the one before it. The true here turns the sheet, so 148 x 210 comes
    // out as 210 wide and 148 high.
    doc.BeginPage(canvas, { 148, 210, true, 5, 5, 5, 5 });
    canvas.Rectangle(0, 0, 600, 600);
    std::string pdf = doc.Finish(canvas, {});
    // Finish also ends painting, which leaves the canvas free for other use.
    EXPECT_FALSE(canvas.IsPainting());
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    auto pages = PdfPageSizes(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // PDF measures in points of 1/72 inch, about 0.35 mm, so a size rounded to whole points stays
    // within the half millimetre allowed.
    EXPECT_NEAR(pages[0].Width, 210, 0.5);
    EXPECT_NEAR(pages[0].Height, 297, 0.5);
    // The second sheet lies turned.
    EXPECT_NEAR(pages[1].Width, 210, 0.5);
    EXPECT_NEAR(pages[1].Height, 148, 0.5);
}

TEST(PdfDocument, AnEmptyDocumentIsOneBlankSheet)
{
    TCanvas canvas;
    TPdfDocument doc("empty", 600);
    // With no page begun, the sheet passed to Finish gives the blank page its size. In the test
    // above, where pages exist, it adds none.
    std::string pdf = doc.Finish(canvas, { 148, 210, false, 0, 0, 0, 0 });
    auto pages = PdfPageSizes(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, 148, 0.5);
}

} // namespace

namespace {

// The print dialog listed papers by their system names
// ("iso_a4_210x297mm_borderless"), cut off by its box.
struct TPaperNameCase {
    // Key is the paper's system name and Driver the name the printer driver gives it, which may be
    // empty or merely repeat the key. Width and Height are in millimetres, so 8.5 x 11 inches
    // stands as 215.9 x 279.4.
    const char* Key;
    const char* Driver;
    double Width, Height;
    const char* Shown;
};

// A driver name that is empty or equal to the key counts as none, and the name then comes from the
// size. Both spellings of the borderless ending add the same note to it.
const TPaperNameCase PaperNameCases[] = {
    { "iso_a4_210x297mm", "iso_a4_210x297mm", 210, 297, "A4" },
    { "iso_a4_210x297mm_borderless", "iso_a4_210x297mm_borderless", 210, 297, "A4 (без полей)" },
    { "iso_a4_210x297mm.Borderless", "", 210, 297, "A4 (без полей)" },
    { "iso_a5_148x210mm", "", 148, 210, "A5" },
    { "na_letter_8.5x11in", "na_letter_8.5x11in", 215.9, 279.4, "Letter / ANSI A" },
    // A driver's own name stays.
    { "iso_a4_210x297mm", "A4 Plain Paper", 210, 297, "A4 Plain Paper" },
    // A size no standard paper has is given in millimetres.
    { "custom_min_100x150mm", "custom_min_100x150mm", 100, 150, "100 x 150 мм" },
};

}

TEST(PrintSystem, PapersAreNamedAsUsersKnowThem)
{
    for (const TPaperNameCase& c : PaperNameCases)
        EXPECT_EQ(UserPaperName(c.Key, c.Driver, c.Width, c.Height), c.Shown) << c.Key << " / " << c.Driver;
    // In Russian where the toolkit's translation has the name.
    ASSERT_TRUE(SetToolkitLanguage("ru"));
    EXPECT_EQ(UserPaperName("na_executive_7.25x10.5in", "", 184.15, 266.7), "Executive (7.25 x 10.5 дм)");
    // Undoes the switch to Russian, which would otherwise last into later tests of the same
    // process.
    SetToolkitLanguage("");
}

TEST(PrintSystem, PapersOfOneNameAreToldApart)
{
    std::vector<TPrintPaper> papers(3);
    papers[0].Name = "A4";
    papers[1].Name = "A5";
    papers[2].Name = "A4";
    // Names are changed in place and the order is kept: the first paper of a name stays as it is,
    // and the second gets the number 2.
    DistinctPaperNames(papers);
    EXPECT_EQ(papers[0].Name, "A4");
    EXPECT_EQ(papers[1].Name, "A5");
    EXPECT_EQ(papers[2].Name, "A4 (2)");
}
