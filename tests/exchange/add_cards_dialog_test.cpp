// Card enrolment end to end: cards presented at the simulated controller's
// reader reach the configuration through the dialog on UDP, HTTP and a
// pseudo-terminal, and the ways a run ends.

#include "exchange/add_cards_dialog.h"

#include "forms/card_frame.h"
#include "forms/cards_view.h"
#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/link_settings.h"
#include "platform/gui/edit_controls.h"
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

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* Host = "127.0.0.6";
// Given to both the simulator and the dialog's link, so the two match until a test moves one: with
// the simulator at Addr + 1 the dialog's requests go unanswered.
constexpr int Addr = 6;
constexpr int SerialPort = 4;
constexpr const char* Login = "admin";
// Cyrillic, so the HTTP run also carries a password outside ASCII; the UDP and serial rigs leave
// the dialog's login fields untouched.
constexpr const char* Password = "секрет";
constexpr int Poll = 10;
// Generous: a run on a loaded machine still ends well within it.
constexpr int RunBoundMs = 30000;

// Status of a run that got going and then stopped, whether by the cancel button, by closing the
// dialog or by an error such as no free cell. A controller that does not answer leaves a different
// text.
constexpr const char* AddInterrupted = "Обмен с контроллером прерван";

// The cards editor as the dialog sees it.
class TCardsViewDouble final : public ICardsView {
public:
    bool CommitCardEdits() override
    {
        ++Commits;
        // A false here must keep the run from starting.
        return CommitResult;
    }
    // The sender is kept, not just counted, so a test can check that the dialog names itself as
    // the source of the change.
    void CardsModified(TObject* Sender) override { ModifiedBy.push_back(Sender); }
    // Positions count from 0 while cell ids count from 1: storing into cell 3 shows position 2.
    void ShowCard(int Position) override { Shown.push_back(Position); }

    int Commits { 0 };
    bool CommitResult { true };
    std::vector<TObject*> ModifiedBy;
    std::vector<int> Shown;
};

// Joins the dialog to a controller simulated on its own thread and drives it as a user would. A
// test prepares cells, frame and answers, sets the simulator's request handler, calls Run, and
// then checks the boxes, the cells and View. Because the simulator runs beside the test, direct
// calls on its controller from outside the request handler are made under Sim.Lock().
class TEnrolRig {
public:
    explicit TEnrolRig(TSimTransport kind)
        : Sim(TSimRunMode::rmThread)
    {
        Sim.SetAddress(Addr);
        {
            auto lock = Sim.Lock();
            Sim.Controller().SetOperator(0, { 0xFF, Login, Password });
            // One reader in card read mode is enough for a run; with none of the four in that mode
            // the run ends with a message.
            Sim.Controller().SetReaderModes({ rmCard, rmCardRead, rmCard, rmCard });
        }
        // The dialog gets bare pointers to Data and View, so both have to exist before it and
        // outlast it.
        Dlg = std::make_unique<TfrmAddCards>(nullptr, &Data, &View);
        // The tests compare captions and messages with Russian literals, so the language is set
        // before any run.
        Dlg->frmTranslate->SetLangTerm("ru");
        Mapping = LinkToSimulator(*Dlg->iVESK, *Dlg->Timer, Sim, kind, { Host, Addr, SerialPort, Poll });
        if (kind == TSimTransport::stHttp) {
            Dlg->FLoginName = Login;
            Dlg->FLoginPassword = Password;
        }
    }

    // Presents these cards at reader 1 once the dialog has taken the
    // controller's event index from its first state report.
    void PresentAfterStart(std::vector<uint32_t> cards)
    {
        Sim.OnRequest = [this, cards, polls = 0](const TSimLogEntry& e) mutable {
            // Other requests fall out before the count is raised. The first state request makes it
            // 1 and returns, the second makes it 2 and goes on, and the third makes it 3 and
            // returns again, so the cards are presented once.
            if (e.Code != vcGetStateEx || ++polls != 2)
                return;
            // The cards go in together, in the order given, so one poll can leave the dialog
            // several new events to work through.
            for (uint32_t card : cards)
                Sim.PresentCard(card, 1);
        };
    }

    // Runs the dialog as the start button would. A watcher on a timer of
    // its own, which ticks inside the dialog's message pumping, presses the
    // cancel button once done() holds; a run that ends by itself needs no
    // press. Past the bound the run is cancelled and the test fails.
    void Run(std::function<bool()> done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunBoundMs);
        TTimer watcher(nullptr);
        watcher.SetInterval(20);
        watcher.OnTimer = [&](TObject*) {
            // Cancel is disabled while no run is on, and FAborted is set once a run is being
            // stopped. Without this check a tick in either state would press the button again or
            // report the timeout twice.
            if (!Dlg->bCancel->GetEnabled() || Dlg->FAborted)
                return;
            bool late = std::chrono::steady_clock::now() > deadline;
            if (late)
                ADD_FAILURE() << "the run did not come to its end in time";
            // Past the bound the press comes whatever done() would say, so a condition that stays
            // false cannot hang the test.
            if (late || done())
                Dlg->bCancel->Click();
        };
        // Has to be on before the start click, which returns when the run is over; enabled later,
        // the watcher would have nothing left to cancel.
        watcher.SetEnabled(true);
        // Called directly because most tests do not show the dialog, and its preparation on
        // showing is still needed.
        Dlg->FormShow(nullptr);
        Dlg->bStart->Click();
        watcher.SetEnabled(false);
        // Taken away only after the click has returned, since the run's own state requests are
        // what trigger the handler.
        Sim.OnRequest = nullptr;
    }

    std::string Status() const { return Dlg->lCaption->GetCaption(); }
    // Refers to the live cell, so tests use it both to set up and to check. The id must exist,
    // from 1 to CardCount, because Find's result is dereferenced unchecked.
    TCardsCacheItem& Card(uint32_t id) { return *Data.FCards->Find(id); }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& b : Dialogs.Boxes)
            out.push_back(b.Text);
        return out;
    }
    int CountOf(int code) const
    {
        // Counts what reached the simulator, not what the dialog meant to send; each comparison
        // adds 0 or 1.
        int n = 0;
        for (const TSimLogEntry& e : Sim.GetRequestLog())
            n += e.Code == code;
        return n;
    }

    TScriptedDialogs Dialogs;
    TEventDrivenPause Pause;
    TLangFolder Folder;
    TFileData Data { nullptr };
    TCardsViewDouble View;
    TVeskSimulator Sim;
    std::unique_ptr<TPortMapping> Mapping;
    // Declared last, so it is destroyed first, while the port mapping, the simulator, View and
    // Data it works with are still there.
    std::unique_ptr<TfrmAddCards> Dlg;
};

std::string Asked(uint32_t card)
{
    // The number is written unsigned, so 3000000001 appears as it is and not as a negative value.
    return "Добавить карту №" + std::to_string(card) + " в конфигурацию с выбранными правами?";
}
std::string AlreadyThere(uint32_t card)
{
    return "Карта №" + std::to_string(card) + " не добавлена.\nКарточка с таким номером присутствует в конфигурации.";
}

class AddCardsTransportTest : public testing::TestWithParam<TSimTransport> {};

}

// Cells 1, 2 and 4 are taken, so the first card goes to cell 3 and the second to cell 5. The third
// presentation repeats the first number and must bring a message instead of a question. The whole
// path is run once for each transport.
TEST_P(AddCardsTransportTest, PresentedCardsTakeTheFirstFreeCellsWithTheFramesRights)
{
    TEnrolRig rig(GetParam());
    for (uint32_t id : { 1u, 2u, 4u }) {
        rig.Card(id).SetUsed(true);
        // Numbers 901, 902 and 904, clear of those presented below, so the one duplicate is the
        // card the run itself has stored.
        rig.Card(id).FNumber = 900 + id;
    }
    TfrmCard& f = *rig.Dlg->FCardFrame;
    f.eName->SetText("Гость");
    f.ePIN->SetText("4321");
    // Untouched zone boxes are stored as tzAlways. Index 2 comes out as zone 0 for the second
    // reader and index 1 as tzNever for the fourth, so a stored zone is not simply the box's
    // index.
    f.cbTZ[1]->SetItemIndex(2);
    f.cbTZ[3]->SetItemIndex(1);
    f.udLimit->SetPosition(10);
    // Two answers for three boxes: the duplicate message has no Yes or No to choose.
    rig.Dialogs.Answer(IDYES);
    rig.Dialogs.Answer(IDYES);
    // The first number is above 2147483647, so it would turn negative if a signed 32-bit value
    // were used on the way.
    rig.PresentAfterStart({ 3000000001u, 222, 3000000001u });
    rig.Run([&] { return rig.Dialogs.Boxes.size() >= 3; });

    EXPECT_EQ(rig.BoxTexts(), (std::vector<std::string> { Asked(3000000001u), Asked(222), AlreadyThere(3000000001u) }));
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 3u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(rig.Dialogs.Boxes[2].Flags, static_cast<unsigned>(MB_ICONINFORMATION));
    // Cells 3 and 5 were the first free ones.
    for (auto [id, number] : { std::pair { 3u, 3000000001u }, std::pair { 5u, 222u } }) {
        TCardsCacheItem& c = rig.Card(id);
        EXPECT_TRUE(c.GetUsed()) << id;
        EXPECT_TRUE(c.GetActive()) << id;
        EXPECT_FALSE(c.GetAPB()) << id;
        EXPECT_EQ(c.FNumber, number) << id;
        EXPECT_EQ(c.FName, "Гость") << id;
        EXPECT_EQ(c.FPIN, 4321) << id;
        EXPECT_EQ(c.FTZRdr[0], tzAlways) << id;
        EXPECT_EQ(c.FTZRdr[1], 0) << id;
        EXPECT_EQ(c.FTZRdr[2], tzAlways) << id;
        EXPECT_EQ(c.FTZRdr[3], tzNever) << id;
        EXPECT_EQ(c.FLimit, 10) << id;
        // The frame's activation date is disabled for new cards, and the stored card carries 0.
        EXPECT_EQ(c.FActivation, 0) << id;
        EXPECT_EQ(c.FModified, 1) << id;
    }
    // The repeated card took no further cell.
    EXPECT_FALSE(rig.Card(6).GetUsed());
    // Setting the fields directly, as done above, does not mark a cell as modified, so a 1 here
    // would mean the run had touched an occupied cell.
    EXPECT_EQ(rig.Card(1).FModified, 0);
    EXPECT_EQ(rig.View.Shown, (std::vector<int> { 2, 4 }));
    EXPECT_EQ(rig.View.ModifiedBy, (std::vector<TObject*> { rig.Dlg.get(), rig.Dlg.get() }));
    // Once for the run, not once for each card.
    EXPECT_EQ(rig.View.Commits, 1);
    EXPECT_EQ(rig.CountOf(vcGetRdrModes), 1);
    // The run was ended by the watcher's cancel, so the dialog must be back in its idle state:
    // start enabled, cancel disabled, link inactive.
    EXPECT_EQ(rig.Status(), AddInterrupted);
    EXPECT_EQ(rig.Dlg->lOnline->GetCaption(), "");
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
    EXPECT_FALSE(rig.Dlg->bCancel->GetEnabled());
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
}

INSTANTIATE_TEST_SUITE_P(Transports, AddCardsTransportTest,
    testing::Values(TSimTransport::stUdp, TSimTransport::stHttp, TSimTransport::stSerial),
    [](const testing::TestParamInfo<TSimTransport>& info) {
        // These names become part of the test names, so a failure shows its transport. The return
        // after the switch covers a value outside the three cases.
        switch (info.param) {
        case TSimTransport::stUdp: return std::string("UDP");
        case TSimTransport::stHttp: return std::string("HTTP");
        case TSimTransport::stSerial: return std::string("serial");
        }
        return std::string("other");
    });

// Needs neither simulator nor editor view, since no run is started. It fixes which frame controls
// are locked for cards still to be presented, and the rights they begin with.
TEST(AddCards, TheDialogPresetsTheFrameForNewCards)
{
    TScriptedDialogs dialogs;
    TFileData data(nullptr);
    TfrmAddCards dlg(nullptr, &data);
    TfrmCard& f = *dlg.FCardFrame;
    EXPECT_EQ(dlg.GetName(), "frmAddCards");
    EXPECT_EQ(dlg.GetCaption(), "Добавление карточек в конфигурацию");
    EXPECT_EQ(dlg.GetClientWidth(), 616);
    EXPECT_EQ(dlg.GetClientHeight(), 232);
    EXPECT_EQ(f.GetParent(), dlg.pDock);
    EXPECT_FALSE(f.Button1->GetEnabled());
    EXPECT_FALSE(f.eCardNum->GetEnabled());
    EXPECT_FALSE(f.dtActivate->GetEnabled());
    EXPECT_FALSE(f.dtDeactivate->GetEnabled());
    EXPECT_TRUE(f.cbEmpty->GetChecked());
    EXPECT_FALSE(f.cbEmpty->GetEnabled());
    EXPECT_FALSE(f.cbDA->GetChecked());
    EXPECT_FALSE(f.cbDD->GetChecked());
    EXPECT_TRUE(f.cbActive->GetChecked());
    EXPECT_FALSE(f.cbStolen->GetEnabled());
    EXPECT_EQ(f.cbStolen->GetItemIndex(), 0);
    for (TComboBox* zone : f.cbTZ)
        EXPECT_EQ(zone->GetText(), "Всегда");
    EXPECT_TRUE(dlg.cbAck->GetChecked());
    EXPECT_TRUE(dlg.bStart->GetDefault());
    EXPECT_TRUE(dlg.bClose->GetCancel());
    EXPECT_FALSE(dlg.bCancel->GetEnabled());
    // The timeout and the interval are checked here on a plain dialog because the rig hands both
    // the link object and the timer to LinkToSimulator.
    EXPECT_EQ(dlg.iVESK->GetServerTimeout(), 3);
    EXPECT_EQ(dlg.Timer->GetInterval(), 55);
    dlg.Show();
    EXPECT_TRUE(f.GetVisible());
    GrabToPng(dlg, "add_cards_dialog.png");
}

TEST(AddCards, WithoutConfirmationEachCardIsStoredAtOnce)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.Dlg->cbAck->SetChecked(false);
    rig.PresentAfterStart({ 11, 12, 13 });
    // With confirmation off no box appears, so progress is read from the cells shown in the
    // editor.
    rig.Run([&] { return rig.View.Shown.size() >= 3; });
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
    EXPECT_EQ(rig.Card(1).FNumber, 11u);
    EXPECT_EQ(rig.Card(2).FNumber, 12u);
    EXPECT_EQ(rig.Card(3).FNumber, 13u);
    EXPECT_EQ(rig.View.Shown, (std::vector<int> { 0, 1, 2 }));
}

// What the user sees once a presented card has been stored: the frame
// still shows the rights given to new cards, the status line says the
// exchange goes on, and nothing overlaps.
TEST(AddCards, TheDialogAfterACardWasStored)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.Dlg->cbAck->SetChecked(false);
    rig.Dlg->Show();
    rig.PresentAfterStart({ 41 });
    // Read inside the condition, while the run is still on; once Run returns, the cancel has
    // already replaced the text.
    std::string status;
    rig.Run([&] {
        if (rig.View.Shown.empty())
            return false;
        status = rig.Status();
        GrabToPng(*rig.Dlg, "add_cards_dialog_stored.png");
        return true;
    });
    EXPECT_EQ(rig.Card(1).FNumber, 41u);
    EXPECT_EQ(status, "Обмен с контроллером");
    EXPECT_TRUE(rig.Dlg->FCardFrame->cbActive->GetChecked());
    EXPECT_TRUE(rig.Dlg->FCardFrame->GetVisible());
}

// No and then Yes: card 21 is dropped and must leave its cell free, so card 22 lands in cell 1 and
// not in cell 2.
TEST(AddCards, ACardRefusedAtTheQuestionIsNotStored)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.Dialogs.Answer(IDNO);
    rig.Dialogs.Answer(IDYES);
    rig.PresentAfterStart({ 21, 22 });
    // The second box alone proves only that the question was asked; waiting for a shown cell as
    // well lets the store finish before the cancel.
    rig.Run([&] { return rig.Dialogs.Boxes.size() >= 2 && !rig.View.Shown.empty(); });
    EXPECT_EQ(rig.BoxTexts(), (std::vector<std::string> { Asked(21), Asked(22) }));
    EXPECT_EQ(rig.Card(1).FNumber, 22u);
    EXPECT_FALSE(rig.Card(2).GetUsed());
    EXPECT_EQ(rig.View.Shown, (std::vector<int> { 0 }));
}

TEST(AddCards, CardsAlreadyInTheControllersMemoryAreNotEnrolled)
{
    TEnrolRig rig(TSimTransport::stUdp);
    // Before the run, so this event is already behind the index the dialog starts from. Were it
    // enrolled, card 31 would take cell 1 and push 32 into cell 2.
    rig.Sim.PresentCard(31, 1);
    rig.Dlg->cbAck->SetChecked(false);
    rig.PresentAfterStart({ 32 });
    rig.Run([&] { return !rig.View.Shown.empty(); });
    EXPECT_EQ(rig.Card(1).FNumber, 32u);
    EXPECT_FALSE(rig.Card(2).GetUsed());
}

// A controller whose event memory was cleared during the run starts its
// indexes again; the dialog used to keep asking for the old ones.
TEST(AddCards, EventsTheControllerNoLongerHoldsAreNotAskedForAgain)
{
    TEnrolRig rig(TSimTransport::stUdp);
    {
        auto lock = rig.Sim.Lock();
        // The dialog's first state report therefore gives 500 as the place to go on from.
        rig.Sim.Controller().SetEventPointers(500, 500);
    }
    rig.Dlg->cbAck->SetChecked(false);
    rig.Sim.OnRequest = [&rig, polls = 0](const TSimLogEntry& e) mutable {
        if (e.Code != vcGetStateEx || ++polls != 2)
            return;
        // The pointers go back before the card is presented, so its event gets index 0, well below
        // 500. A dialog still waiting at 500 would not reach it and the run would hit the bound.
        rig.Sim.Controller().SetEventPointers(0, 0);
        rig.Sim.PresentCard(71, 1);
    };
    rig.Run([&] { return !rig.View.Shown.empty(); });
    EXPECT_EQ(rig.Card(1).FNumber, 71u);
    EXPECT_TRUE(rig.Card(1).GetUsed());
}

TEST(AddCards, EventIndexesWrapFrom65535To0)
{
    TEnrolRig rig(TSimTransport::stUdp);
    {
        auto lock = rig.Sim.Lock();
        // One event is left before the 16-bit index overflows: card 81 takes 65535, card 82 takes
        // 0, and the next free index is 1.
        rig.Sim.Controller().SetEventPointers(65530, 65535);
    }
    rig.Dlg->cbAck->SetChecked(false);
    rig.PresentAfterStart({ 81, 82 });
    rig.Run([&] { return rig.View.Shown.size() >= 2; });
    {
        auto lock = rig.Sim.Lock();
        EXPECT_EQ(rig.Sim.Controller().GetEventNext(), 1);
        EXPECT_EQ(rig.Sim.Controller().GetEvent(65535).Card, 81u);
        EXPECT_EQ(rig.Sim.Controller().GetEvent(0).Card, 82u);
    }
    // Each card once, in the first free cells.
    EXPECT_EQ(rig.Card(1).FNumber, 81u);
    EXPECT_EQ(rig.Card(2).FNumber, 82u);
    EXPECT_FALSE(rig.Card(3).GetUsed());
    EXPECT_EQ(rig.View.Shown, (std::vector<int> { 0, 1 }));
    // Every batch asked for starts at an index of its own.
    std::vector<int> starts;
    // The request starts with the index, low byte first: bytes FA FF give 0xFA | 0xFF << 8, which
    // is 65530. The size is tested first so that a shorter request is not read past its end.
    for (const TSimLogEntry& e : rig.Sim.GetRequestLog())
        if (e.Code == vcGetEventSeq && e.Data.size() >= 2)
            starts.push_back(e.Data[0] | e.Data[1] << 8);
    // An empty list would let the comparison of pairs below pass without checking anything.
    ASSERT_FALSE(starts.empty());
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = i + 1; j < starts.size(); ++j)
            EXPECT_NE(starts[i], starts[j]) << "batch " << starts[i] << " asked for twice";
}

// Confirmation is still on, yet the error is the only box, so the search for a free cell comes
// before the question.
TEST(AddCards, WithEveryCellUsedTheFirstCardEndsTheRun)
{
    TEnrolRig rig(TSimTransport::stUdp);
    for (uint32_t id = 1; id <= CardCount; ++id)
        rig.Card(id).SetUsed(true);
    rig.PresentAfterStart({ 41 });
    // The condition stays false, so the run has to end by itself; if it did not, the watcher would
    // fail the test at the bound.
    rig.Run([] { return false; });
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Нет свободной ячейки.");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_TRUE(rig.View.Shown.empty());
    EXPECT_EQ(rig.Status(), AddInterrupted);
}

TEST(AddCards, NoReaderInCardReadModeEndsTheRunWithAMessage)
{
    TEnrolRig rig(TSimTransport::stUdp);
    {
        auto lock = rig.Sim.Lock();
        // Replaces the rig's modes with four that do not include card read.
        rig.Sim.Controller().SetReaderModes({ rmCard, rmPIN, rmLocked, rmUnlocked });
    }
    rig.Run([] { return false; });
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Уставновите считыватель в режим считывания карт.");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, static_cast<unsigned>(MB_ICONINFORMATION));
    EXPECT_EQ(rig.Status(), AddInterrupted);
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
}

TEST(AddCards, AForeignFacilityCodeIsReportedAndTheRunGoesOn)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.Dlg->cbAck->SetChecked(false);
    rig.Sim.OnRequest = [&rig, polls = 0](const TSimLogEntry& e) mutable {
        if (e.Code != vcGetStateEx || ++polls != 2)
            return;
        // The foreign event comes first and card 51 second in the same poll, so storing 51 in cell
        // 1 shows both that the run went on and that the event used no cell.
        rig.Sim.Controller().AddEvent(SimMakeEvent(rig.Sim.Controller().GetClock(), 41, 1, 77));
        rig.Sim.PresentCard(51, 1);
    };
    rig.Run([&] { return !rig.View.Shown.empty(); });
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Общий код не совпал: 77");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(rig.Card(1).FNumber, 51u);
}

// A bad PIN used to leave the card half written: used, with its number and
// some of the rights, so that it counted as enrolled and could not be
// presented again.
TEST(AddCards, ABadPinStoresNothingOfTheCard)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.Dlg->cbAck->SetChecked(false);
    // Refused as a PIN, where 4321 in the transport test is accepted. The check has to come before
    // the first write to the cell.
    rig.Dlg->FCardFrame->ePIN->SetText("70000");
    rig.PresentAfterStart({ 61 });
    rig.Run([&] { return !rig.Dialogs.Boxes.empty(); });
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Ошибка в данных номера карты или ПИН.");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_FALSE(rig.Card(1).GetUsed());
    EXPECT_EQ(rig.Card(1).FNumber, 0u);
    EXPECT_EQ(rig.Card(1).FModified, 0);
    EXPECT_TRUE(rig.View.Shown.empty());
    EXPECT_TRUE(rig.View.ModifiedBy.empty());
}

TEST(AddCards, AControllerThatDoesNotAnswerGivesNoLink)
{
    TEnrolRig rig(TSimTransport::stUdp);
    // Moved after the rig has linked the dialog, which goes on asking for Addr.
    rig.Sim.SetAddress(Addr + 1);
    rig.Run([] { return false; });
    EXPECT_EQ(rig.Status(), "Нет связи с контроллером");
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
}

TEST(AddCards, ARefusedLoginEndsTheRun)
{
    TEnrolRig rig(TSimTransport::stHttp);
    // Changed in the dialog alone; the simulated operator keeps the password set by the rig.
    rig.Dlg->FLoginPassword = "неверный";
    rig.Run([] { return false; });
    ASSERT_FALSE(rig.Dialogs.Boxes.empty());
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Пара пароль и логин не совпали!");
    EXPECT_EQ(rig.Dialogs.Boxes[0].Caption, "Error");
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
}

// The cards editor reloads its page to show each new card: edits left
// pending there are applied before the run, and a page that cannot be
// applied keeps the run from starting.
TEST(AddCards, TheCardsEditorsPendingEditsAreCommittedFirst)
{
    TEnrolRig rig(TSimTransport::stUdp);
    rig.View.CommitResult = false;
    // Clicked directly, without Run's watcher, because a refused commit must make the click return
    // before any request is sent.
    rig.Dlg->bStart->Click();
    EXPECT_EQ(rig.View.Commits, 1);
    EXPECT_TRUE(rig.Sim.GetRequestLog().empty());
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
}

TEST(AddCards, CloseDuringARunStopsItAndClosesTheDialog)
{
    TEnrolRig rig(TSimTransport::stUdp);
    TTimer closer(nullptr);
    closer.SetInterval(20);
    closer.OnTimer = [&](TObject*) {
        // Waits until the exchange is under way, so the close lands inside the run. Once the
        // dialog is hidden, further ticks do nothing.
        if (rig.Status() == "Обмен с контроллером" && rig.Dlg->GetVisible())
            rig.Dlg->bClose->Click();
    };
    closer.SetEnabled(true);
    // The dialog has to be visible first, otherwise the check that closing hid it would prove
    // nothing.
    rig.Dlg->Show();
    rig.Dlg->bStart->Click();
    closer.SetEnabled(false);
    EXPECT_EQ(rig.Status(), AddInterrupted);
    EXPECT_FALSE(rig.Dlg->GetVisible());
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
    EXPECT_TRUE(rig.Dlg->bStart->GetEnabled());
}
