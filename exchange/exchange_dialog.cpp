#include "exchange/exchange_dialog.h"

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/event_decoder.h"
#include "exchange/link_settings.h"
#include "platform/core/file_io.h"
#include "platform/core/format.h"
#include "platform/core/services.h"
#include "platform/core/text_codec.h"
#include "platform/gui/application.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/make_control.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"

#include <algorithm>
#include <cmath>
#include <exception>

TfrmExchange* frmExchange = nullptr;

namespace {

// The steps of the bar before the transfer: one a phase.
constexpr int PhaseSteps = 5;

// A controller clock that differs by more than this is set.
constexpr double MaxClockDriftSeconds = 2.0;

// Texts of section frmExchange that are neither prompts of a mode nor the
// link's (TControllerLinkForm).
constexpr const char* ExchangeDefCaption = "Обмен с контроллером";
constexpr const char* DefBegin = "Начать";
constexpr const char* DefTimerInit = "Инициализация таймера";
constexpr const char* DefActivating = "Активация интерфейса обмена с контроллером";
constexpr const char* DefNoEvents = "Событий в контроллере не обнаружено!";
constexpr const char* DefCsvHeader = "Дата/Время;Событие;Устройство;Примечание";
// Outcomes an exchange can come to besides those above.
constexpr const char* DefFailedCommands = "Контроллер не выполнил команд: %d";
constexpr const char* DefMissingEvents = "Не получено событий: %d";
constexpr const char* DefCsvFailed = "Не удалось записать файл событий.\n%s";
constexpr const char* DefDownloadInterrupted = "Обмен с контроллером прерван, конфигурация не изменена";
constexpr const char* DefLockout
    = "В конфигурации нет оператора \"%s\" с паролем, под которым выполняется вход, и правами на изменение "
      "конфигурации и учетных записей.\nЗагрузка заменит операторов контроллера, и войти под этим именем будет "
      "нельзя: исправить это можно только сбросом контроллера.\n\nПродолжить загрузку?";

struct TPrompt {
    int Key;
    const char* Default;
};

// The prompt of each mode; mode 5 keeps what the label says.
TPrompt PromptOf(uint8_t mode)
{
    switch (mode) {
    case xmUpload: return { 3, "Для полной загрузки конфигурации в контроллер нажмите кнопку \"Начать\"." };
    case xmUploadChanged: return { 4, "Для загрузки измененной конфигурации в контроллер нажмите кнопку \"Начать\"." };
    case xmDownload: return { 5, "Для получения конфигурации из контроллера нажмите кнопку \"Начать\"." };
    case xmMsg: return { 6, "Для получения событий из контроллера нажмите кнопку \"Начать\"." };
    case xmReset: return { 21, "Для сброса конфигурации в контроллере нажмите кнопку \"Начать\"." };
    case xmResetWithOper:
        return { 23, "Для сброса конфигурации и данных операторов в контроллере нажмите кнопку \"Начать\"." };
    default: return { 0, nullptr };
    }
}

bool EventsMode(uint8_t mode) { return mode == xmMsg || mode == xmMessages; }

bool UploadMode(uint8_t mode) { return mode == xmUpload || mode == xmUploadChanged; }

bool WritesOperators(const TVeskRequestList& list)
{
    for (const auto& r : list)
        if (r->GetCode() == vcSetOperator)
            return true;
    return false;
}

// The operator that holds the login in use with the rights to change the
// configuration and the accounts, if the configuration has one: the login
// stays usable after an upload only then.
const TOperatorsCacheItem* LoginOperator(const TFileData& data, const std::string& name, const std::string& password)
{
    TCache<TOperatorsCacheItem>& operators = *data.FOperators;
    for (TOperatorsCacheItem* op = operators.First(); op && !operators.Eof(); op = operators.Next())
        if (op->FName == name && op->FPassword == password && op->GetChangeConfig() && op->GetChangeOperators())
            return op;
    return nullptr;
}

// The session of an upload holds the rights of the controller's account it
// logged in with, wherever that account lies; writing over that slot ends
// them. The account written first is therefore the login's own, so that it
// is in the controller before anything can take the session's rights away.
void LoginOperatorFirst(TVeskRequestList& list, uint32_t id)
{
    auto first = std::find_if(list.begin(), list.end(), [](const auto& r) { return r->GetCode() == vcSetOperator; });
    auto own = std::find_if(first, list.end(), [id](const auto& r) {
        return r->GetCode() == vcSetOperator && r->GetBuf(VeskHeaderSize) == id;
    });
    if (first != list.end() && own != list.end())
        std::rotate(first, own, own + 1);
}

// Idle polls and the clock read: traffic that keeps the link alive, not
// commands of the exchange.
bool IsPoll(int code) { return code == vcGetStateEx || code == vcGetTime; }

// The error code with which the controller reports a reset carried out.
constexpr int VeskRestartDone = 0;

}

TfrmExchange::TfrmExchange(TComponent* AOwner, TFileData* data)
    : TControllerLinkForm(AOwner, data)
{
    SetName("frmExchange");
    CreateControls();
    FinishCreate();
    AttachLink();
}

TfrmExchange::~TfrmExchange()
{
    Timer1->SetEnabled(false);
    ReleaseLink();
}

void TfrmExchange::CreateControls()
{
    SetDialogFrame(ExchangeDefCaption, 464, 112);

    // The longest prompts take two lines.
    lToDo = AddLabel("lToDo", 4, 448);
    lToDo->SetWordWrap(true);
    lToDo->SetAutoSize(false);
    lToDo->SetHeight(28);
    ProgressBar = MakeControl<TProgressBar>(this, this, "ProgressBar", 8, 34, 448, 17);
    lCaption = AddLabel("lCaption", 56, 448);
    lOnline = AddLabel("lOnline", 86, 448);
    lOnline->SetWidth(272);

    auto button = [this](const char* name, const char* caption, int left) {
        return AddButton(name, caption, left, 80, 80);
    };
    bBegin = button("bBegin", DefBegin, 288);
    bBegin->SetDefault(true);
    bBegin->OnClick = [this](TObject* s) { bBeginClick(s); };
    bClose = button("bClose", "Закрыть", 376);
    bClose->OnClick = [this](TObject* s) { bCloseClick(s); };

    CreateLinkTimers();
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(200);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->DefaultExt = "csv";
    SaveDialog1->Filter = "*.csv|*.csv";
    SaveDialog1->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    // The program gives every window its current language before showing
    // it; Russian is built in, so its file may be missing.
    frmTranslate->SetLangTerm("en");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };

    CreateLinkComponent();
    WireComponent();

    OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmExchange::WireComponent()
{
    TVeskEvents& e = *iVESK;
    e.OnRequest = [this](TObject* s, int id, TVeskRequest* r) { iVESKRequest(s, id, r); };
    e.OnReply = [this](TObject* s, int id, TVeskReply* r, bool& h) { iVESKReply(s, id, r, h); };
    e.OnCell = [this](TObject* s, int id, int i, const TVeskCellData& c) { iVESKCell(s, id, i, c); };
    e.OnTime = [this](TObject* s, int id, TDateTime t) { iVESKTime(s, id, t); };
    e.OnHoliday = [this](TObject* s, int id, int i, int f, TDateTime d) { iVESKHoliday(s, id, i, f, d); };
    e.OnTimeZone = [this](TObject* s, int id, int i, const TVeskTzData& z) { iVESKTimeZone(s, id, i, z); };
    e.OnRdrCfg = [this](TObject* s, int id, int r, const TVeskRdrCfgData& c) { iVESKRdrCfg(s, id, r, c); };
    e.OnCfg = [this](TObject* s, int id, const TVeskCfgData& c) { iVESKCfg(s, id, c); };
    e.OnLink = [this](TObject* s, int id, int i, const TVeskLinkData& l) { iVESKLink(s, id, i, l); };
    e.OnMem = [this](TObject* s, int id, int a, int n, const uint8_t* b) { iVESKMem(s, id, a, n, b); };
    e.OnLocat = [this](TObject* s, int id, int v, int b) { iVESKLocat(s, id, v, b); };
    e.OnOk = [this](TObject* s, int id, TVeskRequest* r) { iVESKOk(s, id, r); };
    e.OnOperator = [this](TObject* s, int id, int i, uint8_t rights, const std::string& name,
                       const std::string& password) { iVESKOperator(s, id, i, rights, name, password); };
}

std::string TfrmExchange::Global(const char* key, const char* def)
{
    return frmTranslate->GetText("Global", key, def);
}

void TfrmExchange::StepProgress()
{
    ProgressBar->StepIt();
}

void TfrmExchange::ShowProgress(int position)
{
    // Checked after every event of a transfer: the bar is drawn again only
    // when it moves.
    if (ProgressBar->GetPosition() != position)
        ProgressBar->SetPosition(position);
}

void TfrmExchange::FormShow(TObject*)
{
    TPrompt prompt = PromptOf(FMode);
    if (FMode != xmMessages && prompt.Default)
        lToDo->SetCaption(LinkText(prompt.Key, prompt.Default));
    lCaption->SetCaption("");
    lOnline->SetCaption("");
    // The range of the phases: an earlier exchange may have left an empty
    // range, which a bar draws as busy.
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(PhaseSteps);
    ProgressBar->SetPosition(0);
    frmTranslate->Translate();
    if (FMode == xmMessages)
        Timer1->SetEnabled(true);
}

void TfrmExchange::frmTranslateTranslate(TObject*)
{
    SetCaption(LinkText(1, ExchangeDefCaption));
    bBegin->SetCaption(LinkText(2, DefBegin));
    bClose->SetCaption(Global("Close", "Закрыть"));
}

void TfrmExchange::Timer1Timer(TObject* Sender)
{
    Timer1->SetEnabled(false);
    bBeginClick(Sender);
}

bool TfrmExchange::Settled() const
{
    TVeskListItem* entry = Entry();
    if (!entry)
        return true;
    if (!entry->FCommands->GetEmpty() || !entry->FEvents->GetEmpty())
        return false;
    return !entry->FRequest || IsPoll(entry->FRequest->GetCode());
}

void TfrmExchange::bBeginClick(TObject*)
{
    if (FRunning || !ConfirmReset() || !PlanUpload())
        return;
    frmTranslate->Open();
    FRun = TExchangeRun {};
    if (FMode == xmNone || !PrepareEvents()) {
        frmTranslate->Close();
        return;
    }
    TVeskListItem* entry = Entry();
    // Configuration commands go out on every turn; an events download keeps
    // the turns, its batches travelling in the events queue.
    if (entry)
        entry->FThrottle = EventsMode(FMode);

    FReplaced = false;
    // Every record of a download goes into a copy until it has ended.
    if (FMode == xmDownload && FData) {
        FDownload = std::make_unique<TFileData>(nullptr);
        FDownload->AssignConfiguration(*FData);
    }
    BeginLinkRun();
    FSucceeded = false;
    if (ConnectStep(entry)) {
        QueueStep(*entry);
        EventsStep();
        TransferStep(*entry);
    }
    FinishStep();
}

bool TfrmExchange::ConfirmReset()
{
    if (FMode != xmReset && FMode != xmResetWithOper)
        return true;
    std::string text = Global("msg4", "Вы действительно хотите сбросить конфигурацию?\n")
        + (FMode == xmReset
                ? Global("msg5",
                    "Сброс конфигурации приведет к полному удалению конфигурационных данных, за исключением прав "
                    "операторов.")
                : Global("msg6",
                    "Сброс конфигурации приведет к полному удалению конфигурационных данных, включая права "
                    "операторов."));
    return MessageBox(text, AppTitle(), MB_YESNO | MB_ICONQUESTION) != IDNO;
}

bool TfrmExchange::PrepareEvents()
{
    if (EventsMode(FMode) && FData) {
        // Every event of an earlier download goes, and with them any
        // filter a viewer left.
        FData->ClearEvents();
    }
    if (FMode != xmMsg)
        return true;
    if (!SaveDialog1->Execute())
        return false;
    FRun.CsvFileName = SaveDialog1->FileName;
    FRun.CsvText = Utf8ToCp1251(LinkText(20, DefCsvHeader)) + "\r\n";
    FRun.CsvOpen = true;
    return true;
}

bool TfrmExchange::ConnectStep(TVeskListItem* entry)
{
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(PhaseSteps);
    ProgressBar->SetStep(1);
    ProgressBar->SetPosition(0);
    Repaint();
    StepProgress();

    ShowText(lCaption, LinkText(10, DefTimerInit));
    StepProgress();
    ShowText(lCaption, LinkText(11, DefActivating));
    bool up = ConnectLink(entry);
    StepProgress();
    FRun.Online = up && !FAborted && entry;
    return FRun.Online;
}

void TfrmExchange::LinkActivated() { StepProgress(); }

void TfrmExchange::QueueStep(TVeskListItem& entry)
{
    ShowText(lCaption, LinkText(13, DefConnected));
    StepProgress();
    ShowText(lCaption, LinkText(14, DefQueueing));
    QueueModeRequests(entry);
}

void TfrmExchange::EventsStep()
{
    if (!EventsMode(FMode))
        return;
    PumpWhile([&] { return !FRun.StateSeen; });
    if (FRun.StateSeen && FRun.EventsRemaining == 0 && !FAborted) {
        ShowMessage(LinkText(15, DefNoEvents));
        FinishCsv(true);
    }
}

void TfrmExchange::TransferStep(TVeskListItem& entry)
{
    if (entry.FConType != ctHTTP) {
        auto time = std::make_unique<TVeskRequest>();
        time->GetTime(entry.FAddr);
        iVESK->AddRequest(LinkEntryId, time);
        auto mask = std::make_unique<TVeskRequest>();
        mask->MaskInputs(entry.FAddr, 2, 2, 2, 2);
        iVESK->AddRequest(LinkEntryId, mask);
    }
    StepProgress();
    ShowText(lCaption, LinkText(16, DefExchanging));
    ProgressBar->SetPosition(0);
    ProgressBar->SetMin(0);

    auto sampleSkipped = [&] {
        // The count goes with the entry when the link is reset. An events
        // download counts what it misses by the events; there a skip is
        // mostly an idle poll meeting a late reply.
        if (!EventsMode(FMode) && entry.FSkipped > FRun.Skipped)
            FRun.Skipped = entry.FSkipped;
    };
    if (EventsMode(FMode)) {
        // Nothing to wait for is a full bar, not an empty range.
        int max = std::max(1, static_cast<int>(FRun.EventsRemaining));
        ProgressBar->SetMax(max);
        // Ends on the last expected event, or when nothing more is asked for
        // or in flight: a dropped or short batch leaves events missing
        // instead of waiting for ever.
        PumpWhile([&] {
            ShowProgress(max - static_cast<int>(FRun.EventsRemaining));
            return FRun.EventsRemaining != 0 && !Settled();
        });
    } else {
        int max = std::max(1, entry.FCommands->GetCount());
        ProgressBar->SetMax(max);
        PumpWhile([&] {
            sampleSkipped();
            ShowProgress(max - entry.FCommands->GetCount());
            return !entry.FCommands->GetEmpty();
        });
    }
    // What is still queued or in flight is part of the exchange: a
    // download's last records, the clock and the input masks.
    PumpWhile([&] {
        sampleSkipped();
        return !Settled();
    });
    sampleSkipped();
}

void TfrmExchange::FinishStep()
{
    // The received events reach the file even when the download was cut
    // off; the old file stays when there is not one event to write.
    if (FRun.CsvOpen && FRun.CsvLines > 0) {
        try {
            WriteFileAtomic(FRun.CsvFileName, FRun.CsvText);
        } catch (const std::exception& e) {
            FRun.CsvError = e.what();
        }
    }
    FRun.CsvOpen = false;

    TRunFacts facts;
    facts.Online = FRun.Online;
    // Switching the component off below reports the link down: the outcome
    // is taken before.
    facts.Aborted = FAborted;
    facts.Failed = FRun.Failed + FRun.Skipped;
    facts.Missing = EventsMode(FMode) && FRun.StateSeen ? FRun.EventsRemaining : 0;
    facts.WriteFailed = !FRun.CsvError.empty();
    TRunEnd end = DecideRunEnd(facts);
    if (end == TRunEnd::NoLink)
        ProgressBar->SetPosition(0);
    // Only a whole download replaces the configuration; the user's
    // configuration is untouched until then.
    if (FDownload && end == TRunEnd::Done) {
        FData->AssignConfiguration(*FDownload);
        FReplaced = true;
    }
    ShowText(lCaption, FDownload && end == TRunEnd::Interrupted
            ? LinkText(31, DefDownloadInterrupted)
            : RunEndText(end));
    FSucceeded = end == TRunEnd::Done;

    EndLinkRun();
    FDownload.reset();
    std::string title = AppTitle();
    if (facts.Online && !facts.Aborted) {
        if (facts.Failed > 0)
            MessageBox(FormatChecked(LinkText(25, DefFailedCommands), DefFailedCommands, { int64_t { facts.Failed } }),
                title, MB_OK | MB_ICONWARNING);
        if (facts.Missing > 0)
            MessageBox(FormatChecked(LinkText(26, DefMissingEvents), DefMissingEvents, { int64_t { facts.Missing } }),
                title, MB_OK | MB_ICONWARNING);
    }
    if (facts.WriteFailed)
        MessageBox(FormatChecked(LinkText(27, DefCsvFailed), DefCsvFailed, { FRun.CsvError }), title,
            MB_OK | MB_ICONERROR);
    frmTranslate->Close();
    FRunning = false;
    if (FMode == xmMessages)
        bCloseClick(nullptr);
}

void TfrmExchange::QueueModeRequests(TVeskListItem& entry)
{
    TVeskRequestList list;
    switch (FMode) {
    case xmUpload:
    case xmUploadChanged:
        list = std::move(FPlanned);
        FPlanned.clear();
        break;
    case xmDownload:
        if (FData)
            FData->BuildDownloadList(static_cast<uint8_t>(entry.FAddr), list);
        break;
    case xmReset:
    case xmResetWithOper: {
        auto r = std::make_unique<TVeskRequest>();
        r->Restart(entry.FAddr, FMode == xmReset ? 1 : 2);
        list.push_back(std::move(r));
        break;
    }
    default:
        // The events modes queue their batches when the controller has told
        // where its events lie (iVESKStateEx).
        break;
    }
    for (auto& r : list)
        iVESK->AddRequest(LinkEntryId, r);
}

bool TfrmExchange::PlanUpload()
{
    FPlanned.clear();
    TVeskListItem* entry = Entry();
    if (!UploadMode(FMode) || !FData || !entry)
        return true;
    FData->BuildUploadList(static_cast<uint8_t>(entry->FAddr), FMode == xmUpload, FPlanned);
    // Over HTTP the upload logs in as an operator of the controller and may
    // write the operators over that very account: without it, or without
    // its rights, every later login is refused until the controller is
    // reset. Serial and UDP links have no login.
    if (entry->FConType != ctHTTP || !WritesOperators(FPlanned))
        return true;
    if (const TOperatorsCacheItem* own = LoginOperator(*FData, FLoginName, FLoginPassword)) {
        LoginOperatorFirst(FPlanned, own->FId);
        return true;
    }
    std::string text = FormatChecked(LinkText(28, DefLockout), DefLockout, { FLoginName });
    if (MessageBox(text, AppTitle(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
        return true;
    FPlanned.clear();
    return false;
}

void TfrmExchange::FinishCsv(bool noEvents)
{
    if (!FRun.CsvOpen)
        return;
    FRun.CsvOpen = false;
    FRun.CsvText.clear();
    // The controller has no events: the file chosen for them is not left
    // holding an older download.
    if (noEvents)
        RemoveFile(FRun.CsvFileName);
}

void TfrmExchange::ConnectSecondPassed() { StepProgress(); }

void TfrmExchange::iVESKRequest(TObject*, int, TVeskRequest*) {}

void TfrmExchange::iVESKReply(TObject*, int, TVeskReply*, bool&) {}

void TfrmExchange::iVESKError(TObject*, int, int Error, TVeskRequest* Request)
{
    if (LinkRefused(Error))
        return;
    if (!Request || IsPoll(Request->GetCode()))
        return;
    // The controller answers a reset only with the error reply: code 0
    // says it was carried out, any other code that it was refused, which
    // ends the exchange like any other command not carried out.
    if (Request->GetCode() == vcRestart && Error == VeskRestartDone)
        return;
    ++FRun.Failed;
}

void TfrmExchange::iVESKStateEx(TObject*, int Id, const TVeskStateEx& State)
{
    if (!EventsMode(FMode) || FRun.StateSeen || !FRunning)
        return;
    FRun.StateSeen = true;
    // The event memory is a ring: a write index below the read index has
    // wrapped, and the count is taken the same way.
    uint32_t count = static_cast<uint16_t>(State.Next - State.First);
    FRun.EventFirst = State.First;
    FRun.EventCount = count;
    FRun.EventSeen.assign(count, false);
    FRun.EventsRemaining = count;
    if (count == 0)
        return;
    if (TVeskListItem* entry = FList->FindById(Id))
        QueueEventBatches(*entry, State.First, count);
}

void TfrmExchange::QueueEventBatches(TVeskListItem& entry, uint16_t first, uint32_t count)
{
    uint32_t batches = (count + ExchangeEventBatch - 1) / ExchangeEventBatch;
    for (uint32_t i = 0; i < batches; ++i) {
        auto r = std::make_unique<TVeskRequest>();
        // The last batch asks for a whole batch even when fewer remain.
        r->GetEventSeq(entry.FAddr, static_cast<uint16_t>(first + ExchangeEventBatch * i), ExchangeEventBatch);
        entry.AddRequest(std::move(r));
    }
}

void TfrmExchange::iVESKEvent(TObject*, int, int Index, const TVeskEvent& Event)
{
    // Only the events asked for, each once: a batch reaching past the last
    // event or a reply that came twice adds nothing.
    uint32_t offset = static_cast<uint16_t>(Index - FRun.EventFirst);
    if (offset >= FRun.EventCount || FRun.EventSeen[offset])
        return;
    FRun.EventSeen[offset] = true;
    if (FRun.EventsRemaining > 0)
        --FRun.EventsRemaining;
    if (!FData)
        return;
    TEventDecoder decoder(*frmTranslate, *FData);
    decoder.StoreEventRecord(Event);
    if (FRun.CsvOpen) {
        FRun.CsvText += decoder.FormatEventLine(Event);
        ++FRun.CsvLines;
    }
}

void TfrmExchange::iVESKTime(TObject*, int Id, TDateTime Time)
{
    TVeskListItem* entry = FList->FindById(Id);
    if (!entry || entry->FConType == ctHTTP)
        return;
    TDateTime now = Now();
    if (std::fabs(now - Time) * 86400.0 > MaxClockDriftSeconds) {
        auto r = std::make_unique<TVeskRequest>();
        r->SetTime(entry->FAddr, now);
        entry->AddRequest(std::move(r));
    }
}

void TfrmExchange::iVESKRdrModes(TObject*, int, const TVeskRdrModes& Modes)
{
    if (TFileData* target = Target())
        target->StoreRdrModes(Modes);
}

void TfrmExchange::iVESKCell(TObject*, int, int Index, const TVeskCellData& Cell)
{
    if (TFileData* target = Target())
        target->StoreCell(Index, Cell);
}

void TfrmExchange::iVESKHoliday(TObject*, int, int Index, int Flags, TDateTime Date)
{
    if (TFileData* target = Target())
        target->StoreHoliday(Index, Flags, Date);
}

void TfrmExchange::iVESKTimeZone(TObject*, int, int Index, const TVeskTzData& Zone)
{
    if (TFileData* target = Target())
        target->StoreTimeZone(Index, Zone);
}

void TfrmExchange::iVESKRdrCfg(TObject*, int, int Reader, const TVeskRdrCfgData& Cfg)
{
    if (TFileData* target = Target())
        target->StoreRdrCfg(Reader, Cfg);
}

void TfrmExchange::iVESKCfg(TObject*, int, const TVeskCfgData& Cfg)
{
    if (TFileData* target = Target())
        target->StoreCfg(Cfg);
}

void TfrmExchange::iVESKLink(TObject*, int, int Index, const TVeskLinkData& Link)
{
    if (TFileData* target = Target())
        target->StoreLink(Index, Link);
}

void TfrmExchange::iVESKOperator(TObject*, int, int Index, uint8_t Rights, const std::string& Name,
    const std::string& Password)
{
    if (TFileData* target = Target())
        target->StoreOperator(Index, Rights, Name, Password);
}

void TfrmExchange::iVESKMem(TObject*, int, int, int, const uint8_t*) {}

void TfrmExchange::iVESKLocat(TObject*, int, int, int) {}

void TfrmExchange::iVESKOk(TObject*, int, TVeskRequest*) {}
