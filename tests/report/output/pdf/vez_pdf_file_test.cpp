/*
 * Builds small documents through TvezPDFFile and compares the saved result with exact byte
 * strings, with offsets computed from the file itself and with what the qpdf, pdftotext, pdffonts
 * tools report. A test creates a file object, sets its options and page count, adds pages and
 * fonts, appends content to the pages and then saves, so object numbers follow from the order in
 * which fonts and pages were added. Page content goes either to memory or to a scratch file on
 * disk, chosen by the first constructor argument, and both stores must yield the same streams.
 * Running the tests needs the three command line tools to be installed.
 */
#include "report/output/pdf/vez_pdf_file.h"

#include "platform/core/date_time.h"
#include "platform/core/text_codec.h"
#include "report/core/model/vez_page.h"
#include "report/core/text/vez_utils.h"
#include "report/output/pdf/vez_pdf_font.h"
#include "tests/report/output/pdf/pdf_support.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {


// Two A4 pages with a line of text each in one font.
std::unique_ptr<TvezPDFFile> TwoPages(bool embedded)
{
    auto file = std::make_unique<TvezPDFFile>(false, "");
    file->SetEmbeddedFonts(embedded);
    file->SetTotalPages(2);
    for (int i = 0; i < 2; ++i) {
        TvezPDFPage* page = file->AddPage(A4Width, A4Height, 10, 10);
        // The second argument differs between the pages, 10 and then 11, yet both calls must lead
        // to one font resource. The tests below count on that: a second font would shift every
        // later object number.
        const int font = file->AddFont(MakeFont("Arial", 10 + i));
        AddContent(*page, TextLine(font, 72, 700, "Page " + std::to_string(i + 1)));
    }
    return file;
}

TEST(PdfFile, TwoPagesWithOneFontAreNumberedAsTheLayoutSays)
{
    // The clock must be in place before the document is made and saved, because both dates in the
    // information object come from it. Single digits are padded, so 7 March, 9:05:02 becomes
    // 20260307090502.
    TFakeClock clock(EncodeDateTime(2026, 3, 7, 9, 5, 2, 0));
    auto file = TwoPages(false);
    const std::string pdf = Saved(*file);
    EXPECT_EQ(pdf.substr(0, 17), "%PDF-1.3\r\n%\xE2\xE3\xCF\xD3\r\n");
    // Object 3, the page tree, keeps its early number but is written last, when the numbers of all
    // pages are known for its Kids list. Objects 4 and 5 are the font and its descriptor, then
    // each page is followed by its content: 6 and 7, 8 and 9.
    EXPECT_EQ(ObjectOrder(pdf), (std::vector<int> { 1, 2, 4, 5, 6, 7, 8, 9, 3 }));
    EXPECT_EQ(ObjectText(pdf, 1), "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n>>\r\n");
    EXPECT_EQ(ObjectText(pdf, 2),
              "<<\r\n/Producer ()\r\n/Author ()\r\n/Subject ()\r\n/Creator ()\r\n/Title ()\r\n"
              "/CreationDate (D:20260307090502)\r\n/ModDate (D:20260307090502)\r\n>>\r\n");
    EXPECT_EQ(ObjectText(pdf, 3), "<<\r\n/Type /Pages\r\n/Kids [6 0 R 8 0 R ]\r\n/Count 2\r\n>>\r\n");
    EXPECT_NE(ObjectText(pdf, 6).find("/Parent 3 0 R\r\n/MediaBox [0 0 595.28 841.88 ]\r\n/Resources <<\r\n"
                                      "/Font <<\r\n/F0 4 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n"
                                      "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents 7 0 R\r\n"),
              std::string::npos)
        << ObjectText(pdf, 6);
    EXPECT_NE(ObjectText(pdf, 4).find("/FontDescriptor 5 0 R"), std::string::npos);
    // Nine objects plus the free entry for number 0 give ten entries, the same figure the trailer
    // repeats as Size.
    EXPECT_NE(pdf.find("xref\r\n0 10\r\n0000000000 65535 f\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("trailer\r\n<<\r\n/Size 10\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n"),
              std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
}

TEST(PdfFile, CrossReferenceLinesAreTwentyBytesAndPointAtTheirObjects)
{
    for (bool embedded : { false, true }) {
        const std::string pdf = Saved(*TwoPages(embedded));
        // The line break in front of the word keeps the search from matching the tail of
        // "startxref". Adding 2 steps over that break, so the offset is that of the letter x,
        // which is what the number after startxref must name.
        const size_t xref = pdf.rfind("\r\nxref\r\n") + 2;
        const size_t startxref = pdf.rfind("startxref\r\n");
        ASSERT_NE(xref, std::string::npos);
        EXPECT_EQ(std::stoll(pdf.substr(startxref + 11)), static_cast<long long>(xref));
        // "xref" and its line break take 6 bytes, so the subsection header "0 10" starts at xref +
        // 6, its count at xref + 8, and the entries on the line after it.
        const size_t first = pdf.find("\r\n", xref + 6) + 2;
        const int count = std::stoi(pdf.substr(xref + 8));
        // Embedding adds one object, which raises the count from 10 to 11.
        EXPECT_EQ(count, embedded ? 11 : 10);
        for (int n = 0; n < count; ++n) {
            // Readers find entry n by multiplication, so an entry must be exactly 20 bytes: ten
            // offset digits, eight bytes for generation and state, and a two-byte line end. One
            // byte more or less would displace all entries after it.
            const std::string line = pdf.substr(first + 20 * static_cast<size_t>(n), 20);
            ASSERT_EQ(line.substr(18), "\r\n") << n;
            // Entry 0 heads the list of free objects and points at no object, so it ends in f and
            // has no offset to follow.
            if (n == 0)
                continue;
            EXPECT_EQ(line.substr(10, 8), " 00000 n") << n;
            const size_t offset = std::stoull(line.substr(0, 10));
            // The suffix " 0 obj" has six characters, so for n = 10 the eight bytes "10 0 obj"
            // must stand at the recorded offset.
            EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
        }
    }
}

TEST(PdfFile, EveryWrittenFileIsSoundForAPdfChecker)
{
    TTempFolder folder("vez-pdf");
    int n = 0;
    for (bool embedded : { false, true }) {
        for (bool compressed : { false, true }) {
            auto file = TwoPages(embedded);
            file->SetCompressed(compressed);
            file->SetTitle("Events (all)");
            // The counter gives each of the four combinations its own file, f0.pdf to f3.pdf.
            const std::string path = folder.File("f" + std::to_string(n++) + ".pdf");
            WriteFileAtomic(path, Saved(*file));
            EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
            // Extracted text has spaces and line breaks that depend on the tool, so they are
            // squeezed out and only the words and the page order count.
            EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), "Page1Page2") << path;
            const std::string fonts = Output("pdffonts '" + path + "'");
            // The word after Custom is the tool's embedded column. The match includes the spacing
            // between columns, so it depends on the tool's table layout.
            EXPECT_NE(fonts.find(embedded ? "TrueType          Custom           yes"
                                          : "TrueType          Custom           no"),
                      std::string::npos)
                << fonts;
        }
    }
}

TEST(PdfFile, PagesTakeTheReportPagesSheetInPoints)
{
    TvezPDFFile file(false, "");
    TvezReportPage portrait(nullptr);
    TvezReportPage landscape(nullptr);
    landscape.SetOrientation(poLandscape);
    landscape.SetLeftMargin(10);
    landscape.SetTopMargin(20);
    // Expected values are one twentieth of the report page's units: margins of 10 and 20 become
    // 0.5 and 1. The two landscape margins differ so that a swap of left and top would show, and
    // the landscape sheet is the portrait one with its sides exchanged.
    const struct {
        TvezReportPage* Page;
        const char* MediaBox;
        Extended Left;
        Extended Top;
    } rows[] = {
        { &portrait, "/MediaBox [0 0 595.50 842.25 ]", 0, 0 },
        { &landscape, "/MediaBox [0 0 842.25 595.50 ]", 0.5, 1 },
    };
    for (const auto& row : rows) {
        TvezPDFPage* page = file.AddPage(*row.Page);
        EXPECT_NEAR(static_cast<double>(page->GetMarginLeft()), static_cast<double>(row.Left), 1e-9);
        EXPECT_NEAR(static_cast<double>(page->GetMarginTop()), static_cast<double>(row.Top), 1e-9);
    }
    file.SetTotalPages(2);
    const std::string pdf = Saved(file);
    // No font is added here, so the pages start right at number 4, and each is followed by its
    // content object: the portrait page is 4, the landscape page 6.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_NE(ObjectText(pdf, 4 + 2 * static_cast<int>(i)).find(rows[i].MediaBox), std::string::npos)
            << ObjectText(pdf, 4 + 2 * static_cast<int>(i));
}

TEST(PdfFile, TextStringsAreLiteralOrUnicode)
{
    // A string stays literal, with brackets and backslashes escaped, as long as its characters
    // allow it. A tab, a brace or a non-Latin letter turns the whole string into hexadecimal
    // UTF-16 with a leading FEFF mark. The rows "z" and "a{b}" pin the upper limit: z is still
    // literal, the brace that follows it in ASCII is not.
    const struct {
        const char* Value;
        const char* Written;
    } rows[] = {
        { "", "()" },
        { "Events (all) \\ 1", "(Events \\(all\\) \\\\ 1)" },
        { "a{b}", "<FEFF0061007B0062007D>" },
        { "Отчёт", "<FEFF041E0442044704510442>" },
        { "tab\there", "<FEFF00740061006200090068006500720065>" },
        { "z", "(z)" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(vezPDFString(row.Value), row.Written) << row.Value;

    auto file = TwoPages(false);
    file->SetTitle("События");
    file->SetAuthor("(me)");
    const std::string pdf = Saved(*file);
    // Setting a title also changes the catalog, which has no such entry in the untitled document
    // of the first test.
    EXPECT_NE(ObjectText(pdf, 1).find("/ViewerPreferences << /DisplayDocTitle true >>"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 2).find("/Author (\\(me\\))\r\n"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 2).find("/Title <FEFF0421043E0431044B04420438044F>\r\n"), std::string::npos);
}

TEST(PdfFile, NumbersAreWholeOrHaveTwoDecimalsAndAPoint)
{
    // Whole values lose their decimals, but 1e20 keeps them although it is whole. A small negative
    // value keeps its sign after rounding, and values that are not finite become 0, since PDF has
    // no way to write them.
    const struct {
        double Value;
        const char* Written;
    } rows[] = {
        { 0, "0" },
        { 12, "12" },
        { -3, "-3" },
        { 0.5, "0.50" },
        { 595.275, "595.27" }, // just below the half in binary
        { 0.125, "0.12" },     // a true half goes to the even digit
        { 0.375, "0.38" },
        { -0.004, "-0.00" },
        { 1e20, "100000000000000000000.00" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
        { std::numeric_limits<double>::infinity(), "0" },
        { -std::numeric_limits<double>::infinity(), "0" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(vezPDFNumber(row.Value), row.Written) << row.Value;
    // Every finite value as the engine's general formatter writes it.
    std::string appended;
    for (int i = 0; i < 200000; ++i) {
        const double value = i * 0.0037 - 300;
        ASSERT_EQ(vezPDFNumber(value), vezFloat2Str(value, 2)) << value;
        vezPDFAppendNumber(appended, value);
        appended += ' ';
    }
    // The first three values are -300, -299.9963 and -299.9926. Only the first is whole, so the
    // second rounds to -300.00 with decimals, and the text shows that each call appends to what is
    // already there.
    EXPECT_EQ(appended.substr(0, 20), "-300 -300.00 -299.99");
}

TEST(PdfFile, ContentLargerThanTheScratchFilesPiecesComesBackWhole)
{
    // The scratch file writes in pieces of 256 KiB, the content in memory
    // is kept in blocks of 64 KiB: pages of many small writes that cross
    // pieces, a single write larger than a piece, and a tiny page between,
    // each read back in its own stream.
    TTempFolder folder("vez-pdf");
    for (const auto& [cached, compressed] : { std::pair(true, false), std::pair(true, true), std::pair(false, true) }) {
        SCOPED_TRACE(cached ? "scratch file" : "in memory");
        TvezPDFFile file(cached, folder.Path());
        file.SetTotalPages(3);
        file.SetCompressed(compressed);
        // Adding the font before the pages fixes the numbering: font 4 and 5, pages 6, 8 and 10,
        // contents 7, 9 and 11.
        const int font = file.AddFont(MakeFont("Arial", 10));
        std::vector<std::string> pages(3);
        TvezPDFPage* page = file.AddPage(A4Width, A4Height, 0, 0);
        for (int i = 0; i < 20000; ++i) {
            const std::string line = TextLine(font, 72, 700, "first " + std::to_string(i));
            AddContent(*page, line);
            pages[0] += line;
        }
        page = file.AddPage(A4Width, A4Height, 0, 0);
        pages[1] = TextLine(font, 72, 700, "second");
        AddContent(*page, pages[1]);
        page = file.AddPage(A4Width, A4Height, 0, 0);
        for (int i = 0; i < 9000; ++i)
            pages[2] += TextLine(font, 72, 700, "third " + std::to_string(i));
        // These guards keep the test meaningful: if the generated lines became shorter, the
        // content might no longer cross the piece boundaries.
        ASSERT_GT(pages[0].size(), 3 * 256 * 1024u);
        ASSERT_GT(pages[2].size(), 256 * 1024u);
        AddContent(*page, pages[2]);

        const std::string path = folder.File(std::string(cached ? "cached-" : "") + (compressed ? "packed.pdf" : "plain.pdf"));
        WriteFileAtomic(path, Saved(file));
        EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
        for (int i = 0; i < 3; ++i) {
            const std::string number = std::to_string(i + 1);
            // The tool undoes the compression before printing, so compressed and plain files are
            // compared with the same source text. Content i is object 7 + 2 * i.
            EXPECT_EQ(Output("qpdf --show-object=" + std::to_string(7 + 2 * i) + " --filtered-stream-data '" + path
                             + "'"),
                      pages[static_cast<size_t>(i)])
                << "page " << number << (compressed ? ", compressed" : "");
        }
    }
}

// The content kept in memory reads, seeks, sizes and overwrites as a
// memory stream does, across its blocks: a write past the end leaves zeros
// in the gap, a smaller size and then a larger one brings zeros back, not
// the bytes cut off.
TEST(PdfFile, ContentInMemoryBehavesAsAMemoryStream)
{
    TvezPDFFile file(false, "");
    TStream& content = file.GetContentStream();
    TMemoryStream expected;
    std::string bytes;
    for (int i = 0; i < 30000; ++i)
        bytes += "q " + std::to_string(i) + " Q\n";
    ASSERT_GT(bytes.size(), 3 * 64 * 1024u);
    // Each step runs on both streams, and size and position are compared right after it, so a
    // difference shows at the step that caused it. The bytes themselves are compared once, at the
    // end.
    const auto both = [&](const std::function<void(TStream&)>& step) {
        step(content);
        step(expected);
        ASSERT_EQ(content.GetSize(), expected.GetSize());
        ASSERT_EQ(content.GetPosition(), expected.GetPosition());
    };
    // The piece length does not divide the block size, so writes straddle block edges: the one
    // starting at 65527 puts 9 bytes before the edge at 65536 and 28 after it.
    both([&](TStream& s) {
        for (size_t at = 0; at < bytes.size(); at += 37)
            s.WriteBuffer(bytes.data() + at, static_cast<int64_t>(std::min<size_t>(37, bytes.size() - at)));
    });
    both([&](TStream& s) { s.SetPosition(64 * 1024 - 10); });
    // Starting at 65526 and ending at 135526, this overwrite touches three blocks, crossing the
    // edges at 65536 and 131072.
    both([&](TStream& s) { s.WriteBuffer(bytes.data(), 70000); });
    // Seeking past the end must leave the size alone. Only the write that follows extends the
    // stream, by 5004 bytes: the gap and the four new ones.
    both([&](TStream& s) { s.Seek(5000, TSeekOrigin::soEnd); });
    both([&](TStream& s) { s.WriteBuffer("tail", 4); });
    both([&](TStream& s) { s.SetSize(100000); });
    both([&](TStream& s) { s.SetSize(200001); });
    both([&](TStream& s) { s.SetSize(0); });
    // One byte more than a block, so a second block is needed for a single byte.
    both([&](TStream& s) { s.SetSize(65537); });
    both([&](TStream& s) { s.SetPosition(3); });
    // Writing from position 3 leaves three zero bytes in front and ends at 140003, which is the
    // content compared below.
    both([&](TStream& s) { s.WriteBuffer(bytes.data(), 140000); });
    std::string got(static_cast<size_t>(content.GetSize()), '\0');
    content.SetPosition(0);
    content.ReadBuffer(got.data(), static_cast<int64_t>(got.size()));
    EXPECT_EQ(got, expected.Bytes());
    EXPECT_EQ(content.Read(got.data(), 10), 0) << "nothing past the end";
    content.SetPosition(10);
    char ten[10];
    EXPECT_EQ(content.Read(ten, 10), 10);
    EXPECT_EQ(std::string(ten, 10), expected.Bytes().substr(10, 10));
    // A position before the start and a negative size are refused with different exception types,
    // which callers can tell apart.
    EXPECT_THROW(content.Seek(-1, TSeekOrigin::soBeginning), EInOutError);
    EXPECT_THROW(content.SetSize(-1), EWriteError);
}

TEST(PdfFile, ScratchFileLivesAsLongAsTheFileObjectEvenAfterAFailure)
{
    TTempFolder folder("vez-pdf");
    std::string scratch;
    {
        TvezPDFFile file(true, folder.Path());
        // The name is copied out now because it is needed after the object is gone, to check that
        // the scratch file went with it.
        scratch = file.GetTempFileName();
        ASSERT_FALSE(scratch.empty());
        EXPECT_EQ(std::filesystem::path(scratch).parent_path(), std::filesystem::path(folder.Path()));
        EXPECT_TRUE(std::filesystem::exists(scratch));
        file.SetTotalPages(1);
        // Without compression the page text stands readable in the saved bytes, which the search
        // for "(cached)" relies on.
        file.SetCompressed(false);
        TvezPDFPage* page = file.AddPage(A4Width, A4Height, 0, 0);
        AddContent(*page, TextLine(file.AddFont(MakeFont("Arial", 10)), 72, 700, "cached"));
        TMemoryStream pdf;
        file.SaveToStream(pdf);
        EXPECT_NE(pdf.Bytes().find("(cached)"), std::string::npos);
        // Saving does not remove or empty the scratch file; that happens when the object is
        // destroyed at the end of this block.
        EXPECT_GT(std::filesystem::file_size(scratch), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch));
    {
        TvezPDFFile file(true, folder.Path());
        scratch = file.GetTempFileName();
        // Page 99 lies outside a report of three pages, so the selection is empty.
        file.SetPageNumbers("99");
        file.SetTotalPages(3);
        TMemoryStream pdf;
        // A range that selects no page gives no pages, and no file.
        EXPECT_THROW(file.SaveToStream(pdf), Exception);
        // The failure must come before any output, leaving the target stream empty.
        EXPECT_EQ(pdf.GetSize(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch));
    // In memory mode the given folder is not used, and the empty name tells that there is no
    // scratch file.
    TvezPDFFile memory(false, folder.Path());
    EXPECT_EQ(memory.GetTempFileName(), "");
}

}
