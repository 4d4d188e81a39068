/*
 * Checks an arena that hands out pieces of memory by size, takes them back, can be reset as a
 * whole and lives by a count of its holders. A freed piece must be given back with the size it was
 * asked for, since that size decides who gets it next.
 */
#include "report/core/xml/xml_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(XmlArena, PiecesAreDistinctAlignedAndReusedBySize)
{
    TvezXMLArena arena;
    std::set<void*> seen;
    for (size_t size : { 1, 7, 8, 9, 72, 500, 512, 513, 4000 }) {
        void* piece = arena.Allocate(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 8, 0u) << size;
        EXPECT_TRUE(seen.insert(piece).second) << size;
        // Writing every byte would upset a neighbour if two pieces overlapped.
        std::memset(piece, 0xAB, size);
    }
    void* item = arena.Allocate(72);
    arena.Free(item, 72);
    EXPECT_NE(arena.Allocate(80), item) << "another size takes other room";
    EXPECT_EQ(arena.Allocate(72), item) << "the same size takes the freed piece";
    void* large = arena.Allocate(2000);
    arena.Free(large, 2000);
    // Freeing null is allowed and does nothing.
    arena.Free(nullptr, 16);
}

TEST(XmlArena, ResetGivesTheSameMemoryAgainAndDropsLargePieces)
{
    TvezXMLArena arena;
    std::vector<void*> first;
    // Several blocks' worth, so that the blocks kept are reused in order.
    for (int i = 0; i < 20000; ++i)
        first.push_back(arena.Allocate(40));
    for (int i = 0; i < 10; ++i)
        arena.Allocate(3000);
    arena.Reset();
    // Reset starts again at the first piece handed out earlier.
    EXPECT_EQ(arena.Allocate(40), first.front());
    for (int i = 1; i < 20000; ++i)
        std::memset(arena.Allocate(40), 0, 40);
}

TEST(XmlArena, GoesWithItsLastHolder)
{
    auto* arena = new TvezXMLArena;
    arena->AddRef();
    arena->AddRef();
    TvezXMLArena::Release(arena);
    // Two holders less one leaves one, so a new arena starts at zero. The second Release frees it,
    // which is why there is no delete.
    EXPECT_EQ(arena->GetRefs(), 1u);
    arena->Allocate(100);
    TvezXMLArena::Release(arena);
}
