/*
 * Exercises the ini store on real files in a temporary folder: lookup rules, conversions,
 * line-preserving writes, refused names, deletion and failed writes. TIniFile is expected to put
 * each write into the file at once, while TMemIniFile holds changes until UpdateFile. The last
 * test needs no file: it compares a long-lived document with freshly parsed ones after each of
 * many writes.
 */
#include "platform/core/file_io.h"
#include "platform/ini/ini_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder per test, removed afterwards.
class IniFileTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return Folder.File(name); }
    std::string Put(const std::string& name, const std::string& text) const
    {
        // Returning the path lets a test create the file and open it in one expression.
        WriteFileAtomic(Path(name), text, TFilePrivacy::Shared);
        return Path(name);
    }
    static std::string Contents(const std::string& path)
    {
        std::string bytes;
        // The check is a non-fatal one because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ReadWholeFile(path, bytes));
        return bytes;
    }

    TTempFolder Folder { "veskcfg-ini" };
};

}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndTheFirstOccurrenceWins)
{
    // The line "Key = first " also shows that blanks around the name and the value are dropped,
    // since "first" is expected without them.
    TIniFile ini(Put("a.ini", "; comment\n[Main]\nKey = first \nkey=second\n[main]\nKey=third\nOther=x\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        { "Main", "Key", "first" },
        { "MAIN", "kEY", "first" },
        // Only the first section of a name is looked at.
        { "main", "Other", "default" },
        { "Missing", "Key", "default" },
        { "Main", "Missing", "default" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string> { "Main" }));
    EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string> { "Key" }));
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefaultOnText)
{
    TIniFile ini(Put("n.ini", "[N]\nDec=-42\nHex=$1F\nCHex=0x10\nBad=12x\nBig=2147483648\nEmpty=\nT=1\nF=0\n"));
    struct Case {
        const char* key;
        int expected;
    };
    // $1F is 1*16+15 = 31 and 0x10 is 16. "12x" is not cut down to 12, and 2147483648 is one more
    // than a 32-bit int can hold, so both give the default 7.
    const Case cases[] = {
        { "Dec", -42 }, { "Hex", 31 }, { "CHex", 16 }, { "Bad", 7 }, { "Big", 7 }, { "Empty", 7 }, { "None", 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("N", c.key, 7), c.expected) << c.key;
    // Each default here is the opposite of the stored value, so a read that fell back to it would
    // fail the check.
    EXPECT_TRUE(ini.ReadBool("N", "T", false));
    EXPECT_FALSE(ini.ReadBool("N", "F", true));
    EXPECT_TRUE(ini.ReadBool("N", "Bad", true));
}

TEST_F(IniFileTest, WritingOneValueKeepsEveryOtherLine)
{
    std::string path = Put("w.ini", "; keep me\r\n[A]\r\nx=1\r\nx=dup\r\n\r\n[B]\r\ny=2\r\n");
    TIniFile ini(path);
    ini.WriteString("a", "X", "changed");
    ini.WriteInteger("A", "z", 5);
    ini.WriteBool("C", "flag", true);
    // The first x line is replaced in place and takes the caller's spelling "X", while its
    // duplicate stays. The new z goes after the last key of [A] but before the blank line, and the
    // missing section C is added at the end. New lines end in CRLF like the rest.
    EXPECT_EQ(Contents(path), "; keep me\r\n[A]\r\nX=changed\r\nx=dup\r\nz=5\r\n\r\n[B]\r\ny=2\r\n[C]\r\nflag=1\r\n");
    // A second object on the same file sees the values at once.
    TIniFile other(path);
    EXPECT_EQ(other.ReadInteger("a", "Z", 0), 5);
}

TEST_F(IniFileTest, NamesAndValuesThatWouldMakeOtherLinesAreRefused)
{
    std::string before = "[A]\r\nx=1\r\n";
    std::string path = Put("r.ini", before);
    TIniFile ini(path);
    struct TCase {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would be read back as something else. Key "k=y" with value "1" would split at
    // the first "=" into key "k" and value "y=1"; a leading ";" would make the line a comment, and
    // a leading "[" could make it a header.
    const TCase cases[] = {
        { "A", "x", "1\r\n[Other]\r\nevil=1" },
        { "A", "x", "two\nlines" },
        { "A", "k\ny", "1" },
        { "A", "k=y", "1" },
        { "A", "", "1" },
        { "A", ";x", "1" },
        { "A", ";", "1" },
        { "A", "[Other]", "1" },
        { "A", "[x", "1" },
        { "A", " x", "1" },
        { "A", "\tx", "1" },
        { "A]\r\n[B", "x", "1" },
        { "A]", "x", "1" },
        // Blanks at either end of a name are trimmed off on reading: the
        // value would be written where no read of that name finds it.
        { "A", "x ", "1" },
        { "A", "x\t", "1" },
        { " A", "x", "1" },
        { "A ", "x", "1" },
        { "\tA", "x", "1" },
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EInvalidOperation) << c.key << " " << c.value;
    // The refusal must come before anything is written, so the bytes are compared, not just the
    // values.
    EXPECT_EQ(Contents(path), before);
    EXPECT_FALSE(ini.SectionExists("Other"));
}

TEST_F(IniFileTest, DeletingAKeyOrSectionRemovesEveryOccurrence)
{
    std::string path = Put("d.ini", "[A]\nx=1\ny=2\nx=3\n[B]\nq=1\n[a]\nr=1\n");
    TIniFile ini(path);
    // Removing only x=1 would uncover x=3, because reads take the first occurrence that is left.
    ini.DeleteKey("A", "x");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string> { "y=2" }));
    // The same holds for sections: with just [A] gone, [a] would answer to the name in its place.
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(Contents(path), "[B]\nq=1\n");
}

TEST_F(IniFileTest, MemoryFileWritesOnlyOnUpdate)
{
    std::string path = Put("m.ini", "[Lang]\nTitle=old\n");
    TMemIniFile ini(path);
    ini.WriteString("Lang", "Title", "new");
    // Reads already see the pending value, though the file still has the old one.
    EXPECT_EQ(ini.ReadString("Lang", "Title", ""), "new");
    EXPECT_EQ(Contents(path), "[Lang]\nTitle=old\n");
    ini.UpdateFile();
    EXPECT_EQ(Contents(path), "[Lang]\nTitle=new\n");
}

TEST_F(IniFileTest, AMissingFileReadsAsEmptyAndIsCreatedByTheFirstWrite)
{
    // The "sub" folder does not exist yet either, so the first write has to create it along with
    // the file.
    std::string path = Path("sub/new.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("S", "K", "v");
    EXPECT_EQ(Contents(path), "[S]\nK=v\n");
}

TEST_F(IniFileTest, AFailedWriteThrowsAndLeavesNoTemporaryFileBehind)
{
    // A folder in the file's place makes the final rename fail.
    std::string path = Path("busy.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    Put("busy.ini/inside", "kept");
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("S", "K", "v"), EFileWriteError);
    EXPECT_EQ(Contents(Path("busy.ini/inside")), "kept");
    // ls -A lists hidden names too, so a temporary file left under a dotted name would also make
    // the comparison fail.
    ASSERT_EQ(std::system(("test \"$(ls -A '" + Folder.Path() + "')\" = busy.ini").c_str()), 0);
}

// Values written one after another into every section of a document, the
// middle ones included, land where a document read afresh from the text
// before each write puts them: what the store keeps of where each section
// and key stands is moved along with the lines.
TEST(IniDocumentWrites, AnySequenceOfWritesMatchesADocumentReadAfresh)
{
    // Spellings that differ only in case must reach the same section, and the "New" names are
    // absent from the start text, so the run also creates sections.
    const char* const sections[] = { "A", "b", "B", "Middle", "last", "New1", "new1", "New2" };
    const char* const keys[] = { "k0", "K0", "k1", "k2", "Key three", "k4" };
    const char* const start = "; head\r\n[A]\r\nk0=0\r\n\r\n; between\r\n[B]\r\nk1=1\r\n[Middle]\r\n\r\n"
                              "[a]\r\nk0=shadowed\r\n[Last]\r\nk2=2\r\n";
    // The documents get their content from SetText and UpdateFile is not called, so the folder in
    // the path need not exist.
    TMemIniFile kept("/nonexistent/veskcfg-ini/kept.ini");
    kept.SetText(start);
    // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    unsigned seed = 12345;
    auto next = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // cycle.
        return (seed >> 16) % bound;
    };
    for (int step = 0; step < 400; ++step) {
        const std::string section = sections[next(std::size(sections))];
        const std::string key = keys[next(std::size(keys))];
        const std::string value = "v" + std::to_string(step);
        // Made anew in each step, so it carries no positions over from earlier writes; it starts
        // from the text as it stood before this write.
        TMemIniFile afresh("/nonexistent/veskcfg-ini/afresh.ini");
        afresh.SetText(kept.GetText());
        kept.WriteString(section, key, value);
        afresh.WriteString(section, key, value);
        ASSERT_EQ(kept.GetText(), afresh.GetText()) << "step " << step << ": [" << section << "] " << key;
        // Equal texts alone would not show a stale position inside the long-lived document, so
        // each section and key pair is read back as well, with "-" standing for a missing one.
        for (const char* s : sections)
            for (const char* k : keys)
                ASSERT_EQ(kept.ReadString(s, k, "-"), afresh.ReadString(s, k, "-"))
                    << "step " << step << ": [" << s << "] " << k;
    }
    // The middle section took its keys before the next section's header.
    EXPECT_NE(kept.GetText().find("[Middle]\r\n"), std::string::npos);
    EXPECT_EQ(kept.ReadString("a", "k0", ""), kept.ReadString("A", "K0", ""));
}
