/*
 * Checks that a form's storage component saves properties and named values to an ini file or the
 * registry store and puts them back into another form. The tests follow one path: build a
 * TStoredForm, change its components, save, then build a second form with the same store name and
 * restore. Restoring happens by itself when the form is shown, or by an explicit call, so starting
 * values must be set before that point. Between the two steps many tests read the store directly,
 * which fixes the written format as well as the round trip. The remaining tests cover renamed and
 * deleted components, bad stored data and a save that fails.
 */
#include "widgets/kit_form_storage.h"

#include "widgets/kit_spin_edit.h"
#include "widgets/kit_strutils.h"

#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"
#include "tests/widgets/stored_sample.h"

#include "platform/gui/forms.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Storage finds a property by its published name, so "Spin1.Value" can be saved only after this
// has run. The static flag keeps the registration to one per process, although every form built
// here calls it.
void PublishSpinEdit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    PublishProperty(MakeProperty("Value", ExtendedTypeInfo(), &TKitSpinEdit::GetValue, &TKitSpinEdit::SetValue));
}

// A form of kit controls built in code, with its storage, as the kit's users
// build them.
class TStoredForm : public TForm {
public:
    TStoredForm(const std::string& iniFile, bool useRegistry, const TLines& entries)
        : TForm(nullptr)
    {
        PublishSpinEdit();
        SetName("StoredForm");
        Spin = new TKitSpinEdit(this);
        // The names matter: entries have the form "Component.Property", so a component can be
        // found only by the name set here.
        Spin->SetName("Spin1");
        Spin->SetParent(this);
        // The limit leaves room for the 321 that the round trip stores.
        Spin->SetMaxValue(1000);
        Sample = new TSampleComponent(this);
        Sample->SetName("Sample1");
        Buddy = new TSampleComponent(this);
        Buddy->SetName("Buddy1");
        Storage = new TFormStorage(this);
        Storage->SetIniFileName(iniFile);
        Storage->SetIniSection("Stored");
        Storage->SetUseRegistry(useRegistry);
        Storage->SetOptions(0);
        TStringList list;
        for (const std::string& entry : entries)
            list.Add(entry);
        // The list is assigned in the loading state and Loaded ends that state, the order in which
        // a form read from a stream gets its properties. An entry such as "Gone1.Number", whose
        // component does not exist, can thus be handed in and is dropped afterwards.
        Storage->SetLoading(true);
        Storage->SetStoredProps(list);
        Storage->Loaded();
    }
    TKitSpinEdit* Spin;
    TSampleComponent* Sample;
    TSampleComponent* Buddy;
    TFormStorage* Storage;
};

// Each entry stands for a different kind of property, from numbers, characters and sets to string
// lists, collections, a reference to another component and a nested object. FillEveryKind and
// ExpectEveryKind must be kept in step with this list.
const TLines AllKinds { "Spin1.Value",      "Sample1.Number", "Sample1.Letter", "Sample1.WideLetter",
                        "Sample1.Align",    "Sample1.Flag",   "Sample1.Styles", "Sample1.Ratio",
                        "Sample1.Amount",   "Sample1.Precise", "Sample1.Caption", "Sample1.Data",
                        "Sample1.Big",      "Sample1.Lines",  "Sample1.Items",  "Sample1.Buddy",
                        "Sample1.Node" };

void FillEveryKind(TStoredForm& form)
{
    TSampleComponent& s = *form.Sample;
    form.Spin->SetValue(321);
    s.SetNumber(-17);
    s.SetLetter('#');
    s.SetWideLetter(u'я');
    s.SetAlign(saCenter);
    s.SetFlag(true);
    s.SetStyles(0b011);
    // A quarter has an exact binary form, so the check can ask for equality. The amount -0.001 has
    // none and is compared with a tolerance.
    s.SetRatio(0.25f);
    s.SetAmount(-0.001);
    // This is beyond the 64-bit integer range, which ends near 9.2e18, so it cannot pass through
    // an integer on the way.
    s.SetPrecise(1e20L);
    s.SetCaption("Заголовок");
    // The text begins with digits, so a reader that turned it into a number would lose the rest.
    s.SetData(TVariant(std::string("42 and more")));
    // Minus 2 to the power 50 does not fit in 32 bits, so a value cut short on saving or loading
    // would show.
    s.SetBig(-(int64_t { 1 } << 50));
    s.GetLines()->SetText("alpha\nбета\n");
    auto* item = static_cast<TSampleItem*>(s.GetItems()->Add());
    item->SetTitle("first");
    item->SetWeight(5);
    s.SetBuddy(form.Buddy);
    s.GetNode()->SetDepth(6);
    form.Storage->SetStoredValue("Password", TVariant(std::string("secret")));
    // The value has to exist before its key can be set, so SetStoredValue comes first and GetValue
    // then finds it by name.
    form.Storage->GetStoredValues().GetValue("Password")->SetKeyString("key");
    form.Storage->SetStoredValue("Plain", TVariant(std::string("plain text")));
}

void ExpectEveryKind(TStoredForm& form)
{
    TSampleComponent& s = *form.Sample;
    EXPECT_EQ(form.Spin->GetValue(), 321);
    EXPECT_EQ(s.GetNumber(), -17);
    EXPECT_EQ(s.GetLetter(), '#');
    EXPECT_EQ(s.GetWideLetter(), u'я');
    EXPECT_EQ(s.GetAlign(), saCenter);
    EXPECT_TRUE(s.GetFlag());
    EXPECT_EQ(s.GetStyles(), 0b011u);
    EXPECT_EQ(s.GetRatio(), 0.25f);
    EXPECT_DOUBLE_EQ(s.GetAmount(), -0.001);
    EXPECT_EQ(s.GetPrecise(), 1e20L);
    EXPECT_EQ(s.GetCaption(), "Заголовок");
    EXPECT_EQ(VarToStr(s.GetData()), "42 and more");
    EXPECT_EQ(s.GetBig(), -(int64_t { 1 } << 50));
    // The text went in with bare line feeds. The list keeps lines, not the original breaks, and
    // joins them again with carriage return and line feed.
    EXPECT_EQ(s.GetLines()->GetText(), "alpha\r\nбета\r\n");
    ASSERT_EQ(s.GetItems()->GetCount(), 1);
    EXPECT_EQ(static_cast<TSampleItem*>(s.GetItems()->GetItem(0))->GetTitle(), "first");
    EXPECT_EQ(static_cast<TSampleItem*>(s.GetItems()->GetItem(0))->GetWeight(), 5);
    // The reference must lead to this form's own Buddy1. The form that was saved is gone by now,
    // so only the name can have been stored, not the address.
    EXPECT_EQ(s.GetBuddy(), form.Buddy);
    EXPECT_EQ(s.GetNode()->GetDepth(), 6);
    EXPECT_EQ(VarToStr(form.Storage->GetStoredValue("Password")), "secret");
    EXPECT_EQ(VarToStr(form.Storage->GetStoredValue("Plain")), "plain text");
}

// The values a fresh form starts with for the stored values, so that a
// restore has something to replace.
void DeclareValues(TStoredForm& form)
{
    form.Storage->SetStoredValue("Password", TVariant(std::string("none")));
    // The key has to match the one used when saving, or decoding would yield a different text.
    form.Storage->GetStoredValues().GetValue("Password")->SetKeyString("key");
    form.Storage->SetStoredValue("Plain", TVariant(std::string("none")));
    form.Sample->SetData(TVariant(std::string("unset")));
}

} // namespace

TEST(KitFormStorage, EveryKindRoundTripsThroughAnIniFile)
{
    TTempFolder folder;
    std::string file = folder.File("stored.ini");
    {
        // The inner block ends the first form before the file is read, so whatever the second form
        // shows can have come only from the store.
        TStoredForm form(file, false, AllKinds);
        form.Show();
        FillEveryKind(form);
        form.Storage->SaveFormPlacement();
    }
    TIniFile ini(file);
    // The dot of "Sample1.Number" becomes an underscore in the key. A string list gets a section
    // of its own, "Stored.Sample1_Lines", with items counted from zero, so Item1 is the second
    // line.
    EXPECT_EQ(ini.ReadString("Stored", "Sample1_Number", ""), "-17");
    EXPECT_EQ(ini.ReadString("Stored", "Password", ""), XorEncode("key", "secret"));
    EXPECT_EQ(ini.ReadString("Stored.Sample1_Lines", "Item1", ""), "бета");
    TStoredForm again(file, false, AllKinds);
    // The starting values must be in place before Show, because Show runs the restore; declared
    // later, they would overwrite what was read.
    DeclareValues(again);
    again.Show();
    ExpectEveryKind(again);
}

TEST(KitFormStorage, EveryKindRoundTripsThroughTheRegistryStore)
{
    {
        TStoredForm form("Software\\KitFormStorage", true, AllKinds);
        form.Show();
        FillEveryKind(form);
        form.Storage->SaveFormPlacement();
    }
    TRegIniFile reg("Software\\KitFormStorage");
    // A set is stored by the names of its members, so the bits 0b011 come out as the two styles in
    // brackets.
    EXPECT_EQ(reg.ReadString("Stored", "Sample1_Styles", ""), "[ssBold,ssItalic]");
    EXPECT_EQ(reg.ReadString("Stored.Sample1_Lines", "Count", ""), "2");
    TStoredForm again("Software\\KitFormStorage", true, AllKinds);
    DeclareValues(again);
    again.Show();
    ExpectEveryKind(again);
}

TEST(KitFormStorage, ACaptionWithLineBreaksIsOneIniLineButWholeInTheRegistry)
{
    TTempFolder folder;
    std::string file = folder.File("stored.ini");
    for (bool registry : { false, true }) {
        std::string name = registry ? "Software\\KitFormStorageBreaks" : file;
        {
            TStoredForm form(name, registry, { "Sample1.Caption" });
            form.Show();
            form.Sample->SetCaption("one\r\ntwo\nthree");
            form.Storage->SetStoredValue("Note", TVariant(std::string("a\r\nb")));
            form.Storage->SaveFormPlacement();
        }
        TStoredForm again(name, registry, { "Sample1.Caption" });
        again.Storage->SetStoredValue("Note", TVariant(std::string("")));
        again.Storage->RestoreFormPlacement();
        // An ini entry ends at the line break, so breaks become spaces there. The pair in
        // "one\r\ntwo" gives one space, not two. The registry store has no such limit and returns
        // the text unchanged.
        EXPECT_EQ(again.Sample->GetCaption(), registry ? "one\r\ntwo\nthree" : "one two three");
        EXPECT_EQ(VarToStr(again.Storage->GetStoredValue("Note")), registry ? "a\r\nb" : "a b");
    }
    TIniFile ini(file);
    // Comparing the whole section shows that no piece of the caption or the note ended up as a
    // line of its own.
    EXPECT_EQ(ini.ReadSectionValues("Stored"), (TLines { "FormVersion=0", "Sample1_Caption=one two three", "Note=a b" }));
}

TEST(KitFormStorage, AKeyedValueIsWrittenEncodedAndReadBackPlain)
{
    TTempFolder folder;
    std::string file = folder.File("stored.ini");
    {
        TStoredForm form(file, false, {});
        form.Show();
        form.Storage->SetStoredValue("Secret", TVariant(std::string("ab")));
        form.Storage->GetStoredValues().GetValue("Secret")->SetKeyString("k");
        form.Storage->SaveFormPlacement();
    }
    TIniFile ini(file);
    // Each byte is combined with the key by exclusive or and written as two hex digits: 'a' is 61
    // and 'k' is 6b, giving 0a; 'b' is 62, giving 09.
    EXPECT_EQ(ini.ReadString("Stored", "Secret", ""), "0a09");
    TStoredForm again(file, false, {});
    // The starting text differs from the saved one, so reading "ab" at the end proves that the
    // value was replaced.
    again.Storage->SetStoredValue("Secret", TVariant(std::string("xy")));
    again.Storage->GetStoredValues().GetValue("Secret")->SetKeyString("k");
    again.Storage->RestoreFormPlacement();
    EXPECT_EQ(VarToStr(again.Storage->GetStoredValue("Secret")), "ab");
}

TEST(KitFormStorage, AValueNeverStoredKeepsItsValueAsText)
{
    TTempFolder folder;
    TStoredForm form(folder.File("stored.ini"), false, {});
    form.Show();
    form.Storage->SetStoredValue("Count", TVariant(int32_t { 12 }));
    TVariant seen;
    form.Storage->GetStoredValues().GetValue("Count")->OnRestore = [&](TObject*, TVariant& value) { seen = value; };
    // Nothing was saved, so the current value serves as the default. It passes through the restore
    // as text: the integer 12 comes back as the string "12", and the OnRestore handler is given
    // that text too.
    form.Storage->RestoreFormPlacement();
    TVariant value = form.Storage->GetStoredValue("Count");
    EXPECT_EQ(value.GetVarType(), varString);
    EXPECT_EQ(VarToStr(value), "12");
    EXPECT_EQ(VarToStr(seen), "12");
}

TEST(KitFormStorage, StoredValuesAreFoundAddedAndKeepTheirNamesApart)
{
    TTempFolder folder;
    TStoredForm form(folder.File("stored.ini"), false, {});
    form.Show();
    TStoredValues& values = form.Storage->GetStoredValues();
    EXPECT_TRUE(VarIsNull(values.GetStoredValue("Missing")));
    values.SetStoredValue("Missing", TVariant(int32_t { 1 }));
    // Looking up a name that is not there gives Null and adds nothing; only the assignment made an
    // entry, so the count is one.
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values.IndexOf("MISSING"), 0);
    TStoredValue* other = values.Add();
    other->SetName("Other");
    try {
        // Names are compared without regard to case, so "missing" collides with "Missing". The
        // refused change must leave the old name in place.
        other->SetName("missing");
        ADD_FAILURE() << "a duplicate name was taken";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "String list does not allow duplicates");
    }
    EXPECT_EQ(other->GetName(), "Other");
    other->SetName("OTHER"); // its own name in another case is no duplicate
    EXPECT_EQ(other->GetName(), "OTHER");
    EXPECT_EQ(other->GetDisplayName(), "OTHER");
}

TEST(KitFormStorage, RenamedAndDeletedComponentsKeepStoredPropsRight)
{
    TTempFolder folder;
    TStoredForm form(folder.File("stored.ini"), false, { "Sample1.Number", "Buddy1.Caption", "Gone1.Number" });
    form.Show();
    EXPECT_EQ(form.Storage->GetStoredProps().GetText(), "Sample1.Number\r\nBuddy1.Caption\r\n");
    form.Sample->SetName("Renamed1");
    EXPECT_EQ(form.Storage->GetStoredProps().GetText(), "Renamed1.Number\r\nBuddy1.Caption\r\n");
    // The storage notices the deletion and drops the entries of that component. The form's Buddy
    // pointer is not cleared by this, so nothing below may use it.
    delete form.Buddy;
    EXPECT_EQ(form.Storage->GetStoredProps().GetText(), "Renamed1.Number\r\n");
    form.Sample->SetNumber(8);
    form.Storage->SaveFormPlacement();
    TIniFile ini(folder.File("stored.ini"));
    EXPECT_EQ(ini.ReadString("Stored", "Renamed1_Number", ""), "8");
}

TEST(KitFormStorage, CountTwoBillionInTheIniFileLeavesTheListAlone)
{
    TTempFolder folder;
    std::string file = folder.File("stored.ini");
    {
        TIniFile ini(file);
        // The count claims two billion lines with no items behind it. The number still fits in 32
        // bits, so it reads as a valid integer and has to be judged by size.
        ini.WriteString("Stored.Sample1_Lines", "Count", "2000000000");
        ini.WriteString("Stored", "Sample1_Number", "3");
    }
    TStoredForm form(file, false, { "Sample1.Lines", "Sample1.Number" });
    form.Show();
    // Show has already run one restore, so the list is filled after it, and the explicit restore
    // below is the one that must leave it alone. The number beside it must still be read.
    form.Sample->GetLines()->SetText("mine\n");
    form.Storage->RestoreFormPlacement();
    EXPECT_EQ(form.Sample->GetLines()->GetText(), "mine\r\n");
    EXPECT_EQ(form.Sample->GetNumber(), 3);
}

static void ASaveThatFailsHalfWay(const std::string& file, bool useRegistry);

TEST(KitFormStorage, ASaveThatFailsHalfWayWritesNoPropertiesOrValues)
{
    TTempFolder folder;
    std::string file = folder.File("stored.ini");
    ASaveThatFailsHalfWay(file, false);
    TIniFile ini(file);
    // Only the version line is there: neither the number 4 nor "First", which comes before the
    // failing value, was written. Properties and values therefore have to be gathered in full
    // before any of them reaches the store.
    EXPECT_EQ(ini.ReadSectionValues("Stored"), TLines { "FormVersion=0" });
    ASaveThatFailsHalfWay("Software\\KitFormStorageHalfWay", true);
    TRegIniFile reg("Software\\KitFormStorageHalfWay");
    EXPECT_EQ(reg.ReadSection("Stored"), TLines { "FormVersion" });
}

static void ASaveThatFailsHalfWay(const std::string& file, bool useRegistry)
{
    TStoredForm form(file, useRegistry, { "Sample1.Number" });
    form.Show();
    form.Sample->SetNumber(4);
    form.Storage->SetStoredValue("First", TVariant(std::string("1")));
    form.Storage->SetStoredValue("Broken", TVariant(std::string("2")));
    // The handler raises while the values are being collected, after "First" has already been
    // added, which makes this a failure partway through.
    form.Storage->GetStoredValues().GetValue("Broken")->OnSave = [](TObject*, TVariant&) {
        throw Exception("cannot save");
    };
    EXPECT_THROW(form.Storage->SaveFormPlacement(), Exception);
    form.Storage->SetActive(false); // closing the form saves nothing more
}
