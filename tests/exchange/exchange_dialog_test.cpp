// The exchange dialog end to end: uploads, downloads, resets and event
// downloads against the controller simulator on UDP, HTTP and a
// pseudo-terminal, and the ways an exchange can fail.

#include "tests/exchange/exchange_rig.h"

#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "platform/core/text_codec.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/widget_access.h"
#include "tests/support/fake_services.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A configuration that differs from a fresh controller in every kind of
// record.
void Fill(TFileData& data, int usedCards)
{
    KeepLogin(data);
    for (uint32_t id = 1; id <= static_cast<uint32_t>(usedCards); ++id) {
        TCardsCacheItem* c = data.FCards->Find(id);
        c->SetUsed(true);
        c->FNumber = 100000 + id;
        c->FPIN = static_cast<uint16_t>(id % 10000);
        c->FTZRdr[0] = static_cast<int8_t>(id % 16);
    }
    data.FReaders->Find(2)->FLockerTime = 7;
    data.FTimeZones->Find(3)->FWeekMask[1] = 0x3E;
    data.FHolidays->Find(4)->FDate = EncodeDate(2025, 1, 7);
    data.FLinks->Find(99)->FAction = 3;
    data.FController->FFC = 321;
    data.FOperators->Find(31)->FName = "оператор";
    data.FOperators->Find(31)->FRights = 0x0F;
}

TVeskRequestList UploadList(const TFileData& data, bool all)
{
    TVeskRequestList list;
    data.BuildUploadList(RigAddr, all, list);
    return list;
}

// The commands the controller received equal these requests, in order.
void ExpectCommands(const TExchangeRig& rig, const TVeskRequestList& expected, bool withMask)
{
    std::vector<TSimLogEntry> got = rig.Commands();
    size_t n = expected.size() + (withMask ? 1 : 0);
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].Code, expected[i]->GetCode()) << "command " << i;
        // Credentials travel under a fresh masking key each time.
        if (got[i].Code != vcSetOperator) {
            EXPECT_EQ(got[i].Data, DataOf(*expected[i])) << "command " << i;
        }
    }
    if (withMask) {
        EXPECT_EQ(got.back().Code, vcMaskInputs);
    }
}


// A controller's memory without what a configuration does not hold: the
// event store, and the dates of holidays not in use, which read back as no
// date.
std::string ConfigurationOf(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        bool unusedHoliday = line.rfind("holiday ", 0) == 0 && line.find(" 00") == line.find(' ', 8);
        if (line.rfind("events ", 0) != 0 && line.rfind("event ", 0) != 0 && !unusedHoliday)
            out += line + "\n";
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class ExchangeOn : public testing::TestWithParam<TSimTransport> {};

std::string ParamName(const testing::TestParamInfo<TSimTransport>& info)
{
    return TransportName(info.param);
}

}

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeOn,
    testing::Values(TSimTransport::stUdp, TSimTransport::stHttp, TSimTransport::stSerial), ParamName);

TEST_P(ExchangeOn, AWholeUploadSendsEveryRecordInOrderAndTheControllerHoldsTheModel)
{
    {
        TExchangeRig rig(GetParam());
        KeepLogin(rig.Data);
        TVeskRequestList expected = UploadList(rig.Data, true);
        ASSERT_EQ(expected.size(), 170u) << "a new configuration";
        rig.Data.FController->FFC = 77;
        expected = UploadList(rig.Data, true);
        // Replies are written back into the model (a holiday not in use
        // reads back without its date): the controller is compared with
        // the model as it was sent.
        TVeskRequestList applied = UploadList(rig.Data, true);
        if (!rig.Http()) {
            auto mask = std::make_unique<TVeskRequest>();
            mask->MaskInputs(RigAddr, 2, 2, 2, 2);
            applied.push_back(std::move(mask));
        }

        rig.Run(xmUpload);

        EXPECT_EQ(rig.Status(), RigDone);
        EXPECT_TRUE(rig.Dlg->GetSucceeded());
        EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
        ExpectCommands(rig, expected, !rig.Http());
        // The clock read goes out on an events turn, not after the queue.
        if (!rig.Http()) {
            auto lock = rig.Sim.Lock();
            EXPECT_EQ(rig.Sim.Controller().GetInputMasks(), (std::array<uint8_t, 4> { 2, 2, 2, 2 }));
        }
        EXPECT_GE(rig.CountOf(vcGetTime), rig.Http() ? 0 : 2);
        EXPECT_EQ(rig.Memory(), MemoryAfter(applied));
        EXPECT_FALSE(rig.Dlg->iVESK->GetActive());
        EXPECT_TRUE(rig.Dlg->bBegin->GetEnabled());
        EXPECT_EQ(rig.Dlg->lOnline->GetCaption(), "");
        EXPECT_EQ(rig.Dlg->ProgressBar->GetPosition(), rig.Dlg->ProgressBar->GetMax());
        std::string shot = testing::TempDir() + "exchange_done_" + TransportName(GetParam()) + ".png";
        GrabToPng(*rig.Dlg, shot);
        EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(464, 112));
    }
}

TEST(ExchangeDialog, AnUploadOfAllTenThousandCardsArrivesWhole)
{
    TExchangeRig rig(TSimTransport::stUdp);
    Fill(rig.Data, 10000);
    TVeskRequestList expected = UploadList(rig.Data, true);
    std::string model = ConfigurationOf(MemoryAfter(expected));

    rig.Run(xmUpload);

    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
    ExpectCommands(rig, expected, true);
    EXPECT_EQ(ConfigurationOf(rig.Memory()), model);
    auto lock = rig.Sim.Lock();
    EXPECT_EQ(rig.Sim.Controller().GetCell(10000).Number, 110000u);
}

TEST_P(ExchangeOn, AChangedOnlyUploadSendsTheModifiedItems)
{
    {
        TExchangeRig rig(GetParam());
        KeepLogin(rig.Data);
        rig.Data.FTimeZones->Find(5)->FStartH[0] = 8;
        rig.Data.FTimeZones->Find(5)->FModified = 1;
        rig.Data.FCards->Find(17)->SetUsed(true);
        rig.Data.FCards->Find(17)->FNumber = 4242;
        rig.Data.FCards->Find(17)->FModified = 1;
        TVeskRequestList expected = UploadList(rig.Data, false);
        ASSERT_EQ(expected.size(), 2u);

        rig.Run(xmUploadChanged);

        EXPECT_EQ(rig.Status(), RigDone);
        ExpectCommands(rig, expected, !rig.Http());
        auto lock = rig.Sim.Lock();
        EXPECT_EQ(rig.Sim.Controller().GetCell(17).Number, 4242u);
        EXPECT_EQ(rig.Sim.Controller().GetTimeZone(5).Intervals[0].StartH, 8);
        EXPECT_EQ(rig.Data.FCards->Find(17)->FModified, 1) << "the flags stay as they were";
    }
}

TEST_P(ExchangeOn, AChangedOnlyUploadWithNothingModifiedEndsAtOnce)
{
    {
        TExchangeRig rig(GetParam());
        rig.Run(xmUploadChanged);
        EXPECT_EQ(rig.Status(), RigDone);
        std::vector<TSimLogEntry> got = rig.Commands();
        if (rig.Http()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].Code, vcMaskInputs);
        }
    }
}

TEST_P(ExchangeOn, ADownloadReproducesTheControllersMemory)
{
    {
        TExchangeRig rig(GetParam());
        {
            auto lock = rig.Sim.Lock();
            TSimController& c = rig.Sim.Controller();
            for (int i = 1; i <= 10000; ++i) {
                TSimCell cell;
                // Every cell used, the bits the configurator does not
                // interpret set as well.
                cell.Flags = static_cast<uint8_t>(0xF1 | (i % 8) << 1);
                cell.Number = static_cast<uint32_t>(7000000 + i);
                cell.Activate = { 1, 2, 24 };
                cell.PIN = static_cast<uint16_t>(i % 10000);
                cell.TZRdr = { 1, 2, 3, -1 };
                cell.Limit = static_cast<uint8_t>(i % 256);
                c.SetCell(i, cell);
            }
            for (int i = 0; i < 32; ++i)
                c.SetOperator(i, { static_cast<uint8_t>(0xFF - i), "opera" + std::to_string(100 + i),
                                     "pass" + std::to_string(1000 + i) });
            c.SetOperator(0, { 0xFF, "admin", "секрет" });
            TSimConfig cfg;
            cfg.ActiveReaders = 3;
            SetOtherRecords(c, cfg);
        }
        std::string memory = rig.Memory();

        rig.Run(xmDownload);

        EXPECT_EQ(rig.Status(), RigDone);
        EXPECT_TRUE(rig.Dialogs.Boxes.empty()) << BoxTexts(rig.Dialogs);
        EXPECT_EQ(rig.Data.FOperators->Find(7)->FName, "opera107");
        EXPECT_EQ(rig.Data.FCards->Find(9999)->FFlags & 0xF0, 0xF0);
        // Uploading the downloaded model into a fresh controller gives the
        // same memory: every record arrived and was applied.
        EXPECT_EQ(ConfigurationOf(MemoryAfter(UploadList(rig.Data, true))), ConfigurationOf(memory));
        for (const TSimLogEntry& e : rig.Commands())
            EXPECT_TRUE(e.Code != vcSetCell && e.Code != vcSetCfg) << "a download sets nothing";
    }
}

TEST(ExchangeDialog, OpenedForANewModeItStartsWithAnEmptyBarAndNoOldTexts)
{
    // An exchange with nothing to transfer left the bar's range empty, which
    // the bar draws as busy; one that ran left its end text behind.
    TExchangeRig rig(TSimTransport::stHttp);
    TfrmExchange fresh(nullptr, &rig.Data);
    fresh.FMode = xmDownload;
    fresh.FormShow(nullptr);
    const std::string freshShot = testing::TempDir() + "exchange_bar_fresh.png";
    GrabToPng(*fresh.ProgressBar, freshShot);

    rig.Run(xmUploadChanged);
    ASSERT_EQ(rig.Status(), RigDone);

    rig.Dlg->FMode = xmDownload;
    rig.Dlg->FormShow(nullptr);

    EXPECT_EQ(rig.Dlg->lCaption->GetCaption(), "");
    EXPECT_EQ(rig.Dlg->lOnline->GetCaption(), "");
    EXPECT_EQ(rig.Dlg->lToDo->GetCaption(), "Для получения конфигурации из контроллера нажмите кнопку \"Начать\".");
    EXPECT_EQ(rig.Dlg->ProgressBar->GetPosition(), rig.Dlg->ProgressBar->GetMin());
    EXPECT_LT(rig.Dlg->ProgressBar->GetMin(), rig.Dlg->ProgressBar->GetMax());
    const std::string reopenedShot = testing::TempDir() + "exchange_bar_reopened.png";
    GrabToPng(*rig.Dlg->ProgressBar, reopenedShot);
    EXPECT_EQ(QImage(QString::fromStdString(reopenedShot)), QImage(QString::fromStdString(freshShot)));
}

TEST(ExchangeDialog, TheWindowWaitsInTheEventLoopAndNeverSleeps)
{
    // Every wait of an exchange blocks in the event loop, so a click or a
    // repaint is handled as soon as it comes: a pause that handles nothing
    // would show here.
    // The simulator on the program's loop: its requests are seen there.
    TExchangeRig rig(TSimTransport::stUdp, TSimRunMode::rmEventLoop);
    std::vector<int> pauses;
    TPauseService previous = SetPauseService([&](int ms) { pauses.push_back(ms); });
    bool clicked = false;
    rig.Sim.OnRequest = [&](const TSimLogEntry& e) {
        if (e.Code == vcSetCfg)
            PostDeferred([&] { clicked = rig.Dlg->bBegin->GetEnabled() == false; });
    };

    rig.Run(xmUpload);
    rig.Sim.OnRequest = nullptr;
    SetPauseService(std::move(previous));

    EXPECT_EQ(rig.Status(), RigDone);
    EXPECT_TRUE(pauses.empty()) << pauses.size() << " pauses, the first of " << pauses.front() << " ms";
    EXPECT_TRUE(clicked) << "an event posted during the transfer was handled during it";
}
