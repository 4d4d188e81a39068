// The classic formatters per call, as a report fills its text objects and a
// script its messages: Format with texts and integers, with each number
// kind, with indexes and "*", and FormatFloat with a grouped picture, a
// scientific one and sections.
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"

#include <benchmark/benchmark.h>

namespace {

void Run(benchmark::State& state, const char* format, TFormatArgs args)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(format, args));
}

void BM_FormatTextAndInteger(benchmark::State& state)
{
    Run(state, "Карта %s: %d%%", { std::string("Иванов"), int64_t(42) });
}
BENCHMARK(BM_FormatTextAndInteger);

void BM_FormatFixed(benchmark::State& state) { Run(state, "%2.2f", { 3.14159 }); }
BENCHMARK(BM_FormatFixed);

void BM_FormatNumberAndMoney(benchmark::State& state) { Run(state, "%n %m", { 1234567.891, -1234.5 }); }
BENCHMARK(BM_FormatNumberAndMoney);

void BM_FormatScientificAndGeneral(benchmark::State& state) { Run(state, "%e %g", { 1234.5, 1.0 / 3 }); }
BENCHMARK(BM_FormatScientificAndGeneral);

void BM_FormatIndexAndStar(benchmark::State& state)
{
    Run(state, "%1:s %0:s %2:*d", { std::string("a"), std::string("b"), int64_t(8), int64_t(42) });
}
BENCHMARK(BM_FormatIndexAndStar);

void RunPicture(benchmark::State& state, const char* picture, double value)
{
    TFormatSettingsGuard russian { TFormatSettings {} };
    std::string format = picture;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatFloat(format, value));
}

void BM_FormatFloatGrouped(benchmark::State& state) { RunPicture(state, "#,##0.00", 1234567.891); }
BENCHMARK(BM_FormatFloatGrouped);

void BM_FormatFloatScientific(benchmark::State& state) { RunPicture(state, "0.000E+00", 12345.0); }
BENCHMARK(BM_FormatFloatScientific);

void BM_FormatFloatSections(benchmark::State& state) { RunPicture(state, "0.00;(0.00);'ноль'", -1.5); }
BENCHMARK(BM_FormatFloatSections);

}
