/*
 * Exercises typed fields, and the chain from data set through data source to field link, on tables
 * built in memory. The field tests write into one open record and read the value back as another
 * type, so conversion, range checks and text formats are seen from the caller's side. A refused
 * write is expected to throw and leave the field as it was. The last test follows state and
 * pending values both ways through a source, and ends by freeing the data set while the source and
 * link still exist.
 */
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/data/data_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class Fields : public testing::Test {
protected:
    // Append leaves a new record open, so the tests can write to fields straight away. None of
    // them posts it, so a field not yet written reads as null.
    void SetUp() override
    {
        Table.AddFieldDef("Small", TFieldType::ftSmallint);
        Table.AddFieldDef("Word", TFieldType::ftWord);
        Table.AddFieldDef("Count", TFieldType::ftInteger);
        Table.AddFieldDef("Large", TFieldType::ftLargeint);
        Table.AddFieldDef("Price", TFieldType::ftBCD);
        Table.AddFieldDef("Ratio", TFieldType::ftFloat);
        Table.AddFieldDef("Flag", TFieldType::ftBoolean);
        Table.AddFieldDef("Name", TFieldType::ftString, 10);
        Table.CreateDataSet();
        Table.Append();
    }

    TField* F(const char* name) { return Table.FieldByName(name); }

    TDataSet Table { nullptr };
};

// Records what a link hears.
class TRecordingFieldLink {
public:
    // The handlers capture this, so a copied or moved recorder would still report into the old
    // object. OnUpdateData plays the part of a control handing over its text: it writes Pending to
    // the field when the link asks for it.
    TRecordingFieldLink()
    {
        Link.OnDataChange = [this] { Events.push_back("data"); };
        Link.OnEditingChange = [this] { Events.push_back(Link.GetEditing() ? "editing" : "browsing"); };
        Link.OnActiveChange = [this] { Events.push_back(Link.GetActive() ? "active" : "inactive"); };
        Link.OnUpdateData = [this] { Link.GetField()->SetAsString(Pending); };
    }
    TFieldDataLink Link;
    std::vector<std::string> Events;
    std::string Pending;
};

}

TEST_F(Fields, FractionalTextsAreReadAndWrittenWithTheSettingsSeparatorWhateverTheSystemsLocale)
{
    // Left at its defaults, which these cases expect to use a decimal comma.
    TFormatSettings comma;
    TFormatSettings point;
    point.DecimalSeparator = ".";
    point.ThousandSeparator = ",";

    // A text typed into a float or BCD field; a point is taken under the
    // comma table too, a comma never under the point table.
    struct TRead {
        const TFormatSettings* Settings;
        const char* Text;
        double Value; // NaN: refused
    };
    // NaN never equals itself, so the loop has to recognise this marker with std::isnan and not
    // with ==.
    const double refused = std::nan("");
    const TRead reads[] = {
        { &comma, "1,5", 1.5 },
        { &comma, "-0,25", -0.25 },
        { &comma, "2,5E3", 2500 },
        { &comma, "1.5", 1.5 },
        { &comma, "7", 7 },
        { &comma, "1,5,5", refused },
        { &comma, "1,5x", refused },
        { &comma, "", refused },
        { &comma, "1E400", refused },
        { &point, "1.5", 1.5 },
        { &point, "-0.25", -0.25 },
        { &point, "1,5", refused },
    };
    for (const TRead& r : reads) {
        TFormatSettingsGuard pin(*r.Settings);
        for (const char* name : { "Ratio", "Price" }) {
            // Clearing first gives the null check after a refusal its meaning: a value left by an
            // earlier case would otherwise hide whether the bad text had been stored. "1E400"
            // belongs to the refused texts because it exceeds the range of a double and must not
            // turn into infinity.
            F(name)->Clear();
            if (std::isnan(r.Value)) {
                EXPECT_THROW(F(name)->SetAsString(r.Text), EDatabaseError) << name << " " << r.Text;
                EXPECT_TRUE(F(name)->GetIsNull()) << name << " " << r.Text;
            } else {
                F(name)->SetAsString(r.Text);
                EXPECT_EQ(F(name)->GetAsFloat(), r.Value) << name << " " << r.Text;
            }
        }
    }

    // The field's own text, and reading it back: what the kit's field copy
    // and the data-aware combo do.
    struct TTrip {
        double Value;
        const char* Comma;
        const char* Point;
    };
    const TTrip trips[] = {
        { 2.5, "2,5", "2.5" },
        { -0.1, "-0,1", "-0.1" },
        { 1234567.125, "1234567,125", "1234567.125" },
        { 0.0001, "0,0001", "0.0001" },
        { 1.5e-7, "1,5E-7", "1.5E-7" },
        { 1e20, "1E20", "1E20" },
        { 42, "42", "42" },
    };
    for (const TTrip& t : trips)
        for (const TFormatSettings* settings : { &comma, &point }) {
            TFormatSettingsGuard pin(*settings);
            for (const char* name : { "Ratio", "Price" }) {
                F(name)->SetAsFloat(t.Value);
                const std::string text = F(name)->GetAsString();
                // The text is the short form that still reads back to the same double, so -0.1
                // gives "-0,1" without a tail of digits. No thousand separator appears:
                // 1234567.125 gives "1234567,125".
                EXPECT_EQ(text, settings == &comma ? t.Comma : t.Point) << name << " " << t.Value;
                // Without this the comparison below would pass on the value still stored, even if
                // SetAsString did nothing.
                F(name)->Clear();
                F(name)->SetAsString(text);
                EXPECT_EQ(F(name)->GetAsFloat(), t.Value) << name << " " << text;
            }
        }
}

TEST_F(Fields, ValuesOutsideAFieldsRangeRaiseARangeErrorNamingIt)
{
    struct TCase {
        const char* Field;
        double Value;
    };
    // Most cases sit just past or far beyond a type's limits: Small ends at 32767 and -32768, Word
    // at 0 and 65535, and 1e19 exceeds the 64-bit maximum of about 9.22e18. NaN and infinity have
    // no integer or Boolean meaning, and Ratio refuses infinity although a double could hold it.
    const TCase refused[] = {
        { "Small", 40000 },
        { "Small", -32769 },
        { "Word", -1 },
        { "Word", 65536 },
        { "Count", 1e12 },
        { "Count", std::numeric_limits<double>::infinity() },
        { "Count", std::nan("") },
        { "Large", 1e19 },
        { "Flag", std::nan("") },
        { "Ratio", std::numeric_limits<double>::infinity() },
    };
    for (const TCase& c : refused) {
        try {
            F(c.Field)->SetAsFloat(c.Value);
            ADD_FAILURE() << c.Field << " took " << c.Value;
        } catch (const ERangeError& e) {
            // The field name must stand in apostrophes in the message, so that a user can tell
            // which field was meant.
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.Field + "'"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(F(c.Field)->GetIsNull()) << c.Field;
    }
    // The same limits hold when the value arrives as an integer or as text, not just as a double.
    EXPECT_THROW(F("Small")->SetAsInteger(32768), ERangeError);
    EXPECT_THROW(F("Word")->SetAsString("70000"), ERangeError);
    EXPECT_THROW(F("Large")->SetAsString("99999999999999999999"), ERangeError);

    // Integer readings cut toward zero and refuse what an int cannot hold.
    F("Large")->SetAsLargeInt(1000000000000);
    EXPECT_EQ(F("Large")->GetAsLargeInt(), 1000000000000);
    // The stored value is valid here; it is the narrower reading that fails, because 1000000000000
    // does not fit an int.
    EXPECT_THROW(F("Large")->GetAsInteger(), ERangeError);
    F("Ratio")->SetAsFloat(1e12);
    EXPECT_THROW(F("Ratio")->GetAsInteger(), ERangeError);
    F("Ratio")->SetAsFloat(-2.9);
    // Rounding down or to nearest would give -3.
    EXPECT_EQ(F("Ratio")->GetAsInteger(), -2);
    F("Count")->SetAsFloat(-7.8);
    // Here the fraction is lost on writing, since the field itself holds an integer; -7.8 becomes
    // -7.
    EXPECT_EQ(F("Count")->GetAsInteger(), -7);
    // Any non-zero number is True.
    F("Flag")->SetAsInteger(5);
    EXPECT_TRUE(F("Flag")->GetAsBoolean());
    F("Flag")->SetAsFloat(0);
    EXPECT_FALSE(F("Flag")->GetAsBoolean());
}

TEST_F(Fields, MinAndMaxValueLimitWrites)
{
    F("Count")->SetMinValue(1);
    F("Count")->SetMaxValue(10);
    // The limits are inclusive: 10 is accepted and 11 is the first value refused.
    F("Count")->SetAsInteger(10);
    try {
        F("Count")->SetAsInteger(11);
        ADD_FAILURE() << "11 taken";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "11 не является допустимым значением поля 'Count': допустимы значения от 1 до 10");
    }
    // The refused 11 must not disturb the 10 written before it.
    EXPECT_EQ(F("Count")->GetAsInteger(), 10);
    // An upper limit alone is enough; no minimum is set for this field.
    F("Price")->SetMaxValue(99.99);
    EXPECT_THROW(F("Price")->SetAsFloat(100), ERangeError);
    F("Price")->SetAsFloat(99.99);
    EXPECT_EQ(F("Price")->GetAsFloat(), 99.99);
}

TEST_F(Fields, TextsAlignmentAndKeysByKind)
{
    EXPECT_EQ(F("Count")->GetAlignment(), taRightJustify);
    EXPECT_EQ(F("Price")->GetAlignment(), taRightJustify);
    EXPECT_EQ(F("Name")->GetAlignment(), taLeftJustify);
    EXPECT_EQ(F("Flag")->GetAlignment(), taLeftJustify);
    EXPECT_EQ(F("Ratio")->GetPrecision(), 15);
    EXPECT_EQ(F("Price")->GetPrecision(), 4);
    EXPECT_TRUE(F("Large")->IsNumeric());
    EXPECT_FALSE(F("Flag")->IsNumeric());

    // The point in the format marks the decimal place, while the output uses the separator of the
    // current settings. The display text is therefore "1234,50", and the edit text ignores the
    // format and stays "1234,5".
    F("Ratio")->SetDisplayFormat("0.00");
    F("Ratio")->SetAsFloat(1234.5);
    EXPECT_EQ(F("Ratio")->GetDisplayText(), "1234,50");
    EXPECT_EQ(F("Ratio")->GetEditText(), "1234,5");
    F("Ratio")->SetEditText("2,25");
    EXPECT_EQ(F("Ratio")->GetAsFloat(), 2.25);
    // An empty edit text clears the field, whereas SetAsString with an empty text raises an error
    // on the same field.
    F("Ratio")->SetEditText("");
    EXPECT_TRUE(F("Ratio")->GetIsNull());
    EXPECT_EQ(F("Ratio")->GetDisplayText(), "");

    // The accepted keys depend on the kind of field: an integer takes digits and a sign but no
    // decimal separator, and a float also takes the separator and the exponent letter.
    EXPECT_TRUE(F("Count")->IsValidChar(U'7'));
    EXPECT_TRUE(F("Count")->IsValidChar(U'-'));
    EXPECT_FALSE(F("Count")->IsValidChar(U','));
    EXPECT_TRUE(F("Ratio")->IsValidChar(U','));
    EXPECT_TRUE(F("Ratio")->IsValidChar(U'E'));
    EXPECT_FALSE(F("Ratio")->IsValidChar(U'x'));
    EXPECT_TRUE(F("Name")->IsValidChar(U'x'));
}

// The sizes are added in the order the fields were defined. The last, 11, belongs to the string
// field and is one more than its declared length of 10.
TEST_F(Fields, RecordSizeAndStates)
{
    // 2 + 2 + 4 + 8 + 34 + 8 + 2 + 11.
    EXPECT_EQ(Table.GetRecordSize(), 71);
    EXPECT_TRUE(Table.IsSequenced());
    // Drops the record the fixture left open, so that the state to be restored later is dsBrowse.
    Table.Cancel();
    // SetTempState returns the state it replaces, and the caller has to keep that for
    // RestoreState.
    TDataSetState old = Table.SetTempState(TDataSetState::dsSetKey);
    EXPECT_EQ(Table.GetState(), TDataSetState::dsSetKey);
    Table.RestoreState(old);
    EXPECT_EQ(Table.GetState(), TDataSetState::dsBrowse);
    Table.Close();
    EXPECT_THROW(Table.SetTempState(TDataSetState::dsFilter), EDatabaseError);
}

TEST(DataSource, LinksFollowTheDataSetThroughTheSource)
{
    // Held by pointer so that the table can be destroyed before the source and the link.
    auto table = std::make_unique<TDataSet>(nullptr);
    table->AddFieldDef("Name", TFieldType::ftString, 10);
    table->CreateDataSet();
    table->Append();
    table->FieldByName("Name")->SetAsString("first");
    table->Post();

    TDataSource source(nullptr);
    int stateChanges = 0;
    source.OnStateChange = [&](TObject*) { ++stateChanges; };
    TRecordingFieldLink r;
    r.Link.SetFieldName("Name");
    r.Link.SetDataSource(&source);
    // The source has no data set yet, so the link knows a field name but has no field to bind it
    // to.
    EXPECT_FALSE(r.Link.GetActive());
    EXPECT_EQ(r.Link.GetField(), nullptr);

    source.SetDataSet(table.get());
    EXPECT_TRUE(r.Link.GetActive());
    ASSERT_NE(r.Link.GetField(), nullptr);
    EXPECT_EQ(source.GetState(), TDataSetState::dsBrowse);
    // Attaching an open data set counts as one change of state, from inactive to browse.
    EXPECT_EQ(stateChanges, 1);

    // Editing starts through the source; a pending value is written when
    // the record is posted.
    r.Events.clear();
    EXPECT_TRUE(r.Link.Edit());
    EXPECT_EQ(r.Events, (std::vector<std::string> { "editing" }));
    // Marks the link as holding an unsaved value. Post then fetches it through OnUpdateData, which
    // is how "second" reaches the field although the test never writes it there itself.
    r.Link.Modified();
    r.Pending = "second";
    table->Post();
    EXPECT_EQ(table->FieldByName("Name")->GetAsString(), "second");
    EXPECT_FALSE(r.Link.GetEditing());
    EXPECT_FALSE(r.Link.GetModified());

    // A read-only link, a disabled source or a source without AutoEdit
    // edit nothing.
    r.Link.SetReadOnly(true);
    EXPECT_FALSE(r.Link.Edit());
    EXPECT_EQ(table->GetState(), TDataSetState::dsBrowse);
    r.Link.SetReadOnly(false);
    source.SetAutoEdit(false);
    EXPECT_FALSE(r.Link.Edit());
    source.SetAutoEdit(true);
    source.SetEnabled(false);
    EXPECT_FALSE(r.Link.GetActive());
    // The source reports inactive while disabled, even though the table behind it stays open;
    // enabling it again brings the link back without reattaching anything.
    EXPECT_EQ(source.GetState(), TDataSetState::dsInactive);
    source.SetEnabled(true);
    EXPECT_TRUE(r.Link.GetActive());

    // The data set freed: the source and its links let go of it.
    table.reset();
    EXPECT_EQ(source.GetDataSet(), nullptr);
    EXPECT_FALSE(r.Link.GetActive());
    EXPECT_EQ(r.Link.GetField(), nullptr);
}
