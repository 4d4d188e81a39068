#pragma once

#include <cstddef>
#include <cstdint>

// Memory for the elements of one document tree, with their texts and child
// lists. A long report's prepared pages hold some 420,000 elements: taken
// one by one from the heap they were three small pieces each, and freeing
// them before the next build walked every one and left the heap merging
// some 850,000 freed pieces at its next large request (25 ms and 70 ms
// before that build's first page). Here they are cut from large blocks,
// and a document that holds every element of its arena lets them all go
// with the blocks (see TvezXMLItem::Clear).
//
// Pieces of up to MaxPooledSize bytes come from the blocks; a freed piece
// waits in a list by its size for the next request of that size, so that
// elements unloaded and loaded again and again reuse their room. Larger
// pieces (the child lists of long pages) are taken from the heap and kept
// in a list of their own, freed with the blocks. Blocks let go at once are
// kept for the next pieces: the next build fills the same memory without
// the page faults of new memory. Not safe to share between threads: each
// document has its own, and only one thread works on a document at a time.
//
// The arena is shared by the elements that draw from it and the roots
// whose children do: it goes with the last of them (see AddRef, Release).
class TvezXMLArena final {
public:
    TvezXMLArena() = default;
    // Frees every block and large piece.
    ~TvezXMLArena();
    TvezXMLArena(const TvezXMLArena&) = delete;
    TvezXMLArena& operator=(const TvezXMLArena&) = delete;

    // Room for size bytes, aligned for any element member; never null
    // (throws std::bad_alloc as new does).
    void* Allocate(size_t size);
    // Gives back what Allocate gave for the same size.
    void Free(void* piece, size_t size);
    // Lets every piece go at once, keeping the blocks for what comes next;
    // the caller states that none is in use.
    void Reset();

    void AddRef() { ++FRefs; }
    // Deletes the arena when its last holder lets it go.
    static void Release(TvezXMLArena* arena)
    {
        if (--arena->FRefs == 0)
            delete arena;
    }
    size_t GetRefs() const { return FRefs; }

    // Elements whose own memory the arena gave, counted by the elements.
    void ElementMade() { ++FElements; }
    void ElementGone() { --FElements; }
    size_t GetElements() const { return FElements; }
    void ElementsReleased(size_t count)
    {
        FElements -= count;
        FRefs -= count;
    }

    // Pieces above this size come from the heap: the largest pooled piece
    // holds a child list of 64 elements or a text of 512 bytes.
    static constexpr size_t MaxPooledSize = 512;

private:
    static constexpr size_t Granule = 8;
    static constexpr size_t ClassCount = MaxPooledSize / Granule;
    // The first block is small, for the many small documents (templates);
    // each next one is as large as all before it, up to MaxBlockSize.
    static constexpr size_t FirstBlockSize = 4096;
    static constexpr size_t MaxBlockSize = size_t { 1 } << 20;

    struct TBlock {
        TBlock* Next;
        size_t Size;
    };
    // A large piece's header, in front of it; 16 bytes keep what follows
    // aligned as the heap would.
    struct alignas(16) TLarge {
        TLarge* Prev;
        TLarge* Next;
    };
    struct TFreePiece {
        TFreePiece* Next;
    };

    void* AllocateFromBlock(size_t size);
    void FreeLarge();
    static void FreeBlocks(TBlock*& blocks);

    TBlock* FBlocks { nullptr };
    // Blocks kept by Reset, taken before new ones.
    TBlock* FSpare { nullptr };
    char* FCursor { nullptr };
    char* FEnd { nullptr };
    size_t FBlockBytes { 0 };
    TLarge* FLarge { nullptr };
    TFreePiece* FFree[ClassCount] {};
    size_t FRefs { 0 };
    size_t FElements { 0 };
};
