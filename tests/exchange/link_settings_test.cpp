#include "exchange/link_settings.h"

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// A stored value: text as the program writes it, or a number stored as a
// DWORD, the kind the program never writes there.
using TStored = std::variant<std::string, int>;

class LinkSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        TRegistry reg;
        reg.DeleteKey(AppRegKey);
    }

    static void Store(const std::vector<std::pair<std::string, TStored>>& values)
    {
        TRegistry reg;
        reg.OpenKey(AppRegKey, true);
        for (const auto& [name, value] : values) {
            if (const auto* text = std::get_if<std::string>(&value))
                reg.WriteString(name, *text);
            else
                reg.WriteInteger(name, std::get<int>(value));
        }
    }
};

struct TExpected {
    int ConType, Port, Addr1, Addr2, Addr3, Addr, Poll;
};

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
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(AppRegKey));
}

TEST_F(LinkSettingsTest, StoredValuesAndTheirLimits)
{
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

    Store({ { "Name", 5 } });
    with = ReadLinkSettings(true);
    EXPECT_EQ(with.Name, "") << "a DWORD is no login name";
    EXPECT_EQ(with.Pass, "secret");
}
