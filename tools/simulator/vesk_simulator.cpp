/*
 * Joins the controller, the injected faults, the transports and the reactor under one recursive
 * lock. A transport passes a decoded frame to Answer, which logs it, picks a matching fault, asks
 * the controller for its answer and returns the bytes to deliver with their delays; Schedule then
 * sends them, delays them or holds them until ReleaseHeld. Reactor callbacks run under the lock
 * and the outside calls take it themselves, so Answer, Match and Schedule rely on it being held
 * already.
 */
#include "tools/simulator/vesk_simulator.h"

#include "platform/core/exception.h"
#include "platform/loop/event_loop.h"
#include "tools/simulator/sim_reactor.h"
#include "tools/simulator/sim_transports.h"

#include <chrono>
#include <cstdio>

namespace {

const TSimBytes DefaultGarbage { 0x00, 0x7A, 0x55, 0xAA };

// A reply code that does not answer the command: 13 answers only command
// 26, so 26 itself gets 0.
uint8_t UnpairedCode(uint8_t command)
{
    return command == scInfo ? srcDone : srcInfo;
}

}

TVeskSimulator::TVeskSimulator(TSimRunMode mode)
{
    auto invoke = [this](const TSimReactor::TCallback& cb) {
        std::lock_guard<std::recursive_mutex> lock(FMutex);
        // An exception that left a callback would end the reactor's thread and with it the
        // process, so it is only reported.
        try {
            cb();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Simulator: %s\n", e.what());
        }
    };
    FReactor = mode == TSimRunMode::rmThread ? MakeThreadReactor(invoke) : MakeLoopReactor(invoke);
}

TVeskSimulator::~TVeskSimulator()
{
    // The reactor's thread must end before the transports go, and it may be
    // waiting for the lock, so the lock is taken only afterwards.
    FReactor->Stop();
    std::lock_guard<std::recursive_mutex> lock(FMutex);
    // Held replies refer to their transports and go first. The transports unwatch their
    // descriptors as they are destroyed, so the reactor goes last.
    FHeld.clear();
    FSerial.reset();
    FHttp.reset();
    FUdp.reset();
    FReactor.reset();
}

// The mutex is recursive, so a thread that holds this lock, or an OnRequest handler running under
// it, can still call the methods that lock for themselves.
std::unique_lock<std::recursive_mutex> TVeskSimulator::Lock() const
{
    return std::unique_lock<std::recursive_mutex>(FMutex);
}

int TVeskSimulator::ListenUdp(const std::string& host, int port)
{
    auto lock = Lock();
    // Replies still to come hold on to the transport they go out by.
    if (FUdp)
        throw EInvalidOperation("Simulator: UDP is already listening");
    // If the constructor throws, FUdp stays empty and the call can be repeated with another port.
    FUdp = std::make_unique<TSimUdp>(*this, host, port);
    return FUdp->Port();
}

int TVeskSimulator::ListenHttp(const std::string& host, int port)
{
    auto lock = Lock();
    // Replies still to come hold on to the transport they go out by.
    if (FHttp)
        throw EInvalidOperation("Simulator: HTTP is already listening");
    FHttp = std::make_unique<TSimHttp>(*this, host, port);
    return FHttp->Port();
}

std::string TVeskSimulator::OpenSerial()
{
    auto lock = Lock();
    // Replies still to come hold on to the transport they go out by.
    if (FSerial)
        throw EInvalidOperation("Simulator: the pseudo-terminal is already open");
    FSerial = std::make_unique<TSimSerial>(*this);
    return FSerial->Path();
}

int TVeskSimulator::GetUdpPort() const
{
    auto lock = Lock();
    return FUdp ? FUdp->Port() : 0;
}

int TVeskSimulator::GetHttpPort() const
{
    auto lock = Lock();
    return FHttp ? FHttp->Port() : 0;
}

std::string TVeskSimulator::GetSerialPath() const
{
    auto lock = Lock();
    return FSerial ? FSerial->Path() : std::string();
}

void TVeskSimulator::SetHttpAccepting(bool accepting)
{
    auto lock = Lock();
    if (!FHttp)
        throw EInvalidOperation("Simulator: HTTP is not listening");
    FHttp->SetAccepting(accepting);
}

void TVeskSimulator::DropHttpConnections()
{
    auto lock = Lock();
    if (FHttp)
        FHttp->DropAll();
}

int TVeskSimulator::GetHttpConnectionCount() const
{
    auto lock = Lock();
    return FHttp ? FHttp->ConnectionCount() : 0;
}

void TVeskSimulator::SetHttpIdleTimeout(int ms)
{
    auto lock = Lock();
    if (!FHttp)
        throw EInvalidOperation("Simulator: HTTP is not listening");
    // Takes effect at a connection's next idle check. A timer already running keeps its old
    // length, so a shorter limit should be set before the client connects.
    FHttp->SetIdleTimeout(ms);
}

bool TVeskSimulator::GetHttpAcceptPaused() const
{
    auto lock = Lock();
    return FHttp && FHttp->AcceptPaused();
}

void TVeskSimulator::SetAddress(int addr)
{
    auto lock = Lock();
    // Only the low byte counts: 0x101 becomes 0x01.
    FAddress = addr & 0xFF;
}

int TVeskSimulator::GetAddress() const
{
    auto lock = Lock();
    return FAddress;
}

void TVeskSimulator::AddFault(const TSimFault& fault)
{
    auto lock = Lock();
    // Zero would mean no use at all. A negative count never runs out, since Answer only counts
    // down positive ones.
    if (fault.Times != 0)
        FFaults.push_back(fault);
}

void TVeskSimulator::ClearFaults()
{
    auto lock = Lock();
    FFaults.clear();
}

int TVeskSimulator::ReleaseHeld()
{
    auto lock = Lock();
    std::vector<std::function<void()>> held;
    // Sending a held reply may let an HTTP connection go on to its next request, whose reply may
    // be held in turn. That one lands in the emptied FHeld and waits for the next release, and the
    // loop's vector stays unchanged.
    held.swap(FHeld);
    for (auto& send : held)
        send();
    return static_cast<int>(held.size());
}

int TVeskSimulator::GetHeldCount() const
{
    auto lock = Lock();
    return static_cast<int>(FHeld.size());
}

std::vector<TSimLogEntry> TVeskSimulator::GetRequestLog() const
{
    auto lock = Lock();
    return FLog;
}

void TVeskSimulator::ClearRequestLog()
{
    auto lock = Lock();
    FLog.clear();
}

int TVeskSimulator::GetBadFrameCount() const
{
    auto lock = Lock();
    return FBadFrames;
}

bool TVeskSimulator::WaitForRequests(size_t count, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (FReactor->Threaded()) {
        auto lock = Lock();
        // The wait gives up the lock so that the reactor's thread can log. It gives up one level
        // only, so a caller that already holds Lock() would keep that thread out until the
        // deadline.
        return FLogged.wait_until(lock, deadline, [&] { return FLog.size() >= count; });
    }
    // Without a thread of its own the reactor needs the caller's event loop to run, so this
    // alternates between checking the log and waiting for events. The log is checked before the
    // deadline, so a time-out of 0 still sees requests already logged.
    for (;;) {
        {
            auto lock = Lock();
            if (FLog.size() >= count)
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        WaitForEvents(20);
    }
}

void TVeskSimulator::PresentCard(uint32_t card, int reader)
{
    auto lock = Lock();
    FController.AddEvent(SimMakeEvent(FController.GetClock(), 40, static_cast<uint8_t>(reader), card));
}

void TVeskSimulator::Schedule(int delayMs, std::function<void()> send)
{
    // Tested before the sign of the delay, so that the hold marker is not taken for a time. A
    // delay of zero or less sends before Schedule returns.
    if (delayMs == SimHold)
        FHeld.push_back(std::move(send));
    else if (delayMs <= 0)
        send();
    else
        FReactor->After(delayMs, std::move(send));
}

TSimFault* TVeskSimulator::Match(uint8_t code)
{
    // The fault added first wins, and a negative OnlyCode matches any command. The pointer is good
    // only until FFaults changes.
    for (TSimFault& f : FFaults)
        if (f.OnlyCode < 0 || f.OnlyCode == code)
            return &f;
    return nullptr;
}

TVeskSimulator::TOutcome TVeskSimulator::Answer(TSimTransport transport, const TSimFrame& frame, TSimSession* session)
{
    bool http = transport == TSimTransport::stHttp;
    TOutcome out;
    // A request that is not for this controller, or arrived damaged, gets
    // no reply; over HTTP the connection still needs an answer.
    auto nothing = [&] {
        if (http)
            out.Deliveries.push_back({ 0, false, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n" });
        else
            out.Silent = true;
        return out;
    };
    if (!frame.CheckOk) {
        // A damaged frame is counted but not logged, so WaitForRequests does not see it.
        ++FBadFrames;
        return nothing();
    }
    TSimLogEntry entry { transport, frame.Addr(), frame.Code(), frame.Data() };
    FLog.push_back(entry);
    // Runs before the address is compared and a fault is chosen, so a handler that calls AddFault
    // or SetAddress still affects this very request. Frames for other addresses are logged and
    // reported too.
    if (OnRequest)
        OnRequest(entry);
    FLogged.notify_all();
    if (frame.Addr() != FAddress)
        return nothing();

    std::optional<TSimFault> fault;
    if (TSimFault* f = Match(static_cast<uint8_t>(frame.Code()))) {
        // Copied, because the entry may be erased right below. With Times at 2 the first match
        // leaves 1 and the second reaches 0 and removes it.
        fault = *f;
        if (f->Times > 0 && --f->Times == 0)
            FFaults.erase(FFaults.begin() + (f - &FFaults.front()));
    }
    // Without a fault the value means nothing; the tests on kind ask for fault first.
    TSimFaultKind kind = fault ? fault->Kind : TSimFaultKind::fkSilence;
    // A 204 or a closed connection exists only over HTTP, so on the other transports these two
    // faults become silence.
    if (fault && (kind == TSimFaultKind::fkSilence || (!http && (kind == TSimFaultKind::fkHttp204 || kind == TSimFaultKind::fkClose)))) {
        out.Silent = true;
        return out;
    }
    if (fault && kind == TSimFaultKind::fkHttp204)
        return nothing();
    if (fault && kind == TSimFaultKind::fkClose) {
        out.Close = true;
        return out;
    }

    TSimAnswer answer;
    // The controller is not asked here, so a command answered with an injected error leaves its
    // state as it was.
    if (fault && kind == TSimFaultKind::fkError)
        answer = { true, srcError, { static_cast<uint8_t>(fault->Value < 0 ? SimErrorNoRights : fault->Value) } };
    else
        answer = FController.Handle(static_cast<uint8_t>(frame.Code()), frame.Data(), session);
    if (!answer.Reply) {
        out.Silent = true;
        return out;
    }
    // Faults in the frame are made before escaping, so a changed byte that needs an escape still
    // gets one and the line stays decodable.
    TSimBytes line = SimEscape(ReplyFrame(frame, answer, fault ? &*fault : nullptr));
    std::string bytes = http ? HttpOk(line) : std::string(line.begin(), line.end());
    if (!fault) {
        out.Deliveries.push_back({ 0, false, bytes });
        return out;
    }
    switch (kind) {
    case TSimFaultKind::fkGarbage: {
        const TSimBytes& g = fault->Garbage.empty() ? DefaultGarbage : fault->Garbage;
        // Over HTTP the garbage stands before the status line, not in the body.
        out.Deliveries.push_back({ 0, false, std::string(g.begin(), g.end()) + bytes });
        break;
    }
    case TSimFaultKind::fkDelay:
        // Marked busy, so an HTTP connection takes no further request until this has gone out.
        out.Deliveries.push_back({ fault->DelayMs, true, bytes });
        break;
    case TSimFaultKind::fkSplit: {
        size_t cut = SplitPoint(bytes, *fault, http);
        out.Deliveries.push_back({ 0, false, bytes.substr(0, cut) });
        out.Deliveries.push_back({ fault->DelayMs, true, bytes.substr(cut) });
        break;
    }
    case TSimFaultKind::fkDuplicate:
        out.Deliveries.push_back({ 0, false, bytes });
        // Not busy: the connection may answer later requests before the second copy is sent.
        out.Deliveries.push_back({ fault->DelayMs, false, bytes });
        break;
    case TSimFaultKind::fkCloseAfter:
        out.Deliveries.push_back({ 0, false, bytes });
        out.CloseAfter = http;
        break;
    case TSimFaultKind::fkTrickle: {
        size_t pieces = fault->Value > 0 ? static_cast<size_t>(fault->Value) : bytes.size();
        // Rounded up, so there are never more pieces than asked for: 25 bytes in 4 pieces give a
        // size of 7 and pieces of 7, 7, 7 and 4. Without a positive Value the bytes go one by one.
        size_t size = (bytes.size() + pieces - 1) / pieces;
        int delay = 0;
        for (size_t at = 0; at < bytes.size(); at += size) {
            // Delays count from now and so add up: 50 ms gives 50, 100, 150. The hold marker must
            // not be summed, or it would turn into some other delay.
            delay = fault->DelayMs == SimHold ? SimHold : delay + fault->DelayMs;
            out.Deliveries.push_back({ delay, true, bytes.substr(at, size) });
        }
        break;
    }
    default:
        // Wrong address, wrong code, bad check and error are already in the bytes.
        out.Deliveries.push_back({ 0, false, bytes });
        break;
    }
    return out;
}

TSimBytes TVeskSimulator::ReplyFrame(const TSimFrame& request, const TSimAnswer& answer, const TSimFault* fault) const
{
    uint8_t addr = static_cast<uint8_t>(FAddress);
    uint8_t code = answer.Code;
    if (fault && fault->Kind == TSimFaultKind::fkWrongAddress)
        addr = static_cast<uint8_t>(fault->Value < 0 ? FAddress + 1 : fault->Value);
    if (fault && fault->Kind == TSimFaultKind::fkWrongCode)
        code = static_cast<uint8_t>(fault->Value < 0 ? UnpairedCode(static_cast<uint8_t>(request.Code())) : fault->Value);
    TSimBytes frame = SimBuildFrame(SimReplyStart, addr, code, answer.Data);
    // Changed after the frame is built, and with all bits flipped, so it differs whatever the byte
    // was.
    if (fault && fault->Kind == TSimFaultKind::fkBadCheck)
        frame[frame.size() - 2] ^= 0xFF;
    return frame;
}

std::string TVeskSimulator::HttpOk(const TSimBytes& line)
{
    std::string body = SimHex(line);
    // The length counts hex digits, two for each byte of the line: 12 bytes give 24.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

// Where a split reply is cut: at the fault's offset, else right after the
// first escape byte (so that the byte it escapes comes in the second
// piece), else in the middle. Over HTTP the cut falls in the hex body.
size_t TVeskSimulator::SplitPoint(const std::string& bytes, const TSimFault& fault, bool http)
{
    // An offset past the end is cut back to the length, which leaves the second piece empty.
    if (fault.Value >= 0)
        return std::min(static_cast<size_t>(fault.Value), bytes.size());
    size_t body = http ? bytes.find("\r\n\r\n") + 4 : 0;
    if (http) {
        // Steps by whole bytes, two digits at a time, so the "F3" across the border in "0F30" is
        // not taken for an escape.
        for (size_t i = body; i + 1 < bytes.size(); i += 2)
            if (bytes.compare(i, 2, "F3") == 0)
                return i + 2;
    } else {
        // Starts at 1, since the first byte of the line is the start of the frame.
        size_t f3 = bytes.find(static_cast<char>(SimEscapeByte), 1);
        if (f3 != std::string::npos)
            return f3 + 1;
    }
    size_t half = body + (bytes.size() - body) / 2;
    // Rounds down to a whole byte: with the body at 90 and 26 digits long, half is 103, the 13
    // digits become 12 and the cut falls at 102.
    return http ? body + ((half - body) & ~static_cast<size_t>(1)) : half;
}
