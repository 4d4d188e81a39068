#include "report/core/model/vez_report.h"

#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/gui/edit_controls.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/engine_resources.h"
#include "report/script/runtime/script_symbols.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// An engine whose build is what the test says: its result, and what
// happens while it runs (a script handler calling back into the report).
class TScriptedEngine final : public TvezCustomEngine {
public:
    using TvezCustomEngine::TvezCustomEngine;
    bool Run() override
    {
        ++Runs;
        if (During)
            During();
        return Result;
    }
    int Runs { 0 };
    bool Result { true };
    std::function<void()> During;
};

// Prepared pages that only count what the report asks of them.
class TCountingPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    void Clear() override { ++Clears; }
    int Clears { 0 };
};

// Puts the engine and prepared pages above in for one test.
class TReportClasses final {
public:
    TReportClasses()
    {
        vezSetEngineClass([](TvezReport& report) { return std::make_unique<TScriptedEngine>(&report); });
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TCountingPages>(&report); });
    }
    ~TReportClasses()
    {
        vezSetEngineClass(nullptr);
        vezSetPreviewPagesClass(nullptr);
    }
    TReportClasses(const TReportClasses&) = delete;
    TReportClasses& operator=(const TReportClasses&) = delete;
};

TScriptedEngine& EngineOf(TvezReport& report) { return dynamic_cast<TScriptedEngine&>(report.GetEngine()); }

class ReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitApplication();
        vezInitialize();
    }
    void TearDown() override { vezFinalize(); }
};

std::string SaveText(TvezReport& report)
{
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

void LoadText(TvezReport& report, const std::string& text)
{
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    report.LoadFromStream(stream);
}

std::string Template(const std::string& attributes, const std::string& children = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TvezReport Name=\"Report1\"" + attributes + ">"
        + children + "</TvezReport>";
}

// The raw value of an attribute in template text.
std::string RawAttribute(const std::string& text, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "<absent>";
    const size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

TEST_F(ReportTest, NewReportHasItsScriptLanguageAndVersionAndGetsADataPageOnlyWhenLoaded)
{
    TvezReport report(nullptr);
    EXPECT_EQ(report.GetScriptText().GetText(), "begin\r\n\r\nend.\r\n");
    EXPECT_EQ(report.GetScriptLanguage(), "PascalScript");
    EXPECT_EQ(report.GetVersion(), "4.3");
    report.SetVersion("5.0");
    EXPECT_EQ(report.GetVersion(), "4.3") << "any value stores the engine version again";
    EXPECT_EQ(report.GetIniFileName(), "\\Software\\Zeve Vidurav");
    EXPECT_EQ(report.GetPagesCount(), 0);
    EXPECT_EQ(report.GetSysVariables().GetCommaText(), "Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#,CopyName#");

    LoadText(report, Template("", "<TvezReportPage Name=\"Page1\"/>"));
    ASSERT_EQ(report.GetPagesCount(), 2);
    EXPECT_EQ(report.GetPages(0)->GetName(), "Data");
    EXPECT_TRUE(dynamic_cast<TvezDataPage*>(report.GetPages(0)));
    EXPECT_EQ(report.GetPages(1)->GetName(), "Page1");
}

TEST_F(ReportTest, ADataPageTakesAFreeNameAndGathersTheDialogComponents)
{
    TvezReport report(nullptr);
    LoadText(report, Template("", "<TvezReportPage Name=\"Data\"><TvezUserDataSet Name=\"A\"/>"
                                  "<TvezUserDataSet Name=\"B\"/></TvezReportPage>"));
    TvezPage* dataPage = report.GetPages(0);
    ASSERT_TRUE(dynamic_cast<TvezDataPage*>(dataPage));
    EXPECT_EQ(dataPage->GetName(), "DataPage1");
    auto* a = report.FindObject("A");
    auto* b = report.FindObject("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetParent(), dataPage);
    EXPECT_EQ(b->GetParent(), dataPage);
    EXPECT_EQ(a->GetLeft(), 60);
    EXPECT_EQ(b->GetLeft(), 124);
    EXPECT_EQ(b->GetTop(), 20);
}

TEST_F(ReportTest, LoadingKeepsTheHostsEngineOptionsButTheTemplatesDoublePass)
{
    TvezReport report(nullptr);
    report.GetEngineOptionsObject().SetMaxMemSize(20);
    report.SetIniFileName("/tmp/host.ini");
    report.SetShowProgress(false);
    LoadText(report, Template(" EngineOptions.DoublePass=\"True\" EngineOptions.MaxMemSize=\"50\""
                              " IniFile=\"other.ini\" ShowProgress=\"True\""));
    EXPECT_TRUE(report.GetEngineOptionsObject().GetDoublePass());
    EXPECT_EQ(report.GetEngineOptionsObject().GetMaxMemSize(), 20);
    EXPECT_EQ(report.GetIniFileName(), "/tmp/host.ini");
    EXPECT_FALSE(report.GetShowProgress());
}

// Every byte of the password's Windows-1251 form is stored 10 lower and
// comes back exactly: bytes that land on the template's special
// characters are escaped, bytes below 10 wrap round.
TEST_F(ReportTest, PasswordIsStoredLoweredByTenAndAsksNothingOfTheReportThatSavedIt)
{
    struct TCase {
        const char* Name;
        std::string Password;
        std::string Stored;
    };
    const std::vector<TCase> cases {
        { "letters", "Secret", "I[Yh[j" },
        { "digits become ampersands", "0", "&#38;" },
        { "comma becomes a quote", ",", "&#34;" },
        { "F and H become brackets", "FH", "&#60;&#62;" },
        { "code 5 wraps to 251", std::string("\x05", 1), "\xFB" },
        { "Cyrillic", "Пароль", "\xC5\xD6\xE6\xE4\xE1\xF2" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogs dialogs;
        TvezReport report(nullptr);
        report.GetReportOptions().SetPassword(c.Password);
        const std::string text = SaveText(report);
        EXPECT_EQ(RawAttribute(text, "ReportOptions.Password"), c.Stored);
        EXPECT_EQ(report.GetReportOptions().GetPassword(), c.Password);

        LoadText(report, text);
        EXPECT_EQ(report.GetReportOptions().GetPassword(), c.Password);
        EXPECT_TRUE(dialogs.Forms.empty()) << "the report that saved the template asks nothing";

        TvezReport other(nullptr);
        dialogs.AnswerForm([&](TForm& shown) {
            static_cast<TvezPasswordForm&>(shown).PasswordE->SetText(c.Password);
            return mrOk;
        });
        LoadText(other, text);
        EXPECT_EQ(dialogs.Forms.size(), 1u) << "another report asks once";
        EXPECT_EQ(other.GetReportOptions().GetPassword(), c.Password);
        EXPECT_EQ(other.GetPagesCount(), 1);
    }
}

TEST_F(ReportTest, AWrongPasswordEmptiesTheReportWithoutAMessage)
{
    TvezReport source(nullptr);
    source.GetReportOptions().SetPassword("right");
    new TvezReportPage(&source);
    const std::string text = SaveText(source);
    TScriptedDialogs dialogs;
    dialogs.AnswerForm([](TForm& shown) {
        static_cast<TvezPasswordForm&>(shown).PasswordE->SetText("wrong");
        return mrOk;
    });
    TvezReport report(nullptr);
    LoadText(report, text);
    EXPECT_EQ(report.GetPagesCount(), 0);
    EXPECT_EQ(report.GetReportOptions().GetPassword(), "");
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(ReportTest, AMissingDataSourceFailsTheBuildWithOneLineAndBuildsNothing)
{
    TReportClasses classes;
    TScriptedDialogs dialogs;
    TvezReport report(nullptr);
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    report.GetDataSets().Add(nullptr)->SetDataSetName("Events");
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(EngineOf(report).Runs, 0);
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_EQ(report.GetErrors().Get(0), "Набор данных \"Events\" не найден");
}

// The three ways of reporting the errors of a build.
TEST_F(ReportTest, ErrorsAreShownOnceAsTheSilentModeSays)
{
    const std::string expected = "Были обнаружены следующие ошибки:\r\nНабор данных \"Events\" не найден";
    for (TvezSilentMode mode : { TvezSilentMode::simMessageBoxes, TvezSilentMode::simSilent, TvezSilentMode::simReThrow }) {
        SCOPED_TRACE(static_cast<int>(mode));
        TReportClasses classes;
        TScriptedDialogs dialogs;
        TvezReport report(nullptr);
        report.GetEngineOptionsObject().SetNewSilentMode(mode);
        report.GetDataSets().Add(nullptr)->SetDataSetName("Events");
        std::string raised;
        try {
            EXPECT_FALSE(report.PrepareReport());
        } catch (const Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, mode == TvezSilentMode::simReThrow ? expected : "");
        ASSERT_EQ(dialogs.Boxes.size(), mode == TvezSilentMode::simMessageBoxes ? 1u : 0u);
        if (!dialogs.Boxes.empty()) {
            EXPECT_EQ(dialogs.Boxes[0].Text, expected);
        }
    }
}

TEST_F(ReportTest, WithoutPreparedPagesTheBuildFailsWithAClearLine)
{
    TScriptedDialogs dialogs;
    TvezReport report(nullptr);
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    EXPECT_FALSE(report.PrepareReport());
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_NE(report.GetErrors().Get(0).find("no prepared pages"), std::string::npos);
}

TEST_F(ReportTest, ABuildReloadsTheTemplateItStartedWith)
{
    TReportClasses classes;
    TvezReport report(nullptr);
    auto* page = new TvezReportPage(&report);
    page->SetName("Page1");
    report.GetReportOptions().SetPassword("secret");
    EngineOf(report).During = [&] {
        report.FindObject("Page1")->SetName("Renamed");
        (new TvezReportPage(report.GetPages(0)))->SetName("Added");
    };
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(EngineOf(report).Runs, 1);
    EXPECT_TRUE(report.FindObject("Page1"));
    EXPECT_FALSE(report.FindObject("Renamed"));
    EXPECT_FALSE(report.FindObject("Added"));
    EXPECT_EQ(report.GetReportOptions().GetPassword(), "secret");
    EXPECT_EQ(report.GetErrors().Count(), 0);
}

// A script handler run by the build may not free what the engine walks
// nor start the engine again: each such call is a script error, which
// ends the build with its message.
TEST_F(ReportTest, HandlersCannotReplaceTheReportBeingBuilt)
{
    TTempFolder folder;
    const std::string file = folder.File("other.vez");
    {
        TvezReport other(nullptr);
        other.SaveToFile(file);
    }
    const std::vector<std::pair<const char*, std::function<void(TvezReport&)>>> calls {
        { "ShowReport", [](TvezReport& r) { r.ShowReport(); } },
        { "PrepareReport", [](TvezReport& r) { r.PrepareReport(); } },
        { "LoadFromFile", [&](TvezReport& r) { r.LoadFromFile(file); } },
        { "LoadFromStream", [](TvezReport& r) { LoadText(r, Template("")); } },
        { "Clear", [](TvezReport& r) { r.Clear(); } },
        { "Parent", [](TvezReport& r) { r.SetParent(nullptr); } },
        { "ParentReport", [&](TvezReport& r) { r.SetParentReport(file); } },
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        TReportClasses classes;
        TScriptedDialogs dialogs;
        TvezReport report(nullptr);
        report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        auto* page = new TvezReportPage(&report);
        page->SetName("Page1");
        bool refused = false;
        EngineOf(report).During = [&, call = call] {
            try {
                call(report);
            } catch (const EvsScriptError&) {
                refused = true;
                throw;
            }
        };
        EXPECT_FALSE(report.PrepareReport());
        EXPECT_TRUE(refused);
        ASSERT_EQ(report.GetErrors().Count(), 1);
        EXPECT_EQ(report.GetErrors().Get(0), std::string(name) + " cannot be called while the report is being built");
        EXPECT_TRUE(report.FindObject("Page1"));
    }
}

TEST_F(ReportTest, SaveToFileLeavesTheOldFileWhenWritingFails)
{
    TTempFolder folder;
    const std::string file = folder.File("report.vez");
    {
        std::ofstream old(file);
        old << "old contents";
    }
    TvezReport report(nullptr);
    TvezComponent* parent = new TvezReportPage(&report);
    // Deeper than a template may nest: the writer refuses it.
    for (int i = 0; i < 80; ++i)
        parent = new TvezReportPage(parent);
    EXPECT_THROW(report.SaveToFile(file), Exception);
    std::ifstream in(file);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);

    TvezReport fine(nullptr);
    new TvezReportPage(&fine);
    fine.SaveToFile(file);
    TvezReport back(nullptr);
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.GetFileName(), file);
    EXPECT_EQ(back.GetPagesCount(), 2);
    EXPECT_FALSE(back.LoadFromFile(folder.File("missing.vez")));
    EXPECT_EQ(back.GetFileName(), "");
}

}
