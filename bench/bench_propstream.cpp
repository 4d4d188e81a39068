// Reading a 50 MB property stream: check-list style entry lists (a text, a
// state, a flag), UTF-8 line lists, floats and 4 KB blocks of bytes, read
// value by value into an object that defines them, and walked without
// looking at the values. The figure is megabytes of stream per second.
#include "platform/core/component.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Builds one stream in memory on first use and times two passes over the same bytes. The reading
// pass gives TReader a TStoredLists, whose DefineProperties registers a handler for each property
// name that Stream writes; the skipping pass drives TReader alone, with no target object. The
// names, the value types and their order in Stream and in the handlers form one format, so a
// change to either side needs the matching change in the other.
constexpr int64_t kStreamSize = 50 * 1000 * 1000;

class TStoredLists final : public TPersistent {
public:
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty(
            "Strings",
            [this](TReader& r) {
                r.ReadListBegin();
                while (!r.EndOfList()) {
                    // Values are taken in the order Stream wrote them: text, integer, boolean.
                    // Leaving one out would make the next read meet a value of the wrong kind.
                    Texts += r.ReadString().size();
                    States += r.ReadInteger();
                    Enabled += r.ReadBoolean();
                }
                r.ReadListEnd();
            },
            nullptr, false);
        filer.DefineProperty(
            "UTF8",
            [this](TReader& r) {
                r.ReadListBegin();
                while (!r.EndOfList())
                    Texts += r.ReadString().size();
                r.ReadListEnd();
            },
            nullptr, false);
        filer.DefineProperty("Position", [this](TReader& r) { Sum += r.ReadFloat(); }, nullptr, false);
        filer.DefineBinaryProperty("Data", [this](TStream& s) { Texts += static_cast<size_t>(s.GetSize()); },
                                   nullptr, false);
    }

    size_t Texts { 0 };
    int64_t States { 0 };
    int64_t Enabled { 0 };
    Extended Sum { 0 };
};

TMemoryStream& Stream()
{
    // The static is filled once, on the first call, before either benchmark enters its timed loop.
    static TMemoryStream stream = [] {
        TMemoryStream s;
        TWriter w(s);
        const std::string block(4096, '\x5A');
        // The size is tested only between rounds, so the stream ends after a whole property and
        // may exceed kStreamSize by part of a round.
        for (int round = 0; s.GetSize() < kStreamSize; ++round) {
            w.WriteStr("Strings");
            w.WriteListBegin();
            for (int i = 0; i < 30; ++i) {
                // Numbering runs on across rounds: round 2 with i = 5 writes number 65, state 2
                // and flag false.
                w.WriteString("Считыватель " + std::to_string(round * 30 + i));
                w.WriteInteger(i % 3);
                w.WriteBoolean(i % 2 == 0);
            }
            w.WriteListEnd();
            w.WriteStr("UTF8");
            w.WriteListBegin();
            for (int i = 0; i < 10; ++i)
                w.WriteString("Строка отчёта номер " + std::to_string(i) + " с текстом подлиннее");
            w.WriteListEnd();
            w.WriteStr("Position");
            w.WriteFloat(round * 0.25L);
            if (round % 8 == 0) {
                w.WriteStr("Data");
                w.WriteBinary(block);
            }
        }
        return s;
    }();
    return stream;
}

void BM_ReadPropertyStream(benchmark::State& state)
{
    TMemoryStream& stream = Stream();
    for (auto _ : state) {
        // The stream is shared and a finished pass leaves it at its end, so each iteration rewinds
        // before creating its reader.
        stream.SetPosition(0);
        TStoredLists target;
        TReader reader(stream);
        reader.ReadProperties(target);
        benchmark::DoNotOptimize(target.Texts);
    }
    state.SetBytesProcessed(state.iterations() * stream.GetSize());
}
BENCHMARK(BM_ReadPropertyStream)->Unit(benchmark::kMillisecond);

void BM_SkipPropertyStream(benchmark::State& state)
{
    TMemoryStream& stream = Stream();
    for (auto _ : state) {
        stream.SetPosition(0);
        TReader reader(stream);
        while (reader.BytesLeft() > 0)
            reader.SkipProperty();
    }
    state.SetBytesProcessed(state.iterations() * stream.GetSize());
}
BENCHMARK(BM_SkipPropertyStream)->Unit(benchmark::kMillisecond);

}
