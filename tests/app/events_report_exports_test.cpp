// The events report end to end: a real download from the simulated
// controller over UDP loopback fills the events table, the viewer filters
// it, and each of the viewer's filters writes the report into a file that
// the system's own readers of that format accept.
#include "app/events_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "platform/data/data_set.h"
#include "report/core/model/vez_report.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "tests/app/events_download.h"
#include "tests/support/shell_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Reads in binary so that the bytes of a Windows-1251 file arrive unchanged. A file that cannot be
// opened gives an empty string, which the searches that follow then fail on.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Drops the ASCII blanks, line ends and page breaks. Working byte by byte is harmless to Cyrillic,
// since no byte of a multi-byte UTF-8 character has one of these values.
std::string WithoutBlanks(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r' && c != '\t')
            squeezed += c;
    return squeezed;
}

using EventsReportExports = EventsDownloadTest;

}

TEST_F(EventsReportExports, PdfIsAValidDocumentWhoseTextReadsBackInCyrillic)
{
    const std::string path = Export(Form->vezPDFExport1);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "Отчет Журнал событий.pdf");
    // qpdf returns 0 for a file without errors or warnings, and 3 for warnings alone, so warnings
    // fail this too.
    EXPECT_EQ(RunShell("qpdf --check " + Quoted(path)), 0);
    // pdftotext places blanks and line breaks by the layout of the page, so both the text and the
    // names sought in it are squeezed before they are compared.
    const std::string text = WithoutBlanks(Output("pdftotext -enc UTF-8 " + Quoted(path) + " -"));
    // The spaced title comes back as two words apart.
    EXPECT_NE(text.find("ЖУРНАЛ"), std::string::npos);
    EXPECT_NE(text.find("СОБЫТИЙ"), std::string::npos);
    EXPECT_NE(text.find("Отчет\"Журналсобытий\""), std::string::npos);
    for (const char* holder : DownloadedHolders)
        EXPECT_NE(text.find(WithoutBlanks(holder)), std::string::npos) << holder;
    const std::string info = Output("pdfinfo " + Quoted(path));
    EXPECT_NE(info.find("Pages:"), std::string::npos);
}

TEST_F(EventsReportExports, CsvKeepsQuotedNamesAndTheCaptionInOneFieldEach)
{
    const std::string path = Export(Form->vezCSVExport1);
    // Python's csv module reads the rows back in Windows-1251.
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],encoding='cp1251',newline=''),delimiter=';'))\n"
                               "for r in rows:\n"
                               "  f=[x for x in r if x]\n"
                               "  print('|'.join(f))\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(Folder.Path() + "/read.py") << script;
    const std::string rows = Output("/usr/bin/python3 " + Quoted(Folder.Path() + "/read.py") + " " + Quoted(path));
    std::vector<std::string> users;
    bool caption = false;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        // The quotes inside the caption must come back single and the caption as one field. The
        // bar after it is the one the script puts between filled fields.
        caption = caption || line.rfind("Отчет \"Журнал событий\"|", 0) == 0;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');)
            fields.push_back(cell);
        // Picks the event rows out of titles and headings: five filled fields, the first a date
        // and time such as 12.01.2026 07:00:00, 19 characters with a point at index 2. The holder
        // is the fourth field.
        if (fields.size() == 5 && fields[0].size() == 19 && fields[0][2] == '.')
            users.push_back(fields[3]);
    }
    EXPECT_TRUE(caption) << rows.substr(0, 2000);
    EXPECT_EQ(users, Users);
}

TEST_F(EventsReportExports, PlainTextHoldsEveryRowInWindows1251)
{
    const std::string path = Export(Form->vezSimpleTextExport1);
    const std::string text = Cp1251ToUtf8(FileBytes(path));
    size_t at = 0;
    for (const std::string& user : Users) {
        // Each search starts where the last one ended, so the names must appear in the order of
        // the rows. Stepping one byte on keeps a repeated name from matching the same place twice.
        at = text.find(user, at);
        ASSERT_NE(at, std::string::npos) << user;
        ++at;
    }
    // The grid of characters keeps the title's letters, not every blank.
    EXPECT_NE(text.find("Ж У Р Н А Л"), std::string::npos);
    EXPECT_NE(text.find("С О Б Ы Т И Й"), std::string::npos);
    EXPECT_EQ(text.find("Новая тревога"), std::string::npos) << "the alarms were filtered out";
}

TEST_F(EventsReportExports, ExcelXmlIsWellFormedAndTheWorkbookReadsBackItsRows)
{
    const std::string xml = Export(Form->vezXMLExport1);
    EXPECT_EQ(RunShell("xmllint --noout " + Quoted(xml)), 0);
    // Column widths, row heights and margins are numbers with a point
    // whatever the system's locale.
    const std::string sheet = FileBytes(xml);
    // The raw string needs its own delimiter, because the pattern itself contains a bracket
    // followed by a quote, which would end a plain one.
    const std::regex sizes(R"re((ss:Width|ss:Height|x:Left|x:Right|x:Top|x:Bottom)="([^"]*)")re");
    int measured = 0;
    for (auto m = std::sregex_iterator(sheet.begin(), sheet.end(), sizes); m != std::sregex_iterator(); ++m, ++measured)
        EXPECT_TRUE(std::regex_match((*m)[2].str(), std::regex(R"(-?\d+(\.\d+)?)"))) << (*m)[0];
    // Without a match the loop would check nothing and pass, so at least one measure must have
    // been found.
    EXPECT_GT(measured, 0);

    const std::string workbook = Export(Form->vezXLSExport1);
    EXPECT_EQ(workbook.substr(workbook.size() - 5), ".xlsx");
    const std::string script = "import openpyxl,sys\n"
                               "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for row in ws.iter_rows(values_only=True):\n"
                               "  for v in row:\n"
                               "    if isinstance(v,str) and v.strip(): print(v)\n";
    std::ofstream(Folder.Path() + "/read.py") << script;
    // The script prints the filled text cells row by row, which lets the search below check the
    // order of the holders as in the plain text.
    const std::string cells = Output("/usr/bin/python3 " + Quoted(Folder.Path() + "/read.py") + " " + Quoted(workbook));
    size_t at = 0;
    for (const std::string& user : Users) {
        at = cells.find(user, at);
        ASSERT_NE(at, std::string::npos) << user;
        ++at;
    }
}

TEST_F(EventsReportExports, HtmlPassesTidyAndShowsTheNamesAsTyped)
{
    const std::string path = Export(Form->vezHTMLExport1);
    // tidy reports on the error stream, so that is merged into the output, and its exit code is
    // echoed at the end because Output hands back text.
    const std::string report = Output("tidy -q -e " + Quoted(path) + " 2>&1; echo status=$?");
    EXPECT_EQ(report.find("Error:"), std::string::npos) << report;
    const size_t status = report.rfind("status=");
    ASSERT_NE(status, std::string::npos);
    // tidy exits with 0 for no complaint, 1 for warnings and 2 for errors, so warnings are let
    // through. The 7 skips the length of "status=".
    EXPECT_LE(std::stoi(report.substr(status + 7)), 1) << report;
    const std::string html = FileBytes(path);
    // A double quote in a name is written as an entity, while the apostrophe below stands as it
    // is.
    EXPECT_NE(html.find("Смирнов &quot;Кузя&quot; Ян"), std::string::npos);
    EXPECT_NE(html.find("О'Коннор Шон"), std::string::npos);
}
