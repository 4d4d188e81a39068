/*
 * Writes spreadsheet XML through the export filter and has two outside programs judge it: xmllint
 * for well-formedness and LibreOffice for the cells, which it converts to CSV. ExportEvents drives
 * a filter through three pages of awkward texts, and callers set the file name and options on the
 * filter beforehand. The styles test drives the filter itself, as it needs other memos. The
 * progress factory is shared by all exports, so the test that replaces it puts it back after each
 * case.
 */
#include "report/output/export/vez_xml_export.h"

#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/report/output/excel_validators/run_program.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One framed text of a page; Numeric gives it a number format with two decimals.
struct TText {
    std::u16string Text;
    Extended Left, Top, Width, Height;
    bool Numeric { false };
};

// The events report's shape with everything a spreadsheet reader trips
// over: markup, quotes, ampersands and control characters in the texts and
// the title, two-line texts, numbers, a merged caption and three pages.
void ExportEvents(TvezXMLExport& filter, TvezReport& report)
{
    report.GetReportOptions().SetName("Журнал <\"событий\"> & ко");
    filter.SetReport(&report);
    ASSERT_TRUE(filter.Start());
    for (int p = 0; p < 3; ++p) {
        TvezReportPage page(nullptr);
        // The caption spans the three columns below it. The page index ends both the time and the
        // number, so page 2 has 10:01 and 1234.51, and a lost or repeated page shows in the CSV.
        std::vector<TText> texts = {
            { u"Отчет \"Журнал\" <b>&amp;</b>", 0, 0, 300, 30 },
            { u"Время", 0, 30, 100, 30 },
            { u"Событие", 100, 30, 100, 30 },
            { u"Сумма", 200, 30, 100, 30 },
            { u"01.02.2026 10:0" + std::u16string(1, static_cast<char16_t>(u'0' + p)), 0, 60, 100, 30 },
            { u"Вход\r\nключ \u0001<12>", 100, 60, 100, 30 },
            { u"1\u00A0234,5" + std::u16string(1, static_cast<char16_t>(u'0' + p)), 200, 60, 100, 30, true },
        };
        // Owns the memos until FinishPage has returned, as the filter receives raw pointers.
        std::vector<std::unique_ptr<TvezMemoView>> views;
        filter.StartPage(&page, p);
        for (const TText& t : texts) {
            auto& view = views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
            view->SetBounds(t.Left, t.Top, t.Width, t.Height);
            view->SetText(t.Text);
            view->GetFrame().SetTyp(ftLeft | ftTop | ftRight | ftBottom);
            if (t.Numeric) {
                view->GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
                view->GetDisplayFormat().SetFormatStr("%2.2f");
            }
            filter.ExportObject(view.get());
        }
        filter.FinishPage(&page, p);
    }
    filter.Finish();
}

}

// Sets the library up before a test body and shuts it down after it. The reports are locals of the
// test bodies, so they are gone by the time vezFinalize runs.
class XMLExportValidators : public testing::Test {
protected:
    XMLExportValidators()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~XMLExportValidators() override { vezFinalize(); }

    TScriptedDialogs Dialogs;
};

TEST_F(XMLExportValidators, XmllintFindsTheDocumentWellFormedAndLibreOfficeReadsTheCells)
{
    TTempFolder folder;
    TvezReport report(nullptr);
    TvezXMLExport filter;
    filter.SetFileName(folder.File("events.xml"));
    ExportEvents(filter, report);
    EXPECT_TRUE(Dialogs.Boxes.empty());

    int status = 0;
    // The error output is joined to the normal one, so the parser's complaint appears in the
    // failure message.
    const std::string lint = RunProgram("xmllint --noout " + folder.File("events.xml") + " 2>&1", status);
    EXPECT_EQ(status, 0) << lint;

    // The number keeps its two decimals: it was read as a number in the
    // format "0.00". Comma-separated, quoted where needed, UTF-8 (filter options 44,34,76).
    ASSERT_EQ(ConvertWithLibreOffice(folder.File("events.xml"), "csv:Text - txt - csv (StarCalc):44,34,76",
                  folder.Path()),
        0);
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(folder.File("events.csv"), csv));
    // Built the way CSV writes it: quotes are doubled, and the merged caption leaves two empty
    // fields after it. The control character before the 12 is gone, since XML 1.0 cannot hold it,
    // and the line break in the cell is a bare LF. The number has lost its no-break space and has
    // a point for the comma. The pages follow each other without an empty line.
    std::string expected;
    for (int p = 0; p < 3; ++p)
        expected += "\"Отчет \"\"Журнал\"\" <b>&amp;</b>\",,\n"
                    "Время,Событие,Сумма\n"
                    "01.02.2026 10:0" + std::to_string(p) + ",\"Вход\nключ <12>\",1234.5" + std::to_string(p)
            + "\n";
    EXPECT_EQ(csv, expected);
}

namespace {

// A progress window whose cancel button is pressed after so many looks.
class TCancellingProgress final : public TvezCustomProgress {
public:
    explicit TCancellingProgress(int looks)
        : FLooks(looks)
    {
    }
    void SetMessage(const std::string&) override { }
    // Counts down at each look: with 3 looks the first three calls leave 2, 1 and 0 and answer
    // false, the fourth leaves -1 and answers true, as do later ones.
    bool GetTerminated() const override { return --FLooks < 0; }

private:
    // Mutable because the count changes inside a const method.
    mutable int FLooks;
};

}

// Every shape of document the export writes stays well-formed: without
// styles, without empty lines and breaks, with the loose merge distance,
// with fonts, creator and formats holding markup and Cyrillic; a writing
// pass cancelled half way writes no document at all.
TEST_F(XMLExportValidators, XmllintFindsEveryKindOfDocumentWellFormed)
{
    // An empty Setup leaves the filter's settings alone. Cancelled installs the progress window
    // that stops the export.
    struct TCase {
        std::string Name;
        std::function<void(TvezXMLExport&)> Setup;
        bool Cancelled { false };
    };
    const std::vector<TCase> cases = {
        { "styles off", [](TvezXMLExport& f) { f.SetExportStyles(false); } },
        { "no empty lines, so no breaks", [](TvezXMLExport& f) { f.SetEmptyLines(false); } },
        { "loose merging, no progress",
            [](TvezXMLExport& f) {
                f.SetWysiwyg(false);
                f.SetShowProgress(false);
            } },
        { "a creator holding markup", [](TvezXMLExport& f) { f.SetCreator("Отдел \"<учета>\" & ?>"); } },
        { "cancelled after a few rows", {}, true },
    };
    TTempFolder folder;
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder.File("kind" + std::to_string(++n) + ".xml");
        // Must be in place before the export runs, as the factory is what supplies the window.
        if (c.Cancelled)
            vezSetProgressFactory([](TvezReport&) { return std::make_unique<TCancellingProgress>(3); });
        TvezReport report(nullptr);
        // The author holds a control character besides the markup. XML 1.0 does not allow it even
        // as a reference, so xmllint would refuse a document that carried it over.
        report.GetReportOptions().SetAuthor("Иван <\x01\"ключ\">");
        TvezXMLExport filter;
        filter.SetFileName(file);
        if (c.Setup)
            c.Setup(filter);
        ExportEvents(filter, report);
        // Put back before any check, so that the cancelling window does not reach the next case.
        vezSetProgressFactory(nullptr);
        // A cancelled export counts as abandoned and not as failed, so this holds for every case.
        EXPECT_FALSE(filter.GetOutputFailed());
        if (c.Cancelled) {
            EXPECT_TRUE(filter.GetAbandoned());
            EXPECT_FALSE(FileExists(file));
            // No file was written, so there is nothing for xmllint to read.
            continue;
        }
        int status = 0;
        const std::string lint = RunProgram("xmllint --noout " + file + " 2>&1", status);
        EXPECT_EQ(status, 0) << lint;
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(file, bytes));
        // An empty workbook would be well-formed too; the closing tag shows that a table was
        // written to its end.
        EXPECT_NE(bytes.find("</Table>"), std::string::npos);
    }
}

// Font names, number formats and rotation in the styles section, read by
// the office suite: the cells keep their texts and numbers.
TEST_F(XMLExportValidators, LibreOfficeReadsStyledCellsWithCyrillicFontNames)
{
    TTempFolder folder;
    TvezReport report(nullptr);
    TvezXMLExport filter;
    filter.SetFileName(folder.File("styled.xml"));
    filter.SetReport(&report);
    ASSERT_TRUE(filter.Start());
    TvezReportPage page(nullptr);
    filter.StartPage(&page, 0);
    std::vector<std::unique_ptr<TvezMemoView>> views;
    // Places one memo at the top of the page and exports it at once. The tweak is called without a
    // check, so each call has to pass one.
    const auto add = [&](const std::u16string& text, Extended left, const std::function<void(TvezMemoView&)>& tweak) {
        auto& view = views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
        view->SetBounds(left, 0, 100, 30);
        view->SetText(text);
        tweak(*view);
        filter.ExportObject(view.get());
    };
    add(u"Шрифт", 0, [](TvezMemoView& v) { v.GetFont().SetName("Мой шрифт <&> \"1\""); });
    // With the comma as decimal separator this is a little over twelve, not twelve thousand; three
    // decimals keep all its digits in the CSV.
    add(u"12,345", 100, [](TvezMemoView& v) {
        v.GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
        v.GetDisplayFormat().SetDecimalSeparator(",");
        v.GetDisplayFormat().SetFormatStr("%2.3f");
    });
    add(u"Вверх", 200, [](TvezMemoView& v) { v.SetRotation(90); });
    filter.FinishPage(&page, 0);
    filter.Finish();
    int status = 0;
    const std::string lint = RunProgram("xmllint --noout " + folder.File("styled.xml") + " 2>&1", status);
    EXPECT_EQ(status, 0) << lint;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("styled.xml"), bytes));
    // xmllint would also accept a document that had dropped the name, so the escaped name itself
    // is looked for.
    EXPECT_NE(bytes.find("ss:FontName=\"Мой шрифт &lt;&amp;&gt; &quot;1&quot;\""), std::string::npos) << bytes;
    ASSERT_EQ(ConvertWithLibreOffice(folder.File("styled.xml"), "csv:Text - txt - csv (StarCalc):44,34,76",
                  folder.Path()),
        0);
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(folder.File("styled.csv"), csv));
    // Three memos at the same height make one row, and neither the font name nor the rotation may
    // change its texts.
    EXPECT_EQ(csv, "Шрифт,12.345,Вверх\n");
}
