/*
 * Hands out memory for a document tree from three places: lists of freed pieces by size, the
 * current block, and the heap for large pieces. A small request tries the freed list of its size
 * class first and cuts from the block only when that is empty. Reset moves the used blocks to a
 * spare list, from which later requests refill before new blocks are made. No destructors of the
 * stored objects run here, so callers must finish with them first.
 */
#include "report/core/xml/xml_arena.h"

#include <algorithm>
#include <iterator>
#include <new>

TvezXMLArena::~TvezXMLArena()
{
    FreeLarge();
    FreeBlocks(FBlocks);
    FreeBlocks(FSpare);
}

void* TvezXMLArena::Allocate(size_t size)
{
    if (size > MaxPooledSize) {
        auto* large = static_cast<TLarge*>(::operator new(sizeof(TLarge) + size));
        large->Prev = nullptr;
        large->Next = FLarge;
        if (FLarge)
            FLarge->Prev = large;
        FLarge = large;
        return large + 1;
    }
    // Sizes round up to a multiple of 8, and 0 counts as 8: a size of 13 becomes 16 and uses list
    // 1, 512 uses list 63.
    const size_t rounded = std::max(Granule, (size + Granule - 1) / Granule * Granule);
    TFreePiece*& free = FFree[rounded / Granule - 1];
    if (free) {
        TFreePiece* piece = free;
        free = piece->Next;
        return piece;
    }
    return AllocateFromBlock(rounded);
}

void* TvezXMLArena::AllocateFromBlock(size_t size)
{
    if (static_cast<size_t>(FEnd - FCursor) < size) {
        TBlock* block = FSpare;
        if (block) {
            FSpare = block->Next;
        } else {
            // With no spares the blocks grow 4096, 4096, 8192, 16384 and so on up to 1 MiB. Even
            // the smallest holds its header and the largest pooled piece, so the new block needs
            // no second size check.
            const size_t blockSize = std::clamp(FBlockBytes, FirstBlockSize, MaxBlockSize);
            block = static_cast<TBlock*>(::operator new(blockSize));
            block->Size = blockSize;
            FBlockBytes += blockSize;
        }
        block->Next = FBlocks;
        FBlocks = block;
        // What was left of the last block is too small for this piece and
        // waits for the blocks to be let go.
        FCursor = reinterpret_cast<char*>(block) + sizeof(TBlock);
        FEnd = reinterpret_cast<char*>(block) + block->Size;
    }
    void* piece = FCursor;
    FCursor += size;
    return piece;
}

void TvezXMLArena::Free(void* piece, size_t size)
{
    if (!piece)
        return;
    if (size > MaxPooledSize) {
        TLarge* large = static_cast<TLarge*>(piece) - 1;
        if (large->Prev)
            large->Prev->Next = large->Next;
        else
            FLarge = large->Next;
        if (large->Next)
            large->Next->Prev = large->Prev;
        ::operator delete(large);
        return;
    }
    // The size must round to the same class as in Allocate, or the piece would later be handed out
    // for a request it cannot hold. The link is stored in the piece itself, overwriting its
    // contents.
    const size_t rounded = std::max(Granule, (size + Granule - 1) / Granule * Granule);
    auto* freed = static_cast<TFreePiece*>(piece);
    freed->Next = FFree[rounded / Granule - 1];
    FFree[rounded / Granule - 1] = freed;
}

void TvezXMLArena::Reset()
{
    FreeLarge();
    while (FBlocks) {
        TBlock* next = FBlocks->Next;
        FBlocks->Next = FSpare;
        FSpare = FBlocks;
        FBlocks = next;
    }
    // The null cursor makes the next request take a spare block. The freed lists must be emptied
    // too: they point into those blocks, and the same memory would be given out twice.
    FCursor = FEnd = nullptr;
    std::fill(std::begin(FFree), std::end(FFree), nullptr);
}

void TvezXMLArena::FreeLarge()
{
    while (FLarge) {
        TLarge* next = FLarge->Next;
        ::operator delete(FLarge);
        FLarge = next;
    }
}

void TvezXMLArena::FreeBlocks(TBlock*& blocks)
{
    while (blocks) {
        TBlock* next = blocks->Next;
        ::operator delete(blocks);
        blocks = next;
    }
}
