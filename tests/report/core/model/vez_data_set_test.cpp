/*
 * Checks the data sources a report reads its records from: the cursor over a range, the source
 * whose values come from handlers, and the source over a table. A build calls Initialize, walks
 * with First, Eof and Next, reads fields by name and ends with Finalize, which gives the table
 * back. Problems with fields are kept as lines in the linked report's error list so that the walk
 * can go on. The last test checks how a database component asks its report before connecting.
 */
#include "config/file_data.h"
#include "platform/core/stream.h"
#include "platform/data/data_source.h"
#include "report/core/model/vez_database.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/text/wide_strings.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows of the events table as a download leaves them.
struct TEventRow {
    int Event;
    const char* Text;
    int DeviceType;
    int Device;
    const char* DeviceText;
    // Zero means no card; the fixture then leaves the field null.
    int Card;
    const char* User;
};

// Event 1 stands in the first and the last row, so a walk that stops early or starts late shows in
// the list of events.
const TEventRow EventRows[] = {
    { 1, "Доступ предоставлен", 2, 0, "Считыватель 1", 1001, "Иванов Иван" },
    { 2, "Доступ запрещен", 2, 1, "Считыватель 2", 1002, "Петров Пётр" },
    { 17, "Дверь открыта", 3, 2, "Датчик 3", 0, "" },
    { 33, "Реле включено", 4, 0, "Реле 1", 0, "" },
    { 1, "Доступ предоставлен", 2, 3, "Считыватель 4", 1003, "Сидорова Анна" },
};

// Fills the events table and links it as source, data source, table. The report is linked as well,
// to receive the error lines.
class DataSources : public testing::Test {
protected:
    DataSources()
    {
        TDataSet* t = Data.cdsEvents;
        TDateTime start = EncodeDateTime(2025, 3, 14, 8, 0, 0, 0);
        int i = 0;
        for (const TEventRow& row : EventRows) {
            t->Append();
            // A TDateTime counts days, so 1 / 24 is one hour: the rows run from 8:00 to 12:00.
            t->FieldByName("DateTime")->SetAsDateTime(start + i++ / 24.0);
            t->FieldByName("Event")->SetAsInteger(row.Event);
            t->FieldByName("EventString")->SetAsString(row.Text);
            t->FieldByName("DeviceType")->SetAsInteger(row.DeviceType);
            t->FieldByName("Device")->SetAsInteger(row.Device);
            t->FieldByName("DeviceString")->SetAsString(row.DeviceText);
            if (row.Card)
                t->FieldByName("Card")->SetAsInteger(row.Card);
            t->FieldByName("User")->SetAsString(row.User);
            t->Post();
        }
        // The name is part of the error texts that the tests compare.
        Source.SetName("EventsDS");
        Source.SetDataSource(&Events);
        Events.SetDataSet(t);
        Source.SetReportLink(&Report);
        // The report's current object is put in front of a field error, hence the Memo1: in the
        // expected lines.
        Report.SetCurObject("Memo1");
    }

    // The Event values of the records the source yields from First to Eof.
    std::vector<int> Walk()
    {
        std::vector<int> events;
        // Eof is asked before the first read, so an empty range gives an empty list.
        for (Source.First(); !Source.Eof(); Source.Next())
            events.push_back(Source.GetValue("Event").AsInteger());
        return events;
    }

    // Members are destroyed in reverse order: the source goes first, while the report, the data
    // source and the table it refers to still exist.
    TFileData Data { nullptr };
    TDataSource Events { nullptr };
    TTestReport Report;
    TvezDBDataset Source { nullptr };
};

}

TEST(DataSetCursor, CountedRangeEndsAfterItsCountAndTheCheckMayOverride)
{
    TvezUserDataSet source(nullptr);
    source.SetRangeEnd(reCount);
    source.SetRangeEndCount(3);
    int nexts = 0;
    // Counts the announced steps. Three records need two, 0 to 1 and 1 to 2; the third call of
    // Next reaches the end and is not announced.
    source.OnNext = [&](TObject*) { ++nexts; };
    source.First();
    int records = 0;
    while (!source.Eof()) {
        ++records;
        source.Next();
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(source.GetRecNo(), 2) << "the counter stays on the last record";
    EXPECT_EQ(nexts, 2) << "the step past the end is not announced";

    bool stop = false;
    // The handler receives the source's own answer in eof and may change it. Keeping it with ||
    // lets the handler end the walk early without running past the counted end.
    source.OnCheckEOF = [&](TObject* sender, bool& eof) {
        EXPECT_EQ(sender, &source);
        eof = eof || stop;
    };
    source.First();
    EXPECT_FALSE(source.Eof());
    // The handler is asked again at each call of Eof, so the change takes effect without a step.
    stop = true;
    EXPECT_TRUE(source.Eof());

    struct Case {
        TvezRangeBegin Begin;
        TvezRangeEnd End;
        int Count;
    } cases[] = {
        { rbFirst, reCount, 3 },
        { rbCurrent, reCount, 0 },
        { rbFirst, reLast, 0 },
        { rbFirst, reCurrent, 0 },
    };
    // The count is known beforehand only for a range from the first record with a fixed number,
    // here the 3 set above. The other ranges give 0, even though they may yield records.
    for (const Case& c : cases) {
        source.SetRangeBegin(c.Begin);
        source.SetRangeEnd(c.End);
        EXPECT_EQ(source.RecordCount(), c.Count) << c.Begin << "/" << c.End;
    }
}

TEST(DataSetCursor, UserSourceAsksItsHandlerForValues)
{
    TvezUserDataSet source(nullptr);
    // One field name per line; these are the names FieldsCount and HasField go by.
    source.GetFields().SetText("Name\r\nAge");
    EXPECT_EQ(source.GetDisplayText("Name"), "") << "nothing to ask yet";
    EXPECT_TRUE(VarIsNull(source.GetValue("Name")));
    // The handler leaves value alone for other names, and the result then stays Null.
    source.OnGetValue = [](const std::string& name, TVariant& value) {
        if (name == "Age")
            value = 42;
    };
    EXPECT_EQ(source.GetDisplayText("Age"), "42");
    EXPECT_TRUE(VarIsNull(source.GetValue("Name")));
    EXPECT_EQ(source.FieldsCount(), 2);
    EXPECT_TRUE(source.HasField("age"));
    EXPECT_FALSE(source.HasField("Height"));
}

TEST(DataSetCursor, UserNameFollowsTheNameAndRefusesBlanks)
{
    TvezUserDataSet source(nullptr);
    source.SetName("Data1");
    EXPECT_EQ(source.GetUserName(), "Data1");
    source.SetName("Data2");
    EXPECT_EQ(source.GetUserName(), "Data2");
    // Once set, the user name no longer follows the component's name.
    source.SetUserName("Люди");
    source.SetName("Data3");
    EXPECT_EQ(source.GetUserName(), "Люди") << "a name of its own stays";
    // Blanks and tabs count as empty. The refusal must leave the earlier user name in place, as
    // the last line checks.
    for (const char* blank : { "", "   ", "\t " }) {
        try {
            source.SetUserName(blank);
            ADD_FAILURE() << "accepted '" << blank << "'";
        } catch (const EvezDataSetError& e) {
            EXPECT_EQ(e.Message(), "prInvProp");
        }
    }
    EXPECT_EQ(source.GetUserName(), "Люди");
}

TEST(DataSetCursor, EachReportFindsItsOwnSourceOfAName)
{
    RegisterTestReportClasses();
    TTestReport first;
    TTestReport second;
    first.SetName("First");
    second.SetName("Second");
    // Both reports own a source called Data, so the name alone does not decide; the report given
    // to the search does.
    auto* mine = new TvezUserDataSet(&first);
    mine->SetName("Data");
    auto* theirs = new TvezUserDataSet(&second);
    theirs->SetName("Data");
    TvezUserDataSet onWindow(nullptr);
    onWindow.SetName("Shared");

    // The first argument is the current source, which comes back when nothing is found or no
    // report is given. Letter case does not matter.
    EXPECT_EQ(vezFindDataSet(nullptr, "data", &first), mine);
    EXPECT_EQ(vezFindDataSet(nullptr, "DATA", &second), theirs);
    EXPECT_EQ(vezFindDataSet(nullptr, "Shared", &second), &onWindow) << "a source on a window serves every report";
    EXPECT_EQ(vezFindDataSet(theirs, "Missing", &first), theirs) << "no match keeps the current one";
    EXPECT_EQ(vezFindDataSet(theirs, "Data", nullptr), theirs) << "no owner keeps the current one";
    // An empty name is not a failed search: it clears the reference.
    EXPECT_EQ(vezFindDataSet(theirs, "", &first), nullptr);

    theirs->SetEnabled(false);
    TStringList list;
    vezGetDataSetList(list);
    int index = list.IndexOf("Shared");
    ASSERT_GE(index, 0);
    // The list carries the source itself beside its name.
    EXPECT_EQ(list.GetObject(index), &onWindow);
    int data = 0;
    // Adds 1 for each match. Two sources bear the name, and the disabled one must be missing,
    // which leaves 1.
    for (int i = 0; i < list.Count(); ++i)
        data += list.Get(i) == "Data";
    EXPECT_EQ(data, 1) << "a disabled source is not listed";
}

TEST_F(DataSources, CurrentRecordRangeYieldsItAloneAndLeavesTheTableOnIt)
{
    TDataSet* t = Data.cdsEvents;
    t->First();
    t->Next();
    t->Next();
    // Marks the third record, the one with event 17.
    const TBookmark current = t->GetBookmark();
    int hostOpens = 0;
    int hostCloses = 0;
    // The host's handlers are set before Initialize, because the source puts its own in their
    // place while it holds the table and has to pass the calls on.
    t->AfterOpen = [&](TDataSet*) { ++hostOpens; };
    t->BeforeClose = [&](TDataSet*) { ++hostCloses; };

    Source.SetRangeBegin(rbCurrent);
    Source.SetRangeEnd(reCurrent);
    Source.Initialize();
    // Both ends of the range are the current record, so the walk yields one record and not the
    // rest of the table.
    EXPECT_EQ(Walk(), (std::vector<int> { 17 }));
    Source.Finalize();
    EXPECT_EQ(t->GetBookmark(), current) << "the grid's table is back on its record";

    // The table's own handlers are back, and while the source held the
    // table they were still called.
    Source.Initialize();
    t->Close();
    EXPECT_EQ(hostCloses, 1);
    t->Open();
    EXPECT_EQ(hostOpens, 1);
    Source.Finalize();
    t->Close();
    t->Open();
    // Up from 1 to 2: after Finalize the host's handlers are called once per event, neither lost
    // nor doubled.
    EXPECT_EQ(hostCloses, 2);
    EXPECT_EQ(hostOpens, 2);
}

TEST_F(DataSources, WholeTableWalksEveryRecordAndFindsItsFields)
{
    // The user stands on the third record; the walk must not move the
    // grid showing the table, and must leave the table there.
    TDataSet* t = Data.cdsEvents;
    t->First();
    t->Next();
    t->Next();
    const TBookmark current = t->GetBookmark();
    Source.Initialize();
    // Controls stay disabled from Initialize to Finalize, so both calls have to come in pairs.
    EXPECT_TRUE(t->ControlsDisabled()) << "a grid would follow every record read";
    EXPECT_EQ(Walk(), (std::vector<int> { 1, 2, 17, 33, 1 }));
    EXPECT_EQ(Source.RecordCount(), 5);
    Source.First();
    EXPECT_EQ(Source.GetDisplayText("User"), "Иванов Иван");
    EXPECT_EQ(VarType(Source.GetValue("DateTime")), varDate);
    EXPECT_EQ(Source.GetFieldType("EventString"), fftString);
    EXPECT_EQ(Source.GetFieldType("Line"), fftBoolean);
    EXPECT_EQ(Source.GetFieldType("Card"), fftNumeric);
    // The eight fields the fixture fills, and Line.
    EXPECT_EQ(Source.FieldsCount(), 9);
    EXPECT_TRUE(Report.GetErrors().Count() == 0) << Report.GetErrors().GetText();
    Source.Finalize();
    // The walk has run to the end of the table, so this position is restored by Finalize and not
    // simply left over.
    EXPECT_EQ(t->GetBookmark(), current);
    EXPECT_FALSE(t->ControlsDisabled());
}

TEST_F(DataSources, AliasesRenameAndHideFields)
{
    TDataSet table(nullptr);
    table.AddFieldDef("Code", TFieldType::ftInteger);
    table.AddFieldDef("Cost", TFieldType::ftFloat);
    table.CreateDataSet();
    table.Append();
    table.FieldByName("Code")->SetAsInteger(7);
    table.FieldByName("Cost")->SetAsFloat(2.5);
    table.Post();
    Source.SetDataSet(&table);
    EXPECT_EQ(Source.GetDataSource(), nullptr) << "setting the table clears the data source";
    // Each line is field=alias, and a minus in front hides the field.
    Source.GetFieldAliases().SetText("Code=Number\r\n-Cost=Hidden");
    Source.Initialize();
    TStringList fields;
    Source.GetFieldList(fields);
    EXPECT_EQ(fields.GetText(), "Number\r\n");
    Source.First();
    EXPECT_EQ(Source.GetValue("Number").AsInteger(), 7);
    // Neither the alias of a hidden field nor the original name of a renamed one can be read. Both
    // reads are entered as errors, which makes the 2 checked below.
    EXPECT_TRUE(VarIsNull(Source.GetValue("Hidden")));
    EXPECT_TRUE(VarIsNull(Source.GetValue("Code")));
    // Translates an alias to the field name, and GetAlias goes the other way, both in any letter
    // case. A name without an entry comes back unchanged.
    EXPECT_EQ(Source.ConvertAlias("number"), "Code");
    EXPECT_EQ(Source.GetAlias("CODE"), "Number");
    EXPECT_EQ(Source.GetAlias("Price"), "Price");
    EXPECT_EQ(Report.GetErrors().Count(), 2);
    Source.Finalize();
}

// With every field hidden the source lists no field: neither the hidden
// field's name nor its alias shows its value, and an unknown name is one
// error line, not an error out of the build.
TEST_F(DataSources, EveryFieldHiddenShowsNoValueAndAnUnknownNameIsOneErrorLine)
{
    TDataSet table(nullptr);
    table.AddFieldDef("Cost", TFieldType::ftFloat);
    table.CreateDataSet();
    table.Append();
    table.FieldByName("Cost")->SetAsFloat(2.5);
    table.Post();
    Source.SetDataSet(&table);
    Source.GetFieldAliases().SetText("-Cost=Hidden");
    Source.Initialize();
    Source.First();
    for (const char* name : { "Cost", "Hidden", "Nothing" }) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that the count of 1 belongs to this read alone.
        Report.GetErrors().Clear();
        std::string text;
        EXPECT_NO_THROW(text = Source.GetDisplayText(name));
        // The message takes the place of the value in the text, so the reader of the report sees
        // it too. The line in the error list is the same text behind the object's name.
        EXPECT_EQ(text, "Поле не найдено: EventsDS.\"" + std::string(name) + "\"");
        ASSERT_EQ(Report.GetErrors().Count(), 1);
        EXPECT_EQ(Report.GetErrors().Get(0), "Memo1: " + text);
    }
    Source.Finalize();
}

// Field names match in any letter case, asked once or a thousand times, and
// a source opened again over another table reads that table's fields.
TEST_F(DataSources, FieldNamesInAnyCaseReadTheTableTheSourceIsOpenOver)
{
    // The caller owns the table, which lets the test free the first one at a chosen moment.
    auto makeTable = [](int code, bool withCost) {
        auto table = std::make_unique<TDataSet>(nullptr);
        table->AddFieldDef("Code", TFieldType::ftInteger);
        if (withCost)
            table->AddFieldDef("Cost", TFieldType::ftFloat);
        table->CreateDataSet();
        table->Append();
        table->FieldByName("Code")->SetAsInteger(code);
        if (withCost)
            table->FieldByName("Cost")->SetAsFloat(2.5);
        table->Post();
        return table;
    };
    auto first = makeTable(7, true);
    Source.SetDataSet(first.get());
    Source.Initialize();
    Source.First();
    // Repeated reads must keep giving the right field, also when the spelling changes between
    // them.
    for (int i = 0; i < 100; ++i)
        for (const char* name : { "Code", "code", "CODE", "cOdE" })
            ASSERT_EQ(Source.GetValue(name).AsInteger(), 7) << name;
    EXPECT_EQ(Source.GetValue("cost").AsDouble(), 2.5);
    Source.Finalize();

    auto second = makeTable(9, false);
    Source.SetDataSet(second.get());
    // Freed after the source has moved on. Any field the source still remembered from this table
    // would now point to freed memory.
    first.reset();
    Source.Initialize();
    Source.First();
    for (const char* name : { "Code", "code", "CODE", "cOdE" })
        EXPECT_EQ(Source.GetValue(name).AsInteger(), 9) << name;
    // This name was found in the first table. A result kept from there must not answer for the
    // second, which has no such field.
    EXPECT_TRUE(VarIsNull(Source.GetValue("cost")));
    EXPECT_EQ(Report.GetErrors().Count(), 1) << Report.GetErrors().GetText();
    Source.Finalize();
}

TEST_F(DataSources, UnknownFieldGivesNullAndOneErrorLineAndTheWalkGoesOn)
{
    Source.Initialize();
    Source.First();
    EXPECT_TRUE(VarIsNull(Source.GetValue("Temperature")));
    // The same error a second time adds no line, so a long walk does not fill the list with
    // copies.
    EXPECT_TRUE(VarIsNull(Source.GetValue("Temperature")));
    ASSERT_EQ(Report.GetErrors().Count(), 1);
    EXPECT_EQ(Report.GetErrors().Get(0), "Memo1: Поле не найдено: EventsDS.\"Temperature\"");
    EXPECT_EQ(Source.GetDisplayText("Pressure"), "Поле не найдено: EventsDS.\"Pressure\"");
    // Another unknown field is a new error and gets its own line.
    EXPECT_EQ(Report.GetErrors().Count(), 2);
    Source.Next();
    // The failed reads have not moved or ended the walk: the second record has event 2.
    EXPECT_EQ(Source.GetValue("Event").AsInteger(), 2);
    Source.Finalize();
}

TEST_F(DataSources, UnconnectedSourceSaysSoOnceAndReadsNothing)
{
    TvezDBDataset loose(nullptr);
    loose.SetName("LooseDS");
    loose.SetReportLink(&Report);
    try {
        // A build stops here with an exception, whereas the single reads below answer mildly with
        // the end, Null and 0.
        loose.Initialize();
        ADD_FAILURE() << "a source without a table started a build";
    } catch (const EvezDataSetError& e) {
        EXPECT_EQ(e.Message(), "Компонент LooseDS не подключен к данным");
    }
    loose.First();
    EXPECT_TRUE(loose.Eof());
    EXPECT_TRUE(VarIsNull(loose.GetValue("Event")));
    EXPECT_EQ(loose.RecordCount(), 0);
    // Five calls met the missing table, yet the message stands once. It concerns the source and
    // not an object on the page, so it has no Memo1: in front.
    ASSERT_EQ(Report.GetErrors().Count(), 1);
    EXPECT_EQ(Report.GetErrors().Get(0), "Компонент LooseDS не подключен к данным");
}

TEST_F(DataSources, DisplayWidthByFieldOrDefinition)
{
    TDataSet table(nullptr);
    table.AddFieldDef("Name", TFieldType::ftString, 40);
    table.AddFieldDef("Title", TFieldType::ftWideString, 12);
    table.AddFieldDef("When", TFieldType::ftDateTime);
    table.AddFieldDef("Big", TFieldType::ftLargeint);
    table.AddFieldDef("Count", TFieldType::ftInteger);
    Source.SetDataSet(&table);
    // The table is not created yet, so there are only definitions to go by. Strings take their
    // size, 40 and 12, a date takes 20 and a large integer 15. Other types, and a name that is not
    // there, take 10.
    struct Case {
        const char* Field;
        int Width;
    } defined[] = { { "Name", 40 }, { "Title", 12 }, { "When", 20 }, { "Big", 15 }, { "Count", 10 }, { "None", 10 } };
    for (const Case& c : defined)
        EXPECT_EQ(Source.GetDisplayWidth(c.Field), c.Width) << "defined only: " << c.Field;
    table.CreateDataSet();
    table.FieldByName("When")->SetDisplayWidth(25);
    // Once fields exist, their own width counts: When shows the 25 just set, and Count gives 11
    // instead of the 10 from its definition.
    Case made[] = { { "Name", 40 }, { "When", 25 }, { "Big", 15 }, { "Count", 11 } };
    for (const Case& c : made)
        EXPECT_EQ(Source.GetDisplayWidth(c.Field), c.Width) << "with fields: " << c.Field;

    // A wide-string field reads as a wide string.
    table.Append();
    table.FieldByName("Title")->SetAsString("Журнал");
    table.Post();
    Source.First();
    // The variant must be a wide string, while the display text of the same field is plain UTF-8.
    TVariant title = Source.GetValue("Title");
    EXPECT_EQ(VarType(title), varOleStr);
    EXPECT_EQ(title.AsWideString(), u"Журнал");
    EXPECT_EQ(Source.GetDisplayText("Title"), "Журнал");
    EXPECT_EQ(Source.GetFieldType("Title"), fftString);
}

TEST_F(DataSources, LargeIntegersKeepAllTheirBits)
{
    TDataSet table(nullptr);
    table.AddFieldDef("Big", TFieldType::ftLargeint);
    table.CreateDataSet();
    // The first two do not fit in 32 bits: 2147483653 is above the signed limit, and the second is
    // -1099511627776. The 12 would fit, yet must have the same 64-bit type.
    const int64_t values[] = { (int64_t { 1 } << 31) + 5, -(int64_t { 1 } << 40), 12 };
    for (int64_t v : values) {
        table.Append();
        table.FieldByName("Big")->SetAsLargeInt(v);
        table.Post();
    }
    // A record posted without a value leaves the field null. The loop below steps onto it after
    // the three values.
    table.Append();
    table.Post();
    Source.SetDataSet(&table);
    Source.Initialize();
    Source.First();
    for (int64_t v : values) {
        TVariant value = Source.GetValue("Big");
        EXPECT_EQ(VarType(value), varInt64);
        EXPECT_EQ(value.AsInt64(), v);
        Source.Next();
    }
    EXPECT_TRUE(VarIsNull(Source.GetValue("Big"))) << "a null stays Null";
    Source.Finalize();
}

TEST_F(DataSources, BlobGoesToAStreamOrToWideLines)
{
    TDataSet table(nullptr);
    table.AddFieldDef("Notes", TFieldType::ftMemo);
    table.AddFieldDef("Photo", TFieldType::ftBlob);
    table.AddFieldDef("Name", TFieldType::ftString, 10);
    table.CreateDataSet();
    table.Append();
    table.FieldByName("Notes")->SetAsString("Первая строка\r\nвторая");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    table.FieldByName("Photo")->SetAsString(std::string("\x89PNG\0\x01", 6));
    table.FieldByName("Name")->SetAsString("x");
    table.Post();
    Source.SetDataSet(&table);
    Source.Initialize();
    Source.First();
    EXPECT_TRUE(Source.IsBlobField("Photo"));
    EXPECT_FALSE(Source.IsBlobField("Name"));
    EXPECT_FALSE(Source.IsBlobField("Missing"));

    TMemoryStream stream;
    stream.WriteBuffer("old", 3);
    // The blob is written from the current position, behind the 3 bytes already there: 3 + 6 = 9.
    // The stream is then set back to its start, ready for reading.
    stream.SetPosition(3);
    Source.AssignBlobTo("Photo", &stream);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.Bytes(), std::string("old\x89PNG\0\x01", 9));

    TWideStrings lines;
    // For wide lines the text is split at its line breaks instead of being written as bytes.
    Source.AssignBlobTo("Notes", &lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(0), u"Первая строка");
    EXPECT_EQ(lines.Get(1), u"вторая");

    TWideStrings untouched;
    untouched.Add(u"kept");
    Source.AssignBlobTo("Name", &untouched);
    EXPECT_EQ(untouched.Count(), 1) << "a field that is no blob assigns nothing";
    // An unknown field raises an error here, unlike GetValue, which answers with Null and an error
    // line.
    EXPECT_THROW(Source.AssignBlobTo("Missing", &untouched), EvezDataSetError);
    Source.Finalize();
}

TEST_F(DataSources, FreedTableOrSourceIsForgotten)
{
    auto table = std::make_unique<TDataSet>(nullptr);
    table->AddFieldDef("Code", TFieldType::ftInteger);
    table->CreateDataSet();
    Source.SetDataSet(table.get());
    Source.Initialize();
    // The table goes while the source is open on it. The source must drop its reference and report
    // the end, so that a running walk stops, and Finalize must cope with no table.
    table.reset();
    EXPECT_EQ(Source.GetDataSet(), nullptr);
    EXPECT_TRUE(Source.Eof());
    Source.Finalize();

    auto events = std::make_unique<TDataSource>(nullptr);
    events->SetDataSet(Data.cdsEvents);
    Source.SetDataSource(events.get());
    // Reached through the data source; it is not set on the source directly.
    EXPECT_EQ(Source.GetTable(), Data.cdsEvents);
    events.reset();
    EXPECT_EQ(Source.GetDataSource(), nullptr);
}

TEST_F(DataSources, FreedSourceGivesTheTableItsHandlersBack)
{
    int hostOpens = 0;
    Data.cdsEvents->AfterOpen = [&](TDataSet*) { ++hostOpens; };
    {
        // Destroyed at the end of the block without a Finalize, so its destructor has to give the
        // handlers back.
        TvezDBDataset passing(nullptr);
        passing.SetDataSet(Data.cdsEvents);
        passing.Initialize();
    }
    Data.cdsEvents->Close();
    Data.cdsEvents->Open();
    // The host's handler is called exactly once; the handlers of the freed source must no longer
    // be reached.
    EXPECT_EQ(hostOpens, 1);
}

TEST(DatabaseComponent, AsksTheReportBeforeConnecting)
{
    RegisterTestReportClasses();
    TTestReport report;
    auto* database = new TvezCustomDatabase(&report);
    TvezCustomDatabase onWindow(nullptr);
    // The flag goes in as true and comes back changed only if a handler refuses. With no report or
    // no handler it stays as it was.
    bool connected = true;
    onWindow.BeforeConnect(connected);
    EXPECT_TRUE(connected) << "no report to ask";
    database->BeforeConnect(connected);
    EXPECT_TRUE(connected) << "a report without the handler";
    report.OnBeforeConnect = [&](TObject* sender, bool& allow) {
        // The sender is the database itself, so one handler can serve several of them.
        EXPECT_EQ(sender, database);
        allow = false;
    };
    database->BeforeConnect(connected);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(database->GetConnected()) << "the base keeps no connection";
}
