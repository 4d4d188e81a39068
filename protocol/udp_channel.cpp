#include "protocol/udp_channel.h"

#include "platform/net/udp.h"
#include "protocol/vesk_list_item.h"

#include <algorithm>
#include <vector>

TUdpChannel::TUdpChannel(int localPort, int remotePort, std::function<const TVeskListItem*()> current, TLog log)
    : FLocalPort(localPort)
    , FRemotePort(remotePort)
    , FCurrent(std::move(current))
    , FLog(std::move(log))
{
}

TUdpChannel::~TUdpChannel() = default;

void TUdpChannel::Open()
{
    FHeld.clear();
    FUdp = std::make_unique<TNMUDP>(nullptr);
    FUdp->SetRemotePort(FRemotePort);
    FUdp->SetRemoteHost("127.0.0.1");
    FUdp->OnDataReceived
        = [this](TObject*, int count, const std::string& from, int port) { Received(count, from, port); };
    FUdp->OnBufferInvalid = [this](bool& handled) {
        handled = true;
        FLog("invalid UDP buffer");
    };
    FUdp->OnInvalidHost = [this](bool& handled) {
        handled = true;
        FLog("invalid UDP host");
    };
    FUdp->OnStatus = [this](TObject*, const std::string& status) { FLog(status); };
    FFailedPort.clear();
    FFailure.clear();
    FUdp->SetLocalPort(FLocalPort);
    if (FUdp->GetBound())
        return;
    FFailedPort = std::to_string(FLocalPort);
    FFailure = FUdp->GetBindReason();
    // A controller simulated on this machine holds port 2048 of a loopback
    // address, and a bind to all addresses on that port fails. The ports of
    // the block are the configurator's own choice and the controller answers
    // to the port a request came from, so a taken one moves on to the next
    // free one of the block. Address reuse would also let both bind, but
    // then any other program could bind the port as well and take the
    // replies meant for the configurator; the bind stays exclusive. On a
    // real network the controller is another host and the first port is
    // free.
    if (FLocalPort < FirstLocalPort || FLocalPort > LastLocalPort)
        return;
    constexpr int BlockSize = LastLocalPort - FirstLocalPort + 1;
    for (int step = 1; step < BlockSize; ++step) {
        int port = FirstLocalPort + (FLocalPort - FirstLocalPort + step) % BlockSize;
        FUdp->SetLocalPort(port);
        if (FUdp->GetBound()) {
            FLog("UDP port " + std::to_string(FLocalPort) + " is taken, using " + std::to_string(port));
            FFailedPort.clear();
            FFailure.clear();
            return;
        }
    }
    FFailedPort = std::to_string(FirstLocalPort) + "-" + std::to_string(LastLocalPort);
}

bool TUdpChannel::OpenFailure(std::string& port, std::string& reason) const
{
    if (FFailedPort.empty())
        return false;
    port = FFailedPort;
    reason = FFailure;
    return true;
}

void TUdpChannel::Close()
{
    FUdp.reset();
    FHeld.clear();
}

void TUdpChannel::SendFrame(const TVeskListItem& entry, const uint8_t* bytes, int count)
{
    FUdp->SetRemoteHost(entry.FHost);
    FUdp->SendBuffer(bytes, count);
}

int TUdpChannel::Take(uint8_t* area, int count)
{
    int n = std::min(static_cast<int>(FHeld.size()), count);
    std::copy_n(FHeld.begin(), n, area);
    FHeld.erase(FHeld.begin(), FHeld.begin() + n);
    return n;
}

void TUdpChannel::Received(int count, const std::string& from, int port)
{
    if (!FUdp || count <= 0)
        return;
    std::vector<uint8_t> datagram(static_cast<size_t>(count));
    int n = count;
    FUdp->ReadBuffer(datagram.data(), count, n);
    datagram.resize(static_cast<size_t>(n));
    // Only the controller being asked may answer, from the address and the
    // port the request went to: a datagram from any other host, or from
    // another program on the controller's own host, would be taken for its
    // reply.
    const TVeskListItem* entry = FCurrent ? FCurrent() : nullptr;
    std::string expected = FUdp->GetRemoteAddress();
    std::string sender = from + ":" + std::to_string(port);
    if (!entry || FUdp->GetRemoteHost() != entry->FHost || expected.empty() || from != expected
        || port != FUdp->GetRemotePort()) {
        FLog(">> " + std::to_string(n) + " bytes from " + sender + " ignored: not the controller's host and port");
        return;
    }
    int held = static_cast<int>(FHeld.size());
    if (held + n > MaxHeld) {
        FLog(">> " + std::to_string(n) + " bytes from " + sender + " dropped: " + std::to_string(held)
            + " bytes still unread");
        return;
    }
    FHeld.insert(FHeld.end(), datagram.begin(), datagram.end());
}
