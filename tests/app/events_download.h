#pragma once

// The events report after a real download: the simulated controller answers
// over UDP loopback with 300 events, the viewer filters the alarms out and
// the report is built over the rows left, ready to be exported by the
// viewer's filters into a folder of the test's own.
#include "app/events_form.h"
#include "config/file_data.h"
#include "platform/data/data_set.h"
#include "report/core/model/vez_report.h"
#include "tests/exchange/exchange_rig.h"
#include "tests/support/temp_folder.h"
#include "widgets/kit_check_list_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One holder's name holds double quotes, another an apostrophe.
inline const char* const DownloadedHolders[] = { "Иванов Иван", "Смирнов \"Кузя\" Ян", "О'Коннор Шон", "Петрова Мария" };

// A downloaded log of 300 events: every fifth an alarm without a card, the
// rest passes and refusals of the four holders.
class EventsDownloadTest : public testing::Test {
protected:
    static constexpr int Count = 300;

    void SetUp() override
    {
        const TDateTime morning = EncodeDateTime(2026, 1, 12, 7, 0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            TCardsCacheItem* cell = Rig.Data.FCards->Find(static_cast<uint32_t>(i + 1));
            cell->FNumber = static_cast<uint32_t>(5000 + i);
            cell->FName = DownloadedHolders[i];
        }
        {
            auto lock = Rig.Sim.Lock();
            TSimController& c = Rig.Sim.Controller();
            c.SetEventPointers(0, 0);
            for (int i = 0; i < Count; ++i) {
                uint8_t code = i % 5 == 4 ? 11 : (i % 3 == 2 ? 3 : 0);
                c.AddEvent(SimMakeEvent(morning + i / 1440.0, code, 1, code == 11 ? 0 : static_cast<uint32_t>(5000 + i % 4)));
            }
        }
        Rig.Run(xmMessages);
        ASSERT_EQ(Rig.Data.cdsEvents->GetRecordCount(), Count);
        Form = std::make_unique<TfrmEvents>(nullptr, &Rig.Data);
        Form->Show();
        // The alarms are left out.
        for (int i = 0; i < Form->cbEvents->GetItems().GetCount(); ++i)
            Form->cbEvents->SetChecked(i, Form->FEventCodes[static_cast<size_t>(i)] != 11);
        Form->bExecuteClick(nullptr);
        TDataSet* t = Rig.Data.cdsEvents;
        for (t->First(); !t->GetEof(); t->Next())
            Users.push_back(t->FieldByName("User")->GetAsString());
        ASSERT_EQ(Users.size(), static_cast<size_t>(Count - Count / 5));
        ASSERT_TRUE(Form->vezReport->PrepareReport(true));
    }

    // The report through one of the viewer's filters into the folder, by
    // the file name the viewer gave it.
    std::string Export(TvezCustomExportFilter* filter)
    {
        filter->SetShowDialog(false);
        filter->SetFileName(Folder.Path() + "/" + filter->GetFileName());
        EXPECT_TRUE(Form->vezReport->Export(filter)) << filter->GetFileName();
        return filter->GetFileName();
    }

    TExchangeRig Rig { TSimTransport::stUdp };
    TTempFolder Folder { "veskcfg-events" };
    std::unique_ptr<TfrmEvents> Form;
    // The holders of the rows the filter shows, in the table's order.
    std::vector<std::string> Users;
};
