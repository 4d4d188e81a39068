#pragma once

#include "platform/core/object.h"
#include "protocol/vesk_frame.h"
#include "protocol/vesk_records.h"

#include <cstdint>
#include <functional>
#include <string>

// The results of the protocol component, one event per reply kind. Every
// event is raised with the poller as Sender and the controller entry's id
// as the second argument, and only when assigned. Records, requests and
// buffers passed to a handler are valid only during the call.
using TVeskRequestEvent = std::function<void(TObject* Sender, int Id, TVeskRequest* Request)>;
using TVeskReplyEvent = std::function<void(TObject* Sender, int Id, TVeskReply* Reply, bool& Handled)>;
using TVeskCommEvent = std::function<void(TObject* Sender, int Id, int State)>;
using TVeskEventEvent = std::function<void(TObject* Sender, int Id, int Index, const TVeskEvent& Event)>;
using TVeskRdrModesEvent = std::function<void(TObject* Sender, int Id, const TVeskRdrModes& Modes)>;
using TVeskCellEvent = std::function<void(TObject* Sender, int Id, int Index, const TVeskCellData& Cell)>;
using TVeskTimeEvent = std::function<void(TObject* Sender, int Id, TDateTime Time)>;
using TVeskHolidayEvent = std::function<void(TObject* Sender, int Id, int Index, int Flags, TDateTime Date)>;
using TVeskTimeZoneEvent = std::function<void(TObject* Sender, int Id, int Index, const TVeskTzData& Zone)>;
using TVeskRdrCfgEvent = std::function<void(TObject* Sender, int Id, int Reader, const TVeskRdrCfgData& Cfg)>;
using TVeskCfgEvent = std::function<void(TObject* Sender, int Id, const TVeskCfgData& Cfg)>;
using TVeskLinkEvent = std::function<void(TObject* Sender, int Id, int Index, const TVeskLinkData& Link)>;
using TVeskMemEvent = std::function<void(TObject* Sender, int Id, int Address, int Count, const uint8_t* Bytes)>;
using TVeskLocatEvent = std::function<void(TObject* Sender, int Id, int Value, int B)>;
using TVeskOkEvent = std::function<void(TObject* Sender, int Id, TVeskRequest* Request)>;
using TVeskErrorEvent = std::function<void(TObject* Sender, int Id, int Error, TVeskRequest* Request)>;
using TVeskStateExEvent = std::function<void(TObject* Sender, int Id, const TVeskStateEx& State)>;
using TVeskOperatorEvent = std::function<void(TObject* Sender, int Id, int Index, uint8_t Rights,
                                              const std::string& Name, const std::string& Password)>;

// The 18 handlers, shared by the poller and the protocol component.
struct TVeskEvents {
    TVeskRequestEvent OnRequest;    // before each request is sent
    TVeskReplyEvent OnReply;        // each paired reply; Handled stops the typed event
    TVeskCommEvent OnComm;          // link state of the entry: 1 up, 0 down
    TVeskEventEvent OnEvent;        // reply 18, once per event
    TVeskRdrModesEvent OnRdrModes;  // reply 3
    TVeskCellEvent OnCell;          // reply 4, once per cell
    TVeskTimeEvent OnTime;          // reply 5
    TVeskHolidayEvent OnHoliday;    // reply 6
    TVeskTimeZoneEvent OnTimeZone;  // reply 7
    TVeskRdrCfgEvent OnRdrCfg;      // reply 9
    TVeskCfgEvent OnCfg;            // reply 10
    TVeskLinkEvent OnLink;          // reply 11, once per link
    TVeskMemEvent OnMem;            // reply 12
    TVeskLocatEvent OnLocat;        // reply 14
    TVeskOkEvent OnOk;              // reply 0, with the request it answers
    TVeskErrorEvent OnError;        // reply 15, with the request it answers
    TVeskStateExEvent OnStateEx;    // reply 17
    TVeskOperatorEvent OnOperator;  // reply 24, credentials unmasked
};
