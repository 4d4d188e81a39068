#pragma once

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/loop/thread_priority.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class TLoopCallPoster;
class THifWorker;
struct THifMailbox;

enum TComPort { cpCOM1, cpCOM2, cpCOM3, cpCOM4 };

// Raised for a command that cannot go to the device as it stands.
class EAswHifError : public Exception {
public:
    using Exception::Exception;
};

using THifEventEvent = std::function<void(TObject* Sender, TDateTime datetime, int evtype, int port, int unit,
    int parm1, int parm2, int sn, const std::string& comment)>;

// Talks to a device's host interface over a serial line ("COM1" to "COM4",
// 9600 baud, 8N1) with framed, acknowledged text messages. Commands queue
// here; while Active a worker thread owns the port, sends them one at a
// time until each is acknowledged, acknowledges what the device sends, and
// hands event messages, connection changes and repeated errors back to the
// event loop, where the handlers run in the order things happened.
//
// The worker works in passes: each looks at the port once and waits for
// input, briefly (10 microseconds asked; the system's timer makes it about
// 60) while it times an acknowledgement or a cut frame, up to 10 ms while
// the line is idle. Time-outs are counted in passes. Every 1,001 passes the
// worker takes the current settings and the queued commands; commands
// queued meanwhile are taken at the end of the current pass once the
// worker has sent all it had.
//
// Switching Active off, or destroying the component, ends the worker and
// waits for it (a main-thread step it was waiting for is cancelled); a
// handler may do either. Notifications already on their way are still
// delivered after Active is off, but not after the component is gone.
class TAswHif final : public TComponent {
public:
    static constexpr int MinTimeout = 100;
    static constexpr int MaxTimeout = 1000000;
    static constexpr int MinRepeats = 3;
    static constexpr int MaxRepeatsLimit = 100;
    static constexpr int MinQueueLimit = 1;
    static constexpr int MaxQueueLimit = 250;
    // Passes between two looks at the component's queue and settings.
    static constexpr int PassesPerRound = 1001;

    explicit TAswHif(TComponent* AOwner);
    ~TAswHif() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    bool GetOnline() const { return FOnline; }
    void SetOnline(bool value) { FOnline = value; }
    // Active and fewer queued commands than QueueLimit.
    bool GetReady() const;
    TComPort GetComPort() const { return FComPort; }
    void SetComPort(TComPort port) { FComPort = port; }
    int GetAnswTimeout() const { return FAnswTimeout; }
    void SetAnswTimeout(int passes);
    int GetICTimeout() const { return FICTimeout; }
    void SetICTimeout(int passes);
    int GetMaxRepeats() const { return FMaxRepeats; }
    void SetMaxRepeats(int n);
    int GetQueueLimit() const { return FQueueLimit; }
    void SetQueueLimit(int n);
    TThreadPriority GetPriority() const { return FPriority; }
    // Values above tpNormal are stored as tpNormal.
    void SetPriority(TThreadPriority priority);

    // Commands waiting here for the worker to take them, as the bytes that
    // go on the line.
    int GetQueueCount() const { return static_cast<int>(FQueue.size()); }
    const std::deque<std::string>& GetQueue() const { return FQueue; }

    // Queues a command text (UTF-8; it travels in Windows-1251). Raises
    // EAswHifError for an empty text or one holding a zero byte, STX, ETX or
    // ETB: it would break the framing and, retried for ever, block the
    // queue. No limit is enforced here; callers look at Ready.
    void SendCommand(const std::string& text);
    // Adds or modifies a record: arguments 1 to 31 in the device's order.
    // The strings are upper-cased; EAswHifError names the argument when a
    // string holds "|" or a control character, which would shift the fields.
    void AddModify(int a1, int a2, int a3, const std::string& s4, const std::string& s5, const std::string& s6,
        int a7, int a8, int a9, int a10, int a11, TDateTime d12, TDateTime d13, bool b14, bool b15,
        const std::string& s16, const std::string& s17, const std::string& s18, const std::string& s19,
        const std::string& s20, const std::string& s21, const std::string& s22, const std::string& s23,
        const std::string& s24, const std::string& s25, const std::string& s26, const std::string& s27,
        const std::string& s28, const std::string& s29, const std::string& s30, const std::string& s31);
    void Delete(int number);

    // The main-thread steps of the worker, open for a host that feeds the
    // component itself. An event with sn not above the highest delivered is
    // a repeat and is dropped.
    void ProcessEvent(TDateTime datetime, int evtype, int port, int unit, int parm1, int parm2, int sn,
        const std::string& comment);
    void ProcessConnect(bool online);
    void ProcessError(bool receiving);
    int GetLastSn() const { return FLastSn; }
    // Why the port could not be opened or was lost; empty once it is open.
    const std::string& GetLastError() const { return FLastError; }

    THifEventEvent OnEvent;
    TNotifyEvent OnRecvError;
    TNotifyEvent OnSendError;
    TNotifyEvent OnReconnect;
    TNotifyEvent OnDisconnect;

private:
    friend class THifWorker;

    // The worker's look at the component: its commands when it has none
    // left, and the settings.
    struct TRound {
        std::deque<std::string> Commands;
        int AnswTimeout, ICTimeout, MaxRepeats;
        TThreadPriority Priority;
        TComPort ComPort;
    };
    TRound CopyData(bool workerQueueEmpty);
    void StartWorker();
    void StopWorker();
    // Delivers the notifications the worker left in the mailbox.
    void Deliver();

    bool FActive { false };
    bool FOnline { true };
    TComPort FComPort { cpCOM2 };
    int FAnswTimeout { 500000 };
    int FICTimeout { 50000 };
    int FMaxRepeats { 4 };
    int FQueueLimit { 128 };
    TThreadPriority FPriority { tpLower };
    int FLastSn { 0 };
    std::string FLastError;
    // Commands as Windows-1251 bytes.
    std::deque<std::string> FQueue;
    std::unique_ptr<TLoopCallPoster> FPoster;
    std::shared_ptr<THifMailbox> FMailbox;
    std::shared_ptr<bool> FAlive;
    std::unique_ptr<THifWorker> FWorker;
};
