#pragma once

#include "config/file_data.h"
#include "exchange/controller_link.h"
#include "platform/gui/dialogs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFileData;
class TProgressBar;
class TVeskListItem;

// What an exchange does; the main window sets it before showing the dialog.
enum TExchangeMode : uint8_t {
    xmNone = 0,
    xmUpload = 1,          // the whole configuration into the controller
    xmUploadChanged = 2,   // only the modified items
    xmDownload = 3,        // the configuration from the controller
    xmMsg = 4,             // the event log into the table and a CSV file
    xmMessages = 5,        // the event log into the table; starts and closes by itself
    xmReset = 6,           // the controller's configuration erased
    xmResetWithOper = 7,   // the configuration and the operators erased
};

// The modal dialog through which every exchange with the controller runs.
// Its link to the controller is a TControllerLinkForm's; it runs the whole exchange inside the start button's handler:
// requests are queued, then the handler pumps messages while the
// component's events store what the controller sends into the
// configuration or the events table.
//
// An exchange is reported as successful only when every command was carried
// out and every expected event arrived: a refused or skipped command, a
// missing event, a lost link, a refused login, a rights error, the user's
// abort and a CSV file that could not be written each end it as
// interrupted.
//
// A download is all or nothing: its records go into a copy of the
// configuration, which replaces the user's only when the download ends
// successfully. Interrupted, it leaves the configuration and its modified
// flags as they were, and the status line says so.
class TfrmExchange final : public TControllerLinkForm {
public:
    // data null: the program's configuration (FileData).
    explicit TfrmExchange(TComponent* AOwner, TFileData* data = nullptr);
    ~TfrmExchange() override;

    void FormShow(TObject* Sender);
    void bBeginClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    void iVESKRequest(TObject* Sender, int Id, TVeskRequest* Request);
    void iVESKReply(TObject* Sender, int Id, TVeskReply* Reply, bool& Handled);
    void iVESKEvent(TObject* Sender, int Id, int Index, const TVeskEvent& Event) override;
    void iVESKRdrModes(TObject* Sender, int Id, const TVeskRdrModes& Modes) override;
    void iVESKCell(TObject* Sender, int Id, int Index, const TVeskCellData& Cell);
    void iVESKTime(TObject* Sender, int Id, TDateTime Time);
    void iVESKHoliday(TObject* Sender, int Id, int Index, int Flags, TDateTime Date);
    void iVESKTimeZone(TObject* Sender, int Id, int Index, const TVeskTzData& Zone);
    void iVESKRdrCfg(TObject* Sender, int Id, int Reader, const TVeskRdrCfgData& Cfg);
    void iVESKCfg(TObject* Sender, int Id, const TVeskCfgData& Cfg);
    void iVESKLink(TObject* Sender, int Id, int Index, const TVeskLinkData& Link);
    void iVESKMem(TObject* Sender, int Id, int Address, int Count, const uint8_t* Bytes);
    void iVESKLocat(TObject* Sender, int Id, int Value, int B);
    void iVESKOk(TObject* Sender, int Id, TVeskRequest* Request);
    void iVESKError(TObject* Sender, int Id, int Error, TVeskRequest* Request) override;
    void iVESKStateEx(TObject* Sender, int Id, const TVeskStateEx& State) override;
    void iVESKOperator(TObject* Sender, int Id, int Index, uint8_t Rights, const std::string& Name,
        const std::string& Password);

    TLabel* lToDo { nullptr };
    TProgressBar* ProgressBar { nullptr };
    TButton* bBegin { nullptr };
    TButton* bClose { nullptr };
    TTimer* Timer1 { nullptr };
    TSaveDialog* SaveDialog1 { nullptr };

    uint8_t FMode { xmNone };

    // What the last exchange came to, for the main window and the tests:
    // commands the controller refused or that were dropped after a wrong
    // reply, and events asked for that never arrived.
    int GetFailedCommands() const { return FRun.Failed + FRun.Skipped; }
    uint32_t GetMissingEvents() const { return FRun.EventsRemaining; }
    bool GetSucceeded() const { return FSucceeded; }
    // The last exchange was a download that replaced the configuration: the
    // editors are to show it.
    bool GetConfigurationReplaced() const { return FReplaced; }

protected:
    TButton* StartButton() const override { return bBegin; }
    void ConnectSecondPassed() override;
    void LinkActivated() override;

private:
    void CreateControls();
    void WireComponent();
    std::string Global(const char* key, const char* def);
    void StepProgress();
    void ShowProgress(int position);
    // No command of this exchange is waiting or in flight: the queues are
    // empty and what is in flight, if anything, is an idle poll.
    bool Settled() const;

    // The steps of one exchange, in order; bBeginClick runs them.
    // Before anything goes out: the reset question (false: declined).
    bool ConfirmReset();
    // An upload's requests, built before the link starts; false when the
    // user declines an upload over HTTP that would lock the login in use
    // out of the controller.
    bool PlanUpload();
    // The events table emptied and, for the CSV mode, the file chosen
    // (false: the choice was cancelled).
    bool PrepareEvents();
    // The link started and waited for: true when it is up.
    bool ConnectStep(TVeskListItem* entry);
    // The mode's requests queued.
    void QueueStep(TVeskListItem& entry);
    // The events modes: the controller's state report awaited, which
    // queues the event batches.
    void EventsStep();
    // The clock and the input masks queued, and everything carried out.
    void TransferStep(TVeskListItem& entry);
    // The file written, the outcome decided and shown, the link ended.
    void FinishStep();

    // Where the records received go: the download's copy during a
    // download, else the configuration itself.
    TFileData* Target() const { return FDownload ? FDownload.get() : FData; }

    void QueueModeRequests(TVeskListItem& entry);
    void QueueEventBatches(TVeskListItem& entry, uint16_t first, uint32_t count);
    void FinishCsv(bool noEvents);

    // What one exchange has seen so far; each starts with a fresh one.
    struct TExchangeRun {
        // The link came up and the run was not aborted meanwhile.
        bool Online { false };
        // Commands the controller refused, and those dropped after a reply
        // that did not answer them.
        int Failed { 0 };
        int Skipped { 0 };
        // The events modes: the first state report, and the events asked
        // for: indexes EventFirst up to EventFirst + EventCount, wrapping at
        // 65536, each stored once.
        bool StateSeen { false };
        uint32_t EventsRemaining { 0 };
        uint16_t EventFirst { 0 };
        uint32_t EventCount { 0 };
        std::vector<bool> EventSeen;
        // Mode 4: the CSV file is built here and written over the chosen
        // file at the end, so that an interrupted or failed exchange never
        // leaves a half-written file in place of a good one.
        bool CsvOpen { false };
        std::string CsvFileName;
        std::string CsvText;
        int CsvLines { 0 };
        std::string CsvError;
    };

    TVeskRequestList FPlanned;
    TExchangeRun FRun;
    bool FSucceeded { false };
    // The copy of the configuration a download fills while it runs.
    std::unique_ptr<TFileData> FDownload;
    bool FReplaced { false };
};

// The one exchange dialog of the program, created at start-up.
extern TfrmExchange* frmExchange;
