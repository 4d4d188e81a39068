#pragma once

// The exchange dialog against the controller simulator on one transport.
// The dialog runs its exchange inside bBeginClick as the user's click
// would, pumping messages itself; message boxes and the save dialog are
// answered by the scripted double.

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "exchange/link_settings.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/sim_link.h"
#include "tools/simulator/vesk_simulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr const char* RigHost = "127.0.0.5";
constexpr int RigAddr = 5;
constexpr int RigSerialPort = 3;
constexpr const char* RigLogin = "admin";
constexpr const char* RigPassword = "секрет";
// The poll period of the tests: the shortest the settings allow.
constexpr int RigPoll = 10;

// The status texts the exchange window ends with.
constexpr const char* RigDone = "Обмен с контроллером успешно завершен";
constexpr const char* RigInterrupted = "Обмен с контроллером прерван";

// Makes the model's operator 0 the one the HTTP tests log in as, so that an
// upload does not take the rights away from its own session.
inline void KeepLogin(TFileData& data)
{
    TOperatorsCacheItem* op = data.FOperators->Find(0);
    op->FRights = 0xFF;
    op->FName = RigLogin;
    op->FPassword = RigPassword;
}

// A fault the simulator plays on the requests with the given code.
inline TSimFault Fault(TSimFaultKind kind, int code, int times = 1, int value = -1)
{
    TSimFault f;
    f.Kind = kind;
    f.OnlyCode = code;
    f.Times = times;
    f.Value = value;
    return f;
}

// The message boxes shown, one a line: "[caption] text".
inline std::string BoxTexts(const TScriptedDialogs& d)
{
    std::string out;
    for (const auto& b : d.Boxes)
        out += "[" + b.Caption + "] " + b.Text + "\n";
    return out;
}

inline const char* TransportName(TSimTransport t)
{
    switch (t) {
    case TSimTransport::stUdp: return "UDP";
    case TSimTransport::stHttp: return "HTTP";
    case TSimTransport::stSerial: return "serial";
    }
    return "?";
}

// A request's data bytes, as the simulator logs them.
inline TSimBytes DataOf(const TVeskRequest& r)
{
    TSimBytes out;
    for (int i = 0; i < r.GetDataLen(); ++i)
        out.push_back(r.GetBuf(VeskHeaderSize + i));
    return out;
}

// The controller's records of every kind but the cards and the operators,
// none of them as a new controller has them: the configuration (cfg with
// its facility code set), a reader, a time zone, a holiday and a link.
inline void SetOtherRecords(TSimController& c, TSimConfig cfg = {})
{
    cfg.FC = 4321;
    c.SetConfig(cfg);
    c.SetReader(1, { 2, 1, 0x81, 5, 6, 7, 1, 2 });
    c.SetTimeZone(2, { { TSimInterval { 8, 0, 17, 30, 0x3E, 0 } } });
    c.SetHoliday(9, { 1, { 8, 3, 25 } });
    c.SetLink(40, { 1, 2, 3, 4, 5 });
}

inline bool IsPollCode(int code)
{
    return code == vcGetStateEx || code == vcGetTime || code == vcSetLogin;
}

class TExchangeRig {
public:
    explicit TExchangeRig(TSimTransport kind, TSimRunMode mode = TSimRunMode::rmThread)
        : Kind(kind)
        , Sim(mode)
    {
        Sim.SetAddress(RigAddr);
        {
            auto lock = Sim.Lock();
            Sim.Controller().SetOperator(0, { 0xFF, RigLogin, RigPassword });
        }
        Dlg = std::make_unique<TfrmExchange>(nullptr, &Data);
        // As the program does for every window it shows.
        Dlg->frmTranslate->SetLangTerm("ru");
        Mapping = LinkToSimulator(*Dlg->iVESK, *Dlg->Timer, Sim, kind, { RigHost, RigAddr, RigSerialPort, RigPoll });
        if (kind == TSimTransport::stHttp) {
            Dlg->FLoginName = RigLogin;
            Dlg->FLoginPassword = RigPassword;
        }
    }

    bool Http() const { return Kind == TSimTransport::stHttp; }

    // Runs one exchange of mode as the start button would.
    void Run(TExchangeMode mode)
    {
        Dlg->FMode = mode;
        Dlg->FormShow(nullptr);
        // The rig starts the exchange itself, in place of the timer that
        // starts an events download; left running, that timer would start
        // another download whenever a later step pumps messages.
        Dlg->Timer1->SetEnabled(false);
        Dlg->bBeginClick(nullptr);
    }

    std::string Status() const { return Dlg->lCaption->GetCaption(); }

    // The requests the controller received, idle polls, clock reads and the
    // login left out.
    std::vector<TSimLogEntry> Commands() const
    {
        std::vector<TSimLogEntry> out;
        for (const TSimLogEntry& e : Sim.GetRequestLog())
            if (!IsPollCode(e.Code))
                out.push_back(e);
        return out;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const TSimLogEntry& e : Sim.GetRequestLog())
            out.push_back(e.Code);
        return out;
    }
    int CountOf(int code) const
    {
        int n = 0;
        for (const TSimLogEntry& e : Sim.GetRequestLog())
            n += e.Code == code;
        return n;
    }

    std::string Memory()
    {
        auto lock = Sim.Lock();
        return Sim.Controller().SaveToText();
    }

    TSimTransport Kind;
    TScriptedDialogs Dialogs;
    TEventDrivenPause Pause;
    TLangFolder Folder;
    TFileData Data { nullptr };
    TVeskSimulator Sim;
    std::unique_ptr<TPortMapping> Mapping;
    std::unique_ptr<TfrmExchange> Dlg;
};

// What a controller's memory becomes when it carries out requests: the
// model's memory as the controller would hold it.
inline std::string MemoryAfter(const TVeskRequestList& requests, const TSimController* start = nullptr)
{
    TSimController c;
    if (start)
        c.LoadFromText(start->SaveToText(), "start");
    for (const auto& r : requests)
        c.Handle(static_cast<uint8_t>(r->GetCode()), DataOf(*r), nullptr);
    return c.SaveToText();
}
