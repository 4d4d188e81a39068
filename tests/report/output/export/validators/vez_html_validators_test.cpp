#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_export.h"
#include "tests/report/output/export/html_export_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

class HTMLValidators : public testing::Test {
protected:
    HTMLValidators()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~HTMLValidators() override { vezFinalize(); }

    // The events report in small over two pages: a caption holding quotes,
    // a framed header row, and rows whose texts hold markup, ampersands,
    // quotes, control bytes and line breaks; a link to the second page and a
    // picture beside the caption.
    static std::vector<std::vector<THTMLCell>> EventPages()
    {
        std::vector<std::vector<THTMLCell>> pages(2);
        for (int p = 0; p < 2; ++p) {
            auto& cells = pages[p];
            cells.push_back({ u"Отчет \"Журнал событий\" & <итоги>", 20, 20, 500, 30, "@2" });
            THTMLCell logo { u"", 520, 20, 100, 30 };
            logo.Ellipse = true;
            cells.push_back(logo);
            const std::u16string heads[] = { u"Время", u"Событие", u"Объект" };
            for (int i = 0; i < 3; ++i)
                cells.push_back({ heads[i], 20 + 200.0 * i, 50, 200, 25, "", false, 0xC0C0C0,
                    ftLeft | ftRight | ftTop | ftBottom });
            for (int r = 0; r < 12; ++r) {
                const Extended top = 75 + 36.0 * r;
                cells.push_back({ u"01.02.2026 10:" + std::u16string(r < 10 ? u"0" : u"") + Digits(r), 20, top, 200,
                    36 });
                cells.push_back({ u"Вход a<b & \"ключ\"\x01\r\nвторая строка", 220, top, 200, 36 });
                cells.push_back({ u"<b>Дверь</b> " + Digits(r), 420, top, 200, 36, "", r % 2 == 0 });
                // A font whose name would end the style sheet if written raw.
                if (r == 11)
                    cells.back().FontName = "Мой шрифт;}</style><script>x</script>";
            }
        }
        return pages;
    }

    static std::u16string Digits(int n)
    {
        std::u16string out;
        for (char ch : std::to_string(n))
            out += static_cast<char16_t>(ch);
        return out;
    }

    // tidy passes a page: it exits with 0 or 1 (warnings) and reports no
    // error.
    static void ExpectTidy(const std::string& file)
    {
        int status = 0;
        const std::string output = RunCommand("tidy -q -e '" + file + "'", status);
        EXPECT_LE(status, 1) << file << "\n" << output;
        EXPECT_EQ(output.find("Error:"), std::string::npos) << file << "\n" << output;
    }

    TScriptedDialogs Dialogs;
};

}

TEST_F(HTMLValidators, TidyPassesEveryPageOfEveryLayout)
{
    struct TCase {
        std::string Name;
        std::string FileName;
        bool Multipage, Navigator, SameFolder, Styles;
    };
    const std::vector<TCase> cases = {
        { "one document", "events.html", false, false, false, true },
        { "without styles", "plain.html", false, false, false, false },
        { "one document with a navigator", "nav.html", false, true, false, true },
        { "pages with a navigator", "pages.html", true, true, false, true },
        { "an awkward name, all in one folder", "a\"b&c#<1>.html", true, true, true, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        TvezHTMLExport filter;
        filter.SetFileName(folder.File(c.FileName));
        filter.SetMultipage(c.Multipage);
        filter.SetNavigator(c.Navigator);
        filter.SetPicsInSameFolder(c.SameFolder);
        filter.SetExportStyles(c.Styles);
        filter.SetBackground(true);
        filter.SetShowProgress(false);
        ASSERT_TRUE(DriveHTML(filter, EventPages()));
        int pages = 0;
        for (const std::string& name : FilesBelow(folder.Path())) {
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0)
                continue;
            ++pages;
            // tidy is handed the name through the shell's single quotes.
            ASSERT_EQ(name.find('\''), std::string::npos);
            ExpectTidy(folder.File(name));
        }
        EXPECT_GE(pages, 1);
    }
}

// The office suite's word processor lays the document out as a browser
// would; the PDF it makes holds the texts as typed, and its first page as
// a picture is there to be looked at (VESK_GRAB_DIR keeps it).
TEST_F(HTMLValidators, TheOfficeSuiteConvertsTheDocumentToPDFWithTheTextsAsTyped)
{
    TTempFolder folder;
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("events.html"));
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, EventPages()));
    int status = 0;
    const std::string convert = RunCommand("cd '" + folder.Path() + "' && soffice --headless --norestore "
            "-env:UserInstallation=file://" + folder.Path() + "/profile --infilter='HTML (StarWriter)' "
            "--convert-to pdf:writer_pdf_Export "
            "--outdir '" + folder.Path() + "' events.html", status);
    ASSERT_EQ(status, 0) << convert;
    ASSERT_TRUE(FileExists(folder.File("events.pdf"))) << convert;
    const std::string text = RunCommand("pdftotext -layout '" + folder.File("events.pdf") + "' -", status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("Отчет \"Журнал событий\" & <итоги>"), std::string::npos) << text;
    EXPECT_NE(text.find("Вход a<b & \"ключ\""), std::string::npos) << text;
    EXPECT_NE(text.find("<b>Дверь</b> 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("<b>Дверь</b> 0"), std::string::npos) << text;
    const std::string picture = RunCommand(
        "pdftoppm -png -r 60 -f 1 -l 1 '" + folder.File("events.pdf") + "' '" + folder.File("page") + "'", status);
    ASSERT_EQ(status, 0) << picture;
    EXPECT_GT(FileText(folder.File("page-1.png")).size(), 1000u);
    if (const char* keep = std::getenv("VESK_GRAB_DIR"))
        for (const char* name : { "page-1.png", "events.html", "events.pdf" })
            std::filesystem::copy_file(folder.File(name), std::string(keep) + "/html_export_" + name,
                std::filesystem::copy_options::overwrite_existing);
}
