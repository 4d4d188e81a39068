/*
 * Checks the report of the events viewer at three stages: the template's texts, the pages built
 * from the event table, and the CSV written from them. Tests that need events fill the shared data
 * first and then create the form over it, since the form works on that same table. Built prepares
 * the report anew on every call and returns texts page by page, while CsvLines only exports, so
 * the tests call Built before it. Expected rows are read from the table itself, which ties the
 * report to what the viewer shows.
 */
#include "app/events_form.h"

#include "config/file_data.h"
#include "forms/form_translate.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/data/data_set.h"
#include "platform/gui/edit_controls.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/registry/design_registries.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_mail_export.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pages/vez_preview_pages.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "tests/app/events_fixture.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/lang_folder.h"
#include "widgets/kit_check_list_box.h"
#include "widgets/kit_db_grid.h"
#include "widgets/kit_speed_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives a memo's text as UTF-8 without its trailing line breaks, so "Page\r\n" becomes "Page". The
// cast yields null both for a null object and for one that is not a memo, and either gives an
// empty string; a missing object therefore reads the same as an empty memo.
std::string TextOf(const TvezComponent* object)
{
    auto* memo = dynamic_cast<const TvezCustomMemoView*>(object);
    std::string text = memo ? Utf16ToUtf8(memo->GetText()) : std::string();
    // A text object's lines end in a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Holds the fixed surroundings of each test and the helpers that read the report. The form is a
// local of each test and points at data, so it is destroyed before the fixture's members are.
class EventsReportTest : public testing::Test {
protected:
    // The texts of one object of the report's template.
    static std::string Memo(TfrmEvents& form, const char* name) { return TextOf(form.vezReport->FindObject(name)); }

    // Prepares the report and gives, per built page, the texts of the
    // objects called name, in the order the page holds them.
    static std::vector<std::vector<std::string>> Built(TfrmEvents& form, const char* name)
    {
        // A failed build is only recorded, because ASSERT cannot be used in a function that
        // returns a value. The pages are fetched after the build so that they are the new ones.
        EXPECT_TRUE(form.vezReport->PrepareReport(true));
        auto& pages = dynamic_cast<TvezPreviewPages&>(*form.vezReport->GetPreviewPages());
        std::vector<std::vector<std::string>> texts;
        for (int i = 0; i < pages.GetCount(); ++i) {
            // Every page gets an entry even when nothing on it matches, so page k is at index k -
            // 1 and an empty entry means the object is absent there.
            texts.emplace_back();
            for (TvezComponent* o : pages.GetPage(i)->GetAllObjects())
                if (o->GetName() == name)
                    texts.back().push_back(TextOf(o));
        }
        return texts;
    }
    // The report through the viewer's CSV filter, as UTF-8 lines.
    static std::vector<std::string> CsvLines(TfrmEvents& form)
    {
        TMemoryStream stream;
        // The export goes to memory instead of the filter's file. The stream is a local, so the
        // filter must let go of it before this function returns.
        form.vezCSVExport1->SetStream(&stream);
        form.vezCSVExport1->SetShowDialog(false);
        EXPECT_TRUE(form.vezReport->Export(form.vezCSVExport1));
        form.vezCSVExport1->SetStream(nullptr);
        std::vector<std::string> lines;
        std::string text = Cp1251ToUtf8(stream.Bytes());
        // Splits at "\r\n": for "a\r\nb" the first end is 1, the next start is 3, and the missing
        // second break takes the end of the text, giving "a" and "b". Blank lines in between are
        // kept, but a closing break adds no empty line.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    // Joins the pages in order, so rows can be compared with the table without regard to where the
    // pages break.
    static std::vector<std::string> Flat(const std::vector<std::vector<std::string>>& pages)
    {
        std::vector<std::string> all;
        for (const auto& page : pages)
            all.insert(all.end(), page.begin(), page.end());
        return all;
    }

    TFormatSettingsGuard pinned { TFormatSettings {} };
    // The report's date header is checked against this moment, as "14.01.2026 10:30".
    TFakeClock clock { EncodeDateTime(2026, 1, 14, 10, 30, 0, 0) };
    TScriptedDialogs dialogs;
    TFileData data { nullptr };
};

}

TEST_F(EventsReportTest, TranslationFillsTheReportsTextsAndNamesTheExports)
{
    FillEvents(data, 10);
    TLangFolder langs;
    // Keys 1 and 5 reach the column titles Memo3 and Memo7, and rprt0 the report's name. Key 2 is
    // left out on purpose of the check that Memo4 keeps its Russian title.
    langs.Write("en", "[frmEvents]\r\n1=Date and time\r\n5=Object\r\nrprt0=Event log\r\nrprt2=E V E N T S\r\n"
                      "rprt3=Report \"Event log\"\r\nrprt4=Page [PAGE#] of [TOTALPAGES#]\r\n");
    TfrmEvents form(nullptr, &data);
    form.Show();
    // No language has been chosen yet, so these are the texts the viewer starts with.
    EXPECT_EQ(form.vezReport->GetReportOptions().GetName(), "Отчет Журнал событий");
    EXPECT_EQ(Memo(form, "Memo13"), "Система контроля доступа и административного мониторинга Vostrelian");
    EXPECT_EQ(Memo(form, "Memo1"), "Ж У Р Н А Л     С О Б Ы Т И Й");
    EXPECT_EQ(Memo(form, "Memo2"), "Отчет \"Журнал событий\"");
    EXPECT_EQ(Memo(form, "SysMemo1"), "Страница [PAGE#] из [TOTALPAGES#]");
    const std::vector<std::string> titles { "Дата и Время", "Сообщение", "Карточка", "Абонент", "Объект" };
    // The column titles begin at Memo3: index 0 is Memo3 and index 4 is Memo7.
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(Memo(form, ("Memo" + std::to_string(i + 3)).c_str()), titles[i]);
    // Each file name is the report's name plus the filter's extension. The XLS filter takes .xlsx
    // and the XML filter .xls, so the two do not collide.
    EXPECT_EQ(form.vezPDFExport1->GetFileName(), "Отчет Журнал событий.pdf");
    EXPECT_EQ(form.vezHTMLExport1->GetFileName(), "Отчет Журнал событий.html");
    EXPECT_EQ(form.vezXLSExport1->GetFileName(), "Отчет Журнал событий.xlsx");
    EXPECT_EQ(form.vezXMLExport1->GetFileName(), "Отчет Журнал событий.xls");
    EXPECT_EQ(form.vezRTFExport1->GetFileName(), "Отчет Журнал событий.rtf");
    EXPECT_EQ(form.vezSimpleTextExport1->GetFileName(), "Отчет Журнал событий.txt");
    EXPECT_EQ(form.vezCSVExport1->GetFileName(), "Отчет Журнал событий.csv");
    EXPECT_EQ(form.vezMailExport1->GetFileName(), "") << "the mail export keeps its stored name";

    // A language file replaces what it names; a memo the template lacks is
    // skipped; translating twice changes nothing more.
    delete form.vezReport->FindObject("Memo13");
    for (int pass = 0; pass < 2; ++pass) {
        form.frmTranslate->Translate("en");
        EXPECT_EQ(form.vezReport->GetReportOptions().GetName(), "Event log");
        EXPECT_EQ(Memo(form, "Memo1"), "E V E N T S");
        EXPECT_EQ(Memo(form, "Memo2"), "Report \"Event log\"");
        EXPECT_EQ(Memo(form, "SysMemo1"), "Page [PAGE#] of [TOTALPAGES#]");
        EXPECT_EQ(Memo(form, "Memo3"), "Date and time");
        EXPECT_EQ(Memo(form, "Memo4"), "Сообщение");
        EXPECT_EQ(Memo(form, "Memo7"), "Object");
        EXPECT_EQ(form.vezCSVExport1->GetFileName(), "Event log.csv");
        EXPECT_EQ(form.vezPDFExport1->GetFileName(), "Event log.pdf");
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(EventsReportTest, TheReportWalksTheRowsTheFilterShowsInTheTablesOrder)
{
    FillEvents(data, 120);
    NameHolders(data);
    TfrmEvents form(nullptr, &data);
    form.Show();
    // Hide the alarms.
    for (int i = 0; i < form.cbEvents->GetItems().GetCount(); ++i)
        form.cbEvents->SetChecked(i, form.FEventCodes[static_cast<size_t>(i)] != 11);
    // The ticks take effect when the filter is executed, so this must come before the table is
    // read.
    form.bExecuteClick(nullptr);
    std::vector<std::string> dates, users;
    TDataSet* t = data.cdsEvents;
    // The expected values are gathered from the filtered table in its own order. The walk ends
    // past the last row, so the cursor has to be placed again afterwards.
    for (t->First(); !t->GetEof(); t->Next()) {
        dates.push_back(FormatDateTime("dd.MM.yyyy hh:mm:ss", t->FieldByName("DateTime")->GetAsDateTime()));
        users.push_back(t->FieldByName("User")->GetAsString());
    }
    // Of 120 events 24 are alarms, which leaves 96.
    ASSERT_EQ(dates.size(), 96u);
    // The user stands on the third row; building the report must leave the
    // table and the grid there.
    t->First();
    // First puts the cursor on record 1 and two steps bring it to 3, the number checked after the
    // build.
    t->Next();
    t->Next();
    const int topRow = form.KitDBGrid->GetTopRow();

    EXPECT_EQ(Flat(Built(form, "Memo8")), dates);
    EXPECT_EQ(t->GetRecNo(), 3);
    EXPECT_EQ(form.KitDBGrid->GetTopRow(), topRow);
    auto pages = Built(form, "Memo11");
    EXPECT_EQ(Flat(pages), users);
    const int count = static_cast<int>(pages.size());
    // With a single page the checks on repeated headers and on the title's absence from the last
    // page would mean nothing.
    ASSERT_GT(count, 1) << "96 rows fill more than one landscape page";
    auto headers = Built(form, "SysMemo2");
    for (int k = 1; k <= count; ++k) {
        ASSERT_EQ(headers[static_cast<size_t>(k - 1)].size(), 1u) << "page " << k;
        EXPECT_EQ(headers[static_cast<size_t>(k - 1)][0], "14.01.2026 10:30") << "page " << k;
    }
    // The page numbers are filled in as the pages are written out.
    std::vector<std::string> numbers;
    // Each page contributes one line with this word, so the k-th line belongs to page k; with
    // three pages the second must hold "Страница 2 из 3".
    for (const std::string& line : CsvLines(form))
        if (line.find("Страница") != std::string::npos)
            numbers.push_back(line);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k)
        EXPECT_NE(numbers[static_cast<size_t>(k - 1)].find("Страница " + std::to_string(k) + " из " + std::to_string(count)),
            std::string::npos)
            << numbers[static_cast<size_t>(k - 1)];
    // The column titles head every page; the title only the first.
    auto titles = Built(form, "Memo3");
    for (const auto& page : titles)
        EXPECT_EQ(page, std::vector<std::string> { "Дата и Время" });
    auto title = Built(form, "Memo1");
    EXPECT_EQ(title.front().size(), 1u);
    EXPECT_TRUE(title.back().empty());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(EventsReportTest, AFilterThatShowsNoRowGivesTheHeadersAndFooterOnly)
{
    FillEvents(data, 30);
    TfrmEvents form(nullptr, &data);
    form.Show();
    form.edCardNum->SetText("99999");
    form.bExecuteClick(nullptr);
    // Makes sure the card number really matches nothing, or the empty page below would prove
    // nothing.
    ASSERT_TRUE(data.cdsEvents->IsEmpty());
    // The button depends on the log having events, not on the filter showing any; compare the
    // empty log in the next test.
    EXPECT_TRUE(form.bPrint->GetEnabled());
    auto pages = Built(form, "Memo8");
    // One page is still built, and its entry for the row memo is empty.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].empty());
    EXPECT_EQ(Built(form, "Memo1"), (std::vector<std::vector<std::string>> { { "Ж У Р Н А Л     С О Б Ы Т И Й" } }));
    EXPECT_EQ(Built(form, "Memo6"), (std::vector<std::vector<std::string>> { { "Абонент" } }));
    std::vector<std::string> lines = CsvLines(form);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("Страница 1 из 1") != std::string::npos; }),
        lines.end());
    // The table and its filter stay as the viewer left them.
    EXPECT_TRUE(data.cdsEvents->GetFiltered());
    EXPECT_EQ(data.cdsEvents->GetRecordCount(), 0);
}

TEST_F(EventsReportTest, AnEmptyLogLeavesNoReportToPrint)
{
    TfrmEvents form(nullptr, &data);
    form.Show();
    EXPECT_FALSE(form.bPrint->GetEnabled());
    EXPECT_EQ(Memo(form, "Memo1"), "Ж У Р Н А Л     С О Б Ы Т И Й");
}

TEST_F(EventsReportTest, TheViewersFiltersAreListedInOrderWhileItLives)
{
    // The filter list is reached through a global function and may already have entries, so the
    // test compares it with its earlier state instead of expecting it to be empty.
    auto listed = [] {
        std::vector<std::string> classes;
        for (int i = 0; i < vezExportFilters().GetCount(); ++i)
            classes.push_back(ClassNameOf(vezExportFilters().GetExportFilterItem(i)->Filter));
        return classes;
    };
    const std::vector<std::string> before = listed();
    {
        TfrmEvents form(nullptr, &data);
        std::vector<std::string> now = listed();
        // The erase below steps over as many entries as there were before, so the list must be at
        // least that long. What remains is what the form added, in order.
        ASSERT_GE(now.size(), before.size());
        now.erase(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(now, (std::vector<std::string> { "TvezPDFExport", "TvezHTMLExport", "TvezXLSExport", "TvezXMLExport", "TvezRTFExport",
                           "TvezSimpleTextExport", "TvezCSVExport", "TvezMailExport" }));
        EXPECT_EQ(form.vezCSVExport1->GetSeparator(), ";");
        EXPECT_FALSE(form.vezSimpleTextExport1->GetFrames());
        EXPECT_FALSE(form.vezSimpleTextExport1->GetEmptyLines());
        EXPECT_TRUE(form.vezHTMLExport1->GetFixedWidth());
        EXPECT_FALSE(form.vezHTMLExport1->GetCentered());
        EXPECT_FALSE(form.vezHTMLExport1->GetBackground());
        EXPECT_TRUE(form.vezXLSExport1->GetFastExport());
        EXPECT_TRUE(form.vezXLSExport1->GetPageBreaks());
        EXPECT_TRUE(form.vezRTFExport1->GetWysiwyg());
        EXPECT_EQ(form.vezRTFExport1->GetHeaderFooterMode(), hfText);
        EXPECT_EQ(form.vezMailExport1->GetSmtpPort(), 25);
    }
    // The form was destroyed at the end of the block above, and its filters must have gone with
    // it.
    EXPECT_EQ(listed(), before) << "the filters leave the list with the viewer";
}

// An alarm carries no card: the grid leaves its cell blank and the report
// printed "0" there. The report prints what the grid shows.
TEST_F(EventsReportTest, ACardTheGridLeavesBlankPrintsBlank)
{
    FillEvents(data, 20);
    TfrmEvents form(nullptr, &data);
    form.Show();
    std::vector<std::string> shown;
    TDataSet* t = data.cdsEvents;
    // The display text is what the grid draws, so a blank cell is collected as an empty string and
    // not as a number.
    for (t->First(); !t->GetEof(); t->Next())
        shown.push_back(t->FieldByName("Card")->GetDisplayText());
    // Four of the 20 events must have no card; without them the comparison would not touch the
    // blank case.
    ASSERT_EQ(std::count(shown.begin(), shown.end(), ""), 4);
    EXPECT_EQ(Flat(Built(form, "Memo10")), shown);
    std::vector<std::string> lines = CsvLines(form);
    // The message column is followed by the card column with ";" between them, so this pattern is
    // an alarm with a printed zero.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("Тревога;0;") != std::string::npos; }),
        0);
}
