/*
 * Keeps a query and its answer one timer tick apart, with FCurrent remembering in between whose
 * answer is due. Judging an answer updates that module's entry in FState, and events are raised
 * from the differences. Handlers run in the middle of a tick, so the event helpers pass back a
 * bool that unwinds it, worked out from the shared FAlive flag and the FCommGeneration counter.
 * Line options are stored here and handed to the open communicator in place, while a port change
 * builds a new one.
 */
#include "devices/km_mon.h"

#include "devices/km_answer.h"
#include "devices/km_communicator.h"
#include "devices/mm_timer.h"
#include "platform/loop/event_loop.h"

#include <algorithm>

TKmMon::TKmMon(TComponent* AOwner)
    : TComponent(AOwner)
    , FTimer(new TMMTimer(this))
{
    FTimer->OnTimer = [this](TObject* sender) { MMTimerTick(sender); };
}

// The flag is cleared first, so a tick still on the stack, which holds its own reference to it,
// learns that the members are gone.
TKmMon::~TKmMon()
{
    *FAlive = false;
    SetActive(false);
}

void TKmMon::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (value) {
        ReOpenComm();
        FCurrent = -1;
        // With Online unknown, the first good answer raises a found event, and a module silent
        // from the start is still reported lost once. Mask is kept, so later channel events cover
        // just the differences from the last mask seen.
        for (TModuleState& s : FState) {
            s.Failed = 0;
            s.Online = -1;
        }
        FTimer->SetActive(true);
    } else {
        FTimer->SetActive(false);
        FComm.reset();
        ++FCommGeneration;
    }
}

void TKmMon::ReOpenComm()
{
    // Releasing the old communicator first closes its port before the new one opens; plain
    // assignment would build the new one while the old still existed.
    FComm.reset();
    ++FCommGeneration;
    // No query is out on the new port: its first tick has no answer to
    // hold against the module polled last.
    FCurrent = -1;
    FComm = std::make_unique<TCommunicator>(static_cast<int>(FComPort), FByteTimeOut, FRTSTimeOut,
        (FParams & KmBit(kmpAuto)) != 0, (FParams & KmBit(kmpHighRTS)) != 0, (FParams & KmBit(kmpHighDTR)) != 0,
        (FParams & KmBit(kmpCTSLoop)) != 0, (FParams & KmBit(kmpRealTimePriority)) != 0);
}

// The generation stays as it is, so a tick whose handler changes these options carries on and
// sends its next query with them.
void TKmMon::UpdateComm()
{
    if (!FComm)
        return;
    FComm->SetByteTimeOut(FByteTimeOut);
    FComm->SetRTSTimeOut(FRTSTimeOut);
    FComm->SetAuto((FParams & KmBit(kmpAuto)) != 0);
    FComm->SetHighRTS((FParams & KmBit(kmpHighRTS)) != 0);
    FComm->SetHighDTR((FParams & KmBit(kmpHighDTR)) != 0);
    FComm->SetCTSLoop((FParams & KmBit(kmpCTSLoop)) != 0);
    FComm->SetRealTime((FParams & KmBit(kmpRealTimePriority)) != 0);
}

void TKmMon::SetComPort(TKmComPort value)
{
    value = static_cast<TKmComPort>(std::clamp(static_cast<int>(value), static_cast<int>(kmCOM1),
        static_cast<int>(kmCOM4)));
    if (value == FComPort)
        return;
    FComPort = value;
    if (FActive)
        ReOpenComm();
}

void TKmMon::SetParams(TKmParams value)
{
    if (value == FParams)
        return;
    FParams = value;
    UpdateComm();
}

void TKmMon::SetByteTimeOut(unsigned value)
{
    if (value == FByteTimeOut)
        return;
    FByteTimeOut = value;
    UpdateComm();
}

void TKmMon::SetRTSTimeOut(unsigned value)
{
    if (value == FRTSTimeOut)
        return;
    FRTSTimeOut = value;
    UpdateComm();
}

unsigned TKmMon::GetInterval() const { return FTimer->GetInterval(); }

void TKmMon::SetInterval(unsigned value) { FTimer->SetInterval(std::clamp(value, MinInterval, TMMTimer::MaxInterval)); }

void TKmMon::SetAttemptCount(unsigned value) { FAttemptCount = std::clamp(value, MinAttemptCount, MaxAttemptCount); }

void TKmMon::SetChanelCount(unsigned value) { FChanelCount = std::clamp(value, MinChanelCount, MaxChanelCount); }

uint32_t TKmMon::GetChanelStatus(int module) const
{
    return module >= 0 && module < ModuleCount ? FState[static_cast<size_t>(module)].Mask : 0;
}

// A deselected module is no longer polled and its Online value goes stale, so the selection is
// tested as well.
bool TKmMon::GetModuleOnline(int module) const
{
    return module >= 0 && module < ModuleCount && (FModules & KmBit(module)) != 0
        && FState[static_cast<size_t>(module)].Online == 1;
}

std::string TKmMon::GetPortError() const { return FComm ? FComm->GetLastError() : std::string(); }

int TKmMon::IndexFromModule(TKmModule module) { return module >= kmmModule0 && module <= kmmModule7 ? module : -1; }

TKmModule TKmMon::ModuleFromIndex(int index)
{
    return index >= 0 && index < ModuleCount ? static_cast<TKmModule>(index) : kmmNoModule;
}

bool TKmMon::StillTicking(unsigned generation) const
{
    return FActive && FComm && FCommGeneration == generation;
}

void TKmMon::MMTimerTick(TObject*)
{
    // This copy keeps the flag readable after the monitor is freed; it has to be taken before a
    // handler can run.
    std::shared_ptr<bool> alive = FAlive;
    if (FComm) {
        unsigned generation = FCommGeneration;
        uint8_t answer[MaxAnswer];
        int count = MaxAnswer;
        FComm->GetAnswer(answer, count);
        bool going = Evaluate(answer, count);
        if (!*alive)
            return;
        if (going && StillTicking(generation)) {
            NextModule();
            if (FCurrent >= 0)
                FComm->Send(MakeKmQuery(FCurrent));
        }
    }
    // One-shot: the next tick counts from the end of this one.
    if (FActive)
        FTimer->SetActive(true);
}

void TKmMon::NextModule()
{
    // With no current module the search begins at module 0. With modules 0 and 5 selected (mask
    // 0x21), 0 moves on to 5, and 5 wraps through 6 and 7 to 0. The eighth step returns to the
    // starting module, so a single selected one is polled again.
    int index = FCurrent < 0 || FCurrent >= ModuleCount ? ModuleCount - 1 : FCurrent;
    for (int step = 0; step < ModuleCount; ++step) {
        index = (index + 1) % ModuleCount;
        if (FModules & KmBit(index)) {
            FCurrent = index;
            return;
        }
    }
    // No module is selected: no query goes out, so the next tick has no
    // answer to hold against any module.
    FCurrent = -1;
}

bool TKmMon::Evaluate(const uint8_t* bytes, int count)
{
    if (FCurrent < 0 || FCurrent >= ModuleCount)
        return true;
    int module = FCurrent;
    TKmAnswer answer = EvaluateKmAnswer(bytes, static_cast<size_t>(std::max(count, 0)), module);
    TModuleState& state = FState[static_cast<size_t>(module)];
    if (answer.Kind != TKmAnswerKind::Good) {
        // With FAttemptCount 10, ten failures in a row are counted quietly and the eleventh marks
        // the module lost. After that the Online test keeps further failures silent until a good
        // answer comes.
        if (state.Failed < FAttemptCount) {
            ++state.Failed;
            return true;
        }
        if (state.Online == 0)
            return true;
        state.Online = 0;
        return RaiseModule(module, 1, static_cast<int>(answer.Kind));
    }
    state.Failed = 0;
    if (state.Online != 1) {
        state.Online = 1;
        if (!RaiseModule(module, 2, 0))
            return false;
    }
    uint32_t old = state.Mask;
    uint32_t mask = answer.Mask;
    if (mask == old)
        return true;
    // Stored before the events, so a handler calling GetChanelStatus sees the new mask.
    state.Mask = mask;
    // ChanelCount is read afresh each round: a handler may change it.
    for (unsigned k = 1; k <= FChanelCount; ++k) {
        uint32_t bit = 1u << (k - 1);
        // Going from mask 0x5 to 0x6 gives a difference of 0x3: channel 1 raises code 2, channel 2
        // raises code 1, and channel 3, set in both, raises nothing.
        if (((old ^ mask) & bit) && !RaiseChanel(module, static_cast<int>(k), (mask & bit) ? 1 : 2))
            return false;
    }
    return true;
}

bool TKmMon::RaiseModule(int module, int code, int subCode)
{
    if (!OnModuleEvent)
        return true;
    std::shared_ptr<bool> alive = FAlive;
    unsigned generation = FCommGeneration;
    // A copy: a handler that frees the monitor frees its own closure too.
    TKmModuleEvent handler = OnModuleEvent;
    // An exception from the handler is shown and the poll goes on: escaping
    // the tick it would leave the timer unarmed and the bus unpolled.
    CallGuarded([&] { handler(this, module, code, subCode); });
    // The flag is tested first, because StillTicking reads members that no longer exist once the
    // monitor is freed.
    return *alive && StillTicking(generation);
}

bool TKmMon::RaiseChanel(int module, int chanel, int code)
{
    if (!OnChanelEvent)
        return true;
    std::shared_ptr<bool> alive = FAlive;
    unsigned generation = FCommGeneration;
    TKmChanelEvent handler = OnChanelEvent;
    CallGuarded([&] { handler(this, module, chanel, code); });
    return *alive && StillTicking(generation);
}
