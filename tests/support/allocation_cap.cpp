#include "tests/support/allocation_cap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// The replaced forms are the plain and array ones, throwing and not, with
// their deletes: each pair allocates and frees here. The aligned forms stay
// the library's (or the sanitizer's), again in pairs.

namespace {

std::atomic<size_t> Largest { SIZE_MAX };
std::atomic<int> Refused { 0 };
std::atomic<size_t> Allocated { 0 };

void* Allocate(size_t size) noexcept
{
    if (size > Largest.load(std::memory_order_relaxed)) {
        Refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    Allocated.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(size_t size)
{
    for (;;) {
        if (void* p = Allocate(size))
            return p;
        if (size > Largest.load(std::memory_order_relaxed))
            throw std::bad_alloc();
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}

TAllocationCap::TAllocationCap(size_t largest)
    : FRefusedBefore(::Refused.load())
{
    Largest.store(largest);
}

TAllocationCap::~TAllocationCap() { Largest.store(SIZE_MAX); }

int TAllocationCap::Refused() const { return ::Refused.load() - FRefusedBefore; }

TAllocatedBytes::TAllocatedBytes()
    : FStart(Allocated.load())
{
}

size_t TAllocatedBytes::Count() const { return Allocated.load() - FStart; }

// gcc takes the frees below for a mismatch with the replaced operator new;
// both sides of each pair are these functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
