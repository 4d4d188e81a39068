#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "app/cards_edit_form.h"
#include "app/config_edit_form.h"
#include "app/holidays_edit_form.h"
#include "app/links_edit_form.h"
#include "app/wizard.h"
#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "app/readers_edit_form.h"
#include "app/startup.h"
#include "app/time_zones_edit_form.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "platform/gui/gui.h"
#include "platform/registry/registry.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_memo.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/editor_registries.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_standard_editors.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/started_program.h"
#include "tests/support/stored_settings.h"
#include "tests/support/temp_folder.h"
#include "forms/card_frame.h"
#include "app/link_frame.h"
#include "app/time_zone_frame.h"
#include "platform/loop/event_loop.h"
#include "widgets/kit_speed_button.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct TStartupStep {
    std::string Caption;
    int Position;
    bool DataExists;
};

// Starts the program as its entry routine does, recording every step the
// splash shows; the windows made are freed again at the end.
class ProgramStart : public testing::Test {
protected:
    // Each start meets the settings of a machine that never ran the program:
    // a language stored by an earlier case would otherwise be read here.
    void SetUp() override { ClearStoredSettings(); }
    void Start()
    {
        TProgramStart start;
        start.OnStep = [this](const TfrmProgress& splash) {
            Steps.push_back({ splash.lCaption->GetCaption(), splash.ProgressBar->GetPosition(), FileData != nullptr });
            Waiting = splash.Label1->GetCaption();
        };
        start.Run();
    }
    void TearDown() override { FreeProgramWindows(); }

    TScriptedDialogs Dialogs;
    TLangFolder Langs;
    std::vector<TStartupStep> Steps;
    std::string Waiting;
};

}

TEST_F(ProgramStart, WithoutAStoredLanguageStartsInRussianWithoutABox)
{
    Start();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Waiting, "Пожалуйста, подождите несколько секунд, пока приложение запустится.");
    ASSERT_FALSE(Steps.empty());
    EXPECT_EQ(Steps.front().Caption, "Создание главной формы");
    EXPECT_EQ(Steps.back().Caption, "Загрузка прошла успешно");
    EXPECT_EQ(Steps.back().Position, 13);
    // The configuration exists before anything that shows or exchanges it.
    EXPECT_FALSE(Steps[0].DataExists);
    for (size_t i = 1; i < Steps.size(); ++i)
        EXPECT_TRUE(Steps[i].DataExists) << Steps[i].Caption;

    ASSERT_NE(MainForm, nullptr);
    EXPECT_EQ(Application->GetMainForm(), MainForm);
    EXPECT_EQ(MainForm->GetCaption(), "Конфигуратор VESK.41");
    EXPECT_EQ(MainForm->GetActiveEditForm(), nullptr);
    EXPECT_FALSE(MainForm->butCards->GetDown());
    for (TEditorKind kind : EditorKinds) {
        ASSERT_NE(MainForm->GetEditorPage(kind), nullptr) << kind;
        EXPECT_EQ(MainForm->GetEditorPage(kind)->FEditorKind, kind);
    }
    EXPECT_EQ(MainForm->GetEditorPage(ekOperators), OperatorsEditForm);
    EXPECT_NE(frmExchange, nullptr);
}

TEST_F(ProgramStart, TheStoredLanguageTranslatesTheSplashAndEveryWindow)
{
    Langs.Write("en", "[]\r\n0=Please wait.\r\n1=Main window\r\n12=Loaded\r\n"
                      "[MainForm]\r\nTitle=VESK.41 configurator\r\n27=Operators\r\n");
    TRegIniFile(AppRegKey).WriteString(AppRegKey, "Lang", "en");
    Start();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Waiting, "Please wait.");
    EXPECT_EQ(Steps.front().Caption, "Main window");
    EXPECT_EQ(Steps[1].Caption, "Создание данных конфигурации");
    EXPECT_EQ(Steps.back().Caption, "Loaded");
    EXPECT_EQ(MainForm->GetCaption(), "VESK.41 configurator");
    EXPECT_EQ(OperatorsEditForm->frmTranslate->GetLangTerm(), "en");
    EXPECT_EQ(OperatorsEditForm->panTitle->GetCaption(), "  Operators");
    EXPECT_EQ(frmExchange->frmTranslate->GetLangTerm(), "en");
}

TEST_F(ProgramStart, AMissingLanguageFileIsSaidAndRussianGoesOn)
{
    TRegIniFile(AppRegKey).WriteString(AppRegKey, "Lang", "de");
    Start();
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_NE(Dialogs.Boxes[0].Text.find("veskcfg.de"), std::string::npos) << Dialogs.Boxes[0].Text;
    EXPECT_EQ(Steps.back().Caption, "Загрузка прошла успешно");
    EXPECT_EQ(MainForm->GetCaption(), "Конфигуратор VESK.41");
}

TEST_F(ProgramStart, TheMainWindowDocksEachOfTheSevenRealPages)
{
    Start();
    MainForm->Show();
    for (TEditorKind kind : EditorKinds) {
        SCOPED_TRACE(kind);
        MainForm->ChoosePage(kind);
        TBaseEditForm* page = MainForm->GetEditorPage(kind);
        EXPECT_EQ(MainForm->GetActiveEditForm(), page);
        EXPECT_TRUE(page->GetVisible());
        EXPECT_EQ(page->GetWidth(), MainForm->panDock->GetWidth());
        EXPECT_EQ(page->GetHeight(), MainForm->panDock->GetHeight());
        // The layout the loop has still to run brings the scroll bars of the
        // pages taller than the window: the picture shows what the user sees.
        ProcessMessages();
        GrabToPng(*MainForm, "main_form_page_" + std::to_string(kind) + ".png");
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// The pages' frames are made when a page is first chosen, not at start-up;
// made after the start's translation and after a file was opened, they
// speak the chosen language and show the file's items.
TEST_F(ProgramStart, APageFirstChosenAfterAnOpenShowsTheFileInTheChosenLanguage)
{
    TTempFolder folder { "veskcfg-late" };
    std::string path = folder.File("links.vsk");
    {
        TFileData saved(nullptr);
        TIVCacheItem* link = saved.FLinks->First();
        link->FMsg = 11;
        saved.SaveToFile(path);
    }
    Langs.Write("en", "[frmIV]\r\n1=Event:\r\nmsg12=Alarm\r\n[frmTZ]\r\n1=Time zone\r\n");
    TRegIniFile(AppRegKey).WriteString(AppRegKey, "Lang", "en");
    Start();
    for (TItemEditForm* page : std::initializer_list<TItemEditForm*> { CardsEditForm, ReadersEditForm,
             TimeZonesEditForm, HolidaysEditForm, LinksEditForm, OperatorsEditForm })
        EXPECT_FALSE(page->GetFramesMade()) << page->GetName();
    ASSERT_TRUE(FileData->LoadFromFile(path));
    MainForm->RefreshEditForms();
    MainForm->Show();

    MainForm->ChoosePage(ekLinks);
    ASSERT_EQ(LinksEditForm->GetFrameCount(), 100);
    auto& first = *static_cast<TfrmIV*>(LinksEditForm->GetFrame(0));
    EXPECT_EQ(first.FItem, FileData->FLinks->First());
    EXPECT_EQ(first.lMsg->GetCaption(), "Event:");
    EXPECT_EQ(first.cbMsg->GetText(), "Alarm");
    EXPECT_FALSE(LinksEditForm->GetPending());

    MainForm->ChoosePage(ekTimeZones);
    auto& zone = *static_cast<TfrmTZ*>(TimeZonesEditForm->GetFrame(2));
    EXPECT_EQ(zone.lCaption->GetCaption(), "Time zone 3");
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// A user's run through the real pages: a card filled on the cards page and
// saved, then New with each answer to the save prompt, then the file opened
// again.
TEST_F(ProgramStart, AUsersCardSurvivesSaveNewAndOpenThroughTheRealPages)
{
    TTempFolder folder { "veskcfg-run" };
    std::string path = folder.File("t.vsk");
    Start();
    MainForm->Show();
    MainForm->ChoosePage(ekCards);
    auto fill = [&](const char* name) {
        TfrmCard& frame = *CardsEditForm->Frame(0);
        if (!frame.cbEmpty->GetChecked())
            frame.cbEmpty->SetChecked(true);
        frame.eCardNum->SetText("123456");
        frame.eName->SetText(name);
        CardsEditForm->bOk->Click();
        EXPECT_TRUE(MainForm->GetModified());
    };
    auto card = [] { return FileData->FCards->Find(1); };
    // New goes on to the wizard, which the user closes.
    auto closeWizard = [] { PostDeferred([] { frmWizard->Close(); }); };

    fill("Иванов");
    EXPECT_EQ(card()->FNumber, 123456u);
    Dialogs.ChooseFile(path);
    MainForm->actFileSaveAs->Execute();
    EXPECT_FALSE(MainForm->GetModified());
    EXPECT_EQ(MainForm->GetFileName(), path);

    fill("Петров");
    Dialogs.Answer(IDCANCEL);
    MainForm->actFileNew->Execute();
    EXPECT_EQ(card()->FName, "Петров");
    EXPECT_TRUE(MainForm->GetModified());

    // Yes saves under the file's name, then New empties the configuration.
    Dialogs.Answer(IDYES);
    closeWizard();
    MainForm->actFileNew->Execute();
    EXPECT_EQ(card()->FNumber, 0u);
    EXPECT_EQ(MainForm->GetFileName(), "");
    EXPECT_FALSE(MainForm->GetModified());
    EXPECT_EQ(CardsEditForm->Frame(0)->eCardNum->GetText(), "0");

    // Unnamed: Yes with a cancelled Save As keeps everything.
    fill("Сидоров");
    Dialogs.Answer(IDYES);
    Dialogs.CancelFileDialog();
    MainForm->actFileNew->Execute();
    EXPECT_EQ(card()->FName, "Сидоров");
    EXPECT_TRUE(MainForm->GetModified());

    Dialogs.Answer(IDNO);
    closeWizard();
    MainForm->actFileNew->Execute();
    EXPECT_EQ(card()->FNumber, 0u);
    EXPECT_FALSE(MainForm->GetModified());

    Dialogs.ChooseFile(path);
    MainForm->actFileOpen->Execute();
    EXPECT_EQ(MainForm->GetFileName(), path);
    EXPECT_EQ(card()->FNumber, 123456u);
    EXPECT_EQ(card()->FName, "Петров");
    EXPECT_TRUE(card()->GetUsed());
    EXPECT_EQ(CardsEditForm->Frame(0)->eName->GetText(), "Петров");
    EXPECT_FALSE(MainForm->GetModified());
    for (const auto& box : Dialogs.Boxes)
        EXPECT_NE(box.Flags, unsigned { MB_OK | MB_ICONERROR }) << box.Text;
}

TEST(Splash, LooksRight)
{
    TfrmProgress splash(nullptr);
    splash.Label1->SetCaption("Пожалуйста, подождите несколько секунд, пока приложение запустится.");
    splash.lCaption->SetCaption("Создание формы редактирования карточек");
    splash.ProgressBar->SetMax(13);
    splash.ProgressBar->SetPosition(7);
    splash.Show();
    GrabToPng(splash, "splash.png");
    EXPECT_EQ(splash.GetClientWidth(), 617);
    EXPECT_EQ(splash.GetClientHeight(), 79);
}

namespace {

// The editor the registry chooses for a report object's property; null for
// the default editor of the property's kind.
TClassRef EditorFor(const TObject& object, const char* property)
{
    const TPropInfo* info = GetPropInfo(&object, property);
    EXPECT_NE(info, nullptr) << property;
    if (!info)
        return {};
    const int index = vezPropertyEditors().GetPropertyEditor(info->Type, &object, property);
    return index < 0 ? TClassRef() : vezPropertyEditors().GetPropertyEditorItem(index)->EditorClass;
}

}

// The test process starts the report engine by the program's own steps
// (StartReportEngine): after them a report object's colour and name have
// their standard editors, and the export library's shut-down takes them out.
TEST(ReportEngineStart, TheStandardPropertyEditorsAreThereFromStartToShutDown)
{
    TvezMemoView memo(nullptr);
    EXPECT_TRUE(EditorFor(memo, "Color") == vezPropertyEditorClass<TvezColorProperty>());
    EXPECT_TRUE(EditorFor(memo, "Name") == vezPropertyEditorClass<TvezNameProperty>());
    const int entries = vezPropertyEditors().GetCount();
    // Started again, the library enters them no second time.
    vezExportInitialize();
    EXPECT_EQ(vezPropertyEditors().GetCount(), entries);

    vezExportFinalize();
    EXPECT_TRUE(EditorFor(memo, "Color").IsNull());
    EXPECT_TRUE(EditorFor(memo, "Name").IsNull());
    vezExportInitialize();
    EXPECT_TRUE(EditorFor(memo, "Color") == vezPropertyEditorClass<TvezColorProperty>());
    EXPECT_EQ(vezPropertyEditors().GetCount(), entries);
}
