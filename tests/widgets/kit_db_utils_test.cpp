/*
 * Checks the database helpers against exact results: SQL text, record searches, stored field
 * layouts, confirmations and record copying. The SQL tests are tables of inputs and expected
 * conditions; those with numbers need a comma as the decimal separator. The dataset tests add
 * records to a shared fixture's table, call a helper, then read the name under the cursor to see
 * whether it moved. Layouts travel through an ini file or the registry, and dialog answers are
 * queued before the call that asks.
 */
#include "widgets/kit_db_utils.h"

#include "platform/core/format_settings.h"
#include "platform/ini/ini_file.h"
#include "platform/gui/std_controls.h"
#include "platform/registry/registry.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Google Test makes a new DbUtils object for each TEST_F, so records, cursor and field order start
// fresh every time.
class DbUtils : public testing::Test {
protected:
    // The name Events matters beyond this method: stored layouts use it as the section and as the
    // front of each key, as in EventsCard.
    void SetUp() override
    {
        Table.SetName("Events");
        Table.AddFieldDef("Name", TFieldType::ftString, 20);
        Table.AddFieldDef("Card", TFieldType::ftInteger);
        Table.AddFieldDef("Note", TFieldType::ftMemo);
        Table.CreateDataSet();
    }

    void Add(const std::string& name, int card)
    {
        Table.Append();
        Table.FieldByName("Name")->SetAsString(name);
        Table.FieldByName("Card")->SetAsInteger(card);
        Table.Post();
    }

    // Cards follow the record count: Anna 1, Boris 2, Bor 3, Borya 4, Vera 5, Zoya 6. Boris stands
    // before Bor, so a prefix search for "Bor" stops on Boris and only an exact one reaches Bor.
    void AddSorted()
    {
        for (const char* name : { "Anna", "Boris", "Bor", "Borya", "Vera", "Zoya" })
            Add(name, static_cast<int>(Table.GetRecordCount()) + 1);
    }

    std::string Current() { return Table.FieldByName("Name")->GetAsString(); }

    std::vector<std::string> FieldOrder()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Table.GetFieldCount(); ++i)
            names.push_back(Table.GetField(i)->GetFieldName());
        return names;
    }

    TDataSet Table { nullptr };
};

}

// One step outside either end of the block gives an empty text, not an exception.
TEST(KitDataTexts, TheBlockIsNumberedFromItsFirstToItsLastText)
{
    EXPECT_EQ(KitDataText(61170), "Удалить все выбранные записи?");
    EXPECT_EQ(KitDataText(SConfirmSave), "Данные были изменены. Сохранять?");
    EXPECT_EQ(KitDataText(SCalcFieldsState), "подсчет");
    EXPECT_EQ(KitDataText(SBrowseState), "просмотр");
    EXPECT_EQ(KitDataText(SInactiveState), "неактивно");
    EXPECT_EQ(KitDataText(61214), "Невозможно произвести эту операцию с локальной базой данных");
    EXPECT_EQ(KitDataText(61169), "");
    EXPECT_EQ(KitDataText(61215), "");
}

// Both forms end 1 to 3 May with D < 05/04, but the lower bound is D > 04/30 in the plain form and
// D >= 05/01 in Ex. A single day is an equality in the first and still two bounds in the second.
TEST(KitSqlTexts, DateRanges)
{
    TDateTime may1 = EncodeDate(2024, 5, 1);
    TDateTime may3 = EncodeDate(2024, 5, 3);
    struct {
        // NullDate leaves its side open. With both open the condition is 0=0, true for every row.
        TDateTime Date1, Date2;
        const char* Plain;
        const char* Ex;
    } cases[] = {
        { may1, may1, "D = \"05/01/2024\"", "(D < \"05/02/2024\") AND (D >= \"05/01/2024\")" },
        { NullDate, NullDate, "0=0", "0=0" },
        { NullDate, may3, "D < \"05/04/2024\"", "D < \"05/04/2024\"" },
        { may3, NullDate, "D > \"05/02/2024\"", "D >= \"05/03/2024\"" },
        { may1, may3, "(D < \"05/04/2024\") AND (D > \"04/30/2024\")", "(D < \"05/04/2024\") AND (D >= \"05/01/2024\")" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSQLDateRange(c.Date1, c.Date2, "D"), c.Plain);
        EXPECT_EQ(FormatSQLDateRangeEx(c.Date1, c.Date2, "D"), c.Ex);
    }
    // The fraction is cut towards zero: -2.5 gives -2, where rounding down would give -3. A value
    // too large for a day number raises an error.
    EXPECT_EQ(DateToSQL(45000.75), "45000");
    EXPECT_EQ(DateToSQL(-2.5), "-2");
    EXPECT_THROW(DateToSQL(1e300), EConvertError);
}

// With 0 passed as the two arguments before Inclusive, a bound of 0 counts as absent. Equal bounds
// become an equality even when Inclusive is false: 5 and 5 give N = 5, not an empty range.
TEST(KitSqlTexts, NumericRanges)
{
    struct {
        double Low, High;
        bool Inclusive;
        // Numbers get enough digits to read back as the same double; 0.1 + 0.2 needs 17.
        const char* Expected;
    } cases[] = {
        { 5, 5, false, "N = 5" },
        { 0, 0, false, "0=0" },
        { 0, 10, false, "N < 10" },
        { 0, 10, true, "N <= 10" },
        { 3, 0, false, "N > 3" },
        { 3, 0, true, "N >= 3" },
        { 3, 10, true, "(N <= 10) AND (N >= 3)" },
        { 3, 10, false, "(N < 10) AND (N > 3)" },
        { 1.5, 1.5, false, "N = 1.5" },
        { 0.1 + 0.2, 0, true, "N >= 0.30000000000000004" },
        { -2.25, 1e20, false, "(N < 1e+20) AND (N > -2.25)" },
        { 0, 123456789012, false, "N < 123456789012" },
    };
    // If the settings used a point, the cases would pass even for SQL that copied the separator
    // from them.
    ASSERT_EQ(FormatSettings().DecimalSeparator, ","); // the Russian settings
    for (const auto& c : cases)
        EXPECT_EQ(FormatSQLNumericRange("N", c.Low, c.High, 0, 0, c.Inclusive), c.Expected) << c.Expected;
}

// An inexact string becomes LIKE with % on both sides, unless the value brings its own * or ?,
// which turn into % and _: "a*b?" gives 'a%b_'. Quotes are doubled so that the value cannot end
// the literal early.
TEST(KitSqlTexts, Conditions)
{
    struct {
        const char* Op;
        const char* Value;
        TFieldType Type;
        // For a date, Exact covers the whole day, >= 05/01 and < 05/02, so that any time on it
        // matches.
        bool Exact;
        const char* Plain;
        // Here the value's own %, _ and / are kept literal by a / in front: "a_b/c" becomes
        // '%a/_b//c%'. The plain form leaves % and _ to act as wildcards.
        const char* Ansi;
    } cases[] = {
        { "", "ab", TFieldType::ftString, false, "F LIKE '%ab%'", "F LIKE '%ab%'" },
        { "", "ab", TFieldType::ftString, true, "F = 'ab'", "F = 'ab'" },
        { "", "a*b?", TFieldType::ftString, false, "F LIKE 'a%b_'", "F LIKE 'a%b_'" },
        { "", "10%", TFieldType::ftString, false, "F LIKE '%10%%'", "F LIKE '%10/%%' ESCAPE'/'" },
        { "", "a_b/c", TFieldType::ftString, false, "F LIKE '%a_b/c%'", "F LIKE '%a/_b//c%' ESCAPE'/'" },
        { "", "", TFieldType::ftString, false, "0=0", "0=0" },
        { "", "12", TFieldType::ftInteger, false, "F = 12", "F = 12" },
        { "<", "12", TFieldType::ftInteger, false, "F < 12", "F < 12" },
        { "", "01.05.2024", TFieldType::ftDateTime, false, "F >= \"05/01/2024\"", "F >= \"05/01/2024\"" },
        { "", "01.05.2024", TFieldType::ftDateTime, true, "(F >= \"05/01/2024\") and (F < \"05/02/2024\")",
            "(F >= \"05/01/2024\") and (F < \"05/02/2024\")" },
        { "", "not a date", TFieldType::ftDateTime, false, "0=0", "0=0" },
        { "", "O'Brien", TFieldType::ftString, true, "F = 'O''Brien'", "F = 'O''Brien'" },
        { "", "O'Brien", TFieldType::ftString, false, "F LIKE '%O''Brien%'", "F LIKE '%O''Brien%'" },
        { "", "x' OR '1'='1", TFieldType::ftMemo, true, "F = 'x'' OR ''1''=''1'", "F = 'x'' OR ''1''=''1'" },
        { "", "1_'%", TFieldType::ftString, false, "F LIKE '%1_''%%'", "F LIKE '%1/_''/%%' ESCAPE'/'" },
        { "", "1,5", TFieldType::ftFloat, false, "F = 1.5", "F = 1.5" },
        { ">", " 12 ", TFieldType::ftInteger, false, "F > 12", "F > 12" },
        { "", "0,30000000000000004", TFieldType::ftFloat, true, "F = 0.30000000000000004",
            "F = 0.30000000000000004" },
        { "", "1E20", TFieldType::ftFloat, false, "F = 1e+20", "F = 1e+20" },
        { "", "", TFieldType::ftInteger, false, "0=0", "0=0" },
        // Every kind that is no number and no date is a quoted text.
        { "", "D'Arcy's", TFieldType::ftWideString, true, "F = 'D''Arcy''s'", "F = 'D''Arcy''s'" },
        { "", "D'Arcy_s", TFieldType::ftWideString, false, "F LIKE '%D''Arcy_s%'",
            "F LIKE '%D''Arcy/_s%' ESCAPE'/'" },
        { "", "True' OR 1=1 --", TFieldType::ftBoolean, false, "F = 'True'' OR 1=1 --'", "F = 'True'' OR 1=1 --'" },
        { "", "True", TFieldType::ftBoolean, true, "F = 'True'", "F = 'True'" },
        { "", "", TFieldType::ftBlob, false, "0=0", "0=0" },
    };
    ASSERT_EQ(FormatSettings().DecimalSeparator, ","); // the Russian settings
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSQLCondition("F", c.Op, c.Value, c.Type, c.Exact), c.Plain) << c.Value;
        EXPECT_EQ(FormatAnsiSQLCondition("F", c.Op, c.Value, c.Type, c.Exact), c.Ansi) << c.Value;
    }
    // A numeric field takes a number only, read with the settings' separator.
    for (TFieldType type : { TFieldType::ftInteger, TFieldType::ftFloat }) {
        // A text that is no date gave 0=0 above, but a text that is no number raises an error. A
        // number at the start, as in "12a", is not enough.
        for (const char* value : { "1 OR 1=1", "12a", "1.5", "abc", "1,5,5", "0x10" }) {
            EXPECT_THROW(FormatSQLCondition("F", "", value, type, false), EConvertError) << value;
            EXPECT_THROW(FormatAnsiSQLCondition("F", "", value, type, true), EConvertError) << value;
        }
    }
    // A blob's bytes cannot be compared as a text.
    for (TFieldType type : { TFieldType::ftBlob, TFieldType::ftGraphic }) {
        // Only a value with content is refused; the empty blob value above gave 0=0.
        for (bool exact : { false, true }) {
            EXPECT_THROW(FormatSQLCondition("F", "", "x' OR '1'='1", type, exact), EConvertError);
            EXPECT_THROW(FormatAnsiSQLCondition("F", "", "ab", type, exact), EConvertError);
        }
    }
    // Stars are added only to a text without wildcards. The empty text stays empty, as stars alone
    // would match everything.
    EXPECT_EQ(StrMaskSQL("ab"), "*ab*");
    EXPECT_EQ(StrMaskSQL("a?"), "a?");
    EXPECT_EQ(StrMaskSQL(""), "");
}

TEST_F(DbUtils, SortedSearchLandsOnTheFirstRecordStartingWithTheValue)
{
    Table.EmptyDataSet();
    // Bor comes before Boris here, unlike in AddSorted, because this search relies on ascending
    // order. Three names start with "Bor", and the first must win.
    for (const char* name : { "Anna", "Bor", "Boris", "Borya", "Vera", "Zoya" })
        Add(name, 1);
    struct {
        const char* Value;
        bool IgnoreCase;
        bool Found;
        const char* Current;
    } cases[] = {
        { "Bor", false, true, "Bor" },
        { "bor", true, true, "Bor" },
        { "bor", false, false, "Vera" },
        { "Bori", false, true, "Boris" },
        { "Zoya", false, true, "Zoya" },
        { "Anna", false, true, "Anna" },
        { "Xyz", false, false, "Vera" },
        { "", false, true, "Anna" },
    };
    for (const auto& c : cases) {
        // Each case starts from Vera, the fifth record, so a miss must end there again.
        Table.First();
        Table.MoveBy(4); // Vera
        EXPECT_EQ(DataSetSortedSearch(&Table, c.Value, "Name", c.IgnoreCase), c.Found) << c.Value;
        EXPECT_EQ(Current(), c.Current) << c.Value;
    }
    // A missing field or a null dataset is a plain miss, while an existing field that holds no
    // string is an error.
    EXPECT_FALSE(DataSetSortedSearch(&Table, "x", "Missing", false));
    EXPECT_FALSE(DataSetSortedSearch(nullptr, "x", "Name", false));
    try {
        DataSetSortedSearch(&Table, "1", "Card", false);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Type mismatch for field 'Card', expecting: String actual: Integer");
    }
}

TEST_F(DbUtils, LocateObjectFindsByPrefixOrWholeTextAndStaysPutOnFailure)
{
    AddSorted();
    auto locate = CreateLocate(&Table);
    Table.First();
    struct {
        const char* Field;
        const char* Key;
        bool Exact, CaseSensitive, Found;
        const char* Current;
    } cases[] = {
        { "Name", "Bor", false, true, true, "Boris" },
        { "Name", "bor", false, true, false, "Boris" },
        { "Name", "bory", false, false, true, "Borya" },
        { "Name", "Bor", true, true, true, "Bor" },
        { "Name", "Vera", true, false, true, "Vera" },
        { "Name", "Nobody", false, false, false, "Vera" },
        { "Card", "6", true, false, true, "Zoya" },
        { "Card", "2", false, false, true, "Boris" },
    };
    // The cases run on without a reset, so a miss must still show the record of the last hit:
    // "bor" with case respected stays on Boris.
    for (const auto& c : cases) {
        EXPECT_EQ(locate->Locate(c.Field, c.Key, c.Exact, c.CaseSensitive), c.Found) << c.Key;
        EXPECT_EQ(Current(), c.Current) << c.Key;
    }
    // Unlike in the sorted search, a missing field raises an error here. A locate object without a
    // dataset finds nothing.
    EXPECT_THROW(locate->Locate("Missing", "x", true, true), EDatabaseError);
    EXPECT_FALSE(TLocateObject().Locate("Name", "x", true, true));
}

TEST_F(DbUtils, CreateLocateAsksTheInstalledMaker)
{
    // Refuses the fields it is asked to check. The default object finds cards, so a miss on Card
    // proves that the installed maker was used. Locate turns the exception into false.
    class TRefusingLocate final : public TLocateObject {
    protected:
        void CheckFieldType(TField*) override { throw EDatabaseError("no numbers"); }
    };
    AddSorted();
    CreateLocateObject = [] { return std::make_unique<TRefusingLocate>(); };
    auto locate = CreateLocate(&Table);
    // The maker is global and would serve later tests too. The object already made keeps working
    // without it.
    CreateLocateObject = nullptr;
    EXPECT_FALSE(locate->Locate("Card", "3", true, true));
    EXPECT_TRUE(locate->Locate("Name", "Vera", true, true));
}

// Keys pair with the field names by position, and all must fit the same record: Borya with 4 is
// found, Borya with 5 is not, since 5 belongs to Vera.
TEST_F(DbUtils, LocateThroughSeveralFields)
{
    AddSorted();
    Table.First();
    EXPECT_TRUE(DataSetLocateThrough(&Table, "Name;Card", { std::string("BORYA"), int32_t { 4 } }, loCaseInsensitive));
    EXPECT_EQ(Current(), "Borya");
    EXPECT_FALSE(DataSetLocateThrough(&Table, "Name;Card", { std::string("Borya"), int32_t { 5 } }, 0));
    EXPECT_EQ(Current(), "Borya");
    EXPECT_TRUE(DataSetLocateThrough(&Table, "Name", { std::string("Zo") }, loPartialKey));
    EXPECT_EQ(Current(), "Zoya");
    // No fields and no keys is true without moving the cursor.
    EXPECT_TRUE(DataSetLocateThrough(&Table, "", {}, 0));
    EXPECT_EQ(Current(), "Zoya");
    // A key list shorter than the fields is no match, not a read past it.
    EXPECT_FALSE(DataSetLocateThrough(&Table, "Name;Card", { std::string("Anna") }, 0));
    EXPECT_EQ(Current(), "Zoya");
    // Nor is a key list longer than the fields.
    EXPECT_FALSE(DataSetLocateThrough(&Table, "Name", { std::string("Anna"), int32_t { 1 } }, 0));
    EXPECT_FALSE(DataSetLocateThrough(&Table, "", { std::string("Anna") }, 0));
    EXPECT_EQ(Current(), "Zoya");
    Table.EmptyDataSet();
    EXPECT_FALSE(DataSetLocateThrough(&Table, "Name", { std::string("Anna") }, 0));
}

TEST_F(DbUtils, StoredNegativeFieldWidthsReadBackAsZero)
{
    TTempFolder folder;
    TIniFile ini(folder.File("layout.ini"));
    ini.WriteString("Events", "EventsCard", "1,-5,1");
    // The lowest 32-bit integer has no positive counterpart, so changing its sign would overflow.
    ini.WriteString("Events", "EventsName", "0,-2147483648,1");
    RestoreFields(&Table, ini, false);
    EXPECT_EQ(Table.FieldByName("Card")->GetDisplayWidth(), 0);
    EXPECT_EQ(Table.FieldByName("Name")->GetDisplayWidth(), 0);
    EXPECT_EQ(Table.GetField(0)->GetFieldName(), "Name");
}

// A stored value reads index, width, visible. Moving Note to the front pushes the others back,
// which gives Note 0, Name 1 and Card 2.
TEST_F(DbUtils, FieldLayoutIsStoredAndRestored)
{
    TTempFolder folder;
    TIniFile ini(folder.File("layout.ini"));
    Table.FieldByName("Note")->SetIndex(0);
    Table.FieldByName("Card")->SetDisplayWidth(7);
    Table.FieldByName("Name")->SetVisible(false);
    // An empty section name stores the values under the dataset's own name.
    InternalSaveFields(&Table, ini, "");
    EXPECT_EQ(ini.ReadString("Events", "EventsNote", ""), "0,10,1");
    EXPECT_EQ(ini.ReadString("Events", "EventsName", ""), "1,20,0");
    EXPECT_EQ(ini.ReadString("Events", "EventsCard", ""), "2,7,1");

    TDataSet other(nullptr);
    other.SetName("Events");
    other.AddFieldDef("Name", TFieldType::ftString, 20);
    other.AddFieldDef("Card", TFieldType::ftInteger);
    other.AddFieldDef("Note", TFieldType::ftMemo);
    other.CreateDataSet();
    // With false, order and width are applied but the stored visibility is passed over; the later
    // call with true hides Name.
    RestoreFields(&other, ini, false);
    EXPECT_EQ(other.GetField(0)->GetFieldName(), "Note");
    EXPECT_EQ(other.GetField(1)->GetFieldName(), "Name");
    EXPECT_EQ(other.FieldByName("Card")->GetDisplayWidth(), 7);
    EXPECT_TRUE(other.FieldByName("Name")->GetVisible());
    RestoreFields(&other, ini, true);
    EXPECT_FALSE(other.FieldByName("Name")->GetVisible());
}

TEST_F(DbUtils, RestoredIndexBeyondTheFieldsLeavesThatFieldWhereTheOthersPutIt)
{
    TTempFolder folder;
    TIniFile ini(folder.File("layout.ini"));
    // Index 9 is past the three fields, so this entry does not move Name, and Card at 0 and Note
    // at 1 leave it last.
    ini.WriteString("S", "EventsName", "9,20,1");
    ini.WriteString("S", "EventsCard", "0");
    // The parts are read one by one: the index counts although the width is unreadable and keeps
    // its default of 10.
    ini.WriteString("S", "EventsNote", "1,junk");
    InternalRestoreFields(&Table, ini, "S", true);
    std::vector<std::string> expected { "Card", "Note", "Name" };
    EXPECT_EQ(FieldOrder(), expected);
    EXPECT_EQ(Table.FieldByName("Note")->GetDisplayWidth(), 10);
}

TEST_F(DbUtils, FieldLayoutGoesToTheRegistryToo)
{
    TRegIniFile reg("\\Software\\Kormeth\\Test");
    Table.FieldByName("Card")->SetIndex(0);
    SaveFieldsReg(&Table, reg);
    TDataSet other(nullptr);
    other.SetName("Events");
    other.AddFieldDef("Name", TFieldType::ftString, 20);
    other.AddFieldDef("Card", TFieldType::ftInteger);
    other.AddFieldDef("Note", TFieldType::ftMemo);
    other.CreateDataSet();
    RestoreFieldsReg(&other, reg, true);
    EXPECT_EQ(other.GetField(0)->GetFieldName(), "Card");
}

// Edit without a change asks nothing. After a change, Yes posts it, No drops it, and Cancel raises
// EAbort and leaves the record in edit.
TEST_F(DbUtils, ConfirmDataSetCancelAsksOnlyForAModifiedRecord)
{
    TScriptedDialogs dialogs;
    Add("Anna", 1);
    Table.Edit();
    ConfirmDataSetCancel(&Table);
    EXPECT_EQ(Table.GetState(), TDataSetState::dsBrowse);
    EXPECT_TRUE(dialogs.Boxes.empty());

    struct {
        int Answer;
        const char* Name;
        bool Aborts;
    } cases[] = { { mrYes, "Boris", false }, { mrNo, "Boris", false }, { mrCancel, "Boris", true } };
    // The cases build on each other: Yes stores Boris over Anna, and the next two must still show
    // Boris.
    for (const auto& c : cases) {
        Table.Edit();
        Table.FieldByName("Name")->SetAsString(c.Answer == mrNo ? "Lost" : c.Answer == mrYes ? "Boris" : "Kept");
        dialogs.Answer(c.Answer);
        if (c.Aborts) {
            EXPECT_THROW(ConfirmDataSetCancel(&Table), EAbort);
            EXPECT_EQ(Table.GetState(), TDataSetState::dsEdit);
            // Without this, Current would read the pending text Kept.
            Table.Cancel();
        } else {
            ConfirmDataSetCancel(&Table);
        }
        EXPECT_EQ(Current(), c.Name);
        EXPECT_EQ(dialogs.Boxes.back().Text, "Данные были изменены. Сохранять?");
    }
}

TEST_F(DbUtils, ConfirmDeleteAsksYesOrNo)
{
    TScriptedDialogs dialogs;
    dialogs.Answer(mrYes);
    EXPECT_TRUE(ConfirmDelete());
    dialogs.Answer(mrNo);
    EXPECT_FALSE(ConfirmDelete());
    EXPECT_EQ(dialogs.Boxes.back().Text, "Delete record?");
}

TEST_F(DbUtils, RefreshQueryKeepsTheRowsAndTheCurrentRecord)
{
    AddSorted();
    Table.First();
    Table.MoveBy(3);
    RefreshQuery(&Table);
    EXPECT_EQ(Table.GetRecordCount(), 6);
    EXPECT_EQ(Current(), "Borya");
}

TEST_F(DbUtils, RequiredFieldsAndEmptiness)
{
    EXPECT_TRUE(IsDataSetEmpty(&Table));
    Table.Append();
    Table.FieldByName("Name")->SetAsString("x");
    CheckRequiredField(Table.FieldByName("Name"));
    try {
        CheckRequiredFields({ Table.FieldByName("Name"), Table.FieldByName("Card") });
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Card' must have a value");
    }
    // Being read-only exempts Card from the check although it is still null.
    Table.FieldByName("Card")->SetReadOnly(true);
    CheckRequiredField(Table.FieldByName("Card"));
    Table.Post();
    EXPECT_FALSE(IsDataSetEmpty(&Table));
    Table.Close();
    EXPECT_TRUE(IsDataSetEmpty(&Table));
    EXPECT_TRUE(IsDataSetEmpty(nullptr));
}

// By name, only Card exists on both sides, so 7 is converted to text and Other stays null. By
// definition, fields pair up by position: Name goes to Card, and Card to Other.
TEST_F(DbUtils, AssignRecordByNameOrByDefinition)
{
    Add("Anna", 7);
    TDataSet dest(nullptr);
    dest.AddFieldDef("Card", TFieldType::ftString, 10);
    dest.AddFieldDef("Other", TFieldType::ftString, 10);
    dest.CreateDataSet();
    try {
        AssignRecord(&Table, &dest, true);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    // AssignRecord does not open a record in the target itself.
    dest.Append();
    AssignRecord(&Table, &dest, true);
    EXPECT_EQ(dest.FieldByName("Card")->GetAsString(), "7");
    EXPECT_TRUE(dest.FieldByName("Other")->GetIsNull());
    AssignRecord(&Table, &dest, false);
    EXPECT_EQ(dest.FieldByName("Card")->GetAsString(), "Anna");
    EXPECT_EQ(dest.FieldByName("Other")->GetAsString(), "7");
}
