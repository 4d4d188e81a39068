// The events report after a real download, exported by the viewer's Excel
// XML and RTF filters and opened by LibreOffice: the spreadsheet's cells are
// the filtered rows in order, and both documents lay out as pages that each
// carry rows of the table.
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pages/vez_preview_pages.h"
#include "tests/app/events_download.h"
#include "tests/report/output/excel_validators/run_program.h"
#include "tests/support/number_in.h"
#include "tests/support/shell_command.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string WithoutBlanks(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r' && c != '\t')
            squeezed += c;
    return squeezed;
}

int PdfPages(const std::string& pdf)
{
    std::smatch pages;
    const std::string info = Output("pdfinfo " + Quoted(pdf));
    return std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(pages[1]) : 0;
}

// The share of a page's pixels that are dark, the page drawn at 30 dots an
// inch.
double Ink(const std::string& pdf, int page, const std::string& stem)
{
    const std::string n = std::to_string(page);
    EXPECT_EQ(RunShell("pdftoppm -r 30 -png -singlefile -f " + n + " -l " + n + " " + Quoted(pdf) + " " + Quoted(stem)), 0);
    QImage picture(QString::fromStdString(stem + ".png"));
    if (picture.isNull())
        return 0;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 160;
    return static_cast<double>(dark) / (picture.width() * picture.height());
}

// Every event row of the report has a date and time of 2026 in its first
// cell.
int DatedRows(const std::string& text)
{
    static const std::regex stamp(R"(\d\d\.\d\d\.2026 \d\d:\d\d:\d\d)");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), stamp), std::sregex_iterator()));
}

class EventsReportOffice : public EventsDownloadTest {
protected:
    // The document laid out by LibreOffice as PDF in the folder; its path.
    std::string LaidOut(const std::string& file)
    {
        EXPECT_EQ(ConvertWithLibreOffice(Quoted(file), "pdf", Folder.Path()), 0);
        return std::filesystem::path(file).replace_extension(".pdf").string();
    }

    // Every page carries cells of the table (a spreadsheet printed wider
    // than the paper puts its right-hand columns on pages of their own) and
    // the ink a table leaves; all pages together hold each shown row once,
    // in order, and none of the alarms.
    void CheckPages(const std::string& pdf, const std::string& stem, int least)
    {
        const int pages = PdfPages(pdf);
        ASSERT_GE(pages, least) << pdf;
        int rows = 0;
        std::string all;
        for (int page = 1; page <= pages; ++page) {
            const std::string n = std::to_string(page);
            const std::string text = Output("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
            const int dated = DatedRows(text);
            bool cells = dated > 0;
            for (const char* holder : DownloadedHolders)
                cells = cells || text.find(holder) != std::string::npos;
            EXPECT_TRUE(cells) << "page " << page << " shows no cell of the table:\n" << text;
            rows += dated;
            all += text;
            EXPECT_GT(Ink(pdf, page, stem + "-" + n), 0.01) << "page " << page << " is blank";
        }
        EXPECT_EQ(rows, static_cast<int>(Users.size()));
        const std::string squeezed = WithoutBlanks(all);
        size_t at = 0;
        for (const std::string& user : Users) {
            at = squeezed.find(WithoutBlanks(user), at);
            ASSERT_NE(at, std::string::npos) << user;
            ++at;
        }
        EXPECT_EQ(all.find("Новая тревога"), std::string::npos) << "the alarms were filtered out";
        EXPECT_NE(squeezed.find("ЖУРНАЛ"), std::string::npos);
    }
};

}

TEST_F(EventsReportOffice, ExcelXmlOpensInLibreOfficeWithTheRowsAsCellsAndLaysOutAsPagesOfRows)
{
    const std::string xml = Export(Form->vezXMLExport1);
    EXPECT_EQ(RunShell("xmllint --noout " + Quoted(xml)), 0);

    // The cells as the spreadsheet read them: semicolon-separated, quoted,
    // UTF-8 (filter options 59,34,76).
    ASSERT_EQ(ConvertWithLibreOffice(Quoted(xml), "csv:Text - txt - csv (StarCalc):59,34,76", Folder.Path()), 0);
    const std::string csv = Folder.Path() + "/" + std::filesystem::path(xml).stem().string() + ".csv";
    const std::string script = "import csv,sys\n"
                               "for r in csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=';'):\n"
                               "  f=[x for x in r if x.strip()]\n"
                               "  print('|'.join(f))\n";
    std::ofstream(Folder.Path() + "/read.py") << script;
    const std::string rows = Output("/usr/bin/python3 " + Quoted(Folder.Path() + "/read.py") + " " + Quoted(csv));
    std::vector<std::string> users;
    bool caption = false;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        caption = caption || line.find("Отчет \"Журнал событий\"") != std::string::npos;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');)
            fields.push_back(cell);
        if (fields.size() == 5 && DatedRows(fields[0]) == 1)
            users.push_back(fields[3]);
    }
    EXPECT_TRUE(caption) << rows.substr(0, 2000);
    EXPECT_EQ(users, Users);

    const std::string pdf = LaidOut(xml);
    CheckPages(pdf, Folder.Path() + "/xml-page", 2);
    // The first page is kept to be looked at.
    std::filesystem::copy_file(Folder.Path() + "/xml-page-1.png", testing::TempDir() + "events_report_xml_libreoffice.png",
        std::filesystem::copy_options::overwrite_existing);
}

TEST_F(EventsReportOffice, RtfLaysOutInLibreOfficeAsTheReportsPagesOfRows)
{
    const std::string rtf = Export(Form->vezRTFExport1);
    const std::string pdf = LaidOut(rtf);
    // Each report page starts a page of the document; a page laid out with
    // the word processor's own font metrics may run on to one more.
    CheckPages(pdf, Folder.Path() + "/rtf-page", Form->vezReport->GetPreviewPages()->GetCount());
    std::filesystem::copy_file(Folder.Path() + "/rtf-page-1.png", testing::TempDir() + "events_report_rtf_libreoffice.png",
        std::filesystem::copy_options::overwrite_existing);
}

// The workbook carried no paper or orientation, so a spreadsheet program
// printed it on Letter, portrait, with its columns cut, on far more pages
// than the report. It carries the report's paper, orientation and margins,
// prints its columns within the paper's width, and, the report having a
// page header, repeats the column captions on every printed page. Its page
// breaks are the report's, and it is not set to fit to pages, which would
// override them: LibreOffice lays it out on as many pages as the report
// has, each beginning with the captions.
TEST_F(EventsReportOffice, TheWorkbookPrintsOnTheReportsPaperWithTheCaptionsOnEveryPage)
{
    const std::string book = Export(Form->vezXLSExport1);
    const std::string script = "import sys, openpyxl\n"
                               "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                               "p = s.page_setup\n"
                               "m = s.page_margins\n"
                               "print('paper', p.paperSize)\n"
                               "print('orientation', p.orientation)\n"
                               "print('margins', ' '.join('%.1f' % (x * 25.4) for x in (m.left, m.right, m.top, m.bottom)))\n"
                               "fit = s.sheet_properties.pageSetUpPr\n"
                               // A scale of 100 is the format's default, not written.
                               "print('fit', bool(fit and fit.fitToPage), 'scale', p.scale or 100)\n"
                               "print('breaks', len(s.row_breaks.brk))\n"
                               "print('titles', s.print_title_rows)\n"
                               "r = int(s.print_title_rows.split(':')[0].strip('$'))\n"
                               "print('captions', '|'.join(str(c.value) for c in s[r] if c.value is not None))\n";
    std::ofstream(Folder.Path() + "/setup.py") << script;
    const std::string setup = Output("/usr/bin/python3 " + Quoted(Folder.Path() + "/setup.py") + " " + Quoted(book));
    EXPECT_NE(setup.find("paper 9\n"), std::string::npos) << setup;
    EXPECT_NE(setup.find("orientation landscape\n"), std::string::npos) << setup;
    // The report's pages end in manual breaks, which a program set to fit
    // the sheet to pages would not heed: the columns fit the paper at full
    // size instead.
    EXPECT_NE(setup.find("fit False scale 100\n"), std::string::npos) << setup;
    const int reportPages = Form->vezReport->GetPreviewPages()->GetCount();
    EXPECT_NE(setup.find("breaks " + std::to_string(reportPages - 1) + "\n"), std::string::npos) << setup;
    EXPECT_NE(setup.find("captions Дата и Время|Сообщение|Карточка|Абонент|Объект\n"), std::string::npos) << setup;
    std::smatch margins;
    ASSERT_TRUE(std::regex_search(setup, margins, std::regex(R"(margins ([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+))"))) << setup;
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(NumberIn(margins[i]), 10.0, 1.0) << "the report's 10 mm margins: " << setup;

    // Each report page, cut where the report cut it, fits a printed page.
    const std::string pdf = LaidOut(book);
    const int pages = PdfPages(pdf);
    EXPECT_EQ(pages, reportPages) << pdf;
    const std::string info = Output("pdfinfo " + Quoted(pdf));
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts \(A4\))"))) << info;
    EXPECT_GT(NumberIn(size[1]), NumberIn(size[2])) << "landscape: " << info;
    for (int page = 2; page <= pages; ++page) {
        const std::string n = std::to_string(page);
        const std::string text = Output("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
        const std::string squeezed = WithoutBlanks(text);
        EXPECT_EQ(squeezed.find("ДатаиВремяСообщениеКарточкаАбонентОбъект"), 0u) << "page " << page << ":\n" << text;
    }
    CheckPages(pdf, Folder.Path() + "/book-page", reportPages);
    std::filesystem::copy_file(Folder.Path() + "/book-page-2.png",
        testing::TempDir() + "events_report_xlsx_libreoffice_page2.png", std::filesystem::copy_options::overwrite_existing);
}
