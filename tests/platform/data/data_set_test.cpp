/*
 * Exercises an in-memory table through the calls its users make: define fields, create, insert,
 * edit, post, move, filter, search and close. The fixture opens a four-field table before each
 * test, one field being calculated from the record number, so wrong positions show up as wrong
 * values. Helpers post a row and list the names of the visible rows; both move the cursor, which
 * later steps of a test must allow for. A recording link stands in for an attached control and
 * shows which events the table sends. Field values can be set only between Insert or Edit and the
 * Post or Cancel that ends it.
 */
#include "platform/core/stream.h"
#include "platform/core/format_settings.h"
#include "platform/data/data_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps events in the order they arrive, so a test can compare the exact sequence and clear it
// between steps.
class TRecordingLink final : public TDataLink {
public:
    void DataEvent(TDataEvent event) override { Events.push_back(event); }
    std::vector<TDataEvent> Events;
};

class DataSet : public testing::Test {
protected:
    // Definitions and the calculation handler come before CreateDataSet, which opens the table
    // with them. Name holds five characters, a limit the truncation test relies on.
    void SetUp() override
    {
        Table.AddFieldDef("Name", TFieldType::ftString, 5);
        Table.AddFieldDef("Count", TFieldType::ftInteger);
        Table.AddFieldDef("When", TFieldType::ftDateTime);
        Table.AddFieldDef("Odd", TFieldType::ftBoolean, 0, TFieldKind::fkCalculated);
        // True on odd record numbers: record 1 gives true, record 2 false. The number is the
        // position among shown rows, so the value changes when a filter hides earlier ones. The
        // counter proves that the handler ran.
        Table.OnCalcFields = [this](TDataSet* ds) {
            ++Calculations;
            ds->FieldByName("Odd")->SetAsBoolean(ds->GetRecNo() % 2 == 1);
        };
        Table.CreateDataSet();
    }

    // Goes through the normal insert and post, so filters, events and cursor moves take effect as
    // they would for any caller.
    void Add(const std::string& name, int count)
    {
        Table.Insert();
        Table.FieldByName("Name")->SetAsString(name);
        Table.FieldByName("Count")->SetAsInteger(count);
        Table.Post();
    }

    // Walks from the first shown row to the end, so hidden rows are left out. Afterwards the
    // cursor is at the end, and a test that needs a position must move again.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (Table.First(); !Table.GetEof(); Table.Next())
            names.push_back(Table.FieldByName("Name")->GetAsString());
        return names;
    }

    TDataSet Table { nullptr };
    int Calculations { 0 };
};

}

TEST_F(DataSet, RowsAreWalkedInTheOrderTheyWerePostedWhateverTheCursor)
{
    Add("a", 1);
    Add("b", 2);
    // Puts the cursor on "a" before the next insert, yet "c" still lands after "b": posting adds
    // at the end, not at the cursor.
    Table.First();
    Add("c", 3);
    Table.Append();
    Table.FieldByName("Name")->SetAsString("d");
    Table.Post();
    EXPECT_EQ(Names(), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(Table.GetRecordCount(), 4);
    Table.Last();
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "d");
    // From row 4 three steps back reach row 1. Being on the first row doesn't set Bof; the fourth
    // step, which finds nowhere to go, does, and the cursor stays on "a".
    Table.Prior();
    Table.Prior();
    Table.Prior();
    EXPECT_FALSE(Table.GetBof());
    Table.Prior();
    EXPECT_TRUE(Table.GetBof());
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "a");
}

TEST_F(DataSet, EmptyTableIsAtBothEnds)
{
    Table.First();
    EXPECT_TRUE(Table.GetBof());
    EXPECT_TRUE(Table.GetEof());
    EXPECT_TRUE(Table.IsEmpty());
    // With no current row a field reads as null instead of throwing, while Edit and Delete, which
    // need a row, do throw.
    EXPECT_TRUE(Table.FieldByName("Name")->GetIsNull());
    EXPECT_THROW(Table.Edit(), EDatabaseError);
    EXPECT_THROW(Table.Delete(), EDatabaseError);
}

TEST_F(DataSet, FieldsConvertTruncateAndRefuseWhatTheyCannotHold)
{
    Table.Insert();
    // Field names are found whatever their case. The pointers are kept and used again after Post
    // below.
    TField* name = Table.FieldByName("name");
    TField* count = Table.FieldByName("COUNT");
    EXPECT_TRUE(name->GetIsNull());
    name->SetAsString("Привет, мир");
    EXPECT_EQ(name->GetAsString(), "Приве") << "five characters, not five bytes";
    count->SetAsString("-42");
    EXPECT_EQ(count->GetAsInteger(), -42);
    // A refused value leaves the field alone, which the check for -42 below confirms. 4294967296
    // is 2^32, just too large for 32 bits, and the float fails with a different exception class
    // than the texts.
    EXPECT_THROW(count->SetAsString("12a"), EDatabaseError);
    EXPECT_THROW(count->SetAsString("4294967296"), EDatabaseError);
    EXPECT_THROW(count->SetAsFloat(1e12), ERangeError);
    EXPECT_EQ(count->GetAsInteger(), -42);
    Table.FieldByName("When")->SetAsDateTime(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
    {
        // Display text depends on the current format settings, so default ones are put in place
        // for this one expectation; the braces limit the guard's life to it.
        TFormatSettingsGuard pin { TFormatSettings {} };
        EXPECT_EQ(Table.FieldByName("When")->GetDisplayText(), "05.03.2024 7:08:09");
    }
    Table.Post();
    // FieldByName throws on an unknown name where FindField returns null, so a caller that isn't
    // sure of the name should use the latter.
    EXPECT_THROW(Table.FieldByName("Nope"), EDatabaseError);
    EXPECT_EQ(Table.FindField("Nope"), nullptr);
    // Post ended the edit, so the same field that took values above now refuses them.
    EXPECT_THROW(count->SetAsInteger(1), EDatabaseError) << "not in edit mode";
    EXPECT_THROW(Table.FieldByName("Odd")->SetAsBoolean(true), EDatabaseError) << "calculated outside calculation";
}

TEST_F(DataSet, EditCancelAndDeleteKeepTheCursorSensible)
{
    Add("a", 1);
    Add("b", 2);
    Add("c", 3);
    Table.First();
    Table.Next();
    Table.Edit();
    Table.FieldByName("Count")->SetAsInteger(20);
    // Cancel drops the pending 20 and the row shows its posted 2 again; the same edit followed by
    // Post keeps it.
    Table.Cancel();
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 2);
    Table.Edit();
    Table.FieldByName("Count")->SetAsInteger(20);
    Table.Post();
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 20);
    // The cursor is on "b", the middle row. Deleting it makes "c" current, and deleting "c", now
    // the last, falls back to "a".
    Table.Delete();
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "c") << "the following row becomes current";
    Table.Delete();
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "a") << "after the last row, the new last one";
    // A cancelled insert leaves no row behind.
    Table.Insert();
    Table.Cancel();
    EXPECT_EQ(Names(), (std::vector<std::string> { "a" }));
    Table.EmptyDataSet();
    EXPECT_EQ(Table.GetRecordCount(), 0);
    EXPECT_TRUE(Table.GetEof());
}

TEST_F(DataSet, BookmarksSurviveInsertsDeletesAndFilters)
{
    Add("a", 1);
    Add("b", 2);
    Add("c", 3);
    Table.First();
    Table.Next();
    // The bookmark follows the record, not its number: "b" is row 2 here and row 1 once "a" is
    // deleted.
    TBookmark b = Table.GetBookmark();
    Table.First();
    Table.Delete();
    Add("d", 4);
    ASSERT_TRUE(Table.BookmarkValid(b));
    Table.GotoBookmark(b);
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "b");
    Table.SetFilter("Count > 2");
    Table.SetFiltered(true);
    // "b" has count 2 and fails the filter. Its bookmark is invalid only while the row is hidden,
    // and works again when the filter goes off.
    EXPECT_FALSE(Table.BookmarkValid(b));
    EXPECT_THROW(Table.GotoBookmark(b), EDatabaseError);
    Table.SetFiltered(false);
    Table.GotoBookmark(b);
    Table.Delete();
    // Deleting the record ends its bookmark for good.
    EXPECT_FALSE(Table.BookmarkValid(b));
    EXPECT_FALSE(Table.BookmarkValid(NoBookmark));
}

TEST_F(DataSet, CalculatedFieldFollowsThePositionAmongShownRowsHoweverOftenRead)
{
    for (int i = 1; i <= 5; ++i)
        Add("r" + std::to_string(i), i);
    std::vector<bool> first, again;
    for (Table.First(); !Table.GetEof(); Table.Next())
        first.push_back(Table.FieldByName("Odd")->GetAsBoolean());
    // Moves about between the two passes, so a calculated value kept from another row would make
    // the second pass differ.
    Table.Last();
    Table.Prior();
    Table.Next();
    for (Table.First(); !Table.GetEof(); Table.Next())
        again.push_back(Table.FieldByName("Odd")->GetAsBoolean());
    EXPECT_EQ(first, (std::vector<bool> { true, false, true, false, true }));
    EXPECT_EQ(again, first);
    Table.SetFilter("Count <> 2");
    Table.SetFiltered(true);
    std::vector<bool> filtered;
    for (Table.First(); !Table.GetEof(); Table.Next())
        filtered.push_back(Table.FieldByName("Odd")->GetAsBoolean());
    // Without r2 the shown rows r1, r3, r4 and r5 are numbered 1 to 4, so r3 changes from true to
    // false.
    EXPECT_EQ(filtered, (std::vector<bool> { true, false, true, false }));
    EXPECT_GT(Calculations, 0);
}

TEST_F(DataSet, PostedRowsOutsideTheFilterStayHidden)
{
    Table.SetFilter("Count >= 10");
    Table.SetFiltered(true);
    // A count of 5 fails the filter, so this row is stored but hidden as soon as it is posted.
    Add("a", 5);
    Add("b", 15);
    EXPECT_EQ(Names(), (std::vector<std::string> { "b" }));
    Table.First();
    Table.Edit();
    // An edit can hide a row too: with count 1 "b" leaves the view at Post and no row is shown.
    // Switching the filter off brings both back in posting order.
    Table.FieldByName("Count")->SetAsInteger(1);
    Table.Post();
    EXPECT_EQ(Table.GetRecordCount(), 0);
    Table.SetFiltered(false);
    EXPECT_EQ(Names(), (std::vector<std::string> { "a", "b" }));
}

TEST_F(DataSet, BadFilterTextChangesNothing)
{
    Add("a", 1);
    Add("b", 2);
    Table.SetFilter("Count = 2");
    Table.SetFiltered(true);
    // The new text has to be checked before it replaces the old one, as both the text and the rows
    // shown must still be those of "Count = 2".
    EXPECT_THROW(Table.SetFilter("Count = "), EDatabaseError);
    EXPECT_EQ(Table.GetFilter(), "Count = 2");
    EXPECT_EQ(Names(), (std::vector<std::string> { "b" }));
    Table.SetFiltered(false);
    Table.Last();
    // Accepted because the filter is off; the calculated field is refused only when filtering is
    // switched on, and then the switch stays off and both rows remain shown.
    Table.SetFilter("Odd = 1");
    EXPECT_EQ(Table.GetRecNo(), 2) << "a filter text alone, not switched on, moves nothing";
    EXPECT_THROW(Table.SetFiltered(true), EDatabaseError) << "calculated fields are not filtered on";
    EXPECT_FALSE(Table.GetFiltered());
    EXPECT_EQ(Table.GetRecordCount(), 2);
}

TEST_F(DataSet, ControlsHearOfChangesOnlyWhileEnabled)
{
    TRecordingLink link;
    link.SetDataSet(&Table);
    Add("a", 1);
    EXPECT_FALSE(link.Events.empty());
    link.Events.clear();
    Table.DisableControls();
    // Disabling is counted: after two calls the first EnableControls still sends nothing, and the
    // second one does.
    Table.DisableControls();
    Add("b", 2);
    Table.First();
    Table.EnableControls();
    EXPECT_TRUE(link.Events.empty());
    Table.EnableControls();
    // The insert, post and move made meanwhile arrive as a single change event, so a control has
    // to reread everything on it rather than count on separate events.
    EXPECT_EQ(link.Events, (std::vector<TDataEvent> { TDataEvent::deDataSetChange }));
    link.Events.clear();
    Table.Next();
    EXPECT_EQ(link.Events, (std::vector<TDataEvent> { TDataEvent::deDataSetScroll }));
    // Detaching comes before the clear, so whatever the detaching itself may send isn't mistaken
    // for the effect of First.
    link.SetDataSet(nullptr);
    link.Events.clear();
    Table.First();
    EXPECT_TRUE(link.Events.empty());
}

TEST_F(DataSet, RecreatingEmptiesAndClosedTableRefusesWork)
{
    Add("a", 1);
    Table.Close();
    EXPECT_FALSE(Table.GetActive());
    EXPECT_THROW(Table.Insert(), EDatabaseError);
    // Checked on a closed table, so it is the repeated name that is refused and not the open
    // state.
    EXPECT_THROW(Table.AddFieldDef("Name", TFieldType::ftString), EDatabaseError) << "duplicate name";
    // Creating again drops the rows but keeps the definitions, so the table has its four fields
    // without defining them anew.
    Table.CreateDataSet();
    EXPECT_TRUE(Table.GetActive());
    EXPECT_EQ(Table.GetRecordCount(), 0);
    EXPECT_EQ(Table.GetFieldCount(), 4);
}

TEST_F(DataSet, MoveByStopsAtTheEndsAndSaysHowFarItWent)
{
    for (int i = 0; i < 5; ++i)
        Add(std::string(1, static_cast<char>('a' + i)), i);
    Table.First();
    // The rows depend on their order, as each starts where the one before ended. From row 1, +2
    // reaches 3; +10 stops at 5 after 2 steps and sets Eof; -1 goes to 4 and clears it; -10 stops
    // at 1 after 3 steps and sets Bof; 0 stays put but clears Bof.
    struct {
        int Distance, Moved, RecNo;
        bool Bof, Eof;
    } cases[] = { { 2, 2, 3, false, false }, { 10, 2, 5, false, true }, { -1, -1, 4, false, false },
        { -10, -3, 1, true, false }, { 0, 0, 1, false, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(Table.MoveBy(c.Distance), c.Moved) << c.Distance;
        EXPECT_EQ(Table.GetRecNo(), c.RecNo) << c.Distance;
        EXPECT_EQ(Table.GetBof(), c.Bof) << c.Distance;
        EXPECT_EQ(Table.GetEof(), c.Eof) << c.Distance;
    }
}

TEST_F(DataSet, LocateFindsByTextOrValueWithItsOptions)
{
    Add("Anna", 1);
    Add("борис", 2);
    Add("Борис", 3);
    Table.First();
    // Partial and caseless, "БОР" fits rows 2 and 3, and the first one wins. Without options the
    // whole text must match in its exact case, which only row 3 does.
    EXPECT_TRUE(Table.Locate("Name", std::string("БОР"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 2);
    EXPECT_TRUE(Table.Locate("Name", std::string("Борис"), 0));
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 3);
    // A failed search leaves the cursor on the row found before.
    EXPECT_FALSE(Table.Locate("Name", std::string("Бор"), 0));
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 3);
    EXPECT_TRUE(Table.Locate("Count", int32_t { 1 }, 0));
    EXPECT_EQ(Table.GetRecNo(), 1);
    // A number field can be searched with text as well; "2" finds the count 2.
    EXPECT_TRUE(Table.Locate("Count", std::string("2"), 0));
    EXPECT_EQ(Table.GetRecNo(), 2);
    // Calculated fields can be located even though they can't be filtered on: row 1 is the first
    // odd one, row 2 the first even one.
    EXPECT_TRUE(Table.Locate("Odd", true, 0));
    EXPECT_EQ(Table.GetRecNo(), 1);
    EXPECT_TRUE(Table.Locate("Odd", false, 0));
    EXPECT_EQ(Table.GetRecNo(), 2);
    EXPECT_THROW(Table.Locate("Missing", std::string("x"), 0), EDatabaseError);
}

TEST_F(DataSet, ReadRowShowsAnotherRowWithoutMovingOrTelling)
{
    Add("a", 1);
    Add("b", 2);
    Add("c", 3);
    Table.First();
    TRecordingLink link;
    link.SetDataSet(&Table);
    // Read rows count from 0 while record numbers count from 1: read row 1 is record 2, so Odd is
    // false there, and read row 2 is record 3, so it is true.
    Table.SetReadRow(1);
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "b");
    EXPECT_FALSE(Table.FieldByName("Odd")->GetAsBoolean());
    Table.SetReadRow(2);
    EXPECT_EQ(Table.FieldByName("Count")->GetAsInteger(), 3);
    EXPECT_TRUE(Table.FieldByName("Odd")->GetAsBoolean());
    // -1 returns reading to the cursor, which never left row 1. A caller that reads other rows has
    // to do this when it is finished.
    Table.SetReadRow(-1);
    EXPECT_EQ(Table.FieldByName("Name")->GetAsString(), "a");
    EXPECT_EQ(Table.GetRecNo(), 1);
    EXPECT_TRUE(link.Events.empty());
    // A row past the end is treated as no read row at all and gives -1.
    Table.SetReadRow(99);
    EXPECT_EQ(Table.GetReadRow(), -1);
}

TEST_F(DataSet, FieldsMoveInTheOrderButKeepTheirValues)
{
    Add("a", 7);
    TRecordingLink link;
    link.SetDataSet(&Table);
    TField* count = Table.FieldByName("Count");
    // Moves the field to the front and shifts Name to 1. The stored value still belongs to the
    // same field, and the order of the definitions doesn't change.
    count->SetIndex(0);
    EXPECT_EQ(Table.GetField(0), count);
    EXPECT_EQ(count->GetIndex(), 0);
    EXPECT_EQ(Table.FieldByName("Name")->GetIndex(), 1);
    EXPECT_EQ(count->GetAsInteger(), 7);
    // An index past the end is brought back to the last place instead of throwing.
    count->SetIndex(99);
    EXPECT_EQ(count->GetIndex(), Table.GetFieldCount() - 1);
    EXPECT_EQ(Table.GetFieldDefName(0), "Name");
    count->SetDisplayWidth(4);
    // One event for each of the two moves and one for the new width.
    EXPECT_EQ(link.Events, (std::vector<TDataEvent> { TDataEvent::deLayoutChange, TDataEvent::deLayoutChange, TDataEvent::deLayoutChange }));
    // Here filtering is on before there is a text, so setting the text must apply it at once. It
    // also shows that the filter still finds Count after the field has moved.
    Table.SetFiltered(true);
    Table.SetFilter("Count = 7");
    EXPECT_EQ(Table.GetRecordCount(), 1);
}

TEST_F(DataSet, RefreshKeepsTheCurrentRecordAndModifiedFollowsTheEdits)
{
    Add("a", 1);
    Add("b", 2);
    Table.First();
    Table.Next();
    TBookmark b = Table.GetBookmark();
    Table.Refresh();
    EXPECT_EQ(Table.GetBookmark(), b);
    Table.First();
    // -1 means the first bookmark's row comes before the second's, here "a" before "b".
    EXPECT_EQ(Table.CompareBookmarks(Table.GetBookmark(), b), -1);
    EXPECT_EQ(Table.CompareBookmarks(b, b), 0);
    Table.Edit();
    // Edit alone changes nothing yet; the flag rises with the first value set and falls again at
    // Post.
    EXPECT_FALSE(Table.GetModified());
    Table.FieldByName("Count")->SetAsInteger(5);
    EXPECT_TRUE(Table.GetModified());
    Table.Post();
    EXPECT_FALSE(Table.GetModified());
    EXPECT_TRUE(Table.GetCanModify());
    // Read-only reaches the fields as well, so a control can ask either the table or its field.
    Table.SetReadOnly(true);
    EXPECT_FALSE(Table.GetCanModify());
    EXPECT_FALSE(Table.FieldByName("Name")->GetCanModify());
}

TEST_F(DataSet, OpenAndCloseHandlersSeeTheTableOpenAndChainInOrder)
{
    Add("a", 1);
    std::vector<std::string> calls;
    // The handlers read from the table they are given, which proves when they run: already active
    // after opening, rows still present before closing.
    Table.AfterOpen = [&](TDataSet* ds) {
        calls.push_back("after open, active " + std::to_string(ds->GetActive()));
    };
    Table.BeforeClose = [&](TDataSet* ds) {
        calls.push_back("before close, rows " + std::to_string(ds->GetRecordCount()));
    };
    // A wrapper keeps the handler it found and calls it from its own.
    TDataSetNotifyEvent host = Table.BeforeClose;
    // The variable host holds the earlier handler apart from BeforeClose, so the wrapper calls
    // that one and not itself.
    Table.BeforeClose = [&](TDataSet* ds) {
        calls.push_back("wrapper");
        host(ds);
    };
    Table.Close();
    // Closing a closed table does nothing, so the handlers appear once in the list.
    Table.Close();
    Table.Open();
    EXPECT_EQ(calls, (std::vector<std::string> { "wrapper", "before close, rows 1", "after open, active 1" }));
}

TEST_F(DataSet, WideStringLargeIntAndBlobFields)
{
    // A separate table with field types the fixture doesn't have.
    TDataSet table(nullptr);
    table.AddFieldDef("Title", TFieldType::ftWideString, 4);
    table.AddFieldDef("Big", TFieldType::ftLargeint);
    table.AddFieldDef("Data", TFieldType::ftBlob);
    table.CreateDataSet();
    table.Insert();
    table.FieldByName("Title")->SetAsString("Ёлка-палка");
    // 2^40 doesn't fit in 32 bits, so a value cut down on the way would show.
    table.FieldByName("Big")->SetAsLargeInt(int64_t { 1 } << 40);
    // The length is given because the data starts with a zero byte, where a plain literal would
    // end.
    table.FieldByName("Data")->SetAsString(std::string("\x00\x01\xFFz", 4));
    table.Post();

    TField* title = table.FieldByName("Title");
    EXPECT_EQ(title->GetAsString(), "Ёлка") << "the size counts characters, not bytes";
    EXPECT_EQ(title->GetSize(), 4);
    EXPECT_EQ(title->GetDisplayWidth(), 4);
    EXPECT_EQ(table.FieldByName("Big")->GetAsLargeInt(), int64_t { 1 } << 40);
    EXPECT_EQ(table.FieldByName("Big")->GetDisplayText(), "1099511627776");
    EXPECT_TRUE(table.FieldByName("Data")->IsBlob());
    EXPECT_FALSE(title->IsBlob());

    TMemoryStream stream;
    // Something is already in the stream, so the check shows that the blob is written after it,
    // byte for byte and with no length in front. A field that isn't a blob refuses to be saved
    // this way.
    stream.WriteBuffer("<", 1);
    table.FieldByName("Data")->SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), std::string("<\x00\x01\xFFz", 5));
    EXPECT_THROW(title->SaveToStream(stream), EDatabaseError);

    // Definitions are found whatever the case of the name, and a missing one gives null instead of
    // an exception.
    const TDataSet::TFieldDef* def = table.FindFieldDef("title");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Type, TFieldType::ftWideString);
    EXPECT_EQ(def->Size, 4);
    EXPECT_EQ(table.FindFieldDef("Missing"), nullptr);

    // A wide text filters like any text.
    table.SetFilter("Title = 'Ёлка'");
    table.SetFiltered(true);
    EXPECT_EQ(table.GetRecordCount(), 1);
}
