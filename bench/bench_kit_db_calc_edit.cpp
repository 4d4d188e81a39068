// Typing into a data-bound number edit over a table of 10,000 records: each
// iteration is one keystroke, a digit or a Backspace in turn, delivered to
// the edit's window as the toolkit delivers a key; the first digit puts the
// record into edit state, as it does for the user. The time per keystroke
// must not grow with the table.
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/widget_access.h"
#include "widgets/kit_db_edits.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

void BM_NumberEditKeystroke(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    auto form = std::make_unique<TForm>(nullptr);
    auto* table = new TDataSet(form.get());
    table->AddFieldDef("Card", TFieldType::ftInteger);
    table->AddFieldDef("Sum", TFieldType::ftFloat);
    table->CreateDataSet();
    const int rows = static_cast<int>(state.range(0));
    for (int i = 0; i < rows; ++i) {
        table->Append();
        table->FieldByName("Card")->SetAsInteger(i);
        table->FieldByName("Sum")->SetAsFloat(i * 1.5);
        table->Post();
    }
    table->First();
    table->MoveBy(rows / 2);
    auto* source = new TDataSource(form.get());
    source->SetDataSet(table);
    auto* edit = new TKitDBCalcEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 140, 21);
    edit->SetDataSource(source);
    edit->SetDataField("Sum");
    form->Show();
    edit->SetFocus();
    QWidget* widget = WidgetOf(*edit);
    bool digit = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, digit ? Qt::Key_7 : Qt::Key_Backspace, Qt::NoModifier,
            digit ? QStringLiteral("7") : QString());
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, digit ? Qt::Key_7 : Qt::Key_Backspace, Qt::NoModifier,
            digit ? QStringLiteral("7") : QString());
        QApplication::sendEvent(widget, &release);
        digit = !digit;
    }
    if (table->GetState() != TDataSetState::dsEdit)
        state.SkipWithError("the keystrokes did not edit the record");
    table->Cancel();
}
BENCHMARK(BM_NumberEditKeystroke)->ArgName("rows")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}
