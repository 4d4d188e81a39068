/*
 * Drives the numeric edit controls the way a user and a program would: by key presses, focus
 * changes, the clipboard and direct calls. A small form template supplies the edit under test and
 * a second control to move the focus to. The edit has two texts, a plain one for editing and a
 * grouped one painted while it is unfocused, and its value is read back from the editing text, so
 * decimals cut from that text are lost from the value too. Recorded beeps and scripted dialogs
 * stand in for the real ones, so refused input can be counted.
 */
#include "widgets/kit_num_edit.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/forms.h"
#include "tests/support/fake_beep.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The no-break space that separates groups of digits in the expected texts. An ordinary space is
// not treated as that separator.
const std::string Nbsp = "\u00A0";

template <typename TNumEdit>
struct TNumForm {
    // Form has to stay the first member: the initialisers of Edit and Other below use it as their
    // owner, and members are initialised in the order of declaration.
    std::unique_ptr<TForm> Form { std::make_unique<TForm>(nullptr) };
    TNumEdit* Edit { new TNumEdit(Form.get()) };
    TEdit* Other { new TEdit(Form.get()) };
    TNumForm()
    {
        Form->SetBounds(0, 0, 240, 120);
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 150, 21);
        Other->SetParent(Form.get());
        Other->SetBounds(10, 50, 150, 21);
    }
    // Focus arrives through the event loop, so this pumps events until Qt reports the control's
    // widget as focused. It returns false if that does not happen, and callers assert on the
    // result before typing.
    bool Focus(TWinControl& control)
    {
        Form->Show();
        WidgetOf(*Form)->activateWindow();
        control.SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(control); });
    }
    // Sends one key click per character to the Qt widget, so the text passes through key
    // filtering, which SetText would bypass.
    void Type(const char* keys) { QTest::keyClicks(WidgetOf(*Edit), keys); }
};

using TCalcForm = TNumForm<TKitCalcEdit>;

}

TEST(KitNumEdit, BoundsClampTheValue)
{
    struct TCase {
        const char* Name;
        double Min;
        double Max;
        double Given;
        double Kept;
    };
    // A bound of 0 beside a lower maximum or a higher minimum means "not set": with 10 and 0 the
    // value 5 rises to 10, but 1000000 stays. With 0 and 100 both bounds hold, so 150 becomes 100.
    // If the bounds are inverted and neither is 0, as with 10 and 5, the value 7 passes unchanged.
    const TCase cases[] = {
        { "no limits", 0, 0, -123456.5, -123456.5 },
        { "above the maximum", 0, 100, 150, 100 },
        { "below the minimum", 10, 20, 5, 10 },
        { "inside", 10, 20, 15, 15 },
        { "inverted: only the minimum when the maximum is 0", 10, 0, 5, 10 },
        { "inverted: no maximum then", 10, 0, 1000000, 1000000 },
        { "inverted: only the maximum when the minimum is 0", 0, -5, 3, -5 },
        { "inverted: neither bound otherwise", 10, 5, 7, 7 },
    };
    for (const TCase& c : cases) {
        TCalcForm f;
        f.Edit->SetMinValue(c.Min);
        f.Edit->SetMaxValue(c.Max);
        f.Edit->SetValue(c.Given);
        EXPECT_EQ(f.Edit->GetValue(), c.Kept) << c.Name;
        // With false as the second argument the check returns the clamped value; with true it
        // raises a range error instead, as a later test shows.
        EXPECT_EQ(f.Edit->CheckValue(c.Given, false), c.Kept) << c.Name;
    }
}

TEST(KitNumEdit, TypedKeysKeepTheTextANumber)
{
    TRecordedBeeps beeps;
    struct TCase {
        const char* Name;
        double Min;
        double Max;
        const char* Typed;
        const char* Text;
        int Beeps;
    };
    // A refused key is dropped with one beep and typing goes on: "1x2" leaves "12". In "1,234" the
    // 4 would be a third decimal, so the text stops at "1,23".
    const TCase cases[] = {
        { "digits and a separator", 0, 0, "12,5", "12,5", 0 },
        { "a point types the decimal separator", 0, 0, "12.5", "12,5", 0 },
        { "a third decimal is refused", 0, 0, "1,234", "1,23", 1 },
        { "a second separator is refused", 0, 0, "1,2,", "1,2", 1 },
        { "a letter is refused", 0, 0, "1x2", "12", 1 },
        { "a minus without negative values is refused", 0, 100, "-5", "5", 1 },
        { "a minus where negative values may be", -10, 100, "-5", "-5", 0 },
    };
    for (const TCase& c : cases) {
        TCalcForm f;
        f.Edit->SetMinValue(c.Min);
        f.Edit->SetMaxValue(c.Max);
        ASSERT_TRUE(f.Focus(*f.Edit)) << c.Name;
        // Discards whatever was recorded while the focus moved, so the count below belongs to the
        // typed keys alone.
        beeps.Take();
        f.Type(c.Typed);
        EXPECT_EQ(f.Edit->GetText(), c.Text) << c.Name;
        EXPECT_EQ(beeps.Take(), c.Beeps) << c.Name;
    }
    // Without BeepOnError a refused key is dropped quietly.
    TCalcForm f;
    f.Edit->SetBeepOnError(false);
    ASSERT_TRUE(f.Focus(*f.Edit));
    f.Type("1,234");
    EXPECT_EQ(f.Edit->GetText(), "1,23");
    EXPECT_EQ(beeps.Take(), 0);
}

// The value is an Extended from end to end: set, shown in the edit with as
// many decimals as it has, and read back from that text, a value keeps its
// 19th significant digit, which no double holds.
TEST(KitNumEdit, TheNineteenthSignificantDigitSurvivesARoundTripThroughTheEdit)
{
    struct TCase {
        const char* Name;
        uint32_t Decimals;
        Extended Value;
        const char* Text;
    };
    const TCase cases[] = {
        { "eighteen decimals", 18, 1.234567890123456789L, "1,234567890123456789" },
        { "eighteen whole places, one decimal", 1, 123456789012345678.9L, "123456789012345678,9" },
        { "negative with decimals", 9, -1234567890.123456789L, "-1234567890,123456789" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // If a double could hold the value, the round trip would pass even with a double somewhere
        // on the way, so each case must first prove that it needs the wider type.
        ASSERT_NE(static_cast<Extended>(static_cast<double>(c.Value)), c.Value) << "a double holds it";
        TCalcForm f;
        // The decimals must be set before the value. With two decimals 1.234567890123456789 would
        // become the text "1,23" and be read back as 1.23.
        f.Edit->SetDecimalPlaces(c.Decimals);
        f.Edit->SetValue(c.Value);
        EXPECT_EQ(f.Edit->GetText(), c.Text);
        EXPECT_EQ(f.Edit->GetValue(), c.Value);
        // Typed in, the same digits give the same value.
        f.Edit->SetText(c.Text);
        EXPECT_EQ(f.Edit->GetValue(), c.Value);
        // With no display format the text falls back to the general number conversion.
        f.Edit->SetDisplayFormat("");
        EXPECT_EQ(f.Edit->FormatDisplayText(c.Value), FloatToStr(c.Value));
    }
}

TEST(KitNumEdit, DisplayAndEditTexts)
{
    TCalcForm f;
    f.Edit->SetValue(1234567.891);
    std::string shown;
    // Starts on the left so that the check for right alignment proves the call has set it.
    TAlignment alignment = taLeftJustify;
    ASSERT_TRUE(f.Edit->PaintedText(shown, alignment));
    EXPECT_EQ(shown, "1" + Nbsp + "234" + Nbsp + "567,89");
    EXPECT_EQ(alignment, taRightJustify);
    EXPECT_EQ(f.Edit->GetText(), "1234567,89");
    // Reading the value reads the text again (into an Extended).
    EXPECT_EQ(f.Edit->GetValue(), 1234567.89L);
    // The fraction is cut off, not rounded: 1234567.89 would round to 1234568.
    EXPECT_EQ(f.Edit->GetAsInteger(), 1234567);
    // Focused, the edit shows its own text.
    ASSERT_TRUE(f.Focus(*f.Edit));
    EXPECT_TRUE(f.Edit->GetEditFocused());
    EXPECT_FALSE(f.Edit->PaintedText(shown, alignment));

    // A zero value leaves the edit text empty; the display still shows 0.
    f.Edit->SetValue(0);
    EXPECT_EQ(f.Edit->GetText(), "");
    f.Edit->SetZeroEmpty(false);
    EXPECT_EQ(f.Edit->GetText(), "0");
    EXPECT_EQ(f.Edit->FormatDisplayText(0), "0");

    // Text set in code is a number, or an error.
    f.Edit->SetText("2.5");
    EXPECT_EQ(f.Edit->GetValue(), 2.5);
    EXPECT_THROW(f.Edit->SetText("zwei"), EConvertError);
    EXPECT_EQ(f.Edit->GetValue(), 2.5);
    f.Edit->Clear();
    EXPECT_EQ(f.Edit->GetValue(), 0);
    // The division gives infinity, which is refused, and the 0 left by Clear stays in place.
    EXPECT_THROW(f.Edit->SetValue(1.0 / 0.0), ERangeError);
    EXPECT_EQ(f.Edit->GetValue(), 0);

    f.Edit->SetValue(1e12);
    // 1e12 is far above 2147483647, the largest 32-bit integer, so the call raises an error
    // instead of returning a cut value.
    EXPECT_THROW(f.Edit->GetAsInteger(), ERangeError);
    f.Edit->SetAsInteger(-42);
    EXPECT_EQ(f.Edit->GetAsInteger(), -42);

    std::string png = (std::filesystem::temp_directory_path() / "kit_num_edit.png").string();
    f.Edit->SetValue(1234567.891);
    f.Other->SetFocus();
    EXPECT_NO_THROW(GrabToPng(*f.Form, png));
}

TEST(KitNumEdit, TextToValTextNormalises)
{
    TCalcForm f;
    // Outer blanks go, group separators go and a point becomes a comma, but an ordinary space
    // between digits stays. An empty text becomes "0", and a lone minus gets a 0 to follow it.
    const std::pair<std::string, std::string> cases[] = {
        { "", "0" },
        { "  -  ", "-0" },
        { " 1 234,5 ", "1 234,5" },
        { "1" + Nbsp + "234.5", "1234,5" },
        { "1,5", "1,5" },
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(f.Edit->TextToValText(given), expected) << given;
}

TEST(KitNumEdit, LeavingClampsOrRaisesWithCheckOnExit)
{
    TScriptedDialogs dialogs;
    TCalcForm f;
    f.Edit->SetMaxValue(100);
    ASSERT_TRUE(f.Focus(*f.Edit));
    // The typed value may exceed the maximum of 100 while the edit has the focus; it is clamped
    // only on leaving, without a message box.
    f.Type("150");
    f.Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(*f.Other); }));
    EXPECT_EQ(f.Edit->GetValue(), 100);
    EXPECT_EQ(f.Edit->GetText(), "100");
    EXPECT_TRUE(dialogs.Boxes.empty());

    f.Edit->SetCheckOnExit(true);
    ASSERT_TRUE(f.Focus(*f.Edit));
    // The edit still holds "100", so it is all selected for the typed "150" to replace it.
    f.Edit->SelectAll();
    f.Type("150");
    try {
        // Called directly, so that the exception arrives in this try block and the focus stays
        // where it is.
        f.Edit->DoExit();
        ADD_FAILURE() << "no range error";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Значение должно быть в пределах от 0,00 до 100,00");
    }
    // The typed text stays, selected, for the user to correct.
    EXPECT_EQ(f.Edit->GetText(), "150");
    EXPECT_EQ(f.Edit->GetSelLength(), 3);
    EXPECT_TRUE(f.Edit->GetEditFocused());

    // Decimals are stored as given but never formatted beyond twenty (and
    // the platform's number texts stop at eighteen).
    f.Edit->SetDecimalPlaces(4000000000u);
    EXPECT_EQ(f.Edit->GetDecimalPlaces(), 4000000000u);
    try {
        f.Edit->CheckValue(150, true);
        ADD_FAILURE() << "no range error";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Значение должно быть в пределах от 0,000000000000000000 до 100,000000000000000000");
    }
    f.Edit->SetValue(1.25);
    // Decimals are an upper limit, so 1.25 is not padded with zeros.
    EXPECT_EQ(f.Edit->GetText(), "1,25");
}

TEST(KitNumEdit, FormatOnEditingGroupsWhileTyping)
{
    TCalcForm f;
    f.Edit->SetFormatOnEditing(true);
    ASSERT_TRUE(f.Focus(*f.Edit));
    f.Type("1234567");
    EXPECT_EQ(f.Edit->GetText(), "1" + Nbsp + "234" + Nbsp + "567");
    // The caret stands at the end: 7 digits and 2 separators make 9 characters. The separator
    // takes two bytes in UTF-8, so a count in bytes would give 11.
    EXPECT_EQ(f.Edit->GetSelStart(), 9);
    EXPECT_EQ(f.Edit->GetValue(), 1234567);
}

TEST(KitNumEdit, EscapeRestoresTheValueAndPasteKeepsItOnBadText)
{
    TRecordedBeeps beeps;
    TCalcForm f;
    f.Edit->SetValue(42);
    ASSERT_TRUE(f.Focus(*f.Edit));
    f.Type("9");
    // Escape drops the typed 9 and brings back 42, with both digits selected.
    QTest::keyClick(WidgetOf(*f.Edit), Qt::Key_Escape);
    EXPECT_EQ(f.Edit->GetText(), "42");
    EXPECT_EQ(f.Edit->GetSelLength(), 2);

    SetClipboardText("not a number");
    beeps.Take();
    // Everything is selected, so a paste that removed the selection before testing the new text
    // would lose the 42.
    f.Edit->SelectAll();
    f.Edit->PasteFromClipboard();
    EXPECT_EQ(f.Edit->GetText(), "42");
    EXPECT_EQ(f.Edit->GetValue(), 42);
    EXPECT_EQ(beeps.Take(), 1);
    SetClipboardText("7,5");
    f.Edit->SelectAll();
    f.Edit->PasteFromClipboard();
    EXPECT_EQ(f.Edit->GetValue(), 7.5);
}

TEST(KitCurrencyEdit, DisplayFormatQuotesTheWholeSymbol)
{
    struct TCase {
        const char* Name;
        std::string Symbol;
        int Format;
        int Decimals;
        std::string Expected;
        double Value;
        std::string Shown;
    };
    // Each format has a positive and a negative section, the second with a leading minus. The
    // symbol stands in single quotes so that its characters are not read as format codes; an
    // apostrophe inside it closes the quotes, is written in double quotes and opens them again. An
    // empty symbol leaves no quotes and no blank. The value 0.25 with one decimal shows as 0,3, so
    // a half is rounded up here.
    const TCase cases[] = {
        { "symbol before", "$", 0, 2, "'$',0.00;-'$',0.00", 1234.5, "$1" + Nbsp + "234,50" },
        { "symbol after with a blank", "р.", 3, 2, ",0.00 'р.';-,0.00 'р.'", -1234.5, "-1" + Nbsp + "234,50 р." },
        { "a separator and a quote in the symbol", "a;'b", 1, 0, ",0'a;'\"'\"'b';-,0'a;'\"'\"'b'", 7, "7a;'b" },
        { "no symbol", "", 2, 1, ",0.0;-,0.0", 0.25, "0,3" },
    };
    for (const TCase& c : cases) {
        TFormatSettings fs;
        fs.CurrencyString = c.Symbol;
        fs.CurrencyFormat = c.Format;
        fs.CurrencyDecimals = c.Decimals;
        // The settings must be in place before the format is built and the edit is created. The
        // guard lives for one pass of the loop.
        TFormatSettingsGuard guard { fs };
        EXPECT_EQ(CurrencyDisplayFormat(), c.Expected) << c.Name;
        TNumForm<TCurrencyEdit> f;
        EXPECT_EQ(f.Edit->GetButtonWidth(), 0) << c.Name;
        // No display format was assigned, so the edit reports that it has none to store.
        EXPECT_FALSE(f.Edit->DisplayFormatStored()) << c.Name;
        f.Edit->SetValue(c.Value);
        EXPECT_EQ(f.Edit->FormatDisplayText(c.Value), c.Shown) << c.Name;
    }
    TNumForm<TCurrencyEdit> f;
    f.Edit->SetValue(-98765.4);
    f.Form->Show();
    std::string png = (std::filesystem::temp_directory_path() / "kit_currency_edit.png").string();
    EXPECT_NO_THROW(GrabToPng(*f.Form, png));
}
