/*
 * Exercises a report object through its public calls: loading and saving templates, building,
 * previewing, progress, parent templates and the places where settings are kept. Doubles for the
 * engine, the prepared pages, the preview and the progress window either count calls or append
 * words to one log owned by the test, so an order of events is checked by comparing a single list
 * of strings. Dialogs are answered by script and, where a test installs the fake timer service,
 * time moves when the test advances it. Doubles go in through hooks set by free functions; small
 * guard objects set and clear them, save the progress factory, which tests set and clear by hand.
 * Template text is written and read in memory, or as files in a temporary folder when a path
 * matters.
 */
#include "report/core/model/vez_report.h"

#include "platform/core/file_stream.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_engine.h"
#include "report/core/text/engine_resources.h"
#include "report/script/runtime/script_symbols.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_timer_service.h"
#include "tests/support/gui_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/pump_loop.h"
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
    // The run is counted before During is called, so a handler that throws still leaves its run
    // counted. Its exception passes straight out of Run to the report, and Result is returned only
    // when During came back normally.
    bool Run() override
    {
        ++Runs;
        if (During)
            During();
        return Result;
    }
    int Runs { 0 };
    // False stands for a build that was cancelled: the report then gives False as well, but has no
    // error line to show for it.
    bool Result { true };
    // Left empty by tests that need no handler. Run tests it first, because calling an empty
    // std::function throws.
    std::function<void()> During;
};

// Prepared pages that only count what the report asks of them.
class TCountingPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // Replaces the inherited method without calling it, so a test sees how often the report asked
    // for emptying and nothing else happens.
    void Clear() override { ++Clears; }
    int Clears { 0 };
};

// Puts the engine and prepared pages above in for one test.
class TReportClasses final {
public:
    // Declared ahead of the report in the tests that use it. Locals die in reverse order, so the
    // report is gone before the hooks are cleared.
    TReportClasses()
    {
        vezSetEngineClass([](TvezReport& report) { return std::make_unique<TScriptedEngine>(&report); });
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TCountingPages>(&report); });
    }
    // The hooks outlast a test, so they are cleared here; otherwise a later test that wants a
    // report without these classes, such as the one without prepared pages, would still get the
    // doubles.
    ~TReportClasses()
    {
        vezSetEngineClass(nullptr);
        vezSetPreviewPagesClass(nullptr);
    }
    // A copy would clear the hooks in its own destructor while the first object was still counting
    // on them.
    TReportClasses(const TReportClasses&) = delete;
    TReportClasses& operator=(const TReportClasses&) = delete;
};

// The cast is to a reference, so a report whose engine is not the scripted one raises
// std::bad_cast here instead of giving a wrong object. A TReportClasses must therefore be in place
// for the test.
TScriptedEngine& EngineOf(TvezReport& report) { return dynamic_cast<TScriptedEngine&>(report.GetEngine()); }

// A preview control that writes down what the report asks of it.
class TRecordingPreview final : public TvezCustomPreview {
public:
    // The log is kept by reference and belongs to the test, so it has to be declared before the
    // preview and outlive it.
    TRecordingPreview(TComponent* owner, std::vector<std::string>& log)
        : TvezCustomPreview(owner)
        , FLog(log)
    {
    }
    void Init() override { FLog.push_back("init"); }
    void Paint() override { }
    // The link and the progress type are left out of the log; the number is written as it arrives,
    // which lets a test see how it differs from the one the report was given.
    void InternalOnProgressStart(TvezReportLink*, TvezProgressType, int progress) override
    {
        FLog.push_back("preview start " + std::to_string(progress));
    }
    void InternalOnProgress(TvezReportLink*, TvezProgressType, int progress) override
    {
        FLog.push_back("preview " + std::to_string(progress));
    }
    void InternalOnProgressStop(TvezReportLink*, TvezProgressType, int progress) override
    {
        FLog.push_back("preview stop " + std::to_string(progress));
    }

private:
    std::vector<std::string>& FLog;
};

// The preview window double: its control records, and its end is seen.
class TRecordingPreviewForm final : public TvezCustomPreviewForm {
public:
    // Members are set in the order they are declared, FPreview first, so the control is given the
    // parameter log and not FLog, which is not bound yet at that point. The control has this form
    // as its owner, and the form's destructor does not delete it.
    TRecordingPreviewForm(std::vector<std::string>& log, bool& freed)
        : TvezCustomPreviewForm(nullptr)
        , FPreview(new TRecordingPreview(this, log))
        , FLog(log)
        , FFreed(freed)
    {
        FFreed = false;
    }
    // Writes into a variable of the test, which must still exist when the window goes. That is why
    // tests declare the flag before the report.
    ~TRecordingPreviewForm() override { FFreed = true; }
    TvezCustomPreview* GetPreview() const override { return FPreview; }
    void Init() override { FLog.push_back("form init"); }
    void SetStatusText(const std::string& text) override { FLog.push_back("status " + text); }

private:
    TRecordingPreview* FPreview;
    std::vector<std::string>& FLog;
    bool& FFreed;
};

// Makes the preview window above for the reports of one test.
class TPreviewFormClass final {
public:
    // The hook keeps references to the log and the flag, not copies, so both must live until the
    // destructor takes the hook out. The window is handed over as a bare pointer, and this class
    // never deletes it: tests watch the flag to see that it was freed.
    TPreviewFormClass(std::vector<std::string>& log, bool& freed)
    {
        vezSetPreviewFormClass([&log, &freed](TvezReport&) { return new TRecordingPreviewForm(log, freed); });
    }
    ~TPreviewFormClass() { vezSetPreviewFormClass(nullptr); }
    TPreviewFormClass(const TPreviewFormClass&) = delete;
    TPreviewFormClass& operator=(const TPreviewFormClass&) = delete;
};

// A progress window that writes down its texts; its cancel button is
// pressed when the test says.
class TRecordingProgress final : public TvezCustomProgress {
public:
    // Opening writes "window" and the destructor writes "window closed", so the log shows where in
    // the sequence the window lived, not merely that there was one.
    TRecordingProgress(std::vector<std::string>& log, const bool& cancelled)
        : FLog(log)
        , FCancelled(cancelled)
    {
        FLog.push_back("window");
    }
    ~TRecordingProgress() override { FLog.push_back("window closed"); }
    void SetMessage(const std::string& text) override { FLog.push_back("window: " + text); }
    // Reads the test's variable on each call, so a test can press cancel long after the window was
    // made.
    bool GetTerminated() const override { return FCancelled; }

private:
    std::vector<std::string>& FLog;
    // A reference, so it must be bound to a variable that outlives the window; a literal false
    // passed in would be gone once the constructor returned.
    const bool& FCancelled;
};

// Starts and ends the report library around each test. Reports are locals of the test body and are
// therefore destroyed before TearDown runs.
class ReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitApplication();
        vezInitialize();
    }
    void TearDown() override { vezFinalize(); }
};

// The text is copied out by length before the stream dies. Stored text can hold bytes above 127,
// as the password test shows, so it is handled as raw bytes and not as checked UTF-8.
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
    // Writing leaves the position behind the last byte, so it goes back to 0 for the report to
    // read from the start.
    stream.SetPosition(0);
    report.LoadFromStream(stream);
}

// The attributes are pasted directly after Name="Report1", so a non-empty string has to begin with
// a space, as in " ParentReport=...". Nothing is escaped: both arguments must already be valid
// XML.
std::string Template(const std::string& attributes, const std::string& children = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TvezReport Name=\"Report1\"" + attributes + ">"
        + children + "</TvezReport>";
}

// The raw value of an attribute in template text.
std::string RawAttribute(const std::string& text, const std::string& name)
{
    // The leading space makes the key match a whole attribute name: looking for Name does not stop
    // at UserName="...". The first match in the text wins, so an attribute also used by inner
    // objects yields the outermost element's value if that has one.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "<absent>";
    const size_t start = at + key.size();
    // Cuts at the next quote without decoding anything. A quote inside a value is stored as &#34;,
    // so it neither ends the value early nor is turned back into a character.
    return text.substr(start, text.find('"', start) - start);
}

TEST_F(ReportTest, NewReportHasItsScriptLanguageAndVersionAndGetsADataPageOnlyWhenLoaded)
{
    TvezReport report(nullptr);
    // The text of a string list ends every line with CR LF, the last one included, which is why
    // the expected script closes with a line break.
    EXPECT_EQ(report.GetScriptText().GetText(), "begin\r\n\r\nend.\r\n");
    EXPECT_EQ(report.GetScriptLanguage(), "PascalScript");
    EXPECT_EQ(report.GetVersion(), "4.3");
    report.SetVersion("5.0");
    EXPECT_EQ(report.GetVersion(), "4.3") << "any value stores the engine version again";
    EXPECT_EQ(report.GetIniFileName(), "\\Software\\Zeve Vidurav");
    EXPECT_EQ(report.GetPagesCount(), 0);
    EXPECT_EQ(report.GetSysVariables().GetCommaText(), "Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#,CopyName#");

    LoadText(report, Template("", "<TvezReportPage Name=\"Page1\"/>"));
    // The template holds one page and the count is 2: loading put a data page in front, at index
    // 0, and moved Page1 to index 1.
    ASSERT_EQ(report.GetPagesCount(), 2);
    EXPECT_EQ(report.GetPages(0)->GetName(), "Data");
    EXPECT_TRUE(dynamic_cast<TvezDataPage*>(report.GetPages(0)));
    EXPECT_EQ(report.GetPages(1)->GetName(), "Page1");
}

TEST_F(ReportTest, ADataPageTakesAFreeNameAndGathersTheDialogComponents)
{
    TvezReport report(nullptr);
    // A report page already has the name Data here, so the data page that loading adds has to
    // settle for DataPage1. The two data sets start on the report page and must end up on the new
    // one.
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
    // The gathered components are set out in a row: the first at 60, the next 64 further on, 60 +
    // 64 = 124.
    EXPECT_EQ(a->GetLeft(), 60);
    EXPECT_EQ(b->GetLeft(), 124);
    EXPECT_EQ(b->GetTop(), 20);
}

TEST_F(ReportTest, LoadingKeepsTheHostsEngineOptionsButTheTemplatesDoublePass)
{
    TvezReport report(nullptr);
    // Each host value differs from the one in the template below, so a value taken over from the
    // template by mistake would show: 20 against 50, False against True.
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
    // Worked through: "S" is 83 and is stored as 73, "I"; "0" is 48 and becomes 38, an ampersand,
    // so it is written as &#38;. Code 5 gives -5, which in one byte is 251, hex FB. The Cyrillic
    // capital П is hex CF in Windows-1251 and is stored as C5.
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
        // A fresh double for each case, so that the count of shown forms starts at nothing and the
        // single form counted at the end can only come from the second report.
        TScriptedDialogs dialogs;
        TvezReport report(nullptr);
        report.GetReportOptions().SetPassword(c.Password);
        const std::string text = SaveText(report);
        EXPECT_EQ(RawAttribute(text, "ReportOptions.Password"), c.Stored);
        EXPECT_EQ(report.GetReportOptions().GetPassword(), c.Password);

        // Reads the text back into the very report that wrote it, which still holds the password.
        // No answer is scripted yet, so a question here would show up in Forms.
        LoadText(report, text);
        EXPECT_EQ(report.GetReportOptions().GetPassword(), c.Password);
        EXPECT_TRUE(dialogs.Forms.empty()) << "the report that saved the template asks nothing";

        TvezReport other(nullptr);
        // Plays the user: types the password into the form it is given and presses OK. The plain
        // static_cast relies on the password form being the one shown.
        dialogs.AnswerForm([&](TForm& shown) {
            static_cast<TvezPasswordForm&>(shown).PasswordE->SetText(c.Password);
            return mrOk;
        });
        LoadText(other, text);
        EXPECT_EQ(dialogs.Forms.size(), 1u) << "another report asks once";
        EXPECT_EQ(other.GetReportOptions().GetPassword(), c.Password);
        // The saved report had no pages, so the one page found is the data page that loading adds.
        // It shows that the right password let the load run to its end.
        EXPECT_EQ(other.GetPagesCount(), 1);
    }
}

TEST_F(ReportTest, AWrongPasswordEmptiesTheReportWithoutAMessage)
{
    TvezReport source(nullptr);
    source.GetReportOptions().SetPassword("right");
    // Gives the template a page, so that a count of 0 afterwards proves the report was emptied and
    // not that there was nothing to read. The report owns the page once it is the page's parent.
    new TvezReportPage(&source);
    const std::string text = SaveText(source);
    TScriptedDialogs dialogs;
    dialogs.AnswerForm([](TForm& shown) {
        static_cast<TvezPasswordForm&>(shown).PasswordE->SetText("wrong");
        return mrOk;
    });
    TvezReport report(nullptr);
    LoadText(report, text);
    // Not even the data page of a normal load is left, and the password read from the template is
    // gone as well.
    EXPECT_EQ(report.GetPagesCount(), 0);
    EXPECT_EQ(report.GetReportOptions().GetPassword(), "");
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(ReportTest, AMissingDataSourceFailsTheBuildWithOneLineAndBuildsNothing)
{
    TReportClasses classes;
    TScriptedDialogs dialogs;
    TvezReport report(nullptr);
    // In silent mode the errors stay in the report's list, where the test reads them; no box is
    // shown and nothing is raised.
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    // Adds an entry with a name but no data set behind it. No object in this report answers to the
    // name, so the check ahead of the build fails.
    report.GetDataSets().Add(nullptr)->SetDataSetName("Events");
    EXPECT_FALSE(report.PrepareReport());
    // The check comes before the engine is started: it never ran, not even to be stopped.
    EXPECT_EQ(EngineOf(report).Runs, 0);
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_EQ(report.GetErrors().Get(0), "Набор данных \"Events\" не найден");
}

// The three ways of reporting the errors of a build.
TEST_F(ReportTest, ErrorsAreShownOnceAsTheSilentModeSays)
{
    // What the user gets is a heading line followed by the error lines. The list in GetErrors
    // holds the lines without the heading.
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
            // In the rethrow mode the call leaves by an exception, so this expectation is never
            // judged and the message caught below is compared instead. The other two modes return
            // False.
            EXPECT_FALSE(report.PrepareReport());
        } catch (const Exception& e) {
            raised = e.Message();
        }
        // Both ways out are checked in every mode, so an error both raised and shown in a box
        // would fail as surely as one that was lost.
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
    // TReportClasses is left out on purpose: with no class set for the prepared pages the report
    // has nowhere to build to, and must say so instead of running the engine.
    TvezReport report(nullptr);
    report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    EXPECT_FALSE(report.PrepareReport());
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_EQ(report.GetErrors().Get(0), "Отчет не может быть построен: нет построенных страниц (слой вывода не запущен)");
}

// The band engine run on its own for a report without prepared pages
// says why it builds nothing, in the report's language.
TEST_F(ReportTest, AnEngineWithoutPreparedPagesSaysSoInTheReportsErrors)
{
    TvezReport report(nullptr);
    // Made by hand and run directly, past PrepareReport and its checks. The wording differs from
    // that of the test before, which tells a maintainer which of the two refused.
    TvezEngine engine(&report);
    EXPECT_FALSE(engine.Run());
    ASSERT_EQ(report.GetErrors().Count(), 1);
    EXPECT_EQ(report.GetErrors().Get(0), "Отчет не может быть построен: у построителя нет страниц, в которые строить");
}

TEST_F(ReportTest, ABuildReloadsTheTemplateItStartedWith)
{
    TReportClasses classes;
    TvezReport report(nullptr);
    auto* page = new TvezReportPage(&report);
    page->SetName("Page1");
    report.GetReportOptions().SetPassword("secret");
    // Stands for a script that alters the report in mid-build: one page renamed, another added
    // inside it. A report made by hand has no data page, so page 0 is Page1.
    EngineOf(report).During = [&] {
        report.FindObject("Page1")->SetName("Renamed");
        (new TvezReportPage(report.GetPages(0)))->SetName("Added");
    };
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(EngineOf(report).Runs, 1);
    // Looked up by name and not through the page pointer: reading the template back replaces the
    // objects, so a pointer taken before the build can no longer be relied on.
    EXPECT_TRUE(report.FindObject("Page1"));
    EXPECT_FALSE(report.FindObject("Renamed"));
    EXPECT_FALSE(report.FindObject("Added"));
    // The password has to survive the round trip through the saved template. No dialog answer is
    // scripted here, so the reload must manage without asking.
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
        // A real template is saved first, so a refusal to load it or to take it as a parent cannot
        // be put down to a file that does not exist.
        TvezReport other(nullptr);
        other.SaveToFile(file);
    }
    // The first of each pair is the word the error message is expected to begin with. For the two
    // setters that is the property name, Parent or ParentReport, and not the name of the C++
    // method.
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
        // A name from a structured binding cannot be captured portably in C++17, so the call is
        // copied into a capture of its own.
        EngineOf(report).During = [&, call = call] {
            // Notes that the call was refused, then throws the error on. Swallowing it would let
            // the scripted engine return True, and the build would not end with the message
            // checked below.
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
        // Parent, Clear and the loads would each have taken the page away or replaced it; a
        // refusal has to come before anything is freed.
        EXPECT_TRUE(report.FindObject("Page1"));
    }
}

// The preview opens empty at once; the build starts when the timer fires
// 50 ms later, and only once.
TEST_F(ReportTest, ShowReportOpensTheAssignedPreviewEmptyAndBuildsFromTheTimer)
{
    TReportClasses classes;
    TFakeTimerService timers;
    std::vector<std::string> log;
    TRecordingPreview preview(nullptr, log);
    TvezReport report(nullptr);
    report.SetPreview(&preview);
    // Assigning the preview ties both ends: the preview knows its report and shows that report's
    // prepared pages.
    EXPECT_EQ(preview.GetReport(), &report);
    EXPECT_EQ(preview.GetPreviewPages(), report.GetPreviewPages());
    EngineOf(report).During = [&] { log.push_back("build"); };
    // Drops anything written while the preview was being assigned, so the list compared below
    // starts with ShowReport itself.
    log.clear();
    report.ShowReport();
    EXPECT_EQ(log, std::vector<std::string> { "init" });
    // The pages are emptied once, at opening. The count is still 1 after the build, so the timer's
    // build does not empty them again.
    EXPECT_EQ(dynamic_cast<TCountingPages*>(report.GetPreviewPages())->Clears, 1);
    // One millisecond short of the delay nothing may have run; the next one makes it 50 and starts
    // the build.
    timers.Advance(49);
    EXPECT_EQ(EngineOf(report).Runs, 0);
    timers.Advance(1);
    EXPECT_EQ(EngineOf(report).Runs, 1);
    EXPECT_EQ(log, (std::vector<std::string> { "init", "build" }));
    timers.Advance(500);
    EXPECT_EQ(EngineOf(report).Runs, 1) << "the timer fires once";
    EXPECT_EQ(dynamic_cast<TCountingPages*>(report.GetPreviewPages())->Clears, 1)
        << "the timer's build adds to the pages the preview shows";
    report.SetPreview(nullptr);
    // Detaching has to clear the link from the preview's side too, or the preview would keep
    // pointing at a report that may be gone.
    EXPECT_EQ(preview.GetReport(), nullptr);

    // Built first, shown after: the preview sees the finished pages.
    report.SetOldStyleProgress(true);
    report.SetPreview(&preview);
    log.clear();
    report.ShowReport();
    EXPECT_EQ(log, (std::vector<std::string> { "build", "init" }));
    // The old style builds inside ShowReport, so no timer may be left that would start a second
    // build later.
    EXPECT_EQ(timers.ActiveCount(), 0);
    report.SetPreview(nullptr);
}

// A modal preview window runs the build inside its modal loop, so that
// ShowReport returns only when the window is closed.
TEST_F(ReportTest, AModalPreviewWindowBuildsInsideItsModalLoop)
{
    TReportClasses classes;
    TFakeTimerService timers;
    TScriptedDialogs dialogs;
    std::vector<std::string> log;
    bool freed = false;
    TPreviewFormClass formClass(log, freed);
    TvezReport report(nullptr);
    EngineOf(report).During = [&] { log.push_back("build"); };
    report.OnPreview = [&](TObject*) { log.push_back("OnPreview"); };
    // This handler is the modal loop of the test: moving the time on by 50 ms inside it makes the
    // build's timer fire while the window counts as open. Returning mrOk closes the window.
    dialogs.AnswerForm([&](TForm&) {
        log.push_back("modal");
        timers.Advance(50);
        return mrOk;
    });
    report.ShowReport();
    // The control's own "init" is missing from the list: with a window of its own the report
    // initialises the form, whereas an assigned preview gets Init directly. OnPreview comes when
    // the form is ready but before the modal loop begins.
    EXPECT_EQ(log, (std::vector<std::string> { "form init", "OnPreview", "modal", "build" }));
    // The window is freed by the time ShowReport returns, and the report has dropped its pointers
    // to both the form and its control.
    EXPECT_TRUE(freed);
    EXPECT_EQ(report.GetPreviewForm(), nullptr);
    EXPECT_EQ(report.GetPreview(), nullptr);
}

// A dialog page closed with Cancel ends the build with False and closes
// the preview window ShowReport opened.
TEST_F(ReportTest, ACancelledBuildClosesThePreviewWindow)
{
    TReportClasses classes;
    TFakeTimerService timers;
    std::vector<std::string> log;
    bool freed = false;
    TPreviewFormClass formClass(log, freed);
    TvezReport report(nullptr);
    // Without this the call would stay in the modal loop; here it must return with the window
    // still open, so the test can let the build run afterwards.
    report.GetPreviewOptions().SetModal(false);
    // The engine reports a cancel: no exception and no error line, just False.
    EngineOf(report).Result = false;
    bool ended = false;
    report.OnEndDoc = [&](TObject*) { ended = true; };
    report.ShowReport();
    ASSERT_NE(report.GetPreviewForm(), nullptr);
    EXPECT_FALSE(freed);
    timers.Advance(50);
    EXPECT_EQ(EngineOf(report).Runs, 1);
    // OnEndDoc belongs to builds that finished, so a cancelled one must not call it.
    EXPECT_FALSE(ended);
    EXPECT_EQ(report.GetErrors().Count(), 0);
    // The build is started from inside the window's life, so the window may go a little later
    // through the message loop. The loop is pumped until the flag is set; checking straight after
    // the timer could be too early.
    EXPECT_TRUE(PumpUntil([&] { return freed; }));
    EXPECT_EQ(report.GetPreviewForm(), nullptr);
    EXPECT_EQ(report.GetPreview(), nullptr);
    // Runs the engine once more, this time with no window open. Result is still False, so the
    // return value alone carries the cancel.
    EXPECT_FALSE(report.PrepareReport()) << "a cancelled build is no success";
}

// Progress goes to the report's notifications always, to a progress window
// when one may be shown and the output layer makes them, and to the
// preview for a build.
TEST_F(ReportTest, ProgressReachesTheNotificationsTheWindowAndThePreview)
{
    struct TCase {
        const char* Name;
        TvezProgressType Type;
        bool OldStyle;
        bool ShowProgress;
        // Whether an output layer that can make progress windows is present; without one no window
        // appears, whatever the other settings say.
        bool Factory;
        bool FinalPass;
        std::vector<std::string> Log;
    };
    using P = TvezProgressType;
    // A window needs ShowProgress, a factory, and either a type other than ptRunning or the old
    // style. Only ptRunning reaches the preview, and its number is one lower there: the report is
    // told page 2 and the preview hears 1. At every stage the notification comes first and the
    // preview last.
    const std::vector<TCase> cases {
        { "a build shows in the preview only", P::ptRunning, false, true, true, true,
          { "start 0", "preview start 0", "progress 2", "preview 1", "stop 0", "preview stop 0" } },
        { "an old-style build has a window, its first pass said", P::ptRunning, true, true, true, false,
          { "start 0", "window", "preview start 0", "progress 2", "window: Первый проход: страница 2", "preview 1",
            "stop 0", "window closed", "preview stop 0" } },
        { "the final pass of an old-style build", P::ptRunning, true, true, true, true,
          { "start 0", "window", "preview start 0", "progress 2", "window: Готовится страница 2", "preview 1",
            "stop 0", "window closed", "preview stop 0" } },
        { "an export has a window", P::ptExporting, false, true, true, true,
          { "start 0", "window", "progress 2", "window: Экспорт страницы 2", "stop 0", "window closed" } },
        { "printing has a window", P::ptPrinting, false, true, true, true,
          { "start 0", "window", "progress 2", "window: Печатается страница 2", "stop 0", "window closed" } },
        { "no window without ShowProgress", P::ptExporting, false, false, true, true,
          { "start 0", "progress 2", "stop 0" } },
        { "without a factory only the notifications", P::ptPrinting, true, true, false, true,
          { "start 0", "progress 2", "stop 0" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The factory below refers to the log and the flag of this round, so it is taken out again
        // at the end of the round, before they are destroyed.
        std::vector<std::string> log;
        bool cancelled = false;
        if (c.Factory)
            vezSetProgressFactory([&](TvezReport&) { return std::make_unique<TRecordingProgress>(log, cancelled); });
        TRecordingPreview preview(nullptr, log);
        TvezReport report(nullptr);
        report.SetPreview(&preview);
        report.SetOldStyleProgress(c.OldStyle);
        report.SetShowProgress(c.ShowProgress);
        // No build runs in this test, so the pass is set on the engine by hand. It decides whether
        // an old-style window speaks of the first pass or of preparing the page.
        report.GetEngine().SetFinalPass(c.FinalPass);
        report.OnProgressStart = [&](TvezReport* sender, TvezProgressType type, int n) {
            EXPECT_EQ(sender, &report);
            EXPECT_EQ(type, c.Type);
            log.push_back("start " + std::to_string(n));
        };
        report.OnProgress = [&](TvezReport*, TvezProgressType, int n) { log.push_back("progress " + std::to_string(n)); };
        report.OnProgressStop = [&](TvezReport*, TvezProgressType, int n) { log.push_back("stop " + std::to_string(n)); };
        log.clear();
        // Called with the type alone; start and stop then carry the number 0, as the expected
        // lists show.
        report.InternalOnProgressStart(c.Type);
        report.InternalOnProgress(c.Type, 2);
        report.InternalOnProgressStop(c.Type);
        EXPECT_EQ(log, c.Log);
        report.SetPreview(nullptr);
        vezSetProgressFactory(nullptr);
    }
}

TEST_F(ReportTest, TheProgressWindowsCancelStopsTheBuildAndThreadSafeLoadingShowsNoProgress)
{
    std::vector<std::string> log;
    bool cancelled = false;
    vezSetProgressFactory([&](TvezReport&) { return std::make_unique<TRecordingProgress>(log, cancelled); });
    TvezReport report(nullptr);
    report.SetOldStyleProgress(true);
    report.InternalOnProgressStart(TvezProgressType::ptRunning);
    report.InternalOnProgress(TvezProgressType::ptRunning, 1);
    EXPECT_FALSE(report.GetTerminated());
    // Presses cancel between two pages. The flag is picked up at the next progress call: page 1
    // left the report running, page 2 marks it as terminated.
    cancelled = true;
    report.InternalOnProgress(TvezProgressType::ptRunning, 2);
    EXPECT_TRUE(report.GetTerminated());
    report.InternalOnProgressStop(TvezProgressType::ptRunning);

    report.GetEngineOptionsObject().SetThreadSafeLoading(true);
    int notified = 0;
    report.OnProgressStart = [&](TvezReport*, TvezProgressType, int) { ++notified; };
    // The three notifications share one counter, since copies of the function refer to the same
    // variable. Any of them being called would make it more than 0.
    report.OnProgress = report.OnProgressStart;
    report.OnProgressStop = report.OnProgressStart;
    log.clear();
    report.InternalOnProgressStart(TvezProgressType::ptExporting);
    report.InternalOnProgress(TvezProgressType::ptExporting, 1);
    report.InternalOnProgressStop(TvezProgressType::ptExporting);
    // With thread-safe loading on, both routes must stay silent: no notification and no window in
    // the log, although the factory is still set.
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(log.empty());
    vezSetProgressFactory(nullptr);
}

// A template names its parent, which is read first; a chain of parents
// that comes back to a template being read stops there with one error line
// and leaves what was read.
TEST_F(ReportTest, ParentTemplatesAreReadFirstAndAChainBackToOneBeingReadStops)
{
    TTempFolder folder;
    // Writes a small template with one page; an empty parent name leaves the attribute out
    // altogether. The stream is a temporary, so the file is closed and complete when the statement
    // ends.
    auto write = [&](const std::string& name, const std::string& parent, const std::string& page) {
        const std::string attributes = parent.empty() ? "" : " ParentReport=\"" + folder.File(parent) + "\"";
        std::ofstream(folder.File(name)) << Template(attributes, "<TvezReportPage Name=\"" + page + "\"/>");
    };
    write("base.vez", "", "BasePage");
    write("child.vez", "base.vez", "ChildPage");
    write("self.vez", "self.vez", "SelfPage");
    write("a.vez", "b.vez", "PageA");
    write("b.vez", "a.vez", "PageB");
    struct TCase {
        const char* File;
        std::vector<std::string> Pages;
        std::string Error;
    };
    // For a.vez the reading goes to its parent b.vez first, which names a.vez again. That is
    // already being read, so the chain stops and the error names a.vez; PageB is then in place
    // before PageA. A template naming itself is the shortest such chain and its page appears once.
    const std::vector<TCase> cases {
        { "child.vez", { "Data", "BasePage", "ChildPage" }, "" },
        { "self.vez", { "Data", "SelfPage" }, "self.vez" },
        { "a.vez", { "Data", "PageB", "PageA" }, "a.vez" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TScriptedDialogs dialogs;
        TvezReport report(nullptr);
        // Even a chain that had to be cut counts as loaded: the result is True and the error is
        // reported separately.
        ASSERT_TRUE(report.LoadFromFile(folder.File(c.File)));
        std::vector<std::string> pages;
        for (int i = 0; i < report.GetPagesCount(); ++i)
            pages.push_back(report.GetPages(i)->GetName());
        EXPECT_EQ(pages, c.Pages);
        // The name is that of the file asked for, not of a parent read on the way.
        EXPECT_EQ(report.GetFileName(), folder.File(c.File));
        if (c.Error.empty()) {
            EXPECT_TRUE(dialogs.Boxes.empty());
            ASSERT_NE(report.GetParentReportObject(), nullptr);
            EXPECT_TRUE(report.GetParentReportObject()->FindObject("BasePage"));
            // A page that came from the parent is marked as inherited, one from the child itself
            // is not.
            EXPECT_TRUE(report.FindObject("BasePage")->GetIsAncestor());
            EXPECT_FALSE(report.FindObject("ChildPage")->GetIsAncestor());
        } else {
            ASSERT_EQ(dialogs.Boxes.size(), 1u) << "the errors are shown once";
            EXPECT_EQ(dialogs.Boxes[0].Text, "Были обнаружены следующие ошибки:\r\nРодительский шаблон "
                          + folder.File(c.Error) + " ведет обратно к шаблону, который уже читается: он не читается повторно");
        }
    }

    // Clearing the name forgets the parent and the objects' ancestry.
    TvezReport report(nullptr);
    report.LoadFromFile(folder.File("child.vez"));
    report.SetParentReport("");
    EXPECT_EQ(report.GetParentReportObject(), nullptr);
    EXPECT_FALSE(report.FindObject("BasePage")->GetIsAncestor());
}

// The data sources, variables and styles are part of the template, so that
// a template read back, and the template a build reads back at its end,
// still has them; a host form stores them only when StoreInDFM says so.
TEST_F(ReportTest, DataSourcesVariablesAndStylesTravelWithTheTemplate)
{
    TReportClasses classes;
    TvezReport report(nullptr);
    // A report made in code has no data page until it is loaded, so one is made here for the data
    // set to live on.
    auto* page = new TvezDataPage(&report);
    page->SetName("Data");
    auto* source = new TvezUserDataSet(page);
    source->SetName("Source1");
    // The object is found in the report as Source1, while Events is the alias under which the
    // report knows the data.
    source->SetUserName("Events");
    report.GetDataSets().Add(source);
    // The inner quotes are part of the stored value, and the checks below expect them back
    // unchanged.
    report.GetVariables().SetVariable("Title", TVariant(std::string("'Event log'")));
    TvezStyleItem* style = report.GetStyles().Add();
    style->SetName("Heading");
    style->SetColor(clRed);
    // Compares against objects found in the report it is given, so an entry still pointing into
    // another report would fail. An ASSERT in a lambda leaves just the lambda; the test goes on
    // afterwards.
    auto check = [](TvezReport& r) {
        ASSERT_EQ(r.GetDataSets().GetCount(), 1);
        EXPECT_EQ(r.GetDataSets().GetItems(0)->GetDataSet(), r.FindObject("Source1"));
        EXPECT_EQ(r.GetAlias(r.GetDataSets().GetItems(0)->GetDataSet()), "Events");
        EXPECT_EQ(VarToStr(r.GetVariables().GetVariable("Title")), "'Event log'");
        ASSERT_NE(r.GetStyles().Find("Heading"), nullptr);
        EXPECT_EQ(r.GetStyles().Find("Heading")->GetColor(), clRed);
    };

    // Taken before the build and kept, because the last check compares it with what the report
    // saves after it.
    const std::string text = SaveText(report);
    TvezReport back(nullptr);
    LoadText(back, text);
    {
        SCOPED_TRACE("read back");
        check(back);
    }
    EXPECT_TRUE(report.PrepareReport());
    {
        SCOPED_TRACE("after a build");
        check(report);
    }

    // Writes the report's properties the way a host form would and gives the number of bytes. Zero
    // means that the host would store nothing at all.
    auto hostBytes = [](TvezReport& r) {
        TMemoryStream stream;
        TWriter writer(stream);
        writer.WriteProperties(r);
        return stream.GetSize();
    };
    EXPECT_GT(hostBytes(report), 0);
    report.SetStoreInDFM(false);
    EXPECT_EQ(hostBytes(report), 0);
    EXPECT_EQ(RawAttribute(SaveText(report), "PropData"), RawAttribute(text, "PropData"))
        << "a template holds them whatever StoreInDFM says";
}

// Inheriting reads the template as the parent and puts the report's own
// objects on top: its pages merge with the template's of the same name,
// and an object named like one of the template's is dropped, renamed or
// makes the whole step undone, as the user answers.
TEST_F(ReportTest, InheritingFromATemplateKeepsTheReportsOwnObjectsOnTop)
{
    TTempFolder folder;
    const std::string base = folder.File("base.vez");
    {
        TvezReport parent(nullptr);
        auto* page = new TvezReportPage(&parent);
        page->SetName("Page1");
        (new TvezMasterData(page))->SetName("MasterData1");
        // The two scripts differ so that the checks can tell whose script the report ended up
        // with.
        parent.GetScriptText().SetText("begin\r\n  Set('From', 'base');\r\nend.");
        parent.SaveToFile(base);
    }
    // Page1 exists in the template too and has to merge with it; Page2 does not and must come
    // through with its object. The flag decides whether the object on Page1 shares its name with
    // the template's or is called Own1.
    auto make = [](TvezReport& report, bool clashing) {
        auto* page = new TvezReportPage(&report);
        page->SetName("Page1");
        (new TvezMasterData(page))->SetName(clashing ? "MasterData1" : "Own1");
        auto* second = new TvezReportPage(&report);
        second->SetName("Page2");
        (new TvezMasterData(second))->SetName("Own2");
        report.GetScriptText().SetText("begin\r\nend.");
    };
    // Lists the direct children in their order, so a check covers both what is on a page and that
    // inherited objects come before the report's own.
    auto names = [](TvezComponent* parent) {
        std::vector<std::string> result;
        for (TvezComponent* object : parent->GetObjects())
            result.push_back(object->GetName());
        return result;
    };
    struct TCase {
        const char* Name;
        bool Clashing;
        // -1 means that no question is expected; anything else is the button the user presses.
        int Answer;
        bool Delete;
        bool Inherited;
        std::vector<std::string> Page1;
    };
    // In the renamed case MasterData1 belongs to the template, so the report's own band takes the
    // next number, MasterData2. In the cancelled case the one MasterData1 on the page is the
    // report's own again, not the inherited one.
    const std::vector<TCase> cases {
        { "no clash asks nothing", false, -1, false, true, { "MasterData1", "Own1" } },
        { "a clash dropped", true, mrOk, true, true, { "MasterData1" } },
        { "a clash renamed", true, mrOk, false, true, { "MasterData1", "MasterData2" } },
        { "a clash cancelled", true, mrCancel, false, false, { "MasterData1" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogs dialogs;
        if (c.Answer >= 0)
            dialogs.AnswerForm([&c](TForm& form) {
                // Casting to a reference raises an error if some other form is shown, so a wrong
                // question cannot be answered by accident.
                auto& question = dynamic_cast<TvezInheritErrorForm&>(form);
                question.DeleteRB->SetChecked(c.Delete);
                question.RenameRB->SetChecked(!c.Delete);
                return c.Answer;
            });
        TvezReport report(nullptr);
        make(report, c.Clashing);
        EXPECT_EQ(report.InheritFromTemplate(base), c.Inherited);
        EXPECT_EQ(dialogs.Forms.size(), c.Answer >= 0 ? 1u : 0u);
        ASSERT_TRUE(report.FindObject("Page1"));
        EXPECT_EQ(names(report.FindObject("Page1")), c.Page1);
        ASSERT_TRUE(report.FindObject("Own2"));
        EXPECT_EQ(report.FindObject("Own2")->GetParent(), report.FindObject("Page2"));
        // After a successful step the template's script has replaced the report's own and its
        // objects are marked as inherited. After a cancel the parent name, the marks and the
        // script must be as they were before the call.
        if (c.Inherited) {
            EXPECT_EQ(report.GetParentReport(), base);
            EXPECT_TRUE(report.FindObject("MasterData1")->GetIsAncestor());
            EXPECT_FALSE(report.FindObject("Own2")->GetIsAncestor());
            EXPECT_EQ(report.GetScriptText().GetText(), "begin\r\n  Set('From', 'base');\r\nend.\r\n");
        } else {
            EXPECT_EQ(report.GetParentReport(), "");
            EXPECT_FALSE(report.FindObject("MasterData1")->GetIsAncestor());
            EXPECT_EQ(report.GetScriptText().GetText(), "begin\r\nend.\r\n");
        }
    }
}

// Only a name beginning with "\Software\" is a registry key; a name
// without the leading backslash, or a path, is a profile file.
TEST_F(ReportTest, IniFileNamesARegistryKeyOrAProfileFile)
{
    TTempFolder folder;
    struct TCase {
        std::string Name;
        bool Registry;
    };
    const std::vector<TCase> cases {
        { "\\Software\\Zeve Vidurav", true },
        { "\\Software\\Test\\Report Settings", true },
        { "Software\\Zeve Vidurav", false },
        { "\\Soft\\Zeve Vidurav", false },
        { folder.File("report.ini"), false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezReport report(nullptr);
        report.SetIniFileName(c.Name);
        // The caller gets an object of its own, freed at the end of the round. Opening it is
        // enough to see which kind was chosen; nothing is written here.
        std::unique_ptr<TCustomIniFile> ini = report.GetIniFile();
        ASSERT_TRUE(ini);
        EXPECT_EQ(ini->GetFileName(), c.Name);
        EXPECT_EQ(dynamic_cast<TRegistryIniFile*>(ini.get()) != nullptr, c.Registry);
        EXPECT_EQ(dynamic_cast<TIniFile*>(ini.get()) != nullptr, !c.Registry);
    }

    TvezReport report(nullptr);
    // No name has been set, so this goes to the default registry key. The section becomes a
    // subkey, and the object is freed at the end of the statement, so the value must be stored by
    // then.
    report.GetIniFile()->WriteString("Form4.TvezPreviewForm", "Width", "640");
    TRegistry reg;
    // False means that a missing key is not created, so opening it succeeds only if the write
    // above really made it.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Zeve Vidurav\\Form4.TvezPreviewForm", false));
    EXPECT_EQ(reg.ReadString("Width"), "640");
    report.SetIniFileName(folder.File("report.ini"));
    // Read back on the next line through a separate TIniFile on the same path, which shows that
    // the value reached the file itself.
    report.GetIniFile()->WriteInteger("Dock4.Toolbar", "Row", 2);
    EXPECT_EQ(TIniFile(folder.File("report.ini")).ReadInteger("Dock4.Toolbar", "Row", 0), 2);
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
    // The writer fails partway through the nested pages. If the target were written directly, the
    // old contents would already be lost by then.
    EXPECT_THROW(report.SaveToFile(file), Exception);
    std::ifstream in(file);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old contents");
    // One entry in the folder means that the failed save left no partly written file beside the
    // old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);

    TvezReport fine(nullptr);
    new TvezReportPage(&fine);
    fine.SaveToFile(file);
    TvezReport back(nullptr);
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.GetFileName(), file);
    // The saved page plus the data page that loading adds.
    EXPECT_EQ(back.GetPagesCount(), 2);
    // A missing file gives False without an exception, and the name of the file loaded before is
    // forgotten, so a later save cannot take it for the current one.
    EXPECT_FALSE(back.LoadFromFile(folder.File("missing.vez")));
    EXPECT_EQ(back.GetFileName(), "");
}

TEST_F(ReportTest, WhatIsNotARegularFileIsRefusedAtOnceNamingIt)
{
    TvezReport report(nullptr);
    new TvezReportPage(&report);
    // A snapshot as text: comparing a second save with it covers the pages and settings that a
    // template holds, without checking them one by one.
    const std::string before = SaveText(report);
    TvezStyles styles(nullptr);
    TvezStyleSheet sheet;
    TvezVariables variables;
    // Wraps four loaders in the same form so that one helper can try them on every kind of path;
    // the first of each pair is the name expected to identify the loader. The report is told to
    // raise by its second argument.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> loaders = {
        { "TvezReport::LoadFromFile", [&](const std::string& path) { report.LoadFromFile(path, true); } },
        { "TvezStyles::LoadFromFile", [&](const std::string& path) { styles.LoadFromFile(path); } },
        { "TvezStyleSheet::LoadFromFile", [&](const std::string& path) { sheet.LoadFromFile(path); } },
        { "TvezVariables::LoadFromFile", [&](const std::string& path) { variables.LoadFromFile(path); } },
    };
    TNonRegularFiles others;
    ExpectEveryLoaderRefusesNonRegularFiles(loaders);
    // Refusing a name it was told to load, the report kept what it held.
    EXPECT_EQ(SaveText(report), before);
    // Not told to raise, the report reads nothing and says so.
    for (const std::string& path : others.Paths()) {
        // Starts as True, so the check below passes only if the call came back and really answered
        // False.
        bool loaded = true;
        EndsAtOnce(path, [&] { loaded = report.LoadFromFile(path, false); });
        EXPECT_FALSE(loaded) << path;
    }
}

}
