/*
 * Takes the program from process start to exit. RunProgram starts the report engine, lets
 * TProgramStart build the windows, enters the message loop and then stops the engine.
 * TProgramStart::Run settles the language first, because the splash texts already come from the
 * translator, and then fills the global window pointers one by one while the splash reports
 * progress. The editor pages are handed to MainForm only after all of them exist, and the
 * translation follows that.
 */
#include "app/startup.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "forms/grad_panel.h"
#include "app/cards_edit_form.h"
#include "app/config_edit_form.h"
#include "app/holidays_edit_form.h"
#include "app/links_edit_form.h"
#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "app/readers_edit_form.h"
#include "app/time_zones_edit_form.h"
#include "app/wizard.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "platform/gui/gui.h"
#include "platform/registry/registry.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/pages/output_startup.h"

#include <memory>

namespace {

constexpr const char* DefWait = "Пожалуйста, подождите несколько секунд, пока приложение запустится.";

}

TfrmProgress::TfrmProgress(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("frmProgress");
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetClientWidth(617);
    SetClientHeight(79);

    GradPanel1 = MakeControl<TGradPanel>(this, this, "GradPanel1");
    GradPanel1->SetAlign(alClient);
    GradPanel1->SetColor(clInactiveCaptionText);
    GradPanel1->SetGColor(clInactiveCaption);
    GradPanel1->SetGType(gtFB);
    GradPanel1->SetGDirect(gdHorz);

    auto label = [this](const char* name, int top) {
        auto* l = MakeControl<TLabel>(this, GradPanel1, name);
        l->SetTransparent(true);
        l->SetBounds(8, top, 0, 0);
        l->SetCaption("");
        return l;
    };
    Label1 = label("Label1", 8);
    ProgressBar = MakeControl<TProgressBar>(this, GradPanel1, "ProgressBar", 8, 32, 601, 16);
    lCaption = label("lCaption", 56);
    FinishCreate();
}

// The message loop is not running yet, so the new text is painted by an explicit Repaint. With
// step false the bar is left to the caller, which can advance it once the announced work is done.
void TProgramStart::Show(TfrmProgress& splash, TFormTranslate& translator, int key, const char* def, bool step)
{
    splash.lCaption->SetCaption(translator.GetText("", key, def));
    splash.Repaint();
    if (step)
        splash.ProgressBar->StepIt();
    if (OnStep)
        OnStep(splash);
}

void TProgramStart::Run()
{
    auto translator = std::make_unique<TFormTranslate>(nullptr);
    try {
        TRegIniFile settings(AppRegKey);
        // Without a stored choice the language is ru.
        translator->SetLangTerm(settings.ReadString(AppRegKey, "Lang", "ru"));
    } catch (const std::exception&) {
        // Nothing is lost: the program starts in its built-in language and
        // the stored choice stays as it is for the next start.
    }
    translator->SetDefaultLanguageTerm("ru");
    SetToolkitLanguage(translator->GetLangTerm());
    translator->Open();

    auto splash = std::make_unique<TfrmProgress>(nullptr);
    splash->ProgressBar->SetMin(0);
    // Thirteen steps fill the bar exactly: one once the splash is visible, eleven for the create
    // calls and one after the translation. A further create call needs a higher maximum.
    splash->ProgressBar->SetMax(13);
    splash->ProgressBar->SetStep(1);
    splash->Label1->SetCaption(translator->GetText("", 0, DefWait));
    splash->Show();
    splash->Repaint();
    splash->ProgressBar->StepIt();

    // Each object as the step before it expects: the data module before
    // every window that shows or exchanges the configuration.
    auto create = [&](int key, const char* text, auto& global) {
        splash->lCaption->SetCaption(translator->GetText("", key, text));
        splash->Repaint();
        Application->CreateForm(global);
        // The bar moves only after CreateForm has returned, so a window whose creation throws is
        // not counted as done.
        splash->ProgressBar->StepIt();
        if (OnStep)
            OnStep(*splash);
    };
    create(1, "Создание главной формы", MainForm);
    // The readers and time-zones pages take the global FileData when they are given no data of
    // their own, and they use its lists in their constructors, so it must be set before they are
    // created.
    create(2, "Создание данных конфигурации", FileData);
    create(3, "Создание формы помошника настройки контроллера", frmWizard);
    create(4, "Создание формы обмена с контроллером", frmExchange);
    create(5, "Создание формы настроек контроллера", ConfigEditForm);
    create(6, "Создание формы редактирования карточек", CardsEditForm);
    create(7, "Создание формы редактирования считывателей", ReadersEditForm);
    create(8, "Создание формы редактирования временных зон", TimeZonesEditForm);
    create(9, "Создание формы редактирования праздников", HolidaysEditForm);
    create(10, "Создание формы редактирования внутренних переменных", LinksEditForm);
    // The key picks the text, not the place in the order: 11 and 12 belong to the two messages
    // that follow the windows, so this one uses 13.
    create(13, "Создание формы редактирования операторов", OperatorsEditForm);
    // The pointers are passed as they stand now, so each page must have been created by this
    // point.
    MainForm->SetEditorPage(ekConfig, ConfigEditForm);
    MainForm->SetEditorPage(ekCards, CardsEditForm);
    MainForm->SetEditorPage(ekReaders, ReadersEditForm);
    MainForm->SetEditorPage(ekTimeZones, TimeZonesEditForm);
    MainForm->SetEditorPage(ekHolidays, HolidaysEditForm);
    MainForm->SetEditorPage(ekLinks, LinksEditForm);
    MainForm->SetEditorPage(ekOperators, OperatorsEditForm);

    Show(*splash, *translator, 11, "Перевод форм на выбранный язык", false);
    MainForm->frmTranslate->Translate(translator->GetLangTerm());
    splash->ProgressBar->StepIt();
    Show(*splash, *translator, 12, "Загрузка прошла успешно", false);

    // The splash goes before Run returns, so it is gone when the message loop begins.
    splash.reset();
    translator->Close();
}

void StartReportEngine()
{
    vezInitialize();
    vezOutputInitialize();
    vezExportInitialize();
}

void StopReportEngine()
{
    vezExportFinalize();
    vezOutputFinalize();
    vezFinalize();
}

int RunProgram()
{
    InitApplication();
    StartReportEngine();
    try {
        // An exception during the start skips the message loop; it is shown below, and the report
        // engine is still stopped afterwards.
        TProgramStart start;
        start.Run();
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e.Message());
    }
    StopReportEngine();
    return 0;
}
