/*
 * Shows the event log in a grid, narrows it by the conditions set on three tabs, and prints or
 * exports it as a report. Grid and report both read FEvents, the event table of FData, so the
 * filter that bExecuteClick puts on it governs both. Choice reads the controls into a plain
 * structure and BuildEventsFilter turns that into the filter text. The viewer also creates and
 * deletes the holder selection dialog. The configuration must outlive the viewer, whose destructor
 * still takes its filter off the table.
 */
#include "app/events_form.h"

#include "config/file_data.h"
#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "forms/grad_panel.h"
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/data/data_source.h"
#include "platform/data/data_set.h"
#include "platform/gui/application.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/page_control.h"
#include "platform/gui/std_controls.h"
#include "platform/registry/registry.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "platform/core/utf16.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_mail_export.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pages/output_startup.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "widgets/kit_check_list_box.h"
#include "widgets/kit_combo_edit.h"
#include "widgets/kit_db_grid.h"
#include "widgets/kit_list_box.h"
#include "widgets/kit_speed_button.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

// The events report's template, built into the program.
std::string_view EventsReportTemplate();

TfrmEvents* frmEvents = nullptr;
// Exists exactly as long as the viewer: its constructor creates the dialog and its destructor
// deletes it and resets this pointer. With a single pointer for it, only one viewer may be open at
// a time.
TfrmUserSelect* frmUserSelect = nullptr;

namespace {

constexpr const char* EventsSection = "frmEvents";

// The event names by code + 1 (item 0 is "no event"), as the language file
// may replace them under section "frmIV".
constexpr std::array<const char*, 41> EventNames { "Нет", "Доступ предоставлен",
    "Отказ в доступе по общему коду", "Отказ в доступе по уровню доступа", "Отказ в доступе по номеру карты",
    "Отказ в доступе по ПИН", "Отказ в доступе по АПБ", "Отказ в доступе по сроку действия карты",
    "Отказ в доступе по лимиту использования", "Отказ в доступе по потер./украд. карте", "Доступ под принуждением",
    "Подбор кода", "Тревога", "Отмена тревоги", "Включение реле", "Выключение реле", "Вскрытие шкафа",
    "Закрытие шкафа", "Сбой питания", "Восстановление питания", "Изменение режима считывателя", "Взлом двери",
    "Отмена взлома двери", "Удержание двери открытой", "Отмена удержания двери", "Вскрытие считывателя",
    "Отмена вскрытия считывателя", "Выход по кнопке", "--Зарезервировано--", "--Зарезервировано--",
    "--Зарезервировано--", "--Зарезервировано--", "--Зарезервировано--", "Сброс АПБ", "Активация временной зоны",
    "Деактивация временной зоны", "Проход не начат", "Проход завершен", "Ошибка флеш–памяти", "Рестарт",
    "Повреждена ячейка данных конфигурации" };

// The order has to match TEventsDateType, because the chosen row number is passed on as the
// DateType of the filter. "Вчера" is row 2 and so edtYesterday.
constexpr std::array<const char*, 9> DateTypes { "Любые дата и время", "Сегодня", "Вчера", "Последние сутки",
    "Текущая неделя", "Прошлая неделя", "Текущий месяц", "Прошлый месяц", "Указанные дата и время" };

// Key is the name under which the translation is looked up, Text the built-in wording used as its
// default.
struct TDeviceType {
    const char* Key;
    const char* Text;
};
// The row number is the device type the filter compares with. Row 2, the reader, yields
// "DeviceType = 2", while row 0 adds no condition.
constexpr std::array<TDeviceType, 6> DeviceTypes { { { "all", "Все" }, { "controller", "Контроллер" },
    { "reader", "Считыватель" }, { "contact", "Датчик" }, { "relay", "Реле" }, { "tz", "Временная зона" } } };

struct TColumnDef {
    const char* Field;
    const char* Title;
    int Width;
};
// Field must be the name of a field in the events table. The position also matters: column i takes
// its title from language key i + 1, and the report heading Memo(i + 3) shows the same text. The
// widths add up to 732 in a grid 771 wide.
constexpr std::array<TColumnDef, 5> Columns { { { "DateTime", "Дата и Время", 124 },
    { "EventString", "Сообщение", 191 }, { "Card", "Карточка", 60 }, { "User", "Абонент", 220 },
    { "DeviceString", "Объект", 137 } } };

TLabel* AddLabel(TForm* owner, TWinControl* parent, const char* name, const char* caption, int left, int top, int width)
{
    auto* l = MakeControl<TLabel>(owner, parent, name, left, top, width, 16);
    l->SetCaption(caption);
    return l;
}

// Refills a drop-down list with texts, keeping the chosen index.
template<typename Texts>
void Refill(TComboBox* box, const Texts& texts)
{
    // The index is read first because clearing the list loses the selection. It still means the
    // same choice afterwards only if texts has the same number and order of rows.
    int index = box->GetItemIndex();
    box->GetItems().Clear();
    for (const std::string& text : texts)
        box->GetItems().Add(text);
    box->SetItemIndex(index);
}

}

// Builds the holder list and its buttons. lbUsersClick is called once at the end so that OK starts
// disabled, with FSelectedUser empty, before the user has picked anyone.
TfrmUserSelect::TfrmUserSelect(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("frmUserSelect");
    SetCaption("Выбор абонента");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 392, 568);

    lbUsers = MakeControl<TTextListBox>(this, this, "lbUsers", 8, 8, 376, 512);
    lbUsers->SetSorted(true);
    lbUsers->OnClick = [this](TObject* s) { lbUsersClick(s); };
    // A double click on the empty part of the list, with nobody selected, must not close the
    // dialog with OK, hence the test. The click handler is what has filled FSelectedUser.
    lbUsers->OnDblClick = [this](TObject*) {
        if (!FSelectedUser.empty())
            SetModalResult(mrOk);
    };
    bOk = MakeControl<TButton>(this, this, "bOk", 212, 532, 82, 25);
    bOk->SetCaption("Принять");
    bOk->SetModalResult(mrOk);
    bOk->SetDefault(true);
    bCancel = MakeControl<TButton>(this, this, "bCancel", 302, 532, 82, 25);
    bCancel->SetCaption("Отмена");
    bCancel->SetModalResult(mrCancel);
    bCancel->SetCancel(true);

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
    FinishCreate();
    lbUsersClick(this);
}

// Recomputes the selection from the list instead of trusting the sender, and takes the first
// selected row. Since OK is enabled only for a non-empty name, the dialog cannot be accepted
// without one.
void TfrmUserSelect::lbUsersClick(TObject*)
{
    FSelectedUser.clear();
    // Only a positive result counts as selected; zero and negative values are passed over alike.
    for (int i = 0; i < lbUsers->GetCount(); ++i)
        if (lbUsers->GetSel(i) > 0) {
            lbUsers->GetString(i, FSelectedUser);
            break;
        }
    bOk->SetEnabled(!FSelectedUser.empty());
}

// A filter left on the table is removed before anything looks at it, or the IsEmpty test below
// would judge the filtered rows rather than the log. FEventCodes is filled here but shown only by
// frmTranslateTranslate, which FormShow triggers later.
TfrmEvents::TfrmEvents(TComponent* AOwner, TFileData* data)
    : TForm(AOwner)
    , FData(data ? data : FileData)
    , FEvents(FData->cdsEvents)
{
    SetName("frmEvents");
    ResetFilter();
    CreateControls();
    FinishCreate();

    pcTabs->SetActivePageIndex(0);
    cbDateSearchType->SetItemIndex(0);
    // Called by hand so that the date and time controls start in the state that belongs to row 0,
    // where none of them applies.
    cbDateSearchTypeChange(this);
    CreateReport();
    // With no events there is nothing to search or print, so both commands are switched off for
    // the life of the viewer.
    if (FEvents->IsEmpty()) {
        bExecute->SetEnabled(false);
        bPrint->SetEnabled(false);
    }
    // The log reads from its first event down, whichever row the download
    // left current.
    FEvents->First();

    frmUserSelect = new TfrmUserSelect(nullptr);
    frmUserSelect->frmTranslate->SetLangTerm(frmTranslate->GetLangTerm());
    // Needs both the selection dialog, whose list it fills, and the holder controls, which it
    // disables when no name is found.
    FillUserList();
    cbObjType->SetItemIndex(0);
    FEventCodes = ViewerEventCodes();
    TDateTime now = Now();
    dtpDateFrom->SetDateTime(now);
    dtpDateTo->SetDateTime(now);
    dtpTimeFrom->SetDateTime(now);
    dtpTimeTo->SetDateTime(now);
}

TfrmEvents::~TfrmEvents()
{
    // The dialog was created without an owner, so nothing else frees it.
    delete frmUserSelect;
    frmUserSelect = nullptr;
    // Whatever this viewer filtered goes with it: a filter that hid every
    // row would otherwise make the table look empty to the next command.
    ResetFilter();
    // The table belongs to the configuration and goes on living, so the grid lets go of it before
    // it is destroyed.
    KitDBGrid->SetDataSet(nullptr);
}

// Filtering is switched off before the text is cleared, so the table is not made to apply the
// change in between.
void TfrmEvents::ResetFilter()
{
    FEvents->SetFiltered(false);
    FEvents->SetFilter("");
}

// Creates the controls from the outside in: panel, tabs, contents of the tabs, buttons, grid.
// Columns must be added before the stored layout is restored, as the saved widths apply to them.
void TfrmEvents::CreateControls()
{
    SetCaption("Журнал событий");
    SetBorderStyle(bsSingle);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 787, 568);

    GradPanel1 = MakeControl<TGradPanel>(this, this, "GradPanel1", 0, 0, 787, 568);
    GradPanel1->SetAlign(alClient);
    GradPanel1->SetBevelOuter(bvNone);
    GradPanel1->SetColor(clInactiveCaptionText);
    GradPanel1->SetGColor(clInactiveCaption);
    GradPanel1->SetGType(gtFB);
    GradPanel1->SetGDirect(gdHorz);
    GradPanel1->SetCaption("");

    pcTabs = MakeControl<TPageControl>(this, GradPanel1, "pcTabs", 8, 8, 672, 204);
    // Each tab sheet is created with the page control as its parent and then attached to it as a
    // page.
    auto sheet = [this](const char* name, const char* caption) {
        auto* s = MakeControl<TTabSheet>(this, pcTabs, name);
        s->SetPageControl(pcTabs);
        s->SetCaption(caption);
        return s;
    };
    TabSheet1 = sheet("TabSheet1", "Дата и Время");
    TabSheet2 = sheet("TabSheet2", "Сообщение");
    TabSheet3 = sheet("TabSheet3", "Абонент, Карточка, Объект");

    // Dates and times.
    lSearchType = AddLabel(this, TabSheet1, "Label1", "Тип поиска:", 8, 12, 150);
    cbDateSearchType = MakeControl<TComboBox>(this, TabSheet1, "cbDateSearchType", 160, 8, 250, 24);
    cbDateSearchType->SetStyle(csDropDownList);
    for (const char* text : DateTypes)
        cbDateSearchType->GetItems().Add(text);
    cbDateSearchType->OnChange = [this](TObject* s) { cbDateSearchTypeChange(s); };
    // Makes one check box and the picker it governs, and hands both back through the reference
    // parameters into the form's fields. The picker is 24 high against the box's 20, so starting 2
    // higher puts both on one centre line.
    auto bound = [this](const char* boxName, const char* caption, const char* pickerName, int top,
                     TDateTimeKind kind, TCheckBox*& box, TDateTimePicker*& picker) {
        box = MakeControl<TCheckBox>(this, TabSheet1, boxName, 8, top, 150, 20);
        box->SetCaption(caption);
        box->OnClick = [this](TObject* s) { cbDateTimeClick(s); };
        picker = MakeControl<TDateTimePicker>(this, TabSheet1, pickerName, 160, top - 2, 120, 24);
        picker->SetKind(kind);
    };
    bound("cbDateFrom", "Начальная дата:", "dtpDateFrom", 44, dtkDate, cbDateFrom, dtpDateFrom);
    bound("cbTimeFrom", "Начальное время:", "dtpTimeFrom", 72, dtkTime, cbTimeFrom, dtpTimeFrom);
    bound("cbDateTo", "Конечная дата:", "dtpDateTo", 100, dtkDate, cbDateTo, dtpDateTo);
    bound("cbTimeTo", "Конечное время:", "dtpTimeTo", 128, dtkTime, cbTimeTo, dtpTimeTo);

    // Event kinds.
    cbEvents = MakeControl<TKitCheckListBox>(this, TabSheet2, "cbEvents");
    cbEvents->SetAlign(alClient);
    cbEvents->SetColumns(3);

    // Holder, card and device.
    lUser = AddLabel(this, TabSheet3, "lUser", "Абонент:", 8, 12, 120);
    ceUser = MakeControl<TComboEdit>(this, TabSheet3, "ceUser", 130, 8, 300, 24);
    // Direct typing is off, so the name comes only from the selection dialog or is emptied by the
    // clear button.
    ceUser->SetDirectInput(false);
    ceUser->SetGlyphKind(gkEllipsis);
    ceUser->OnButtonClick = [this](TObject* s) { ceUserButtonClick(s); };
    bClearUser = MakeControl<TKitSpeedButton>(this, TabSheet3, "bClearUser", 434, 8, 24, 24);
    bClearUser->SetCaption("X");
    bClearUser->SetFlat(true);
    bClearUser->SetEnabled(false);
    bClearUser->OnClick = [this](TObject* s) { bClearUserClick(s); };
    lCardNum = AddLabel(this, TabSheet3, "lCardNum", "Номер карты:", 8, 44, 120);
    edCardNum = MakeControl<TEdit>(this, TabSheet3, "edCardNum", 130, 40, 120, 24);
    lObjType = AddLabel(this, TabSheet3, "lObjType", "Тип объекта:", 8, 76, 120);
    cbObjType = MakeControl<TComboBox>(this, TabSheet3, "cbObjType", 130, 72, 200, 24);
    cbObjType->SetStyle(csDropDownList);
    for (const TDeviceType& type : DeviceTypes)
        cbObjType->GetItems().Add(type.Text);

    bExecute = MakeControl<TKitSpeedButton>(this, GradPanel1, "bExecute", 690, 30, 89, 32);
    bExecute->SetCaption("Выполнить");
    bExecute->SetFlat(true);
    // The filter is applied on this click alone; changing a condition on the tabs leaves the grid
    // as it is until then.
    bExecute->OnClick = [this](TObject* s) { bExecuteClick(s); };
    bPrint = MakeControl<TKitSpeedButton>(this, GradPanel1, "bPrint", 690, 70, 89, 32);
    bPrint->SetCaption("Отчет");
    bPrint->SetFlat(true);
    bPrint->OnClick = [this](TObject* s) { bPrintClick(s); };

    KitDBGrid = MakeControl<TKitDBGrid>(this, GradPanel1, "KitDBGrid", 8, 220, 771, 340);
    KitDBGrid->SetDataSet(FEvents);
    KitDBGrid->SetReadOnly(true);
    KitDBGrid->SetOptions(KitDBGrid->GetOptions() | dgRowSelect);
    KitDBGrid->GetFont().SetStyle(fsBold);
    KitDBGrid->GetFont().SetColor(clActiveCaption);
    for (const TColumnDef& def : Columns) {
        TKitColumn* column = KitDBGrid->AddColumn(def.Field);
        column->SetTitleCaption(def.Title);
        column->SetWidth(def.Width);
    }
    KitDBGrid->OnGetCellParams = [this](TObject* s, TField* f, TFont& font, TColor& bg, bool hl) {
        KitDBGridGetCellParams(s, f, font, bg, hl);
    };
    // The widths the user gave the columns come back with the viewer.
    {
        // The block ends the lifetime of both objects as soon as the layout has been read.
        TRegistryStore::TReadBatch reading;
        TRegIniFile settings(AppRegKey);
        KitDBGrid->RestoreLayoutReg(settings);
    }
    // The handler opens the settings anew at closing time, because the object used for restoring
    // is gone by then.
    OnClose = [this](TObject*, TCloseAction&) {
        TRegIniFile settings(AppRegKey);
        KitDBGrid->SaveLayoutReg(settings);
    };

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

namespace {

// Makes the start and the end of the report engine happen once each, however often they are asked
// for.
bool ReportEngineStarted = false;

}

// Called by each viewer as it builds its report, so the engine starts with the first one and later
// calls return at once. The flag is set last: if a step throws, the engine does not count as
// started.
void StartReportEngine()
{
    if (ReportEngineStarted)
        return;
    vezInitialize();
    vezOutputInitialize();
    vezExportInitialize();
    ReportEngineStarted = true;
}

// Shuts the parts down in the reverse of the order in which they were started. Without a started
// engine the call does nothing, so it can be made even if no viewer was ever opened.
void EndReportEngine()
{
    if (!ReportEngineStarted)
        return;
    vezExportFinalize();
    vezOutputFinalize();
    vezFinalize();
    ReportEngineStarted = false;
}

// Links the report to the table through a chain: vezDBDataset reads DataSource, which reads
// FEvents. Then it loads the built-in template and creates one export filter per format. The
// components are owned by the form and go with it.
void TfrmEvents::CreateReport()
{
    StartReportEngine();
    DataSource = new TDataSource(this);
    DataSource->SetName("DataSource");
    // The source is there for reading only, so it must not put the table into edit mode by itself.
    DataSource->SetAutoEdit(false);
    DataSource->SetDataSet(FEvents);
    vezDBDataset = new TvezDBDataset(this);
    vezDBDataset->SetName("vezDBDataset");
    vezDBDataset->SetUserName("vezDBDataset");
    vezDBDataset->SetDataSource(DataSource);

    vezReport = new TvezReport(this);
    vezReport->SetName("vezReport");
    std::string_view xml = EventsReportTemplate();
    TMemoryStream stream;
    stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    // Writing has left the position at the end of the stream; without going back the load would
    // find nothing to read.
    stream.SetPosition(0);
    vezReport->LoadFromStream(stream);
    // How the preview shows the report belongs to this window, not to the
    // template: a load keeps the preview options the host had, so they are
    // set here, after it.
    TvezPreviewOptions& preview = vezReport->GetPreviewOptions();
    preview.SetButtons(pbPrint | pbExport | pbZoom | pbFind | pbNavigator | pbExportQuick);
    preview.SetZoomMode(TvezZoomMode::zmPageWidth);

    // The filters in the order the preview lists them, with the settings
    // the events report exports with.
    vezPDFExport1 = new TvezPDFExport(this);
    vezPDFExport1->SetName("vezPDFExport1");
    vezHTMLExport1 = new TvezHTMLExport(this);
    vezHTMLExport1->SetName("vezHTMLExport1");
    vezHTMLExport1->SetFixedWidth(true);
    vezHTMLExport1->SetCentered(false);
    vezHTMLExport1->SetBackground(false);
    vezXLSExport1 = new TvezXLSExport(this);
    vezXLSExport1->SetName("vezXLSExport1");
    vezXLSExport1->SetFastExport(true);
    vezXLSExport1->SetPageBreaks(true);
    vezXLSExport1->SetBackground(true);
    vezXMLExport1 = new TvezXMLExport(this);
    vezXMLExport1->SetName("vezXMLExport1");
    vezRTFExport1 = new TvezRTFExport(this);
    vezRTFExport1->SetName("vezRTFExport1");
    vezRTFExport1->SetWysiwyg(true);
    vezRTFExport1->SetHeaderFooterMode(hfText);
    vezSimpleTextExport1 = new TvezSimpleTextExport(this);
    vezSimpleTextExport1->SetName("vezSimpleTextExport1");
    vezSimpleTextExport1->SetFrames(false);
    vezSimpleTextExport1->SetEmptyLines(false);
    vezCSVExport1 = new TvezCSVExport(this);
    vezCSVExport1->SetName("vezCSVExport1");
    vezCSVExport1->SetSeparator(";");
    vezMailExport1 = new TvezMailExport(this);
    vezMailExport1->SetName("vezMailExport1");
    vezMailExport1->SetShowExportDialog(true);
    vezMailExport1->SetSmtpPort(25);
    vezMailExport1->SetUseIniFile(true);
    // Settings common to the eight filters are made in one place; a newly added filter has to be
    // listed here to get them.
    for (TvezCustomExportFilter* filter : std::initializer_list<TvezCustomExportFilter*> {
             vezPDFExport1, vezHTMLExport1, vezXLSExport1, vezXMLExport1, vezRTFExport1, vezSimpleTextExport1, vezCSVExport1,
             vezMailExport1 }) {
        filter->SetUseFileCache(true);
        filter->SetShowProgress(true);
    }
}

// The report reads the same table as the grid, so a filter set by bExecuteClick limits the printed
// rows as well.
void TfrmEvents::bPrintClick(TObject*) { vezReport->ShowReport(true); }

// Cards without a name are skipped, since an empty name means "any holder" in the filter. If no
// name is left, the holder label, box and clear button are disabled, as there would be nobody to
// choose.
void TfrmEvents::FillUserList()
{
    auto& cards = *FData->FCards;
    for (TCardsCacheItem* cell = cards.First(); cell; cell = cards.Next())
        if (!cell->FName.empty())
            frmUserSelect->lbUsers->AddString(cell->FName);
    if (frmUserSelect->lbUsers->GetCount() == 0)
        for (TControl* c : std::initializer_list<TControl*> { lUser, ceUser, bClearUser })
            c->SetEnabled(false);
}

void TfrmEvents::FormShow(TObject*) { frmTranslate->Translate(); }

// Reads the controls as they stand, including ticks in boxes that are disabled for the chosen date
// type. That does no harm to the result, because BuildEventsFilter looks only at the bounds its
// date type uses.
TEventsFilterChoice TfrmEvents::Choice() const
{
    TEventsFilterChoice c;
    c.DateType = cbDateSearchType->GetItemIndex();
    c.UseDateFrom = cbDateFrom->GetChecked();
    c.UseTimeFrom = cbTimeFrom->GetChecked();
    c.UseDateTo = cbDateTo->GetChecked();
    c.UseTimeTo = cbTimeTo->GetChecked();
    c.DateFrom = dtpDateFrom->GetDate();
    c.TimeFrom = dtpTimeFrom->GetTime();
    c.DateTo = dtpDateTo->GetDate();
    c.TimeTo = dtpTimeTo->GetTime();
    c.User = ceUser->GetText();
    c.CardText = edCardNum->GetText();
    // A list without a selection reports -1, which is raised to 0 and so means any device type.
    c.DeviceType = std::max(cbObjType->GetItemIndex(), 0);
    // The flags are pushed in row order, which is the order of ViewerEventCodes that
    // BuildEventsFilter expects.
    for (int i = 0; i < cbEvents->GetItems().GetCount(); ++i)
        c.Ticked.push_back(cbEvents->GetChecked(i));
    return c;
}

// The old filter is taken off first, then the new text is set, and filtering is switched on last,
// so the table works only with the finished text. The guard keeps the controls attached to the
// table quiet until the function returns, which avoids redrawing for each step.
void TfrmEvents::bExecuteClick(TObject*)
{
    TControlsDisabled quiet(FEvents);
    ResetFilter();
    std::string text = BuildEventsFilter(Choice(), Now());
    FEvents->SetFilter(text);
    FEvents->SetFiltered(true);
}

void TfrmEvents::ceUserButtonClick(TObject*)
{
    try {
        // The text is replaced only on OK, which needs a non-empty selection, so the clear button
        // can be enabled without testing the name. Cancel keeps the earlier holder.
        if (frmUserSelect->ShowModal() == mrOk) {
            ceUser->SetText(frmUserSelect->FSelectedUser);
            bClearUser->SetEnabled(true);
        }
    } catch (const std::exception& e) {
        // The holder stays as it was and the user learns why.
        Application->ShowException(e.what());
    }
}

void TfrmEvents::bClearUserClick(TObject*)
{
    ceUser->SetText("");
    bClearUser->SetEnabled(false);
}

void TfrmEvents::cbDateSearchTypeChange(TObject*)
{
    int type = cbDateSearchType->GetItemIndex();
    // Today and yesterday fix the day but can be narrowed by time; only the last type also takes
    // dates. The other ranges need no bounds from the user.
    bool times = type == edtToday || type == edtYesterday || type == edtGiven;
    bool dates = type == edtGiven;
    cbDateFrom->SetEnabled(dates);
    cbDateTo->SetEnabled(dates);
    cbTimeFrom->SetEnabled(times);
    cbTimeTo->SetEnabled(times);
    // The pickers depend on whether their boxes are enabled, so they have to be updated after the
    // boxes.
    cbDateTimeClick(this);
}

void TfrmEvents::cbDateTimeClick(TObject*)
{
    auto follow = [](TCheckBox* box, TDateTimePicker* picker) {
        // Both conditions are needed: a box keeps its tick while disabled, and its picker must
        // then be disabled too.
        picker->SetEnabled(box->GetChecked() && box->GetEnabled());
    };
    follow(cbDateFrom, dtpDateFrom);
    follow(cbTimeFrom, dtpTimeFrom);
    follow(cbDateTo, dtpDateTo);
    follow(cbTimeTo, dtpTimeTo);
}

// Sets the background alone. The highlighted row comes first, then rows whose Line field is true,
// and the plain window colour is used for the rest and also when the table has no such field.
void TfrmEvents::KitDBGridGetCellParams(TObject*, TField*, TFont&, TColor& Background, bool Highlight)
{
    if (Highlight)
        Background = clInactiveCaption;
    else if (TField* line = FEvents->FindField("Line"); line && line->GetAsBoolean())
        Background = clInactiveCaptionText;
    else
        Background = clWindow;
}

// Puts the texts of the current language into the window and the report. Keys 1 to 5 are the
// column titles, which also supply the tab captions, so those need no keys of their own.
void TfrmEvents::frmTranslateTranslate(TObject*)
{
    auto text = [this](int key, const char* def) { return frmTranslate->GetText(EventsSection, key, def); };
    SetCaption(text(0, "Журнал событий"));
    std::array<std::string, 5> titles;
    for (size_t i = 0; i < Columns.size(); ++i) {
        titles[i] = text(static_cast<int>(i) + 1, Columns[i].Title);
        if (TKitColumn* column = KitDBGrid->GetColumn(static_cast<int>(i)))
            column->SetTitleCaption(titles[i]);
    }
    TabSheet1->SetCaption(titles[0]);
    TabSheet2->SetCaption(titles[1]);
    // The third tab covers three columns, named in the order of its controls: holder (3), card
    // (2), object (4).
    TabSheet3->SetCaption(titles[3] + ", " + titles[2] + ", " + titles[4]);
    bExecute->SetCaption(text(6, "Выполнить"));
    lSearchType->SetCaption(text(10, "Тип поиска:"));
    cbDateFrom->SetCaption(text(11, "Начальная дата:"));
    cbTimeFrom->SetCaption(text(12, "Начальное время:"));
    cbDateTo->SetCaption(text(13, "Конечная дата:"));
    cbTimeTo->SetCaption(text(14, "Конечное время:"));
    lUser->SetCaption(text(15, "Абонент:"));
    lCardNum->SetCaption(text(16, "Номер карты:"));
    lObjType->SetCaption(text(17, "Тип объекта:"));

    std::vector<std::string> dateTypes;
    for (size_t i = 0; i < DateTypes.size(); ++i)
        dateTypes.push_back(frmTranslate->GetText(EventsSection, "st" + std::to_string(i), DateTypes[i]));
    // The choice is kept across the refill, so a change of language does not switch the search to
    // another range.
    Refill(cbDateSearchType, dateTypes);
    std::vector<std::string> deviceTypes;
    for (const TDeviceType& type : DeviceTypes)
        deviceTypes.push_back(frmTranslate->GetText("frmExchange", type.Key, type.Text));
    Refill(cbObjType, deviceTypes);

    int index = cbEvents->GetItemIndex();
    cbEvents->GetItems().Clear();
    // Names and keys are both one ahead of the code: code 0 is EventNames[1] with key "msg1", and
    // code 39 is EventNames[40], the last entry, with "msg40". The rebuilt rows are ticked one by
    // one, so the list starts out letting every kind through.
    for (size_t i = 0; i < FEventCodes.size(); ++i) {
        int code = FEventCodes[i];
        cbEvents->GetItems().Add(frmTranslate->GetText("frmIV", "msg" + std::to_string(code + 1),
            EventNames[static_cast<size_t>(code) + 1]));
        cbEvents->SetChecked(static_cast<int>(i), true);
    }
    cbEvents->SetItemIndex(index);
    TranslateReport();
}

// Needs the template to be loaded and the export filters created, which CreateReport has done by
// the time the window is shown.
void TfrmEvents::TranslateReport()
{
    auto text = [this](int key, const char* def) { return frmTranslate->GetText(EventsSection, key, def); };
    // An object that the template lacks, or that is no memo, gives a null cast and is skipped, so
    // a changed template does not stop the translation. The report takes UTF-16 text, hence the
    // conversion.
    auto setMemo = [this](const char* name, const std::string& value) {
        if (auto* memo = dynamic_cast<TvezCustomMemoView*>(vezReport->FindObject(name)))
            memo->SetText(Utf8ToUtf16(value));
    };
    // Columns 0 to 4 go to Memo3 to Memo7 with keys 1 to 5, the same texts the grid shows.
    for (size_t i = 0; i < Columns.size(); ++i)
        setMemo(("Memo" + std::to_string(i + 3)).c_str(), text(static_cast<int>(i) + 1, Columns[i].Title));
    std::string name = frmTranslate->GetText(EventsSection, "rprt0", "Отчет Журнал событий");
    vezReport->GetReportOptions().SetName(name);
    setMemo("Memo13", frmTranslate->GetText(EventsSection, "rprt1",
                          "Система контроля доступа и административного мониторинга Vostrelian"));
    setMemo("Memo1", frmTranslate->GetText(EventsSection, "rprt2", "Ж У Р Н А Л     С О Б Ы Т И Й"));
    setMemo("Memo2", frmTranslate->GetText(EventsSection, "rprt3", "Отчет \"Журнал событий\""));
    setMemo("SysMemo1", frmTranslate->GetText(EventsSection, "rprt4", "Страница [PAGE#] из [TOTALPAGES#]"));
    // The translated report name also becomes the suggested file name. Each filter gets an
    // extension of its own, so exports to different formats do not share a file name.
    vezPDFExport1->SetFileName(name + ".pdf");
    vezHTMLExport1->SetFileName(name + ".html");
    vezXLSExport1->SetFileName(name + ".xlsx");
    vezXMLExport1->SetFileName(name + ".xls");
    vezRTFExport1->SetFileName(name + ".rtf");
    vezSimpleTextExport1->SetFileName(name + ".txt");
    vezCSVExport1->SetFileName(name + ".csv");
}
