#pragma once

#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/loop/event_loop.h"
#include "protocol/vesk_events.h"

#include <cstdint>
#include <memory>
#include <string>

class TFileData;
class TFormTranslate;
class TIVeskhttp;
class TTimer;
class TVeskList;
class TVeskListItem;

// Events fetched per request.
constexpr int ExchangeEventBatch = 20;

// How a run with the controller ended, as its status line says.
enum class TRunEnd { Done, Interrupted, NoLink };

// What a run came to, for the one decision of its end.
struct TRunFacts {
    bool Online { false };      // the link came up
    bool Aborted { false };     // the user, a lost link or a refused login ended it
    int Failed { 0 };           // commands not carried out
    uint32_t Missing { 0 };     // events asked for that never came
    bool WriteFailed { false }; // what was received could not be kept
};

// Done only when everything asked for was carried out and kept.
constexpr TRunEnd DecideRunEnd(const TRunFacts& f)
{
    if (!f.Online)
        return TRunEnd::NoLink;
    if (f.Aborted || f.Failed > 0 || f.Missing > 0 || f.WriteFailed)
        return TRunEnd::Interrupted;
    return TRunEnd::Done;
}

// A modal window that talks to the controller through a protocol component
// of its own with one controller entry: the exchange dialog and card
// enrolment. It owns the entry's list, the component, the poll timer that
// ticks it and the timer that counts down the wait for the link, and does
// what both windows do with them: start the link and wait for it, show its
// state, stop on a refused login, stop and drop the queued commands when
// the window closes. A window built on it creates its controls, calls
// CreateLinkTimers and CreateLinkComponent where those go among them,
// FinishCreate and then AttachLink; its destructor calls ReleaseLink while
// its handlers can still run.
class TControllerLinkForm : public TForm {
public:
    ~TControllerLinkForm() override;

    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void bCloseClick(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void TimerConnectTimer(TObject* Sender);

    void iVESKComm(TObject* Sender, int Id, int State);
    virtual void iVESKEvent(TObject* Sender, int Id, int Index, const TVeskEvent& Event) = 0;
    virtual void iVESKRdrModes(TObject* Sender, int Id, const TVeskRdrModes& Modes) = 0;
    virtual void iVESKError(TObject* Sender, int Id, int Error, TVeskRequest* Request) = 0;
    virtual void iVESKStateEx(TObject* Sender, int Id, const TVeskStateEx& State) = 0;

    TLabel* lCaption { nullptr };
    TLabel* lOnline { nullptr };
    TTimer* Timer { nullptr };
    TTimer* TimerConnect { nullptr };
    TFormTranslate* frmTranslate { nullptr };
    TIVeskhttp* iVESK { nullptr };

    bool FAborted { false };
    uint8_t FConnectCountdown { 0 };
    std::string FLoginName;
    std::string FLoginPassword;

protected:
    // The longest a waiting loop blocks without an event: the poll timer's
    // period, the connect countdown's second being an event of its own.
    int TickWaitMs() const;
    static constexpr int ConnectSeconds = 6;

    // Texts of section frmExchange that both windows show.
    static constexpr const char* DefLinkState = "Связь с контроллером:";
    static constexpr const char* DefOnline = "установлена";
    static constexpr const char* DefOffline = "отсутствует";
    static constexpr const char* DefWaiting = "Ожидание соединения с контроллером";
    static constexpr const char* DefConnected = "Связь с контроллером установлена";
    static constexpr const char* DefQueueing = "Создание запросов к контроллеру";
    static constexpr const char* DefExchanging = "Обмен с контроллером";
    static constexpr const char* DefDone = "Обмен с контроллером успешно завершен";
    static constexpr const char* DefInterrupted = "Обмен с контроллером прерван";
    static constexpr const char* DefNoLink = "Нет связи с контроллером";
    static constexpr const char* DefLoginRefused = "Пара пароль и логин не совпали!";
    static constexpr const char* DefNoRights = "Недостаточно прав для выполнения операции!";
    // The program's own: the local end of the link could not be opened.
    static constexpr const char* DefPortFailed = "Не удалось открыть локальный порт UDP %s: %s";
    // The serial port's device could not be opened: the port, the device
    // it stands for and the system's reason.
    static constexpr const char* DefSerialFailed = "Не удалось открыть порт COM%d (%s): %s";

    // data null: the program's configuration (FileData).
    TControllerLinkForm(TComponent* AOwner, TFileData* data);

    // The button that starts a run: enabled again when a run ends or the
    // window closes.
    virtual TButton* StartButton() const = 0;
    // Each second of the wait for the link.
    virtual void ConnectSecondPassed() {}
    // The component was switched on; the wait for the link follows.
    virtual void LinkActivated() {}

    // A fixed-size window in the middle of the main one.
    void SetDialogFrame(const char* caption, int width, int height);
    // A label at the left edge, empty, and a button, in this window.
    TLabel* AddLabel(const char* name, int top, int width);
    TButton* AddButton(const char* name, const char* caption, int left, int top, int width);
    void CreateLinkTimers();
    // The component, with the handlers both windows have; OnCloseQuery too.
    void CreateLinkComponent();
    // The list with its one entry from the stored link settings.
    void AttachLink();
    // The component switched off and emptied, the timers stopped.
    void ReleaseLink();

    TVeskListItem* Entry() const;
    std::string LinkText(int key, const char* def);
    void ShowText(TLabel* label, const std::string& text);
    static std::string AppTitle();

    // A run starts: the link not yet known, nothing aborted, the start
    // button disabled.
    void BeginLinkRun();
    // The run's first step, shared by both windows: the component switched
    // on and the link waited for, with the waiting text shown. True when
    // the link is up.
    bool ConnectLink(TVeskListItem* entry);
    // The status line's text for how a run ended.
    std::string RunEndText(TRunEnd end);
    // Hands the login to an HTTP entry, switches the component on and ticks
    // it once.
    void ActivateLink(TVeskListItem* entry);
    // Waits on events, without spinning, until the link is reported, the
    // run is aborted or the countdown runs out; not at all when the
    // transport could not be opened.
    void WaitForLink();
    // Why the link did not come up, for the status line: a local port or a
    // serial device that could not be opened (which, and the system's
    // reason), else that the controller did not answer.
    std::string NoLinkText();
    // Switches the component off (which reports the link down) and makes
    // the window ready for the next run.
    void EndLinkRun();
    // A refused login or missing rights ends the run: true when Error was
    // one of them.
    bool LinkRefused(int Error);

    // Waits in the event loop while go() holds and the run is not aborted:
    // each pass blocks until the next event (a click, a repaint, a reply)
    // or the next tick of the poll timer, whichever comes first, so the
    // window answers at once and the poll period works as set. go() is
    // checked again after every batch of events handled.
    template<typename F>
    void PumpWhile(F go)
    {
        while (!FAborted && go())
            WaitForEvents(TickWaitMs());
    }

    // What the component last said of the link in this run. Changes only
    // through ForgetLink (a run starts) and LinkReported (the component's
    // report), so every transition is in those two.
    enum class TLinkReport : uint8_t { NotYetKnown, Down, Up };
    void ForgetLink() { FLinkReport = TLinkReport::NotYetKnown; }
    void LinkReported(bool up);
    bool LinkKnown() const { return FLinkReport != TLinkReport::NotYetKnown; }
    bool LinkUp() const { return FLinkReport == TLinkReport::Up; }

    TFileData* FData { nullptr };
    std::unique_ptr<TVeskList> FList;
    bool FRunning { false };
    bool FInTick { false };

private:
    TLinkReport FLinkReport { TLinkReport::NotYetKnown };
};
