/*
 * Runs the XML spreadsheet filter over small pages made in code and compares what it writes with
 * exact fragments of the expected markup. Tests of the markup go through Document, which gives a
 * filter a memory stream and passes it to Drive; tests that need a file, a report or the filter's
 * state afterwards set up their own filter and call Drive themselves. Drive makes the calls in the
 * order the filter needs: Start, then StartPage, ExportObject for each view and FinishPage for
 * each page, then Finish. The fixture starts the library before each test body and shuts it down
 * after the test's own objects are gone. The progress factory is shared beyond a single filter, so
 * the two tests that replace it reset it when they leave.
 */
#include "report/output/export/vez_xml_export.h"

#include "platform/core/file_io.h"
#include "platform/core/scope_exit.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/core/time_zone.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One text view to make: its content, its bounds, and an optional change applied to the finished
// view before it is exported. The tests fill it by position, so a new field belongs at the end.
struct TText {
    std::u16string Text;
    Extended Left, Top, Width, Height;
    // Empty by default, which leaves the view as its constructor made it; Drive tests for that,
    // since calling an empty std::function throws.
    std::function<void(TvezMemoView&)> Tweak {};
};

// A page of the report, its objects in the order the driver hands them.
struct TPageOf {
    std::vector<TText> Texts;
    // Adds one picture at fixed bounds, exported after all the texts of the page.
    bool Picture { false };
};

// A numeric display format with its own decimal separator.
std::function<void(TvezMemoView&)> Numeric(const std::string& decimalSeparator, const std::string& formatStr = "")
{
    // Captures by value because the returned function is called long after the two string
    // parameters are gone. An empty decimalSeparator is passed on as it is, which lets a test see
    // how the filter reads such a format.
    return [=](TvezMemoView& view) {
        view.GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
        view.GetDisplayFormat().SetDecimalSeparator(decimalSeparator);
        view.GetDisplayFormat().SetFormatStr(formatStr);
    };
}

class XMLExport : public testing::Test {
protected:
    // The order matters to whoever adds a set-up step: the library is started first, then its
    // export part.
    XMLExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~XMLExport() override { vezFinalize(); }

    // Runs the filter over pages as the export driver does.
    static void Drive(TvezXMLExport& filter, const std::vector<TPageOf>& pages)
    {
        // Clears what an earlier run may have left, since one filter may be driven more than once,
        // as the progress test does.
        filter.SetAbandoned(false);
        // A fatal assertion returns from this function only, and it needs a function returning
        // void; that is why Document, which returns a string, leaves the driving to this one. A
        // caller goes on after a failure here, so its later checks may fail too.
        ASSERT_TRUE(filter.Start());
        for (size_t i = 0; i < pages.size(); ++i) {
            TvezReportPage page(nullptr);
            // These four margins are what the one-page test expects back in the page margins of
            // the document: 10, 20, 5 and 26.6 come out as 0.38, 0.75, 0.19 and 1, which agrees
            // with dividing by about 26.6 and rounding to two places (10 / 26.6 = 0.376).
            page.SetLeftMargin(10);
            page.SetTopMargin(20);
            page.SetRightMargin(5);
            page.SetBottomMargin(26.6);
            // Owns the views until the page is finished, so a pointer the filter holds between
            // ExportObject and FinishPage stays valid. Both the views and the page are destroyed
            // before Finish, which therefore has to work from what the filter gathered itself.
            std::vector<std::unique_ptr<TvezView>> views;
            filter.StartPage(&page, static_cast<int>(i));
            for (const TText& text : pages[i].Texts) {
                auto view = std::make_unique<TvezMemoView>(nullptr);
                view->SetBounds(text.Left, text.Top, text.Width, text.Height);
                view->SetText(text.Text);
                // The change comes after the bounds and the text, so it can override either of
                // them.
                if (text.Tweak)
                    text.Tweak(*view);
                filter.ExportObject(view.get());
                views.push_back(std::move(view));
            }
            if (pages[i].Picture) {
                auto picture = std::make_unique<TvezPictureView>(nullptr);
                // Level with the text at 40 in the picture test and directly to its left, so the
                // two share a row.
                picture->SetBounds(0, 40, 100, 40);
                filter.ExportObject(picture.get());
                views.push_back(std::move(picture));
            }
            filter.FinishPage(&page, static_cast<int>(i));
        }
        filter.Finish();
    }

    static std::string Document(const std::vector<TPageOf>& pages,
        const std::function<void(TvezXMLExport&)>& setUp = {})
    {
        // Declared before the filter so that it is destroyed after it: the filter is given only
        // the stream's address.
        TMemoryStream stream;
        TvezXMLExport filter;
        filter.SetStream(&stream);
        // Runs before Start, so every option a test sets is in force for the whole export.
        if (setUp)
            setUp(filter);
        Drive(filter, pages);
        return stream.Bytes();
    }

    // The lines of the document from the one holding first up to the one
    // holding last, both included.
    static std::string Between(const std::string& document, const std::string& first, const std::string& last)
    {
        const size_t from = document.find(first);
        // The search for last begins at first, so an earlier occurrence of last cannot end the
        // range too soon. If either is absent the result is empty, which then fails the comparison
        // in the test.
        const size_t to = document.find(last, from == std::string::npos ? 0 : from);
        if (from == std::string::npos || to == std::string::npos)
            return {};
        return document.substr(from, to + last.size() - from);
    }

    static int Count(const std::string& document, const std::string& what)
    {
        int n = 0;
        for (size_t at = 0; (at = document.find(what, at)) != std::string::npos; at += what.size())
            ++n;
        return n;
    }

    // As a member it is constructed before the fixture's constructor body and destroyed after its
    // destructor body, so it is there both when the library starts and when it shuts down.
    TScriptedDialogs Dialogs;
};

}

TEST_F(XMLExport, AOnePageTextIsOneCellOfOneRowOfTwoByTwo)
{
    const std::string doc = Document({ { { { u"Total", 0, 0, 100, 30 } } } },
        [](TvezXMLExport& f) { f.SetBackground(false); });
    // A width of 100 becomes 72.67 and a height of 30 becomes 21.80, about 0.7267 for each unit.
    // The text fills the one real column and row; the second column counted is the empty closing
    // cell with index 2, and the second row is counted without being written.
    EXPECT_NE(doc.find("<Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"2\" x:FullColumns=\"1\" "
                       "x:FullRows=\"1\">\r\n"
                       "<Column ss:AutoFitWidth=\"0\" ss:Width=\"72.67\"/>\r\n"
                       "<Row ss:Height=\"21.80\">\r\n"
                       "<Cell ss:Index=\"1\" ss:StyleID=\"s0\" >\r\n"
                       "<Data ss:Type=\"String\">Total</Data>\r\n"
                       "</Cell>\r\n"
                       "<Cell ss:Index=\"2\" />\r\n"
                       "</Row>\r\n"
                       "</Table>\r\n"),
        std::string::npos)
        << doc;
    // rfind with position 0 can match only at the very start, so this checks that the declaration
    // and both processing instructions open the document.
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                        "<?vez-application created=\"ZazoZavodo\"?>\r\n",
                  0),
        0u);
    EXPECT_NE(doc.find("<Worksheet ss:Name=\"Page 1\">"), std::string::npos);
    EXPECT_NE(doc.find("<PageMargins x:Bottom=\"1\" x:Left=\"0.38\" x:Right=\"0.19\" x:Top=\"0.75\"/>"),
        std::string::npos);
    EXPECT_TRUE(doc.ends_with("</Worksheet>\r\n</Workbook>\r\n"));
}

TEST_F(XMLExport, CellTextsAreNumbersOnlyWhenTheyReadWhole)
{
    struct TCase {
        std::string Name;
        std::u16string Text;
        std::function<void(TvezMemoView&)> Tweak;
        std::string ThousandSeparator;
        std::string Expected;
    };
    // A text becomes a number only if all of it can be read: with a blank as thousand separator
    // and a comma as decimal separator, "1 234,50" gives 1234.50, yet with a no-break space as
    // separator the same text stays a string. "0042" has no numeric format and keeps its zeros. Of
    // the control characters only the tab survives, as XML 1.0 allows it and forbids the others
    // used here.
    const std::vector<TCase> cases = {
        { "thousands and a decimal comma", u"1 234,50", Numeric(","), " ",
            "<Data ss:Type=\"Number\">1234.50</Data>" },
        { "the system's no-break thousand separator", u"1\u00A0234,50", Numeric(""), "\u00A0",
            "<Data ss:Type=\"Number\">1234.50</Data>" },
        { "a blank that is no thousand separator", u"1 234,50", Numeric(","), "\u00A0",
            "<Data ss:Type=\"String\">1 234,50</Data>" },
        { "the currency goes", u"-12,5 р.", Numeric(""), "\u00A0", "<Data ss:Type=\"Number\">-12.5</Data>" },
        { "a letter", u"12a", Numeric(","), " ", "<Data ss:Type=\"String\">12a</Data>" },
        { "two decimal points", u"1.234,50", Numeric(","), " ", "<Data ss:Type=\"String\">1.234,50</Data>" },
        { "only separators", u"-,", Numeric(","), " ", "<Data ss:Type=\"String\">-,</Data>" },
        { "empty", u"", Numeric(","), " ", "<Data ss:Type=\"String\"></Data>" },
        { "a text format keeps digits text", u"0042", {}, " ", "<Data ss:Type=\"String\">0042</Data>" },
        { "two lines", u"A\r\nB", {}, " ", "<Data ss:Type=\"String\">A&#10;B</Data>" },
        { "markup and quotes", u"a<b & \"c\">", {}, " ",
            "<Data ss:Type=\"String\">a&lt;b &amp; &quot;c&quot;&gt;</Data>" },
        { "control characters dropped", u"x\u0001\u0008y\u000Bz\tw\uFFFF", {}, " ",
            "<Data ss:Type=\"String\">xyz\tw</Data>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormatSettings settings;
        // The separator has to be set before the guard is given the settings. Both live for one
        // pass of the loop, so each case starts from its own separator.
        settings.ThousandSeparator = c.ThousandSeparator;
        TFormatSettingsGuard guard(settings);
        const std::string doc = Document({ { { { c.Text, 0, 0, 100, 30, c.Tweak } } } });
        EXPECT_NE(doc.find(c.Expected), std::string::npos) << doc;
    }
}

TEST_F(XMLExport, ABlockOfThreeByTwoIsOneMergedCell)
{
    // The column edges fall at 0, 100, 200, 300 and 400 and the row edges at 0, 30, 60 and 90. The
    // block covers three columns and two rows, and the merge attributes count the cells beyond the
    // first, hence 2 and 1. "Right" begins at 300 and so gets index 4.
    const std::string doc = Document({ { {
        { u"Block", 0, 0, 300, 60 },
        { u"Right", 300, 0, 100, 30 },
        { u"A", 0, 60, 100, 30 },
        { u"B", 100, 60, 100, 30 },
        { u"C", 200, 60, 100, 30 },
    } } });
    EXPECT_NE(doc.find("<Row ss:Height=\"21.80\">\r\n"
                       "<Cell ss:Index=\"1\" ss:MergeAcross=\"2\" ss:MergeDown=\"1\" ss:StyleID=\"s0\" >\r\n"
                       "<Data ss:Type=\"String\">Block</Data>\r\n"
                       "</Cell>\r\n"
                       "<Cell ss:Index=\"4\" ss:StyleID=\"s0\" >\r\n"),
        std::string::npos)
        << doc;
    // The second row holds only what the block leaves: column 4 and the
    // last, empty one.
    EXPECT_NE(doc.find("<Row ss:Height=\"21.80\">\r\n<Cell ss:Index=\"4\" />\r\n<Cell ss:Index=\"5\" />\r\n</Row>"),
        std::string::npos)
        << doc;
}

TEST_F(XMLExport, PagesEndInRowBreaksUnlessEmptyLinesAreOff)
{
    const TPageOf page { { { u"P", 0, 0, 100, 30 } } };
    // Each page yields one row, so the breaks name rows 2 and 3. Three pages need two breaks, with
    // none after the last.
    const std::string doc = Document({ page, page, page });
    EXPECT_EQ(Between(doc, "<PageBreaks", "</PageBreaks>"),
        "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n<RowBreaks>\r\n"
        "<RowBreak>\r\n<Row>2</Row>\r\n</RowBreak>\r\n<RowBreak>\r\n<Row>3</Row>\r\n</RowBreak>\r\n"
        "</RowBreaks>\r\n</PageBreaks>");

    TMemoryStream stream;
    TvezXMLExport filter;
    filter.SetStream(&stream);
    // Turning empty lines off is expected to turn page breaks off as well, which is why the filter
    // is built here and not in Document: its own setting is read after the run.
    filter.SetEmptyLines(false);
    Drive(filter, { page, page, page });
    EXPECT_FALSE(filter.GetExportPageBreaks());
    EXPECT_EQ(stream.Bytes().find("<PageBreaks"), std::string::npos);
}

TEST_F(XMLExport, StylesCarryRotationFrameWeightAndNumberFormat)
{
    struct TCase {
        std::string Name;
        std::function<void(TvezMemoView&)> Tweak;
        std::string Expected;
    };
    // Both helpers return a function that keeps its own copy of the number, to be applied later to
    // a view that Drive creates.
    const auto rotated = [](int degrees) { return [=](TvezMemoView& v) { v.SetRotation(degrees); }; };
    const auto framed = [](Extended width) {
        return [=](TvezMemoView& v) {
            // Only two sides are set, and the expected text has nothing between or after their two
            // borders, so a border written for the top or right side would fail the case.
            v.GetFrame().SetTyp(ftLeft | ftBottom);
            v.GetFrame().SetWidth(width);
        };
    };
    // A turn of 270 degrees is written as -90, and 180 leaves no rotation attribute. Frame widths
    // 1 and 2 become weights 1 and 3. For number formats the digits after the point give the
    // decimals: "%2.3f" makes 0.000, "%2.0n" a grouped whole, unreadable digits count as none, and
    // a huge count stops at 30 zeros.
    const std::vector<TCase> cases = {
        { "90 degrees", rotated(90), "ss:WrapText=\"1\" ss:Rotate=\"90\"/>" },
        { "270 degrees", rotated(270), "ss:WrapText=\"1\" ss:Rotate=\"-90\"/>" },
        { "180 degrees", rotated(180), "ss:WrapText=\"1\" />" },
        { "a frame of two pixels",
            framed(2),
            "<Borders>\r\n<Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"3\" "
            "ss:Color=\"#000000\" />\r\n<Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" "
            "ss:Weight=\"3\" ss:Color=\"#000000\" />\r\n</Borders>" },
        { "a frame of one pixel", framed(1), "<Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"" },
        { "three decimals", Numeric(",", "%2.3f"), "<NumberFormat ss:Format=\"0.000\"/>" },
        { "grouped whole", Numeric(",", "%2.0n"), "<NumberFormat ss:Format=\"#,##0\"/>" },
        { "general", Numeric(",", "%g"), "<NumberFormat ss:Format=\"0.##\"/>" },
        { "decimals that are no number", Numeric(",", "%2.xf"), "<NumberFormat ss:Format=\"0\"/>" },
        { "decimals past the limit", Numeric(",", "%2.999999999f"),
            "<NumberFormat ss:Format=\"0." + std::string(30, '0') + "\"/>" },
        { "bold italic underlined font with markup in its name",
            [](TvezMemoView& v) {
                v.GetFont().SetName("A&B \"<Sans>\"");
                v.GetFont().SetStyle(fsBold | fsItalic | fsUnderline);
            },
            "<Font ss:FontName=\"A&amp;B &quot;&lt;Sans&gt;&quot;\" ss:Size=\"10\" ss:Color=\"#000000\" ss:Bold=\"1\" "
            "ss:Italic=\"1\" ss:Underline=\"Single\"/>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string doc = Document({ { { { u"1", 0, 0, 100, 30, c.Tweak } } } });
        EXPECT_NE(doc.find(c.Expected), std::string::npos) << doc;
    }
    // The usual two decimals need no format of their own; styles off
    // leave out the section and every cell's style.
    EXPECT_EQ(Document({ { { { u"1", 0, 0, 100, 30, Numeric(",", "%2.2n") } } } }).find("<NumberFormat"),
        std::string::npos);
    const std::string plain
        = Document({ { { { u"1", 0, 0, 100, 30 } } } }, [](TvezXMLExport& f) { f.SetExportStyles(false); });
    EXPECT_EQ(plain.find("<Styles>"), std::string::npos);
    EXPECT_EQ(plain.find("ss:StyleID"), std::string::npos);
}

TEST_F(XMLExport, APictureMakesNoCellAndTheNextIndexStaysRight)
{
    // The picture takes the column from 0 to 100 but writes no cell, so the first cell in the row
    // must say index 2; without it the text would slide into column 1. The height of 40 becomes
    // 29.07.
    const std::string doc = Document({ { { { u"Right", 100, 40, 100, 40 } }, true } });
    EXPECT_NE(doc.find("<Row ss:Height=\"29.07\">\r\n<Cell ss:Index=\"2\" ss:StyleID=\"s0\" >"), std::string::npos)
        << doc;
}

TEST_F(XMLExport, PropertiesAreEscapedAndCreatedIsInUTC)
{
    TFakeClock clock(46054.5); // 01.02.2026 12:00 local
    TvezReport report(nullptr);
    report.GetReportOptions().SetName("Журнал <\"событий\"> & ко");
    // The \x01 ends before the "u" because that is no hexadecimal digit; a letter from a to f
    // there would be read as part of the escape.
    report.GetReportOptions().SetAuthor("a\x01uthor");
    // Only the major part is set, so the three empty parts leave just their dots: "4...".
    report.GetReportOptions().SetVersionMajor("4");
    TMemoryStream stream;
    TvezXMLExport filter;
    filter.SetReport(&report);
    filter.SetStream(&stream);
    // An unescaped "?>" would end the processing instruction early, and the rest of the name would
    // spill into the document.
    filter.SetCreator("x\"?>y");
    Drive(filter, { { { { u"1", 0, 0, 100, 30 } } } });
    const std::string doc = stream.Bytes();
    EXPECT_NE(doc.find("<?vez-application created=\"x&quot;?&gt;y\"?>"), std::string::npos);
    EXPECT_NE(doc.find("<Title>Журнал &lt;&quot;событий&quot;&gt; &amp; ко</Title>"), std::string::npos);
    EXPECT_NE(doc.find("<Author>author</Author>"), std::string::npos);
    EXPECT_NE(doc.find("<Version>4...</Version>"), std::string::npos);
    // The offset is in minutes and 1440 of them make a day: at +180 it takes off 0.125, turning
    // 12:00 into 09:00. It is worked out for the same moment the clock shows, so the test holds in
    // whatever time zone it runs.
    const TDateTime utc = 46054.5 - LocalUtcOffsetMinutes(46054.5) / 1440.0;
    EXPECT_NE(doc.find("<Created>" + FormatDateTime("yyyy-MM-dd'T'HH:mm:ss'Z'", utc) + "</Created>"),
        std::string::npos);
}

namespace {

// A progress window whose cancel button is pressed after so many looks.
class TXmlCancellingProgress final : public TvezCustomProgress {
public:
    explicit TXmlCancellingProgress(int looks)
        : FLooks(looks)
    {
    }
    void SetMessage(const std::string&) override { }
    // Each look uses up one of the allowed number, so the counter is mutable in a const method.
    // Starting from 1, the first look gives 0 and answers false, the second gives -1 and answers
    // true, and so does each look after that.
    bool GetTerminated() const override { return --FLooks < 0; }

private:
    mutable int FLooks;
};

}

// A cancelled writing pass ended the table at the next page boundary and
// wrote the part: the export is abandoned now, a file stays as it was.
TEST_F(XMLExport, ACancelledPassIsAbandonedAndAFileStaysAsItWas)
{
    TvezReport report(nullptr);
    vezSetProgressFactory([](TvezReport&) { return std::make_unique<TXmlCancellingProgress>(1); });
    // Runs on every way out of the test, a failed ASSERT included, so the next test does not get
    // this window.
    TScopeExit restored([] { vezSetProgressFactory(nullptr); });
    const TPageOf page { { { u"A", 0, 0, 100, 30 }, { u"B", 0, 30, 100, 30 } } };
    TTempFolder folder;
    WriteFileAtomic(folder.File("list.xls"), "old");
    TRecordingShell shell;
    TvezXMLExport filter;
    filter.SetReport(&report);
    filter.SetFileName(folder.File("list.xls"));
    filter.SetOpenExcelAfterExport(true);
    Drive(filter, { page, page, page });
    EXPECT_TRUE(filter.GetAbandoned());
    // Cancelling is kept apart from failing: the run counts as abandoned, with no output failure
    // and no error in the report.
    EXPECT_FALSE(filter.GetOutputFailed());
    EXPECT_EQ(report.GetErrors().Count(), 0);
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.xls"), kept));
    EXPECT_EQ(kept, "old");
    EXPECT_TRUE(shell.Opened.empty());
    // One entry means only the old file is there: the cancelled run left no partial or temporary
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

namespace {

// A progress window that notes what it is told.
class TXmlRecordingProgress final : public TvezCustomProgress {
public:
    // Writes into the test's own vector, so the record outlives the window, which belongs to
    // whoever called the factory.
    explicit TXmlRecordingProgress(std::vector<std::string>& told)
        : FTold(told)
    {
    }
    void SetMessage(const std::string& text) override { FTold.push_back("message " + text); }
    bool GetTerminated() const override { return false; }
    void SetBar(int maxValue) override { FTold.push_back("bar " + std::to_string(maxValue)); }
    void StepBar() override { FTold.push_back("step"); }

private:
    std::vector<std::string>& FTold;
};

}

// The writing pass said "Экспорт объектов", the Excel export's words, with
// no bar: it shows "Exporting pages" and a bar of the pages, a step where
// each next page's rows begin, and can be cancelled.
TEST_F(XMLExport, TheWritingPassShowsExportingPagesWithABarOfThePages)
{
    TvezReport report(nullptr);
    std::vector<std::string> told;
    // Holds told by reference, which is sound because told is declared before the scope exit and
    // so is destroyed after the factory has been reset.
    vezSetProgressFactory([&told](TvezReport&) { return std::make_unique<TXmlRecordingProgress>(told); });
    TScopeExit restored([] { vezSetProgressFactory(nullptr); });
    const TPageOf page { { { u"A", 0, 0, 100, 30 }, { u"B", 0, 30, 100, 30 } } };
    TTempFolder folder;
    TvezXMLExport filter;
    filter.SetReport(&report);
    filter.SetFileName(folder.File("list.xls"));
    Drive(filter, { page, page, page });
    EXPECT_FALSE(filter.GetAbandoned());
    // Three pages give a bar of 3 but only two steps, as the first page begins without one.
    EXPECT_EQ(told, (std::vector<std::string> { "message Exporting pages", "bar 3", "step", "step" }));
    std::string doc;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.xls"), doc));
    size_t breaks = 0;
    // The closing bracket in the search text keeps the enclosing "<RowBreaks>" element from being
    // counted.
    for (size_t at = doc.find("<RowBreak>"); at != std::string::npos; at = doc.find("<RowBreak>", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 2u) << "a step for each page that begins after the first";

    // Emptied so that the same filter, run again with its window turned off, can be seen to add
    // nothing.
    told.clear();
    filter.SetShowProgress(false);
    Drive(filter, { page });
    EXPECT_TRUE(told.empty()) << "no window without ShowProgress";
}

TEST_F(XMLExport, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    TvezReport report(nullptr);
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    TvezXMLExport filter;
    filter.SetReport(&report);
    // The parent of this path is an ordinary file, so nothing can be created below it. Drive still
    // expects Start to succeed, so the failure has to show in the filter's state once the run is
    // over.
    filter.SetFileName(folder.File("blocker") + "/out.xls");
    Drive(filter, { { { { u"A", 0, 0, 100, 30 } } } });
    // The export driver answers false for it.
    EXPECT_TRUE(filter.GetOutputFailed());
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_NE(report.GetErrors().Get(0).find("blocker/out.xls"), std::string::npos);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");
}

TEST_F(XMLExport, ABareNameGoesIntoTheDefaultPathAndIsOpenedOnRequest)
{
    TTempFolder folder;
    TRecordingShell shell;
    TvezXMLExport filter;
    // With neither a stream nor a file name there is nowhere to write, so Start refuses. The same
    // filter is then given a name and must start normally.
    EXPECT_FALSE(filter.Start());
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.xls");
    filter.SetOpenExcelAfterExport(true);
    Drive(filter, { { { { u"A", 0, 0, 100, 30 } } } });
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.xls"), bytes));
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    // Comparing the whole list checks both the full path, folder included, and that the file was
    // opened exactly once.
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.xls") });
}

TEST_F(XMLExport, DescriptionAndSaveDialogTextsComeFromTheTextTable)
{
    TvezXMLExport filter;
    EXPECT_EQ(filter.GetDescription(), "Документ Excel (XML)");
    // The part before the bar is the label a dialog shows and the part after it is the mask; the
    // mask has to agree with the default extension below.
    EXPECT_EQ(filter.GetFilterDesc(), "Файл Excel (*.xls)|*.xls");
    EXPECT_EQ(filter.GetDefaultExt(), ".xls");
    EXPECT_EQ(filter.GetCreator(), "ZazoZavodo");
}
