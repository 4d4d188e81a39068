/*
 * Checks the table of texts that the export code enters into the program's resource store. One
 * test cuts the raw table into keys, compares them with a list written out by hand and then looks
 * each key up in the store. The others read single texts back and show that a second
 * initialization leaves a changed text alone. The store outlives a single test, so each test calls
 * vezExportInitialize() before it reads, and the one that changes a text puts a Russian one back.
 */
#include "report/output/export/vez_export_texts.h"

#include "report/core/text/engine_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The keys of the table in the order its lines give them.
std::vector<std::string> TableKeys()
{
    std::vector<std::string> keys;
    std::string_view text = vezExportTexts();
    while (!text.empty()) {
        size_t end = text.find("\r\n");
        EXPECT_NE(end, std::string_view::npos) << "every line ends with CR LF";
        std::string_view line = text.substr(0, end);
        // The failed check above does not stop the loop, so an unterminated rest is dropped whole
        // here. Adding 2 to npos would wrap round to 1 and cut one character per pass, filling the
        // list with false keys.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        size_t eq = line.find('=');
        // Blank lines and lines that begin with '=' give no key. A line without '=' gives its
        // whole text as the key, since substr(0, npos) runs to the end, and so shows up in the
        // comparison.
        if (line.empty() || eq == 0)
            continue;
        keys.emplace_back(line.substr(0, eq));
    }
    return keys;
}

// Both ends belong to the range: 8000 to 8010 adds 11 keys.
void AddRange(std::vector<std::string>& keys, int first, int last)
{
    for (int key = first; key <= last; ++key)
        keys.push_back(std::to_string(key));
}

}

TEST(ExportTexts, DefineTheDialogsKeysInTheirOrderAndEnterTheStore)
{
    std::vector<std::string> expected;
    AddRange(expected, 8000, 8010);
    AddRange(expected, 8100, 8106);
    AddRange(expected, 8200, 8211);
    AddRange(expected, 8300, 8326);
    AddRange(expected, 8400, 8411);
    AddRange(expected, 8500, 8505);
    AddRange(expected, 8600, 8606);
    AddRange(expected, 8700, 8708);
    for (const char* key : { "RTFexport", "BMPexport", "JPEGexport", "TIFFexport", "TextExport", "XlsOLEexport",
             "HTMLexport", "XlsXMLexport", "PDFexport", "ProgressWait", "ProgressRows", "ProgressColumns",
             "ProgressStyles", "ProgressObjects", "ProgressFormats", "TIFFexportFilter", "BMPexportFilter",
             "JPEGexportFilter", "HTMLNavFirst", "HTMLNavPrev", "HTMLNavNext", "HTMLNavLast", "HTMLNavRefresh",
             "HTMLNavPrint", "HTMLNavTotal" })
        expected.push_back(key);
    AddRange(expected, 8800, 8802);
    expected.push_back("SimpleTextExport");
    AddRange(expected, 8850, 8853);
    expected.push_back("CSVExport");
    AddRange(expected, 8900, 8924);
    for (const char* key : { "EmailExport", "ZazoZavodoFile", "GifexportFilter", "GIFexport" })
        expected.push_back(key);
    AddRange(expected, 8950, 8954);
    for (const char* key : { "ODSExportFilter", "ODSExport", "ODTExportFilter", "ODTExport", "8960", "8961",
             "ExpCannotWrite", "ExpNoStageFolder", "ExpCannotReplace", "ExpCannotMakeFolder", "ExpNoProgram",
             "ExpNoWorkbook", "ExpPdfFileFailed", "ExpPdfStreamFailed", "ExpPdfNoPagesExported",
             "ExpPdfNoPagesInRange", "ExpPdfNoPages", "MailNoReport", "MailExportFailed", "MailExportEmpty",
             "MailNoPrepared", "SmtpTimeout", "SmtpClosedEarly", "SmtpLineBreak", "SmtpNoAttachment",
             "SmtpCannotReadAttachment", "SmtpBadReply", "SmtpClosedByServer", "ExpPdfNoFontInfo",
             "ExpPdfFontNotEmbedded", "ExpPdfCannotStart", "ExpPdfObjectLeftOut", "ExpPdfObjectTooLarge",
             "ExpPictureTooHigh", "ExpPictureTooLarge", "ExpNumberOutOfRange", "ExpJpegQuality", "ExpResolution",
             "ExpTextPageTooLarge", "ExpGifEmpty", "prNotInteger", "prNotDateTime", "prNotTime" })
        expected.push_back(key);
    // Guards the hand-written list itself: the ranges up to 8708 give 91 keys, the 25 names after
    // them make 116, and the rest bring it to 202.
    ASSERT_EQ(expected.size(), 202u);
    // Comparing whole vectors also catches a key that is doubled, added or out of place, which the
    // lookups below would miss.
    EXPECT_EQ(TableKeys(), expected);

    vezExportInitialize();
    for (const std::string& key : expected)
        EXPECT_TRUE(vezResources().HasKey(key)) << key;
    EXPECT_EQ(vezResources().Get("3"), "Все") << "the core table stays";
}

TEST(ExportTexts, SharedKeysHoldTheirTextsWithTheLeadingBlank)
{
    vezExportInitialize();
    struct TCase {
        const char* Key;
        const char* Text;
    };
    // Texts are compared to the character, so the blank before " Опции" and " Рамки" counts. Two
    // keys may hold the same text, as 8951 and 8953 do.
    const TCase cases[] = {
        { "8302", " Опции" },
        { "8304", "OEM-кодировка" },
        { "8305", "Пустые строки" },
        { "8312", " Рамки" },
        { "8706", "Открыть после экспорта" },
        { "8950", "Неразрывный" },
        { "8951", "Колонтитулы" },
        { "8952", "Текст" },
        { "8953", "Колонтитулы" },
        { "8954", "Нет" },
        { "RTFexport", "Документ Word (табличный)" },
        { "XlsOLEexport", "Документ Excel (OLE)" },
        { "HTMLexport", "Документ HTML (табличный)" },
        { "XlsXMLexport", "Документ Excel (XML)" },
        { "SimpleTextExport", "Текстовый файл" },
        { "CSVExport", "CSV файл" },
        { "ProgressWait", "Подождите, пожалуйста" },
        { "ProgressRows", "Настройка строк" },
        { "ProgressColumns", "Настройка колонок" },
        { "ProgressStyles", "Настройка стилей" },
        { "ProgressObjects", "Экспорт объектов" },
        { "ProgressFormats", "Настройка форматов данных" },
        { "HTMLNavFirst", "Начало" },
        { "HTMLNavPrev", "Пред." },
        { "HTMLNavNext", "След." },
        { "HTMLNavLast", "Конец" },
        { "HTMLNavRefresh", "Обновить" },
        { "HTMLNavPrint", "Печать" },
        { "HTMLNavTotal", "Всего страниц" },
        // What the dialogs' save dialogs take apart at the bar.
        { "8851", "CSV файл (*.csv)|*.csv" },
        { "8852", ".csv" },
        { "8707", "Файл Adobe PDF (*.pdf)|*.pdf" },
        { "8313", "Нет" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(vezResources().Get(c.Key), c.Text) << c.Key;
    // The group and box texts of the core table that every dialog shares.
    EXPECT_EQ(vezGet(6), "Разрывы страниц");
    EXPECT_EQ(vezGet(7), " Диапазон страниц");
    EXPECT_EQ(vezGet(8), " Настройки экспорта");
}

TEST(ExportTexts, EnterTheStoreOnceSoALanguageLoadedLaterKeepsItsTexts)
{
    vezExportInitialize();
    vezResources().Add("8850", "Export to CSV");
    // The second call must find the work done already; entering the table again would bring the
    // Russian text back over the one just added.
    vezExportInitialize();
    EXPECT_EQ(vezResources().Get("8850"), "Export to CSV");
    // Another initialization would not undo the change, as just shown, so the text is set by hand
    // for tests that run later in the same process.
    vezResources().Add("8850", "Экспорт в CSV");
}
