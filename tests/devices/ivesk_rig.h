#pragma once

#include "devices/ivesk.h"
#include "protocol/xcomm_port.h"
#include "tests/support/older_controller.h"
#include "tests/support/pump_loop.h"
#include "tests/support/temp_folder.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ivesk {

// A date as six decimals with a point, whatever the system's locale.
inline std::string DateText(TDateTime value)
{
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

// Every event of a component as one line of text, in order.
class TEventLog {
public:
    void Attach(TIVesk& v)
    {
        v.OnRequest = [this](TObject*, int id, const TVeskRequest& r) { Add(id, "request " + std::to_string(r.GetBuf(3))); };
        v.OnReply = [this](TObject*, int id, const TVeskReply& r, bool& processed) {
            Add(id, "reply " + std::to_string(r.GetBuf(3)) + (processed ? " processed" : ""));
        };
        v.OnComm = [this](TObject*, int id, bool online) { Add(id, online ? "online" : "offline"); };
        v.OnStat = [this](TObject*, int id, const TVeskStat& d) { Add(id, "stat " + Text(d.Data)); };
        v.OnEvent = [this](TObject*, int id, const TVeskEvent& d) {
            Add(id, "event " + std::to_string(d.Code) + " " + std::to_string(d.Device) + " " + std::to_string(d.Value));
        };
        v.OnRdrModes = [this](TObject*, int id, const TVeskRdrModes& d) { Add(id, "modes " + Text(d.Modes)); };
        v.OnDbCell = [this](TObject*, int id, int cell, const TVeskDbCellData& d) {
            Add(id, "cell " + std::to_string(cell) + " " + std::to_string(d.Number));
        };
        v.OnTime = [this](TObject*, int id, TDateTime dt) { Add(id, "time " + DateText(dt)); };
        v.OnHoliday = [this](TObject*, int id, int h, int f, TDateTime dt) {
            Add(id, "holiday " + std::to_string(h) + " " + std::to_string(f) + " " + DateText(dt));
        };
        v.OnTimeZone = [this](TObject*, int id, int z, const TVeskTzData& d) {
            Add(id, "zone " + std::to_string(z) + " " + std::to_string(d.Data[23]));
        };
        v.OnRdrCfg = [this](TObject*, int id, int n, const TVeskRdrCfgData& d) {
            Add(id, "reader " + std::to_string(n) + " " + Text(d.Data));
        };
        v.OnCfg = [this](TObject*, int id, const TVeskCfgData& d) { Add(id, "settings " + Text(d.Data)); };
        v.OnLink = [this](TObject*, int id, int n, const TVeskLinkData& d) {
            Add(id, "link " + std::to_string(n) + " " + Text(d.Data));
        };
        v.OnMem = [this](TObject*, int id, int memid, int size, const uint8_t* data) {
            MemBytes.assign(data, data + size);
            Add(id, "memory " + std::to_string(memid) + " " + std::to_string(size));
        };
        v.OnLocat = [this](TObject*, int id, int c, int a) { Add(id, "location " + std::to_string(c) + " " + std::to_string(a)); };
        v.OnOk = [this](TObject*, int id, const TVeskRequest& r) { Add(id, "ok " + std::to_string(r.GetBuf(3))); };
        v.OnError = [this](TObject*, int id, const TVeskRequest& r) { Add(id, "error " + std::to_string(r.GetBuf(3))); };
    }

    // The lines without the request and reply announcements.
    std::vector<std::string> Results() const
    {
        std::vector<std::string> out;
        for (const std::string& l : Lines)
            if (l.find(": request ") == std::string::npos && l.find(": reply ") == std::string::npos)
                out.push_back(l);
        return out;
    }
    int Count(const std::string& line) const
    {
        return static_cast<int>(std::count(Lines.begin(), Lines.end(), line));
    }

    std::vector<std::string> Lines;
    std::vector<uint8_t> MemBytes;

private:
    template<typename A>
    static std::string Text(const A& bytes)
    {
        std::string t;
        for (uint8_t b : bytes)
            t += (t.empty() ? "" : ".") + std::to_string(b);
        return t;
    }
    void Add(int id, const std::string& what) { Lines.push_back(std::to_string(id) + ": " + what); }
};

// The component with a list of controllers, its debug log switched on in a
// folder of its own.
struct TIveskRig {
    TTempFolder Dir { "ivesk" };
    TVeskList List;
    TIVesk Vesk { nullptr };
    TEventLog Events;

    TIveskRig()
    {
        std::ofstream(Dir.File("vesk.txt")).flush();
        Vesk.SetLogFileName(Dir.File("vesk.txt"));
        Vesk.SetList(&List);
        // Tests wait for the line before they tick; a lost reply, not a slow
        // machine, is what runs the tick count out.
        Vesk.SetMaxTick(100);
        Events.Attach(Vesk);
    }
    void AddController(int id, int addr, const std::string& mask = "")
    {
        List.Add(std::make_unique<TVeskListItem>(id, addr, mask));
    }
    std::string Log() const
    {
        std::ifstream in(Dir.File("vesk.txt"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The log lines without their time stamps.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::stringstream s(Log());
        for (std::string l; std::getline(s, l);)
            lines.push_back(l.size() > 14 ? l.substr(14) : l);
        return lines;
    }
};

// The component on a serial port whose far end is a controller at
// address 1 (id 1).
struct TSerialRig : TIveskRig {
    TPseudoTerminal Pty;
    TPortMapping Map { 6, Pty.SlavePath };
    TXCommPort Port { nullptr };
    TOlderSerialController Ctl { Pty, 1 };

    explicit TSerialRig(bool start = true)
    {
        Port.SetPortNum(6);
        Vesk.SetComm(&Port);
        AddController(1, 1);
        if (start) {
            Vesk.SetActive(true);
            Vesk.TimerTick(); // the first request goes out
        }
    }
    // The port goes before the component: the component lets it go first.
    ~TSerialRig()
    {
        Vesk.SetActive(false);
        Vesk.SetComm(nullptr);
    }
    // The controller answers the request on the line, the component takes
    // the answer and sends the next request.
    bool Exchange()
    {
        bool served = Ctl.Serve();
        Vesk.TimerTick();
        return served;
    }
};

}
