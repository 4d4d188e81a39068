// README's "Trying it without a controller" followed as a user follows it:
// the built vesksim started as a separate process with the README's
// options; the whole section in its order through the program's own
// windows; and per transport the connection settings stored as the README
// says (default ports: the configurator's local UDP ports from 2048, the
// controller's 2048 and 80) with a whole upload and a download through the
// exchange dialog. Also what the user sees when no local UDP port can be
// opened.

#include "app/cfg_dialog.h"
#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "config/file_data.h"
#include "forms/form_translate.h"
#include "platform/gui/edit_controls.h"
#include "exchange/add_cards_dialog.h"
#include "exchange/exchange_dialog.h"
#include "config/reader_mode.h"
#include "forms/cards_view.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"
#include "protocol/vesk_poller.h"
#include "platform/core/file_io.h"
#include "platform/loop/event_loop.h"
#include "platform/net/udp.h"
#include "platform/registry/registry_store.h"
#include "platform/serial/serial_port_map.h"
#include "tests/support/built_program.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/pump_loop.h"
#include "tests/support/sim_link.h"
#include "tests/support/sim_program.h"
#include "tests/support/started_program.h"
#include "tests/support/stored_settings.h"
#include "tests/support/temp_folder.h"
#include "tests/trial/private_net.h"
#include "widgets/kit_spin_edit.h"

#include <QComboBox>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* Done = "Обмен с контроллером успешно завершен";
constexpr const char* Login = "admin";
constexpr const char* Password = "secret";

enum class TKind { Udp, Http, Serial };

std::string BoxTexts(const TScriptedDialogs& d)
{
    std::string out;
    for (const auto& b : d.Boxes)
        out += "[" + b.Caption + "] " + b.Text + "\n";
    return out;
}

// The connection settings of the README for kind, as the settings dialog
// stores them: address 127.0.0.5, whose last number is the bus address.
void StoreTrialSettings(TKind kind)
{
    ClearStoredSettings();
    std::string conType = kind == TKind::Udp ? "2" : kind == TKind::Http ? "3" : "1";
    StoreSettings({ { "ConType", conType }, { "Port", std::string("0") }, { "Addr1", std::string("127") },
        { "Addr2", std::string("0") }, { "Addr3", std::string("0") }, { "Addr", std::string("5") },
        // The shortest poll period the settings allow, so that the test
        // runs at the speed of the replies.
        { "Poll", std::string("10") }, { "Name", std::string(Login) }, { "Pass", std::string(Password) } });
}

// A configuration that differs from a fresh controller in each kind of
// record; its operator 0 is the login in use, so that an upload over HTTP
// keeps the session's rights.
void Fill(TFileData& data)
{
    TOperatorsCacheItem* op = data.FOperators->Find(0);
    op->FRights = 0xFF;
    op->FName = Login;
    op->FPassword = Password;
    TCardsCacheItem* card = data.FCards->Find(17);
    card->SetUsed(true);
    card->FNumber = 4242;
    card->FPIN = 1234;
    data.FReaders->Find(2)->FLockerTime = 7;
    data.FTimeZones->Find(3)->FWeekMask[1] = 0x3E;
    data.FLinks->Find(99)->FAction = 3;
    data.FController->FFC = 321;
    data.FOperators->Find(31)->FName = "оператор";
    data.FOperators->Find(31)->FRights = 0x0F;
}

// One exchange through the dialog, as the user's click on "Начать" runs it,
// with the stored settings.
struct TRun {
    TScriptedDialogs Dialogs;
    TEventDrivenPause Pause;
    TLangFolder Folder;
    std::unique_ptr<TfrmExchange> Dlg;

    TRun(TFileData& data, TExchangeMode mode)
    {
        Dlg = std::make_unique<TfrmExchange>(nullptr, &data);
        Dlg->frmTranslate->SetLangTerm("ru");
        // A loaded machine may hold a reply back longer than ten ticks.
        for (int i = 0; i < Dlg->iVESK->GetPollerCount(); ++i)
            Dlg->iVESK->GetPoller(i)->SetMaxTick(SimSilenceTicks);
        Dlg->FMode = mode;
        Dlg->FormShow(nullptr);
        Dlg->bBeginClick(nullptr);
    }
    std::string Status() const { return Dlg->lCaption->GetCaption(); }
};

// The simulator as the README starts it; HTTP only where port 80 can be
// bound, the rest as written.
std::vector<std::string> ReadmeOptions(bool http, const std::string& memory)
{
    std::vector<std::string> o { "--udp", "127.0.0.5" };
    if (http) {
        o.push_back("--http");
        o.push_back("127.0.0.5");
    }
    for (const char* a : { "--serial", "--operator", "admin:secret", "--memory" })
        o.push_back(a);
    o.push_back(memory);
    return o;
}

void Trial(TKind kind)
{
    TTempFolder folder("vesk-trial");
    std::string memory = folder.File("controller.txt");
    TSimProgram sim(VesksimPath(), ReadmeOptions(kind == TKind::Http, memory));
    ASSERT_TRUE(sim.Started());
    std::string out = sim.ReadUntil("Stop with Ctrl+C.");
    ASSERT_NE(out.find("UDP: 127.0.0.5:2048\n"), std::string::npos) << out;
    if (kind == TKind::Http) {
        ASSERT_NE(out.find("HTTP: 127.0.0.5:80\n"), std::string::npos) << out;
    }
    ASSERT_NE(out.find("Controller address 5."), std::string::npos) << out;
    std::string pts = sim.ValueAfter("Serial: ");
    ASSERT_FALSE(pts.empty()) << out;

    StoreTrialSettings(kind);
    // COM1 mapped to the printed pseudo-terminal, as the README says.
    TPortMapping com1(1, pts);

    TFileData sent(nullptr);
    Fill(sent);
    {
        TRun upload(sent, xmUpload);
        EXPECT_EQ(upload.Status(), Done) << sim.Output();
        EXPECT_TRUE(upload.Dialogs.Boxes.empty()) << BoxTexts(upload.Dialogs);
        EXPECT_TRUE(upload.Dlg->GetSucceeded());
    }

    TFileData got(nullptr);
    {
        TRun download(got, xmDownload);
        EXPECT_EQ(download.Status(), Done) << sim.Output();
        EXPECT_TRUE(download.Dialogs.Boxes.empty()) << BoxTexts(download.Dialogs);
    }
    EXPECT_TRUE(got.FCards->Find(17)->GetUsed());
    EXPECT_EQ(got.FCards->Find(17)->FNumber, 4242u);
    EXPECT_EQ(got.FCards->Find(17)->FPIN, 1234);
    EXPECT_EQ(got.FReaders->Find(2)->FLockerTime, 7);
    EXPECT_EQ(got.FTimeZones->Find(3)->FWeekMask[1], 0x3E);
    EXPECT_EQ(got.FLinks->Find(99)->FAction, 3);
    EXPECT_EQ(got.FController->FFC, 321);
    EXPECT_EQ(got.FOperators->Find(0)->FName, Login);
    EXPECT_EQ(got.FOperators->Find(31)->FName, "оператор");
    EXPECT_EQ(got.FOperators->Find(31)->FRights, 0x0F);

    // Stopped with Ctrl+C, the simulator keeps what was uploaded.
    EXPECT_EQ(sim.Stop(SIGINT), 0);
    EXPECT_NE(sim.ReadUntil("Memory saved to").find("Memory saved to " + memory), std::string::npos);
}

// The connection settings as a user fills them in "Настройка" >
// "Конфигурация программы...".
struct TLinkChoice {
    int Type;      // item of the type list
    int Port;      // item of the port list
    int Address[4];
    int Poll;
    const char* Name;
    const char* Password;
};

void ChooseConnection(const TLinkChoice& c)
{
    PostDeferred([c] {
        ASSERT_NE(frmCfg, nullptr);
        frmCfg->cbConType->Box()->setCurrentIndex(c.Type);
        frmCfg->cbPort->Box()->setCurrentIndex(c.Port);
        TKitSpinEdit* octets[] = { frmCfg->sAddr1, frmCfg->sAddr2, frmCfg->sAddr3, frmCfg->sAddr4 };
        for (size_t i = 0; i < std::size(octets); ++i)
            octets[i]->SetAsInteger(c.Address[i]);
        frmCfg->sPoll->SetAsInteger(c.Poll);
        frmCfg->eName->WidgetTextEdited(c.Name);
        frmCfg->ePass->WidgetTextEdited(c.Password);
        frmCfg->bOk->Click();
    });
    MainForm->actOptionsConfig->Execute();
}

// A command of the File menu that opens the exchange window: "Начать"
// pressed, the window closed once the exchange has ended. The status line
// it ended with.
std::string RunExchangeCommand(TAction& command)
{
    std::string status;
    PostDeferred([&status] {
        ASSERT_NE(frmExchange, nullptr);
        // A loaded machine may hold a reply back longer than ten ticks.
        for (int i = 0; i < frmExchange->iVESK->GetPollerCount(); ++i)
            frmExchange->iVESK->GetPoller(i)->SetMaxTick(SimSilenceTicks);
        frmExchange->bBegin->Click();
        status = frmExchange->lCaption->GetCaption();
        frmExchange->Close();
    });
    command.Execute();
    return status;
}

// The command the README gives for the serial mapping, for the pseudo-
// terminal printed and the settings file in use.
std::string MappingCommand(const std::string& pts)
{
    std::string command = "mkdir -p ~/.config/veskcfg\n"
                          "printf '[Software\\\\Kormeth\\\\VESKCfg2\\\\Ports]\\nCOM2=/dev/pts/N\\n' >> "
                          "~/.config/veskcfg/registry.ini\n";
    auto replace = [&command](const std::string& what, const std::string& with) {
        for (size_t at = command.find(what); at != std::string::npos; at = command.find(what, at + with.size()))
            command.replace(at, what.size(), with);
    };
    std::string file = TRegistryStore::FileName();
    replace("~/.config/veskcfg/registry.ini", "'" + file + "'");
    replace("~/.config/veskcfg", "'" + FolderOf(file) + "'");
    replace("/dev/pts/N", pts);
    return command;
}

// Runs body in a private network namespace when one can be made, else in
// place (or not at all, with a message, when inPlace is false).
template<typename F>
void InPrivateNet(bool inPlace, F body)
{
    int exitCode = -1;
    switch (RunInPrivateNet(exitCode)) {
    case TPrivateNet::Inside:
        body();
        return;
    case TPrivateNet::Ran:
        EXPECT_EQ(exitCode, 0) << "the test inside its private network namespace failed";
        return;
    case TPrivateNet::Unavailable:
        if (!inPlace)
            GTEST_SKIP() << "port 80 can be bound only as root, in a private network namespace (unshare -n)";
        body();
        return;
    }
}

// Holds a local UDP port on every address, as another program would.
class THeldPort {
public:
    explicit THeldPort(int port)
    {
        FFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        Held = FFd >= 0 && bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~THeldPort()
    {
        if (FFd >= 0)
            close(FFd);
    }
    THeldPort(const THeldPort&) = delete;
    THeldPort& operator=(const THeldPort&) = delete;
    bool Held { false };

private:
    int FFd { -1 };
};

}

TEST(ReadmeTrial, UdpWithTheDefaultPorts)
{
    InPrivateNet(true, [] { Trial(TKind::Udp); });
}

TEST(ReadmeTrial, SerialOverThePrintedPseudoTerminal)
{
    InPrivateNet(true, [] { Trial(TKind::Serial); });
}

TEST(ReadmeTrial, HttpOnPort80)
{
    InPrivateNet(false, [] { Trial(TKind::Http); });
}

// The README's trial section followed step by step as a user follows it,
// against one run of the built simulator: the login's account entered on
// the operators page, then over UDP an upload and a download, over HTTP a
// download with that login, and over the serial line, mapped by the
// README's command, a download. Each exchange ends as done, with no box.
TEST(ReadmeTrial, TheTrialSectionInItsOrder)
{
    InPrivateNet(false, [] {
        TTempFolder folder("vesk-trial");
        std::string memory = folder.File("controller.txt");
        // Step 1.
        TSimProgram sim(VesksimPath(), ReadmeOptions(true, memory));
        ASSERT_TRUE(sim.Started());
        std::string out = sim.ReadUntil("Stop with Ctrl+C.");
        ASSERT_NE(out.find("UDP: 127.0.0.5:2048\n"), std::string::npos) << out;
        ASSERT_NE(out.find("HTTP: 127.0.0.5:80\n"), std::string::npos) << out;
        std::string pts = sim.ValueAfter("Serial: ");
        ASSERT_EQ(pts.rfind("/dev/pts/", 0), 0u) << out;

        // Step 2.
        TScriptedDialogs dialogs;
        TEventDrivenPause pause;
        TLangFolder langs;
        TStartedProgram program;
        MainForm->actEditOperators->Execute();
        TfrmOperator& admin = *OperatorsEditForm->Frame(0);
        admin.eName->SetText(Login);
        admin.ePass1->SetText(Password);
        admin.ePass2->SetText(Password);
        for (TCheckBox* right : { admin.cbStatusAndEvents, admin.cbChangeReaders, admin.cbMaskAlarms,
                 admin.cbControlRelay, admin.cbChangeUserLocation, admin.cbChangeConfig, admin.cbChangeOperators,
                 admin.cbConnectToWeb })
            right->SetChecked(true);
        OperatorsEditForm->bOk->Click();
        const TOperatorsCacheItem& account = *FileData->FOperators->Find(0);
        ASSERT_EQ(account.FName, Login);
        ASSERT_EQ(account.FRights, 0xFF);

        // Step 3.
        ChooseConnection({ 2, 1, { 127, 0, 0, 5 }, 10, "", "" });
        EXPECT_EQ(RunExchangeCommand(*MainForm->actFileUpload), Done) << sim.ReadNow();
        EXPECT_TRUE(dialogs.Boxes.empty()) << BoxTexts(dialogs);
        EXPECT_EQ(RunExchangeCommand(*MainForm->actFileDownload), Done) << sim.ReadNow();
        EXPECT_TRUE(dialogs.Boxes.empty()) << BoxTexts(dialogs);
        EXPECT_EQ(FileData->FOperators->Find(0)->FName, Login);

        // Step 4: the account uploaded in step 3 lets the login in.
        ChooseConnection({ 3, 1, { 127, 0, 0, 5 }, 55, Login, Password });
        EXPECT_EQ(RunExchangeCommand(*MainForm->actFileDownload), Done) << sim.ReadNow();
        EXPECT_TRUE(dialogs.Boxes.empty()) << BoxTexts(dialogs);
        EXPECT_EQ(FileData->FOperators->Find(0)->FPassword, Password);

        // Step 5, on the port the dialog offers.
        ASSERT_EQ(std::system(MappingCommand(pts).c_str()), 0);
        EXPECT_EQ(SerialDeviceName(2), pts);
        ChooseConnection({ 1, 1, { 127, 0, 0, 5 }, 10, Login, Password });
        EXPECT_EQ(RunExchangeCommand(*MainForm->actFileDownload), Done) << sim.ReadNow();
        EXPECT_TRUE(dialogs.Boxes.empty()) << BoxTexts(dialogs);
        EXPECT_EQ(FileData->FOperators->Find(0)->FRights, 0xFF);

        EXPECT_EQ(sim.Stop(SIGINT), 0);
        EXPECT_NE(sim.ReadUntil("Memory saved to").find("Memory saved to " + memory), std::string::npos);
    });
}

// A taken local port of the block moves on to the next free one, round
// the block's end; a port outside the block stays as asked.
TEST(LocalUdpPort, ATakenPortOfTheBlockMovesToTheNextFreeOne)
{
    InPrivateNet(true, [] {
        struct TCase {
            int Asked;
            std::vector<int> Taken;
            int Bound;
        };
        const std::vector<TCase> cases = {
            { 2048, {}, 2048 },
            { 2048, { 2048 }, 2049 },
            { 2048, { 2048, 2049, 2050 }, 2051 },
            { 2049, { 2049 }, 2050 },
            { 2062, { 2062, 2063 }, 2048 },
            { 2063, { 2063, 2048, 2049 }, 2050 },
        };
        for (const TCase& c : cases) {
            std::vector<std::unique_ptr<THeldPort>> held;
            for (int port : c.Taken) {
                held.push_back(std::make_unique<THeldPort>(port));
                ASSERT_TRUE(held.back()->Held) << port;
            }
            TVeskList list;
            auto entry = std::make_unique<TVeskListItem>(0, 5, c.Asked, ctUDP, "127.0.0.5");
            list.Add(entry);
            TVeskPoller poller(ctUDP, std::to_string(c.Asked), &list);
            poller.SetActive(true);
            ASSERT_TRUE(poller.GetUdp() && poller.GetUdp()->GetBound()) << c.Asked;
            EXPECT_EQ(poller.GetUdp()->GetLocalPort(), c.Bound) << c.Asked;
            std::string port, reason;
            EXPECT_FALSE(poller.GetOpenFailure(port, reason)) << c.Asked << ": " << port << " " << reason;
        }
    });
}

TEST(LocalUdpPort, OneOutsideTheBlockThatIsTakenIsReportedWithItsReason)
{
    InPrivateNet(true, [] {
        THeldPort taken(3000);
        ASSERT_TRUE(taken.Held);
        TVeskList list;
        auto entry = std::make_unique<TVeskListItem>(0, 5, 3000, ctUDP, "127.0.0.5");
        list.Add(entry);
        TVeskPoller poller(ctUDP, "3000", &list);
        poller.SetActive(true);
        EXPECT_FALSE(poller.GetUdp()->GetBound());
        std::string port, reason;
        EXPECT_TRUE(poller.GetOpenFailure(port, reason));
        EXPECT_EQ(port, "3000");
        EXPECT_EQ(reason, std::strerror(EADDRINUSE));
    });
}

// With every port of the block held, the exchange says which ports could
// not be opened and why, at once, instead of waiting for a controller
// that can never answer.
TEST(LocalUdpPort, NoFreePortInTheBlockIsItsOwnErrorInTheExchangeDialog)
{
    InPrivateNet(true, [] {
        std::vector<std::unique_ptr<THeldPort>> held;
        for (int port = TIVeskhttp::FirstUdpPort; port <= TIVeskhttp::LastUdpPort; ++port) {
            held.push_back(std::make_unique<THeldPort>(port));
            ASSERT_TRUE(held.back()->Held) << port;
        }
        StoreTrialSettings(TKind::Udp);
        TFileData data(nullptr);
        TRun run(data, xmUpload);
        EXPECT_EQ(run.Status(), "Не удалось открыть локальный порт UDP 2048-2063: " + std::string(std::strerror(EADDRINUSE)));
        EXPECT_FALSE(run.Dlg->GetSucceeded());
        EXPECT_EQ(run.Dlg->ProgressBar->GetPosition(), 0);
        EXPECT_TRUE(run.Dialogs.Boxes.empty()) << BoxTexts(run.Dialogs);
        EXPECT_TRUE(run.Dlg->bBegin->GetEnabled());
        // What the user sees, whole on the status line.
        GrabToPng(*run.Dlg, "exchange_no_local_port.png");

        // Card enrolment says the same.
        TScriptedDialogs dialogs;
        TEventDrivenPause pause;
        TLangFolder folder;
        TfrmAddCards enrol(nullptr, &data, nullptr);
        enrol.frmTranslate->SetLangTerm("ru");
        enrol.bStart->Click();
        EXPECT_EQ(enrol.lCaption->GetCaption(),
            "Не удалось открыть локальный порт UDP 2048-2063: " + std::string(std::strerror(EADDRINUSE)));
        EXPECT_TRUE(dialogs.Boxes.empty());
        EXPECT_TRUE(enrol.bStart->GetEnabled());
    });
}

namespace {

class TNoCardsView final : public ICardsView {
public:
    bool CommitCardEdits() override { return true; }
    void CardsModified(TObject*) override {}
    void ShowCard(int) override {}
};

size_t Count(const std::string& text, const std::string& what, size_t from)
{
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}

// The README's way to try card enrolment: the reader put in card-read mode
// by an upload, enrolment started, and the card presented by typing a line
// where the simulator runs.
TEST(ReadmeTrial, ACardTypedAtTheSimulatorIsEnrolled)
{
    InPrivateNet(true, [] {
        TSimProgram sim(VesksimPath(), { "--udp", "127.0.0.5", "--verbose" });
        ASSERT_TRUE(sim.Started());
        ASSERT_NE(sim.ReadUntil("Stop with Ctrl+C.").find("UDP: 127.0.0.5:2048\n"), std::string::npos) << sim.Output();
        StoreTrialSettings(TKind::Udp);

        TFileData data(nullptr);
        data.FReaderModes->SetReaderMode(0, rmCardRead);
        {
            TRun upload(data, xmUpload);
            ASSERT_EQ(upload.Status(), Done) << sim.ReadNow();
        }

        TScriptedDialogs dialogs;
        TEventDrivenPause pause;
        TLangFolder folder;
        TNoCardsView view;
        TfrmAddCards dlg(nullptr, &data, &view);
        dlg.frmTranslate->SetLangTerm("ru");
        for (int i = 0; i < dlg.iVESK->GetPollerCount(); ++i)
            dlg.iVESK->GetPoller(i)->SetMaxTick(SimSilenceTicks);
        dialogs.Answer(IDYES);
        auto enrolled = [&] {
            for (uint32_t id = 1; id <= 3; ++id)
                if (data.FCards->Find(id)->GetUsed() && data.FCards->Find(id)->FNumber == 4242)
                    return true;
            return false;
        };
        // The card is typed once the dialog has read the controller's event
        // index (its second state read has arrived), and the run is ended
        // once the card is in the configuration or the bound has passed.
        size_t from = sim.ReadNow().size();
        bool typed = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        TTimer watcher(nullptr);
        watcher.SetInterval(20);
        watcher.OnTimer = [&](TObject*) {
            if (!dlg.bCancel->GetEnabled() || dlg.FAborted)
                return;
            if (!typed && Count(sim.ReadNow(), "command 31,", from) >= 2)
                typed = sim.WriteLine("card 4242");
            if (enrolled() || std::chrono::steady_clock::now() > deadline)
                dlg.bCancel->Click();
        };
        watcher.SetEnabled(true);
        dlg.FormShow(nullptr);
        dlg.bStart->Click();
        watcher.SetEnabled(false);

        EXPECT_TRUE(typed) << sim.ReadNow();
        EXPECT_TRUE(enrolled());
        EXPECT_NE(sim.ReadNow().find("Card 4242 presented at reader 0."), std::string::npos);
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Добавить карту №4242 в конфигурацию с выбранными правами?");
    });
}
