/*
 * Carries request frames over one HTTP connection by handing them to a THTTP transport that exists
 * only between Open and Close. The settings are kept here too, so each Open can build a new
 * transport from them. SendFrame (given a host), OutputPending, Take and AnswerWait use the
 * transport unchecked and so need an open channel. With an empty host, frames are discarded and
 * Service passes no tick on.
 */
#include "protocol/http_channel.h"

#include "protocol/http_transport.h"

#include <algorithm>

THttpChannel::THttpChannel(const std::string& host, int port, int delaySeconds, const std::string& logFileName,
    std::function<void(bool connected)> reconnected, TLog log)
    : FHost(host)
    , FPort(port)
    , FDelay(delaySeconds)
    , FLogFileName(logFileName)
    , FReconnected(std::move(reconnected))
    , FLog(std::move(log))
{
}

// Defined here, where THTTP is a complete type, because the unique_ptr must be able to delete it.
THttpChannel::~THttpChannel() = default;

void THttpChannel::Open()
{
    FHttp = std::make_unique<THTTP>(nullptr);
    FHttp->SetLogFileName(FLogFileName);
    if (!FHost.empty())
        FHttp->SetAddress(FHost);
    if (FPort > 0)
        FHttp->SetPort(FPort);
    FHttp->SetDelay(FDelay);
    // Set before SetActive, so the handler is in place when the transport starts. It captures
    // this, so the transport must not outlive the channel.
    FHttp->OnConnect = [this](TObject*, bool connected) {
        if (FReconnected)
            FReconnected(connected);
    };
    FHttp->SetActive(true);
}

void THttpChannel::Close()
{
    if (FHttp)
        FHttp->SetActive(false);
    FHttp.reset();
}

// The proxy's channel only holds its connection: nothing is sent through
// it yet.
void THttpChannel::Service()
{
    if (FHttp && !FHost.empty())
        FHttp->TimerTick();
}

void THttpChannel::SendFrame(const TVeskListItem&, const uint8_t* bytes, int count)
{
    if (FHost.empty())
        return;
    // While the connection is down the text waits in the transport; a
    // resend then adds nothing, so one copy goes out when it is back.
    if (FHttp->GetUnsentBytes() > 0) {
        FLog("<< held: " + std::to_string(FHttp->GetUnsentBytes()) + " bytes still unsent");
        return;
    }
    FHttp->SendBuffer(bytes, count);
}

bool THttpChannel::OutputPending()
{
    if (FHttp->GetOutBytes() <= 0)
        return false;
    FLog(">> wait while send: " + std::to_string(FHttp->GetOutBytes()));
    return true;
}

int THttpChannel::Arrived() const { return FHttp ? FHttp->GetUnreadBytes() : 0; }

int THttpChannel::Take(uint8_t* area, int count)
{
    uint32_t received = FHttp->GetReceivedBytes();
    if (received == 0)
        return 0;
    // With 10 bytes received and a count of 4, n is 4 and 6 stay counted for the next call.
    int n = static_cast<int>(std::min<uint32_t>(received, static_cast<uint32_t>(count)));
    FHttp->ReadBuffer(area, count, n);
    FHttp->SetReceivedBytes(received - static_cast<uint32_t>(n));
    return n;
}

TAnswerWait THttpChannel::AnswerWait(int, int) const
{
    // The bound is read back from the transport, which may have brought FDelay into its own range.
    return { FHttp->GetAnswerWatch().FTime_s(), static_cast<uint32_t>(FHttp->GetDelay()), "sec" };
}

void THttpChannel::AnswerWaitOver() { FHttp->GetAnswerWatch().Reset(); }

void THttpChannel::SetDelay(int seconds)
{
    FDelay = seconds;
    if (FHttp)
        FHttp->SetDelay(seconds);
}

void THttpChannel::SetLogFileName(const std::string& name)
{
    FLogFileName = name;
    if (FHttp)
        FHttp->SetLogFileName(name);
}

void THttpChannel::DropUnsent()
{
    if (FHttp)
        FHttp->DropUnsent();
}
