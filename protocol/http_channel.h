#pragma once

#include "protocol/byte_channel.h"

#include <memory>
#include <string>

class THTTP;

// One HTTP connection to one host (or a proxy), carrying each request frame
// as the text of a request and each reply as the body of a response. The
// wait for an answer is measured in seconds against the transport's delay,
// since a reply over a network may take longer than any number of ticks.
class THttpChannel final : public TByteChannel {
public:
    // host: empty for the proxy, whose address is set elsewhere; port 0:
    // the standard one. reconnected: the connection was made or lost.
    THttpChannel(const std::string& host, int port, int delaySeconds, const std::string& logFileName,
        std::function<void(bool connected)> reconnected, TLog log);
    ~THttpChannel() override;

    void Open() override;
    void Close() override;
    void Service() override;
    void SendFrame(const TVeskListItem& entry, const uint8_t* bytes, int count) override;
    bool OutputPending() override;
    int Arrived() const override;
    int Take(uint8_t* area, int count) override;

    bool CountsTicks() const override { return false; }
    TAnswerWait AnswerWait(int ticks, int maxTicks) const override;
    void AnswerWaitOver() override;
    const char* SilenceText() const override { return "not complete on "; }

    // Kept by the transport within its own range.
    void SetDelay(int seconds);
    void SetLogFileName(const std::string& name);
    // Forgets the text of requests not yet sent on the old connection.
    void DropUnsent();

    // The transport while the channel is open.
    THTTP* Transport() const { return FHttp.get(); }

private:
    std::string FHost;
    int FPort { 0 };
    int FDelay { 0 };
    std::string FLogFileName;
    std::function<void(bool)> FReconnected;
    TLog FLog;
    std::unique_ptr<THTTP> FHttp;
};
