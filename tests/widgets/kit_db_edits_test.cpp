/*
 * Drives the data-aware edits and the status label on a real form over a small table. TDataForm
 * connects the table to a data source and the source to the controls; the tests then move or edit
 * the table, send keys or open a popup, and compare the shown text with the field and the data
 * set's state. Typed text reaches the field when the focus leaves the edit or the record is
 * posted, while popup results go in at once.
 */
#include "widgets/kit_db_edits.h"
#include "widgets/kit_db_status_label.h"
#include "widgets/kit_popup_calculator.h"

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/services.h"
#include "platform/core/string_list.h"
#include "platform/gui/forms.h"
#include "tests/support/fake_beep.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime(year, month, day, hour, minute, 0, 0, value));
    return value;
}

// A form over a small table of ten records, with one edit of each kind
// and a status label, all on one data source.
class TDataForm final {
public:
    // The fields and records exist before the source is attached. Record i holds the name visit i,
    // Count 10 * i, Ratio 1.5 * i and day i of January 2000; Flag is not filled.
    TDataForm()
    {
        Table->SetName("Visits");
        Table->AddFieldDef("Name", TFieldType::ftString, 12);
        Table->AddFieldDef("Count", TFieldType::ftInteger);
        Table->AddFieldDef("Flag", TFieldType::ftBoolean);
        Table->AddFieldDef("Ratio", TFieldType::ftFloat);
        Table->AddFieldDef("When", TFieldType::ftDateTime);
        Table->CreateDataSet();
        for (int i = 1; i <= 10; ++i) {
            Table->Append();
            Table->FieldByName("Name")->SetAsString("visit " + std::to_string(i));
            Table->FieldByName("Count")->SetAsInteger(i * 10);
            Table->FieldByName("Ratio")->SetAsFloat(i * 1.5);
            // The date edit does not show 15:30, so tests can tell whether writing a date keeps
            // the time.
            Table->FieldByName("When")->SetAsDateTime(At(2000, 1, i, 15, 30));
            Table->Post();
        }
        Table->First();
        Source->SetDataSet(Table.get());

        Form->SetBounds(0, 0, 320, 200);
        Name->SetParent(Form.get());
        Name->SetBounds(10, 10, 140, 21);
        Name->SetDataField("Name");
        Name->SetDataSource(Source.get());
        When->SetParent(Form.get());
        When->SetBounds(10, 40, 140, 21);
        When->SetDataField("When");
        When->SetDataSource(Source.get());
        Count->SetParent(Form.get());
        Count->SetBounds(10, 70, 140, 21);
        Count->SetDataField("Count");
        Count->SetDataSource(Source.get());
        Label->SetParent(Form.get());
        Label->SetBounds(10, 110, 200, 20);
        Label->SetDataSource(Source.get());
        Other->SetParent(Form.get());
        Other->SetBounds(170, 10, 100, 21);
    }

    // Qt gives keyboard focus only within an active window, and the change arrives through the
    // event loop, hence the activation and the pumping. Callers assert the result, since the key
    // steps depend on the focus.
    bool Focus(TWinControl& control)
    {
        Form->Show();
        WidgetOf(*Form)->activateWindow();
        control.SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(control); });
    }
    // Leaves by moving the focus on, as the user does.
    bool Leave() { return Focus(*Other); }

    // Members are destroyed from the last up, so the form goes before the source and the source
    // before the table. The form must also be declared ahead of the controls, whose initializers
    // pass it as their owner.
    std::unique_ptr<TDataSet> Table { std::make_unique<TDataSet>(nullptr) };
    std::unique_ptr<TDataSource> Source { std::make_unique<TDataSource>(nullptr) };
    std::unique_ptr<TForm> Form { std::make_unique<TForm>(nullptr) };
    TKitDBComboEdit* Name { new TKitDBComboEdit(Form.get()) };
    TDBDateEdit* When { new TDBDateEdit(Form.get()) };
    TKitDBCalcEdit* Count { new TKitDBCalcEdit(Form.get()) };
    TDBStatusLabel* Label { new TDBStatusLabel(Form.get()) };
    TEdit* Other { new TEdit(Form.get()) };
};

TField* F(TDataForm& f, const char* name) { return f.Table->FieldByName(name); }

}

TEST(KitDBEdits, EditsShowTheCurrentRecordAndFollowIt)
{
    TDataForm f;
    EXPECT_EQ(f.Name->GetText(), "visit 1");
    EXPECT_EQ(f.When->GetText(), "01.01.2000");
    EXPECT_EQ(f.Count->GetText(), "10");
    f.Table->MoveBy(2);
    EXPECT_EQ(f.Name->GetText(), "visit 3");
    EXPECT_EQ(f.When->GetText(), "03.01.2000");
    EXPECT_EQ(f.Count->GetValue(), 30);
    // The edits refuse typing until the record is being edited.
    EXPECT_TRUE(f.Name->TEdit::GetReadOnly());
    f.Table->Edit();
    EXPECT_FALSE(f.Name->TEdit::GetReadOnly());
    f.Table->Cancel();
    // Without a source they show nothing.
    f.Name->SetDataSource(nullptr);
    EXPECT_EQ(f.Name->GetText(), "");
    EXPECT_EQ(f.Name->GetField(), nullptr);
    // A freed source is let go of.
    f.Source.reset();
    // Count was still attached when the source was freed, so the edit must have dropped the
    // pointer on its own; keeping it would leave it dangling.
    EXPECT_EQ(f.Count->GetDataSource(), nullptr);
    EXPECT_EQ(f.Count->GetText(), "");
}

TEST(KitDBEdits, DateEditKeepsTheTimeOfDayAndClearsTheField)
{
    TRecordedBeeps beeps;
    TDataForm f;
    ASSERT_TRUE(f.Focus(*f.When));
    // A letter beeps and starts nothing.
    QTest::keyClicks(WidgetOf(*f.When), "x");
    EXPECT_EQ(beeps.Take(), 1);
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsBrowse);
    EXPECT_EQ(f.When->GetText(), "01.01.2000");
    // A digit puts the record in edit state.
    f.When->SetSelStart(0);
    QTest::keyClicks(WidgetOf(*f.When), "02022000");
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsEdit);
    EXPECT_EQ(f.When->GetText(), "02.02.2000");
    ASSERT_TRUE(f.Leave());
    // The edit shows only a date. The 15:30 comes from the field's old value and has to be joined
    // to the new day.
    EXPECT_EQ(F(f, "When")->GetAsDateTime(), At(2000, 2, 2, 15, 30));
    f.Table->Post();
    EXPECT_EQ(F(f, "When")->GetAsDateTime(), At(2000, 2, 2, 15, 30));

    // Emptied, the edit clears the field.
    ASSERT_TRUE(f.Focus(*f.When));
    f.When->TEdit::SelectAll();
    QTest::keyClick(WidgetOf(*f.When), Qt::Key_Backspace);
    // The focus is still in the edit, so Post itself must fetch the pending text before it stores
    // the record.
    f.Table->Post();
    EXPECT_TRUE(F(f, "When")->GetIsNull());
    EXPECT_FALSE(f.When->TextStored());
}

TEST(KitDBEdits, CalcEditWritesNumbersBooleansAndClearsOnZero)
{
    TRecordedBeeps beeps;
    TDataForm f;
    // Zero with ZeroEmpty clears the field.
    ASSERT_TRUE(f.Focus(*f.Count));
    f.Count->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Count), "0");
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsEdit);
    f.Table->Post();
    EXPECT_TRUE(F(f, "Count")->GetIsNull());

    // An integer field takes no decimal separator.
    ASSERT_TRUE(f.Focus(*f.Count));
    f.Count->TEdit::SelectAll();
    // The comma is the decimal separator here, as the 1,5 further down shows. It is dropped, and
    // the digits around it join up to 125.
    QTest::keyClicks(WidgetOf(*f.Count), "12,5");
    EXPECT_EQ(f.Count->GetText(), "125");
    ASSERT_TRUE(f.Leave());
    EXPECT_EQ(F(f, "Count")->GetAsInteger(), 125);
    f.Table->Post();

    // A Boolean field from 5 holds True.
    f.Count->SetDataField("Flag");
    ASSERT_TRUE(f.Focus(*f.Count));
    f.Count->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Count), "5");
    f.Table->Post();
    EXPECT_TRUE(F(f, "Flag")->GetAsBoolean());
    // The 5 is not kept: the field stores True, and the edit reads that back as 1.
    EXPECT_EQ(f.Count->GetValue(), 1);

    // Esc puts the field's value back.
    f.Count->SetDataField("Ratio");
    ASSERT_TRUE(f.Focus(*f.Count));
    f.Count->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Count), "9");
    QTest::keyClick(WidgetOf(*f.Count), Qt::Key_Escape);
    EXPECT_EQ(f.Count->GetText(), "1,5");
    f.Table->Cancel();

    // A value no integer holds raises the range error.
    f.Table->Edit();
    // 1e12 is past the 32-bit limit of about 2.1e9. The edit still holds it as a floating-point
    // value; only the conversion to an integer throws.
    F(f, "Ratio")->SetAsFloat(1e12);
    EXPECT_EQ(f.Count->GetValue(), 1e12);
    EXPECT_THROW(f.Count->GetAsInteger(), ERangeError);
    EXPECT_THROW(F(f, "Ratio")->GetAsInteger(), ERangeError);
    f.Table->Cancel();
}

TEST(KitDBEdits, CalcEditTakesItsParametersFromTheField)
{
    TDataForm f;
    F(f, "Count")->SetMinValue(0);
    F(f, "Count")->SetMaxValue(500);
    f.Count->SetDefaultParams(true);
    EXPECT_EQ(f.Count->GetMaxValue(), 500);
    EXPECT_EQ(f.Count->GetDecimalPlaces(), 0u);
    EXPECT_EQ(f.Count->GetDisplayFormat(), ",#");
    // The default parameters stay on: binding another field takes over its parameters without a
    // further call, so a Boolean field gives the range 0 to 1.
    f.Count->SetDataField("Flag");
    EXPECT_EQ(f.Count->GetMinValue(), 0);
    EXPECT_EQ(f.Count->GetMaxValue(), 1);
    F(f, "Ratio")->SetPrecision(6);
    f.Count->SetDataField("Ratio");
    EXPECT_EQ(f.Count->GetDecimalPlaces(), 6u);
    EXPECT_EQ(f.Count->GetPopupCalculator()->GetPanel()->GetPrecision(), 6);
}

TEST(KitDBEdits, ComboEditRefusesWhatTheFieldRefuses)
{
    TRecordedBeeps beeps;
    TDataForm f;
    f.Name->SetDataField("Count");
    EXPECT_EQ(f.Name->GetAlignment(), taRightJustify);
    ASSERT_TRUE(f.Focus(*f.Name));
    f.Name->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Name), "4a2");
    EXPECT_EQ(beeps.Take(), 1);
    EXPECT_EQ(f.Name->GetText(), "42");
    ASSERT_TRUE(f.Leave());
    EXPECT_EQ(F(f, "Count")->GetAsInteger(), 42);
    QTest::keyClick(WidgetOf(*f.Name), Qt::Key_Escape);
    f.Table->Post();

    f.Name->SetDataField("Name");
    EXPECT_EQ(f.Name->GetAlignment(), taLeftJustify);
    EXPECT_EQ(f.Name->GetMaxLength(), 12);
    ASSERT_TRUE(f.Focus(*f.Name));
    f.Name->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Name), "renamed");
    QTest::keyClick(WidgetOf(*f.Name), Qt::Key_Escape);
    EXPECT_EQ(f.Name->GetText(), "visit 1");
    // A read-only edit starts no editing.
    f.Table->Cancel();
    f.Name->SetReadOnly(true);
    QTest::keyClicks(WidgetOf(*f.Name), "z");
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsBrowse);
    EXPECT_EQ(f.Name->GetText(), "visit 1");
}

TEST(KitDBStatusLabel, RecordNumberTexts)
{
    TDataForm f;
    f.Label->SetStyle(lsRecordNo);
    f.Table->MoveBy(2);
    EXPECT_EQ(f.Label->GetShownCaption(), "3:10");
    f.Label->SetCalcRecCount(true);
    EXPECT_EQ(f.Label->GetShownCaption(), "3:10");
    // A count nobody can tell: the number alone.
    f.Label->OnGetRecordCount = [](TObject*, TDataSet*, int&) {};
    // UpdateData makes the label put the new handler to use. The handler leaves its int& alone,
    // which the label must take as an unknown count.
    f.Label->UpdateData();
    EXPECT_EQ(f.Label->GetShownCaption(), "3");
    f.Label->OnGetRecordCount = nullptr;
    // An EDatabaseError from the number handler must not escape from the label: the count alone is
    // shown, in brackets.
    f.Label->OnGetRecNo = [](TObject*, TDataSet*, int&) { throw EDatabaseError("no number"); };
    f.Label->UpdateData();
    EXPECT_EQ(f.Label->GetShownCaption(), "( 10 )");
    f.Label->OnGetRecNo = nullptr;
    f.Table->EmptyDataSet();
    EXPECT_EQ(f.Label->GetShownCaption(), "( 0 )");
    f.Label->SetStyle(lsRecordSize);
    // Name 13, Count 4, Flag 2, Ratio 8, When 8.
    EXPECT_EQ(f.Label->GetShownCaption(), "35");
    f.Table->Close();
    EXPECT_EQ(f.Label->GetShownCaption(), "");
}

TEST(KitDBStatusLabel, StateCaptionsAndGlyphs)
{
    TDataForm f;
    EXPECT_EQ(f.Label->GetShownCaption(), "Visits: просмотр");
    // The name before the state comes from OnGetDataName if it is set, then from DatasetName, then
    // from the data set itself. An empty name drops the colon as well.
    f.Label->SetDatasetName("Посещения");
    EXPECT_EQ(f.Label->GetShownCaption(), "Посещения: просмотр");
    f.Label->OnGetDataName = [](TObject*) { return std::string {}; };
    EXPECT_EQ(f.Label->GetShownCaption(), "просмотр");

    TStringList lines;
    lines.Add("");
    lines.Add("смотрим");
    f.Label->SetCaptions(lines);
    EXPECT_EQ(f.Label->GetShownCaption(), "смотрим");
    lines.Put(1, "");
    f.Label->SetCaptions(lines);
    EXPECT_EQ(f.Label->GetShownCaption(), "просмотр");
    for (int i = 0; i < 5; ++i)
        lines.Add("line");
    ASSERT_EQ(lines.Count(), 7);
    f.Label->SetCaptions(lines);
    EXPECT_EQ(f.Label->GetCaptions().Count(), 6);
    EXPECT_EQ(f.Label->GetCaption(TDataSetState::dsEdit), "line");
    f.Label->SetCaptions(TStringList {});

    struct TCase {
        TDataSetState State;
        const char* Caption;
        bool Glyph;
    };
    // OnGetDataName still returns an empty name, so these captions have no prefix. Some states
    // share a caption, such as dsSetKey and dsFilter.
    const TCase cases[] = {
        { TDataSetState::dsBrowse, "просмотр", true },
        { TDataSetState::dsEdit, "редактирование", true },
        { TDataSetState::dsInsert, "добавление", true },
        { TDataSetState::dsSetKey, "поиск", true },
        { TDataSetState::dsFilter, "поиск", true },
        { TDataSetState::dsOldValue, "редактирование", true },
        { TDataSetState::dsCalcFields, "подсчет", true },
        { TDataSetState::dsOpening, "", false },
        { TDataSetState::dsBlockRead, "", false },
    };
    f.Label->SetShowOptions(doBoth);
    for (const TCase& c : cases) {
        // The temporary state lets the label show a state without the operation behind it.
        // Restoring it in each pass keeps the table in its real state for the next one.
        TDataSetState old = f.Table->SetTempState(c.State);
        f.Label->UpdateStatus();
        EXPECT_EQ(f.Label->GetShownCaption(), c.Caption) << c.Caption;
        EXPECT_EQ(f.Label->GetStateGlyph() != nullptr, c.Glyph) << c.Caption;
        f.Table->RestoreState(old);
    }
    // The glyph takes 20 from the margin on its own side, and moving it to the right frees the
    // left one.
    EXPECT_EQ(f.Label->GetLeftMargin(), 20);
    f.Label->SetGlyphAlign(glGlyphRight);
    EXPECT_EQ(f.Label->GetRightMargin(), 20);
    EXPECT_EQ(f.Label->GetLeftMargin(), 0);
    f.Label->SetShowOptions(doGlyph);
    EXPECT_EQ(f.Label->GetShownCaption(), "");
    f.Label->SetShowOptions(doCaption);
    EXPECT_EQ(f.Label->GetStateGlyph(), nullptr);
    f.Table->Close();
    EXPECT_EQ(f.Label->GetShownCaption(), "неактивно");
}

TEST(KitDBStatusLabel, EditsAndLabelInEachStateLookRight)
{
    TDataForm f;
    f.Label->SetShowOptions(doBoth);
    f.Form->Show();
    std::string dir = std::filesystem::temp_directory_path().string();
    // The images go to the temporary directory for a person to look at. The test itself only
    // checks that updating the label and grabbing the form raise no exception.
    auto grab = [&](const char* name) {
        f.Label->UpdateStatus();
        EXPECT_NO_THROW(GrabToPng(*f.Form, dir + "/kit_db_" + name + ".png"));
    };
    grab("browse");
    f.Table->Edit();
    grab("edit");
    f.Table->Cancel();
    f.Table->Append();
    grab("insert");
    f.Table->Cancel();
    TDataSetState old = f.Table->SetTempState(TDataSetState::dsSetKey);
    grab("setkey");
    f.Table->RestoreState(old);
    old = f.Table->SetTempState(TDataSetState::dsCalcFields);
    grab("calcfields");
    f.Table->RestoreState(old);
    f.Table->Close();
    grab("inactive");
}

TEST(KitDBEdits, DatePickedInThePopupGoesIntoAnEditableRecordOnly)
{
    TDataForm f;
    f.When->DoClick();
    ASSERT_TRUE(f.When->GetPopupVisible());
    f.When->GetPopupCalendar()->GetCalendar()->SetCalendarDate(At(2000, 3, 5));
    // The true accepts the pick. No Edit call came before, so closing the popup has to start the
    // editing itself and write the field without a change of focus.
    f.When->PopupCloseUp(f.When->GetPopup(), true);
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsEdit);
    EXPECT_EQ(F(f, "When")->GetAsDateTime(), At(2000, 3, 5, 15, 30));
    EXPECT_EQ(f.When->GetText(), "05.03.2000");
    f.Table->Post();

    // A read-only data set takes no picked date.
    f.Table->SetReadOnly(true);
    f.When->DoClick();
    f.When->GetPopupCalendar()->GetCalendar()->SetCalendarDate(At(2001, 1, 1));
    // Even an accepted pick must leave the record alone when the data set cannot be edited.
    f.When->PopupCloseUp(f.When->GetPopup(), true);
    EXPECT_EQ(f.Table->GetState(), TDataSetState::dsBrowse);
    EXPECT_EQ(F(f, "When")->GetAsDateTime(), At(2000, 3, 5, 15, 30));
    f.Table->SetReadOnly(false);

    // With DefaultToday, editing a record without a date gives it now.
    f.When->SetDefaultToday(true);
    f.Table->Append();
    EXPECT_EQ(F(f, "When")->GetIsNull(), false);
    // The tolerance is one day, so the check holds with or without a time of day and does not fail
    // around midnight.
    EXPECT_NEAR(F(f, "When")->GetAsDateTime(), Now(), 1.0);
    f.Table->Cancel();
}

TEST(KitDBEdits, CalculatorResultGoesIntoTheField)
{
    TRecordedBeeps beeps;
    TDataForm f;
    f.Count->DoClick();
    ASSERT_TRUE(f.Count->GetPopupVisible());
    // With the popup open, the edit hands its keys to the calculator, which starts from the
    // field's 10: 10 * 2 is 20. Enter delivers the result and closes the popup.
    for (char32_t key : std::u32string(U"*2\r"))
        f.Count->KeyPress(key);
    EXPECT_FALSE(f.Count->GetPopupVisible());
    EXPECT_EQ(F(f, "Count")->GetAsInteger(), 20);
    EXPECT_EQ(f.Count->GetValue(), 20);
    // An error is delivered as 0, with a beep.
    f.Count->DoClick();
    for (char32_t key : std::u32string(U"/0="))
        f.Count->KeyPress(key);
    // Beeps from the failed division are discarded, so that the count below belongs to closing the
    // popup.
    beeps.Take();
    f.Count->DoClick();
    EXPECT_GE(beeps.Take(), 1);
    // Unlike a typed zero, which clears the field, the error's 0 is stored as a value.
    EXPECT_FALSE(F(f, "Count")->GetIsNull());
    EXPECT_EQ(F(f, "Count")->GetAsInteger(), 0);
    // Neither result was posted, so Cancel undoes both and brings back the original 10.
    f.Table->Cancel();
    EXPECT_EQ(F(f, "Count")->GetAsInteger(), 10);
}

// A large-integer field holds 18-digit numbers, more than a double tells
// apart: the calculator edit shows every digit and writes them back. (From
// 1E18 on a picture gives the general form, as every number edit does.)
TEST(KitDBEdits, ALargeIntegerKeepsEveryDigitThroughTheCalcEdit)
{
    TDataForm f;
    TDataSet table(nullptr);
    table.AddFieldDef("Big", TFieldType::ftLargeint);
    table.CreateDataSet();
    table.Append();
    // Above 2^53, about 9e15, a double skips integers: near this number its steps are 16, which
    // would change the last digits. Hence the long double literal below.
    table.FieldByName("Big")->SetAsLargeInt(INT64_C(123456789012345678));
    table.Post();
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    f.Count->SetDataField("Big");
    f.Count->SetDataSource(&source);
    EXPECT_EQ(f.Count->GetText(), "123456789012345678");
    EXPECT_EQ(f.Count->GetValue(), 123456789012345678.0L);

    ASSERT_TRUE(f.Focus(*f.Count));
    f.Count->TEdit::SelectAll();
    QTest::keyClicks(WidgetOf(*f.Count), "987654321098765431");
    ASSERT_TRUE(f.Leave());
    table.Post();
    EXPECT_EQ(table.FieldByName("Big")->GetAsLargeInt(), INT64_C(987654321098765431));
    // The local source and table end before f does, so the edit is detached while both still
    // exist.
    f.Count->SetDataSource(nullptr);
}

// Every kind of edit starts editing the record on Delete, a cut or a paste
// unless it is read-only, and Esc puts back the field's value.
TEST(KitDBEdits, EachEditStartsEditingOnlyWhenWritableAndEscRevertsIt)
{
    TDataForm f;
    auto check = [&](auto& edit, const char* name) {
        SCOPED_TRACE(name);
        TWinControl& control = edit;
        QWidget* w = WidgetOf(control);
        const std::string shown = edit.GetText();
        ASSERT_TRUE(f.Focus(control));
        using TStep = std::function<void()>;
        const TStep steps[] = { [&] { QTest::keyClick(w, Qt::Key_Delete); }, [&] { edit.CutToClipboard(); },
            [&] { edit.PasteFromClipboard(); } };
        // Each action is tried read-only and then writable, so a refusal can only come from the
        // flag. Cancel returns the record to browsing, where the next action has to start.
        for (const TStep& step : steps) {
            edit.SetReadOnly(true);
            EXPECT_TRUE(edit.GetReadOnly());
            step();
            EXPECT_EQ(f.Table->GetState(), TDataSetState::dsBrowse);
            edit.SetReadOnly(false);
            step();
            EXPECT_EQ(f.Table->GetState(), TDataSetState::dsEdit);
            f.Table->Cancel();
        }
        edit.TEdit::SelectAll();
        QTest::keyClicks(w, "5");
        EXPECT_EQ(f.Table->GetState(), TDataSetState::dsEdit);
        // Without this check, Esc would pass even if the 5 had never reached the edit.
        EXPECT_NE(edit.GetText(), shown);
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(edit.GetText(), shown);
        // The three edits share one table, so the record must be back in browse state for the next
        // one.
        f.Table->Cancel();
    };
    check(*f.Name, "combo edit");
    check(*f.When, "date edit");
    check(*f.Count, "calculator edit");
}
