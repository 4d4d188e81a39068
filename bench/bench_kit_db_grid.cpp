// The data grid over tables of growing size: a step down, a page down and a
// jump to the last record, each followed by painting the grid. Only the rows
// in view are read, so the times stay flat as the table grows.
#include "widgets/kit_db_grid.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The form is the owner passed to both the table and the grid, so the raw pointers are good only
// while Form lives. Picture stays with the rig, so every paint of a run goes to the same bitmap.
struct TGridRig {
    explicit TGridRig(int rows)
    {
        // Must precede InitApplication, because Qt picks its platform when the application is
        // created; the final 0 keeps a value already set outside.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        Form = std::make_unique<TForm>(nullptr);
        // The same form size for every row count keeps the painted area equal, so timings of 300
        // and 10,000 rows compare.
        Form->SetBounds(0, 0, 500, 400);
        Table = new TDataSet(Form.get());
        Table->AddFieldDef("Card", TFieldType::ftInteger);
        Table->AddFieldDef("Name", TFieldType::ftString, 20);
        Table->CreateDataSet();
        for (int i = 0; i < rows; ++i) {
            Table->Append();
            Table->FieldByName("Card")->SetAsInteger(i);
            Table->FieldByName("Name")->SetAsString("Holder " + std::to_string(i));
            Table->Post();
        }
        // Appending leaves the cursor on the last record; the runs start from the first.
        Table->First();
        Grid = new TKitDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetAlign(alClient);
        Grid->SetDataSet(Table);
    }
    std::unique_ptr<TForm> Form;
    TDataSet* Table;
    TKitDBGrid* Grid;
    TBitmap Picture;
};

void BM_GridStepAndPaint(benchmark::State& state)
{
    TGridRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // At the end Ctrl+Home goes back to the top, so the loop never keeps pressing Down with
        // nowhere to go. That jump is timed too, and weighs more with 300 rows than with 10,000.
        WORD key = rig.Table->GetEof() ? VK_HOME : VK_DOWN;
        rig.Grid->KeyDown(key, key == VK_HOME ? TShiftState { ssCtrl } : TShiftState { 0 });
        rig.Grid->PaintTo(rig.Picture);
    }
}
BENCHMARK(BM_GridStepAndPaint)->Arg(300)->Arg(10000);

void BM_GridPageAndPaint(benchmark::State& state)
{
    TGridRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WORD key = rig.Table->GetEof() ? VK_HOME : VK_NEXT;
        rig.Grid->KeyDown(key, key == VK_HOME ? TShiftState { ssCtrl } : TShiftState { 0 });
        rig.Grid->PaintTo(rig.Picture);
    }
}
BENCHMARK(BM_GridPageAndPaint)->Arg(300)->Arg(10000);

void BM_GridJumpToEndAndPaint(benchmark::State& state)
{
    TGridRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WORD key = VK_END;
        rig.Grid->KeyDown(key, ssCtrl);
        rig.Grid->PaintTo(rig.Picture);
        // The way back is timed but not painted: an iteration is two jumps and one paint. Without
        // it, the next End would start on the last record and move nothing.
        key = VK_HOME;
        rig.Grid->KeyDown(key, ssCtrl);
    }
}
BENCHMARK(BM_GridJumpToEndAndPaint)->Arg(300)->Arg(10000);

}
