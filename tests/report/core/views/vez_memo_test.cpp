/*
 * Takes text objects through the steps of a report build and checks the text, size and colour that
 * come out. BeforePrint, GetData and AfterPrint run in that order: GetData turns bracketed
 * expressions or a data field into printed text, and AfterPrint puts an expression's template
 * back. The test report answers expressions from its Values table, keyed by the expression text,
 * so a test fills that table before it prints. Drawing then fills in page macros, fits the width
 * and applies highlights. The layout object is shared through the report, so measurements are read
 * after the call that prepared it.
 */
#include "report/core/model/vez_memo.h"

#include "platform/core/date_time.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/text/unicode.h"
#include "report/core/text/vez_utils.h"

#include "tests/report/core/views/view_pixels.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The page gives the memos a parent, and the memo classes need a registration of their own besides
// the common one.
class Memos : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestReportClasses();
        vezRegisterMemoClasses();
        FPage = new TTestReportPage(&FReport);
        FPage->SetName("Page1");
    }

    TvezMemoView* Memo(const std::u16string& text, Extended left = 0, Extended top = 0, Extended width = 200,
        Extended height = 20)
    {
        auto* memo = new TvezMemoView(FPage);
        memo->CreateUniqueName();
        memo->SetBounds(left, top, width, height);
        memo->SetText(text);
        return memo;
    }

    // One build step of the object: its text as printed, then the
    // template's back.
    std::u16string Printed(TvezCustomMemoView& memo)
    {
        memo.BeforePrint();
        memo.GetData();
        // The text has to be taken here, as AfterPrint replaces it with the template.
        std::u16string text = memo.GetText();
        memo.AfterPrint();
        return text;
    }

    TTestReport FReport;
    TTestReportPage* FPage { nullptr };
};

struct TFormatCase {
    const char* Text;
    TVariant Value;
    const char16_t* Expected;
    bool HideZeros { false };
};

TEST_F(Memos, BracketedExpressionsAreCalculatedAndFormatted)
{
    const TVariant date = VarFromDateTime(EncodeDate(2026, 12, 13));
    // Without a format the decimal separator is a comma, so 2.5 prints as 2,5. HideZeros hides a
    // numeric zero but not the string "0". A value of 1e12 is beyond a 32-bit integer, and %d then
    // gives way to the plain value.
    const TFormatCase cases[] = {
        // The format part picks the kind by its first letter; a numeric
        // one's ",", "-" or "." is the decimal separator and becomes ".".
        { "[X #n%2,2f]", TVariant(1234.5), u"1234,50\r\n" },
        { "[X #n%2.2f]", TVariant(1234.5), u"1234.50\r\n" },
        { "[X #n%2-2f]", TVariant(2.25), u"2-25\r\n" },
        { "[X #n%d]", TVariant(42.0), u"42\r\n" },
        // A float pattern keeps its "," and "."; the last names the
        // decimal separator.
        { "[X #n#,##0.00]", TVariant(1234.5), u"1\u00A0234.50\r\n" },
        { "[X #ddd.mm.yyyy]", date, u"13.12.2026\r\n" },
        { "[X #bNo,Yes]", TVariant(true), u"Yes\r\n" },
        { "[X #bNo,Yes]", TVariant(false), u"No\r\n" },
        // " #" followed by ")" stood inside a call: the whole is calculated.
        { "[Copy('a #b', 1, 3)]", TVariant("a #"), u"a #\r\n" },
        // Nothing after " #": no format.
        { "[X #]", TVariant(2.5), u"2,5\r\n" },
        { "[X #x]", TVariant(2.5), u"2,5\r\n" },
        // A pattern the value does not fit prints the value as it is.
        { "[X #n%d]", TVariant("abc"), u"abc\r\n" },
        { "[X #n%d]", TVariant(1e12), u"1000000000000\r\n" },
        { "[X #n%s]", TVariant(7.5), u"7,5\r\n" },
        { "[X #ddd.mm.yyyy]", TVariant(1e9), u"1000000000\r\n" },
        { "[X #ddd.mm.yyyy]", TVariant("soon"), u"soon\r\n" },
        { "[X]", TVariant(0), u"\r\n", true },
        { "[X]", TVariant(0.0), u"\r\n", true },
        { "[X]", TVariant("0"), u"0\r\n", true },
        { "[X]", TVariant(0.0), u"0\r\n", false },
        { "a [X] b [X #n%1,1f] c", TVariant(3.0), u"a 3 b 3,0 c\r\n" },
    };
    for (const TFormatCase& c : cases) {
        TvezMemoView* memo = Memo(UTF8Decode(c.Text));
        memo->SetHideZeros(c.HideZeros);
        const std::string text = c.Text;
        // Works out the key under which the value is looked up: the text between the brackets, cut
        // at " #". "[X #n%d]" gives "X", while the Copy call has a ")" after its " #" and stays
        // whole.
        const size_t open = text.find('[');
        std::string expression = text.substr(open + 1, text.find(']') - open - 1);
        const size_t mark = expression.find(" #");
        if (mark != std::string::npos && expression.find(')', mark) == std::string::npos)
            expression.resize(mark);
        FReport.Values = { { expression, c.Value } };
        EXPECT_EQ(Printed(*memo), c.Expected) << c.Text;
        EXPECT_EQ(memo->GetText(), UTF8Decode(c.Text) + u"\r\n") << "restored after printing: " << c.Text;
        delete memo;
    }
}

TEST_F(Memos, FormatDataOfTheDisplayFormat)
{
    TvezMemoView* memo = Memo(u"");
    // A reference to the object's own format, so each case changes what FormatData uses next.
    TvezFormat& format = memo->GetDisplayFormat();
    // An empty separator leaves the default comma, which is why #,##0.00 ends in ",50" here, while
    // in the bracketed form the pattern's own point is used.
    struct TCase {
        TvezFormatKind Kind;
        const char* Pattern;
        const char* Separator;
        TVariant Value;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        { TvezFormatKind::fkNumeric, "#,##0.00", "", TVariant(1234.5), u"1\u00A0234,50" },
        { TvezFormatKind::fkNumeric, "%2.2f", ".", TVariant(3.14159), u"3.14" },
        { TvezFormatKind::fkNumeric, "%5d", "", TVariant(12.0), u"   12" },
        // A width beyond the formatter's bound is refused, not allocated.
        { TvezFormatKind::fkNumeric, "%99999999d", "", TVariant(12), u"12" },
        { TvezFormatKind::fkNumeric, "%d", "", TVariant(-1e12), u"-1000000000000" },
        { TvezFormatKind::fkDateTime, "dd.mm.yyyy hh:nn", "", VarFromDateTime(EncodeDateTime(2026, 1, 2, 3, 4, 0, 0)),
          u"02.01.2026 03:04" },
        { TvezFormatKind::fkDateTime, "dd.mm.yyyy", "", TVariant(-700000.0), u"-700000" },
        { TvezFormatKind::fkBoolean, "нет,да", "", TVariant(true), u"да" },
        { TvezFormatKind::fkBoolean, "нет,да", "", TVariant(false), u"нет" },
        { TvezFormatKind::fkText, "%2.2f", "", TVariant(1.5), u"1,5" },
        { TvezFormatKind::fkNumeric, "%2.2f", "", Null(), u"" },
    };
    for (const TCase& c : cases) {
        format.SetKind(c.Kind);
        format.SetFormatStr(c.Pattern);
        format.SetDecimalSeparator(c.Separator);
        EXPECT_EQ(memo->FormatData(c.Value), c.Expected) << c.Pattern;
    }
}

TEST_F(Memos, AFormatThatDoesNotFitLeavesOneErrorLine)
{
    TvezMemoView* memo = Memo(u"[X #n%d]");
    FReport.Values = { { "X", TVariant("abc") } };
    Printed(*memo);
    // The second printing fails in the same way and must not add a second line.
    Printed(*memo);
    ASSERT_EQ(FReport.GetErrors().Count(), 1);
    // Searching backwards from position 0 can match only at the start, so 0 means the line begins
    // with the object's name.
    EXPECT_EQ(FReport.GetErrors().Get(0).rfind(memo->GetName() + ": ", 0), 0u) << FReport.GetErrors().Get(0);
}

TEST_F(Memos, DelimitersDecideWhatIsAnExpression)
{
    FReport.Values = { { "Line", TVariant(7) } };
    // Delimiters holds the opening and the closing mark with a comma between; a string without
    // that comma, or with one half empty, turns expansion off.
    struct TCase {
        const char* Delimiters;
        bool Allow;
        const char16_t* Text;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        { "[,]", true, u"[Line] and [Line]", u"7 and 7\r\n" },
        { "[,]", false, u"[Line] as typed", u"[Line] as typed\r\n" },
        { "<%,%>", true, u"<%Line%> [Line]", u"7 [Line]\r\n" },
        // An empty delimiter would match everywhere: nothing is expanded.
        { "[,", true, u"[Line]", u"[Line]\r\n" },
        { ",]", true, u"[Line]", u"[Line]\r\n" },
        { "[]", true, u"[Line]", u"[Line]\r\n" },
        { "", true, u"[Line]", u"[Line]\r\n" },
        // The expansion ends at an opening delimiter without its pair.
        { "[,]", true, u"[Line] [open [Line]", u"7 [open [Line]\r\n" },
        { "[,]", true, u"[] [Line]", u"[] 7\r\n" },
    };
    for (const TCase& c : cases) {
        TvezMemoView* memo = Memo(c.Text);
        memo->SetExpressionDelimiters(c.Delimiters);
        memo->SetAllowExpressions(c.Allow);
        EXPECT_EQ(Printed(*memo), c.Expected) << c.Delimiters << " " << Utf8Encode(c.Text);
        delete memo;
    }
}

TEST_F(Memos, RepeatedValuesAreSuppressedUntilReset)
{
    TvezMemoView* memo = Memo(u"[City]");
    memo->SetSuppressRepeated(true);
    std::vector<std::u16string> printed;
    for (const char* city : { "Омск", "Омск", "Тула", "Тула" }) {
        FReport.Values = { { "City", TVariant(city) } };
        // The value last printed outlives AfterPrint, so the second Омск is blank, without even a
        // line break. The reset before the fifth printing makes Тула appear again though it has
        // not changed.
        printed.push_back(Printed(*memo));
    }
    memo->ResetSuppress();
    printed.push_back(Printed(*memo));
    EXPECT_EQ(printed, (std::vector<std::u16string> { u"Омск\r\n", u"", u"Тула\r\n", u"", u"Тула\r\n" }));
}

TEST_F(Memos, TheReportGetsTheValueBeforeTheHighlightIsDecided)
{
    TvezMemoView* memo = Memo(u"[Sum]");
    memo->GetHighlight().SetCondition("Value > 100");
    for (double sum : { 50.0, 500.0 }) {
        // The condition is looked up in the same table as the sum, so its result is supplied by
        // hand for both values.
        FReport.Values = { { "Sum", TVariant(sum) }, { "Value > 100", TVariant(sum > 100) } };
        Printed(*memo);
        EXPECT_EQ(VarToStr(FReport.GetLocalValue()), VarToStr(TVariant(sum)));
        EXPECT_EQ(memo->GetHighlight().GetActive(), sum > 100);
    }
}

TEST_F(Memos, PageCountAndCopyNameAreFilledInWhenThePageIsDrawn)
{
    TBitmap page(220, 30);
    TvezMemoView* memo = Memo(u"Стр. [PAGE] из [TOTALPAGES#], [COPYNAME#]");
    FReport.Values = { { "PAGE", TVariant(3) } };
    memo->BeforePrint();
    memo->GetData();
    // A single pass does not know the count yet: the macro stays.
    EXPECT_EQ(memo->GetText(), u"Стр. 3 из [TotalPages#], [CopyName#]\r\n");
    // Drawing needs both: the count replaces [TotalPages#], and copy number 2 selects the variable
    // CopyName2.
    memo->SetMacroTotalPages(12);
    memo->SetMacroCopyNo(2);
    vezGlobalVariables().SetVariable("CopyName2", TVariant("Копия"));
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(memo->GetText(), u"Стр. 3 из 12, Копия\r\n");
    // The variables are global and would be seen by later tests. With this one gone, the copy name
    // below becomes empty.
    vezGlobalVariables().DeleteVariable("CopyName2");

    memo->SetText(u"[copyname#]|[TotalPages#]|[TOTALPAGES]");
    // GetComponentText fills in the form without "#" and leaves the two with it, while Draw does
    // the opposite.
    EXPECT_EQ(memo->GetComponentText(), "[copyname#]|[TotalPages#]|12\r\n");
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(memo->GetText(), u"|12|[TOTALPAGES]\r\n");
    // With expressions off, neither form is touched by either path.
    memo->SetAllowExpressions(false);
    memo->SetText(u"[TOTALPAGES#] [TOTALPAGES]");
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(memo->GetText(), u"[TOTALPAGES#] [TOTALPAGES]\r\n");
    EXPECT_EQ(memo->GetComponentText(), "[TOTALPAGES#] [TOTALPAGES]\r\n");
}

TEST_F(Memos, RotationIsKeptWithinAFullTurn)
{
    TvezMemoView* memo = Memo(u"");
    // Whole turns are taken off and the sign stays: 450 - 360 = 90, -725 + 720 = -5.
    const std::pair<int, int> cases[] = { { 450, 90 }, { -30, -30 }, { 360, 0 }, { -725, -5 }, { 90, 90 } };
    for (auto [set, kept] : cases) {
        memo->SetRotation(set);
        EXPECT_EQ(memo->GetRotation(), kept) << set;
    }
}

TEST_F(Memos, FlowToReceivesExactlyWhatDidNotFitUnexpanded)
{
    TvezMemoView* first = Memo(u"один\r\nдва\r\n[Secret]\r\nчетыре\r\nпять", 0, 0, 200, 40);
    TvezMemoView* next = Memo(u"old", 0, 50, 200, 100);
    first->SetFlowTo(next);
    FReport.Values = { { "Secret", TVariant("[Secret]") } };
    // The steps are called one by one, because the overflow must be looked at before AfterPrint.
    first->BeforePrint();
    first->GetData();
    // The object keeps what its height holds; the rest goes on.
    const TWideStrings& kept = first->GetMemo();
    ASSERT_GE(kept.Count(), 1);
    // Where the cut falls depends on the font, so only the sum is checked: kept lines and passed
    // lines together give the whole text, nothing lost or doubled.
    EXPECT_EQ(kept.GetTextStr() + next->GetText(), u"один\r\nдва\r\n[Secret]\r\nчетыре\r\nпять\r\n");
    // What arrives is finished text; with expressions off, a value that looks like [Secret] is not
    // calculated a second time.
    EXPECT_FALSE(next->GetAllowExpressions());
    next->BeforePrint();
    next->GetData();
    EXPECT_NE(next->GetText().find(u"[Secret]"), std::u16string::npos);
    first->AfterPrint();
    delete next;
    EXPECT_EQ(first->GetFlowTo(), nullptr);
}

TEST_F(Memos, TextsFlowingIntoEachOtherAreFreedInEitherOrder)
{
    // A template may chain two texts both ways; freeing one drops its own
    // link and must still clear the other's.
    for (bool firstGoesFirst : { true, false }) {
        TvezMemoView* first = Memo(u"a");
        TvezMemoView* second = Memo(u"b", 0, 50);
        first->SetFlowTo(second);
        second->SetFlowTo(first);
        TvezMemoView* freed = firstGoesFirst ? first : second;
        TvezMemoView* kept = firstGoesFirst ? second : first;
        delete freed;
        EXPECT_EQ(kept->GetFlowTo(), nullptr) << firstGoesFirst;
        delete kept;
    }
}

TEST_F(Memos, AutoWidthFollowsTheTextAndKeepsTheAlignedEdge)
{
    TBitmap page(400, 40);
    struct TCase {
        TvezHAlign Align;
        Extended Kept; // 0 left edge, 1 right edge, 0.5 centre
    };
    for (const TCase c : { TCase { haLeft, 0 }, TCase { haRight, 1 }, TCase { haCenter, 0.5 } }) {
        TvezMemoView* memo = Memo(u"Довольно длинная строка текста", 100, 0, 50, 20);
        memo->SetAutoWidth(true);
        memo->SetHAlign(c.Align);
        // The point that must not move: for left 100 and width 50 it is 100, 150 or 125.
        const Extended edge = memo->GetLeft() + c.Kept * memo->GetWidth();
        const Extended width = memo->CalcWidth();
        memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
        // The width is the text's, unrounded.
        EXPECT_NEAR(memo->GetWidth(), width, 0.5);
        EXPECT_GT(memo->GetWidth(), 50);
        EXPECT_NEAR(memo->GetLeft() + c.Kept * memo->GetWidth(), edge, 1e-9) << c.Align;
        delete memo;
    }
    // Without a parent there is no one to realign.
    TvezMemoView orphan(nullptr);
    orphan.SetAutoWidth(true);
    orphan.SetText(u"текст");
    orphan.Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_NEAR(orphan.GetWidth(), orphan.CalcWidth(), 0.5);
}

TEST_F(Memos, AHighlightedObjectFillsInItsColourAndGetsItsOwnBack)
{
    TBitmap page(40, 20);
    TvezMemoView* memo = Memo(u"", 5, 5, 20, 10);
    memo->SetColor(clBlue);
    memo->GetHighlight().SetColor(clYellow);
    memo->GetHighlight().SetCondition("Hot");
    FReport.Values = { { "Hot", TVariant(true) } };
    // GetData decides whether the highlight is on, so it must run before Draw.
    memo->GetData();
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(page.GetPixel(10, 10), clYellow);
    // The yellow is lent only for the drawing; the object's own colour is back afterwards.
    EXPECT_EQ(memo->GetColor(), clBlue);
    memo->InitPart();
    memo->DrawPart();
    EXPECT_EQ(memo->GetColor(), clBlue);
    FReport.Values = { { "Hot", TVariant(false) } };
    memo->GetData();
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(page.GetPixel(10, 10), clBlue);
}

TEST_F(Memos, UnderlinesAreDrawnEveryLineStepOnlyWhenItIsAPixel)
{
    TBitmap page(60, 60);
    TvezMemoView* memo = Memo(u"", 0, 0, 50, 50);
    memo->SetUnderlines(true);
    memo->Draw(page.GetCanvas(), 1, 1, 0, 0);
    // Read after drawing, which sets the layout up for this object.
    const Extended step = FReport.GetDrawText().LineHeight();
    std::vector<int> rows;
    // The text is empty, so black in column 20 comes from the underlines.
    for (int y = 0; y < 60; ++y)
        if (page.GetPixel(20, y) == clBlack)
            rows.push_back(y);
    std::vector<int> expected;
    // Steps are added unrounded and each row is rounded on its own; a step of 14.5 would give rows
    // at 14.5, 29 and 43.5 before rounding.
    for (Extended y = (1 - 2 + 1) + step; y < 50; y += step)
        expected.push_back(vezRound(y));
    EXPECT_EQ(rows, expected);
    // Without this, two empty lists would pass as equal.
    ASSERT_FALSE(expected.empty());

    // A step below one device pixel draws none (and ends).
    for (Extended spacing : { Extended(-1000), -step + 2 - Extended(0.5) }) {
        // A step that is zero or negative would never bring a drawing loop to the bottom edge. The
        // second spacing is worked out from the measured step, so that the result stays below a
        // pixel whatever the font.
        TBitmap blank(60, 60);
        memo->SetLineSpacing(spacing);
        memo->Draw(blank.GetCanvas(), 1, 1, 0, 0);
        for (int y = 0; y < 60; ++y)
            EXPECT_NE(blank.GetPixel(20, y), clBlack) << spacing << " " << y;
    }
}

TEST_F(Memos, CalcHeightFollowsLinesGapsAndFrame)
{
    struct TCase {
        int Lines;
        TvezFrameTypes Typ;
        Extended FrameWidth;
        bool Shadow;
    };
    const TCase cases[] = {
        { 1, 0, 1, false },
        { 2, 0, 1, false },
        { 3, 0, 1, false },
        { 1, ftLeft | ftRight | ftTop | ftBottom, 3, false },
        { 2, ftTop, 4, false },
        { 3, ftBottom, 3, true },
    };
    for (const TCase& c : cases) {
        std::u16string text;
        for (int i = 0; i < c.Lines; ++i)
            text += u"строка\r\n";
        TvezMemoView* memo = Memo(text, 0, 0, 200, 10);
        memo->GetFrame().SetTyp(c.Typ);
        memo->GetFrame().SetWidth(c.FrameWidth);
        memo->GetFrame().SetDropShadow(c.Shadow);
        memo->SetGapY(3);
        // Called first, as it prepares the layout whose text height is read below.
        const Extended height = memo->CalcHeight();
        const TvezDrawText& layout = FReport.GetDrawText();
        // The expected share of the frame: width 3 on four sides gives (3 - 1) / 2 + 3 / 2 = 2.5,
        // since left and right add no height. The shadow adds its default width of 4, so the last
        // case comes to 1.5 + 4 = 5.5.
        Extended frame = 0;
        if (c.Typ & ftTop)
            frame += (c.FrameWidth - 1) / 2;
        if (c.Typ & ftBottom)
            frame += c.FrameWidth / 2;
        if (c.Shadow)
            frame += 4;
        EXPECT_EQ(height, vezRound(c.Lines * (layout.TextHeight() + 2) + 2 * 3 + frame)) << c.Lines << " " << c.Typ;
        // The same sum without the lines and unrounded: 6 + 2.5 = 8.5 for the fourth case.
        EXPECT_EQ(memo->AdjustCalcHeight(), 2 * 3 + frame);
        delete memo;
    }
}

TEST_F(Memos, DrawPartKeepsTheLinesThatFitAndHandsOnTheRest)
{
    TvezMemoView* memo = Memo(u"1\r\n2\r\n3\r\n4\r\n5", 0, 0, 100, 40);
    memo->GetFrame().SetTyp(ftTop | ftBottom);
    memo->GetFrame().SetWidth(2);
    memo->InitPart();
    const Extended free = memo->DrawPart();
    const TvezDrawText& layout = FReport.GetDrawText();
    // The text area: inside the frame and gaps, one pixel more than its
    // difference, as the layout counts it.
    const int top = vezRound((2 - 1) / 2.0) + 1;
    const int bottom = 40 - vezRound(2 / 2.0) - 1 + 1;
    EXPECT_EQ(memo->GetTextRect(), Rect(2, top, 100 - 2 + 1, bottom));
    const Extended height = bottom - top + 1;
    // Only whole lines count, so the fraction is cut off: a height of 39 and lines of 15 would
    // give 2 lines and leave 9 free.
    const int fit = static_cast<int>(height / layout.LineHeight());
    // The checks below mean something only if the text is really split, so at least one line must
    // fit and at least one must not.
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, 5);
    std::u16string kept;
    std::u16string rest;
    for (int i = 1; i <= 5; ++i)
        (i <= fit ? kept : rest) += std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\r\n";
    EXPECT_EQ(memo->GetText(), kept);
    EXPECT_EQ(memo->GetPartText(), rest);
    EXPECT_DOUBLE_EQ(free, height - fit * layout.LineHeight());
    EXPECT_FALSE(memo->GetLastParaBreak());
    // The next part starts on a new page with the rest.
    memo->SetBounds(0, 0, 100, 400);
    // No InitPart here: it goes on with the rest held in the part text. That fits into a height of
    // 400, so nothing is left over.
    const Extended all = memo->DrawPart();
    EXPECT_EQ(memo->GetText(), rest);
    EXPECT_EQ(memo->GetPartText(), u"");
    EXPECT_GT(all, 0);
}

TEST_F(Memos, StylesAreLookedUpInTheReport)
{
    TvezStyles styles(&FReport);
    TvezStyleItem* style = styles.Add();
    style->SetName("Title");
    style->SetColor(clYellow);
    style->GetFont().SetSize(20);
    style->GetFrame().SetTyp(ftTop);
    // The report is given a bare pointer to a local object, which is why it is cleared at the end
    // of the test.
    FReport.Styles = &styles;
    TvezMemoView* memo = Memo(u"");
    // Names are matched without regard to case, and the style name is kept as it was typed.
    memo->SetStyle("title");
    EXPECT_EQ(memo->GetStyle(), "title");
    EXPECT_EQ(memo->GetColor(), clYellow);
    EXPECT_EQ(memo->GetFont().GetSize(), 20);
    EXPECT_EQ(memo->GetFrame().GetTyp(), ftTop);
    memo->SetColor(clBlue);
    memo->SetStyle("Missing");
    EXPECT_EQ(memo->GetColor(), clBlue);
    FReport.Styles = nullptr;
}

TEST_F(Memos, ADataBoundFramedCentredObjectKeepsItsTemplate)
{
    auto* source = new TvezUserDataSet(&FReport);
    source->SetName("Events");
    source->GetFields().Add("Sum");
    // The text holds quotes, angle brackets and an ampersand so that the escaping below is
    // exercised.
    TvezMemoView* memo = Memo(u"Итого: \"<5>\" & 'x'\r\nвторая", 10.5, 2.25, 120.75, 18);
    memo->SetName("Memo1");
    memo->SetDataSet(source);
    memo->SetDataField("Sum");
    memo->SetHAlign(haCenter);
    memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    memo->GetFrame().SetWidth(1.5);
    memo->GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
    memo->GetDisplayFormat().SetFormatStr("#,##0.00");
    memo->SetGapX(3.5);
    memo->SetExpressionDelimiters("<%,%>");
    memo->GetHighlight().SetCondition("Value > 0");

    TMemoryStream stream;
    FPage->SaveToStream(stream);
    const std::string xml = stream.Bytes();
    const size_t at = xml.find("<TvezMemoView");
    ASSERT_NE(at, std::string::npos) << xml;
    // The first "/>" ends the element, because a ">" inside a value is written escaped.
    const std::string element = xml.substr(at, xml.find("/>", at) - at);
    // Published order, "." in floats, enumerations by name, the frame's
    // sides as a mask, the text in UTF-8 with its markup escaped.
    EXPECT_EQ(element,
        "<TvezMemoView Name=\"Memo1\" Left=\"10.5\" Top=\"2.25\" Width=\"120.75\" Height=\"18\" DataField=\"Sum\" "
        "DataSet=\"Events\" DataSetName=\"Events\" DisplayFormat.FormatStr=\"#,##0.00\" "
        "DisplayFormat.Kind=\"fkNumeric\" ExpressionDelimiters=\"&#60;%,%&#62;\" Frame.Typ=\"15\" "
        "Frame.Width=\"1.5\" GapX=\"3.5\" HAlign=\"haCenter\" Highlight.Condition=\"Value &#62; 0\" "
        "Highlight.Font.Color=\"255\" Highlight.Font.Height=\"-13\" Highlight.Font.Name=\"Arial\" "
        "Text=\"Итого: &#34;&#60;5&#62;&#34; &#38; 'x'&#13;&#10;вторая\"")
        << xml;

    // A second report with a data set of the same name: the link is stored as a name and must
    // resolve there, not to the first report's object. The data set is made before the page is
    // loaded.
    TTestReport other;
    auto* otherSource = new TvezUserDataSet(&other);
    otherSource->SetName("Events");
    auto* page = new TTestReportPage(&other);
    stream.SetPosition(0);
    page->LoadFromStream(stream);
    auto* copy = dynamic_cast<TvezMemoView*>(page->FindObject("Memo1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), memo->GetText());
    EXPECT_EQ(copy->GetDataSet(), otherSource);
    EXPECT_EQ(copy->GetDataField(), "Sum");
    EXPECT_EQ(copy->GetHAlign(), haCenter);
    EXPECT_EQ(copy->GetFrame().GetTyp(), memo->GetFrame().GetTyp());
    EXPECT_EQ(copy->GetFrame().GetWidth(), 1.5);
    EXPECT_EQ(copy->GetDisplayFormat().GetKind(), TvezFormatKind::fkNumeric);
    EXPECT_EQ(copy->GetDisplayFormat().GetFormatStr(), "#,##0.00");
    EXPECT_EQ(copy->GetGapX(), 3.5);
    EXPECT_EQ(copy->GetExpressionDelimiters(), "<%,%>");
    EXPECT_EQ(copy->GetHighlight().GetCondition(), "Value > 0");
    // These sizes are exact in binary, so they can be compared without a tolerance after going
    // through text.
    EXPECT_EQ(copy->GetLeft(), 10.5);
    EXPECT_EQ(copy->GetTop(), 2.25);
    EXPECT_EQ(copy->GetWidth(), 120.75);
    EXPECT_EQ(copy->GetHeight(), 18);
    TMemoryStream again;
    page->SaveToStream(again);
    EXPECT_NE(again.Bytes().find(element.substr(1)), std::string::npos) << again.Bytes();
}

TEST_F(Memos, DataFieldValuesAreFormattedAndZerosHidden)
{
    auto* source = new TvezUserDataSet(&FReport);
    source->SetName("Events");
    source->GetFields().Add("Sum");
    TVariant value;
    // The handler reads a local variable by reference, so the loop changes the field's value by
    // assigning to it.
    source->OnGetValue = [&](const std::string&, TVariant& v) { v = value; };
    TvezMemoView* memo = Memo(u"ignored");
    memo->SetDataSet(source);
    memo->SetDataField("Sum");
    memo->GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
    memo->GetDisplayFormat().SetFormatStr("%1.2f");
    memo->SetHideZeros(true);
    // A numeric zero leaves the text empty without a line break, while the string "0" is not
    // hidden and goes through the format.
    const std::pair<TVariant, std::u16string> cases[] = {
        { TVariant(12.5), u"12,50\r\n" },
        { TVariant(0), u"" },
        { TVariant("0"), u"0,00\r\n" },
    };
    for (const auto& [v, expected] : cases) {
        value = v;
        memo->BeforePrint();
        memo->GetData();
        EXPECT_EQ(memo->GetText(), expected);
        memo->AfterPrint();
        EXPECT_EQ(memo->GetText(), expected) << "a bound object's text is fetched, not restored";
    }
}

TEST_F(Memos, DeltasCarryTheTextAndMoveTheParagraphBreak)
{
    TvezMemoView* memo = Memo(u"a\r\nb");
    TvezMemoView* twin = Memo(u"");
    memo->SetGapX(5);
    memo->SetRotation(90);
    memo->SetLastParaBreak(true);
    // Diff changes the object: after LastParaBreak is written, the flag moves to FirstParaBreak,
    // so a second call gives a different result. The order of these checks matters.
    EXPECT_EQ(memo->Diff(twin), " GapX=\"5\" u=\"a&#13;&#10;b\" Rotation=\"90\" LastParaBreak=\"1\"");
    EXPECT_TRUE(memo->GetFirstParaBreak());
    EXPECT_FALSE(memo->GetLastParaBreak());
    EXPECT_EQ(memo->Diff(twin), " GapX=\"5\" u=\"a&#13;&#10;b\" Rotation=\"90\" FirstParaBreak=\"1\"");
    memo->SetText(u"");
    memo->SetAutoWidth(true);
    memo->SetWidth(500);
    // The text is written although it equals the twin's, and with AutoWidth on the width of 500 is
    // left out. FirstParaBreak went with the previous call.
    EXPECT_EQ(memo->Diff(twin), " AutoWidth=\"1\" GapX=\"5\" u=\"\" Rotation=\"90\"");
}

}
