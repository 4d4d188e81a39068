#include "devices/aswhif.h"

#include "devices/aswhif_frame.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/loop/loop_call.h"
#include "platform/loop/thread_priority.h"
#include "platform/serial/serial_device.h"
#include "platform/serial/serial_port_map.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

// Notifications from the worker, run on the loop's thread in order.
struct THifMailbox {
    std::mutex Mutex;
    std::deque<std::function<void(TAswHif&)>> Items;
};

namespace {

// How long one pass waits for input: briefly while a time-out is being
// counted, longer while nothing is (the line is idle and the worker
// sleeps).
constexpr int ShortWaitUs = 10;
constexpr int IdleWaitUs = 10000;

// Milliseconds a frame takes at 9600 baud (ten bits a byte), with room for
// a slow driver.
int LineTimeMs(size_t bytes)
{
    return static_cast<int>(bytes * 10 * 1000 / 9600) + 100;
}

}

// The worker thread: owns the port, its own command queue and the receive
// buffer. It touches the component only inside CopyData, which runs on the
// loop's thread while the worker waits, and through the mailbox.
class THifWorker final : public THifReceiverSink {
public:
    THifWorker(TAswHif& owner, TLoopCallPoster& ownerPoster, std::shared_ptr<THifMailbox> mailbox)
        : FOwner(owner)
        , FOwnerPoster(ownerPoster)
        , FMailbox(std::move(mailbox))
        , FReceiver(*this)
    {
        // The first round is taken here, on the loop's thread: commands
        // queued before activation go out at once.
        TAswHif::TRound round = owner.CopyData(true);
        FQueue = std::move(round.Commands);
        TakeSettings(round);
    }
    ~THifWorker() override { Stop(); }

    void Start()
    {
        FThread = std::thread([this] { Execute(); });
    }
    // Ends the worker and waits for it. The round step it may wait for is
    // cancelled; no other call of the worker waits on the loop.
    void Stop()
    {
        FTerminated = true;
        FRoundPoster.Shutdown();
        if (FThread.joinable())
            FThread.join();
    }
    // New commands wait in the component: the worker takes them at the end
    // of its current pass once its own queue is empty, not a whole round
    // later.
    void Wake() { FWake = true; }
    // After Stop: the commands the worker had taken and not got
    // acknowledged.
    std::deque<std::string> TakeCommands() { return std::move(FQueue); }

    void SendReply(uint8_t reply) override { WriteBytes(reinterpret_cast<const char*>(&reply), 1); }
    void GoodFrame(std::string_view text) override
    {
        Connected(true);
        if (!text.empty() && text[0] == 'E') {
            THifEvent e = HifDecodeEvent(text);
            Notify([e](TAswHif& h) {
                h.ProcessEvent(e.DateTime, e.EvType, e.Port, e.Unit, e.Parm1, e.Parm2, e.Sn, e.Comment);
            });
        }
    }
    void RecvError() override
    {
        Notify([](TAswHif& h) { h.ProcessError(true); });
    }

private:
    void Execute()
    {
        SetCurrentThreadPriority(FPriority);
        InitComm();
        FAwaiting = false;
        FConnected = true;
        FNaks = 0;
        FPasses = 0;
        FReceiver.ResetCounts();
        while (!FTerminated) {
            for (int i = 0; i < TAswHif::PassesPerRound && !FTerminated; ++i) {
                if (FQueue.empty() && FWake.exchange(false))
                    break;
                if (FAwaiting)
                    ProcessSend();
                else
                    ProcessReceive();
            }
            if (!FTerminated)
                CopyData();
        }
        DoneComm();
    }

    void CopyData()
    {
        TAswHif::TRound round;
        bool empty = FQueue.empty();
        if (!FRoundPoster.Call([&] { round = FOwner.CopyData(empty); }))
            return;
        for (auto& c : round.Commands)
            FQueue.push_back(std::move(c));
        TComPort before = FComPort;
        TThreadPriority priority = FPriority;
        TakeSettings(round);
        if (FPriority != priority)
            SetCurrentThreadPriority(FPriority);
        if (FComPort != before)
            DoneComm();
        // A port that could not be opened, or was lost, is tried again.
        if (!FPort)
            InitComm();
    }

    void TakeSettings(const TAswHif::TRound& round)
    {
        FAnswTimeout = round.AnswTimeout;
        FICTimeout = round.ICTimeout;
        FMaxRepeats = round.MaxRepeats;
        FReceiver.SetMaxRepeats(round.MaxRepeats);
        FPriority = round.Priority;
        FComPort = round.ComPort;
    }

    void ProcessReceive()
    {
        if (InQue() > 0) {
            FPasses = 0;
            ReadInQue();
            FReceiver.HandleAcc(false);
            return;
        }
        if (FReceiver.Empty()) {
            if (!FQueue.empty()) {
                // The NAK count runs across the resends of one command (it
                // restarts with the next): reset here it could never pass
                // MaxRepeats.
                SendReq(FQueue.front());
                FPasses = 0;
                FAwaiting = true;
                return;
            }
            Wait(IdleWaitUs);
            return;
        }
        if (Wait(ShortWaitUs))
            return;
        if (++FPasses > FICTimeout) {
            FPasses = 0;
            FReceiver.HandleAcc(true);
        }
    }

    void ProcessSend()
    {
        if (InQue() == 0) {
            if (Wait(ShortWaitUs))
                return;
            if (++FPasses > FAnswTimeout) {
                // The command stays first and goes again.
                FAwaiting = false;
                FPasses = 0;
                Connected(false);
            }
            return;
        }
        FAwaiting = false;
        FPasses = 0;
        ReadInQue();
        const auto& buffer = FReceiver.Buffer();
        if (!buffer.empty() && buffer[0] == HifAck) {
            FReceiver.EraseFront(1);
            FNaks = 0;
            if (!FQueue.empty())
                FQueue.pop_front();
            Connected(true);
        } else if (!buffer.empty() && buffer[0] == HifNak) {
            FReceiver.EraseFront(1);
            Connected(true);
            if (++FNaks > FMaxRepeats) {
                FNaks = 0;
                Notify([](TAswHif& h) { h.ProcessError(false); });
            }
        }
        // A frame that came with or instead of the acknowledgement is
        // handled now rather than after the line goes quiet.
        if (!FReceiver.Empty())
            FReceiver.HandleAcc(false);
    }

    void Connected(bool online)
    {
        if (FConnected == online)
            return;
        FConnected = online;
        Notify([online](TAswHif& h) { h.ProcessConnect(online); });
    }

    void Notify(std::function<void(TAswHif&)> item)
    {
        bool first;
        {
            std::lock_guard lock(FMailbox->Mutex);
            first = FMailbox->Items.empty();
            FMailbox->Items.push_back(std::move(item));
        }
        if (first) {
            TAswHif* owner = &FOwner;
            FOwnerPoster.Post([owner] { owner->Deliver(); });
        }
    }

    // Tells the component why the port is closed, or that it is open; only
    // a change, as a port that stays missing is tried again every round.
    void ReportPort(const std::string& error)
    {
        if (FReported && error == FPortError)
            return;
        FReported = true;
        FPortError = error;
        Notify([error](TAswHif& h) { h.FLastError = error; });
    }

    void InitComm()
    {
        std::string path = SerialDeviceName(static_cast<int>(FComPort) + 1);
        std::string error;
        std::unique_ptr<TSerialPort> port = SerialService().Open(path, error);
        if (!port) {
            ReportPort(error);
            return;
        }
        TSerialState state;
        state.BaudRate = 9600;
        state.ByteSize = 8;
        state.Parity = TSerialParity::None;
        state.StopBits = TSerialStopBits::One;
        if (!port->SetState(state)) {
            // The port closes here, at once.
            ReportPort(port->GetLastError());
            return;
        }
        // The modem lines stay low; a device without them (a
        // pseudo-terminal) refuses, which does not matter here.
        port->SetDTR(false);
        port->SetRTS(false);
        port->Purge(true, true);
        FPort = std::move(port);
        ReportPort("");
    }

    void DoneComm()
    {
        if (!FPort)
            return;
        FPort->Purge(true, true);
        FPort.reset();
    }

    void LostPort()
    {
        ReportPort(FPort->GetLastError());
        FPort.reset();
    }

    int InQue() const { return FPort ? FPort->InQueue() : 0; }

    // Waits one pass for input; true when input is waiting.
    bool Wait(int us)
    {
        if (FPort)
            return FPort->WaitInput(us);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return false;
    }

    void ReadInQue()
    {
        uint8_t chunk[4096];
        int want = std::min<int>(FReceiver.Room(), static_cast<int>(sizeof chunk));
        if (want <= 0 || !FPort)
            return;
        int n = FPort->Read(chunk, want, 0, 0);
        if (n < 0) {
            LostPort();
            return;
        }
        FReceiver.Append(chunk, n);
    }

    void WriteBytes(const char* bytes, size_t count)
    {
        if (!FPort)
            return;
        if (FPort->Write(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(count), LineTimeMs(count)) < 0)
            LostPort();
    }

    void SendReq(const std::string& text)
    {
        std::string frame = HifFrame(text);
        WriteBytes(frame.data(), frame.size());
        // The acknowledgement is timed from when the frame has left.
        if (FPort)
            FPort->WaitTransmitterEmpty(LineTimeMs(frame.size()));
    }

    TAswHif& FOwner;
    TLoopCallPoster& FOwnerPoster;
    std::shared_ptr<THifMailbox> FMailbox;
    TLoopCallPoster FRoundPoster;
    std::atomic<bool> FTerminated { false };
    std::atomic<bool> FWake { false };
    std::thread FThread;

    int FAnswTimeout { 0 };
    int FICTimeout { 0 };
    int FMaxRepeats { 0 };
    TThreadPriority FPriority { tpLower };
    TComPort FComPort { cpCOM2 };
    std::unique_ptr<TSerialPort> FPort;
    std::string FPortError;
    bool FReported { false };
    bool FAwaiting { false };
    bool FConnected { true };
    int FNaks { 0 };
    int FPasses { 0 };
    std::deque<std::string> FQueue;
    THifReceiver FReceiver;
};

TAswHif::TAswHif(TComponent* AOwner)
    : TComponent(AOwner)
    , FPoster(std::make_unique<TLoopCallPoster>())
    , FMailbox(std::make_shared<THifMailbox>())
    , FAlive(std::make_shared<bool>(true))
{
}

TAswHif::~TAswHif()
{
    StopWorker();
    *FAlive = false;
    FPoster->Shutdown();
}

void TAswHif::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (value)
        StartWorker();
    else
        StopWorker();
}

void TAswHif::StartWorker()
{
    FOnline = true;
    FWorker = std::make_unique<THifWorker>(*this, *FPoster, FMailbox);
    FWorker->Start();
}

void TAswHif::StopWorker()
{
    if (!FWorker)
        return;
    FWorker->Stop();
    // Commands the worker had taken and the device had not acknowledged go
    // back to the head of the queue: none is lost by switching off.
    std::deque<std::string> left = FWorker->TakeCommands();
    FQueue.insert(FQueue.begin(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
    FWorker.reset();
}

void TAswHif::Deliver()
{
    auto alive = FAlive;
    auto mailbox = FMailbox;
    for (;;) {
        std::function<void(TAswHif&)> item;
        {
            std::lock_guard lock(mailbox->Mutex);
            if (mailbox->Items.empty())
                return;
            item = std::move(mailbox->Items.front());
            mailbox->Items.pop_front();
        }
        item(*this);
        // A handler may have freed the component.
        if (!*alive)
            return;
    }
}

TAswHif::TRound TAswHif::CopyData(bool workerQueueEmpty)
{
    TRound round { {}, FAnswTimeout, FICTimeout, FMaxRepeats, FPriority, FComPort };
    if (workerQueueEmpty && !FQueue.empty())
        round.Commands.swap(FQueue);
    return round;
}

bool TAswHif::GetReady() const
{
    return FActive && static_cast<int>(FQueue.size()) < FQueueLimit;
}

void TAswHif::SetAnswTimeout(int passes)
{
    FAnswTimeout = std::clamp(passes, MinTimeout, MaxTimeout);
}

void TAswHif::SetICTimeout(int passes)
{
    FICTimeout = std::clamp(passes, MinTimeout, MaxTimeout);
}

void TAswHif::SetMaxRepeats(int n)
{
    FMaxRepeats = std::clamp(n, MinRepeats, MaxRepeatsLimit);
}

void TAswHif::SetQueueLimit(int n)
{
    FQueueLimit = std::clamp(n, MinQueueLimit, MaxQueueLimit);
}

void TAswHif::SetPriority(TThreadPriority priority)
{
    FPriority = std::min(priority, tpNormal);
}

void TAswHif::SendCommand(const std::string& text)
{
    std::string bytes = Utf8ToCp1251(text);
    if (bytes.empty())
        throw EAswHifError("The command is empty");
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        if (b == 0 || b == HifStx || b == HifEtx || b == HifEtb) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", b);
            throw EAswHifError(std::string("The command holds the control byte ") + code
                + ", which would break its frame");
        }
    }
    FQueue.push_back(std::move(bytes));
    if (FWorker)
        FWorker->Wake();
}

namespace {

std::string CheckedUpper(const std::string& value, int argument)
{
    for (char ch : value) {
        if (ch == '|' || static_cast<uint8_t>(ch) < 0x20)
            throw EAswHifError("AddModify: argument " + std::to_string(argument) + " holds "
                + (ch == '|' ? std::string("\"|\", which separates the fields") : std::string("a control character")));
    }
    return AnsiUpperCase(value);
}

std::string DateText(TDateTime date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    return text;
}

std::string BlankForZero(int value)
{
    return value == 0 ? std::string(" ") : std::to_string(value);
}

}

void TAswHif::AddModify(int a1, int a2, int a3, const std::string& s4, const std::string& s5, const std::string& s6,
    int a7, int a8, int a9, int a10, int a11, TDateTime d12, TDateTime d13, bool b14, bool b15,
    const std::string& s16, const std::string& s17, const std::string& s18, const std::string& s19,
    const std::string& s20, const std::string& s21, const std::string& s22, const std::string& s23,
    const std::string& s24, const std::string& s25, const std::string& s26, const std::string& s27,
    const std::string& s28, const std::string& s29, const std::string& s30, const std::string& s31)
{
    const std::string* tail[] = { &s16, &s17, &s18, &s19, &s20, &s21, &s22, &s23, &s24, &s25, &s26, &s27, &s28,
        &s29, &s30, &s31 };
    std::string t = "A" + std::to_string(a1) + "|" + std::to_string(a2) + "|" + BlankForZero(a3) + "|";
    t += CheckedUpper(s4, 4) + " " + CheckedUpper(s5, 5) + " " + CheckedUpper(s6, 6) + "|";
    t += std::to_string(a7) + "|" + BlankForZero(a8) + "|";
    t += std::to_string(a9) + "|" + std::to_string(a10) + "|" + std::to_string(a11) + "|";
    // A record without an end date runs to the device's last day.
    t += DateText(d12) + "|" + (d13 == 0 ? std::string("20321108") : DateText(d13)) + "|";
    t += std::string(b14 ? "Y" : "N") + "|" + (b15 ? "Y" : "N");
    for (int i = 0; i < 16; ++i)
        t += "|" + CheckedUpper(*tail[i], 16 + i);
    SendCommand(t);
}

void TAswHif::Delete(int number)
{
    SendCommand("D" + std::to_string(number));
}

void TAswHif::ProcessEvent(TDateTime datetime, int evtype, int port, int unit, int parm1, int parm2, int sn,
    const std::string& comment)
{
    if (sn <= FLastSn)
        return;
    FLastSn = sn;
    // From a copy: the handler may free the component and with it OnEvent.
    if (THifEventEvent handler = OnEvent)
        handler(this, datetime, evtype, port, unit, parm1, parm2, sn, comment);
}

void TAswHif::ProcessConnect(bool online)
{
    FOnline = online;
    if (TNotifyEvent handler = online ? OnReconnect : OnDisconnect)
        handler(this);
}

void TAswHif::ProcessError(bool receiving)
{
    if (TNotifyEvent handler = receiving ? OnRecvError : OnSendError)
        handler(this);
}
