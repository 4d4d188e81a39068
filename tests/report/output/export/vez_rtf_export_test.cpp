/*
 * Runs the RTF export filter over pages built in memory and compares what it writes, from a whole
 * document down to single control words. The fixture owns the pages, scripted dialogs and a fixed
 * clock. Its Drive method stands in for the export driver and calls the filter in the required
 * order, and Bytes wraps it with a memory stream and an optional setup step. Further tests write
 * real files to check failure, replacement and cancelling, or call the text, picture and rich text
 * helpers directly.
 */
#include "report/output/export/vez_rtf_export.h"

#include "platform/core/date_time.h"
#include "platform/core/file_io.h"
#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/export_filter_registry.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_rtf_text.h"
#include "report/output/export/vez_text_export.h"
#include "tests/report/output/export/rich_view_double.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

class RTFExport : public testing::Test {
protected:
    RTFExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~RTFExport() override
    {
        // Members are destroyed only after this body has run, so without the clear the pages would
        // outlive vezFinalize.
        Pages.clear();
        vezFinalize();
    }

    // A page of the size in pixels whose objects stand below its top
    // margin, as the export driver places them.
    TvezReportPage* Page(Extended width, Extended height, Extended topMargin = 0,
        TPrinterOrientation orientation = poPortrait)
    {
        // Each page sits behind its own pointer, so the raw pointer returned stays valid when the
        // vector grows.
        auto& page = Pages.emplace_back(std::make_unique<TvezReportPage>(nullptr));
        page->SetOrientation(orientation);
        page->SetLeftMargin(0);
        page->SetRightMargin(0);
        page->SetTopMargin(topMargin);
        page->SetBottomMargin(0);
        page->SetWidth(width);
        page->SetHeight(height);
        // The margin is set twice: as the page's margin, which ends up in the layout words, and
        // scaled by vez01cm as the position that moves the objects down. Both must agree.
        page->SetTop(topMargin * vez01cm);
        return page.get();
    }

    // The band spans the full width of the page. Objects put into it are placed relative to the
    // band, so a footer text has a top of 0 even in a band at 160.
    template<typename B>
    static B* Band(TvezReportPage* page, Extended top, Extended height)
    {
        auto* band = new B(page);
        band->SetBounds(0, top, page->GetWidth(), height);
        return band;
    }

    // A block with a left of 0 loses its column in the export, so the tests not about that edge
    // place their texts at 50 or further right.
    static TvezMemoView* Text(TvezComponent* parent, const std::u16string& text, Extended left, Extended top,
        Extended width, Extended height)
    {
        auto* memo = new TvezMemoView(parent);
        memo->SetBounds(left, top, width, height);
        memo->SetText(text);
        return memo;
    }

    // Runs the filter over the pages as the export driver does: each band,
    // then its objects.
    static void Drive(TvezRTFExport& filter, const std::vector<TvezReportPage*>& pages)
    {
        // Cleared before each run, as the export driver does.
        filter.SetAbandoned(false);
        // A failed ASSERT leaves only this method; the calling test goes on with its own checks.
        ASSERT_TRUE(filter.Start());
        for (size_t i = 0; i < pages.size(); ++i) {
            filter.StartPage(pages[i], static_cast<int>(i));
            // Visits two levels, the page's objects and their children. Anything nested deeper
            // would not reach the filter.
            for (TvezComponent* object : pages[i]->GetObjects()) {
                filter.ExportObject(object);
                for (TvezComponent* child : object->GetObjects())
                    filter.ExportObject(child);
            }
            filter.FinishPage(pages[i], static_cast<int>(i));
        }
        // The font and colour tables stand ahead of the rows yet cover all pages, so the document
        // cannot be completed before the last page has been passed in.
        filter.Finish();
    }

    // Makes a new filter for each call, so no option or collected row carries over from an earlier
    // run. The setup step comes after the defaults and can override them.
    static std::string Bytes(const std::vector<TvezReportPage*>& pages,
        const std::function<void(TvezRTFExport&)>& setup = nullptr)
    {
        TMemoryStream stream;
        TvezRTFExport filter;
        filter.SetStream(&stream);
        filter.SetShowProgress(false);
        if (setup)
            setup(filter);
        Drive(filter, pages);
        return stream.Bytes();
    }

    // Owns the pages of the current test; the lists given to Drive hold plain pointers to them.
    std::vector<std::unique_ptr<TvezReportPage>> Pages;
    TScriptedDialogs Dialogs;
    // A fixed time keeps the creation group of the document constant: month 03, day 04, hour 05,
    // minute 06. The seconds are not written.
    TFakeClock Clock { EncodeDateTime(2026, 3, 4, 5, 6, 7, 0) };
};

}

// The rows of one body of text between two markers, for comparing.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    // The result begins with the first marker and stops before the second, so expected texts
    // include the first. If a marker is missing the result is a fixed text, which means a later
    // count of zero proves nothing unless another check shows that the markers were found.
    const size_t a = text.find(from);
    const size_t b = text.find(to, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos)
        return "<not found>";
    return text.substr(a, b - a);
}

// Moves on by the whole length of the match, so overlapping matches count once. The text sought
// must not be empty, or the search would stay in place.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST_F(RTFExport, AOnePageDocumentHasItsTablesInformationSectionAndRows)
{
    // Page sizes come out at 15.02 units a pixel: 400 gives 6008 and 200 gives 3004.
    TvezReportPage* page = Page(400, 200, 0, poLandscape);
    // Red is met first and becomes colour 1, so the cell is shaded with \clcbpat1 and its black
    // text uses \cf2. The numbers start at 1 because the table opens with an empty entry.
    Text(page, u"Итог", 50, 10, 100, 20)->SetColor(clRed);
    auto* framed = Text(page, u"", 150, 10, 100, 20);
    // Only the left and bottom sides are set, so only \clbrdrl and \clbrdrb appear. A width of 2
    // is written as \brdrw40.
    framed->GetFrame().SetTyp(ftLeft | ftBottom);
    framed->GetFrame().SetStyle(TvezFrameStyle::fsDouble);
    framed->GetFrame().SetWidth(2);
    TvezReport report(nullptr);
    // The braces in the name and the backslash in the creator are RTF syntax; unescaped, they
    // would break the information group.
    report.GetReportOptions().SetName("Журнал {событий}");
    const std::string bytes = Bytes({ page }, [&](TvezRTFExport& filter) {
        filter.SetReport(&report);
        filter.SetCreator("Отдел \\ учета");
    });
    EXPECT_EQ(bytes,
        "{\\rtf1\\ansi\r\n"
        "{\\fonttbl{\\f0\\fcharset204 Arial}}\r\n"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\r\n"
        "{\\info{\\title \\u1046\\'3f\\u1091\\'3f\\u1088\\'3f\\u1085\\'3f\\u1072\\'3f\\u1083\\'3f "
        "\\{\\u1089\\'3f\\u1086\\'3f\\u1073\\'3f\\u1099\\'3f\\u1090\\'3f\\u1080\\'3f\\u1081\\'3f\\}}"
        "{\\author \\u1054\\'3f\\u1090\\'3f\\u1076\\'3f\\u1077\\'3f\\u1083\\'3f \\\\ "
        "\\u1091\\'3f\\u1095\\'3f\\u1077\\'3f\\u1090\\'3f\\u1072\\'3f}"
        "{\\creatim\\yr2026\\mo03\\dy04\\hr05\\min06}}\r\n"
        "\\pgwsxn6008\\pghsxn3004\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\r\n"
        "\\lndscpsxn\r\n"
        "\\trowd\\trrh260\\trgaph15\\clcbpat1\\clvertalt\\cltxlrtb\\cellx1505"
        "\\clvertalt\\clbrdrl\\brdrs\\brdrw40\\brdrcf2\\brdrdb\\clbrdrb\\brdrs\\brdrw40\\brdrcf2\\brdrdb"
        "\\cltxlrtb\\cellx3010\\pard\\intbl\r\n"
        "\\ql{\\f0\\fs20\\cf2\\sb13\\li15\\fi0\\expnd0\\expndtw0\\sl130\\slmult0 "
        "\\u1048\\'3f\\u1090\\'3f\\u1086\\'3f\\u1075\\'3f\\cell}"
        "\\ql{\\f0\\fs17\\cf2 \\cell}"
        "\\pard\\intbl{\\trowd\\trrh260\\trgaph15\\clcbpat1\\clvertalt\\cltxlrtb\\cellx1505"
        "\\clvertalt\\clbrdrl\\brdrs\\brdrw40\\brdrcf2\\brdrdb\\clbrdrb\\brdrs\\brdrw40\\brdrcf2\\brdrdb"
        "\\cltxlrtb\\cellx3010\\row}\r\n"
        "}\r\n");
}

// The second page begins with the section break and its layout; the gap
// row of its top margin, holding only the white fill, is left out.
TEST_F(RTFExport, EachPageBeginsASectionAndTheGapBetweenPagesIsLeftOut)
{
    // The first page is upright and the second lies across, so \lndscpsxn in the slice below can
    // only come from the second page's own layout.
    TvezReportPage* first = Page(400, 200, 5);
    Text(first, u"A", 50, 0, 100, 20);
    TvezReportPage* second = Page(600, 300, 5, poLandscape);
    Text(second, u"B", 50, 0, 100, 20);
    const std::string bytes = Bytes({ first, second });
    // Two pages give one break: it stands between sections, not after each page.
    EXPECT_EQ(Count(bytes, "\\pard\\sect"), 1u);
    EXPECT_EQ(Count(bytes, "\\row}"), 2u);
    // The slice runs from the break to the first row's cells, so a gap row written in between
    // would show up here.
    EXPECT_EQ(Between(bytes, "\\pard\\sect", "\\pard\\intbl\r\n"),
        "\\pard\\sect\r\n"
        "\\pgwsxn9012\\pghsxn4506\\marglsxn0\\margrsxn0\\margtsxn282\\margbsxn0\r\n"
        "\\lndscpsxn\r\n"
        "\\trowd\\trrh260\\trgaph15\\clvertalt\\cltxlrtb\\cellx1505");
    // The space before B ends the last control word and is not part of the text.
    EXPECT_NE(Between(bytes, "\\pard\\sect", "}\r\n").find(" B\\cell}"), std::string::npos);
    EXPECT_EQ(Count(Bytes({ first, second }, [](TvezRTFExport& f) { f.SetExportPageBreaks(false); }), "\\sect"), 0u);
}

// Without a top margin the second page's first row begins right at the
// break: it is written after the section break, not lost.
TEST_F(RTFExport, AContentRowAtABreakIsKept)
{
    TvezReportPage* first = Page(400, 200);
    Text(first, u"A", 50, 0, 100, 20);
    TvezReportPage* second = Page(400, 200);
    Text(second, u"B", 50, 0, 100, 20);
    const std::string bytes = Bytes({ first, second });
    EXPECT_EQ(Count(bytes, "\\row}"), 2u);
    // The slice ends with the first row after the break, so finding B in it shows that the row
    // moved behind the break and was not merely written somewhere.
    const std::string after = Between(bytes, "\\pard\\sect", "\\row}");
    EXPECT_NE(after.find(" B\\cell}"), std::string::npos) << bytes;
}

TEST_F(RTFExport, PageHeadersAndFootersAreRowsTheDocumentsOwnOrLeftOut)
{
    std::vector<TvezReportPage*> pages;
    for (const char16_t* body : { u"Body1", u"Body2" }) {
        TvezReportPage* page = Page(400, 200);
        // The type of the band, not its position, marks these texts as page header and footer.
        Text(Band<TvezPageHeader>(page, 0, 20), u"Head", 50, 0, 100, 20);
        Text(page, body, 50, 40, 100, 20);
        Text(Band<TvezPageFooter>(page, 160, 20), u"Foot", 50, 0, 100, 20);
        pages.push_back(page);
    }
    // The same pages go through every mode, so the differences come from the option alone.
    auto bytes = [&](TvezHeaderFooterMode mode) {
        return Bytes(pages, [mode](TvezRTFExport& filter) { filter.SetHeaderFooterMode(mode); });
    };
    const std::string text = bytes(hfText);
    EXPECT_EQ(Count(text, " Head\\cell}"), 2u);
    EXPECT_EQ(Count(text, " Foot\\cell}"), 2u);
    EXPECT_EQ(Count(text, "{\\header"), 0u);

    const std::string print = bytes(hfPrint);
    const std::string header = Between(print, "{\\header \r\n", "}\r\n{\\footer ");
    const std::string footer = Between(print, "{\\footer \r\n", "\r\n}\r\n");
    // One header group takes the header rows of both pages. The totals further down are also 2, so
    // no copy is left among the body rows.
    EXPECT_EQ(Count(header, " Head\\cell}"), 2u);
    EXPECT_EQ(Count(header, "Foot"), 0u);
    EXPECT_EQ(Count(footer, " Foot\\cell}"), 2u);
    EXPECT_EQ(Count(footer, "Head"), 0u);
    EXPECT_EQ(Count(print, "Head"), 2u);
    EXPECT_EQ(Count(print, "Foot"), 2u);
    EXPECT_EQ(Count(print, " Body2\\cell}"), 1u);

    // The bands are dropped with their texts while the body rows stay.
    const std::string none = bytes(hfNone);
    EXPECT_EQ(Count(none, "Head"), 0u);
    EXPECT_EQ(Count(none, "Foot"), 0u);
    EXPECT_EQ(Count(none, " Body1\\cell}"), 1u);
}

TEST_F(RTFExport, ABlockOfTwoRowsIsMergedVertically)
{
    TvezReportPage* page = Page(400, 200);
    // Tall covers both rows of 20. Its cell opens the vertical merge with \clvmgf in the first
    // row, and in the second row an empty cell marked \clvmrg continues it.
    Text(page, u"Tall", 50, 0, 100, 40);
    Text(page, u"Up", 150, 0, 100, 20);
    Text(page, u"Down", 150, 20, 100, 20);
    const std::string bytes = Bytes({ page });
    EXPECT_EQ(Between(bytes, "\\trowd", "\\pard\\intbl\r\n"),
        "\\trowd\\trrh260\\trgaph15\\clvmgf\\clvertalt\\cltxlrtb\\cellx1505\\clvertalt\\cltxlrtb\\cellx3010");
    // Skips the five characters of the first row's end, so that the search below finds the second
    // row.
    const size_t second = bytes.find("\\row}") + 5;
    EXPECT_EQ(Between(bytes.substr(second), "\\trowd", "\\row}"),
        "\\trowd\\trrh260\\trgaph15\\clvmrg\\cltxlrtb\\cellx1505\\clvertalt\\cltxlrtb\\cellx3010\\pard\\intbl\r\n"
        "{\\fs17\\cell}\\ql{\\f0\\fs20\\cf2\\sb13\\li15\\fi0\\expnd0\\expndtw0\\sl130\\slmult0 Down\\cell}"
        "\\pard\\intbl{\\trowd\\trrh260\\trgaph15\\clvmrg\\cltxlrtb\\cellx1505\\clvertalt\\cltxlrtb\\cellx3010");
}

TEST_F(RTFExport, TextIsEscapedAndEncoded)
{
    struct TCase {
        std::u16string Text;
        std::string Expected;
    };
    // A line end becomes \line only if something follows it: one at the very end adds no line, and
    // of two at the end only the first does. A lone carriage return or line feed passes through
    // unchanged.
    const std::vector<TCase> cases = {
        { u"plain", "plain" },
        { u"{a}\\b", "\\{a\\}\\\\b" },
        { u"Ж", "\\u1046\\'3f" },
        { u"\u7fff\u8000\uffff", "\\u32767\\'3f\\u-32768\\'3f\\u-1\\'3f" },
        { u"\U0001F600", "\\u-10179\\'3f\\u-8704\\'3f" },
        { u"a\r\nb", "a\\line\r\nb" },
        { u"a\r\n", "a\r\n" },
        { u"a\r\n\r\n", "a\\line\r\n\r\n" },
        { u"a\rb\nc", "a\rb\nc" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(vezRTFText(c.Text), c.Expected);
    }
    // Checks the same escaping inside a cell of a complete document, with a brace, a letter, a
    // line end and a surrogate pair together.
    TvezReportPage* page = Page(400, 200);
    Text(page, u"{Ж}\r\n\U0001F600", 50, 0, 100, 40);
    EXPECT_NE(Bytes({ page }).find(" \\{\\u1046\\'3f\\}\\line\r\n\\u-10179\\'3f\\u-8704\\'3f\\cell}"), std::string::npos);
}

TEST_F(RTFExport, CellsAreShadedUnlessWhiteOrTransparent)
{
    // White and transparent cells get no shading word at all. The number is 1 for the others
    // because the block's own background enters the colour table first.
    struct TCase {
        std::string Name;
        TColor Color;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        { "red", clRed, "\\clcbpat1" },
        { "white", clWhite, "" },
        { "transparent", clTransparent, "" },
        { "a system colour", clBtnFace, "\\clcbpat1" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezReportPage* page = Page(400, 200);
        Text(page, u"x", 50, 0, 100, 20)->SetColor(c.Color);
        const std::string bytes = Bytes({ page });
        // The slice holds just what stands between the row's opening words and the cell's
        // alignment, so an empty expectation means that the two adjoin.
        EXPECT_EQ(Between(bytes, "\\trrh260\\trgaph15", "\\clvertalt"), "\\trrh260\\trgaph15" + c.Expected);
    }
    TvezReportPage* page = Page(400, 200);
    Text(page, u"x", 50, 0, 100, 20)->SetColor(clBtnFace);
    // A system colour is only an index and has to be turned into RGB before it can enter the
    // table. Red is in the lowest byte, then green, then blue.
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_NE(Bytes({ page }).find("{\\colortbl;\\red" + std::to_string(face & 0xFF) + "\\green"
                  + std::to_string((face >> 8) & 0xFF) + "\\blue" + std::to_string((face >> 16) & 0xFF) + ";"),
        std::string::npos);
}

TEST_F(RTFExport, AnObjectAtTheLeftEdgeLosesTheFirstColumn)
{
    TvezReportPage* page = Page(400, 200);
    // The column that starts at the page edge is left out, and its text with it. The second block
    // starts at 100, in the next column, and survives.
    Text(page, u"Lost", 0, 0, 100, 20);
    Text(page, u"Kept", 100, 0, 100, 20);
    const std::string bytes = Bytes({ page });
    EXPECT_EQ(Count(bytes, "Lost"), 0u);
    EXPECT_EQ(Count(bytes, " Kept\\cell}"), 1u);
}

TEST_F(RTFExport, FontNamesCannotBreakTheFontTableAndLongTablesAreCutIntoLines)
{
    // Wide enough for every block: the last one starts at 150 + 100 * 29 = 3050 and ends at 3150.
    TvezReportPage* page = Page(4000, 200);
    // Unescaped, the braces in the name would close the font table's group too early.
    Text(page, u"x", 50, 0, 100, 20)->GetFont().SetName("Odd {name} \\ Шрифт");
    for (int i = 0; i < 30; ++i)
        Text(page, u"y", 150 + 100 * i, 0, 100, 20)->GetFont().SetName("Font number " + std::to_string(i));
    const std::string bytes = Bytes({ page });
    const std::string table = Between(bytes, "{\\fonttbl", "\r\n{\\colortbl");
    EXPECT_EQ(table.find("{\\fonttbl{\\f0\\fcharset204 Odd \\{name\\} \\\\ \\u1064\\'3f\\u1088\\'3f\\u1080\\'3f"
                         "\\u1092\\'3f\\u1090\\'3f}{\\f1\\fcharset204 Font number 0}"),
        0u);
    size_t lines = 0;
    // Steps over the table line by line, two characters past each line end. Each line starts with
    // a brace, so the cuts fall between font entries and not inside a name.
    for (size_t at = 0, end; at < table.size(); at = end + 2, ++lines) {
        end = std::min(table.find("\r\n", at), table.size());
        EXPECT_LE(end - at, 254u);
        EXPECT_EQ(table[at], '{');
    }
    EXPECT_GT(lines, 1u);
    // One brace closes the last font, the other the table.
    EXPECT_EQ(table.substr(table.size() - 2), "}}");
}

// A colour named only by a tag of a text is in the colour table, so that
// its "\cf" number names a colour a reader knows.
TEST_F(RTFExport, TaggedTextWritesItsStylesAndColoursFromTheTable)
{
    TvezReportPage* page = Page(400, 200);
    // Red occurs only in the tag, not as a colour of the memo, so it must be collected from the
    // text itself; it follows white and black as number 3.
    auto* memo = Text(page, u"a<b>b</b><font color=red>c</font>{", 50, 0, 200, 20);
    memo->SetAllowHTMLTags(true);
    const std::string bytes = Bytes({ page });
    EXPECT_EQ(Between(bytes, "{\\colortbl", "\r\n"),
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}");
    // Closing the font tag returns to the memo's own colour, \cf2. The brace after the tags is
    // still escaped, and \plain resets the character formatting before the cell ends.
    EXPECT_NE(bytes.find("\\slmult0 \\cf2 a\\b b\\b0 \\cf3 c\\cf2 \\{\\plain\\cell}"), std::string::npos) << bytes;
}

TEST_F(RTFExport, AFileThatCannotBeCreatedIsReportedAndTheOldOneKept)
{
    TTempFolder folder;
    // A plain file stands where a folder is needed, so creating the output fails whatever rights
    // the test runs with.
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    TvezReportPage* page = Page(400, 200);
    Text(page, u"A", 50, 0, 100, 20);
    TvezReport report(nullptr);
    // In silent mode the failure goes into the report's error list, with the path in its text.
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    TvezRTFExport filter;
    filter.SetReport(&report);
    filter.SetFileName(folder.File("blocker") + "/out.rtf");
    Drive(filter, { page });
    EXPECT_TRUE(filter.GetOutputFailed());
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_NE(report.GetErrors().Get(0).find("blocker/out.rtf"), std::string::npos);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");

    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
    Drive(filter, { page });
    // Counts the boxes of both runs, so it also proves that the silent run showed none.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
}

TEST_F(RTFExport, ABareNameGoesIntoTheDefaultPathReplacingTheOldFileAndIsOpenedOnRequest)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("list.rtf"), "old");
    // A second name for the same file. Writing into the old file in place would change both names;
    // since this one still reads "old" afterwards, the export put a new file under list.rtf.
    ASSERT_EQ(link(folder.File("list.rtf").c_str(), folder.File("kept.rtf").c_str()), 0);
    TRecordingShell shell;
    TvezReportPage* page = Page(400, 200);
    Text(page, u"A", 50, 0, 100, 20);
    TvezRTFExport filter;
    // With neither a stream nor a file name there is nowhere to write, so Start refuses.
    EXPECT_FALSE(filter.Start());
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.rtf");
    filter.SetOpenAfterExport(true);
    Drive(filter, { page });
    EXPECT_FALSE(filter.GetOutputFailed());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.rtf"), bytes));
    EXPECT_EQ(bytes.substr(0, 11), "{\\rtf1\\ansi");
    ASSERT_TRUE(ReadWholeFile(folder.File("kept.rtf"), bytes));
    EXPECT_EQ(bytes, "old");
    // The shell receives the full path joined from the default path and the bare name, and is
    // called once.
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.rtf") });
}

TEST_F(RTFExport, TheOptionsDialogSetsTheFiltersOptions)
{
    TvezRTFExport filter;
    EXPECT_EQ(filter.GetDescription(), "Документ Word (табличный)");
    EXPECT_EQ(filter.GetFilterDesc(), "Файл RTF (*.rtf)|*.rtf");
    EXPECT_EQ(filter.GetDefaultExt(), ".rtf");
    EXPECT_EQ(filter.GetCreator(), "ZazoZavodo");
    // Queued before ShowModal and run in place of a user. The cast to a reference throws if
    // another form is shown.
    Dialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezRTFExportDialog&>(form);
        EXPECT_TRUE(dialog.PicturesCB->GetChecked());
        EXPECT_TRUE(dialog.WCB->GetChecked());
        dialog.PicturesCB->SetChecked(false);
        dialog.PageBreaksCB->SetChecked(false);
        dialog.WCB->SetChecked(false);
        dialog.OpenCB->SetChecked(true);
        // The index is the value of the mode itself, so the entries of the combo box must keep the
        // order of the enumeration.
        dialog.PColontitulCB->SetItemIndex(hfPrint);
        return mrOk;
    });
    // The answer for the file dialog, also queued in advance; it becomes the filter's file name.
    Dialogs.ChooseFile("/tmp/report.rtf");
    EXPECT_EQ(filter.ShowModal(), mrOk);
    EXPECT_FALSE(filter.GetExportPictures());
    EXPECT_FALSE(filter.GetExportPageBreaks());
    EXPECT_FALSE(filter.GetWysiwyg());
    EXPECT_TRUE(filter.GetOpenAfterExport());
    EXPECT_EQ(filter.GetHeaderFooterMode(), hfPrint);
    // No control is set for this one directly; it is true once the mode is hfPrint.
    EXPECT_TRUE(filter.GetSuppressPageHeadersFooters());
    EXPECT_EQ(filter.GetFileName(), "/tmp/report.rtf");
}

// The picture is a metafile of one stretch-blit record holding the bitmap
// file without its 14-byte header, 64 bytes to a line of hexadecimal text.
TEST_F(RTFExport, APictureIsAMetafileAroundTheBitmapInHexadecimalLines)
{
    // The picture is asked for at a width of 29.6, but \picw759 matches 30 at 25.3 a pixel; 29.6
    // would give about 749.
    TBitmap bitmap(30, 1);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.GetCanvas().GetBrush().SetColor(clRed);
    bitmap.GetCanvas().FillRect(Rect(0, 0, 30, 1));
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    const std::string bmp = stream.Bytes();
    // 54 bytes of headers and a row of 30 pixels of 3 bytes, padded to 92.
    ASSERT_EQ(bmp.size(), 146u);
    // High half first, in capitals, as the bitmap's bytes are written. After the 14-byte header
    // 132 bytes remain, which make lines of 64, 64 and 4. In the metafile's own sizes the low byte
    // comes first, so 80 words are 50000000 and 80 + 36 = 116 are 74000000.
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (unsigned char b : bytes) {
            out += "0123456789ABCDEF"[b >> 4];
            out += "0123456789ABCDEF"[b & 15];
        }
        return out;
    };
    // The record is 146 / 2 + 7 = 80 words, the file 36 more.
    EXPECT_EQ(vezRTFPicture(bitmap, 29.6, 1),
        "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw759\\pich25\\picbmp\\picbpp4\r\n"
        "010009000003740000000000500000000000050000000b0200000000050000000c0201001E00"
        "05000000090200000000050000000102ffffff000400000007010300"
        "50000000430f2000cc0000000100"
        "1E00000000000100"
        "1E0000000000\r\n"
            + hex(bmp.substr(14, 64)) + "\r\n" + hex(bmp.substr(78, 64)) + "\r\n" + hex(bmp.substr(142)) + "\r\n"
            + "030000000000}\\cell}\r\n");
    EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(RTFExport, PictureBlocksAreWrittenOnlyWhenAsked)
{
    TvezReportPage* page = Page(400, 200);
    Text(page, u"A", 50, 0, 100, 20);
    // No image is loaded; the view's blue area alone already makes a picture block.
    auto* picture = new TvezPictureView(page);
    picture->SetBounds(150, 0, 40, 20);
    picture->SetColor(clBlue);
    const std::string with = Bytes({ page });
    // At 25.3 a pixel, 40 by 20 gives 1012 by 506.
    EXPECT_EQ(Count(with, "{\\pict\\wmetafile8\\picw1012\\pich506\\picbmp\\picbpp4\r\n"), 1u) << with;
    EXPECT_EQ(Count(with, "030000000000}\\cell}\r\n"), 1u);
    const std::string without = Bytes({ page }, [](TvezRTFExport& filter) { filter.SetExportPictures(false); });
    EXPECT_EQ(Count(without, "\\pict"), 0u);
    EXPECT_EQ(Count(without, " A\\cell}"), 1u);
}

TEST_F(RTFExport, RichTextTakesTheDocumentsFontAndColourNumbers)
{
    // A lookup of a name or colour missing from these maps throws, so the cases also show that
    // only entries of the source's own tables are asked for.
    const std::map<std::string, int> fonts { { "Arial", 3 }, { "Courier New", 4 } };
    const std::map<TColor, int> colors { { clRed, 7 }, { clBlue, 8 } };
    auto rewrite = [&](const std::string& source) {
        // The helper reads the source's tables, and the two callbacks turn each font name and
        // colour into the number it has in the document.
        return vezRTFRichCellText(
            source, [&](const std::string& name) { return fonts.at(name); },
            [&](TColor color) { return colors.at(color); });
    };
    struct TCase {
        std::string Name;
        std::string Source;
        std::string Expected;
    };
    // In the first case \f1 is Courier New, document font 4, and \cf2 is blue, colour 8. The \\f1
    // after an escaped backslash is plain text and stays, as does \cf0. Control words are compared
    // whole: \sb0 goes but \sbasedon2 stays. The last three characters, the closing brace and line
    // end, are cut from every source.
    const std::vector<TCase> cases = {
        { "tables, style sheet and paragraph resets go; fonts and colours are renumbered",
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1 Courier New;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
            "{\\stylesheet{\\s0 Normal;}}\r\n"
            "\\pard\\lang1049\\sa120\\f1\\cf2 Blue \\f0\\cf1 red \\'c0 \\\\f1 \\cf0 text\\par\r\n}\r\n",
            "\r\n\r\n\r\n\\f4\\cf8 Blue \\f3\\cf7 red \\'c0 \\\\f1 \\cf0 text\\par\r\n" },
        { "the text after a dropped word stays", "{\\fonttbl}}\\lang1049 Text\\sb0\\sbasedon2 more\\par\r\n}\r\n",
            "Text\\sbasedon2 more\\par\r\n" },
        { "words of other fonts and colours stay as they are",
            "{\\fonttbl{\\f0 Arial;}}\\f9 x\\cf5 y\\fs20\\cfpat3 z}\r\n", "\\f9 x\\cf5 y\\fs20 z" },
        { "nothing but the last three characters goes from a source without tables", "{\\rtf1 abc}\r\n",
            "{\\rtf1 abc" },
        { "a source shorter than that leaves nothing", "}", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(rewrite(c.Source), c.Expected);
    }
}

TEST_F(RTFExport, ARichTextBlockIsWrittenAsItsSourceInTheDocumentsNumbers)
{
    TvezReportPage* page = Page(400, 200);
    Text(page, u"A", 50, 0, 100, 20);
    auto* rich = new TvezRichView(page);
    rich->SetBounds(150, 0, 100, 20);
    // Source is a static member, so it is set on the class and not on this one view.
    TvezRichView::Source = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Courier New;}}{\\colortbl;\\red0\\green0\\blue255;}"
                           "\\pard\\f0\\cf1 Blue\\par\r\n}\r\n";
    const std::string bytes = Bytes({ page });
    // Courier New gets \fcharset1, as its entry in the source names no character set.
    EXPECT_EQ(Between(bytes, "{\\fonttbl", "\r\n"), "{\\fonttbl{\\f0\\fcharset204 Arial}{\\f1\\fcharset1 Courier New}}");
    EXPECT_EQ(Between(bytes, "{\\colortbl", "\r\n"),
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}");
    // The source's \f0\cf1 become \f1\cf3, the places its font and colour took in the tables
    // above. The closing \par is dropped here, so the cell does not end with an empty paragraph.
    EXPECT_NE(bytes.find(" \\f1\\cf3 Blue\\cell}"), std::string::npos) << bytes;
}

// Both filters are listed when made with an owner, found by class name, and
// carry their options as published properties with their stored defaults.
TEST_F(RTFExport, TheTextAndRtfFiltersAreListedAndPublishTheirOptions)
{
    TComponent owner(nullptr);
    auto* text = new TvezSimpleTextExport(&owner);
    auto* rtf = new TvezRTFExport(&owner);
    std::vector<TvezCustomExportFilter*> listed;
    // The registry may hold other filters too, so the test looks for its own two and does not
    // compare the whole list.
    for (int i = 0; i < vezExportFilters().GetCount(); ++i)
        listed.push_back(vezExportFilters().GetExportFilterItem(i)->Filter);
    EXPECT_NE(std::find(listed.begin(), listed.end(), text), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), rtf), listed.end());
    EXPECT_EQ(FindClass("TvezSimpleTextExport"), TClassRef::Of<TvezSimpleTextExport>());
    EXPECT_EQ(FindClass("TvezRTFExport"), TClassRef::Of<TvezRTFExport>());
    // Picks the named properties in the order they are published. A value of -1 means that the
    // property has no stored default, not that its default is -1.
    auto defaults = [](TObject* filter, const std::vector<std::string>& names) {
        std::vector<std::string> list;
        for (const TPropInfo* info : GetPropList(filter))
            if (std::find(names.begin(), names.end(), info->Name) != names.end())
                list.push_back(info->Name + "=" + std::to_string(info->Default.value_or(-1)));
        return list;
    };
    EXPECT_EQ(defaults(text, { "PageBreaks", "Frames", "EmptyLines", "OEMCodepage", "OpenAfterExport" }),
        (std::vector<std::string> { "PageBreaks=1", "Frames=-1", "EmptyLines=-1", "OEMCodepage=-1",
            "OpenAfterExport=0" }));
    EXPECT_EQ(defaults(rtf, { "ExportPageBreaks", "ExportPictures", "OpenAfterExport", "Wysiwyg" }),
        (std::vector<std::string> { "ExportPageBreaks=1", "ExportPictures=1", "OpenAfterExport=0", "Wysiwyg=-1" }));
    // Set by name through the published property and read back through the getter, which shows
    // that both reach the same field. An enumeration is passed as its number.
    SetPropValue(rtf, "HeaderFooterMode", TVariant(static_cast<int>(hfNone)));
    EXPECT_EQ(rtf->GetHeaderFooterMode(), hfNone);
    SetPropValue(rtf, "Creator", TVariant(std::string("Отдел")));
    EXPECT_EQ(rtf->GetCreator(), "Отдел");
    SetPropValue(text, "Frames", TVariant(true));
    EXPECT_TRUE(text->GetFrames());
}

namespace {

// A progress window whose cancel button is pressed after so many looks.
class TCancellingProgress final : public TvezCustomProgress {
public:
    explicit TCancellingProgress(int looks)
        : FLooks(looks)
    {
    }
    void SetMessage(const std::string& text) override { Message = text; }
    // Counts down before comparing, so with one look the first call answers false (0) and the
    // second true (-1). The method is const, hence the mutable counter.
    bool GetTerminated() const override { return --FLooks < 0; }

    // Static because the window is handed over to its caller, and the test reads the text after
    // the run.
    static inline std::string Message;

private:
    mutable int FLooks;
};

}

// Cancelling the writing left a document of the rows written until then:
// a cancelled export writes nothing, the driver takes back what went into a
// stream, and a file stays as it was.
TEST_F(RTFExport, ACancelledDocumentIsAbandonedAndAFileStaysAsItWas)
{
    TvezReport report(nullptr);
    // Each run gets a new window with a full count, so the second export is cancelled in the same
    // way as the first.
    vezSetProgressFactory([](TvezReport&) { return std::make_unique<TCancellingProgress>(1); });
    // Puts the default back even when an ASSERT leaves the test early; otherwise later tests would
    // be given cancelling windows.
    TScopeExit restored([] { vezSetProgressFactory(nullptr); });
    TvezReportPage* page = Page(400, 200);
    Text(page, u"A", 50, 0, 100, 20);
    Text(page, u"B", 50, 20, 100, 20);
    TMemoryStream stream;
    TvezRTFExport filter;
    filter.SetReport(&report);
    filter.SetStream(&stream);
    Drive(filter, { page });
    EXPECT_EQ(TCancellingProgress::Message, "Подождите, пожалуйста");
    EXPECT_TRUE(filter.GetAbandoned());
    // Cancelling is kept apart from failing: the output does not count as failed and no error is
    // added to the report.
    EXPECT_FALSE(filter.GetOutputFailed());

    TTempFolder folder;
    WriteFileAtomic(folder.File("list.rtf"), "old");
    TRecordingShell shell;
    // With the stream taken away the same filter writes to its file name.
    filter.SetStream(nullptr);
    filter.SetFileName(folder.File("list.rtf"));
    filter.SetOpenAfterExport(true);
    Drive(filter, { page });
    EXPECT_TRUE(filter.GetAbandoned());
    EXPECT_FALSE(filter.GetOutputFailed());
    EXPECT_EQ(report.GetErrors().Count(), 0);
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.rtf"), kept));
    EXPECT_EQ(kept, "old");
    EXPECT_TRUE(shell.Opened.empty());
    // The old file is the only entry in the folder, so the cancelled run left no partial or
    // temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Without progress nothing asks for a cancel, and Drive has cleared the abandoned flag, so the
    // same filter now replaces the file with both rows.
    filter.SetShowProgress(false);
    Drive(filter, { page });
    ASSERT_TRUE(ReadWholeFile(folder.File("list.rtf"), kept));
    EXPECT_EQ(Count(kept, "\\row}"), 2u);
}
