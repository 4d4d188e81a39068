/*
 * Checks the bookmark tree a PDF gets from a report's outline. WithOutline feeds an in-memory
 * outline, a page range and the matching pages into a file and returns its bytes, and the tests
 * compare outline objects and their links with hand-numbered expectations. The outline root is
 * object 3, its entries follow depth first from 4, and the page tree takes the next number, so the
 * number of listed entries decides every later number. The outline speaks of report pages counted
 * from 0, the range text counts from 1, and destinations must name the page objects actually
 * exported.
 */
#include "report/output/pdf/vez_pdf_outline.h"

#include "tests/report/output/pdf/pdf_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A file of the report pages the range selects (each once, ascending, as
// the export delivers them), heights 1000 pixels, and outline.
std::string WithOutline(TMemoryOutline& outline, int totalPages, const std::string& range,
                        const std::vector<int>& exported)
{
    TvezPDFFile file(false, "");
    file.SetOutline(true);
    file.SetOutlineSource(&outline);
    file.SetTotalPages(totalPages);
    // The range decides which outline entries are listed, while the pages themselves are added by
    // the loop below. The caller has to keep the two in agreement, or entries would refer to pages
    // that were not added.
    file.SetPageNumbers(range);
    for (int page : exported) {
        TvezPDFPage* pdfPage = file.AddPage(A4Width, 1000, 0, 0);
        AddContent(*pdfPage, TextLine(file.AddFont(MakeFont("Arial", 10)), 72, 700, "p" + std::to_string(page)));
    }
    const std::string pdf = Saved(file);
    // Writing moves the reader down into children and back up. A depth other than 0 afterwards
    // means some descent was not matched by a climb, and this is checked for each file built here.
    EXPECT_EQ(outline.Depth(), 0u) << "the outline reader did not climb back to the root";
    return pdf;
}

// Page dictionary numbers by their position in the page tree.
std::vector<int> Kids(const std::string& pdf, int pagesObject)
{
    // Each kid is written as number, generation and R, as in "12 0 R". The 7 skips "/Kids [", and
    // the loop ends at the closing bracket, which does not parse as a number.
    std::vector<int> kids;
    const std::string tree = ObjectText(pdf, pagesObject);
    const size_t open = tree.find("/Kids [");
    std::istringstream in(tree.substr(open + 7));
    int number;
    std::string zero, r;
    while (in >> number >> zero >> r)
        kids.push_back(number);
    return kids;
}

TEST(PdfOutline, EntriesAreNumberedDepthFirstAndLinked)
{
    // Add takes the parent, title, 0-based page and top in pixels, and returns the id under which
    // children are added; 0 is the root. Neither the ids nor the order of calls fix the object
    // numbers, which come from the depth-first walk.
    TMemoryOutline outline;
    const int a = outline.Add(0, "A", 0, 100);
    outline.Add(a, "A.1", 0, 200);
    const int a2 = outline.Add(a, "A.2", 1, 0);
    outline.Add(a2, "A.2.i", 1, 40);
    outline.Add(0, "B (second)", 1, 400);
    const std::string pdf = WithOutline(outline, 2, "", { 0, 1 });
    // Root 3, entries 4..8, page tree 9, font 10 and 11, pages 12 and 14.
    EXPECT_EQ(ObjectOrder(pdf), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 9 }));
    EXPECT_NE(ObjectText(pdf, 1).find("/Pages 9 0 R\r\n/PageMode /UseOutlines\r\n/Outlines 3 0 R\r\n"),
              std::string::npos);
    // Count covers direct children only: 2 for A and B, although the tree has five entries.
    EXPECT_EQ(ObjectText(pdf, 3), "<<\r\n/Count 2\r\n/First 4 0 R\r\n/Last 8 0 R\r\n>>\r\n");
    // The page is 1000 pixels or 750 points high and PDF measures from the bottom, so a top of 100
    // pixels becomes 750 - 75 = 675.
    EXPECT_EQ(ObjectText(pdf, 4), "<<\r\n/Title (A)\r\n/Parent 3 0 R\r\n/First 5 0 R\r\n/Last 6 0 R\r\n/Count 2\r\n"
                                  "/Next 8 0 R\r\n/Dest [12 0 R /XYZ 0 675 0]\r\n>>\r\n");
    // A leaf has neither First, Last nor Count, and a first child has no Prev.
    EXPECT_EQ(ObjectText(pdf, 5), "<<\r\n/Title (A.1)\r\n/Parent 4 0 R\r\n/Next 6 0 R\r\n"
                                  "/Dest [12 0 R /XYZ 0 600 0]\r\n>>\r\n");
    EXPECT_EQ(ObjectText(pdf, 6), "<<\r\n/Title (A.2)\r\n/Parent 4 0 R\r\n/Prev 5 0 R\r\n/First 7 0 R\r\n"
                                  "/Last 7 0 R\r\n/Count 1\r\n/Dest [14 0 R /XYZ 0 750 0]\r\n>>\r\n");
    // Prev names the sibling A, object 4, and not A.2.i, which was written just before as object
    // 7. The brackets in the title are escaped, since they delimit PDF strings.
    EXPECT_EQ(ObjectText(pdf, 8), "<<\r\n/Title (B \\(second\\))\r\n/Parent 3 0 R\r\n/Prev 4 0 R\r\n"
                                  "/Dest [14 0 R /XYZ 0 450 0]\r\n>>\r\n");
    EXPECT_EQ(Kids(pdf, 9), (std::vector<int> { 12, 14 }));
}

TEST(PdfOutline, DestinationsAimAtTheExportedPositionOfTheirPage)
{
    TTempFolder folder("vez-pdf-outline");
    // The ranges cover a reversed order, a page named twice, an open end and no range at all. In
    // each case the pages come out once and ascending, so "3,1" exports page 1 first.
    const struct {
        const char* Range;
        std::vector<int> Exported;  // report pages, 0-based, ascending
        std::vector<std::string> Listed;
    } rows[] = {
        { "3,1", { 0, 2 }, { "on 1", "on 3" } },
        { "1,1-2", { 0, 1 }, { "on 1", "on 2" } },
        { "2-", { 1, 2 }, { "on 2", "on 3" } },
        { "", { 0, 1, 2 }, { "on 1", "on 2", "on 3" } },
    };
    int n = 0;
    for (const auto& row : rows) {
        TMemoryOutline outline;
        for (int page = 0; page < 3; ++page)
            outline.Add(0, "on " + std::to_string(page + 1), page, 0);
        const std::string pdf = WithOutline(outline, 3, row.Range, row.Exported);
        const int entries = static_cast<int>(row.Listed.size());
        // The root takes 3 and the entries 4 onwards, so the page tree is at entries + 4: 6 for
        // two entries, 7 for three.
        const std::vector<int> kids = Kids(pdf, entries + 4);
        ASSERT_EQ(kids.size(), row.Exported.size()) << row.Range;
        EXPECT_NE(ObjectText(pdf, 3).find("/Count " + std::to_string(entries) + "\r\n"), std::string::npos);
        for (int e = 0; e < entries; ++e) {
            const std::string entry = ObjectText(pdf, 4 + e);
            EXPECT_NE(entry.find("/Title (" + row.Listed[static_cast<size_t>(e)] + ")"), std::string::npos)
                << row.Range << entry;
            // The title's last digit gives the 0-based report page: "on 3" gives 2. This works for
            // single-digit page numbers.
            const int page = row.Listed[static_cast<size_t>(e)].back() - '1';
            // The destination depends on the position among exported pages, not on the report
            // page. With "2-", report page 2 stands at position 1 and must aim at the second kid.
            const size_t position = static_cast<size_t>(
                std::find(row.Exported.begin(), row.Exported.end(), page) - row.Exported.begin());
            EXPECT_NE(entry.find("/Dest [" + std::to_string(kids[position]) + " 0 R "), std::string::npos)
                << row.Range << entry;
        }
        const std::string path = folder.File("o" + std::to_string(n++) + ".pdf");
        WriteFileAtomic(path, pdf);
        EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
        // The checker resolves every destination to the page it aims at.
        const std::string json = Output("qpdf --json --json-key=outlines '" + path + "'");
        std::vector<std::string> positions;
        // The pattern accepts letters as well as digits, so an unresolved destination reported as
        // null stays in the list and fails the comparison instead of dropping out of it.
        static const std::regex resolved("\"destpageposfrom1\": ([0-9a-z]+)");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), resolved); it != std::sregex_iterator(); ++it)
            positions.push_back((*it)[1]);
        std::vector<std::string> expected;
        for (const std::string& title : row.Listed) {
            const int page = title.back() - '1';
            expected.push_back(std::to_string(
                std::find(row.Exported.begin(), row.Exported.end(), page) - row.Exported.begin() + 1));
        }
        EXPECT_EQ(positions, expected) << row.Range << json;
    }
}

TEST(PdfOutline, WithoutListedEntriesThereIsNoOutline)
{
    TMemoryOutline outline;
    // The parent is on a page outside the range and its child on the exported one. The child goes
    // with its parent instead of moving up to the root, so nothing is listed.
    const int top = outline.Add(0, "on 2", 1, 0);
    outline.Add(top, "below, on 1", 0, 0);
    const std::string pdf = WithOutline(outline, 2, "1", { 0 });
    EXPECT_EQ(ObjectOrder(pdf), (std::vector<int> { 1, 2, 4, 5, 6, 7, 3 }));
    // Without an outline root the page tree takes number 3, and the catalogue neither opens the
    // outline panel nor refers to an outline.
    EXPECT_NE(ObjectText(pdf, 1).find("/Pages 3 0 R\r\n/PageMode /UseNone\r\n>>"), std::string::npos);
    TMemoryOutline empty;
    EXPECT_EQ(ObjectOrder(WithOutline(empty, 1, "", { 0 })), (std::vector<int> { 1, 2, 4, 5, 6, 7, 3 }));
}

TEST(PdfOutline, LongAndDeepOutlinesAreWrittenWithoutRecursion)
{
    // The outline is wide and then deep: 20000 top entries followed by a chain of 5000 levels. A
    // writer that called itself once per level or per sibling would use stack in proportion to
    // these numbers.
    TMemoryOutline outline;
    for (int i = 0; i < 20000; ++i)
        outline.Add(0, "row " + std::to_string(i), i % 2, i % 1000);
    int parent = 0;
    for (int i = 0; i < 5000; ++i)
        parent = outline.Add(parent, "level " + std::to_string(i), 1, 0);
    TTempFolder folder("vez-pdf-outline");
    const std::string path = folder.File("long.pdf");
    WriteFileAtomic(path, WithOutline(outline, 2, "", { 0, 1 }));
    EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0);
    const std::string pdf = ReadFileBytes(path, 1 << 30);
    // The chain adds a single top entry, hence 20001. Row i is object 4 + i, so the last row is
    // 20003, "level 0" is 20004 and its only direct child 20005.
    EXPECT_NE(ObjectText(pdf, 3).find("/Count 20001\r\n"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 20004).find("/Title (level 0)\r\n/Parent 3 0 R\r\n/Prev 20003 0 R\r\n"
                                          "/First 20005 0 R\r\n/Last 20005 0 R\r\n/Count 1\r\n"),
              std::string::npos);
}

}
