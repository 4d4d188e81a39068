#pragma once

#include "devices/ivesk_frame.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/vesk_frames.h"

#include <functional>
#include <map>
#include <sys/ioctl.h>

// Controllers of the earlier protocol generation played by the test: they
// take one request at a time from their line (the master of a
// pseudo-terminal or a UDP socket on loopback), answer it the way the
// controller does, each from the address asked, and let the test replace any
// answer, cut it in pieces or keep silent.
class TOlderController {
public:
    // The line bytes that answer a request (unescaped frame in); empty:
    // silence.
    using TAnswer = std::function<TBytes(const TBytes& request)>;

    explicit TOlderController(uint8_t addr)
        : Addr(addr)
    {
    }
    virtual ~TOlderController() = default;

    // The next request as its unescaped frame; empty when none came within
    // the bound.
    TBytes NextRequest(int timeoutMs = 5000)
    {
        TBytes line = ReadRequestLine(timeoutMs);
        TBytes frame(line.size() + 1);
        frame.resize(static_cast<size_t>(VeskUnescape(line.data(), static_cast<int>(line.size()), frame.data())));
        if (!frame.empty())
            Requests.push_back(frame);
        return frame;
    }

    // The answer this controller gives to the request.
    TBytes AnswerTo(const TBytes& request) const
    {
        if (request.size() < 4)
            return {};
        auto it = Answers.find(request[3]);
        if (it != Answers.end())
            return it->second(request);
        // Every controller on the line answers its own address.
        return Escape(MakeFrame(VeskReplyStart, request[1], StandardCode(request[3]), StandardData(request)));
    }

    // Takes one request and answers it whole; false when none came.
    bool Serve(int timeoutMs = 5000)
    {
        TBytes request = NextRequest(timeoutMs);
        if (request.empty())
            return false;
        TBytes answer = AnswerTo(request);
        if (!answer.empty())
            Send(answer);
        return true;
    }

    // A reply of this controller, escaped for the line.
    TBytes Reply(uint8_t code, const TBytes& data) const
    {
        return Escape(MakeFrame(VeskReplyStart, Addr, code, data));
    }

    virtual void Send(const TBytes& line) = 0;

    uint8_t Addr;
    std::map<int, TAnswer> Answers;
    std::vector<TBytes> Requests;

    static const TBytes& Stat() { static const TBytes d = Hex("01 02 03 04 05"); return d; }
    static const TBytes& Clock() { static const TBytes d = Hex("0C 0C 1A 11 2D 3B"); return d; }

protected:
    virtual TBytes ReadRequestLine(int timeoutMs) = 0;

    static uint8_t StandardCode(uint8_t command)
    {
        switch (command) {
        case 1: return 1;
        case 2: return 2;
        case 6: case 7: return 3;
        case 8: case 9: return 4;
        case 10: case 11: return 5;
        case 12: case 13: return 6;
        case 14: case 15: return 7;
        case 18: case 19: return 9;
        case 20: case 21: return 10;
        case 22: case 23: return 11;
        case 24: return 12;
        case 26: return 13;
        case 27: return 14;
        case 3: case 4: case 5: case 25: case 28: case 43: return 0;
        default: return 15;
        }
    }

    static TBytes StandardData(const TBytes& request)
    {
        TBytes args(request.begin() + 4, request.end() - 2);
        switch (request[3]) {
        case 1: return Stat();
        case 2: return Hex("0C 0C 1A 11 2D 3B 07 02 34 12");
        case 10: case 11: return Clock();
        case 6: return Hex("01 02 03 04");
        case 8: return Hex("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        case 24: {
            // The bytes asked for, each its own offset from the address.
            TBytes d(args.begin(), args.begin() + 3);
            for (int i = 0; i < (args.size() > 3 ? args[3] : 0); ++i)
                d.push_back(static_cast<uint8_t>(i));
            return d;
        }
        case 26: return Hex("01 02 03 04 05 06 07");
        case 27: return Hex("04 03 05");
        case 3: case 4: case 5: case 25: case 28: case 43: return {};
        default: return args; // a set request is echoed in its reply
        }
    }
};

// The controller at the far end of a pseudo-terminal: the program's port is
// the slave, the controller reads and writes the master.
class TOlderSerialController final : public TOlderController {
public:
    TOlderSerialController(TPseudoTerminal& pty, uint8_t addr)
        : TOlderController(addr)
        , FPty(pty)
    {
    }

    // Writes to the master and waits (bounded) until the slave holds them,
    // so that the next tick finds every byte.
    void Send(const TBytes& line) override
    {
        int before = WaitingOnSlave();
        FPty.Write(line);
        for (int i = 0; i < 500 && WaitingOnSlave() < before + static_cast<int>(line.size()); ++i) {
            pollfd p { FPty.Observer, POLLIN, 0 };
            poll(&p, 1, 10);
        }
    }

    int WaitingOnSlave() const
    {
        int n = 0;
        ioctl(FPty.Observer, FIONREAD, &n);
        return n;
    }

protected:
    TBytes ReadRequestLine(int timeoutMs) override
    {
        // Byte by byte until the unescaped frame is whole.
        TBytes line;
        int plain = 0, need = -1;
        bool pending = false;
        while (need < 0 || plain < need) {
            TBytes b = FPty.Read(1, timeoutMs);
            if (b.empty())
                return {};
            if (line.empty() && b[0] != VeskRequestStart)
                continue;
            line.push_back(b[0]);
            if (line.size() > 1 && b[0] == VeskEscape && !pending) {
                pending = true;
                continue;
            }
            uint8_t v = pending ? static_cast<uint8_t>(~b[0]) : b[0];
            pending = false;
            if (plain == 2)
                need = v + 6;
            ++plain;
        }
        return line;
    }

private:
    TPseudoTerminal& FPty;
};

// The controller behind a UDP socket on loopback; it answers the port each
// request came from.
class TOlderUdpController final : public TOlderController {
public:
    explicit TOlderUdpController(uint8_t addr)
        : TOlderController(addr)
    {
    }

    void Send(const TBytes& line) override { Peer.SendTo(Peer.FromPort, line); }

    TUdpPeer Peer;

protected:
    TBytes ReadRequestLine(int timeoutMs) override { return Peer.Receive(timeoutMs); }
};
