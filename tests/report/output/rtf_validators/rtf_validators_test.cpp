#include "report/output/export/vez_rtf_export.h"

#include "platform/core/file_io.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/report/output/export/rich_view_double.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs a shell command and gives its standard output; status gets its exit
// status (-1 when it could not be started).
std::string Run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// The document as LibreOffice lays it out, as text: converted to PDF
// headless with a profile of its own, then read by pdftotext.
std::string TextAsLaidOut(TTempFolder& folder, const std::string& rtf)
{
    int status = 0;
    Run("soffice -env:UserInstallation=file://" + folder.Path() + "/profile --headless --convert-to pdf --outdir "
            + folder.Path() + " " + rtf + " 2>&1",
        status);
    EXPECT_EQ(status, 0);
    std::string pdf = rtf.substr(0, rtf.size() - 4) + ".pdf";
    const std::string text = Run("pdftotext -layout " + pdf + " -", status);
    EXPECT_EQ(status, 0);
    return text;
}

// How many pure blue pixels the first page of the PDF shows at 96 dots per
// inch, counted by PIL.
int BluePixels(TTempFolder& folder, const std::string& pdf)
{
    int status = 0;
    Run("pdftoppm -r 96 -png -f 1 -l 1 -singlefile " + pdf + " " + folder.File("page"), status);
    EXPECT_EQ(status, 0);
    const std::string count = Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                  "print(sum(1 for p in Image.open(sys.argv[1]).convert('RGB').getdata() "
                                  "if p == (0, 0, 255)))\" "
            + folder.File("page.png"),
        status);
    EXPECT_EQ(status, 0);
    return std::atoi(count.c_str());
}

class RTFValidators : public testing::Test {
protected:
    RTFValidators()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~RTFValidators() override
    {
        Pages.clear();
        vezFinalize();
    }

    // An A5 page with 10 mm margins, its objects placed below the top
    // margin as the export driver places them.
    TvezReportPage* Page()
    {
        auto& page = Pages.emplace_back(std::make_unique<TvezReportPage>(nullptr));
        page->SetPaperWidth(148);
        page->SetPaperHeight(210);
        for (auto set : { &TvezReportPage::SetLeftMargin, &TvezReportPage::SetTopMargin,
                 &TvezReportPage::SetRightMargin, &TvezReportPage::SetBottomMargin })
            (page.get()->*set)(10);
        page->SetLeft(10 * vez01cm);
        page->SetTop(10 * vez01cm);
        return page.get();
    }

    static TvezMemoView* Text(TvezComponent* parent, const std::u16string& text, Extended left, Extended top,
        Extended width, Extended height)
    {
        auto* memo = new TvezMemoView(parent);
        memo->SetBounds(left, top, width, height);
        memo->SetText(text);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        return memo;
    }

    static void Drive(TvezRTFExport& filter, const std::vector<TvezReportPage*>& pages)
    {
        ASSERT_TRUE(filter.Start());
        for (size_t i = 0; i < pages.size(); ++i) {
            filter.StartPage(pages[i], static_cast<int>(i));
            for (TvezComponent* object : pages[i]->GetObjects()) {
                filter.ExportObject(object);
                for (TvezComponent* child : object->GetObjects())
                    filter.ExportObject(child);
            }
            filter.FinishPage(pages[i], static_cast<int>(i));
        }
        filter.Finish();
    }

    std::vector<std::unique_ptr<TvezReportPage>> Pages;
    TScriptedDialogs Dialogs;
};

}

// Two pages of the events report's shape: a page header, a header row and
// rows of events, one of them two rows high, texts holding braces,
// backslashes, Cyrillic and a character beyond U+FFFF.
TEST_F(RTFValidators, LibreOfficeLaysOutEveryPageAndText)
{
    std::vector<TvezReportPage*> pages;
    for (int p = 0; p < 2; ++p) {
        TvezReportPage* page = Page();
        auto* header = new TvezPageHeader(page);
        header->SetBounds(0, 0, 480, 30);
        Text(header, u"Журнал событий", 0, 0, 480, 30)->SetHAlign(haCenter);
        Text(page, u"Время", 0, 40, 160, 25)->SetColor(clSilver);
        Text(page, u"Событие", 160, 40, 320, 25)->SetColor(clSilver);
        for (int r = 0; r < 3; ++r) {
            const Extended top = 65 + 25 * r;
            Text(page, u"10:0" + std::u16string(1, static_cast<char16_t>(u'0' + r + 3 * p)), 0, top, 160, 25);
            if (r == 1)
                continue;
            Text(page, r == 0 ? u"Вход {ключ} C:\\двери" : u"Тревога 🔔 в зоне А\r\nи в зоне Б", 160, top, 320,
                r == 0 ? 25 : 50);
        }
        pages.push_back(page);
    }
    TTempFolder folder;
    // A blue picture block on the first page.
    auto* picture = new TvezPictureView(pages[0]);
    picture->SetBounds(0, 160, 120, 60);
    picture->SetColor(clBlue);
    for (TvezHeaderFooterMode mode : { hfText, hfPrint }) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string file = folder.File(mode == hfText ? "events.rtf" : "events-print.rtf");
        TvezRTFExport filter;
        filter.SetShowProgress(false);
        filter.SetHeaderFooterMode(mode);
        filter.SetFileName(file);
        Drive(filter, pages);
        const std::string text = TextAsLaidOut(folder, file);
        // Every text in its place, page after page, nothing of the RTF
        // source showing through. (LibreOffice starts no new page at a
        // section break between two tables, as Word does, so the pages
        // are not counted.)
        size_t at = 0;
        for (const char* expected : { "Журнал событий", "Время", "Событие", "10:00", "Вход {ключ} C:\\двери", "10:01",
                 "10:02", "Тревога 🔔 в зоне А", "и в зоне Б", "10:03", "10:05", "и в зоне Б" }) {
            const size_t found = text.find(expected, at);
            ASSERT_NE(found, std::string::npos) << expected << "\n" << text;
            at = found + std::string(expected).size();
        }
        EXPECT_EQ(text.find("\\u"), std::string::npos) << text;
        EXPECT_EQ(text.find("\\cell"), std::string::npos) << text;
        EXPECT_GT(BluePixels(folder, file.substr(0, file.size() - 4) + ".pdf"), 50 * 25) << "the picture is drawn";
    }
}

// Every shape of document the export writes, each laid out by LibreOffice:
// its texts in order, nothing of the RTF source showing through, and what
// a mode leaves out nowhere. The first page of each is kept as a picture
// to be looked at (VESK_GRAB_DIR).
TEST_F(RTFValidators, EveryKindOfDocumentIsLaidOutWithItsTexts)
{
    struct TCase {
        std::string Name;
        std::function<void(TvezRTFExport&)> Setup;
        std::function<std::vector<TvezReportPage*>()> Pages;
        std::vector<std::string> InOrder;
        std::vector<std::string> Absent;
    };
    // Two pages, each with a page header and footer band around a row.
    const auto headed = [this] {
        std::vector<TvezReportPage*> pages;
        for (int p = 0; p < 2; ++p) {
            TvezReportPage* page = Page();
            auto* header = new TvezPageHeader(page);
            header->SetBounds(0, 0, 480, 30);
            Text(header, u"Шапка", 0, 0, 480, 30);
            Text(page, u"Строка " + std::u16string(1, static_cast<char16_t>(u'1' + p)), 0, 40, 480, 25);
            auto* footer = new TvezPageFooter(page);
            footer->SetBounds(0, 600, 480, 30);
            Text(footer, u"Подвал", 0, 0, 480, 30);
            pages.push_back(page);
        }
        return pages;
    };
    const std::vector<TCase> cases = {
        { "headers and footers left out, no page breaks",
            [](TvezRTFExport& f) {
                f.SetHeaderFooterMode(hfNone);
                f.SetExportPageBreaks(false);
            },
            headed, { "Строка 1", "Строка 2" }, { "Шапка", "Подвал" } },
        { "headers and footers as the page's own", [](TvezRTFExport& f) { f.SetHeaderFooterMode(hfPrint); }, headed,
            { "Шапка", "Строка 1" }, {} },
        { "tagged text in colours, a merged block, shading and double frames",
            {},
            [this] {
                TvezReportPage* page = Page();
                auto* tagged = Text(page, u"Итог: <b>жирный</b> <font color=red>красный</font> {x}", 0, 0, 320, 25);
                tagged->SetAllowHTMLTags(true);
                Text(page, u"Слитно", 320, 0, 160, 50)->SetColor(clYellow);
                auto* framed = Text(page, u"Двойная рамка", 0, 25, 320, 25);
                framed->GetFrame().SetStyle(TvezFrameStyle::fsDouble);
                framed->GetFrame().SetWidth(2);
                framed->SetHAlign(haRight);
                return std::vector<TvezReportPage*> { page };
            },
            { "Итог: жирный красный {x}", "Слитно", "Двойная рамка" }, { "<b>", "<font" } },
        { "a rich-text block and font names full of RTF's own characters",
            {},
            [this] {
                TvezReportPage* page = Page();
                Text(page, u"Шрифт со скобками", 0, 0, 240, 25)->GetFont().SetName("Odd {name} \\ Шрифт");
                auto* rich = new TvezRichView(page);
                rich->SetBounds(240, 0, 240, 25);
                TvezRichView::Source = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Courier New;}}"
                                       "{\\colortbl;\\red0\\green0\\blue255;}\\pard\\f0\\cf1 Rich blue\\par\r\n}\r\n";
                Text(page, u"После", 0, 25, 480, 25);
                return std::vector<TvezReportPage*> { page };
            },
            { "Шрифт со скобками", "Rich blue", "После" }, { "fonttbl", "Odd" } },
    };
    TTempFolder folder;
    // All documents are written first and converted by one run of the
    // office suite: its start-up is what takes the time.
    std::string files;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        Pages.clear();
        const std::string file = folder.File("kind" + std::to_string(i + 1) + ".rtf");
        TvezRTFExport filter;
        filter.SetShowProgress(false);
        if (cases[i].Setup)
            cases[i].Setup(filter);
        filter.SetFileName(file);
        Drive(filter, cases[i].Pages());
        ASSERT_FALSE(filter.GetOutputFailed());
        files += " " + file;
    }
    Pages.clear();
    int status = 0;
    const std::string convert = ::Run("soffice -env:UserInstallation=file://" + folder.Path()
            + "/profile --headless --convert-to pdf --outdir " + folder.Path() + files + " 2>&1",
        status);
    ASSERT_EQ(status, 0) << convert;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const std::string name = "kind" + std::to_string(i + 1);
        const std::string text = ::Run("pdftotext -layout " + folder.File(name + ".pdf") + " -", status);
        ASSERT_EQ(status, 0) << convert;
        size_t at = 0;
        for (const std::string& expected : c.InOrder) {
            const size_t found = text.find(expected, at);
            ASSERT_NE(found, std::string::npos) << expected << "\n" << text;
            at = found + expected.size();
        }
        for (const std::string& absent : c.Absent)
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
        for (const char* source : { "\\u", "\\cell", "\\par", "\\f1", "\\cf" })
            EXPECT_EQ(text.find(source), std::string::npos) << source << "\n" << text;
        ::Run("pdftoppm -r 60 -png -f 1 -l 1 -singlefile " + folder.File(name + ".pdf") + " " + folder.File(name),
            status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(std::filesystem::exists(folder.File(name + ".png")));
        if (const char* keep = std::getenv("VESK_GRAB_DIR"))
            std::filesystem::copy_file(folder.File(name + ".png"), std::string(keep) + "/rtf_" + name + ".png",
                std::filesystem::copy_options::overwrite_existing);
    }
}
