/*
 * Exercises the collection TCache, mostly with link items: adding, finding, deleting, walking with
 * its built-in cursor, copying, and saving and loading as a block. Link builds items in memory and
 * PutLink writes the matching record by hand, so loading is checked against bytes that Save did
 * not produce. Ids reads a collection through its cursor and leaves that cursor at the end, so the
 * cursor test walks by hand instead. The load tests build a block with the fixture, put a reader
 * on its header and then compare the items or the error text.
 */
#include "config/cache.h"
#include "config/link_item.h"
#include "config/operator_item.h"
#include "tests/config/vsk_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TLinks = TCache<TIVCacheItem>;

TIVCacheItem Link(uint32_t id, uint8_t msg)
{
    TIVCacheItem item(id);
    item.FMsg = msg;
    return item;
}

// Takes the cache by non-const reference because walking moves its cursor. Eof is tested before
// the pointer is used, so the null that First returns for an empty cache is never dereferenced.
std::vector<uint32_t> Ids(TLinks& cache)
{
    std::vector<uint32_t> ids;
    for (TIVCacheItem* item = cache.First(); !cache.Eof(); item = cache.Next())
        ids.push_back(item->FId);
    return ids;
}

// Writes 9 bytes, a four-byte id and five single bytes; the expected reader positions below are
// counted in these units.
void PutLink(TVskWriter& w, uint32_t id, uint8_t msg)
{
    w.PutLong(id);
    for (uint8_t b : { msg, uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4) })
        w.PutByte(b);
}

}

TEST(Cache, KeepsItemsByIdWithTheFirstOfEachId)
{
    TLinks cache(btLinks);
    cache.Add(Link(7, 1));
    cache.Add(Link(2, 2));
    // Differs from the stored item 7 in both FMsg and FModified, so the checks below show that a
    // second Add with a known id is dropped whole, not merged.
    TIVCacheItem again = Link(7, 9);
    again.FModified = 1;
    cache.Add(again);
    EXPECT_EQ(Ids(cache), (std::vector<uint32_t> { 2, 7 }));
    ASSERT_NE(cache.Find(7), nullptr);
    EXPECT_EQ(cache.Find(7)->FMsg, 1);
    EXPECT_EQ(cache.Find(7)->FModified, 0);
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_EQ(cache.Delete(3), 0);
    EXPECT_EQ(cache.Delete(2), 1);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(Cache, AssignCopiesTheItemsWhereTheyStandAndMatchesTheIds)
{
    TLinks target(btLinks);
    for (uint32_t id : { 1, 2, 3 })
        target.Add(Link(id, 0));
    TLinks source(btLinks);
    TIVCacheItem changed = Link(2, 5);
    changed.FModified = 1;
    source.Add(changed);
    source.Add(Link(3, 6));
    source.Add(Link(4, 7));
    // Taken before Assign so that the address can be compared afterwards; code holding a pointer
    // to an item present on both sides relies on it staying valid.
    TIVCacheItem* two = target.Find(2);
    // Parks the cursor on item 2, so Assign drops item 1 and adds item 4 while a walk is under
    // way.
    target.First();
    target.Next();

    target.Assign(source);

    EXPECT_EQ(Ids(target), (std::vector<uint32_t> { 2, 3, 4 }));
    EXPECT_EQ(target.Find(2), two) << "an item both hold stays where it is";
    EXPECT_EQ(two->FMsg, 5);
    EXPECT_EQ(two->FModified, 1);
    EXPECT_EQ(target.Find(4)->FMsg, 7);
    // Assigning a cache to itself must keep its items; clearing the target before copying would
    // lose them here.
    target.Assign(target);
    EXPECT_EQ(Ids(target), (std::vector<uint32_t> { 2, 3, 4 }));
}

TEST(Cache, CursorIsAlwaysSafe)
{
    TLinks cache(btLinks);
    EXPECT_TRUE(cache.Eof()) << "a new collection's cursor stands at the end";
    EXPECT_EQ(cache.Next(), nullptr);
    EXPECT_EQ(cache.First(), nullptr);
    EXPECT_TRUE(cache.Eof());
    for (uint32_t id : { 1u, 2u, 3u })
        cache.Add(Link(id, 0));
    cache.First();
    cache.Next();
    EXPECT_EQ(cache.Delete(2), 1);
    ASSERT_FALSE(cache.Eof());
    EXPECT_EQ(cache.Next(), nullptr) << "deleting the current item moved the cursor to item 3";
    EXPECT_TRUE(cache.Eof());
    EXPECT_EQ(cache.Next(), nullptr) << "Next at the end stays there";
    cache.First();
    // Id 0 sorts before the cursor's item and 3 after it. With 3 gone, item 1 is the last one, so
    // Next has nowhere to go.
    cache.Add(Link(0, 0));
    cache.Delete(3);
    EXPECT_EQ(cache.Next(), nullptr) << "changes elsewhere leave the cursor on item 1";
    cache.First();
    cache.Clear();
    EXPECT_TRUE(cache.Eof());
    EXPECT_EQ(cache.Next(), nullptr);
}

TEST(Cache, SavesHeaderThenRecordsInIdOrder)
{
    TLinks cache(btLinks);
    cache.Add(Link(9, 5));
    cache.Add(Link(1, 6));
    TVskWriter w;
    cache.Save(&w);
    // A null writer is accepted and adds nothing to w, whose size is checked next.
    cache.Save(nullptr);
    const std::string& b = w.Bytes();
    ASSERT_EQ(b.size(), 10u + 18u);
    // The explicit lengths keep the zero bytes, at which a plain C string would end. In the
    // header, 0x12 is the 18 bytes of the two records and 2 is their count.
    EXPECT_EQ(std::string(b, 0, 10), std::string("\xFB\x03\x12\x00\x00\x00\x02\x00\x00\x00", 10));
    EXPECT_EQ(std::string(b, 10, 9), std::string("\x01\x00\x00\x00\x06\x00\x00\x00\x00", 9));
    // Offset 19 is the 10 header bytes plus one record of 9, where the low byte of the second id
    // stands.
    EXPECT_EQ(static_cast<uint8_t>(b[19]), 9);
}

TEST(Cache, LoadsWhatTheBlockHoldsAndStopsAtItsDeclaredEnd)
{
    // Consumed is the reader position after Load. A foreign block leaves it at 0 for another
    // loader to try, while a block of the right type is consumed to its declared end even when the
    // count covers fewer records.
    struct Case {
        const char* Name;
        uint8_t Type;
        uint32_t Count;
        std::vector<std::pair<uint32_t, uint8_t>> Records;
        int Extra;
        std::vector<uint32_t> Ids;
        size_t Consumed;
    } cases[] = {
        { "foreign block", btCards, 2, { { 1, 1 }, { 2, 2 } }, 0, {}, 0 },
        { "empty block", btLinks, 0, {}, 0, {}, 10 },
        { "surplus bytes skipped", btLinks, 1, { { 4, 1 } }, 7, { 4 }, 10 + 9 + 7 },
        { "fewer items counted than stored", btLinks, 1, { { 4, 1 }, { 5, 1 } }, 0, { 4 }, 10 + 18 },
        { "repeated id keeps the first", btLinks, 2, { { 4, 1 }, { 4, 2 } }, 0, { 4 }, 10 + 18 },
    };
    for (const Case& c : cases) {
        TVskFixture f(1, "");
        f.Block(c.Type, 3, c.Count, [&](TVskWriter& w) {
            for (auto [id, msg] : c.Records)
                PutLink(w, id, msg);
        }, c.Extra);
        // Bytes after the block, so that reading past its end would show in the position.
        f.Raw("next");
        // Drops the byte the fixture puts ahead of the block, so positions count from the block
        // header.
        std::string bytes = f.Bytes().substr(1);
        TVskReader r(bytes);
        TLinks cache(btLinks);
        // An item that no case stores: its absence afterwards shows that Load empties the cache
        // first, even for a foreign block.
        cache.Add(Link(99, 0));
        cache.Load(&r);
        EXPECT_EQ(Ids(cache), c.Ids) << c.Name;
        EXPECT_EQ(r.Position(), c.Consumed) << c.Name;
        if (c.Name == std::string("repeated id keeps the first")) {
            EXPECT_EQ(cache.Find(4)->FMsg, 1);
        }
    }
}

TEST(Cache, RefusesARecordCrossingItsBlockOrTheFile)
{
    // Two records, 18 bytes, are written in each case. Extra -1 declares 17, so the second record
    // crosses the end; a count of 3 fails on the third. Keep 20 leaves 10 of the 18 payload bytes,
    // and Keep 6 cuts into the ten-byte header.
    struct Case {
        const char* Name;
        uint32_t Count;
        int Extra;
        size_t Keep; // bytes of the block kept; 0 keeps all
        const char* Says;
    } cases[] = {
        { "size smaller than the records", 2, -1, 0, "выходит за конец своего блока" },
        { "count larger than the records", 3, 0, 0, "выходит за конец своего блока" },
        { "count of four billion", 0xFFFFFFFFu, 0, 0, "выходит за конец своего блока" },
        { "payload past the file", 2, 0, 20, "объявляет байт: 18" },
        { "header cut short", 2, 0, 6, "файл обрывается" },
    };
    for (const Case& c : cases) {
        TVskFixture f(1, "");
        f.Block(btLinks, 3, c.Count, [](TVskWriter& w) { PutLink(w, 1, 1), PutLink(w, 2, 2); }, c.Extra);
        std::string bytes = f.Bytes().substr(1);
        if (c.Keep)
            bytes.resize(c.Keep);
        TVskReader r(bytes);
        TLinks cache(btLinks);
        try {
            cache.Load(&r);
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const EVskFormatError& e) {
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << c.Name << ": " << e.Message();
        }
    }
}

TEST(Cache, BringToRangeFillsAndTrimsInOneWalk)
{
    TLinks cache(btLinks);
    // For the range 1 to 5, ids 0, 6 and 4000000000 go and 1, 3 and 4 are created. The last id
    // does not fit a signed 32-bit integer, so ids have to be compared as unsigned.
    for (uint32_t id : { 0u, 2u, 5u, 6u, 4000000000u })
        cache.Add(Link(id, static_cast<uint8_t>(id)));
    BringToRange(cache, 1, 5);
    EXPECT_EQ(Ids(cache), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(cache.Find(2)->FMsg, 2) << "an item in range stays as it was";
    EXPECT_EQ(cache.Find(3)->FMsg, NoLinkMsg) << "a missing id gets a default item";
    TLinks empty(btLinks);
    BringToRange(empty, 0, 2);
    EXPECT_EQ(Ids(empty), (std::vector<uint32_t> { 0, 1, 2 }));
    TLinks high(btLinks);
    // The highest possible id, where adding one would wrap round to 0.
    high.Add(Link(0xFFFFFFFFu, 0));
    BringToRange(high, 0, 0);
    EXPECT_EQ(Ids(high), (std::vector<uint32_t> { 0 }));
}

TEST(Cache, SizeOfTheNewestVersionIsWhatSaveWrites)
{
    TCache<TOperatorsCacheItem> cache(btOperators);
    TOperatorsCacheItem op(3);
    op.FName = "Админ";
    op.FPassword = std::string(300, 'p');
    cache.Add(op);
    TVskWriter w;
    cache.Save(&w);
    // The name counts 5 bytes, one per letter, and the 300-character password is cut to 255; with
    // 7 further bytes the record takes 267.
    EXPECT_EQ(op.Size(3), 7u + 5u + 255u);
    EXPECT_EQ(w.Bytes().size(), 10u + op.Size(3));
}
