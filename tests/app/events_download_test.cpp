// The events command end to end: a real download from the simulated
// controller over UDP loopback fills the table, and the viewer filters it.
#include "app/events_form.h"
#include "app/main_form.h"
#include "platform/data/data_set.h"
#include "platform/gui/edit_controls.h"
#include "platform/loop/event_loop.h"
#include "tests/exchange/exchange_rig.h"
#include "widgets/kit_combo_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char* const DownloadHolders[] = { "Иванов Иван", "Петрова Мария", "О'Коннор Шон" };

// Points the two globals at the rig's data and exchange dialog, and puts the old pointers back on
// destruction. Declared after the rig and before the form, it is undone once the form has gone and
// while the rig still lives.
struct TGlobals {
    TGlobals(TFileData* data, TfrmExchange* exchange)
        : FData(FileData)
        , FExchange(frmExchange)
    {
        FileData = data;
        frmExchange = exchange;
    }
    ~TGlobals()
    {
        FileData = FData;
        frmExchange = FExchange;
    }
    TFileData* FData;
    TfrmExchange* FExchange;
};

}

TEST(EventsDownload, YesDownloadsTheControllersEventsAndTheViewerFiltersThemByAHolderWithAnApostrophe)
{
    TExchangeRig rig(TSimTransport::stUdp);
    const TDateTime morning = EncodeDateTime(2026, 1, 12, 7, 0, 0, 0);
    constexpr int Count = 300;
    for (int i = 0; i < 3; ++i) {
        // The numbers 5000 to 5002 set here are the card numbers the simulated events carry below;
        // that match is what ties an event to its holder's name.
        TCardsCacheItem* cell = rig.Data.FCards->Find(static_cast<uint32_t>(i + 1));
        cell->FNumber = static_cast<uint32_t>(5000 + i);
        cell->FName = DownloadHolders[i];
    }
    {
        auto lock = rig.Sim.Lock();
        TSimController& c = rig.Sim.Controller();
        c.SetEventPointers(0, 0);
        // One event a minute from 07:00 to 11:59, the card cycling by i % 3, so each of the three
        // holders gets 100 of the 300.
        for (int i = 0; i < Count; ++i)
            c.AddEvent(SimMakeEvent(morning + i / 1440.0, 0, 1, static_cast<uint32_t>(5000 + i % 3)));
    }
    TGlobals globals(&rig.Data, rig.Dlg.get());
    TMainForm form(nullptr);
    TScriptedDialogs& dialogs = rig.Dialogs;
    // Queued before Execute, which does not return until the viewer has closed, so the question
    // has to find its answer waiting.
    dialogs.Answer(IDYES);

    struct TSeen {
        bool Live { true };
        int Rows { -1 };
        int Filtered { -1 };
        std::string Filter;
        std::string FirstUser;
    };
    auto seen = std::make_shared<TSeen>();
    std::function<void()> look;
    look = [seen, &look] {
        // look is captured by reference, so a copy still queued after Live is cleared must return
        // before touching it. The shared pointer keeps seen readable for that copy.
        if (!seen->Live)
            return;
        // The exchange runs first, in its own loop; the viewer follows.
        if (!frmEvents || !frmEvents->IsModal()) {
            PostDeferred(look);
            return;
        }
        TDataSet* t = FileData->cdsEvents;
        seen->Rows = t->GetRecordCount();
        frmEvents->ceUser->SetText(DownloadHolders[2]);
        frmEvents->bExecuteClick(nullptr);
        seen->Filter = t->GetFilter();
        seen->Filtered = t->GetRecordCount();
        t->First();
        seen->FirstUser = t->FieldByName("User")->GetAsString();
        // Ends the viewer's modal loop, which lets Execute return to the test.
        frmEvents->SetModalResult(mrCancel);
    };
    PostDeferred(look);
    form.actFileMessages->Execute();
    seen->Live = false;

    EXPECT_EQ(seen->Rows, Count);
    EXPECT_EQ(seen->Filter, "User = 'О''Коннор Шон'");
    EXPECT_EQ(seen->Filtered, Count / 3);
    EXPECT_EQ(seen->FirstUser, "О'Коннор Шон");
    EXPECT_EQ(frmEvents, nullptr);
    // Closing the viewer took its filter off, so the count is back at 300, not 100.
    EXPECT_FALSE(rig.Data.cdsEvents->GetFiltered());
    EXPECT_EQ(rig.Data.cdsEvents->GetRecordCount(), Count);
    ASSERT_GE(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Вы хотите выгрузить события из контроллера?");
}
