// One expression tree, a + b * c - d div 3 over four Integer variables,
// evaluated again and again: the cost of one evaluation is the floor under
// every script statement.
#include "report/script/runtime/designator.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/script.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The returned raw pointer only borrows the variable: ownership passes to script.Add, so the
// script must outlive every use of it.
TvsVariable* AddInteger(TvsScript& script, const char* name, int32_t value)
{
    auto variable = std::make_unique<TvsVariable>(name, TvsVarType::fvtInt, "Integer");
    variable->SetValue(TVariant(value));
    // Taken before the move below, which gives the object away.
    TvsVariable* raw = variable.get();
    script.Add(name, std::move(variable));
    return raw;
}

// Builds a designator of one step, the variable itself. vsOptimizeDesignator takes the finalized
// object over and may hand back another, so only its result is used.
std::unique_ptr<TvsDesignator> Path(TvsScript& script, TvsCustomVariable* symbol)
{
    auto designator = std::make_unique<TvsDesignator>(&script);
    designator->AddStep(symbol);
    designator->Finalize();
    return vsOptimizeDesignator(std::move(designator));
}

// Operands and operators are added in reading order, without brackets. By Pascal precedence the
// value is 1000 + 7 * 11 - 300 div 3 = 1000 + 77 - 100 = 977.
void BM_ExpressionTree(benchmark::State& state)
{
    TvsScript script(nullptr);
    script.AddType("Integer", TvsVarType::fvtInt);
    TvsVariable* a = AddInteger(script, "a", 1000);
    TvsVariable* b = AddInteger(script, "b", 7);
    TvsVariable* c = AddInteger(script, "c", 11);
    TvsVariable* d = AddInteger(script, "d", 300);
    TvsExpression expression(&script);
    expression.AddDesignator(Path(script, a));
    expression.AddOperator({ TvsOperatorType::opPlus });
    expression.AddDesignator(Path(script, b));
    expression.AddOperator({ TvsOperatorType::opMul });
    expression.AddDesignator(Path(script, c));
    expression.AddOperator({ TvsOperatorType::opMinus });
    expression.AddDesignator(Path(script, d));
    expression.AddOperator({ TvsOperatorType::opDivInt });
    expression.AddConst(TVariant(int32_t { 3 }));
    // A true result means failure here; the error set before the loop keeps its body from running.
    if (expression.Finalize())
        state.SkipWithError("the expression does not type-check");
    // The tree is built once above, so the time is that of GetValue alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.GetValue());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ExpressionTree)->Iterations(1000000);
