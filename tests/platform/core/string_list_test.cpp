/*
 * Drives a string list through its public calls and compares the lines, indexes and objects that
 * come back. The sorted tests set the order, case and duplicate rules first, then check that
 * adding and lookup follow them and that edits which could break the order throw. The rest cover
 * unsorted edits, name=value lines and the text, comma text and file forms, mostly by writing a
 * list out or reading it in and comparing the result line by line. The helpers below turn a list
 * into a plain vector and build a sorted list with a chosen duplicate rule.
 */
#include "platform/core/string_list.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Copies the lines out by index, so one expectation can compare content, order and count together
// and print both sides when they differ.
std::vector<std::string> Lines(const TStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

// Both settings are in place while the list is still empty, so the duplicate rule already governs
// the first line a test adds.
TStringList Sorted(TDuplicates duplicates)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(duplicates);
    return list;
}

}

TEST(StringList, SortedListKeepsTheFixedTableOrderWhateverTheCase)
{
    TStringList list;
    list.SetSorted(true);
    for (const char* s : { "яблоко", "Memo2", "ёж", "memo1", "Банан", "АРБУЗ", "band" })
        list.Add(s);
    // Ё comes before А in the fixed table, as in the Cyrillic code page.
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "band", "memo1", "Memo2", "ёж", "АРБУЗ", "Банан", "яблоко" }));

    // Starts at a value no successful lookup gives, so the checks also prove that Find wrote the
    // index.
    int index = -1;
    EXPECT_TRUE(list.Find("MEMO2", index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(list.Find("БАНАН", index));
    EXPECT_EQ(index, 5);
    // A miss still reports a position: "memo15" sorts after "memo1" (1) and before "Memo2" (2), so
    // it would go in at 2.
    EXPECT_FALSE(list.Find("memo15", index));
    EXPECT_EQ(index, 2);    // where it would go
    EXPECT_FALSE(list.Find("zzz", index));
    EXPECT_EQ(index, 3);    // Latin before Cyrillic
    // "яя" sorts after "яблоко", the last line, so the insert position equals the count, one past
    // the last valid index.
    EXPECT_FALSE(list.Find("яя", index));
    EXPECT_EQ(index, list.Count());
    EXPECT_EQ(list.IndexOf("Ёж"), 3);
    EXPECT_EQ(list.IndexOf("нет"), -1);
}

TEST(StringList, DuplicatesAreIgnoredAcceptedInFrontOrRefused)
{
    TObject first, second;

    TStringList ignore = Sorted(TDuplicates::dupIgnore);
    EXPECT_EQ(ignore.AddObject("Ошибка", &first), 0);
    // An ignored duplicate returns the index of the line already there; the count and the first
    // object show that nothing was replaced.
    EXPECT_EQ(ignore.AddObject("ОШИБКА", &second), 0);
    EXPECT_EQ(ignore.Count(), 1);
    EXPECT_EQ(ignore.GetObject(0), &first);

    // The line added last stands in front of the equal ones, so a lookup
    // finds it first.
    TStringList accept = Sorted(TDuplicates::dupAccept);
    accept.AddObject("b", nullptr);
    accept.AddObject("x", &first);
    // Before this call "b" is at 0 and "x" at 1. The equal "X" takes index 1 and pushes "x" to 2.
    EXPECT_EQ(accept.AddObject("X", &second), 1);
    int index = -1;
    ASSERT_TRUE(accept.Find("x", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(accept.GetObject(index), &second);
    EXPECT_EQ(accept.Count(), 3);

    TStringList error = Sorted(TDuplicates::dupError);
    error.Add("Memo1");
    // The refused line must leave the list as it was, with the first spelling kept.
    EXPECT_THROW(error.Add("memo1"), EListError);
    EXPECT_EQ(Lines(error), std::vector<std::string> { "Memo1" });
}

TEST(StringList, CaseSensitiveListKeepsBothCases)
{
    TStringList list = Sorted(TDuplicates::dupIgnore);
    // Set before the first Add: if case were disregarded, dupIgnore would drop "ABC" as a repeat
    // of "abc". Under this rule capitals sort first, and "Abc" matches neither line.
    list.SetCaseRule(TCaseRule::Sensitive);
    list.Add("abc");
    list.Add("ABC");
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "ABC", "abc" }));
    EXPECT_EQ(list.IndexOf("Abc"), -1);
}

TEST(StringList, SortingIsStableAndSortedListsRefuseOrderBreakingEdits)
{
    TObject a, b;
    TStringList list;
    list.AddObject("k", &a);
    list.Add("C");
    list.AddObject("K", &b);
    // Switching sorting on orders the lines already present. "k" and "K" are equal without regard
    // to case, so they keep the order they were added in, and each object travels with its line.
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "C", "k", "K" }));
    EXPECT_EQ(list.GetObject(1), &a);

    // These calls place text at a position the caller picks, which a sorted list can't allow; Add
    // finds the position itself.
    EXPECT_THROW(list.Insert(0, "z"), EListError);
    EXPECT_THROW(list.Put(0, "z"), EListError);
    EXPECT_THROW(list.Exchange(0, 1), EListError);
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, IndexesOutOfBoundsRaiseNamingTheIndex)
{
    TStringList list;
    list.Add("one");
    // The calls share one list holding a single line, so 0 is its one valid index. For Insert, 2
    // lies beyond even the position after the last line.
    struct {
        const char* Name;
        std::function<void()> Call;
    } table[] = {
        { "Get", [&] { list.Get(1); } },
        { "Get negative", [&] { list.Get(-1); } },
        { "Delete", [&] { list.Delete(5); } },
        { "Insert past the end", [&] { list.Insert(2, "x"); } },
        { "Objects", [&] { list.PutObject(1, nullptr); } },
        { "Move", [&] { list.Move(0, 1); } },
    };
    for (auto& row : table) {
        try {
            row.Call();
            // Reached when the call returns normally. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << row.Name << " did not raise";
        } catch (const EListError& e) {
            EXPECT_NE(std::string(e.what()).find("List index out of bounds"), std::string::npos) << row.Name;
        }
    }
    EXPECT_EQ(Lines(list), std::vector<std::string> { "one" });
}

TEST(StringList, EditsMoveLinesWithTheirObjects)
{
    TObject a;
    TStringList list;
    list.SetText("one\ntwo\nthree");
    list.PutObject(0, &a);
    // The target index counts in the finished list: "one" leaves 0 and ends at 2, while "two" and
    // "three" move up.
    list.Move(0, 2);
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "two", "three", "one" }));
    EXPECT_EQ(list.IndexOfObject(&a), 2);
    list.Exchange(0, 2);
    EXPECT_EQ(list.Get(0), "one");
    EXPECT_EQ(list.GetObject(0), &a);
    // Put replaces the text alone; the object attached to the line stays.
    list.Put(0, "first");
    EXPECT_EQ(list.GetObject(0), &a);
    list.Delete(1);
    EXPECT_EQ(Lines(list), (std::vector<std::string> { "first", "two" }));
    // The list is its own source here, so the lines to copy must be settled before it grows: 2
    // lines become 4 and the call ends.
    list.AddStrings(list);
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    // The lines cover a normal pair, a line without "=", an empty value, and a value that itself
    // holds "=". The name ends at the first "=", so "key=a=b" gives "a=b".
    list.SetText("Имя=Петров\r\nNoValue\r\nField=\r\nkey=a=b\r\n");
    EXPECT_EQ(list.Names(0), "Имя");
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.Values("ИМЯ"), "Петров");
    EXPECT_EQ(list.Values("KEY"), "a=b");
    EXPECT_EQ(list.Values("NoValue"), "");
    EXPECT_EQ(list.IndexOfName("field"), 2);

    // SetValue rewrites the line of a known name in place, appends a line for a new one, and
    // deletes the line when the value is empty: 4 lines grow to 5, then drop back to 4.
    list.SetValue("key", "c");
    EXPECT_EQ(list.Get(3), "key=c");
    list.SetValue("new", "1");
    EXPECT_EQ(list.Get(4), "new=1");
    list.SetValue("имя", "");
    EXPECT_EQ(list.IndexOfName("Имя"), -1);
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringList, TextSplitsAtEveryLineBreakAndJoinsWithCrLf)
{
    // CR, LF and CR LF each end one line, so "\n\n" leaves an empty line between. A break at the
    // very end adds no further line, which is why "\r\n" is one empty line while empty text is
    // none.
    struct {
        const char* Text;
        std::vector<std::string> Lines;
    } table[] = {
        { "", {} },
        { "a", { "a" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\nb", { "a", "b" } },
        { "a\rb\n\nc", { "a", "b", "", "c" } },
        { "\r\n", { "" } },
        { "begin\r\n\r\nend.", { "begin", "", "end." } },
    };
    for (auto& row : table) {
        TStringList list;
        list.SetText(row.Text);
        EXPECT_EQ(Lines(list), row.Lines) << row.Text;
    }
    TStringList list;
    list.SetText("begin\n\nend.");
    EXPECT_EQ(list.GetText(), "begin\r\n\r\nend.\r\n");
}

TEST(StringList, CommaTextQuotesWhatWouldSplitAndReadsItBack)
{
    // A single empty line is written as a quoted pair to tell it from an empty list; between
    // commas an empty line needs no quotes. Quotes inside a line are doubled.
    struct {
        std::vector<std::string> Lines;
        const char* Comma;
    } table[] = {
        { {}, "" },
        { { "" }, "\"\"" },
        { { "a", "b" }, "a,b" },
        { { "a b", "c,d", "say \"hi\"" }, "\"a b\",\"c,d\",\"say \"\"hi\"\"\"" },
        { { "a", "", "c" }, "a,,c" },
        { { "Иванов", "Пётр" }, "Иванов,Пётр" },
    };
    for (auto& row : table) {
        TStringList list;
        for (auto& s : row.Lines)
            list.Add(s);
        EXPECT_EQ(list.GetCommaText(), row.Comma);
        TStringList back;
        back.SetCommaText(row.Comma);
        EXPECT_EQ(Lines(back), row.Lines) << row.Comma;
    }

    // Forms the writer doesn't produce but the reader takes: blanks separate like commas, blanks
    // around a comma add nothing, a comma at either end adds an empty line, an unclosed quote runs
    // to the end, and text right after a closing quote starts a new line.
    struct {
        const char* Comma;
        std::vector<std::string> Lines;
    } reads[] = {
        { "  a b , c,", { "a", "b", "c", "" } },
        { ",a", { "", "a" } },
        { "\"open quote", { "open quote" } },
        { "\"q\"x", { "q", "x" } },
    };
    for (auto& row : reads) {
        TStringList list;
        list.SetCommaText(row.Comma);
        EXPECT_EQ(Lines(list), row.Lines) << row.Comma;
    }
    TStringList nul;
    // The length is given because a plain literal would stop at the zero byte. That byte separates
    // lines as a blank does.
    nul.SetCommaText(std::string_view("a\0b", 3));
    EXPECT_EQ(Lines(nul), (std::vector<std::string> { "a", "b" }));
}

TEST(StringList, SavedFileReadsBackAndAMissingFileIsNamed)
{
    TTempFolder folder("veskcfg-list");
    std::string path = folder.File("list.txt");

    TStringList list;
    list.SetCommaText("один,два,три");
    list.SaveToFile(path);
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Lines(back), Lines(list));

    try {
        back.LoadFromFile(folder.File("missing.txt"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
    }
    // The failed load has to leave the three lines read earlier untouched.
    EXPECT_EQ(back.Count(), 3);
}
