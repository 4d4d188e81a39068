/*
 * Checks how inline markup in report text is stripped and turned into one style record for each
 * remaining character. ExpandHTMLTags rewrites the string in place and fills the current line of
 * the list with records, whose positions still count the characters of the marked-up source. The
 * table cases feed it a single line; the later tests use NewLine, Wrap and SplitAt to see how
 * records carry over to further lines. SetDefaults comes before expansion, since it supplies the
 * base style.
 */
#include "report/core/text/vez_html_tags.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int BaseSize = 10;
constexpr int SubSize = 7; // 10 / 1.5 = 6.67, rounded
constexpr TColor BaseColor = clBlack;

struct TRecord {
    // One-based position in the source with tags counted: in "a<b>b</b>c" the three letters sit at
    // 1, 5 and 10.
    int TextPos;
    TFontStyles Style;
    TColor Color;
    int Size;
    // 1 for subscript and 0 for superscript, so the shift, not the size, tells the two apart.
    int Shift;
    // True where the style equals that of the character before, or the defaults for the very first
    // one.
    bool NoChange;
};

struct TTagCase {
    const char* Name;
    std::u16string Input;
    bool Enabled;
    std::u16string Text;
    std::vector<TRecord> Records;
};

// count characters at positions 1 to count, all in the base style.
std::vector<TRecord> Unstyled(int count)
{
    std::vector<TRecord> records;
    for (int i = 1; i <= count; ++i)
        records.push_back({ i, 0, BaseColor, BaseSize, 0, true });
    return records;
}

// GoogleTest finds this by argument-dependent lookup. The suite is instantiated without a name
// generator, so this is what shows a case's name in the output.
void PrintTo(const TTagCase& c, std::ostream* os) { *os << c.Name; }

class TagExpansion : public testing::TestWithParam<TTagCase> { };

}

TEST_P(TagExpansion, LeavesTheTextAndRecordsEveryCharactersStyle)
{
    const TTagCase& c = GetParam();
    TvezHTMLTagsList tags;
    tags.SetEnabled(c.Enabled);
    tags.SetDefaults(BaseColor, BaseSize, 0);
    std::u16string text = c.Input;
    tags.ExpandHTMLTags(text);
    EXPECT_EQ(text, c.Text);
    ASSERT_EQ(tags.Count(), 1);
    const TvezHTMLTags& line = tags.GetItems(0);
    ASSERT_EQ(line.Count(), static_cast<int>(c.Records.size()));
    for (int i = 0; i < line.Count(); ++i) {
        const TvezHTMLTag& got = line.GetItems(i);
        const TRecord& want = c.Records[static_cast<size_t>(i)];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(got.TextPos, want.TextPos);
        EXPECT_EQ(got.FontStyle, want.Style);
        EXPECT_EQ(got.FontColor, want.Color);
        EXPECT_EQ(got.FontSize, want.Size);
        EXPECT_EQ(got.ShiftDown, want.Shift);
        EXPECT_EQ(got.NoChange, want.NoChange);
        // Reduced has no column of its own: it must be set exactly when the size differs from the
        // base, as 7 does from 10.
        EXPECT_EQ(got.Reduced, want.Size != BaseSize);
    }
}

// Positions can be counted by hand: in "<sub>2</sup>3" the 2 is at 6, after five characters of
// tag, and the 3 at 13, after six more. A tag that is not understood stays as text and gets
// records like any other characters. Tags that cancel out count as no change: "<b></b>" leaves a
// blank at 8 with NoChange set.
INSTANTIATE_TEST_SUITE_P(Table, TagExpansion,
    testing::Values(
        TTagCase { "boldInTheMiddle", u"a<b>b</b>c", true, u"abc",
            { { 1, 0, BaseColor, BaseSize, 0, true }, { 5, fsBold, BaseColor, BaseSize, 0, false },
                { 10, 0, BaseColor, BaseSize, 0, false } } },
        TTagCase { "upperCaseTags", u"<B>x</B>", true, u"x", { { 4, fsBold, BaseColor, BaseSize, 0, false } } },
        TTagCase { "unknownTagIsText", u"x<br>y", true, u"x<br>y", Unstyled(6) },
        TTagCase { "colourByName", u"<font color=red>r</font>s", true, u"rs",
            { { 17, 0, clRed, BaseSize, 0, false }, { 25, 0, BaseColor, BaseSize, 0, false } } },
        TTagCase { "quotedNameIsText", u"<font color=\"red\">r", true, u"<font color=\"red\">r",
            Unstyled(19) },
        TTagCase { "colourByNumber", u"<font color=\"#0000FF\">b", true, u"b",
            { { 23, 0, clBlue, BaseSize, 0, false } } },
        TTagCase { "numberIsRedGreenBlue", u"<font color=\"#804020\">c", true, u"c",
            { { 23, 0, RGB(0x80, 0x40, 0x20), BaseSize, 0, false } } },
        TTagCase { "blankBeforeTheValue", u"<FONT COLOR=  lime>g", true, u"g",
            { { 20, 0, clLime, BaseSize, 0, false } } },
        TTagCase { "emptyValueIsText", u"<font color=>e", true, u"<font color=>e",
            Unstyled(14) },
        TTagCase { "unknownNameIsText", u"<font color=pink>", true, u"<font color=pink>",
            Unstyled(17) },
        TTagCase { "subscriptEndedBySupClose", u"<sub>2</sup>3", true, u"23",
            { { 6, 0, BaseColor, SubSize, 1, false }, { 13, 0, BaseColor, BaseSize, 0, false } } },
        TTagCase { "superscriptAfterSubscriptIsANewRun", u"<sub>a<sup>b", true, u"ab",
            { { 6, 0, BaseColor, SubSize, 1, false }, { 12, 0, BaseColor, SubSize, 0, false } } },
        TTagCase { "stylesAddUp", u"<i><u><strike>s</strike></u></i>t", true, u"st",
            { { 15, fsItalic | fsUnderline | fsStrikeOut, BaseColor, BaseSize, 0, false },
                { 33, 0, BaseColor, BaseSize, 0, false } } },
        TTagCase { "onlyTagsBecomeOneBlank", u"<b></b>", true, u" ", { { 8, 0, BaseColor, BaseSize, 0, true } } },
        TTagCase { "tagsOffDrawnAsWritten", u"<b>x</b>", false, u"<b>x</b>",
            Unstyled(8) },
        TTagCase { "lessThanAtTheEnd", u"a<", true, u"a<", Unstyled(2) }));

TEST(TagExpansion, ANumberThatIsNotHexadecimalIsAConversionError)
{
    // The first number has digits that are not hexadecimal, the second needs 33 bits. An unknown
    // colour name, by contrast, is left as text without an error.
    for (std::u16string text : { u"<font color=\"#GG0000\">x", u"<font color=\"#123456789\">x" }) {
        TvezHTMLTagsList tags;
        tags.SetDefaults(BaseColor, BaseSize, 0);
        EXPECT_THROW(tags.ExpandHTMLTags(text), EConvertError);
    }
}

TEST(TagExpansion, PositionsRunOnAcrossLines)
{
    // Each line's end counts two characters of the source text.
    TvezHTMLTagsList tags;
    tags.SetDefaults(BaseColor, BaseSize, 0);
    std::u16string first = u"<b>ab";
    tags.ExpandHTMLTags(first);
    tags.SetSourcePos(tags.GetSourcePos() + 2);
    tags.NewLine();
    std::u16string second = u"c</b>d";
    tags.ExpandHTMLTags(second);
    ASSERT_EQ(tags.Count(), 2);
    // "<b>ab" takes positions 1 to 5 and the line end 6 and 7, so c is at 8; "</b>" fills 9 to 12
    // and d is at 13.
    EXPECT_EQ(tags.GetItems(1).GetItems(0).TextPos, 8);
    EXPECT_TRUE(tags.GetItems(1).GetItems(0).NoChange) << "still bold, as the line before ended";
    EXPECT_EQ(tags.GetItems(1).GetItems(1).TextPos, 13);
    EXPECT_FALSE(tags.GetItems(1).GetItems(1).NoChange);
}

TEST(TagWrapping, ALineCutAtABlankStartsAtTheBlank)
{
    TvezHTMLTagsList tags;
    tags.SetDefaults(BaseColor, BaseSize, 0);
    std::u16string text = u"ab cd";
    tags.ExpandHTMLTags(text);
    tags.Wrap(3, false);
    ASSERT_EQ(tags.Count(), 2);
    EXPECT_EQ(tags.GetItems(0).Count(), 3);
    ASSERT_EQ(tags.GetItems(1).Count(), 2);
    // The c was read at 4, but its style is unchanged, so its record moves back to the blank at 3;
    // d keeps 5.
    EXPECT_EQ(tags.GetItems(1).GetItems(0).TextPos, 3) << "the blank's position";
    EXPECT_EQ(tags.GetItems(1).GetItems(1).TextPos, 5);
}

TEST(TagWrapping, AChangedStyleKeepsItsOwnPositionAndAHyphenGetsARecord)
{
    TvezHTMLTagsList tags;
    tags.SetDefaults(BaseColor, BaseSize, 0);
    std::u16string text = u"ab <i>cdef";
    tags.ExpandHTMLTags(text);
    tags.Wrap(3, false);
    EXPECT_EQ(tags.GetItems(1).GetItems(0).TextPos, 7) << "the italic c starts the line";
    // Wrap and SplitAt cut the last line, so 2 counts from c: "cdef" becomes "cd" with a hyphen
    // and "ef". SplitAt(1) then parts e from f.
    tags.Wrap(2, true);
    ASSERT_EQ(tags.Count(), 3);
    ASSERT_EQ(tags.GetItems(1).Count(), 3) << "c, d and the hyphen";
    EXPECT_EQ(tags.GetItems(1).GetItems(2).FontStyle, fsItalic);
    EXPECT_EQ(tags.GetItems(2).GetItems(0).TextPos, 9);
    tags.SplitAt(1);
    EXPECT_EQ(tags.GetItems(3).GetItems(0).TextPos, 10) << "a cut inside a word keeps the character's place";
}
