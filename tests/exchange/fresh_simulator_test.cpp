// The configuration a user gets from a simulator fresh from the factory,
// and from one a new configuration was uploaded to: what the pages show
// must be a controller's settings, never "no change".

#include "tests/exchange/exchange_rig.h"

#include "config/controller_item.h"
#include "config/link_item.h"
#include "config/reader_item.h"
#include "config/reader_mode.h"

namespace {

// Readers, links, settings and modes all unlike a new configuration, so
// that a download has to bring each back.
void Spoil(TFileData& data)
{
    for (uint32_t r = 0; r < 4; ++r) {
        data.FReaders->Find(r)->FType = 0;
        data.FReaders->Find(r)->FHOTime = 0;
        data.FReaders->Find(r)->FLockerTime = 0;
        data.FReaderModes->SetReaderMode(static_cast<int>(r), 0);
    }
    for (uint32_t l = 0; l < 100; ++l)
        data.FLinks->Find(l)->FMsg = 0;
    data.FController->FPINDigits = 0;
    data.FController->FInputs = 0;
    data.FController->FFC1 = 0;
}

// The items of data equal those of a new configuration, made with their
// ids; every reader is in a controller's mode.
// Compared by what each would send to the controller.
template<typename T>
TSimBytes Sent(const T& item)
{
    return DataOf(*item.MakeSetRequest(RigAddr));
}

void ExpectNewConfiguration(const TFileData& data)
{
    for (uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(Sent(*data.FReaders->Find(r)), Sent(TReadersCacheItem(r))) << "reader " << r;
        EXPECT_EQ(data.FReaderModes->GetReaderMode(static_cast<int>(r)), rmCard) << "reader " << r;
    }
    for (uint32_t l = 0; l < 100; ++l)
        EXPECT_EQ(Sent(*data.FLinks->Find(l)), Sent(TIVCacheItem(l))) << "link " << l;
    EXPECT_EQ(Sent(*data.FController), Sent(TControllerItem()));
}

}

TEST(FreshSimulator, ADownloadGivesANewControllersConfiguration)
{
    TExchangeRig rig(TSimTransport::stUdp);
    Spoil(rig.Data);
    rig.Run(xmDownload);
    EXPECT_EQ(rig.Status(), RigDone);
    ExpectNewConfiguration(rig.Data);
}

TEST(FreshSimulator, ANewConfigurationUploadedAndDownloadedBackKeepsTheReadersModes)
{
    TExchangeRig rig(TSimTransport::stUdp);
    {
        auto lock = rig.Sim.Lock();
        rig.Sim.Controller().SetReaderModes({ rmCard, rmPIN, rmCardRead, rmLocked });
    }
    // A new configuration's modes are "no change": the upload leaves the
    // controller's as they are.
    ASSERT_EQ(rig.Data.FReaderModes->GetReaderMode(0), rmNoChange);
    rig.Run(xmUpload);
    ASSERT_EQ(rig.Status(), RigDone);
    {
        auto lock = rig.Sim.Lock();
        EXPECT_EQ(rig.Sim.Controller().GetReaderModes(), (TSimReaderModes { rmCard, rmPIN, rmCardRead, rmLocked }));
    }
    rig.Run(xmDownload);
    ASSERT_EQ(rig.Status(), RigDone);
    const uint8_t expected[] = { rmCard, rmPIN, rmCardRead, rmLocked };
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rig.Data.FReaderModes->GetReaderMode(r), expected[r]) << "reader " << r;
}
