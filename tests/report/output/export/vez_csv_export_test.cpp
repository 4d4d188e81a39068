/*
 * Checks the CSV filter by driving it over pages of placed text objects and comparing the bytes,
 * files, dialogs and errors that result. Drive makes the calls in the order the filter needs:
 * Start, then StartPage, ExportObject and FinishPage for a page, and Finish at the end. Bytes
 * wraps it for exports into memory, while the later tests write real files, one of which is read
 * back by Python.
 */
#include "report/output/export/vez_csv_export.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The edges of the cells make the grid: two cells at 0 and 100, each 100 wide, give two columns.
struct TCell {
    std::u16string Text;
    Extended Left, Top, Width, Height;
};

class CSVExport : public testing::Test {
protected:
    // The export part is initialized after the base; the destructor's single vezFinalize ends the
    // set-up, so each test starts afresh.
    CSVExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~CSVExport() override { vezFinalize(); }

    // Runs the filter over pages of text objects as the export driver does.
    static bool Drive(TvezCSVExport& filter, const std::vector<std::vector<TCell>>& pages)
    {
        // A refused Start ends the run: no page is sent and Finish is not called.
        if (!filter.Start())
            return false;
        for (size_t i = 0; i < pages.size(); ++i) {
            // The views live until after FinishPage, so the filter may still use the objects it
            // was handed when it finishes the page.
            std::vector<std::unique_ptr<TvezMemoView>> views;
            filter.StartPage(nullptr, static_cast<int>(i));
            for (const TCell& cell : pages[i]) {
                auto& view = views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
                view->SetBounds(cell.Left, cell.Top, cell.Width, cell.Height);
                view->SetText(cell.Text);
                filter.ExportObject(view.get());
            }
            filter.FinishPage(nullptr, static_cast<int>(i));
        }
        filter.Finish();
        return true;
    }

    static std::string Bytes(const std::vector<std::vector<TCell>>& pages, const std::string& separator = ";",
        bool oem = false)
    {
        // Declared before the filter, so the stream outlives the filter that points to it.
        TMemoryStream stream;
        TvezCSVExport filter;
        filter.SetStream(&stream);
        filter.SetSeparator(separator);
        filter.SetOEMCodepage(oem);
        // EXPECT rather than ASSERT, as a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(Drive(filter, pages));
        return stream.Bytes();
    }

    TScriptedDialogs Dialogs;
};

}

TEST_F(CSVExport, WritesEveryRowAsALineOfQuotedFields)
{
    struct TCase {
        std::string Name;
        std::vector<TCell> Cells;
        std::string Separator;
        std::string Expected;
    };
    // Each field is followed by the separator, the last one too. A place covered by a spanning
    // cell gives an empty, unquoted field, as in "A";; for A over two columns. A place no cell
    // covers gives nothing at all, so C, though in the second column, becomes the first field of
    // its row.
    const std::vector<TCase> cases = {
        { "side by side", { { u"A", 0, 0, 100, 30 }, { u"B", 100, 0, 100, 30 } }, ";", "\"A\";\"B\";\r\n" },
        { "spanning two columns",
            { { u"A", 0, 0, 200, 30 }, { u"B", 0, 30, 100, 30 }, { u"C", 100, 30, 100, 30 } }, ";",
            "\"A\";;\r\n\"B\";\"C\";\r\n" },
        { "spanning two rows",
            { { u"A", 0, 0, 100, 60 }, { u"B", 100, 0, 100, 30 }, { u"C", 100, 30, 100, 30 } }, ";",
            "\"A\";\"B\";\r\n;\"C\";\r\n" },
        { "an empty column shifts the fields left",
            { { u"A", 0, 0, 100, 30 }, { u"B", 100, 0, 100, 30 }, { u"C", 100, 30, 100, 30 } }, ";",
            "\"A\";\"B\";\r\n\"C\";\r\n" },
        { "two lines run together", { { u"x\r\ny", 0, 0, 100, 40 } }, ";", "\"xy\";\r\n" },
        { "an empty text", { { u"", 0, 0, 100, 30 } }, ";", "\"\";\r\n" },
        { "a separator of several characters", { { u"A", 0, 0, 100, 30 }, { u"B", 100, 0, 100, 30 } }, "||",
            "\"A\"||\"B\"||\r\n" },
        { "fewer than two row boundaries", {}, ";", "" },
        { "quotes inside a field are doubled", { { u"Отчет \"Журнал событий\"", 0, 0, 400, 30 } }, ";",
            Utf8ToCp1251("\"Отчет \"\"Журнал событий\"\"\";\r\n") },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Bytes({ c.Cells }, c.Separator), c.Expected);
    }
}

TEST_F(CSVExport, PagesFollowEachOtherAndOEMTextIsInCodePage866)
{
    const std::vector<TCell> page = { { u"Журнал", 0, 0, 200, 30 } };
    // The bytes are spelled out so that the check doesn't lean on the project's own conversion: Ж
    // is C6 in code page 1251 and 86 in 866. The second page follows with nothing in between.
    EXPECT_EQ(Bytes({ page, page }), "\"\xC6\xF3\xF0\xED\xE0\xEB\";\r\n\"\xC6\xF3\xF0\xED\xE0\xEB\";\r\n");
    EXPECT_EQ(Bytes({ page }, ";", true), "\"\x86\xe3\xe0\xad\xa0\xab\";\r\n");
}

TEST_F(CSVExport, DescriptionAndSaveDialogTextsComeFromTheTextTable)
{
    // The texts must be there without a file name, a stream or a call to Start.
    TvezCSVExport filter;
    EXPECT_EQ(filter.GetDescription(), "CSV файл");
    EXPECT_EQ(filter.GetFilterDesc(), "CSV файл (*.csv)|*.csv");
    EXPECT_EQ(filter.GetDefaultExt(), ".csv");
}

// The events report's shape: a caption holding quotes, a header row and
// rows whose texts hold the separator, quotes and line breaks.
TEST_F(CSVExport, PythonsCsvReaderReadsTheFieldsBack)
{
    TTempFolder folder;
    TvezCSVExport filter;
    filter.SetFileName(folder.File("events.csv"));
    // The caption is as wide as the three columns below it, so its row gets two empty fields after
    // it.
    std::vector<TCell> cells = {
        { u"Отчет \"Журнал событий\"", 0, 0, 600, 30 },
        { u"Время", 0, 30, 200, 30 },
        { u"Событие", 200, 30, 200, 30 },
        { u"Объект", 400, 30, 200, 30 },
    };
    const std::vector<std::vector<std::u16string>> rows = {
        { u"01.02.2026 10:00", u"Вход; \"ключ\" 12", u"Дверь 1" },
        { u"01.02.2026 10:05", u"Тревога", u"Зона \"А\"" },
    };
    // The rows start at 60, where the header ends, and use its left edges of 0, 200 and 400, so
    // they add no columns.
    Extended top = 60;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            cells.push_back({ row[i], 200.0 * static_cast<Extended>(i), top, 200, 30 });
        top += 30;
    }
    // The filter still exists when Python opens the file, so Finish itself must have written
    // everything out.
    ASSERT_TRUE(Drive(filter, { cells }));

    // newline='' leaves the line ends to the csv module, and writing encoded bytes keeps the
    // output independent of the locale.
    const std::string script = "import csv,sys\n"
                               "with open(sys.argv[1], encoding='cp1251', newline='') as f:\n"
                               "    for row in csv.reader(f, delimiter=';'):\n"
                               "        sys.stdout.buffer.write(('|'.join(row) + '\\n').encode('utf-8'))\n";
    WriteFileAtomic(folder.File("read.py"), script);
    const std::string command = "/usr/bin/python3 " + folder.File("read.py") + " " + folder.File("events.csv");
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // The output is read to its end before pclose, so the script can't be cut off while still
    // writing.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // A decoding or parsing error would end the script with a non-zero status.
    ASSERT_EQ(pclose(pipe), 0);
    // The separator closing each line reads as one more empty field, hence the final |. The
    // caption's row has three: two for the columns it spans and one for that field.
    EXPECT_EQ(output,
        "Отчет \"Журнал событий\"|||\n"
        "Время|Событие|Объект|\n"
        "01.02.2026 10:00|Вход; \"ключ\" 12|Дверь 1|\n"
        "01.02.2026 10:05|Тревога|Зона \"А\"|\n");
}

TEST_F(CSVExport, AFileThatCannotBeCreatedIsReportedAndTheExportIsRefused)
{
    TTempFolder folder;
    // A name under a regular file fails with ENOTDIR, even for root.
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    const std::vector<TCell> page = { { u"A", 0, 0, 100, 30 } };
    {
        // Without a report the failure is shown in a message box that names the file.
        TvezCSVExport filter;
        filter.SetFileName(folder.File("blocker") + "/out.csv");
        EXPECT_FALSE(Drive(filter, { page }));
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_NE(Dialogs.Boxes[0].Text.find("blocker/out.csv"), std::string::npos);
    }
    {
        TvezReport report(nullptr);
        // In silent mode the failure goes to the report's error list instead; the box count stays
        // at the one from the block above.
        report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        TvezCSVExport filter;
        filter.SetReport(&report);
        filter.SetFileName(folder.File("blocker") + "/out.csv");
        EXPECT_FALSE(Drive(filter, { page }));
        EXPECT_EQ(report.GetErrors().Count(), 1);
        EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("blocker"), bytes));
    EXPECT_EQ(bytes, "not a folder");
}

TEST_F(CSVExport, ABareNameGoesIntoTheDefaultPathAndIsOpenedOnRequest)
{
    TTempFolder folder;
    TRecordingShell shell;
    TvezCSVExport filter;
    // With neither a stream nor a file name Start refuses, and the same filter can still be set up
    // and run afterwards.
    EXPECT_FALSE(filter.Start());
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.csv");
    filter.SetOpenAfterExport(true);
    ASSERT_TRUE(Drive(filter, { { { u"A", 0, 0, 100, 30 } } }));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.csv"), bytes));
    EXPECT_EQ(bytes, "\"A\";\r\n");
    // The file is opened once, under its full path rather than the bare name.
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.csv") });
}
