/*
 * Tests the number box with spin arrows: how it reads and writes its text, steps within limits,
 * filters typed characters and corrects the value when focus leaves. A dialog with a second edit
 * and two buttons supplies a place for focus to go and receivers for Enter and Esc, and it records
 * the text at each OnChange. Steps are made by direct UpClick and DownClick calls, by arrow keys
 * or by the mouse on the spin control, and all three end in the same text and OnChange checks.
 * Tests that type first wait until the box really has the focus. Those that expect a decimal comma
 * set the number format first.
 */
#include "widgets/kit_spin_edit.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A dialog with one spin edit and the two buttons Enter and Esc belong to.
class TSpinForm final : public TForm {
public:
    // The kind selects the control at the right edge: an up-down for bkStandard, the diagonal
    // button for bkDiagonal.
    explicit TSpinForm(TSpinButtonKind kind = bkStandard)
        : TForm(nullptr)
    {
        SetBounds(0, 0, 240, 90);
        Spin = new TKitSpinEdit(this);
        Spin->SetName("sPoll");
        Spin->SetParent(this);
        Spin->SetBounds(10, 10, 80, 21);
        Spin->SetButtonKind(kind);
        // Stores the text as it is when OnChange fires, so a test sees both how often it fired and
        // what the box showed.
        Spin->OnChange = [this](TObject*) { Changes.push_back(Spin->GetText()); };
        Other = new TEdit(this);
        Other->SetParent(this);
        Other->SetBounds(100, 10, 80, 21);
        Ok = new TButton(this);
        Ok->SetParent(this);
        Ok->SetBounds(10, 50, 75, 25);
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject*) { ++OkClicks; };
        Cancel = new TButton(this);
        Cancel->SetParent(this);
        Cancel->SetBounds(100, 50, 75, 25);
        Cancel->SetCancel(true);
        Cancel->OnClick = [this](TObject*) { ++CancelClicks; };
    }

    // The poll interval box of the connection settings.
    void MakePoll()
    {
        Spin->SetMinValue(10);
        Spin->SetMaxValue(220);
        Spin->SetIncrement(5);
        Spin->SetValue(55);
        // Setting the value fires OnChange too; clearing here lets a test count just its own
        // changes.
        Changes.clear();
    }

    // Returns false when the focus does not arrive in time. Callers assert on the result, because
    // the checks after it depend on the box having the focus.
    bool ShowAndFocus()
    {
        Show();
        GetWidget()->activateWindow();
        Spin->SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(Spin); });
    }

    TKitSpinEdit* Spin;
    TEdit* Other;
    TButton* Ok;
    TButton* Cancel;
    std::vector<std::string> Changes;
    int OkClicks { 0 };
    int CancelClicks { 0 };
};

// Default format settings, under which the decimal separator is a comma. It must be a named local
// that lives as long as the test, since a temporary would be gone before the first check.
struct TRussianNumbers {
    TFormatSettingsGuard Guard { TFormatSettings {} };
};

}

// The two kinds of spin control exclude each other: one getter returns an object and the other
// null, and changing the kind swaps them.
TEST(KitSpinEdit, StartsAsAnIntegerBoxShowingZero)
{
    TSpinForm form(bkDiagonal);
    TKitSpinEdit& s = *form.Spin;
    EXPECT_EQ(s.GetText(), "0");
    EXPECT_EQ(s.GetValueType(), vtInt);
    EXPECT_EQ(s.GetIncrement(), 1);
    EXPECT_EQ(s.GetDecimal(), 2);
    EXPECT_TRUE(s.GetArrowKeys());
    EXPECT_TRUE(s.GetEditorEnabled());
    ASSERT_NE(s.GetButton(), nullptr);
    EXPECT_EQ(s.GetUpDown(), nullptr);
    EXPECT_EQ(s.GetButton()->GetFocusControl(), &s);
    s.SetButtonKind(bkStandard);
    EXPECT_EQ(s.GetButton(), nullptr);
    ASSERT_NE(s.GetUpDown(), nullptr);
    EXPECT_EQ(s.GetUpDown()->GetWidth(), SpinWidth());
    EXPECT_LE(SpinWidth(), 15);
    // The up-down keeps the spin width whatever it is given.
    s.GetUpDown()->SetWidth(40);
    EXPECT_EQ(s.GetUpDown()->GetWidth(), SpinWidth());
    EXPECT_EQ(s.GetButtonWidth(), SpinWidth());
}

// A step reads the text, adds or subtracts the increment, limits the result and writes it back. So
// "218" gives 223 and then 220, and empty text reads as the minimum 10 and gives 15. For the float
// row, 1.5 - 0.75 = 0.75 is raised to the minimum 1.
TEST(KitSpinEdit, StepsByTheIncrementWithinTheLimits)
{
    TRussianNumbers russian;
    struct Case {
        const char* name;
        TValueType type;
        Extended min, max, increment;
        const char* text;
        bool up;
        const char* expected;
    };
    const Case cases[] = {
        { "poll up", vtInt, 10, 220, 5, "55", true, "60" },
        { "poll down", vtInt, 10, 220, 5, "55", false, "50" },
        { "empty text reads as the minimum", vtInt, 10, 220, 5, "", true, "15" },
        { "typed above the maximum", vtInt, 10, 220, 5, "300", true, "220" },
        { "short of the maximum", vtInt, 10, 220, 5, "218", true, "220" },
        { "at the minimum", vtInt, 10, 220, 5, "10", false, "10" },
        { "no limits", vtInt, 0, 0, 1, "0", false, "-1" },
        { "hexadecimal", vtHex, 0, 0, 1, "FF", true, "100" },
        { "hexadecimal, lower case", vtHex, 0, 0, 1, "ff", false, "FE" },
        { "floating", vtFloat, 0, 10, 0.5, "1,5", true, "2,00" },
        { "floating down to the minimum", vtFloat, 1, 10, 0.75, "1,5", false, "1,00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        // The type goes first, because a change of type rewrites the text and can round the
        // increment.
        s.SetValueType(c.type);
        s.SetMinValue(c.min);
        s.SetMaxValue(c.max);
        s.SetIncrement(c.increment);
        s.SetText(c.text);
        // SetText is part of the preparation, so the flag and the list are reset; what they hold
        // afterwards is due to the step alone.
        s.SetModified(false);
        form.Changes.clear();
        if (c.up)
            s.UpClick(&s);
        else
            s.DownClick(&s);
        EXPECT_EQ(s.GetText(), c.expected);
        // One OnChange for a step that changed the text, none otherwise.
        bool changed = std::string(c.text) != c.expected;
        EXPECT_EQ(form.Changes, changed ? std::vector<std::string> { c.expected } : std::vector<std::string> {});
        EXPECT_EQ(s.GetModified(), changed);
    }
}

// Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2. Hexadecimal
// output is held between 0 and FFFFFFFF, so -1 writes "0". A small negative that rounds to zero
// loses its sign, and NaN writes "0".
TEST(KitSpinEdit, WritesValuesRoundedToEvenAndInItsFormat)
{
    TRussianNumbers russian;
    struct Case {
        TValueType type;
        int decimal;
        Extended value;
        const char* expected;
    };
    const Case cases[] = {
        { vtInt, 2, 2.5, "2" },
        { vtInt, 2, 3.5, "4" },
        { vtInt, 2, -2.5, "-2" },
        { vtInt, 2, 7, "7" },
        { vtHex, 2, 255, "FF" },
        { vtHex, 2, 0, "0" },
        { vtHex, 2, 4294967295.0L, "FFFFFFFF" },
        { vtHex, 2, -1, "0" },
        { vtHex, 2, 1099511627776.0L, "FFFFFFFF" },
        { vtFloat, 2, 1.5, "1,50" },
        { vtFloat, 0, 2.5, "2" },
        { vtFloat, 3, -0.0001, "0,000" },
        { vtFloat, 2, 0.1 + 0.2, "0,30" },
        // Values beyond any integer are held at the largest one, never
        // converted out of range.
        { vtInt, 2, 1e30L, "9223372036854775807" },
        { vtInt, 2, -1e30L, "-9223372036854775808" },
        { vtInt, 2, NAN, "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        s.SetValueType(c.type);
        s.SetDecimal(c.decimal);
        s.SetValue(c.value);
        EXPECT_EQ(s.GetText(), c.expected);
    }
}

// What a hexadecimal box writes it must be able to read, so a value written, read and written
// again gives the same text.
TEST(KitSpinEdit, RegressionAHexadecimalBoxReadsBackEveryValueItWrites)
{
    struct Case {
        Extended value;
        const char* text;
        Extended read;
    };
    // Written values are held to the eight digits the box reads.
    const Case cases[] = {
        { 0, "0", 0 },
        { 255, "FF", 255 },
        { 4294967295.0L, "FFFFFFFF", 4294967295.0L },
        { -1, "0", 0 },
        { 1099511627776.0L, "FFFFFFFF", 4294967295.0L }, // 2^40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        s.SetValueType(vtHex);
        // Limits wide enough to leave -1 and 2^40 alone, so the cut to 0 and FFFFFFFF must come
        // from the hexadecimal format and not from clamping.
        s.SetMinValue(-10);
        s.SetMaxValue(1e15L);
        s.SetValue(c.value);
        EXPECT_EQ(s.GetText(), c.text);
        EXPECT_EQ(s.GetValue(), c.read);
        s.SetValue(s.GetValue());
        EXPECT_EQ(s.GetText(), c.text);
    }
}

// Reading falls back to the minimum but does not clamp: "7" reads as 7 with a minimum of 10.75.
// "2147483648" is one beyond the 32-bit range and counts as no number. AsInteger drops the
// fraction, so -1.5 gives -1, and holds FFFFFFFF at 2147483647.
TEST(KitSpinEdit, ReadsItsTextOrTheMinimumWhenTheTextIsNoNumber)
{
    TRussianNumbers russian;
    struct Case {
        TValueType type;
        const char* text;
        Extended expected;
        int asInteger;
    };
    const Case cases[] = {
        { vtInt, "7", 7, 7 },
        { vtInt, "+7", 7, 7 },
        { vtInt, "-12", -12, -12 },
        { vtInt, "", 10.75L, 10 },
        { vtInt, "-", 10.75L, 10 },
        { vtInt, "1-2", 10.75L, 10 },
        { vtInt, "2147483647", 2147483647, 2147483647 },
        { vtInt, "2147483648", 10.75L, 10 },
        { vtHex, "FF", 255, 255 },
        { vtHex, "ff", 255, 255 },
        { vtHex, "FFFFFFFF", 4294967295.0L, 2147483647 },
        { vtHex, "100000000", 10.75L, 10 },
        { vtHex, "-1", 10.75L, 10 },
        { vtFloat, "1,5", 1.5, 1 },
        { vtFloat, "-1,5", -1.5, -1 },
        { vtFloat, "1E3", 1000, 1000 },
        { vtFloat, "1e400", 10.75L, 10 },
        { vtFloat, "", 10.75L, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        s.SetValueType(c.type);
        // A minimum that no row spells out as text, so a result of 10.75, or 10 for the integer
        // types, shows that the fallback was used.
        s.SetMinValue(10.75L);
        s.SetText(c.text);
        // The integer types read the minimum truncated.
        Extended expected = c.type != vtFloat && c.expected == 10.75L ? 10 : c.expected;
        EXPECT_DOUBLE_EQ(static_cast<double>(s.GetValue()), static_cast<double>(expected));
        EXPECT_EQ(s.GetAsInteger(), c.asInteger);
    }
}

// Equal limits mean no limits, and not just when both are 0: with 5 and 5 the value 7 passes
// unchanged. Both ends of a real range are allowed values.
TEST(KitSpinEdit, ClampsOnlyBetweenDifferentLimits)
{
    TSpinForm form;
    TKitSpinEdit& s = *form.Spin;
    struct Case {
        Extended min, max, value, expected;
    };
    const Case cases[] = {
        { 10, 220, 5, 10 },
        { 10, 220, 10, 10 },
        { 10, 220, 220, 220 },
        { 10, 220, 221, 220 },
        { 0, 0, -5, -5 },
        { 0, 0, 99999, 99999 },
        { 5, 5, 7, 7 },
    };
    for (const Case& c : cases) {
        s.SetMinValue(c.min);
        s.SetMaxValue(c.max);
        EXPECT_EQ(s.CheckValue(c.value), c.expected) << c.min << ".." << c.max << " " << c.value;
    }
    // Writing clamps; AsInteger writes through Value.
    s.SetMinValue(0);
    s.SetMaxValue(255);
    s.SetAsInteger(300);
    EXPECT_EQ(s.GetText(), "255");
}

// Typing may leave the box out of range for a while; the correction comes when focus moves on. A
// value in range is not rewritten, so "015" keeps its leading zero.
TEST(KitSpinEdit, LeavingTheBoxClampsATypedValue)
{
    struct Case {
        const char* name;
        Extended min, max;
        const char* typed;
        const char* afterExit;
    };
    const Case cases[] = {
        { "above the maximum", 10, 220, "300", "220" },
        { "below the minimum", 10, 220, "5", "10" },
        { "in range stays as typed", 10, 220, "015", "015" },
        { "no limits", 0, 0, "99999", "99999" },
        // What is shown is what the program reads from the box.
        { "empty", 10, 220, "", "10" },
        { "a stray sign", 10, 220, "-", "10" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        s.SetMinValue(c.min);
        s.SetMaxValue(c.max);
        ASSERT_TRUE(form.ShowAndFocus());
        s.SelectAll();
        // Typing an empty string would send no key and leave the old text, so the empty case
        // deletes the selection instead.
        if (*c.typed)
            QTest::keyClicks(WidgetOf(s), c.typed);
        else
            QTest::keyClick(WidgetOf(s), Qt::Key_Backspace);
        EXPECT_EQ(s.GetText(), c.typed);
        // Moving the focus is what triggers the correction, so the test waits for it to arrive
        // before reading the text again.
        form.Other->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(form.Other); }));
        EXPECT_EQ(s.GetText(), c.afterExit);
    }
}

// The filter judges characters, not whether the whole text is a number: "-12+3" gets through, and
// the reading side then treats such text as the minimum. For floats it also looks at the text so
// far and refuses a second separator or exponent, whatever the case of the letter.
TEST(KitSpinEdit, RefusesCharactersThatCannotBelongToANumber)
{
    TRussianNumbers russian;
    struct Case {
        const char* name;
        TValueType type;
        const char* start;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { "digits and signs", vtInt, "", "-12+3", "-12+3" },
        { "letters and blanks", vtInt, "", "1a b2.", "12" },
        { "hexadecimal digits", vtHex, "", "fF9g", "fF9" },
        { "one decimal separator", vtFloat, "", "1,5,", "1,5" },
        { "the point is no separator here", vtFloat, "", "1.5", "15" },
        { "one exponent", vtFloat, "", "1E3e", "1E3" },
        { "exponent after a lower-case one", vtFloat, "1e", "E2", "1e2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinForm form;
        TKitSpinEdit& s = *form.Spin;
        s.SetValueType(c.type);
        s.SetText(c.start);
        ASSERT_TRUE(form.ShowAndFocus());
        // Puts the caret behind the starting text, so typed characters are added and do not
        // replace it. From "1e" the E is refused and the 2 accepted, giving "1e2".
        s.SetSelStart(static_cast<int>(s.GetText().size()));
        QTest::keyClicks(WidgetOf(s), c.typed);
        EXPECT_EQ(s.GetText(), c.expected);
    }
}

// Switching the editor off blocks changes by the user's typing, cutting and pasting, but not
// stepping, and it must not swallow the keys that belong to the dialog's buttons.
TEST(KitSpinEdit, WithTheEditorDisabledOnlyEnterAndEscPass)
{
    TSpinForm form;
    TKitSpinEdit& s = *form.Spin;
    s.SetEditorEnabled(false);
    s.SetText("55");
    ASSERT_TRUE(form.ShowAndFocus());
    s.SetSelStart(2);
    QTest::keyClicks(WidgetOf(s), "7");
    QTest::keyClick(WidgetOf(s), Qt::Key_Backspace);
    EXPECT_EQ(s.GetText(), "55");
    EXPECT_FALSE(s.IsValidChar('7'));
    // 8 is the character code of Backspace, and 13 below is that of Enter.
    EXPECT_FALSE(s.IsValidChar(8));
    EXPECT_TRUE(s.IsValidChar(13));
    // Enter reaches the default button, Esc the cancel button, once each.
    QTest::keyClick(WidgetOf(s), Qt::Key_Return);
    QTest::keyClick(WidgetOf(s), Qt::Key_Escape);
    EXPECT_EQ(form.OkClicks, 1);
    EXPECT_EQ(form.CancelClicks, 1);
    // Pasting and cutting are refused too; the arrows still step.
    QApplication::clipboard()->setText("123");
    // With everything selected, a paste that worked would leave "123" and a cut would leave
    // nothing, so an unchanged "55" rules out both.
    s.SelectAll();
    s.PasteFromClipboard();
    s.CutToClipboard();
    EXPECT_EQ(s.GetText(), "55");
    QTest::keyClick(WidgetOf(s), Qt::Key_Up);
    EXPECT_EQ(s.GetText(), "56");
    s.SetEditorEnabled(true);
    s.SelectAll();
    s.PasteFromClipboard();
    EXPECT_EQ(s.GetText(), "123");
}

// A count of 1 also rules out the key being handled twice, once by the box and once by the dialog.
TEST(KitSpinEdit, EnterInAnEditableBoxPressesTheDefaultButtonOnce)
{
    TSpinForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    QTest::keyClick(WidgetOf(form.Spin), Qt::Key_Return);
    EXPECT_EQ(form.OkClicks, 1);
    EXPECT_EQ(form.CancelClicks, 0);
}

// From 55 in steps of 5 the keys give 60, 65 and 60, with one OnChange for each. The key steps
// fire OnTopClick and OnBottomClick as well.
TEST(KitSpinEdit, ArrowKeysStepUnlessSwitchedOff)
{
    TSpinForm form;
    form.MakePoll();
    TKitSpinEdit& s = *form.Spin;
    int tops = 0;
    int bottoms = 0;
    s.OnTopClick = [&](TObject*) { ++tops; };
    s.OnBottomClick = [&](TObject*) { ++bottoms; };
    ASSERT_TRUE(form.ShowAndFocus());
    QTest::keyClick(WidgetOf(s), Qt::Key_Up);
    QTest::keyClick(WidgetOf(s), Qt::Key_Up);
    QTest::keyClick(WidgetOf(s), Qt::Key_Down);
    EXPECT_EQ(s.GetText(), "60");
    EXPECT_EQ(form.Changes, (std::vector<std::string> { "60", "65", "60" }));
    EXPECT_EQ(tops, 2);
    EXPECT_EQ(bottoms, 1);
    s.SetArrowKeys(false);
    QTest::keyClick(WidgetOf(s), Qt::Key_Up);
    EXPECT_EQ(s.GetText(), "60");
}

// A read-only box ignores the step altogether: the text stays and neither OnChange nor OnTopClick
// fires.
TEST(KitSpinEdit, AReadOnlyBoxDoesNotStep)
{
    TSpinForm form;
    form.MakePoll();
    TKitSpinEdit& s = *form.Spin;
    int tops = 0;
    s.OnTopClick = [&](TObject*) { ++tops; };
    s.SetReadOnly(true);
    s.UpClick(&s);
    EXPECT_EQ(s.GetText(), "55");
    EXPECT_TRUE(form.Changes.empty());
    EXPECT_EQ(tops, 0);
}

// OnTopClick runs inside the step, while the box is marked as changing. An exception must clear
// that mark on its way out, and the later SetValue shows that OnChange is still reported.
TEST(KitSpinEdit, AFailingStepLeavesOnChangeWorking)
{
    TSpinForm form;
    form.MakePoll();
    TKitSpinEdit& s = *form.Spin;
    s.OnTopClick = [](TObject*) { throw Exception("stop"); };
    EXPECT_THROW(s.UpClick(&s), Exception);
    EXPECT_FALSE(s.GetChanging());
    s.SetValue(70);
    EXPECT_EQ(form.Changes.back(), "70");
}

// The value travels through the text at each change of type: 254.6 is shown with one decimal,
// becomes 255 or "FF" in hexadecimal, and stays 255 afterwards because the fraction is gone.
TEST(KitSpinEdit, ValueTypeRewritesTheTextAndRoundsTheIncrement)
{
    TRussianNumbers russian;
    TSpinForm form;
    TKitSpinEdit& s = *form.Spin;
    s.SetValueType(vtFloat);
    s.SetIncrement(0.4);
    s.SetValue(254.6);
    EXPECT_EQ(s.GetText(), "254,60");
    s.SetDecimal(1);
    EXPECT_EQ(s.GetText(), "254,6");
    s.SetValueType(vtHex);
    EXPECT_EQ(s.GetText(), "FF");
    // 0.4 rounds to 0, which would step nowhere: the step becomes 1.
    EXPECT_EQ(s.GetIncrement(), 1);
    s.SetValueType(vtInt);
    EXPECT_EQ(s.GetText(), "255");
}

// Uses the mouse on the up-down: a press steps at once, moves the focus into the box and repeats
// until the release. The first step takes 55 to 60.
TEST(KitSpinEdit, UpDownArrowsStepFocusAndRepeatWhileHeld)
{
    TSpinForm form;
    form.MakePoll();
    TKitSpinEdit& s = *form.Spin;
    form.Show();
    form.Other->SetFocus();
    TKitUpDown* ud = s.GetUpDown();
    ASSERT_NE(ud, nullptr);
    // At the right edge of the box, as high as it.
    EXPECT_EQ(ud->GetLeft() + ud->GetWidth(), s.GetWidth());
    EXPECT_EQ(ud->GetHeight(), s.GetHeight());
    QTest::mousePress(WidgetOf(ud), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(s.GetText(), "60");
    // The up-down's own position stays at 0: the value lives in the text of the box, so the arrows
    // have no range of their own to run out of.
    EXPECT_EQ(ud->GetPosition(), 0);
    EXPECT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(s); }));
    // 75 needs four steps from 55, and the press made just one of them, so the others must come
    // from the repeat.
    ASSERT_TRUE(PumpUntil([&] { return s.GetAsInteger() >= 75; }));
    QTest::mouseRelease(WidgetOf(ud), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    int released = s.GetAsInteger();
    // The condition is never true, so this runs events for the full waiting time and gives a
    // repeat that failed to stop the chance to show itself.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(s.GetAsInteger(), released);
    QTest::mouseClick(WidgetOf(ud), Qt::LeftButton, Qt::NoModifier, QPoint(3, ud->GetHeight() - 3));
    EXPECT_EQ(s.GetAsInteger(), released - 5);
    // One change per step up and one for the step down: if the release came at 75, that is (75 -
    // 55) / 5 + 1 = 5.
    EXPECT_EQ(form.Changes.size(), static_cast<size_t>((released - 55) / 5 + 1));
}

// A height that is too small is raised to the minimum, which is derived from the font. A larger
// font must therefore leave the box at least as high as its new minimum, with the up-down
// following.
TEST(KitSpinEdit, KeepsAtLeastItsMinimumHeight)
{
    TSpinForm form;
    TKitSpinEdit& s = *form.Spin;
    EXPECT_GT(s.GetMinHeight(), s.GetTextHeight());
    s.SetHeight(5);
    EXPECT_EQ(s.GetHeight(), s.GetMinHeight());
    s.GetFont().SetSize(20);
    EXPECT_GE(s.GetHeight(), s.GetMinHeight());
    EXPECT_EQ(s.GetUpDown()->GetHeight(), s.GetHeight());
}

TEST(KitSpinEdit, EnablingReachesTheSpinControl)
{
    for (TSpinButtonKind kind : { bkStandard, bkDiagonal }) {
        TSpinForm form(kind);
        TKitSpinEdit& s = *form.Spin;
        s.SetEnabled(false);
        // The cast gives both branches the common base type that the conditional expression needs.
        TControl* spin = kind == bkStandard ? static_cast<TControl*>(s.GetUpDown()) : s.GetButton();
        EXPECT_FALSE(spin->GetEnabled());
        s.SetEnabled(true);
        EXPECT_TRUE(spin->GetEnabled());
    }
}

// Grabs boxes of both kinds, one disabled and one with its button held, into a picture file.
TEST(KitSpinEdit, BoxesOfBothKindsToPng)
{
    TRussianNumbers russian;
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 80);
    auto add = [&](TSpinButtonKind kind, int left, int top, const char* text) {
        auto* s = new TKitSpinEdit(&form);
        s->SetParent(&form);
        s->SetBounds(left, top, 120, 21);
        s->SetButtonKind(kind);
        s->SetText(text);
        return s;
    };
    add(bkStandard, 10, 10, "192");
    add(bkDiagonal, 150, 10, "55");
    auto* disabled = add(bkStandard, 10, 45, "168");
    disabled->SetEnabled(false);
    auto* pressed = add(bkDiagonal, 150, 45, "60");
    form.Show();
    // Held during the grab so that the pressed half is in the picture. (3, 3) is in the top half,
    // and the press steps at once from 60 to the 61 checked at the end.
    QTest::mousePress(WidgetOf(pressed->GetButton()), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    std::string file = testing::TempDir() + "kit_spin_edits.png";
    GrabToPng(form, file);
    QTest::mouseRelease(WidgetOf(pressed->GetButton()), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    TBitmap grabbed;
    grabbed.LoadFromFile(file);
    EXPECT_EQ(grabbed.GetWidth(), 300);
    EXPECT_EQ(pressed->GetText(), "61");
}
