#pragma once

#include "platform/core/component.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCommunicator;
class TMMTimer;

enum TKmComPort { kmCOM1, kmCOM2, kmCOM3, kmCOM4 };
// A set of these is one byte, bit n for element n.
enum TKmParam { kmpAuto, kmpHighRTS, kmpHighDTR, kmpCTSLoop, kmpRealTimePriority };
using TKmParams = uint8_t;
enum TKmModule { kmmModule0, kmmModule1, kmmModule2, kmmModule3, kmmModule4, kmmModule5, kmmModule6, kmmModule7,
    kmmNoModule };
using TKmModules = uint8_t;

constexpr uint8_t KmBit(int element) { return static_cast<uint8_t>(1u << element); }

// EvCode 1: the module is lost (EvSubCode: the error kind 1 to 4 of the
// last poll); EvCode 2: found (EvSubCode 0).
using TKmModuleEvent = std::function<void(TObject* Sender, int ModuleIndex, int EvCode, int EvSubCode)>;
// ChanelIndex 1 to ChanelCount; EvCode 1: the channel's bit became set, 2:
// it became clear.
using TKmChanelEvent = std::function<void(TObject* Sender, int ModuleIndex, int ChanelIndex, int EvCode)>;

// Polls up to eight input modules on a shared serial bus and reports which
// answer and which of their channels change. Each tick of its timer reads
// the answer to the previous query, evaluates it, moves on to the next
// selected module and sends that one a query; the timer is armed again only
// after the tick, so a slow line never piles ticks up. All of it runs in
// the main thread; the line's waits are bounded (TCommunicator).
//
// A handler may switch the monitor off, change its port or line options or
// free it: the tick stops as soon as it finds the monitor freed, off, or
// on another communicator.
class TKmMon final : public TComponent {
public:
    static constexpr int ModuleCount = 8;
    static constexpr unsigned MinInterval = 20;
    static constexpr unsigned MinAttemptCount = 2;
    static constexpr unsigned MaxAttemptCount = 100;
    static constexpr unsigned MinChanelCount = 1;
    static constexpr unsigned MaxChanelCount = 32;
    // Answer bytes taken in one tick.
    static constexpr int MaxAnswer = 1024;

    explicit TKmMon(TComponent* AOwner);
    ~TKmMon() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    TKmComPort GetComPort() const { return FComPort; }
    void SetComPort(TKmComPort value);
    TKmParams GetParams() const { return FParams; }
    void SetParams(TKmParams value);
    TKmModules GetModules() const { return FModules; }
    void SetModules(TKmModules value) { FModules = value; }
    // Status passes after the transmitter has emptied, before the line is
    // turned round.
    unsigned GetByteTimeOut() const { return FByteTimeOut; }
    void SetByteTimeOut(unsigned value);
    // Status passes after switching to transmit, before the first byte.
    unsigned GetRTSTimeOut() const { return FRTSTimeOut; }
    void SetRTSTimeOut(unsigned value);
    // Milliseconds between polls, 20 or more.
    unsigned GetInterval() const;
    void SetInterval(unsigned value);
    // Failed polls tolerated before a module counts as lost (2 to 100).
    unsigned GetAttemptCount() const { return FAttemptCount; }
    void SetAttemptCount(unsigned value);
    // Channels reported per module (1 to 32).
    unsigned GetChanelCount() const { return FChanelCount; }
    void SetChanelCount(unsigned value);
    // The last channel mask of module (0 outside 0 to 7).
    uint32_t GetChanelStatus(int module) const;
    // Whether module answers and is selected.
    bool GetModuleOnline(int module) const;
    // Why the port could not be opened or used, while active; empty when it
    // could.
    std::string GetPortError() const;

    static int IndexFromModule(TKmModule module);
    static TKmModule ModuleFromIndex(int index);

    TKmModuleEvent OnModuleEvent;
    TKmChanelEvent OnChanelEvent;

private:
    struct TModuleState {
        unsigned Failed { 0 };
        int Online { -1 };  // -1 unknown, 0 lost, 1 answering
        uint32_t Mask { 0 };
    };

    void MMTimerTick(TObject* Sender);
    void ReOpenComm();
    void UpdateComm();
    // Each returns false when a handler ended the tick.
    bool Evaluate(const uint8_t* bytes, int count);
    bool RaiseModule(int module, int code, int subCode);
    bool RaiseChanel(int module, int chanel, int code);
    // Still on, on the communicator the tick began with (the monitor known
    // to be alive).
    bool StillTicking(unsigned generation) const;
    void NextModule();

    TMMTimer* FTimer { nullptr };
    std::unique_ptr<TCommunicator> FComm;
    // Counts communicators made, so a tick knows when a handler replaced its own.
    unsigned FCommGeneration { 0 };
    std::shared_ptr<bool> FAlive { std::make_shared<bool>(true) };
    std::array<TModuleState, ModuleCount> FState {};
    int FCurrent { -1 };
    bool FActive { false };
    TKmComPort FComPort { kmCOM2 };
    TKmParams FParams { KmBit(kmpAuto) | KmBit(kmpRealTimePriority) };
    TKmModules FModules { KmBit(kmmModule0) };
    unsigned FByteTimeOut { 200 };
    unsigned FRTSTimeOut { 200 };
    unsigned FAttemptCount { 10 };
    unsigned FChanelCount { 16 };
};
