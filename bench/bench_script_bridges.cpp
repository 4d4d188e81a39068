// What scripts pay for the class library: a string list of 100,000 lines
// filled and sorted by a script, a button's click bridged to a script
// procedure fired 100,000 times, and an expression evaluated in a script
// that holds the class library (as a report's expressions are).
#include "report/script/bridges/class_library.h"
#include "report/script/runtime/script.h"

#include "platform/gui/application.h"
#include "platform/gui/std_controls.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// Times three crossings between C++ and the script engine: a script driving a native list, a
// native event calling a script procedure, and C++ asking a script for a value. Every benchmark
// compiles its script through Compile before the timed loop, so compilation is not counted. The
// class library is registered in main before any benchmark runs.
constexpr int kLines = 100000;
constexpr int kClicks = 100000;

// A script that does not compile throws with the engine's message, so a broken script is never
// timed.
void Compile(TvsScript& script, const std::string& text)
{
    script.AddRTTI();
    script.SetSyntaxType("PascalScript");
    script.GetLines().SetText(text);
    if (!script.Compile())
        throw std::runtime_error(script.GetErrorMsg());
}

void BM_ScriptFillsAndSortsAStringList(benchmark::State& state)
{
    TvsScript script(nullptr);
    // The list is created and freed inside the script, so each Execute starts empty. As 100003 is
    // prime and larger than kLines, the values are all different and arrive out of order: i = 1
    // gives 7919, i = 13 gives 2944.
    Compile(script, "var sl: TStringList; i, n: Integer;\r\n"
                    "begin\r\n"
                    "  sl := TStringList.Create;\r\n"
                    "  for i := 1 to " + std::to_string(kLines) + " do sl.Add(IntToStr((i * 7919) mod 100003));\r\n"
                    "  sl.Sort; n := sl.Count; sl.Free;\r\n"
                    "end.");
    for (auto _ : state)
        script.Execute();
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ScriptFillsAndSortsAStringList)->Unit(benchmark::kMillisecond);

void BM_ClickBridgedToAScriptProcedure(benchmark::State& state)
{
    // Declared before the script so that it is destroyed after it; the script refers to the button
    // by name.
    auto button = std::make_unique<TButton>(nullptr);
    TvsScript script(nullptr);
    script.AddObject("Button1", button.get());
    Compile(script, "var n: Integer;\r\n"
                    "procedure Clicked(Sender: TObject); begin n := n + 1 end;\r\n"
                    "begin n := 0; Button1.OnClick := 'Clicked' end.");
    // One run of the main block assigns OnClick, which the loop below then calls directly. Without
    // it there would be no handler to fire.
    script.Execute();
    for (auto _ : state)
        for (int i = 0; i < kClicks; ++i)
            button->OnClick(button.get());
    state.SetItemsProcessed(state.iterations() * kClicks);
}
BENCHMARK(BM_ClickBridgedToAScriptProcedure)->Unit(benchmark::kMillisecond);

void BM_EvaluateAnExpression(benchmark::State& state)
{
    TvsScript script(nullptr);
    Compile(script, "var n: Integer; begin n := 20 end.");
    // Sets n to 20, so that the expression below evaluates to 42.
    script.Execute();
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Evaluate("n * 2 + 2"));
}
BENCHMARK(BM_EvaluateAnExpression)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vsRegisterClassLibrary();
    InitApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
