/*
 * Checks the lists of requests that TFileData builds to send a configuration to a controller or to
 * ask for one back. Describe reduces a request's bytes to a command, a first id and an item count,
 * and Runs and Codes apply this to a whole list, so the tests compare short literal values instead
 * of packets. The upload tests either ask for everything or set FModified on chosen items. The
 * expected values fix the order of the commands, how neighbouring ids share a request, and how
 * many requests result.
 */
#include "config/file_data.h"
#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A request as the tests compare it: its command and the first id and
// number of items it carries.
struct TRun {
    int Code;
    int First;
    int Count;
    bool operator==(const TRun&) const = default;
};

// Lets GoogleTest print a run, alone or inside a vector, when a comparison fails; without it the
// report would show only raw bytes.
std::ostream& operator<<(std::ostream& os, const TRun& r)
{
    return os << "{" << r.Code << ", " << r.First << ", " << r.Count << "}";
}

int DataByte(const TVeskRequest& r, int i) { return r.GetBuf(VeskHeaderSize + i); }

TRun Describe(const TVeskRequest& r)
{
    int code = r.GetCode();
    int len = r.GetDataLen();
    switch (code) {
    // A cell request carries no count, so the cells are found by walking them: two bytes of first
    // id, low byte first, then one byte for a free cell or VeskUsedCellSize bytes for a used one.
    // The flag bit in a cell's first byte tells which step to take. 246 data bytes holding only
    // free cells therefore give 244.
    case vcSetCell: {
        int cells = 0;
        for (int at = 2; at < len; ++cells)
            at += DataByte(r, at) & VeskCellUsed ? VeskUsedCellSize : 1;
        return { code, DataByte(r, 0) | DataByte(r, 1) << 8, cells };
    }
    // Links take 6 bytes each after a one-byte first id. The integer division drops that id byte:
    // 241 / 6 = 40.
    case vcSetLink: return { code, DataByte(r, 0), len / 6 };
    case vcGetCell: return { code, DataByte(r, 0) | DataByte(r, 1) << 8, DataByte(r, 2) };
    case vcGetLink: return { code, DataByte(r, 0), DataByte(r, 1) };
    // A request without data gets -1 as its first id.
    default: return { code, len > 0 ? DataByte(r, 0) : -1, 1 };
    }
}

std::vector<TRun> Runs(const TVeskRequestList& list, int code)
{
    std::vector<TRun> runs;
    for (const auto& r : list)
        if (r->GetCode() == code)
            runs.push_back(Describe(*r));
    return runs;
}

std::vector<int> Codes(const TVeskRequestList& list)
{
    std::vector<int> codes;
    for (const auto& r : list)
        codes.push_back(r->GetCode());
    return codes;
}

class RequestLists : public testing::Test {
protected:
    // Declared before Data, so both fakes exist when the configuration is constructed and outlive
    // it.
    TFakeClock Clock { EncodeDate(2024, 6, 1) };
    TScriptedRandom Random { {}, 7 };
    TFileData Data { nullptr };
};

}

TEST_F(RequestLists, WholeUploadOfANewConfiguration)
{
    TVeskRequestList list;
    Data.BuildUploadList(5, true, list);
    // 4 readers, 16 time zones, 32 holidays, 3 link requests, 2 single objects, 32 operators and
    // 81 card requests make 170.
    ASSERT_EQ(list.size(), 170u);
    for (const auto& r : list) {
        EXPECT_EQ(r->GetAddr(), 5);
        EXPECT_TRUE(r->GetValid());
    }
    std::vector<int> codes = Codes(list);
    std::vector<int> head(codes.begin(), codes.begin() + 57);
    std::vector<int> expected;
    expected.insert(expected.end(), 4, vcSetRdrCfg);
    expected.insert(expected.end(), 16, vcSetTimeZone);
    expected.insert(expected.end(), 32, vcSetHoliday);
    expected.insert(expected.end(), 3, vcSetLink);
    expected.push_back(vcSetCfg);
    expected.push_back(vcSetRdrModes);
    EXPECT_EQ(head, expected);
    EXPECT_EQ(Runs(list, vcSetLink), (std::vector<TRun> { { vcSetLink, 0, 40 }, { vcSetLink, 40, 40 }, { vcSetLink, 80, 20 } }));
    EXPECT_EQ(Runs(list, vcSetOperator).size(), 32u);
    std::vector<TRun> cards = Runs(list, vcSetCell);
    // Forty runs of 249 cells cover ids 1 to 9960 in 80 requests, which leaves 40 cells from id
    // 9961 for the last one.
    ASSERT_EQ(cards.size(), 81u);
    // Each run of 249 free cells goes out as 244 cells and then 5.
    EXPECT_EQ(cards[0], (TRun { vcSetCell, 1, 244 }));
    EXPECT_EQ(cards[1], (TRun { vcSetCell, 245, 5 }));
    EXPECT_EQ(cards[2], (TRun { vcSetCell, 250, 244 }));
    EXPECT_EQ(cards[80], (TRun { vcSetCell, 9961, 40 }));
    int total = 0;
    for (const TRun& r : cards)
        total += r.Count;
    EXPECT_EQ(total, 10000);
}

TEST_F(RequestLists, UsedCellsCloseRunsByCost)
{
    // Both heads agree with a run budget of 249 in which a free cell costs 1 and a used one 32.
    // With 7 used cells, 7 * 32 + 25 = 249 closes the run after 32 cells. With 8, the eighth would
    // reach 256, so the run ends at 7 cells and the next holds 32 + 217 = 249.
    struct Case {
        int Used;
        std::vector<TRun> Head;
    } cases[] = {
        { 8, { { vcSetCell, 1, 7 }, { vcSetCell, 8, 218 } } }, // 1 used and 217 free cells
        { 7, { { vcSetCell, 1, 32 }, { vcSetCell, 33, 244 } } },
    };
    for (const Case& c : cases) {
        TFileData data(nullptr);
        for (int id = 1; id <= c.Used; ++id)
            data.FCards->Find(static_cast<uint32_t>(id))->SetUsed(true);
        TVeskRequestList list;
        data.BuildUploadList(0, true, list);
        std::vector<TRun> cards = Runs(list, vcSetCell);
        ASSERT_GE(cards.size(), 2u);
        EXPECT_EQ(std::vector<TRun>(cards.begin(), cards.begin() + 2), c.Head) << c.Used;
        for (const auto& r : list)
            EXPECT_LE(r->GetDataLen(), VeskMaxMemBytes);
    }
}

TEST_F(RequestLists, ChangedOnlyUploadSendsExactlyTheModifiedItems)
{
    TVeskRequestList none;
    Data.BuildUploadList(0, false, none);
    EXPECT_TRUE(none.empty());

    // Ids that follow each other share a request and a gap starts a new one. Comparing the list's
    // size with the number of runs also shows that no other command was added.
    struct Case {
        std::vector<uint32_t> Cards;
        std::vector<TRun> Runs;
    } cases[] = {
        { { 5 }, { { vcSetCell, 5, 1 } } },
        { { 5, 6, 7 }, { { vcSetCell, 5, 3 } } },
        { { 5, 7 }, { { vcSetCell, 5, 1 }, { vcSetCell, 7, 1 } } },
        { { 1, 10000 }, { { vcSetCell, 1, 1 }, { vcSetCell, 10000, 1 } } },
    };
    for (const Case& c : cases) {
        TFileData data(nullptr);
        for (uint32_t id : c.Cards)
            data.FCards->Find(id)->FModified = 1;
        TVeskRequestList list;
        data.BuildUploadList(0, false, list);
        EXPECT_EQ(Runs(list, vcSetCell), c.Runs);
        EXPECT_EQ(list.size(), c.Runs.size());
    }

    Data.FReaders->Find(2)->FModified = 1;
    Data.FTimeZones->Find(15)->FModified = 1;
    Data.FHolidays->Find(0)->FModified = 1;
    for (uint32_t id : { 3u, 4u, 5u, 50u })
        Data.FLinks->Find(id)->FModified = 1;
    Data.FController->FModified = 1;
    Data.FReaderModes->FModified = 1;
    Data.FOperators->Find(31)->FModified = 1;
    TVeskRequestList list;
    Data.BuildUploadList(0, false, list);
    // The commands come out in a fixed order of kinds, and links 3, 4 and 5 merge while 50 stands
    // alone, which gives two link requests.
    EXPECT_EQ(Codes(list), (std::vector<int> { vcSetRdrCfg, vcSetTimeZone, vcSetHoliday, vcSetLink, vcSetLink, vcSetCfg,
                               vcSetRdrModes, vcSetOperator }));
    EXPECT_EQ(Runs(list, vcSetLink), (std::vector<TRun> { { vcSetLink, 3, 3 }, { vcSetLink, 50, 1 } }));
    EXPECT_EQ(Describe(*list[0]).First, 2);
    EXPECT_EQ(Data.FReaders->Find(2)->FModified, 1) << "building a list changes no flag";
    EXPECT_EQ(Data.FController->FModified, 1);
}

TEST_F(RequestLists, DownloadAsksForEverything)
{
    TVeskRequestList list;
    Data.BuildDownloadList(9, list);
    // 2 single objects, 4 readers, 16 time zones, 32 holidays, 3 link requests, 32 operators and
    // 770 card requests make 859.
    ASSERT_EQ(list.size(), 859u);
    std::vector<int> codes = Codes(list);
    EXPECT_EQ(codes[0], vcGetCfg);
    EXPECT_EQ(codes[1], vcGetRdrModes);
    EXPECT_EQ(std::vector<int>(codes.begin() + 2, codes.begin() + 6), std::vector<int>(4, vcGetRdrCfg));
    EXPECT_EQ(Describe(*list[5]).First, 3);
    EXPECT_EQ(Runs(list, vcGetTimeZone).size(), 16u);
    EXPECT_EQ(Runs(list, vcGetHoliday).size(), 32u);
    EXPECT_EQ(Runs(list, vcGetLink), (std::vector<TRun> { { vcGetLink, 0, 40 }, { vcGetLink, 40, 40 }, { vcGetLink, 80, 20 } }));
    EXPECT_EQ(Runs(list, vcGetOperator).size(), 32u);
    std::vector<TRun> cards = Runs(list, vcGetCell);
    // Cards are asked for 13 at a time: 769 requests cover 9997 ids, and the last asks for the 3
    // from 9998.
    ASSERT_EQ(cards.size(), 770u);
    EXPECT_EQ(cards[0], (TRun { vcGetCell, 1, 13 }));
    EXPECT_EQ(cards[1], (TRun { vcGetCell, 14, 13 }));
    EXPECT_EQ(cards[768], (TRun { vcGetCell, 9985, 13 }));
    EXPECT_EQ(cards[769], (TRun { vcGetCell, 9998, 3 }));
    EXPECT_EQ(codes[2 + 4 + 16 + 32 + 3], vcGetOperator) << "operators follow the links";
}
