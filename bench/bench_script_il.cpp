// MakeILScript on a PascalScript unit of 5,000 lines: declarations, ten
// statement kinds, nested expressions, strings with Cyrillic text and report
// expressions, in procedures of twenty lines. Reported as lines per second.
#include "report/script/front/il_parser.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kLines = 5000;

std::string MakeUnit()
{
    std::string text = "var\r\n  Total, i, j: Integer;\r\n  Name: String;\r\n";
    int lines = 3;
    for (int p = 0; lines + 22 < kLines; ++p) {
        std::string n = std::to_string(p);
        text += "procedure Step" + n + "(var a: Integer; const b: String);\r\n"
            "var k: Integer;\r\nbegin\r\n"
            "  a := a + (b.Length * 3 - 1) div 2;\r\n"
            "  if (a > 10) and not (a = 20) then a := 0 else a := a + 1;\r\n"
            "  for k := 1 to 10 do Total := Total + k * " + n + ";\r\n"
            "  while a < 100 do\r\n  begin\r\n    a := a * 2;\r\n    if a mod 7 = 0 then break\r\n  end;\r\n"
            "  case a of\r\n    1, 2..5: Name := 'Отчёт №' + IntToStr(a);\r\n  else\r\n    Name := <Data.\"Name\">;\r\n  end;\r\n"
            "  repeat a := a - 1 until a <= 0;\r\n"
            "  try Total := Total div a except Total := 0 end;\r\n"
            "  with Memo" + n + " do Lines.Add('Строка ' + b)\r\n"
            "end;\r\n\r\n";
        lines += 21;
    }
    text += "begin\r\n";
    ++lines;
    for (; lines < kLines - 1; ++lines)
        text += "  Step" + std::to_string(lines % 200) + "(Total, 'x');\r\n";
    text += "end.\r\n";
    return text;
}

void BM_MakeILScriptPascalUnit(benchmark::State& state)
{
    const std::string unit = MakeUnit();
    TvsScript script(nullptr);
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    for (auto _ : state) {
        bool ok = parser.MakeILScript(unit);
        if (!ok)
            state.SkipWithError((script.GetErrorMsg() + " at " + script.GetErrorPos()).c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MakeILScriptPascalUnit)->Unit(benchmark::kMillisecond);

// The same unit built into a program (ParseILScript), with what it calls
// registered in a parent script: a string's length through a function, as
// strings have no members, and the memos as Variants, so the members of
// their with blocks are late-bound.
void BM_ParseILScriptPascalUnit(benchmark::State& state)
{
    std::string unit = MakeUnit();
    for (size_t at = unit.find("b.Length"); at != std::string::npos; at = unit.find("b.Length", at))
        unit.replace(at, 8, "Length(b)");
    TvsScript system(nullptr);
    system.AddType("Integer", TvsVarType::fvtInt);
    system.AddType("String", TvsVarType::fvtString);
    system.AddType("Variant", TvsVarType::fvtVariant);
    auto none = [](TObject*, const TClassRef&, const std::string&, TvsMethodHelper&) { return TVariant(int32_t { 0 }); };
    system.AddMethod("function IntToStr(i: Integer): String", none);
    system.AddMethod("function Length(s: String): Integer", none);
    system.AddMethod("function Get(s: String): Variant", none);
    for (int p = 0; p < kLines / 21; ++p)
        system.AddVariable("Memo" + std::to_string(p), "Variant", Null());
    // The script of one run is freed while the clock stands, in the next.
    std::unique_ptr<TvsILParser> parser;
    std::unique_ptr<TvsScript> script;
    for (auto _ : state) {
        state.PauseTiming();
        parser.reset();
        script = std::make_unique<TvsScript>(nullptr);
        script->SetParent(&system);
        parser = std::make_unique<TvsILParser>(*script);
        parser->SelectLanguage("PascalScript");
        bool ok = parser->MakeILScript(unit);
        state.ResumeTiming();
        ok = ok && parser->ParseILScript();
        if (!ok)
            state.SkipWithError((script->GetErrorMsg() + " at " + script->GetErrorPos()).c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseILScriptPascalUnit)->Unit(benchmark::kMillisecond);

} // namespace
