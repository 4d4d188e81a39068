#include "protocol/vesk_poller.h"

#include "platform/loop/event_loop.h"

#include "platform/net/udp.h"
#include "protocol/http_transport.h"
#include "protocol/xcomm_port.h"

#include <algorithm>
#include <charconv>

TVeskPoller::TVeskPoller(TVeskConType conType, const std::string& sign, TVeskList* list)
    : TComponent(nullptr)
    , FConType(conType)
    , FSign(sign)
    , FGroup(std::make_unique<TVeskGroup>(conType, sign))
    , FList(list)
{
    FGroup->Load(list);
}

TVeskPoller::TVeskPoller()
    : TComponent(nullptr)
{
}

TVeskPoller::~TVeskPoller()
{
    FStopPending = false;
    FTicking = false;
    SetActive(false);
}

void TVeskPoller::SetMaxError(int n)
{
    FMaxError = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetMaxConnect(int n)
{
    FMaxConnect = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetMaxTick(int n)
{
    FMaxTick = std::clamp(n, MinLimit, MaxLimit);
}

void TVeskPoller::SetServerTimeout(int seconds)
{
    FServerTimeout = std::clamp(seconds, MinServerTimeout, MaxServerTimeout);
    if (FHttp)
        FHttp->SetDelay(FServerTimeout);
}

void TVeskPoller::SetLogFileName(const std::string& name)
{
    FLogFileName = name;
    FLog = TDebugLog(name);
    if (FHttp)
        FHttp->SetLogFileName(name);
}

void TVeskPoller::DebugPrint(const std::string& text)
{
    FLog.Write(text);
}

void TVeskPoller::SetActive(bool active)
{
    if (FTicking) {
        // A handler inside the tick: the tick finishes first (see TimerTick).
        FStopPending = !active && FActive;
        return;
    }
    if (active == FActive)
        return;
    FActive = active;
    if (active) {
        Open();
        return;
    }
    Close();
}

void TVeskPoller::SetList(TVeskList* list)
{
    if (list == FList)
        return;
    bool wasActive = FActive;
    SetActive(false);
    FList = list;
    if (FGroup)
        FGroup->Load(list);
    SetActive(wasActive);
}

void TVeskPoller::Reload()
{
    bool wasActive = FActive;
    SetActive(false);
    if (FGroup)
        FGroup->Load(FList);
    SetActive(wasActive);
}

void TVeskPoller::Open()
{
    switch (FConType) {
    case ctDirect:
        OpenSerial();
        break;
    case ctUDP:
        OpenUdp();
        break;
    case ctHTTP:
    case ctHTTPProxy:
        OpenHttp();
        break;
    case ctUnknown:
        break;
    }
    FTickCount = 0;
    FUdpPending = 0;
    FUdpHeld.clear();
    FReply.Clear();
    for (int i = 0; FGroup && i < FGroup->Count(); ++i)
        FGroup->Item(i)->Reset();
}

void TVeskPoller::OpenSerial()
{
    int portNum = 0;
    std::from_chars(FSign.data(), FSign.data() + FSign.size(), portNum);
    FComm = std::make_unique<TXCommPort>(nullptr);
    FComm->SetBaudRate(9600);
    FComm->SetByteSize(8);
    FComm->SetParity(ptyEven);
    FComm->SetParityCheck(dcbTrue);
    FComm->SetStopBits(stbOne);
    FComm->SetBinary(dcbTrue);
    FComm->SetPortNum(portNum);
    FComm->SetAbortOnError(dcbFalse);
    FComm->SetFlowCts(dcbFalse);
    FComm->SetFlowDsr(dcbFalse);
    FComm->SetDsrSensitivity(dcbFalse);
    FComm->SetFlowInXonXoff(dcbFalse);
    FComm->SetFlowOutXonXoff(dcbFalse);
    FComm->SetErrorReplacement(dcbFalse);
    FComm->SetNullStrip(dcbFalse);
    FComm->SetDtrControl(dtrDisable);
    FComm->SetRtsControl(rtsDisable);
    FComm->SetDTR(true);
    FComm->SetRTS(true);
    FComm->Open();
    // The link then simply never comes up; the log says why.
    if (!FComm->GetActive())
        DebugPrint("COM" + std::to_string(FComm->GetPortNum()) + " not opened: " + FComm->GetLastError());
}

void TVeskPoller::OpenUdp()
{
    int localPort = 0;
    std::from_chars(FSign.data(), FSign.data() + FSign.size(), localPort);
    FUdp = std::make_unique<TNMUDP>(nullptr);
    FUdp->SetRemotePort(FRemotePort > 0 ? FRemotePort : ControllerUdpPort);
    FUdp->SetRemoteHost("127.0.0.1");
    FUdp->OnDataReceived = [this](TObject*, int count, const std::string& from, int) { UdpReceived(count, from); };
    FUdp->OnBufferInvalid = [this](bool& handled) {
        handled = true;
        DebugPrint("invalid UDP buffer");
    };
    FUdp->OnInvalidHost = [this](bool& handled) {
        handled = true;
        DebugPrint("invalid UDP host");
    };
    FUdp->OnStatus = [this](TObject*, const std::string& status) { DebugPrint(status); };
    FUdp->SetLocalPort(localPort);
}

void TVeskPoller::OpenHttp()
{
    FHttp = std::make_unique<THTTP>(nullptr);
    FHttp->SetLogFileName(FLogFileName);
    if (FConType == ctHTTP)
        FHttp->SetAddress(FSign);
    if (FRemotePort > 0)
        FHttp->SetPort(FRemotePort);
    FHttp->SetDelay(FServerTimeout);
    FHttp->OnConnect = [this](TObject*, bool connected) { HttpConnect(connected); };
    FHttp->SetActive(true);
}

void TVeskPoller::Close()
{
    if (FComm)
        FComm->Close();
    FComm.reset();
    FUdp.reset();
    if (FHttp)
        FHttp->SetActive(false);
    FHttp.reset();
    FUdpHeld.clear();
    FUdpPending = 0;
    for (int i = 0; FGroup && i < FGroup->Count(); ++i) {
        TVeskListItem* entry = FGroup->Item(i);
        if (entry->IsOnline()) {
            // The link is going down whatever the handler thinks of it: a
            // handler that throws is reported and the others still run.
            CallGuarded([&] { RaiseComm(*entry, TLinkState::Offline); });
        }
        entry->Reset();
    }
}

void TVeskPoller::RaiseComm(const TVeskListItem& entry, TLinkState state)
{
    // The event's state: 1 up, 0 down.
    if (TVeskCommEvent handler = FEvents->OnComm)
        handler(this, entry.FId, state == TLinkState::Online ? 1 : 0);
}

int TVeskPoller::GetArrivedBytes() const
{
    if (FComm)
        return FComm->GetInQueCount();
    if (FUdp)
        return FUdpPending;
    if (FHttp)
        return FHttp->GetUnreadBytes();
    return 0;
}

void TVeskPoller::HttpConnect(bool connected)
{
    if (FConType != ctHTTP || !FGroup)
        return;
    DebugPrint(connected ? "HTTP connected: login first" : "HTTP connection lost");
    // Each connection starts with the login. A request that was waiting for
    // an answer goes back to the head of its queue to be sent once after
    // it, and the text of requests asked of the old connection is dropped,
    // so that no copies pile up and no stray replies follow.
    for (int i = 0; i < FGroup->Count(); ++i) {
        TVeskListItem* entry = FGroup->Item(i);
        entry->FNeedLogin = true;
        if (entry->FRequest && entry->FRequest->GetCode() != vcSetLogin)
            entry->ReturnRequest();
        entry->FRequest.reset();
    }
    if (FHttp)
        FHttp->DropUnsent();
    FReply.Clear();
    FTickCount = 0;
}

void TVeskPoller::UdpReceived(int count, const std::string& from)
{
    if (!FUdp || count <= 0)
        return;
    std::vector<uint8_t> datagram(static_cast<size_t>(count));
    int n = count;
    FUdp->ReadBuffer(datagram.data(), count, n);
    datagram.resize(static_cast<size_t>(n));
    // Only the controller being asked may answer: a datagram from any other
    // host would be taken for its reply.
    TVeskListItem* entry = FGroup ? FGroup->Current() : nullptr;
    std::string expected = FUdp->GetRemoteAddress();
    if (!entry || FUdp->GetRemoteHost() != entry->FHost || expected.empty() || from != expected) {
        DebugPrint(">> " + std::to_string(n) + " bytes from " + from + " ignored: not the controller's host");
        return;
    }
    if (FUdpPending + n > MaxUdpHeld) {
        DebugPrint(">> " + std::to_string(n) + " bytes from " + from + " dropped: "
                   + std::to_string(FUdpPending) + " bytes still unread");
        return;
    }
    FUdpHeld.insert(FUdpHeld.end(), datagram.begin(), datagram.end());
    FUdpPending += n;
}
