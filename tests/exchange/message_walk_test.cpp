// Every box and end of the status line a user can meet in the exchange
// dialog, brought up in turn against the simulated controller: none holds a
// word of English but file names and paths, the system's reason and the
// user's own login name. A file error there ended in the platform's English.

#include "tests/exchange/exchange_rig.h"

#include "platform/core/file_io.h"
#include "tests/support/english_words.h"
#include "tests/support/temp_folder.h"

#include <functional>
#include <string>
#include <vector>

namespace {

void StoreEventsFromStart(TExchangeRig& rig, int n)
{
    auto lock = rig.Sim.Lock();
    TSimController& c = rig.Sim.Controller();
    c.SetEventPointers(0, 0);
    for (int i = 0; i < n; ++i)
        c.AddEvent(SimMakeEvent(EncodeDateTime(2024, 3, 5, 7, 8, i, 0), 0, 1, static_cast<uint32_t>(1000 + i)));
}

struct TStep {
    const char* Name;
    TSimTransport Kind;
    // False where the status line alone tells the end.
    bool Box;
    // Readies the rig and runs the exchange.
    std::function<void(TExchangeRig&)> Run;
};

}

TEST(ExchangeMessageWalk, EveryBoxAndStatusSaysItInRussian)
{
    TTempFolder folder("vesk-walk");
    std::string plain = folder.File("plain");
    WriteFileAtomic(plain, "not a folder");
    const std::vector<TStep> steps = {
        { "login refused", TSimTransport::stHttp, true, [](TExchangeRig& rig) {
             KeepLogin(rig.Data);
             rig.Data.FOperators->Find(0)->FPassword = "не тот";
             rig.Dlg->FLoginPassword = "не тот";
             rig.Run(xmUpload);
         } },
        { "a right missing", TSimTransport::stUdp, true, [](TExchangeRig& rig) {
             rig.Sim.AddFault(Fault(TSimFaultKind::fkError, vcSetTimeZone, 1, 4));
             rig.Run(xmUpload);
         } },
        { "a command refused", TSimTransport::stUdp, true, [](TExchangeRig& rig) {
             rig.Sim.AddFault(Fault(TSimFaultKind::fkError, vcSetCfg, 1, 2));
             rig.Run(xmUpload);
         } },
        { "an upload that would lock the login out", TSimTransport::stHttp, true, [](TExchangeRig& rig) {
             rig.Run(xmUpload);
         } },
        { "a reset", TSimTransport::stUdp, true, [](TExchangeRig& rig) {
             rig.Dialogs.Answer(IDNO);
             rig.Run(xmResetWithOper);
         } },
        { "no events", TSimTransport::stUdp, true, [&](TExchangeRig& rig) {
             StoreEventsFromStart(rig, 0);
             rig.Dialogs.ChooseFile(folder.File("none.csv"));
             rig.Run(xmMsg);
         } },
        { "events lost on the way", TSimTransport::stUdp, true, [&](TExchangeRig& rig) {
             StoreEventsFromStart(rig, 40);
             rig.Sim.OnRequest = [&rig](const TSimLogEntry& e) {
                 if (e.Code == vcGetEventSeq)
                     rig.Sim.Controller().SetEventPointers(0, 30);
             };
             rig.Dialogs.ChooseFile(folder.File("short.csv"));
             rig.Run(xmMsg);
             rig.Sim.OnRequest = nullptr;
         } },
        { "an events file that cannot be written", TSimTransport::stUdp, true, [&](TExchangeRig& rig) {
             StoreEventsFromStart(rig, 3);
             rig.Dialogs.ChooseFile(plain + "/events.csv");
             rig.Run(xmMsg);
         } },
        { "no answer", TSimTransport::stUdp, false, [](TExchangeRig& rig) {
             rig.Sim.AddFault(Fault(TSimFaultKind::fkSilence, -1, -1));
             rig.Run(xmDownload);
         } },
        { "a serial port whose device is missing", TSimTransport::stUdp, false, [&](TExchangeRig& rig) {
             TPortMapping mapping(7, folder.File("no-such-device"));
             ApplyLinkSettings(*rig.Dlg->iVESK, *rig.Dlg->Timer, 7, ctDirect, RigPoll, RigAddr, 0, 0, 127);
             rig.Run(xmDownload);
         } },
    };
    const std::vector<std::string> userWords = { RigLogin };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        TExchangeRig rig(step.Kind);
        step.Run(rig);
        EXPECT_EQ(!rig.Dialogs.Boxes.empty(), step.Box);
        // Empty where a question answered No ran nothing.
        std::string status = rig.Status();
        EXPECT_EQ(JoinWords(EnglishWords(status, userWords)), "") << status;
        for (const auto& box : rig.Dialogs.Boxes)
            EXPECT_EQ(JoinWords(EnglishWords(box.Text, userWords)), "") << box.Text;
    }
}
