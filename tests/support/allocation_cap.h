#pragma once

#include <cstddef>

// Memory running out, on demand: while a cap lives, every allocation through
// the global operator new larger than its bytes fails with std::bad_alloc,
// as an allocation fails when memory is used up. The test binary that uses
// it links tests/support/allocation_cap.cpp, which replaces the global
// operator new and delete; without a cap they allocate as usual.
class TAllocationCap final {
public:
    explicit TAllocationCap(size_t largest);
    ~TAllocationCap();
    TAllocationCap(const TAllocationCap&) = delete;
    TAllocationCap& operator=(const TAllocationCap&) = delete;

    // Allocations refused while this cap lived.
    int Refused() const;

private:
    int FRefusedBefore;
};

// The bytes allocated through the global operator new since it was made,
// what was freed in between not taken off: the copying a loop does shows
// as its bytes, the same on any machine however loaded, where its time
// would not. Counted in the binaries that link allocation_cap.cpp.
class TAllocatedBytes final {
public:
    TAllocatedBytes();

    size_t Count() const;

private:
    size_t FStart;
};
