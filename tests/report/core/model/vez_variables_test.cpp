/*
 * Checks an ordered list of named variables in which categories are no objects of their own: an
 * item whose name starts with a blank is a header, and the items behind it belong to it up to the
 * next header. Tests fill a list from name and value pairs, change or reload it, and turn it back
 * into one line of text such as "[ A][a1=x]", so order and grouping are compared along with the
 * values. The XML form, the lookup by variant keys and the shared global list are covered as well.
 * Position matters throughout, since moving an item past a header would change its category.
 */
#include "report/core/model/vez_variables.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "report/core/xml/xml_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Name keeps the leading blank of a header, as in " A".
struct TEntry {
    std::string Name;
    std::string Value;
};

// A list of names and string values; "" stands for null.
void Fill(TvezVariables& variables, const std::vector<TEntry>& entries)
{
    // Makes the helper usable again and again on one list, which the table of category cases
    // relies on.
    variables.Clear();
    for (const TEntry& e : entries) {
        TvezVariable* item = variables.Add();
        item->SetName(e.Name);
        if (!e.Value.empty())
            item->SetValue(TVariant(e.Value));
    }
}

// A null value and an empty string both come out as "", so a test that must tell them apart asks
// VarIsNull itself.
std::vector<TEntry> Entries(const TvezVariables& variables)
{
    std::vector<TEntry> entries;
    for (int i = 0; i < variables.GetCount(); ++i) {
        const TvezVariable* item = variables.GetItems(i);
        entries.push_back({ item->GetName(), VarIsNull(item->GetValue()) ? "" : VarToStr(item->GetValue()) });
    }
    return entries;
}

// The equals sign is left out for an empty value: { " A", "" } gives "[ A]" and { "a1", "x" }
// gives "[a1=x]".
std::string Joined(const std::vector<TEntry>& entries)
{
    std::string text;
    for (const TEntry& e : entries)
        text += "[" + e.Name + (e.Value.empty() ? "" : "=" + e.Value) + "]";
    return text;
}

// Bracketed like the entries above, but for plain string lists, so that a list without entries
// gives an empty text.
std::string VariableLines(const TStrings& list)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += "[" + list.Get(i) + "]";
    return text;
}

std::string SavedVariables(const TvezVariables& variables)
{
    TMemoryStream stream;
    variables.SaveToStream(stream);
    return stream.Bytes();
}

void LoadVariablesText(TvezVariables& variables, const std::string& text)
{
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // The loader reads from the current position, which the write has just moved to the end.
    stream.SetPosition(0);
    variables.LoadFromStream(stream);
}

// A category "A" of two variables, one of no category before it and an
// empty category "B" after it.
const std::vector<TEntry> kSample = {
    { "Free", "1" }, { " A", "" }, { "a1", "x" }, { "a2", "y" }, { " B", "" },
};

// Runs one change on a fresh list for each case and compares the complete result, so a change that
// also disturbs a neighbour is noticed.
TEST(Variables, EditingByNameAndCategory)
{
    struct TCase {
        const char* Name;
        std::vector<TEntry> Start;
        std::function<void(TvezVariables&)> Change;
        std::string Expected;
    };
    // Positions in kSample are Free 0, " A" 1, a1 2, a2 3, " B" 4. Adding a3 to "a" finds the
    // header at 1, passes a1 and a2, and stops at the header at 4, so a3 is put in at 4 and " B"
    // moves to 5. The caller gives a category without its blank, whereas SetVariable takes names
    // literally: "A" does not match " A" and a new item is appended. An item with an empty name
    // does not end a category here, neither for adding nor for deleting.
    const std::vector<TCase> cases = {
        { "set an existing one, in any case", kSample, [](TvezVariables& v) { v.SetVariable("A1", TVariant("z")); },
          "[Free=1][ A][a1=z][a2=y][ B]" },
        { "set a new one appends it", kSample, [](TvezVariables& v) { v.SetVariable("New", TVariant("n")); },
          "[Free=1][ A][a1=x][a2=y][ B][New=n]" },
        { "a header is found only with its blank", kSample,
          [](TvezVariables& v) { v.SetVariable("A", TVariant("v")); }, "[Free=1][ A][a1=x][a2=y][ B][A=v]" },
        { "add behind the category's last variable", kSample,
          [](TvezVariables& v) { v.AddVariable("a", "a3", TVariant("w")); }, "[Free=1][ A][a1=x][a2=y][a3=w][ B]" },
        { "add into an empty category at the end", kSample,
          [](TvezVariables& v) { v.AddVariable("B", "b1", TVariant("w")); }, "[Free=1][ A][a1=x][a2=y][ B][b1=w]" },
        { "add into an empty category goes right behind its header",
          { { " A", "" }, { " B", "" } }, [](TvezVariables& v) { v.AddVariable("A", "a1", TVariant("w")); },
          "[ A][a1=w][ B]" },
        { "add into a missing category does nothing", kSample,
          [](TvezVariables& v) { v.AddVariable("C", "c1", TVariant("w")); }, "[Free=1][ A][a1=x][a2=y][ B]" },
        { "an item without a name belongs to its category",
          { { " A", "" }, { "a1", "x" }, { "", "e" }, { " B", "" } },
          [](TvezVariables& v) { v.AddVariable("A", "a2", TVariant("w")); }, "[ A][a1=x][=e][a2=w][ B]" },
        { "delete a variable", kSample, [](TvezVariables& v) { v.DeleteVariable("A2"); },
          "[Free=1][ A][a1=x][ B]" },
        { "delete a missing variable", kSample, [](TvezVariables& v) { v.DeleteVariable("zz"); },
          "[Free=1][ A][a1=x][a2=y][ B]" },
        { "delete a category with its variables", kSample, [](TvezVariables& v) { v.DeleteCategory("A"); },
          "[Free=1][ B]" },
        { "delete a category with an item without a name",
          { { " A", "" }, { "", "e" }, { "a1", "x" }, { " B", "" }, { "b1", "y" } },
          [](TvezVariables& v) { v.DeleteCategory("A"); }, "[ B][b1=y]" },
        { "delete the last category", kSample, [](TvezVariables& v) { v.DeleteCategory("B"); },
          "[Free=1][ A][a1=x][a2=y]" },
        { "delete a missing category", kSample, [](TvezVariables& v) { v.DeleteCategory("C"); },
          "[Free=1][ A][a1=x][a2=y][ B]" },
        { "Cyrillic names compare without regard to case", { { "Итог", "1" } },
          [](TvezVariables& v) { v.SetVariable("ИТОГ", TVariant("2")); }, "[Итог=2]" },
    };
    for (const TCase& c : cases) {
        TvezVariables variables;
        // The list is built anew, so no case depends on the one before it.
        Fill(variables, c.Start);
        c.Change(variables);
        EXPECT_EQ(Joined(Entries(variables)), c.Expected) << c.Name;
    }
}

TEST(Variables, ValuesAndListsByCategory)
{
    TvezVariables variables;
    Fill(variables, kSample);
    EXPECT_EQ(VarToStr(variables.GetVariable("A2")), "y");
    // A missing name gives null and no exception, so the result alone does not tell it from a
    // variable whose value is null.
    EXPECT_TRUE(VarIsNull(variables.GetVariable("missing")));
    // The temporary list lives until the end of the full expression, so the pointer from Add is
    // still good when its value is read.
    EXPECT_TRUE(VarIsNull(TvezVariables().Add()->GetValue()));
    // IndexOf compares the stored name, blank included: " a" finds the header at 1, while "A"
    // finds nothing.
    EXPECT_EQ(variables.IndexOf(" a"), 1);
    EXPECT_EQ(variables.IndexOf("A"), -1);

    struct TCase {
        const char* Name;
        std::vector<TEntry> Start;
        std::string Category;
        std::string Expected;
    };
    // Longer than the 255 characters that a category name may have in the list of categories.
    const std::string longName(300, 'c');
    // An empty category name stands for the items in front of the first header. Unlike adding and
    // deleting, this listing ends at an item without a name, so a2 behind it is not reported.
    const std::vector<TCase> cases = {
        { "a category's variables", kSample, "A", "[a1][a2]" },
        { "no category: those before the first header", kSample, "", "[Free]" },
        { "an empty category", kSample, "B", "" },
        { "a missing category", kSample, "C", "" },
        { "stops at an item without a name", { { " A", "" }, { "a1", "x" }, { "", "" }, { "a2", "y" } }, "A",
          "[a1]" },
    };
    for (const TCase& c : cases) {
        Fill(variables, c.Start);
        TStringList list;
        // Must be gone afterwards, also when the category is empty or missing.
        list.Add("stale");
        variables.GetVariablesList(c.Category, list);
        EXPECT_EQ(VariableLines(list), c.Expected) << c.Name;
    }

    // Only the three names with a leading blank are categories; a1 has to be skipped.
    Fill(variables, { { " A", "" }, { "a1", "" }, { " " + longName, "" }, { " Б", "" } });
    TStringList categories;
    categories.Add("kept");
    // With false the list is added to, so "kept" stays in front. The names come without their
    // blank, and the one of 300 letters is cut to 255.
    variables.GetCategoriesList(categories, false);
    EXPECT_EQ(VariableLines(categories), "[kept][A][" + std::string(255, 'c') + "][Б]");
    Fill(variables, { { "x", "1" }, { "y", "2" } });
    // Without the second argument the list is emptied first. No name here starts with a blank, so
    // nothing takes the place of the old entries.
    variables.GetCategoriesList(categories);
    EXPECT_EQ(categories.Count(), 0);
}

TEST(Variables, FileHoldsOneItemPerVariableAndReadsBack)
{
    TvezVariables variables;
    Fill(variables, { { " Totals", "" }, { "Sum", "[Price] * 2" }, { "Empty", "" }, { "Note", "a<b & \"c\"" } });
    const std::string text = SavedVariables(variables);
    // A null value has no Value attribute at all, and the blank of a header is kept in its name.
    // The characters with a meaning in XML become numeric references, for example "<" is written
    // as &#60;.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<variables>\r\n"
                    "  <item Name=\" Totals\"/>\r\n"
                    "  <item Name=\"Sum\" Value=\"[Price] * 2\"/>\r\n"
                    "  <item Name=\"Empty\"/>\r\n"
                    "  <item Name=\"Note\" Value=\"a&#60;b &#38; &#34;c&#34;\"/>\r\n"
                    "</variables>\r\n");
    TTempFolder folder("veskcfg-vars");
    const std::string file = folder.File("vars.xml");
    variables.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file, 1 << 20), text);
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);

    TvezVariables copy;
    // Loading replaces the list, so this variable must not appear among those read.
    copy.SetVariable("stale", TVariant("1"));
    copy.LoadFromFile(file);
    EXPECT_EQ(Joined(Entries(copy)), Joined(Entries(variables)));
    // The third item had no Value attribute, and it must come back as null, not as an empty
    // string.
    EXPECT_TRUE(VarIsNull(copy.GetItems(2)->GetValue()));
    // Values come back as text.
    Fill(variables, {});
    // The file has no place for a type: the integer 12 is written as its digits and is read as a
    // string.
    variables.SetVariable("Count", TVariant(int32_t { 12 }));
    LoadVariablesText(copy, SavedVariables(variables));
    EXPECT_EQ(copy.GetVariable("Count").GetVarType(), varString);
    EXPECT_EQ(VarToStr(copy.GetVariable("Count")), "12");
}

TEST(Variables, CyrillicValuesAreWindows1251Bytes)
{
    TvezVariables variables;
    variables.SetVariable("Заголовок", TVariant("Отчёт за месяц"));
    const std::string text = SavedVariables(variables);
    // Names and values are UTF-8 in memory, so the expected bytes are converted before the search.
    // Both the name and the value have to be converted when saving.
    EXPECT_NE(text.find("Name=\"" + Utf8ToCp1251("Заголовок") + "\" Value=\"" + Utf8ToCp1251("Отчёт за месяц") + "\""),
              std::string::npos)
        << text;
    TvezVariables copy;
    LoadVariablesText(copy, text);
    // Loading has to turn the bytes back into UTF-8; the lookup with a small first letter works
    // only on properly converted names.
    EXPECT_EQ(VarToStr(copy.GetVariable("заголовок")), "Отчёт за месяц");
}

TEST(Variables, MalformedDocumentKeepsTheListAndAnotherRootLoadsNothing)
{
    TvezVariables variables;
    Fill(variables, kSample);
    // Covers no text at all, a text that breaks off inside a tag, and an end tag that does not fit
    // the open one. The list must come through each of them unchanged.
    for (const char* bad : { "", "<variables><item Name=\"x\"", "<variables></item>", "\xFF\xFE<v/>" }) {
        EXPECT_THROW(LoadVariablesText(variables, bad), TvezInvalidXMLException) << bad;
        EXPECT_EQ(Joined(Entries(variables)), Joined(kSample)) << bad;
    }
    // Well formed, but not a list of variables: the old items are dropped and the item inside the
    // other root is not read.
    LoadVariablesText(variables, "<?xml version=\"1.0\"?><stylesheet><item Name=\"x\"/></stylesheet>");
    EXPECT_EQ(variables.GetCount(), 0);
    // Tag names match in any letter case, while a child that is not an item is passed over, so y
    // does not become a variable.
    LoadVariablesText(variables, "<?xml version=\"1.0\"?><VARIABLES><Item Name=\"x\" Value=\"1\"/><other Name=\"y\"/>"
                        "</VARIABLES>");
    EXPECT_EQ(Joined(Entries(variables)), "[x=1]");
}

TEST(Variables, SavingOverAFileReplacesItWhole)
{
    TTempFolder folder("veskcfg-vars");
    const std::string file = folder.File("vars.xml");
    // Much longer than the new document, so a save that only wrote over the beginning would leave
    // a tail of x behind.
    WriteFileAtomic(file, std::string(5000, 'x'));
    TvezVariables variables;
    Fill(variables, { { "a", "1" } });
    variables.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file, 1 << 20), SavedVariables(variables));
    // Counts what is in the folder after the save: more than one entry would mean that a helper
    // file was left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
    // A folder that does not exist: an error, nothing written.
    EXPECT_THROW(variables.SaveToFile(folder.File("missing/vars.xml")), Exception);
    EXPECT_THROW(variables.LoadFromFile(folder.File("none.xml")), Exception);
    // A file that cannot be opened must not cost the variable already in the list.
    EXPECT_EQ(variables.GetCount(), 1);
}

// A key is turned into its text before it is compared, so the integer 5 and the string "5" reach
// the same entry.
TEST(VariableArray, KeysAreTheTextsOfVariants)
{
    TvezArray array;
    array.SetVariable(TVariant(int32_t { 5 }), TVariant("five"));
    array.SetVariable(TVariant("Key"), TVariant("k"));
    // Same key as "Key" apart from case: the value is replaced and the count stays at 2.
    array.SetVariable(TVariant("KEY"), TVariant("K"));
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetItems(0)->GetName(), "5");
    EXPECT_EQ(VarToStr(array.GetVariable(TVariant("5"))), "five");
    EXPECT_EQ(VarToStr(array.GetVariable(TVariant("key"))), "K");
    EXPECT_EQ(array.IndexOf(TVariant(int32_t { 6 })), -1);
    EXPECT_TRUE(VarIsNull(array.GetVariable(TVariant(int32_t { 6 }))));
}

// Goes through the joined text, so the order and the two headers, which have null values, must be
// copied too.
TEST(Variables, AssignCopiesNameAndValue)
{
    TvezVariables from;
    Fill(from, kSample);
    TvezVariables to;
    to.Assign(&from);
    EXPECT_EQ(Joined(Entries(to)), Joined(kSample));
}

TEST(GlobalVariables, MadeOnFirstUseAndFreedAtShutDown)
{
    TvezVariables& first = vezGlobalVariables();
    first.SetVariable("CopyName", TVariant("x"));
    // Later calls return the same object, so a value set through one reference is seen through the
    // next.
    EXPECT_EQ(&vezGlobalVariables(), &first);
    EXPECT_EQ(VarToStr(vezGlobalVariables().GetVariable("copyname")), "x");
    // The reference taken above must not be used from here on. The next call has to give an empty
    // list, without CopyName.
    vezFreeGlobalVariables();
    EXPECT_EQ(vezGlobalVariables().GetCount(), 0);
    // That call made the list again, so it is freed once more and leaves nothing for other tests.
    vezFreeGlobalVariables();
}

}
