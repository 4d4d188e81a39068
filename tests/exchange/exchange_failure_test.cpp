// How an exchange ends when it does not go through: a refused login, a
// rights error, silence, the user's abort, refused or skipped commands, a
// link lost halfway; and the resets and the clock check.

#include "tests/exchange/exchange_rig.h"

#include "exchange/add_cards_dialog.h"
#include "platform/core/file_io.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/widget_access.h"
#include "protocol/http_transport.h"
#include "protocol/vesk_poller.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"

#include <QImage>

#include <cerrno>
#include <cstring>

namespace {

// Each test builds a TExchangeRig, loads the simulator with faults and the scripted dialogs with
// answers, and calls Run, which returns once the exchange has ended. It then reads the outcome
// from the dialog's caption and flags, the message boxes recorded, the simulator's request log and
// the memory on either side. Faults, answers and link changes therefore have to be in place before
// Run. Tests on the simulator's thread touch its controller under Lock, while those in event-loop
// mode share one thread and can move fake clocks. The later tests tie a fake monotonic clock to a
// real timer, so that long time-outs pass quickly.
const char* const NoLink = "Нет связи с контроллером";




// A controller whose memory differs from a fresh one's.
void Preset(TExchangeRig& rig)
{
    // The lock lives until the function returns, so the simulator's thread sees either none of
    // these records or all of them.
    auto lock = rig.Sim.Lock();
    TSimController& c = rig.Sim.Controller();
    TSimConfig cfg;
    // A new model's facility code is 0, so 999 showing up in the model proves that the controller
    // settings were taken over.
    cfg.FC = 999;
    c.SetConfig(cfg);
    for (int i = 1; i <= 200; ++i) {
        TSimCell cell;
        cell.Flags = 1;
        // Each card's number equals its index, so card 1 would read 1 after a full download and
        // stays 0 in a model that took nothing.
        cell.Number = static_cast<uint32_t>(i);
        c.SetCell(i, cell);
    }
    // A second account beside the login in slot 0 gives the two kinds of reset an operator to keep
    // or to erase.
    c.SetOperator(5, { 0x0F, "oper5", "pw5" });
}

}

TEST(ExchangeFailure, ARefusedLoginIsSaidAndTheExchangeStops)
{
    TExchangeRig rig(TSimTransport::stHttp);
    KeepLogin(rig.Data);
    // The rig's constructor has already filled in the right password, so the wrong one has to be
    // set after it.
    rig.Dlg->FLoginPassword = "не тот";
    // The configuration holds the login as typed: no lockout question
    // comes before the controller's answer.
    rig.Data.FOperators->Find(0)->FPassword = "не тот";

    rig.Run(xmUpload);

    EXPECT_EQ(rig.Status(), NoLink);
    EXPECT_FALSE(rig.Dlg->GetSucceeded());
    // ASSERT rather than EXPECT, because the lines below index Boxes[0] and must not run on an
    // empty list.
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u) << BoxTexts(rig.Dialogs);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Пара пароль и логин не совпали!");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, MB_ICONERROR);
    // Commands() leaves out polls, clock reads and the login itself, so an empty result means that
    // no configuration command followed the refusal.
    EXPECT_TRUE(rig.Commands().empty());
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
    EXPECT_TRUE(rig.Dlg->bBegin->GetEnabled());
}

TEST(ExchangeFailure, ARightsErrorIsSaidAndNothingMoreIsSent)
{
    struct TCase {
        const char* Name;
        TSimTransport Kind;
    };
    for (const TCase& c : { TCase { "HTTP operator without the right", TSimTransport::stHttp },
                            TCase { "UDP", TSimTransport::stUdp } }) {
        SCOPED_TRACE(c.Name);
        TExchangeRig rig(c.Kind);
        KeepLogin(rig.Data);
        // HTTP gets a real shortage of rights: the command now requires 0x80 and the operator
        // holds 0x7F, which lacks that bit. UDP has no login to take rights from, so there the
        // refusal is played as error code 4. The lock ends with its block, before Run needs the
        // simulator's thread.
        if (rig.Http()) {
            auto lock = rig.Sim.Lock();
            rig.Sim.Controller().SetRequiredRights(vcSetTimeZone, 0x80);
            rig.Sim.Controller().SetOperator(0, { 0x7F, RigLogin, RigPassword });
        } else {
            rig.Sim.AddFault(Fault(TSimFaultKind::fkError, vcSetTimeZone, 1, 4));
        }

        rig.Run(xmUpload);

        EXPECT_EQ(rig.Status(), RigInterrupted);
        ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Недостаточно прав для выполнения операции!");
        EXPECT_EQ(rig.Dialogs.Boxes[0].Caption, "Error");
        std::vector<TSimLogEntry> sent = rig.Commands();
        ASSERT_FALSE(sent.empty());
        // The log is in order of arrival, so its last entry shows where the run stopped. Other
        // error codes let the run go on, as RefusedOrSkippedCommandsAreCountedAndNotSuccess shows
        // with code 2.
        EXPECT_EQ(sent.back().Code, vcSetTimeZone) << "the refused command was the last";
        EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
        // The commands still waiting are dropped with the run; left in the queue, they could go
        // out when the link is next activated.
        EXPECT_EQ(rig.Dlg->iVESK->GetList()->FindById(0)->FCommands->GetCount(), 0);
    }
}

TEST(ExchangeFailure, SilenceMeansNoLinkAndTheModelIsUntouched)
{
    TExchangeRig rig(TSimTransport::stUdp);
    Preset(rig);
    // The first -1 matches requests of any code and the second never wears out, so the controller
    // answers nothing at all, polls included.
    rig.Sim.AddFault(Fault(TSimFaultKind::fkSilence, -1, -1));
    // The model is saved as bytes before the run, so the comparison afterwards covers every record
    // that is saved rather than a chosen few.
    std::string model = rig.Data.SaveToBytes();

    rig.Run(xmDownload);

    EXPECT_EQ(rig.Status(), NoLink);
    EXPECT_EQ(rig.Dlg->ProgressBar->GetPosition(), 0);
    EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
    EXPECT_EQ(rig.Data.SaveToBytes(), model);
    EXPECT_EQ(rig.Dlg->lOnline->GetCaption(), "");
    std::string shot = "exchange_no_link.png";
    GrabToPng(*rig.Dlg, shot);
    // Reading the picture back checks the window's size and also that the file was written: an
    // image that fails to load is null and has size 0 by 0.
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(464, 112));
}

TEST(ExchangeFailure, WithoutATransportTheConnectWaitRunsOut)
{
    TExchangeRig rig(TSimTransport::stUdp);
    // Replaces the link to the simulator that the rig's constructor made. With port 0 and an
    // unknown type there is nothing to send through, so the run can end only by its own wait.
    ApplyLinkSettings(*rig.Dlg->iVESK, *rig.Dlg->Timer, 0, ctUnknown, 55, RigAddr, 0, 0, 127);

    rig.Run(xmUpload);

    EXPECT_EQ(rig.Status(), NoLink);
    // The raw log is checked here, not Commands(), so that even an idle poll reaching the
    // simulator would fail the test.
    EXPECT_TRUE(rig.Sim.GetRequestLog().empty());
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
}

// A port mapped to a device that cannot be opened ends the run at once
// with the port, the device and the system's reason, in the exchange dialog
// and in card enrolment alike, instead of waiting for a controller that can
// never answer and then saying only that there is no link.
TEST(ExchangeFailure, ASerialDeviceThatCannotBeOpenedIsNamedWithTheSystemsReason)
{
    TTempFolder folder("vesk-serial");
    // A regular file can be opened, but terminal calls on it fail with ENOTTY, whereas a missing
    // path already fails at the opening with ENOENT. The two cases thus cover both stages of
    // setting up a port.
    WriteFileAtomic(folder.File("plain-file"), "not a terminal");
    struct TCase {
        std::string Device;
        int Reason;
    };
    const TCase cases[] = {
        { folder.File("no-such-device"), ENOENT },
        { folder.File("plain-file"), ENOTTY },
    };
    // The expected text spells out COM6, so this number and that text have to change together.
    constexpr int Port = 6;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Device);
        // Declared before both dialogs, the mapping outlives them, and it ends with the iteration
        // so that the next case can map the same port to its own device.
        TPortMapping mapping(Port, c.Device);
        // The reason comes from strerror, so the expectation follows the system's own wording
        // instead of fixing it here.
        std::string expected = "Не удалось открыть порт COM6 (" + c.Device + "): " + std::strerror(c.Reason);

        TExchangeRig rig(TSimTransport::stUdp);
        ApplyLinkSettings(*rig.Dlg->iVESK, *rig.Dlg->Timer, Port, ctDirect, RigPoll, RigAddr, 0, 0, 127);
        rig.Run(xmUpload);
        EXPECT_EQ(rig.Status(), expected);
        EXPECT_FALSE(rig.Dlg->GetSucceeded());
        EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
        EXPECT_TRUE(rig.Dlg->bBegin->GetEnabled());

        // The enrolment dialog shares the rig's model, but it is not driven by Run, so its
        // language and link are set by hand and its own start button is clicked.
        TfrmAddCards enrol(nullptr, &rig.Data, nullptr);
        enrol.frmTranslate->SetLangTerm("ru");
        ApplyLinkSettings(*enrol.iVESK, *enrol.Timer, Port, ctDirect, RigPoll, RigAddr, 0, 0, 127);
        enrol.bStart->Click();
        EXPECT_EQ(enrol.lCaption->GetCaption(), expected);
        EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
        EXPECT_TRUE(enrol.bStart->GetEnabled());
    }
}

// The controller settings come first and arrive; the cards come last and
// never do. The records that arrived are kept only with the rest: the
// configuration stays the user's.
TEST(ExchangeFailure, ADownloadCutOffKeepsNothingOfWhatArrivedAndIsInterrupted)
{
    TExchangeRig rig(TSimTransport::stUdp);
    Preset(rig);
    std::string model = rig.Data.SaveToBytes();
    int commands = 0;
    // The controller falls silent after twenty commands.
    rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
        if (!IsPollCode(e.Code) && ++commands == 20)
            rig.Sim.AddFault(Fault(TSimFaultKind::fkSilence, -1, -1));
    };

    rig.Run(xmDownload);
    // The handler refers to the local counter, which is destroyed before the rig, so it is removed
    // while both still exist.
    rig.Sim.OnRequest = nullptr;

    // Unlike RigInterrupted, this text also says that the configuration was not changed. NoLink is
    // the ending when the controller never answered at all.
    EXPECT_EQ(rig.Status(), "Обмен с контроллером прерван, конфигурация не изменена");
    EXPECT_FALSE(rig.Dlg->GetSucceeded());
    EXPECT_EQ(rig.Data.FController->FFC, 0) << "the controller settings came first and were not kept";
    EXPECT_EQ(rig.Data.FCards->Find(1)->FNumber, 0u) << "the cards come last and never arrived";
    // A plain comparison inside EXPECT_TRUE keeps the saved bytes out of the failure message,
    // which EXPECT_EQ would print.
    EXPECT_TRUE(rig.Data.SaveToBytes() == model);
    EXPECT_EQ(rig.Dlg->lOnline->GetCaption(), "");
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
}

TEST(ExchangeFailure, RefusedOrSkippedCommandsAreCountedAndNotSuccess)
{
    struct TCase {
        const char* Name;
        TSimFault Fault;
    };
    // Both faults strike once and neither is a rights error: one command is answered with error
    // code 2, the other with a reply carrying the wrong code. Each must count as one failed
    // command without ending the run.
    const TCase cases[] = {
        { "refused", Fault(TSimFaultKind::fkError, vcSetCfg, 1, 2) },
        { "wrong reply", Fault(TSimFaultKind::fkWrongCode, vcSetTimeZone, 1) },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExchangeRig rig(TSimTransport::stUdp);
        KeepLogin(rig.Data);
        rig.Sim.AddFault(c.Fault);
        // Built from the same model before the run, this list is the yardstick for how many
        // commands an unbroken upload sends.
        TVeskRequestList list;
        rig.Data.BuildUploadList(RigAddr, true, list);

        rig.Run(xmUpload);

        EXPECT_EQ(rig.Status(), RigInterrupted);
        EXPECT_FALSE(rig.Dlg->GetSucceeded());
        EXPECT_EQ(rig.Dlg->GetFailedCommands(), 1);
        ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Контроллер не выполнил команд: 1");
        EXPECT_EQ(rig.Commands().size(), list.size() + 1) << "the others still went out";
    }
}

TEST(ExchangeFailure, TheUsersAbortEndsTheExchange)
{
    // In event-loop mode the simulator is served by the same loop as the dialog, so the deferred
    // click below comes between messages and not in the middle of handling a request.
    TExchangeRig rig(TSimTransport::stUdp, TSimRunMode::rmEventLoop);
    KeepLogin(rig.Data);
    int commands = 0;
    // Runs on the program's loop, as the user's click on Close would.
    rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
        if (!IsPollCode(e.Code) && ++commands == 30)
            PostDeferred([&] { rig.Dlg->bClose->Click(); });
    };

    rig.Run(xmUpload);
    rig.Sim.OnRequest = nullptr;

    EXPECT_EQ(rig.Status(), RigInterrupted);
    EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
    // The click is queued at the thirtieth command and takes effect a little later; a bound of 40
    // allows up to nine more commands to slip out before it.
    EXPECT_LT(rig.Commands().size(), 40u);
    EXPECT_EQ(rig.Dlg->iVESK->GetList()->FindById(0)->FCommands->GetCount(), 0);
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
}

TEST(ExchangeReset, BothResetsAskFirstAndEraseWhatTheySay)
{
    struct TCase {
        const char* Name;
        TSimTransport Kind;
        TExchangeMode Mode;
        int Answer;
        // The single data byte that vcRestart must carry: 1 keeps the operators, 2 erases them as
        // well.
        int Restart; // -1: nothing sent
        const char* Question;
    };
    const char* keep = "Вы действительно хотите сбросить конфигурацию?\nСброс конфигурации приведет к полному удалению "
                       "конфигурационных данных, за исключением прав операторов.";
    const char* all = "Вы действительно хотите сбросить конфигурацию?\nСброс конфигурации приведет к полному удалению "
                      "конфигурационных данных, включая права операторов.";
    const TCase cases[] = {
        { "keeping the operators, UDP", TSimTransport::stUdp, xmReset, IDYES, 1, keep },
        { "everything, serial", TSimTransport::stSerial, xmResetWithOper, IDYES, 2, all },
        { "keeping the operators, HTTP", TSimTransport::stHttp, xmReset, IDYES, 1, keep },
        { "answered No", TSimTransport::stUdp, xmResetWithOper, IDNO, -1, all },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExchangeRig rig(c.Kind);
        Preset(rig);
        std::string before = rig.Memory();
        // The answer is queued before Run because the question is asked, and has to be answered,
        // inside it.
        rig.Dialogs.Answer(c.Answer);

        rig.Run(c.Mode);

        ASSERT_GE(rig.Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Text, c.Question);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(rig.Dialogs.Boxes.size(), 1u) << BoxTexts(rig.Dialogs);
        // After a No the request log is empty, so the case ends here; the checks below need a sent
        // command to look at.
        if (c.Restart < 0) {
            EXPECT_TRUE(rig.Sim.GetRequestLog().empty());
            EXPECT_EQ(rig.Memory(), before);
            continue;
        }
        EXPECT_EQ(rig.Status(), RigDone);
        std::vector<TSimLogEntry> sent = rig.Commands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].Code, vcRestart);
        EXPECT_EQ(sent[0].Data, TSimBytes { static_cast<uint8_t>(c.Restart) });
        // The expected memory comes from restarting a copy of the earlier memory with the
        // simulator's own code. The test thus holds the dialog to sending the right command, and
        // does not itself define what a restart erases.
        TSimController expected;
        expected.LoadFromText(before, "before");
        expected.Restart(c.Restart);
        EXPECT_EQ(rig.Memory(), expected.SaveToText());
    }
}

TEST(ExchangeReset, AResetTheControllerRefusesIsReportedAsNotCarriedOut)
{
    struct TCase {
        const char* Name;
        TSimTransport Kind;
        int Code;
    };
    // Three different error codes, none of them the 4 that stands for missing rights, must all end
    // in the same report.
    const TCase cases[] = {
        { "UDP", TSimTransport::stUdp, 1 },
        { "serial", TSimTransport::stSerial, 5 },
        { "HTTP", TSimTransport::stHttp, 2 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExchangeRig rig(c.Kind);
        Preset(rig);
        std::string before = rig.Memory();
        rig.Sim.AddFault(Fault(TSimFaultKind::fkError, vcRestart, 1, c.Code));
        rig.Dialogs.Answer(IDYES);

        rig.Run(xmReset);

        EXPECT_EQ(rig.Status(), RigInterrupted);
        EXPECT_FALSE(rig.Dlg->GetSucceeded());
        EXPECT_EQ(rig.Dlg->GetFailedCommands(), 1);
        // The first box is the question answered Yes and the second is the report, hence the index
        // 1 below.
        ASSERT_EQ(rig.Dialogs.Boxes.size(), 2u) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Dialogs.Boxes[1].Text, "Контроллер не выполнил команд: 1");
        // A refused reset is not sent again.
        EXPECT_EQ(rig.CountOf(vcRestart), 1);
        EXPECT_EQ(rig.Memory(), before) << "the controller was not reset";
    }
}

TEST(ExchangeLockout, AnHttpUploadThatWouldLockTheLoginOutAsksFirst)
{
    const std::string question = "В конфигурации нет оператора \"admin\" с паролем, под которым выполняется вход, и "
                                 "правами на изменение конфигурации и учетных записей.\nЗагрузка заменит операторов "
                                 "контроллера, и войти под этим именем будет нельзя: исправить это можно только "
                                 "сбросом контроллера.\n\nПродолжить загрузку?";
    struct TCase {
        const char* Name;
        TExchangeMode Mode;
    };
    for (const TCase& c : { TCase { "whole", xmUpload }, TCase { "changed only", xmUploadChanged } }) {
        SCOPED_TRACE(c.Name);
        // A new configuration holds no operator; the controller has one.
        TExchangeRig rig(TSimTransport::stHttp);
        // Marks an operator record as changed, so that the changed-only upload also has an
        // operator to send.
        rig.Data.FOperators->Find(3)->FModified = 1;
        std::string before = rig.Memory();

        rig.Run(c.Mode); // the box's default button: No

        ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Text, question);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        // The log is empty even of the login, so the question comes before anything goes out to
        // the controller.
        EXPECT_TRUE(rig.Sim.GetRequestLog().empty()) << "nothing is sent";
        EXPECT_EQ(rig.Memory(), before);
        EXPECT_TRUE(rig.Dlg->bBegin->GetEnabled());
    }
}

TEST(ExchangeLockout, WithTheLoginAmongTheOperatorsTheUploadRunsWithoutAQuestion)
{
    TExchangeRig rig(TSimTransport::stHttp);
    // As the operators page leaves its first row.
    TOperatorsCacheItem* op = rig.Data.FOperators->Find(0);
    op->FName = RigLogin;
    op->FPassword = RigPassword;
    // These are the two rights the lockout question names. Together with the matching name and
    // password they are enough, without the full 0xFF that KeepLogin sets.
    op->SetChangeConfig(true);
    op->SetChangeOperators(true);
    op->FModified = 1;

    rig.Run(xmUpload);

    EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
    EXPECT_EQ(rig.Status(), "Обмен с контроллером успешно завершен");
    // Declared after the rig, the lock is released before the rig is destroyed.
    auto lock = rig.Sim.Lock();
    EXPECT_EQ(rig.Sim.Controller().GetOperator(0).Name, RigLogin);
}

TEST(ExchangeLockout, TheLoginsOwnAccountGoesFirstSoAnUploadNeverLocksItOut)
{
    // The controller holds the login in its first slot, the configuration
    // in its fifth: writing the first slot ends the session's rights.
    TExchangeRig rig(TSimTransport::stHttp);
    // Find counts from 0, so this is the fifth slot. Slot 0 of the model stays empty, and
    // uploading it overwrites the account the session logged in with.
    TOperatorsCacheItem* op = rig.Data.FOperators->Find(4);
    op->FName = RigLogin;
    op->FPassword = RigPassword;
    op->FRights = 0xFF;

    rig.Run(xmUpload);
    {
        auto lock = rig.Sim.Lock();
        // The first run's status is deliberately not checked, since the session may lose its
        // rights partway. What matters is that slot 4 was written before that.
        EXPECT_EQ(rig.Sim.Controller().GetOperator(4), (TSimOperator { 0xFF, RigLogin, RigPassword }))
            << "the login's account reached the controller before the session lost its rights";
    }
    // Boxes left by the first run would otherwise be taken for the second run's, which must show
    // none.
    rig.Dialogs.Boxes.clear();

    // This login can succeed only through the account in slot 4, and with its full rights the
    // upload must now run to its end.
    rig.Run(xmUpload);

    EXPECT_EQ(rig.Status(), "Обмен с контроллером успешно завершен") << BoxTexts(rig.Dialogs);
    EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
}

TEST(ExchangeLockout, SerialAndUdpHaveNoLoginAndAreNotAsked)
{
    for (TSimTransport kind : { TSimTransport::stUdp, TSimTransport::stSerial }) {
        SCOPED_TRACE(TransportName(kind));
        // The model is left without operators, the same state that raises the question over HTTP.
        TExchangeRig rig(kind);
        rig.Run(xmUpload);
        EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Status(), "Обмен с контроллером успешно завершен");
    }
}

TEST(ExchangeClock, TheControllersClockIsSetOnlyWhenItIsMoreThanTwoSecondsOff)
{
    struct TCase {
        const char* Name;
        TSimTransport Kind;
        // Positive means that the controller's clock is ahead. Exactly two seconds either way is
        // still tolerated, three is not, and over HTTP the clock is left alone even an hour off.
        double OffSeconds;
        int SetTimes;
    };
    const TCase cases[] = {
        { "two seconds off", TSimTransport::stUdp, 2, 0 },
        { "two seconds behind", TSimTransport::stSerial, -2, 0 },
        { "three seconds off", TSimTransport::stUdp, 3, 1 },
        { "three seconds behind", TSimTransport::stSerial, -3, 1 },
        { "an hour off over HTTP", TSimTransport::stHttp, 3600, 0 },
    };
    const TDateTime now = EncodeDateTime(2025, 6, 1, 12, 0, 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One thread: the simulator's clock follows the test's.
        TFakeClock clock(now);
        TExchangeRig rig(c.Kind, TSimRunMode::rmEventLoop);
        // TDateTime counts days, so seconds are divided by 86400. No lock is taken, as everything
        // runs on this thread.
        rig.Sim.Controller().SetClock(now + c.OffSeconds / 86400.0);

        rig.Run(xmUploadChanged);

        EXPECT_EQ(rig.Status(), RigDone);
        EXPECT_EQ(rig.CountOf(vcSetTime), c.SetTimes);
        double off = (rig.Sim.Controller().GetClock() - now) * 86400.0;
        // Three seconds off with one setting must end at 0, while two seconds off with none must
        // remain 2. The margin absorbs the rounding of fractions of a day.
        EXPECT_NEAR(off, c.SetTimes ? 0 : c.OffSeconds, 0.01);
    }
}

TEST(ExchangeFailure, AFaultInAHandlerDuringATickIsShownAndTheExchangeGoesOn)
{
    TExchangeRig rig(TSimTransport::stUdp);
    KeepLogin(rig.Data);
    std::vector<std::string> shown;
    // The handler writes into a local vector, so the previous one is put back after the run,
    // before that vector is gone.
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
    bool thrown = false;
    TVeskEvents& events = *rig.Dlg->iVESK;
    events.OnRequest = [&](TObject*, int, TVeskRequest* r) {
        // The flag lets the fault happen once; otherwise the handler would throw again when the
        // request is retried.
        if (!thrown && r && r->GetCode() == vcSetCfg) {
            thrown = true;
            throw Exception("a fault in a handler");
        }
    };

    rig.Run(xmUpload);
    SetExceptionHandler(std::move(previous));

    EXPECT_EQ(shown, (std::vector<std::string> { "a fault in a handler" }));
    EXPECT_EQ(rig.Status(), RigDone) << "the request kept back went out when its answer was overdue";
    // The handler threw before the request left, so the controller saw just the later attempt.
    EXPECT_EQ(rig.CountOf(vcSetCfg), 1);
}

namespace {

// The HTTP link's clock in the test's hands while an exchange runs: a second
// passes every PeriodMs on the loop. A run still going after Limit of those
// seconds is closed as the user would, so that an exchange that never ends
// fails its test instead of hanging it.
class TPassingSeconds {
public:
    static constexpr int PeriodMs = 50;
    // At 50 ms for each fake second, 300 of them take about 15 real seconds.
    static constexpr int Limit = 300;

    TPassingSeconds(TFakeMonotonicClock& clock, TExchangeRig& rig)
    {
        FTimer.SetInterval(PeriodMs);
        // The handler keeps references to the clock and the rig, so this object has to be declared
        // after both in a test and so be destroyed first.
        FTimer.OnTimer = [this, &clock, &rig](TObject*) {
            clock.AdvanceMicroseconds(1000000);
            // Equality clicks once; the timer goes on counting after that.
            if (++Seconds == Limit)
                rig.Dlg->bClose->Click();
        };
        FTimer.SetEnabled(true);
    }

    // Fake seconds passed so far. A value below Limit after Run shows that the exchange ended by
    // itself and not by the click.
    int Seconds { 0 };

private:
    TTimer FTimer { nullptr };
};

// Counts the requests of one code in an upload list, for comparison with what the simulator
// logged.
int CountIn(const TVeskRequestList& list, int code)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const auto& r) { return r->GetCode() == code; }));
}

}

// A controller that drops the HTTP connection whenever it is asked one
// command ends the run at the attempt limit, the command asked that many
// times, though each new connection's login is accepted. Dropped once, the
// command goes again after the new login and the run succeeds.
TEST(ExchangeFailure, AControllerThatDropsTheConnectionOnACommandEndsTheRunAtTheAttemptLimit)
{
    struct TCase {
        const char* Name;
        int Times;
    };
    for (const TCase& c : { TCase { "every time", -1 }, TCase { "once", 1 } }) {
        SCOPED_TRACE(c.Name);
        TFakeMonotonicClock clock;
        TExchangeRig rig(TSimTransport::stHttp, TSimRunMode::rmEventLoop);
        KeepLogin(rig.Data);
        TVeskRequestList list;
        rig.Data.BuildUploadList(RigAddr, true, list);
        rig.Sim.AddFault(Fault(TSimFaultKind::fkClose, vcSetTimeZone, c.Times));
        TPassingSeconds seconds(clock, rig);

        rig.Run(xmUpload);

        EXPECT_LT(seconds.Seconds, TPassingSeconds::Limit);
        if (c.Times < 0) {
            EXPECT_EQ(rig.Status(), RigInterrupted);
            EXPECT_FALSE(rig.Dlg->GetSucceeded());
            // Each drop costs one attempt and forces a new connection with its own login, so the
            // command and the login are both counted exactly as often as the attempt limit.
            EXPECT_EQ(rig.CountOf(vcSetTimeZone), TVeskPoller::DefaultMaxConnect);
            EXPECT_EQ(rig.CountOf(vcSetLogin), TVeskPoller::DefaultMaxConnect);
        } else {
            EXPECT_EQ(rig.Status(), RigDone);
            // Every time zone command of the list goes out once, and the dropped one a second
            // time. The two logins are the first one and the one after the drop.
            EXPECT_EQ(rig.CountOf(vcSetTimeZone), CountIn(list, vcSetTimeZone) + 1);
            EXPECT_EQ(rig.CountOf(vcSetLogin), 2);
        }
    }
}

// An answer that trickles in a byte a second keeps the silence between its
// chunks short of the delay, so each try ends only at the whole answer's
// deadline, and the run at the attempt limit. An answer in a few chunks,
// each short of the delay apart and longer than it in all, comes within
// the deadline and is taken.
TEST(ExchangeFailure, AnAnswerTricklingInEndsTheRunWhileSlowChunksWithinTheDeadlineAreTaken)
{
    // The dialog's server time-out gives the shortest delay.
    constexpr int Deadline = THTTP::MinDelay * THTTP::AnswerDeadlineDelays;
    struct TCase {
        const char* Name;
        int Pieces;  // -1: a byte each
        int Seconds; // between two pieces
        int Times;
        bool Taken;
    };
    const TCase cases[] = {
        { "a byte a second", -1, 1, -1, false },
        { "three chunks three seconds apart", 3, 3, 1, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeMonotonicClock clock;
        TExchangeRig rig(TSimTransport::stHttp, TSimRunMode::rmEventLoop);
        KeepLogin(rig.Data);
        TSimFault trickle = Fault(TSimFaultKind::fkTrickle, vcSetCfg, c.Times, c.Pieces);
        // The simulator waits in real milliseconds while the link's clock is fake: three seconds
        // between pieces become 3 * 50 = 150 ms, during which the timer moves the fake clock by
        // about three seconds.
        trickle.DelayMs = c.Seconds * TPassingSeconds::PeriodMs;
        rig.Sim.AddFault(trickle);
        TPassingSeconds seconds(clock, rig);

        rig.Run(xmUpload);

        EXPECT_LT(seconds.Seconds, TPassingSeconds::Limit);
        if (c.Taken) {
            EXPECT_EQ(rig.Status(), RigDone);
            EXPECT_EQ(rig.CountOf(vcSetCfg), 1);
            EXPECT_GE(seconds.Seconds, THTTP::MinDelay) << "the answer took longer than the delay";
        } else {
            EXPECT_EQ(rig.Status(), RigInterrupted);
            EXPECT_FALSE(rig.Dlg->GetSucceeded());
            EXPECT_EQ(rig.CountOf(vcSetCfg), TVeskPoller::DefaultMaxConnect);
            // Every try lasts until the whole answer's deadline, so the run takes at least the
            // attempt limit times that deadline. This product has to stay below
            // TPassingSeconds::Limit, or the run would be closed from outside first.
            EXPECT_GE(seconds.Seconds, TVeskPoller::DefaultMaxConnect * Deadline);
        }
    }
}
