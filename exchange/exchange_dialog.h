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

    uint32_t FEventsRemaining { 0 };
    bool FStateSeen { false };
    uint8_t FMode { xmNone };

    // What the last exchange came to, for the main window and the tests:
    // commands the controller refused or that were dropped after a wrong
    // reply, and events asked for that never arrived.
    int GetFailedCommands() const { return FFailed + FSkipped; }
    uint32_t GetMissingEvents() const { return FEventsRemaining; }
    bool GetSucceeded() const { return FSucceeded; }

protected:
    TButton* StartButton() const override { return bBegin; }
    void ConnectSecondPassed() override;

private:
    void CreateControls();
    void WireComponent();
    std::string Global(const char* key, const char* def);
    void StepProgress();
    // No command of this exchange is waiting or in flight: the queues are
    // empty and what is in flight, if anything, is an idle poll.
    bool Settled() const;
    // An upload's requests, built before the link starts; false when the
    // user declines an upload over HTTP that would lock the login in use
    // out of the controller.
    bool PlanUpload();
    void QueueModeRequests(TVeskListItem& entry);
    void QueueEventBatches(TVeskListItem& entry, uint16_t first, uint32_t count);
    bool OpenCsv();
    void FinishCsv(bool noEvents);
    void EndExchange();

    TVeskRequestList FPlanned;
    bool FSucceeded { false };
    int FFailed { 0 };
    int FSkipped { 0 };
    // The events asked for: indexes First up to First + count, wrapping at
    // 65536, each stored once.
    uint16_t FEventFirst { 0 };
    uint32_t FEventCount { 0 };
    std::vector<bool> FEventSeen;
    // Mode 4: the CSV file is built here and written over the chosen file
    // at the end, so that an interrupted or failed exchange never leaves a
    // half-written file in place of a good one.
    bool FCsvOpen { false };
    std::string FCsvFileName;
    std::string FCsvText;
    int FCsvLines { 0 };
    std::string FCsvError;
};

// The one exchange dialog of the program, created at start-up.
extern TfrmExchange* frmExchange;
