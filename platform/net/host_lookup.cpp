/*
 * Turns text into an IPv4 address, either by parsing it or by asking Qt's resolver. Both paths of
 * a lookup end in the same steps: the pending state is cleared, then the caller's function runs
 * inside CallGuarded. The context object stands for the request in progress, so GetBusy reads it
 * and Cancel gives it up.
 */
#include "platform/net/host_lookup.h"

#include "platform/loop/event_loop.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>

#include <arpa/inet.h>

bool ParseIPv4(const std::string& text, TIPv4& address)
{
    in_addr a {};
    if (!LooksLikeIPv4(text) || inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = a.s_addr;
    return true;
}

std::string IPv4ToString(TIPv4 address)
{
    in_addr a {};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Tests characters, not structure: "1.2" and "..." pass here and are then refused by inet_pton in
// ParseIPv4.
bool LooksLikeIPv4(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
}

class THostLookup::TImpl {
public:
    // Receives the answer; deleting it drops an answer still on its way.
    std::unique_ptr<QObject> Context;
    int Id { -1 };
};

THostLookup::THostLookup()
    : FImpl(std::make_unique<TImpl>())
{
}

THostLookup::~THostLookup()
{
    Cancel();
}

bool THostLookup::GetBusy() const
{
    return FImpl->Context != nullptr;
}

void THostLookup::Cancel()
{
    if (FImpl->Id >= 0)
        QHostInfo::abortHostLookup(FImpl->Id);
    FImpl->Id = -1;
    // The context may be the sender of the answer being handled right now.
    if (FImpl->Context)
        FImpl->Context.release()->deleteLater();
}

void THostLookup::Start(const std::string& host, TDone done)
{
    Cancel();
    EnsureEventLoop();
    FImpl->Context = std::make_unique<QObject>();
    QObject* context = FImpl->Context.get();
    TIPv4 address = 0;
    if (LooksLikeIPv4(host)) {
        bool ok = ParseIPv4(host, address);
        // Queued on the context, so discarding the context also discards this call.
        QMetaObject::invokeMethod(context, [this, ok, address, done] {
            Cancel();
            CallGuarded([&] { done(ok, address); });
        }, Qt::QueuedConnection);
        return;
    }
    FImpl->Id = QHostInfo::lookupHost(QString::fromStdString(host), context, [this, done](const QHostInfo& info) {
        // This request is over, so the Cancel below must not abort its id.
        FImpl->Id = -1;
        bool found = false;
        TIPv4 address = 0;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress& a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    // toIPv4Address gives host byte order, TIPv4 holds network order.
                    address = htonl(a.toIPv4Address());
                    found = true;
                    break;
                }
            }
        }
        // Clears the state first, because done may start another lookup or destroy this object.
        Cancel();
        CallGuarded([&] { done(found, address); });
    });
}
