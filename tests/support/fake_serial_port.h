#pragma once

#include "platform/serial/serial_device.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A byte as it went out on the line: with the parity and the RTS and DTR
// lines in effect when it left the transmitter.
struct TFakeLineByte {
    uint8_t Value;
    TSerialParity Parity;
    bool Rts;
    bool Dtr;
    bool operator==(const TFakeLineByte&) const = default;
};

// The line a fake port stands for, kept by the fake service so that a test
// can look at it after the port is closed. A pseudo-terminal shows neither
// parity nor modem lines; this does.
//
// It sends like a real transmitter: written bytes wait in the output queue
// and go out with the settings in effect when they leave, which is when the
// port waits for an empty transmitter or drains, or when a new state is
// set while bytes are still queued (the new parity then reaches them, as
// on a real line).
struct TFakeSerialLine {
    std::string Path;
    TSerialState State;
    bool Rts { false };
    bool Dtr { false };
    int Modem { 0 };             // what ModemStatus reports
    std::vector<uint8_t> Input;  // bytes the far end sent, not yet read
    std::vector<uint8_t> Queued; // written, not yet sent
    std::vector<TFakeLineByte> Sent;
    // Every call that changes the port, in order: "state", "rts 1", "dtr 0",
    // "write 3", "empty", "drain", "purge in out", "close".
    std::vector<std::string> Calls;
    int Opens { 0 };
    bool Open { false };
    bool RefuseOpen { false };
    bool RefuseState { false };  // SetState fails as a driver's would
    bool FailIo { false };       // reads and writes fail
    bool StuckTransmitter { false }; // nothing leaves: waits for an empty transmitter fail
    // When set, what ModemStatus reports (a converter's echo on CTS).
    std::function<int()> ModemSource;
    // Status reads go into Calls too, each run as one entry: "status 200"
    // (queue counts), "modem 12" (modem lines).
    bool LogPolls { false };

    void Polled(const char* what)
    {
        if (!LogPolls)
            return;
        std::string prefix = std::string(what) + " ";
        if (!Calls.empty() && Calls.back().rfind(prefix, 0) == 0)
            Calls.back() = prefix + std::to_string(std::stoi(Calls.back().substr(prefix.size())) + 1);
        else
            Calls.push_back(prefix + "1");
    }

    void Send()
    {
        for (uint8_t b : Queued)
            Sent.push_back({ b, State.Parity, Rts, Dtr });
        Queued.clear();
    }
};

class TFakeSerialPort final : public TSerialPort {
public:
    explicit TFakeSerialPort(TFakeSerialLine& line)
        : FLine(line)
    {
        FLine.Open = true;
        ++FLine.Opens;
    }
    ~TFakeSerialPort() override
    {
        FLine.Send();
        FLine.Open = false;
        FLine.Calls.push_back("close");
    }

    const std::string& GetPath() const override { return FLine.Path; }
    const std::string& GetLastError() const override { return FLastError; }

    bool GetState(TSerialState& state) override
    {
        state = FLine.State;
        return true;
    }
    bool SetState(const TSerialState& state) override
    {
        std::string why;
        if (FLine.RefuseState || !SerialStateValid(state, why)) {
            FLastError = "Cannot set up " + FLine.Path + ": " + (why.empty() ? "refused" : why);
            return false;
        }
        FLine.State = state;
        FLine.Send();
        FLine.Calls.push_back("state");
        return true;
    }

    int Read(uint8_t* buffer, int count, int, int) override
    {
        if (FLine.FailIo) {
            FLastError = "Cannot read from " + FLine.Path;
            return -1;
        }
        int n = std::min<int>(count, static_cast<int>(FLine.Input.size()));
        std::copy(FLine.Input.begin(), FLine.Input.begin() + n, buffer);
        FLine.Input.erase(FLine.Input.begin(), FLine.Input.begin() + n);
        return n;
    }
    int Write(const uint8_t* buffer, int count, int) override
    {
        if (FLine.FailIo) {
            FLastError = "Cannot write to " + FLine.Path;
            return -1;
        }
        FLine.Queued.insert(FLine.Queued.end(), buffer, buffer + count);
        FLine.Calls.push_back("write " + std::to_string(count));
        return count;
    }

    int InQueue() const override
    {
        FLine.Polled("status");
        return static_cast<int>(FLine.Input.size());
    }
    int OutQueue() const override { return static_cast<int>(FLine.Queued.size()); }
    void Purge(bool input, bool output) override
    {
        if (input)
            FLine.Input.clear();
        if (output)
            FLine.Queued.clear();
        FLine.Calls.push_back(std::string("purge") + (input ? " in" : "") + (output ? " out" : ""));
    }
    void Drain() override
    {
        FLine.Send();
        FLine.Calls.push_back("drain");
    }
    bool WaitTransmitterEmpty(int) override
    {
        if (FLine.StuckTransmitter) {
            FLastError = "Cannot send to " + FLine.Path + ": the transmitter did not empty";
            FLine.Calls.push_back("stuck");
            return false;
        }
        FLine.Send();
        FLine.Calls.push_back("empty");
        return true;
    }

    bool SetDTR(bool on) override
    {
        FLine.Dtr = on;
        FLine.Calls.push_back(std::string("dtr ") + (on ? "1" : "0"));
        return true;
    }
    bool SetRTS(bool on) override
    {
        FLine.Rts = on;
        FLine.Calls.push_back(std::string("rts ") + (on ? "1" : "0"));
        return true;
    }
    int ModemStatus() const override
    {
        FLine.Polled("modem");
        return FLine.ModemSource ? FLine.ModemSource() : FLine.Modem;
    }

private:
    TFakeSerialLine& FLine;
    std::string FLastError;
};

// Serves fake ports by path for as long as it lives, in place of the
// system's devices. A path without a line is opened as a new line.
class TFakeSerialService final : public TSerialService {
public:
    TFakeSerialService() { FPrevious = SetSerialService(this); }
    ~TFakeSerialService() override { SetSerialService(FPrevious); }
    TFakeSerialService(const TFakeSerialService&) = delete;
    TFakeSerialService& operator=(const TFakeSerialService&) = delete;

    TFakeSerialLine& Line(const std::string& path)
    {
        auto& line = FLines[path];
        if (!line) {
            line = std::make_unique<TFakeSerialLine>();
            line->Path = path;
        }
        return *line;
    }

    std::unique_ptr<TSerialPort> Open(const std::string& path, std::string& error,
        std::string* reason = nullptr) override
    {
        TFakeSerialLine& line = Line(path);
        if (line.RefuseOpen || line.Open) {
            error = "Cannot open " + path + (line.Open ? ": in use" : ": refused");
            if (reason)
                *reason = line.Open ? "in use" : "refused";
            return nullptr;
        }
        return std::make_unique<TFakeSerialPort>(line);
    }

private:
    std::map<std::string, std::unique_ptr<TFakeSerialLine>> FLines;
    TSerialService* FPrevious { nullptr };
};
