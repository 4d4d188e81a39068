/*
 * Follows the connection settings from the stored file to a working link. ReadLinkSettings turns
 * stored text into a plain record, ApplyLinkSettings turns given values into one list entry, its
 * poller and the timer's interval, and LoadLinkSettings takes a window from the store to that same
 * result. The tests share one settings store, so the fixture empties it before a test, and tables
 * that store different values per row empty it again between rows. Neither loading nor applying
 * starts the link: the caller activates the component and the timer.
 */
#include "exchange/link_settings.h"

#include "platform/loop/timer.h"
#include "platform/registry/registry.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_frame.h"
#include "tests/support/stored_settings.h"
#include "tests/support/gui_support.h"
#include "tests/support/open_counter.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {


// Table tests call SetUp again by hand, since the framework runs it once per test and not once per
// row.
class LinkSettingsTest : public testing::Test {
protected:
    void SetUp() override { ClearStoredSettings(); }

    // Overwrites the named values and leaves the others stored: Pass is still "secret" after a
    // second call that gives Name alone.
    static void Store(const std::vector<std::pair<std::string, TStored>>& values) { StoreSettings(values); }
};

// An exchange window's part in the link: its protocol component with the
// list it owns, and its poll timer.
struct TWindowLink {
    TWindowLink()
    {
        // The component needs its list before settings are applied, because the entry is put
        // there.
        Component.SetList(&List);
        Timer.SetEnabled(false);
        // 1000 is neither the default of 55 nor within 10 to 100, so a later 55 proves that the
        // interval was set.
        Timer.SetInterval(1000);
    }
    // Null for two entries as well as for none, so a check against nullptr also proves that the
    // old entry was replaced rather than joined by another.
    TVeskListItem* Entry() const { return List.GetCount() == 1 ? List.GetItems(0) : nullptr; }

    // Declared before the component that points to it, so it is destroyed after it.
    TVeskList List;
    TIVeskhttp Component { nullptr };
    TTimer Timer { nullptr };
};

// The order matters to the brace lists in the tables: Addr1 to Addr3 are the first three parts of
// the host address, and Addr is both its last part and the bus address.
struct TExpected {
    int ConType, Port, Addr1, Addr2, Addr3, Addr, Poll;
};

// Leaves out the login, which depends on the argument of ReadLinkSettings and is checked where it
// matters.
void ExpectSettings(const TLinkSettings& s, const TExpected& e)
{
    EXPECT_EQ(s.ConType, e.ConType);
    EXPECT_EQ(s.Port, e.Port);
    EXPECT_EQ(s.Addr1, e.Addr1);
    EXPECT_EQ(s.Addr2, e.Addr2);
    EXPECT_EQ(s.Addr3, e.Addr3);
    EXPECT_EQ(s.Addr, e.Addr);
    EXPECT_EQ(s.Poll, e.Poll);
}

}

TEST_F(LinkSettingsTest, AnEmptyRegistryGivesTheDefaultsAndTheKey)
{
    TLinkSettings s = ReadLinkSettings(true);
    ExpectSettings(s, { 0, 0, 192, 168, 0, 0, 55 });
    EXPECT_EQ(s.Name, "");
    EXPECT_EQ(s.Pass, "");
    // Nothing was stored, so the key is there because of the read.
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(AppRegKey));
}

TEST_F(LinkSettingsTest, StoredValuesAndTheirLimits)
{
    // Address and poll bytes wrap: 300 - 256 = 44, -1 becomes 255 and 266 becomes 10. ConType and
    // Port are range checked as whole numbers instead: 259 would wrap to 3, which is HTTP, and 258
    // to port index 2, yet both give 0. Port indexes run from 0 to 7, so 8 is refused too.
    struct {
        const char* Name;
        std::vector<std::pair<std::string, TStored>> Stored;
        TExpected Expected;
    } table[] = {
        { "as the dialog writes them",
            { { "ConType", "2" }, { "Port", "5" }, { "Addr1", "10" }, { "Addr2", "1" }, { "Addr3", "2" }, { "Addr", "53" }, { "Poll", "30" } },
            { 2, 5, 10, 1, 2, 53, 30 } },
        { "serial on port index 2", { { "ConType", "1" }, { "Port", "2" } }, { 1, 2, 192, 168, 0, 0, 55 } },
        { "bytes taken modulo 256", { { "Addr", "300" }, { "Addr1", "-1" }, { "Poll", "266" } }, { 0, 0, 255, 168, 0, 44, 10 } },
        { "poll outside the timer's range is still read", { { "Poll", "220" } }, { 0, 0, 192, 168, 0, 0, 220 } },
        { "ConType beyond HTTP", { { "ConType", "4" }, { "Addr", "7" } }, { 0, 0, 192, 168, 0, 7, 55 } },
        { "negative ConType", { { "ConType", "-1" } }, { 0, 0, 192, 168, 0, 0, 55 } },
        { "ConType 256 is no HTTP", { { "ConType", "259" } }, { 0, 0, 192, 168, 0, 0, 55 } },
        { "port beyond COM8", { { "ConType", "1" }, { "Port", "8" } }, { 1, 0, 192, 168, 0, 0, 55 } },
        { "port 256 is no COM1", { { "ConType", "1" }, { "Port", "258" } }, { 1, 0, 192, 168, 0, 0, 55 } },
        { "text that is no number", { { "Port", "two" }, { "Addr", "" }, { "Addr2", "1x" } }, { 0, 0, 192, 168, 0, 0, 55 } },
        // A value of another kind is its default; the values after it are
        // still read.
        { "a DWORD where text belongs", { { "Port", 3 }, { "Addr1", 10 }, { "Addr2", "20" }, { "ConType", 2 }, { "Addr", "9" } },
            { 0, 0, 192, 20, 0, 9, 55 } },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        // Without this a row would inherit values from the rows before it, such as Port 5 from the
        // first.
        SetUp();
        Store(row.Stored);
        ExpectSettings(ReadLinkSettings(false), row.Expected);
    }
}

TEST_F(LinkSettingsTest, TheLoginIsReadOnlyWhenAskedFor)
{
    Store({ { "Name", "admin" }, { "Pass", "secret" } });
    TLinkSettings without = ReadLinkSettings(false);
    EXPECT_EQ(without.Name, "");
    EXPECT_EQ(without.Pass, "");
    TLinkSettings with = ReadLinkSettings(true);
    EXPECT_EQ(with.Name, "admin");
    EXPECT_EQ(with.Pass, "secret");

    // Replaces the text by a number under the same name. Pass must survive both the Store and the
    // failed read of Name.
    Store({ { "Name", 5 } });
    with = ReadLinkSettings(true);
    EXPECT_EQ(with.Name, "") << "a DWORD is no login name";
    EXPECT_EQ(with.Pass, "secret");
}

// An exchange window reads its nine settings from one reading of the file.
TEST_F(LinkSettingsTest, TheSettingsAreReadFromOneReadingOfTheStore)
{
    Store({ { "ConType", "2" }, { "Addr", "53" }, { "Name", "admin" } });
    // Created after Store, so that writing the settings does not add to the count.
    TOpenCounter store(TRegistryStore::FileName());
    TLinkSettings s = ReadLinkSettings(true);
    EXPECT_EQ(store.Opens(), 1);
    EXPECT_EQ(s.ConType, 2);
    EXPECT_EQ(s.Addr, 53);
    EXPECT_EQ(s.Name, "admin");
}

// A settings file too large to be ours is refused as an unreadable one:
// the link takes its defaults and the file is not written over.
TEST_F(LinkSettingsTest, AStoreTooLargeToReadGivesTheDefaultsAndIsLeftAsItIs)
{
    Store({ { "ConType", "2" }, { "Addr", "53" } });
    const std::string path = TRegistryStore::FileName();
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // The padding alone is MaxFileSize long, so the file exceeds the limit however short the
    // settings before it are.
    bytes += std::string(TRegistryStore::MaxFileSize, ';') + "\n";
    WriteFileAtomic(path, bytes, TFilePrivacy::Private);
    // ConType 2 and Addr 53 still stand at the start of the file, but no part of an oversized file
    // is used.
    ExpectSettings(ReadLinkSettings(true), { 0, 0, 192, 168, 0, 0, 55 });
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path, after));
    EXPECT_TRUE(after == bytes) << "written over";
    // The next test starts from a store it can read.
    RemoveFile(path);
}

TEST_F(LinkSettingsTest, AnEmptyRegistryGivesOneEntryWithoutALink)
{
    TWindowLink w;
    // Filled beforehand, so the empty strings below prove that a missing login overwrites what the
    // caller had.
    std::string name = "old", pass = "old";
    LoadLinkSettings(w.Component, w.Timer, &name, &pass);
    ASSERT_NE(w.Entry(), nullptr);
    EXPECT_EQ(w.Entry()->FId, 0);
    EXPECT_EQ(w.Entry()->FAddr, 0);
    EXPECT_EQ(w.Entry()->FPort, 0);
    EXPECT_EQ(w.Entry()->FConType, ctUnknown);
    EXPECT_EQ(w.Entry()->FHost, "192.168.0.0");
    // Connection type 0 still gives an entry with an address, but no poller to serve it.
    EXPECT_EQ(w.Component.GetPollerCount(), 0);
    EXPECT_FALSE(w.Component.GetActive());
    EXPECT_EQ(w.Timer.GetInterval(), 55);
    EXPECT_EQ(name, "");
    EXPECT_EQ(pass, "");
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(AppRegKey));
}

TEST_F(LinkSettingsTest, TheEntryAndThePollerFollowTheStoredLink)
{
    struct {
        const char* Name;
        std::vector<std::pair<std::string, TStored>> Stored;
        // Port is what the entry holds after loading, not the stored index. Index 2 becomes port 3
        // on a serial link, is replaced by FirstUdpPort for UDP and gives 0 for HTTP. Sign follows
        // from it: the port number for serial and UDP, the host for HTTP.
        int Addr, Port;
        TVeskConType ConType;
        std::string Host, Sign;
    } table[] = {
        { "serial: the port index plus one", { { "ConType", "1" }, { "Port", "2" }, { "Addr", "5" } }, 5, 3, ctDirect,
            "192.168.0.5", "3" },
        // The UDP poller gives a portless entry the first local port.
        { "UDP: the stored port is not a serial port", { { "ConType", "2" }, { "Port", "2" }, { "Addr1", "127" }, { "Addr2", "0" } },
            0, TIVeskhttp::FirstUdpPort, ctUDP, "127.0.0.0", std::to_string(TIVeskhttp::FirstUdpPort) },
        { "HTTP: one poller per host", { { "ConType", "3" }, { "Port", "2" }, { "Addr3", "7" }, { "Addr", "53" } }, 53, 0, ctHTTP,
            "192.168.7.53", "192.168.7.53" },
        { "bus address 300 is 44", { { "ConType", "3" }, { "Addr", "300" } }, 44, 0, ctHTTP, "192.168.0.44", "192.168.0.44" },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        SetUp();
        Store(row.Stored);
        // A new window per row, so no entry or poller is left from the row before.
        TWindowLink w;
        LoadLinkSettings(w.Component, w.Timer);
        ASSERT_NE(w.Entry(), nullptr);
        EXPECT_EQ(w.Entry()->FId, 0);
        EXPECT_EQ(w.Entry()->FAddr, row.Addr);
        EXPECT_EQ(w.Entry()->FPort, row.Port);
        EXPECT_EQ(w.Entry()->FConType, row.ConType);
        EXPECT_EQ(w.Entry()->FHost, row.Host);
        // Fatal on failure, because the lines below fetch poller 0.
        ASSERT_EQ(w.Component.GetPollerCount(), 1);
        EXPECT_EQ(w.Component.GetPoller(0)->GetControllerType(), row.ConType);
        EXPECT_EQ(w.Component.GetPoller(0)->GetSign(), row.Sign);
        EXPECT_FALSE(w.Component.GetActive());
    }
}

TEST_F(LinkSettingsTest, SerialPortIndexTwoTalksOnCom3)
{
    Store({ { "ConType", "1" }, { "Port", "2" }, { "Addr", "5" } });
    TPseudoTerminal line;
    // The mapping is for number 3 because stored index 2 becomes port 3. It must exist before the
    // component is activated and looks for the port.
    TPortMapping com3(3, line.SlavePath);
    TWindowLink w;
    LoadLinkSettings(w.Component, w.Timer);
    w.Component.SetActive(true);
    // The window's timer is off, so the test gives the tick itself.
    w.Component.TimerTick();
    // The first request of every exchange is a clock read for the entry's
    // bus address.
    std::vector<uint8_t> head = line.Read(2);
    // Two bytes are enough: the start mark, then the bus address from Addr.
    ASSERT_EQ(head.size(), 2u);
    EXPECT_EQ(head[0], VeskRequestStart);
    EXPECT_EQ(head[1], 5);
    w.Component.SetActive(false);
}

TEST_F(LinkSettingsTest, TheTimerRunsAtThePollPeriodWithin10To100)
{
    // The byte wraps before the range check, so 266 becomes 10 and is accepted, while 220 fits a
    // byte but is out of range and gives 55. Both limits, 10 and 100, are accepted.
    struct {
        const char* Poll;
        int Interval;
    } table[] = { { "9", 55 }, { "10", 10 }, { "30", 30 }, { "100", 100 }, { "101", 55 }, { "220", 55 }, { "0", 55 }, { "266", 10 } };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Poll);
        // No clearing between rows is needed, as the same single value is overwritten.
        Store({ { "Poll", row.Poll } });
        TWindowLink w;
        LoadLinkSettings(w.Component, w.Timer);
        EXPECT_EQ(w.Timer.GetInterval(), row.Interval);
        EXPECT_FALSE(w.Timer.GetEnabled()) << "the window decides when its timer runs";
    }
}

TEST_F(LinkSettingsTest, ApplyingReplacesTheEntryAndStopsTheComponent)
{
    TWindowLink w;
    // After the poll period come the bus address and then the address parts from third to first,
    // so 9, 3, 2, 1 gives 1.2.3.9. The port is the number itself, not the stored index: 4 stays 4.
    ApplyLinkSettings(w.Component, w.Timer, 4, ctDirect, 30, 9, 3, 2, 1);
    ASSERT_NE(w.Entry(), nullptr);
    EXPECT_EQ(w.Entry()->FPort, 4);
    EXPECT_EQ(w.Entry()->FHost, "1.2.3.9");
    ASSERT_EQ(w.Component.GetPollerCount(), 1);
    EXPECT_EQ(w.Component.GetPoller(0)->GetSign(), "4");

    // Confirming the connection settings again while the component runs.
    ApplyLinkSettings(w.Component, w.Timer, 1, ctUnknown, 100, 1, 0, 168, 192);
    w.Component.SetActive(true);
    // Replaces a running link. Port 2 is dropped for HTTP and poll 101 is out of range, hence 0
    // and 55 below.
    ApplyLinkSettings(w.Component, w.Timer, 2, ctHTTP, 101, 200, 10, 0, 10);
    EXPECT_FALSE(w.Component.GetActive());
    ASSERT_EQ(w.List.GetCount(), 1);
    // The new entry takes id 0 again instead of counting on from the one it replaced.
    EXPECT_EQ(w.Entry()->FId, 0);
    EXPECT_EQ(w.Entry()->FAddr, 200);
    EXPECT_EQ(w.Entry()->FPort, 0);
    EXPECT_EQ(w.Entry()->FHost, "10.0.10.200");
    ASSERT_EQ(w.Component.GetPollerCount(), 1);
    EXPECT_EQ(w.Component.GetPoller(0)->GetControllerType(), ctHTTP);
    EXPECT_EQ(w.Timer.GetInterval(), 55);
}

TEST_F(LinkSettingsTest, OnlyTheLoginStringsGivenAreFilled)
{
    Store({ { "Name", "admin" }, { "Pass", "secret" } });
    TWindowLink w;
    std::string name;
    // Either pointer may be null, and the other string is still filled.
    LoadLinkSettings(w.Component, w.Timer, &name, nullptr);
    EXPECT_EQ(name, "admin");
    std::string pass;
    LoadLinkSettings(w.Component, w.Timer, nullptr, &pass);
    EXPECT_EQ(pass, "secret");
}
