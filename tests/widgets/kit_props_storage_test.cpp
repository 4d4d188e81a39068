/*
 * Checks the storage that turns published properties of named components into text and back.
 * Entries such as "Sample1.Number" are first resolved to components by UpdateStoredList; the
 * storage then walks the list and reads or writes each value through callbacks, here joined to an
 * ini file or an ini held in memory. Most tests store a value, change it, load it and compare, so
 * that a load which did nothing would be seen.
 */
#include "widgets/kit_props_storage.h"

#include "tests/support/temp_folder.h"
#include "tests/widgets/stored_sample.h"

#include "platform/core/file_io.h"
#include "platform/core/format_settings.h"
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// The entries carry text only; they are tied to components later by UpdateStoredList.
TStringList Entries(const TLines& lines)
{
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // text, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A storage writing to and reading from one ini file, in section "Main".
struct TIniStorage {
    // The callbacks capture this, so the object must stay where it was built and not be copied or
    // moved.
    explicit TIniStorage(const std::string& path)
        : Ini(path)
    {
        Storage.SetSection("Main");
        Storage.OnReadString = [this](const std::string& s, const std::string& i, const std::string& d) {
            return Ini.ReadString(s, i, d);
        };
        Storage.OnWriteString = [this](const std::string& s, const std::string& i, const std::string& v) {
            Ini.WriteString(s, i, v);
        };
        Storage.OnEraseSection = [this](const std::string& s) { Ini.EraseSection(s); };
    }
    // Declared before Storage, so the file outlives the callbacks that use it.
    TIniFile Ini;
    TPropsStorage Storage;
};

// An owner of sample components, as a form owns its controls.
struct TSampleOwner {
    // The sample needs a name: entries find their component by it, among those owned by Owner.
    TSampleOwner()
    {
        Owner.SetName("Form1");
        Sample = new TSampleComponent(&Owner);
        Sample->SetName("Sample1");
    }
    TComponent Owner { nullptr };
    // Freed by Owner, which is its owner in the component sense.
    TSampleComponent* Sample;
};

void Store(TSampleOwner& owner, TIniStorage& ini, const TLines& entries)
{
    TStringList list = Entries(entries);
    // Passing true drops entries whose component is not found and attaches the component to each
    // of the rest. It must come first, as storing works from those attached objects.
    UpdateStoredList(&owner.Owner, &list, true);
    ini.Storage.StoreObjectsProps(&owner.Owner, list);
}

void Load(TSampleOwner& owner, TIniStorage& ini, const TLines& entries)
{
    TStringList list = Entries(entries);
    UpdateStoredList(&owner.Owner, &list, true);
    ini.Storage.LoadObjectsProps(&owner.Owner, list);
}

} // namespace

TEST(KitPropsStorage, AnIntegerIsWrittenUnderComponentUnderscoreProperty)
{
    TTempFolder folder;
    std::string path = folder.File("props.ini");
    TSampleOwner owner;
    owner.Sample->SetNumber(42);
    TIniStorage ini(path);
    Store(owner, ini, { "Sample1.Number" });
    // The dot of the entry becomes an underscore in the key, and the section is the one given to
    // the storage.
    EXPECT_EQ(FileText(path), "[Main]\nSample1_Number=42\n");
    owner.Sample->SetNumber(7);
    Load(owner, ini, { "Sample1.Number" });
    EXPECT_EQ(owner.Sample->GetNumber(), 42);
}

TEST(KitPropsStorage, SetsAreWrittenWithBracketsAndLoadBackExactly)
{
    struct TCase {
        uint32_t Members;
        const char* Text;
    };
    // Bits 0 and 2 stand for ssBold and ssUnderline. The empty set is written as "[]", which keeps
    // it apart from a missing value.
    for (const TCase& c : { TCase { 0, "[]" }, TCase { 0b101, "[ssBold,ssUnderline]" } }) {
        TTempFolder folder;
        TSampleOwner owner;
        owner.Sample->SetStyles(c.Members);
        TIniStorage ini(folder.File("props.ini"));
        Store(owner, ini, { "Sample1.Styles" });
        EXPECT_EQ(ini.Ini.ReadSectionValues("Main"), TLines { std::string("Sample1_Styles=") + c.Text });
        // Shares no bit with either case, so the comparison also shows that loading replaces the
        // set and does not add to it.
        owner.Sample->SetStyles(0b010);
        Load(owner, ini, { "Sample1.Styles" });
        EXPECT_EQ(owner.Sample->GetStyles(), c.Members) << c.Text;
    }
}

TEST(KitPropsStorage, ASetSkipsNamesThatAreNoMembers)
{
    TTempFolder folder;
    TSampleOwner owner;
    TIniStorage ini(folder.File("props.ini"));
    ini.Ini.WriteString("Main", "Sample1_Styles", "[ssItalic, ssNothing] ssUnderline");
    Load(owner, ini, { "Sample1.Styles" });
    // Brackets, commas and spaces only separate names, even after the closing bracket. ssNothing
    // is passed over, leaving ssItalic (bit 1) and ssUnderline (bit 2), that is 0b110.
    EXPECT_EQ(owner.Sample->GetStyles(), 0b110u);
}

TEST(KitPropsStorage, AFloatIsWrittenWithAPointWhateverTheSeparator)
{
    TTempFolder folder;
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ",";
    TFormatSettings point = FormatSettings();
    point.DecimalSeparator = ".";
    TSampleOwner owner;
    TIniStorage ini(folder.File("props.ini"));
    {
        // The values are stored while the comma is the decimal separator, yet must reach the file
        // with a point.
        TFormatSettingsGuard guard(comma);
        owner.Sample->SetAmount(1234.5);
        // The Single nearest to 0.1 is not exactly 0.1; the text must be the short "0.1" and not
        // the digits of its widened value.
        owner.Sample->SetRatio(0.1f);
        owner.Sample->SetPrecise(3.14159L);
        Store(owner, ini, { "Sample1.Amount", "Sample1.Ratio", "Sample1.Precise" });
    }
    EXPECT_EQ(ini.Ini.ReadSectionValues("Main"),
              (TLines { "Sample1_Amount=1234.5", "Sample1_Ratio=0.1", "Sample1_Precise=3.14159" }));
    // The same file has to load under either separator, or settings would be lost when the user's
    // format changes.
    for (const TFormatSettings& settings : { comma, point }) {
        TFormatSettingsGuard guard(settings);
        owner.Sample->SetAmount(0);
        owner.Sample->SetRatio(0);
        Load(owner, ini, { "Sample1.Amount", "Sample1.Ratio" });
        EXPECT_DOUBLE_EQ(owner.Sample->GetAmount(), 1234.5) << settings.DecimalSeparator;
        EXPECT_FLOAT_EQ(owner.Sample->GetRatio(), 0.1f) << settings.DecimalSeparator;
    }
}

TEST(KitPropsStorage, AStringListKeepsItsLinesInItsOwnSection)
{
    TTempFolder folder;
    std::string path = folder.File("props.ini");
    TSampleOwner owner;
    owner.Sample->GetLines()->SetText("one\ntwo\nthree\n");
    TIniStorage ini(path);
    Store(owner, ini, { "Sample1.Lines" });
    // A list has its own section, named after the storage's section and the property. Count tells
    // how many lines to read back, and items are numbered from 0.
    EXPECT_EQ(FileText(path), "[Main.Sample1_Lines]\nCount=3\nItem0=one\nItem1=two\nItem2=three\n");
    owner.Sample->GetLines()->Clear();
    Load(owner, ini, { "Sample1.Lines" });
    // GetText ends each line with CR and LF, whatever line ends were used to set it.
    EXPECT_EQ(owner.Sample->GetLines()->GetText(), "one\r\ntwo\r\nthree\r\n");

    // An empty list erases the old lines and leaves its section empty.
    owner.Sample->GetLines()->Clear();
    // The section is erased before it is written; otherwise Item0 to Item2 of the longer list
    // would remain.
    Store(owner, ini, { "Sample1.Lines" });
    EXPECT_TRUE(ini.Ini.ReadSectionValues("Main.Sample1_Lines").empty());
    EXPECT_EQ(FileText(path).find("Item"), std::string::npos);
}

TEST(KitPropsStorage, ABadCountLeavesTheListAndTheCollectionAsTheyAre)
{
    // Too large, just above the limit, negative, not a number, and empty: none of them may be used
    // as a count.
    for (const char* count : { "2000000000", "100001", "-1", "many", "" }) {
        TTempFolder folder;
        TSampleOwner owner;
        owner.Sample->GetLines()->SetText("kept\n");
        owner.Sample->GetItems()->Add();
        TIniStorage ini(folder.File("props.ini"));
        ini.Ini.WriteString("Main.Sample1_Lines", "Count", count);
        // Would replace "kept" if a bad count were cut to a usable one instead of being refused.
        ini.Ini.WriteString("Main.Sample1_Lines", "Item0", "lost");
        ini.Ini.WriteString("Main", "Sample1_Items.Count", count);
        ini.Ini.WriteString("Main", "Sample1_Number", "5");
        Load(owner, ini, { "Sample1.Lines", "Sample1.Items", "Sample1.Number" });
        EXPECT_EQ(owner.Sample->GetLines()->GetText(), "kept\r\n") << count;
        EXPECT_EQ(owner.Sample->GetItems()->GetCount(), 1) << count;
        EXPECT_EQ(owner.Sample->GetNumber(), 5) << count; // the rest still loads
    }
}

// A damaged settings file of a few bytes may give a list or a collection
// the largest count taken: each item then stands in the store, and the next
// save writes every one back. Each value written searched its whole
// section, so that save took minutes; a store kept in memory, as a form's
// storage keeps it while it saves, now takes them in one pass.
TEST(KitPropsStorage, TheLargestStoredCountLoadsAndStoresBack)
{
    constexpr int Count = TPropsStorage::MaxStoredCount;
    TSampleOwner owner;
    // The values stay in memory. The test never asks for them to be written out, so the folder
    // need not exist.
    TMemIniFile ini("/nonexistent/props.ini");
    // Only the counts are stored and no items, so each line and each collection item has to be
    // made from defaults.
    ini.WriteString("Main.Sample1_Lines", "Count", std::to_string(Count));
    ini.WriteString("Main", "Sample1_Items.Count", std::to_string(Count));
    TPropsStorage storage;
    storage.SetSection("Main");
    // The same wiring as TIniStorage, repeated because that one holds a TIniFile and this test
    // needs the store in memory.
    storage.OnReadString = [&](const std::string& s, const std::string& i, const std::string& d) {
        return ini.ReadString(s, i, d);
    };
    storage.OnWriteString = [&](const std::string& s, const std::string& i, const std::string& v) {
        ini.WriteString(s, i, v);
    };
    storage.OnEraseSection = [&](const std::string& s) { ini.EraseSection(s); };
    TStringList entries = Entries({ "Sample1.Lines", "Sample1.Items" });
    UpdateStoredList(&owner.Owner, &entries, true);
    storage.LoadObjectsProps(&owner.Owner, entries);
    EXPECT_EQ(owner.Sample->GetLines()->Count(), Count);
    EXPECT_EQ(owner.Sample->GetItems()->GetCount(), Count);
    storage.StoreObjectsProps(&owner.Owner, entries);
    // One entry for each line and one more for Count itself.
    EXPECT_EQ(ini.ReadSection("Main.Sample1_Lines").size(), size_t(Count) + 1);
    EXPECT_TRUE(ini.ValueExists("Main.Sample1_Lines", "Item" + std::to_string(Count - 1)));
    EXPECT_EQ(ini.ReadString("Main", "Sample1_Items.Count", ""), std::to_string(Count));
}

TEST(KitPropsStorage, ACollectionKeepsItsItemsInItsOwnSection)
{
    TTempFolder folder;
    TSampleOwner owner;
    for (int i = 0; i < 2; ++i) {
        // Add returns the base item type; the cast relies on this collection creating TSampleItem
        // objects.
        auto* item = static_cast<TSampleItem*>(owner.Sample->GetItems()->Add());
        item->SetTitle("t" + std::to_string(i));
        item->SetWeight(10 + i);
    }
    TIniStorage ini(folder.File("props.ini"));
    Store(owner, ini, { "Sample1.Items" });
    // Unlike a string list, a collection keeps its count in the main section, under a key with a
    // dot, and only the items' properties in a section of their own.
    EXPECT_EQ(ini.Ini.ReadSectionValues("Main"), TLines { "Sample1_Items.Count=2" });
    EXPECT_EQ(ini.Ini.ReadSectionValues("Main.Sample1_Items"),
              (TLines { "Item0_Title=t0", "Item0_Weight=10", "Item1_Title=t1", "Item1_Weight=11" }));
    // Emptied first, so that both items have to be created again from the stored count.
    owner.Sample->GetItems()->Clear();
    Load(owner, ini, { "Sample1.Items" });
    ASSERT_EQ(owner.Sample->GetItems()->GetCount(), 2);
    EXPECT_EQ(static_cast<TSampleItem*>(owner.Sample->GetItems()->GetItem(1))->GetTitle(), "t1");
    EXPECT_EQ(static_cast<TSampleItem*>(owner.Sample->GetItems()->GetItem(1))->GetWeight(), 11);
}

TEST(KitPropsStorage, AnObjectLeadingBackToItselfIsStoredOnce)
{
    TTempFolder folder;
    TSampleOwner owner;
    // The node is its own successor, so following Next without a check would never end.
    owner.Sample->GetNode()->FNext = owner.Sample->GetNode();
    owner.Sample->GetNode()->SetDepth(3);
    TIniStorage ini(folder.File("props.ini"));
    Store(owner, ini, { "Sample1.Node" });
    // The key of a nested property is the path joined without a separator: Node and Depth give
    // NodeDepth. There is no NodeNextDepth, as the node was already visited.
    EXPECT_EQ(ini.Ini.ReadSectionValues("Main"), TLines { "Sample1_NodeDepth=3" });
    owner.Sample->GetNode()->SetDepth(0);
    Load(owner, ini, { "Sample1.Node" });
    EXPECT_EQ(owner.Sample->GetNode()->GetDepth(), 3);
}

TEST(KitPropsStorage, AChainOfObjectsStopsAtEightLevels)
{
    TTempFolder folder;
    TSampleOwner owner;
    // Owns the nodes, since FNext is a plain pointer and frees nothing.
    std::vector<std::unique_ptr<TSampleNode>> chain;
    TSampleNode* last = owner.Sample->GetNode();
    // With the sample's own node the chain has 21 distinct objects, so only the depth limit can
    // stop the walk, not the check for repeats.
    for (int i = 0; i < 20; ++i) {
        chain.push_back(std::make_unique<TSampleNode>());
        last->FNext = chain.back().get();
        last = last->FNext;
    }
    TIniStorage ini(folder.File("props.ini"));
    Store(owner, ini, { "Sample1.Node" });
    TLines values = ini.Ini.ReadSectionValues("Main");
    // One Depth for each level: the first node and the seven reached through Next.
    EXPECT_EQ(values.size(), 8u);
    EXPECT_EQ(values.back(), "Sample1_NodeNextNextNextNextNextNextNextDepth=0");
}

TEST(KitPropsStorage, EveryKindLoadsBackAsStored)
{
    TTempFolder folder;
    TSampleOwner owner;
    // Given the same owner as the sample, because a component reference is stored as a name and
    // looked up again on loading.
    auto* buddy = new TSampleComponent(&owner.Owner);
    buddy->SetName("Buddy1");
    TSampleComponent& s = *owner.Sample;
    s.SetLetter('Q');
    s.SetWideLetter(u'Ж');
    s.SetAlign(saRight);
    s.SetFlag(true);
    s.SetCaption("Привет, мир");
    s.SetData(TVariant(std::string("text")));
    // 2 to the power 40 is 1099511627776, which does not fit in 32 bits and would show any
    // narrowing on the way.
    s.SetBig(int64_t { 1 } << 40);
    s.SetBuddy(buddy);
    TLines entries { "Sample1.Letter", "Sample1.WideLetter", "Sample1.Align", "Sample1.Flag",
                     "Sample1.Caption", "Sample1.Data", "Sample1.Big", "Sample1.Buddy" };
    TIniStorage ini(folder.File("props.ini"));
    Store(owner, ini, entries);
    EXPECT_EQ(ini.Ini.ReadSectionValues("Main"),
              (TLines { "Sample1_Letter=Q", "Sample1_WideLetter=Ж", "Sample1_Align=saRight", "Sample1_Flag=True",
                        "Sample1_Caption=Привет, мир", "Sample1_Data=text", "Sample1_Big=1099511627776",
                        "Sample1_Buddy=Buddy1" }));
    // Each property gets another value, so the checks below can pass only if each one was loaded.
    s.SetLetter('a');
    s.SetWideLetter(u'a');
    s.SetAlign(saLeft);
    s.SetFlag(false);
    s.SetCaption("");
    s.SetData(TVariant(std::string("other")));
    s.SetBig(0);
    s.SetBuddy(nullptr);
    Load(owner, ini, entries);
    EXPECT_EQ(s.GetLetter(), 'Q');
    EXPECT_EQ(s.GetWideLetter(), u'Ж');
    EXPECT_EQ(s.GetAlign(), saRight);
    EXPECT_TRUE(s.GetFlag());
    EXPECT_EQ(s.GetCaption(), "Привет, мир");
    EXPECT_EQ(VarToStr(s.GetData()), "text");
    EXPECT_EQ(s.GetBig(), int64_t { 1 } << 40);
    EXPECT_EQ(s.GetBuddy(), buddy);

    // This text stands for no component and clears the reference, which is set again by the load
    // before.
    ini.Ini.WriteString("Main", "Sample1_Buddy", "(NULL)");
    Load(owner, ini, { "Sample1.Buddy" });
    EXPECT_EQ(s.GetBuddy(), nullptr);
}

TEST(KitPropsStorage, AValueThatDoesNotConvertLeavesThePropertyAndTheRestLoads)
{
    TTempFolder folder;
    TSampleOwner owner;
    owner.Sample->SetNumber(9);
    owner.Sample->SetAmount(2.5);
    owner.Sample->SetAlign(saCenter);
    owner.Sample->SetLetter('z');
    TIniStorage ini(folder.File("props.ini"));
    // Each of these fails in its own way: not a number, beyond the range of a double, no such
    // enumeration name, and no character at all.
    ini.Ini.WriteString("Main", "Sample1_Number", "nine");
    ini.Ini.WriteString("Main", "Sample1_Amount", "1e999");
    ini.Ini.WriteString("Main", "Sample1_Align", "saNowhere");
    ini.Ini.WriteString("Main", "Sample1_Letter", "");
    // Listed last, so it loads only if the failures before it did not end the walk.
    ini.Ini.WriteString("Main", "Sample1_Caption", "loaded");
    Load(owner, ini,
         { "Sample1.Number", "Sample1.Amount", "Sample1.Align", "Sample1.Letter", "Sample1.Caption" });
    EXPECT_EQ(owner.Sample->GetNumber(), 9);
    EXPECT_EQ(owner.Sample->GetAmount(), 2.5);
    EXPECT_EQ(owner.Sample->GetAlign(), saCenter);
    EXPECT_EQ(owner.Sample->GetLetter(), 'z');
    EXPECT_EQ(owner.Sample->GetCaption(), "loaded");
}

TEST(KitPropsStorage, EntriesAreParsedResolvedAndRenamed)
{
    std::string comp;
    std::string prop;
    // Spaces around both parts are trimmed, so a part made only of spaces counts as missing, as in
    // " . " below.
    EXPECT_TRUE(ParseStoredItem(" Edit1 . Text ", comp, prop));
    EXPECT_EQ(comp + "|" + prop, "Edit1|Text");
    for (const char* bad : { "", "Edit1", ".Text", "Edit1.", " . " })
        EXPECT_FALSE(ParseStoredItem(bad, comp, prop)) << bad;
    EXPECT_EQ(CreateStoredItem("A", "B"), "A.B");
    // Without a component name no entry can be formed, so the result is empty and not ".B".
    EXPECT_EQ(CreateStoredItem("", "B"), "");

    TSampleOwner owner;
    // Gone1 names no owned component and "nonsense" has no dot, so both are dropped; the others
    // keep their order.
    TStringList list = Entries({ "Sample1.Number", "Gone1.Number", "nonsense", "Sample1.Caption" });
    UpdateStoredList(&owner.Owner, &list, true);
    ASSERT_EQ(list.GetText(), "Sample1.Number\r\nSample1.Caption\r\n");
    EXPECT_EQ(list.GetObject(0), owner.Sample);
    owner.Sample->SetName("Renamed");
    // The attached component, not the old text, identifies an entry, so its text is rebuilt from
    // the present name. Passing true here would look for "Sample1", which no longer exists.
    UpdateStoredList(&owner.Owner, &list, false);
    EXPECT_EQ(list.GetText(), "Renamed.Number\r\nRenamed.Caption\r\n");
}

TEST(KitPropInfoList, FindsContainsAndIntersects)
{
    TSampleOwner owner;
    TPropInfoList list(owner.Sample);
    // Property names are found whatever their case, and the entry keeps the spelling it was
    // published with.
    ASSERT_NE(list.Find("number"), nullptr);
    EXPECT_EQ(list.Find("number")->Name, "Number");
    EXPECT_EQ(list.Find("Nothing"), nullptr);
    TSampleNode node;
    TPropInfoList nodeList(&node);
    EXPECT_EQ(nodeList.GetCount(), 2);
    EXPECT_FALSE(nodeList.Contains(list.Find("Number")));
    // Keeps only the properties both lists contain. The component and the node share none, so
    // nothing is left.
    list.Intersect(nodeList);
    EXPECT_EQ(list.GetCount(), 0);
    // No object gives an empty list.
    EXPECT_EQ(TPropInfoList(nullptr).GetCount(), 0);
}

// A number a Single property cannot hold would be stored back as an
// infinity that no later load reads: it leaves the property as it was,
// while a number within the range, near its end included, loads.
TEST(KitPropsStorage, ASingleBeyondItsRangeLeavesThePropertyAndStoresBackAsItWas)
{
    // A Single ends near 3.4028e38, so -4e38 and 1e39 lie beyond it and 3.4e38 just inside. Loaded
    // is 1.5 where the stored number must be refused, which is the value the property starts with.
    struct Case {
        const char* Stored;
        float Loaded;
    } cases[] = {
        { "44444444444444000044444444444444440000000", 1.5f },
        { "-4e38", 1.5f },
        { "1e39", 1.5f },
        { "3.4e38", 3.4e38f },
        { "-2.5", -2.5f },
    };
    for (const Case& c : cases) {
        TTempFolder folder;
        TSampleOwner owner;
        owner.Sample->SetRatio(1.5f);
        TIniStorage ini(folder.File("props.ini"));
        ini.Ini.WriteString("Main", "Sample1_Ratio", c.Stored);
        Load(owner, ini, { "Sample1.Ratio" });
        EXPECT_EQ(owner.Sample->GetRatio(), c.Loaded) << c.Stored;
        TIniStorage back(folder.File("back.ini"));
        // Stored to a second file and loaded into a fresh owner: the text written for the property
        // must itself be readable, also for the number near the end of the range.
        Store(owner, back, { "Sample1.Ratio" });
        TSampleOwner again;
        Load(again, back, { "Sample1.Ratio" });
        EXPECT_EQ(again.Sample->GetRatio(), c.Loaded) << c.Stored;
    }
}
