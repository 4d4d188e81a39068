/*
 * Writes workbooks and has other programs read them back: openpyxl prints cells, merges, heights
 * and pictures as lines of text, and LibreOffice turns one workbook into a PDF. The fixture sets
 * up the export library and puts the reading script into a temporary folder. Most tests send the
 * same two pages through Export, which calls the filter in its required order (Start, the pages
 * with their objects, Finish), then search the text that Read returns. The row-by-row test builds
 * its workbook through the automation classes instead, without a filter.
 */
#include "report/output/export/vez_xls_export.h"

#include "platform/automation/excel_application.h"
#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_options.h"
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

// Prints what openpyxl reads of the workbook's only sheet, one fact a line:
// each cell's coordinate, type and value, the merged ranges, the heights
// of the rows that have one, the row breaks, the pictures' anchors and a
// few looks of the cells named on the command line.
constexpr char ReadBack[] = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
out = []
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            out.append('cell %s %s %r' % (cell.coordinate, cell.data_type, cell.value))
out.append('max_column %d' % sheet.max_column)
for merged in sorted(str(m) for m in sheet.merged_cells.ranges):
    out.append('merged ' + merged)
for index, dim in sorted(sheet.row_dimensions.items()):
    if dim.height is not None and dim.height > 100:
        out.append('tall %d %g' % (index, dim.height))
out.append('breaks %s' % [b.id for b in sheet.row_breaks.brk])
for image in sheet._images:
    anchor = image.anchor._from
    out.append('image row %d col %d' % (anchor.row + 1, anchor.col + 1))
for name in sys.argv[2:]:
    cell = sheet[name]
    out.append('look %s bold=%s font=%r fill=%s left=%s format=%r' % (name, cell.font.b, cell.font.name,
        cell.fill.fgColor.rgb if cell.fill.fill_type else None, cell.border.left.style, cell.number_format))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

// One text of a page with its bounds. Tweak sets the looks and the number format; left empty, the
// memo keeps its defaults.
struct TXlsText {
    std::u16string Text;
    Extended Left, Top, Width, Height;
    std::function<void(TvezMemoView&)> Tweak {};
};

class XLSExportValidators : public testing::Test {
protected:
    // Folder is a member, so it exists before this body runs and can take the script that Read
    // later hands to Python.
    XLSExportValidators()
    {
        vezInitialize();
        vezExportInitialize();
        WriteFileAtomic(Folder.File("read.py"), ReadBack);
    }
    ~XLSExportValidators() override { vezFinalize(); }

    // Two pages of the events report's shape: a merged, framed, bold
    // caption with markup and quotes, a header, rows with a two-line text,
    // a number in a numeric format, a picture, a long text, and on the
    // second page a text taller than any row.
    void Export(TvezXLSExport& filter, const std::string& file)
    {
        filter.SetReport(&Report);
        filter.SetFileName(Folder.File(file));
        // A fatal assertion needs a function returning void, which is why Export gives nothing
        // back.
        ASSERT_TRUE(filter.Start());
        for (int p = 0; p < 2; ++p) {
            TvezReportPage page(nullptr);
            page.SetOrientation(poLandscape);
            const auto caption = [](TvezMemoView& v) {
                v.GetFont().SetStyle(fsBold);
                v.GetFont().SetName("Liberation Sans <&>");
                v.SetColor(clYellow);
                v.GetFrame().SetTyp(ftLeft | ftTop | ftRight | ftBottom);
            };
            // The comma is declared as the decimal separator, so the fast export can read the text
            // 1 234,50, with its no-break space, as 1234.5.
            const auto number = [](TvezMemoView& v) {
                v.GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
                v.GetDisplayFormat().SetDecimalSeparator(",");
                v.GetDisplayFormat().SetFormatStr("%2.2n");
            };
            // The edges at 0, 100, 200 and 300 make columns A to C, and the caption and the long
            // text span all three. The tops at 0, 30, 60 and 90 make four rows a page, so the
            // number is in C3 on page 1 and in C7 on page 2. Its last digit is the page index,
            // which tells the pages apart: 1234.50 and 1234.51.
            std::vector<TXlsText> texts = {
                { u"Журнал <\"событий\"> & ко", 0, 0, 300, 30, caption },
                { u"Время", 0, 30, 100, 30 },
                { u"Событие", 100, 30, 100, 30 },
                { u"Сумма", 200, 30, 100, 30 },
                { u"0042", 0, 60, 100, 30 },
                { u"Вход\r\nключ", 100, 60, 100, 30 },
                { u"1\u00A0234,5" + std::u16string(1, static_cast<char16_t>(u'0' + p)), 200, 60, 100, 30, number },
                { std::u16string(1000, u'ж'), 0, 90, 300, 30 },
            };
            // Starts where the long text ends, at 120, so it opens a fifth row on the second page,
            // row 9 of the sheet.
            if (p == 1)
                texts.push_back({ u"tall", 0, 120, 100, 1200 });
            // The filter is handed raw pointers; this vector owns the views and keeps them alive
            // until FinishPage has returned.
            std::vector<std::unique_ptr<TvezView>> views;
            filter.StartPage(&page, p);
            for (const TXlsText& t : texts) {
                auto view = std::make_unique<TvezMemoView>(nullptr);
                view->SetBounds(t.Left, t.Top, t.Width, t.Height);
                view->SetText(t.Text);
                // Calling an empty std::function throws, so texts without a tweak are passed over.
                if (t.Tweak)
                    t.Tweak(*view);
                filter.ExportObject(view.get());
                views.push_back(std::move(view));
            }
            // Begins at the right edge of the texts and level with the data row, so its anchor is
            // column 4 and row 3, or row 7 on the second page.
            auto picture = std::make_unique<TvezPictureView>(nullptr);
            picture->SetBounds(300, 60, 60, 30);
            picture->SetColor(clRed);
            filter.ExportObject(picture.get());
            views.push_back(std::move(picture));
            filter.FinishPage(&page, p);
        }
        filter.Finish();
    }

    // Gives back what the script prints for the workbook. looks holds cell names parted by blanks,
    // and each adds one line about font, fill, border and format. Errors of Python are joined to
    // the output, so a failed run shows its traceback in the message.
    std::string Read(const std::string& file, const std::string& looks = "")
    {
        int status = 0;
        const std::string output = RunProgram(
            "/usr/bin/python3 " + Folder.File("read.py") + " " + Folder.File(file) + " " + looks + " 2>&1", status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    TTempFolder Folder;
    TvezReport Report { nullptr };
    TScriptedDialogs Dialogs;
};

}

TEST_F(XLSExportValidators, OpenpyxlReadsBothWaysBack)
{
    // Cut to 900 characters.
    const std::string longText = "cell A4 s '" + [] {
        // The exported text has 1000 letters and 900 are expected back. The letter takes two bytes
        // in UTF-8, so it is appended as a string, 900 times, giving 1800 bytes.
        std::string s;
        for (int i = 0; i < 900; ++i)
            s += "ж";
        return s;
    }() + "'\n";
    struct TCase {
        std::string Name;
        bool Fast;
        std::vector<std::string> Expected;
    };
    // The two modes differ in what becomes a number. The fast one goes by the memo's format: C3 is
    // numeric and 0042 stays text. The plain one turns 0042 into 42 but leaves 1 234,50 as text,
    // its no-break space printed by Python as an escape. The one break, after row 4, parts the two
    // pages.
    const std::vector<TCase> cases = {
        // Page 1 holds rows 1 to 4, page 2 rows 5 to 11, the tall text cut
        // into rows of at most 409 points.
        { "fast",
            true,
            { "cell A1 s 'Журнал <\"событий\"> & ко'\n", "cell A3 s '0042'\n", "cell B3 s 'Вход\\nключ'\n",
                "cell C3 n 1234.5\n", "cell C7 n 1234.51\n", longText, "merged A1:C1\nmerged A4:C4\nmerged A5:C5\nmerged A8:C8\nmerged A9:A11\n",
                "tall 9 409\ntall 10 409\n", "breaks [4]\n", "image row 3 col 4\nimage row 7 col 4\n",
                "look A1 bold=True font='Liberation Sans <&>' fill=FFFFFF00 left=thin format='General'\n",
                "look C3 bold=False font='Arial' fill=FFFFFFFF left=None format='#,##0.00'\n" } },
        { "plain",
            false,
            { "cell A1 s 'Журнал <\"событий\"> & ко'\n", "cell A3 n 42\n", "cell B3 s 'Вход\\nключ'\n",
                "cell C3 s '1\\xa0234,50'\n", longText, "merged A1:C1\nmerged A4:C4\nmerged A5:C5\nmerged A8:C8\nmerged A9:A11\n",
                "tall 9 409\ntall 10 409\n", "breaks [4]\n", "image row 3 col 4\nimage row 7 col 4\n",
                "look A1 bold=True font='Liberation Sans <&>' fill=FFFFFF00 left=thin format='General'\n" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezXLSExport filter;
        filter.SetFastExport(c.Fast);
        Export(filter, c.Name + ".xlsx");
        EXPECT_TRUE(Dialogs.Boxes.empty());
        const std::string output = Read(c.Name + ".xlsx", "A1 C3");
        // Each expected piece ends with a line end, so 1234.5 cannot be found inside 1234.51. The
        // merged ranges are one piece, so another range sorted between them would fail the case
        // too.
        for (const std::string& line : c.Expected)
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n----\n" << output;
    }
}

// The workbook goes to the file a row at a time: a block merged down over
// several rows is declared on its last row, and what lies beside it, inside
// it and below it must come out as the sheet held it.
TEST_F(XLSExportValidators, BlocksMergedDownKeepTheirNeighboursLookAndRows)
{
    // Builds the sheet directly, since the layout wanted here has blocks, frames and heights that
    // the report pages of Export do not produce.
    TExcelApplication app;
    TExcelWorkbook& book = app.Workbooks().Add();
    TExcelStyle& bold = book.Styles().Add("S0");
    bold.Font.Bold = true;
    TExcelWorksheet& sheet = book.Worksheets(1);
    sheet.Range("B2").SetStyle("S0");
    // The frame is set on B2 before the merge; its left edge must still be there when the block is
    // read back.
    for (int edge : { xl::EdgeLeft, xl::EdgeTop, xl::EdgeBottom, xl::EdgeRight })
        sheet.Range("B2").Borders().Item(edge).SetLineStyle(xl::Continuous);
    sheet.Range("B2:C4").SetMergeCells(true);
    sheet.Range("A6:C6").SetMergeCells(true);
    // Framed and merged, holding no value: its cells carry the frame.
    sheet.Range("E1").Borders().Item(xl::EdgeLeft).SetLineStyle(xl::Continuous);
    sheet.Range("E1:E3").SetMergeCells(true);
    // Merged with nothing to show: declared all the same.
    sheet.Range("G7:H9").SetMergeCells(true);
    // Both rows lie inside merged blocks, row 3 in B2:C4 and row 8 in G7:H9, and both heights
    // exceed the 100 points above which the script prints a row.
    sheet.Rows(3).SetRowHeight(120);
    sheet.Rows(8).SetRowHeight(150);
    // From A2 on.
    TExcelArray values(6, 4);
    // Indices are row first and start at zero, so At(0, 1) is B2, At(2, 3) is D4 and At(4, 0) is
    // A6. Entries left unset must give cells without a value.
    values.At(0, 1) = "block";
    // Given as text but entered as a number, while the apostrophe of the x below marks text and is
    // not part of the value.
    values.At(0, 3) = "7";
    values.At(1, 0) = "left";
    values.At(1, 3) = "right";
    values.At(2, 3) = "'x";
    values.At(4, 0) = "wide";
    sheet.Range("A2:D7").SetValue(values);
    ASSERT_TRUE(book.SaveAs(Folder.File("rows.xlsx")));

    const std::string output = Read("rows.xlsx", "B2 D3");
    for (const char* line : { "cell B2 s 'block'\n", "cell D2 n 7\n", "cell A3 s 'left'\n", "cell D3 s 'right'\n",
             "cell D4 s 'x'\n", "cell A6 s 'wide'\n",
             "merged A6:C6\nmerged B2:C4\nmerged E1:E3\nmerged G7:H9\n", "tall 3 120\ntall 8 150\n",
             "look B2 bold=True font='Arial' fill=None left=thin format='General'\n",
             "look D3 bold=False font='Calibri' fill=None left=None format='General'\n" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n----\n" << output;
    // Column C gets no value of its own and lies partly inside two blocks, so a line for it would
    // mean that a block's value had spread.
    EXPECT_EQ(output.find("cell C"), std::string::npos) << output;
}

TEST_F(XLSExportValidators, AsTextEntersEveryValueAsText)
{
    TvezXLSExport filter;
    filter.SetAsText(true);
    Export(filter, "text.xlsx");
    const std::string output = Read("text.xlsx");
    EXPECT_NE(output.find("cell C3 s '1\\xa0234,50'\n"), std::string::npos) << output;
    // The script prints the type between blanks, so this shows that no cell is a number, 0042
    // included.
    EXPECT_EQ(output.find(" n "), std::string::npos) << output;
}

// Lays 260 texts side by side, each 10 wide, to make 260 columns, and expects 254 of them. The
// last one kept is IT, 9 * 26 + 20 = 254; it holds the text of index 253, hence x3.
TEST_F(XLSExportValidators, ColumnsPastTheSheetsOldWidthAreLeftOut)
{
    TvezXLSExport filter;
    filter.SetFileName(Folder.File("wide.xlsx"));
    ASSERT_TRUE(filter.Start());
    std::vector<std::unique_ptr<TvezMemoView>> views;
    for (int c = 0; c < 260; ++c) {
        auto& view = views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
        view->SetBounds(c * 10.0, 0, 10, 20);
        view->SetText(u"x" + std::u16string(1, static_cast<char16_t>(u'0' + c % 10)));
        filter.ExportObject(view.get());
    }
    filter.FinishPage(nullptr, 0);
    filter.Finish();
    const std::string output = Read("wide.xlsx");
    EXPECT_NE(output.find("cell IT1 s 'x3'\n"), std::string::npos) << output;
    EXPECT_NE(output.find("max_column 254\n"), std::string::npos) << output;
}

TEST_F(XLSExportValidators, AWorkbookThatCannotBeSavedIsReportedAndTheOldFileKept)
{
    // A plain file stands where the path needs a folder, so the workbook cannot be created below
    // it. Start still succeeds, and the failure is expected from the later steps.
    WriteFileAtomic(Folder.File("blocker"), "not a folder");
    // In silent mode the error is expected in the report's list, where the test can count it and
    // look for the file's name.
    Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    TvezXLSExport filter;
    Export(filter, "blocker/out.xlsx");
    EXPECT_TRUE(filter.GetOutputFailed());
    ASSERT_EQ(Report.GetErrors().Count(), 1);
    EXPECT_NE(Report.GetErrors().Get(0).find("blocker/out.xlsx"), std::string::npos) << Report.GetErrors().Get(0);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(Folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");
}

TEST_F(XLSExportValidators, LibreOfficePrintsTheWorkbook)
{
    TvezXLSExport filter;
    Export(filter, "print.xlsx");
    ASSERT_EQ(ConvertWithLibreOffice(Folder.File("print.xlsx"), "pdf", Folder.Path()), 0);
    int status = 0;
    // Draws just the first page. pdftoppm adds the page number to the given prefix, padded to the
    // digits of the page count, so page-1.png holds for a PDF of fewer than ten pages.
    RunProgram("pdftoppm -r 60 -f 1 -l 1 -png " + Folder.File("print.pdf") + " " + Folder.File("page"), status);
    ASSERT_EQ(status, 0);
    std::string png;
    ASSERT_TRUE(ReadWholeFile(Folder.File("page-1.png"), png));
    // A PNG file begins with one byte that is not a letter, followed by these three.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // When the variable names a folder, the picture is kept there for a person to look at, since
    // the temporary folder is not meant to last.
    if (const char* keep = std::getenv("VESK_GRAB_DIR"))
        WriteFileAtomic(std::string(keep) + "/xlsx_page.png", png);
}
