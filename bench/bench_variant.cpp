// Variant arithmetic per operation and the lookup of an object by its
// handle: the interpreter's inner loop rests on these. Every figure comes
// with the heap allocations per operation, counted by the operator new
// below: adding two integers must allocate nothing.
#include "platform/core/object_handle.h"
#include "platform/variant/variant_ops.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<long> Allocations { 0 };

}

// gcc takes the free below for a mismatch with the replaced operator new;
// both sides of the pair are these two functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

template<typename F>
void RunCounted(benchmark::State& state, F&& step)
{
    long before = Allocations.load();
    for (auto _ : state)
        step();
    long count = Allocations.load() - before;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
}

void BM_VariantIntegerAdd(benchmark::State& state)
{
    TVariant a(12345);
    TVariant b(678);
    RunCounted(state, [&] {
        TVariant sum = a + b;
        benchmark::DoNotOptimize(sum);
    });
}

void BM_VariantFloatMultiply(benchmark::State& state)
{
    TVariant a(1.25);
    TVariant b(3.5);
    RunCounted(state, [&] {
        TVariant product = a * b;
        benchmark::DoNotOptimize(product);
    });
}

// Strings longer than the short-string buffer, as report texts are.
void BM_VariantStringConcat(benchmark::State& state)
{
    TVariant a("Событие: проход разрешён, ");
    TVariant b("дверь 12, карта 000123456");
    RunCounted(state, [&] {
        TVariant text = a + b;
        benchmark::DoNotOptimize(text);
    });
}

void BM_ObjectHandleLookup(benchmark::State& state)
{
    // A table of the size a large report fills.
    std::vector<std::unique_ptr<TObject>> objects;
    std::vector<TObjectHandle> handles;
    for (int i = 0; i < 10000; ++i) {
        objects.push_back(std::make_unique<TObject>());
        handles.push_back(HandleOfObject(objects.back().get()));
    }
    size_t i = 0;
    RunCounted(state, [&] {
        TObject* found = CheckedObjectOfHandle<TObject>(handles[i]);
        benchmark::DoNotOptimize(found);
        i = (i + 7919) % handles.size();
    });
}

}

BENCHMARK(BM_VariantIntegerAdd);
BENCHMARK(BM_VariantFloatMultiply);
BENCHMARK(BM_VariantStringConcat);
BENCHMARK(BM_ObjectHandleLookup);
