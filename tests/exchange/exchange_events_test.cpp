// Event downloads through the exchange dialog: the events table, the CSV
// file of mode 4, batches, wrapped event pointers, and replies that come
// twice or short.

#include "tests/exchange/exchange_rig.h"
#include "tests/support/temp_folder.h"

#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "platform/core/text_codec.h"
#include "platform/data/data_set.h"

#include <cstdlib>
#include <set>

namespace {

const TDateTime Morning = EncodeDateTime(2024, 3, 5, 7, 8, 9, 0);

// n events from first on: card n at reader 1, a second apart.
void StoreEvents(TExchangeRig& rig, uint16_t first, int n)
{
    auto lock = rig.Sim.Lock();
    TSimController& c = rig.Sim.Controller();
    // Equal pointers mean an empty store, so n = 0 leaves the controller with nothing to download,
    // wherever first lies.
    c.SetEventPointers(first, first);
    // TDateTime counts days, so i / 86400.0 is i seconds. The card number 1000 + i tells which
    // event a table row came from.
    for (int i = 0; i < n; ++i)
        c.AddEvent(SimMakeEvent(Morning + i / 86400.0, 0, 1, static_cast<uint32_t>(1000 + i)));
}

// The first indexes of the event batches asked for, in order.
std::vector<int> BatchStarts(const TExchangeRig& rig)
{
    std::vector<int> out;
    for (const TSimLogEntry& e : rig.Sim.GetRequestLog())
        if (e.Code == vcGetEventSeq)
            out.push_back(e.Data[0] | e.Data[1] << 8);
    return out;
}

// The card numbers of the events table's rows, in row order.
std::vector<int> TableCards(TFileData& data)
{
    std::vector<int> out;
    TDataSet* t = data.cdsEvents;
    // The walk uses the table's own cursor, which is left past the last row.
    for (t->First(); !t->GetEof(); t->Next())
        out.push_back(t->FieldByName("Card")->GetAsInteger());
    return out;
}

// Cards(1000, 3) gives 1000, 1001, 1002: the rows a complete download of StoreEvents must leave,
// in that order.
std::vector<int> Cards(int from, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(from + i);
    return out;
}

std::string Read(const std::string& path)
{
    std::string bytes;
    // ASSERT_TRUE needs a function returning void, so a failed read is only recorded here and the
    // caller goes on with whatever bytes holds.
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

}

TEST(ExchangeEvents, Mode4WritesTheCsvFileAndFillsTheTable)
{
    // The dates and times expected below are literal text, so the format settings must be pinned
    // before the exchange writes them.
    TFormatSettingsGuard pin { TFormatSettings {} };
    TExchangeRig rig(TSimTransport::stUdp);
    {
        auto lock = rig.Sim.Lock();
        TSimController& c = rig.Sim.Controller();
        c.SetEventPointers(500, 500);
        c.AddEvent(SimMakeEvent(Morning, 0, 1, 12345));
        // This event has no time of day, no reader and no card. Its row then shows the date alone,
        // names the controller as the device and ends after three fields, with no trailing
        // semicolon.
        c.AddEvent(SimMakeEvent(EncodeDate(2024, 12, 31), 15, 0, 0));
    }
    TTempFolder folder("vesk-csv");
    std::string path = folder.File("events.csv");
    // Text already in the chosen file must be replaced: the comparison of the whole file below
    // would fail if rows were appended to it.
    WriteFileAtomic(path, "old download\r\n");
    rig.Dialogs.ChooseFile(path);

    rig.Run(xmMsg);

    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
    ASSERT_EQ(rig.Dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(rig.Dialogs.FileDialogs[0].Kind, fdSave);
    EXPECT_EQ(rig.Dialogs.FileDialogs[0].Filter, "*.csv|*.csv");
    EXPECT_EQ(rig.Dialogs.FileDialogs[0].DefaultExt, "csv");
    // The file is in code page 1251 while the literal is UTF-8, so the expected text is converted
    // before the bytes are compared.
    EXPECT_EQ(Read(path),
        Utf8ToCp1251("Дата/Время;Событие;Устройство;Примечание\r\n"
                     "05.03.2024 7:08:09;Предоставлен доступ;Считыватель 1;Номер карты 12345\r\n"
                     "31.12.2024;Вскрытие корпуса;Контроллер\r\n"));
    EXPECT_EQ(TableCards(rig.Data), (std::vector<int> { 12345, 0 }));
    EXPECT_EQ(BatchStarts(rig), (std::vector<int> { 500 }));
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(ExchangeEvents, Mode5FillsOnlyTheTableStartingAndClosingByItself)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 7, 25);
    rig.Data.cdsEvents->Append();
    // Card 1 lies outside the downloaded range 1000 to 1024, so a row that survived would show in
    // the comparison.
    rig.Data.cdsEvents->FieldByName("Card")->SetAsInteger(1);
    rig.Data.cdsEvents->Post();
    rig.Dlg->FMode = xmMessages;

    // Nothing clicks a button here: ShowModal returns only because the exchange starts and closes
    // the window itself.
    rig.Dlg->ShowModal();

    EXPECT_FALSE(rig.Dlg->GetVisible());
    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_TRUE(rig.Dialogs.FileDialogs.empty());
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
    EXPECT_EQ(TableCards(rig.Data), Cards(1000, 25)) << "the earlier row is gone";
}

TEST(ExchangeEvents, EventsAreFetchedInBatchesOfTwentyFromTheReadIndexWrappingWithIt)
{
    struct TCase {
        const char* Name;
        uint16_t First;
        int Count;
        std::vector<int> Batches;
    };
    // Forty events fill two batches exactly and must not cause an empty third; the forty-first
    // needs a batch of its own. Indexes are 16 bits wide, so the batch after 65530 starts at 65550
    // - 65536 = 14.
    const TCase cases[] = {
        { "forty", 0, 40, { 0, 20 } },
        { "forty-one", 100, 41, { 100, 120, 140 } },
        { "one", 9, 1, { 9 } },
        { "wrapped pointers", 65530, 30, { 65530, 14 } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new rig for each case keeps the request log and the table free of the previous case's
        // batches and rows.
        TExchangeRig rig(TSimTransport::stUdp);
        StoreEvents(rig, c.First, c.Count);

        rig.Run(xmMessages);

        EXPECT_EQ(rig.Status(), RigDone);
        EXPECT_TRUE(rig.Dialogs.Boxes.empty());
        EXPECT_EQ(BatchStarts(rig), c.Batches);
        EXPECT_EQ(TableCards(rig.Data), Cards(1000, c.Count));
        EXPECT_EQ(rig.Dlg->GetMissingEvents(), 0u);
        // The input masks follow the last event, and are not cut off.
        auto lock = rig.Sim.Lock();
        EXPECT_EQ(rig.Sim.Controller().GetInputMasks(), (std::array<uint8_t, 4> { 2, 2, 2, 2 }));
    }
}

TEST(ExchangeEvents, NoEventsIsSaidAndMode4LeavesNoFile)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 300, 0);
    TTempFolder folder("vesk-csv");
    std::string path = folder.File("events.csv");
    // The old file has to disappear even though no event arrives to replace its contents.
    WriteFileAtomic(path, "old download\r\n");
    rig.Dialogs.ChooseFile(path);

    rig.Run(xmMsg);

    EXPECT_EQ(rig.Status(), RigDone);
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Событий в контроллере не обнаружено!");
    EXPECT_TRUE(BatchStarts(rig).empty());
    EXPECT_EQ(rig.CountOf(vcMaskInputs), 1);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(rig.Data.cdsEvents->GetRecordCount(), 0);
}

TEST(ExchangeEvents, ACancelledSaveDialogSendsNothingButTheTableIsEmptied)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 0, 5);
    // Without this row the count of zero below would hold even if the table were never cleared.
    rig.Data.cdsEvents->Append();
    rig.Data.cdsEvents->Post();
    rig.Dialogs.CancelFileDialog();

    rig.Run(xmMsg);

    EXPECT_TRUE(rig.Sim.GetRequestLog().empty());
    EXPECT_EQ(rig.Data.cdsEvents->GetRecordCount(), 0);
    EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
    EXPECT_TRUE(rig.Dlg->bBegin->GetEnabled());
}

TEST(ExchangeEvents, AReplyThatComesTwiceAddsNothing)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 40, 41);
    TSimFault twice;
    twice.Kind = TSimFaultKind::fkDuplicate;
    twice.OnlyCode = vcGetEventSeq;
    twice.Times = -1;
    rig.Sim.AddFault(twice);

    rig.Run(xmMessages);

    // A copy may be taken for the answer to the next batch, whose own
    // answer then comes too late: such events are missing, never doubled.
    std::vector<int> cards = TableCards(rig.Data);
    // A set drops repeats, so equal sizes prove that no card, and so no event, was stored twice.
    std::set<int> unique(cards.begin(), cards.end());
    EXPECT_EQ(unique.size(), cards.size()) << "no event stored twice";
    for (int card : cards)
        EXPECT_TRUE(card >= 1000 && card < 1041) << card;
    // Each of the 41 events is either in the table or counted as missing; none may vanish
    // unreported.
    EXPECT_EQ(cards.size() + rig.Dlg->GetMissingEvents(), 41u);
    // Which copy is taken for which answer depends on timing, so both outcomes are accepted, but
    // the status and the message box must agree with the missing count.
    if (rig.Dlg->GetMissingEvents() == 0) {
        EXPECT_EQ(rig.Status(), RigDone);
    } else {
        EXPECT_EQ(rig.Status(), RigInterrupted);
        ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Не получено событий: " + std::to_string(rig.Dlg->GetMissingEvents()));
    }
}

TEST(ExchangeEvents, AShortBatchEndsTheDownloadWithTheMissingEventsReported)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 0, 40);
    // The controller loses ten events after telling where they lie.
    rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
        // The pointers shrink as a batch is requested, so the first batch still brings events 0 to
        // 19, while the second finds only 20 to 29: ten of the forty are missing.
        if (e.Code == vcGetEventSeq)
            rig.Sim.Controller().SetEventPointers(0, 30);
    };
    TTempFolder folder("vesk-csv");
    std::string path = folder.File("events.csv");
    rig.Dialogs.ChooseFile(path);

    rig.Run(xmMsg);
    rig.Sim.OnRequest = nullptr;

    EXPECT_EQ(rig.Status(), RigInterrupted);
    EXPECT_FALSE(rig.Dlg->GetSucceeded());
    EXPECT_EQ(rig.Dlg->GetMissingEvents(), 10u);
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(rig.Dialogs.Boxes[0].Text, "Не получено событий: 10");
    EXPECT_EQ(TableCards(rig.Data), Cards(1000, 30));
    // The events received are kept in the file as well.
    std::string csv = Read(path);
    // One header line and thirty event rows, each ended by a newline, make 31.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 31);
}

TEST(ExchangeEvents, AFileThatCannotBeWrittenKeepsTheOldOneAndIsReported)
{
    TExchangeRig rig(TSimTransport::stUdp);
    StoreEvents(rig, 0, 3);
    TTempFolder folder("vesk-csv");
    std::string path = folder.File("events.csv");
    WriteFileAtomic(path, "old download\r\n");
    // Nobody, not even the superuser, can add a file to an immutable folder.
    std::string lock = "chattr +i '" + folder.Path() + "' 2>/dev/null";
    // Setting the flag takes privileges and a file system that supports it; where the command
    // fails, the test is skipped before any exchange runs.
    if (std::system(lock.c_str()) != 0)
        GTEST_SKIP() << "the folder cannot be made immutable here";
    rig.Dialogs.ChooseFile(path);

    rig.Run(xmMsg);

    // The flag is cleared before the checks, because a failing ASSERT leaves the test at once and
    // the temporary folder could then not be deleted.
    std::string unlock = "chattr -i '" + folder.Path() + "'";
    EXPECT_EQ(std::system(unlock.c_str()), 0);
    EXPECT_EQ(rig.Status(), RigInterrupted);
    EXPECT_FALSE(rig.Dlg->GetSucceeded());
    ASSERT_EQ(rig.Dialogs.Boxes.size(), 1u);
    // The mask keeps the icon bits of the message box flags, so the check does not depend on the
    // buttons shown.
    EXPECT_EQ(rig.Dialogs.Boxes[0].Flags & 0xF0, MB_ICONERROR);
    EXPECT_NE(rig.Dialogs.Boxes[0].Text.find("Не удалось записать файл событий."), std::string::npos);
    EXPECT_NE(rig.Dialogs.Boxes[0].Text.find(path), std::string::npos);
    EXPECT_EQ(Read(path), "old download\r\n");
    EXPECT_EQ(rig.Data.cdsEvents->GetRecordCount(), 3) << "the table has the events all the same";
}
