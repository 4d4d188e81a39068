/*
 * Drives the calculator through typed keys, button clicks and the modal dialog, then checks the
 * display text, the state, the memory and the events raised. TypeKeys feeds characters one by one
 * to a panel's CalcKeyPress, while Press finds a button by its kind and clicks it, which is how
 * the memory, OK and Cancel keys are reached. Operands too large to type go in through SetDisplay
 * followed by SetState(csValid). Expected texts use a decimal comma and the Russian error word, so
 * they depend on the format and language in force.
 */
#include "widgets/kit_calculator.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/gui/clipboard.h"
#include "platform/loop/event_loop.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Typed keys in a sequence: "\b" Backspace, "\r" Enter, "\x1b" Esc.
void TypeKeys(TCalculatorPanel& panel, const std::string& keys)
{
    for (char c : keys) {
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a huge
        // char32_t on platforms where char is signed.
        char32_t key = static_cast<unsigned char>(c);
        panel.CalcKeyPress(&panel, key);
    }
}

// Walks the panel's controls in order and returns the first button of the given kind; the
// dynamic_cast skips controls that are not calculator buttons. A null result is a valid answer,
// which the layout test uses to show that the pop-up lacks certain keys.
TCalcButton* ButtonOfKind(TCalculatorPanel& panel, int kind)
{
    for (int i = 0; i < panel.GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TCalcButton*>(panel.GetControl(i)); b && b->GetKind() == kind)
            return b;
    return nullptr;
}

// Clicks the button of the given kind. A missing button fails the test, but ASSERT_NE leaves just
// this helper, so the calling test runs on to its next line.
void Press(TCalculatorPanel& panel, int kind)
{
    TCalcButton* b = ButtonOfKind(panel, kind);
    ASSERT_NE(b, nullptr) << "kind " << kind;
    b->ButtonClick();
}

// One row: the keys typed into a fresh panel, then the text and state expected after the last key.
// In these rows csValid goes with a number still being entered, csFirst with a result or a cleared
// display, and csError with the error word.
struct TKeyCase {
    const char* Keys;
    const char* Display;
    TKitCalcState State;
};

}

TEST(KitCalculator, KeySequencesGiveTheirResults)
{
    // Operators work left to right: 2+3*4 is (2+3)*4 = 20. After + and - the percentage is taken
    // of the left operand, so 200+10% adds 20, while 200*10% is 200*0,1 and 50/10% is 50/0,1. A
    // second = does not repeat the addition. The entry limit of 15 counts the separator but not
    // the minus: 1234567890.123456 stops after ten digits, the comma and four decimals, yet the
    // negated number still gets 15 digits. An error ignores digits, operators, sign and root until
    // C or Esc clears it.
    const TKeyCase cases[] = {
        { "2+3=", "5", csFirst },
        { "2+3==", "5", csFirst },
        { "2+3*4=", "20", csFirst },
        { "10-4\r", "6", csFirst },
        { "7/2=", "3,5", csFirst },
        { "200+10%", "220", csFirst },
        { "200-10%", "180", csFirst },
        { "200*10%", "20", csFirst },
        { "50/10%", "500", csFirst },
        { "10%", "10", csFirst },
        { "1/0=", "Ошибка", csError },
        { "1/0=5+", "Ошибка", csError },
        { "1/0=_Q", "Ошибка", csError },
        { "1/0=c", "0", csFirst },
        { "1/0=\x1b", "0", csFirst },
        { "1/0=C7", "7", csValid },
        { "9q", "3", csFirst },
        { "5_q", "Ошибка", csError },
        { "4r", "0,25", csFirst },
        { "0r", "Ошибка", csError },
        { "5_", "-5", csValid },
        { "5_\b", "0", csValid },
        { "123\b", "12", csValid },
        { "7\b", "0", csValid },
        { "1.5", "1,5", csValid },
        { "1,5,2", "1,52", csValid },
        { ",5", "0,5", csValid },
        { "007", "7", csValid },
        { "12C", "0", csFirst },
        { "1E", "1", csValid },
        { "1234567890123456", "123456789012345", csValid },
        { "1234567890.123456", "1234567890,1234", csValid },
        { "1_234567890123456", "-123456789012345", csValid },
    };
    for (const TKeyCase& c : cases) {
        // A new panel for each row keeps a pending operator or an error from leaking into the next
        // row.
        TCalculatorPanel panel(nullptr, clDialog);
        panel.SetBeepOnError(false);
        TypeKeys(panel, c.Keys);
        EXPECT_EQ(panel.GetDisplayText(), c.Display) << c.Keys;
        EXPECT_EQ(panel.GetState(), c.State) << c.Keys;
    }
}

// Multiplies 1e300 by itself; the product 1e600 is past the largest double, about 1.8e308, and
// must end as an error, not as an infinity. The keys typed afterwards meet a display that holds a
// word instead of a number, so they must be ignored before anything tries to parse it.
TEST(KitCalculator, OverflowShowsErrorAndTheNextKeyDoesNotThrow)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    panel.SetDisplay(1e300);
    // csValid is the state that typed digits leave behind, so the number set from code counts as
    // an entered operand when the operator arrives.
    panel.SetState(csValid);
    TypeKeys(panel, "*");
    panel.SetDisplay(1e300);
    panel.SetState(csValid);
    TypeKeys(panel, "=");
    EXPECT_EQ(panel.GetDisplayText(), "Ошибка");
    EXPECT_NO_THROW(TypeKeys(panel, "5+=r"));
    EXPECT_EQ(panel.GetDisplayText(), "Ошибка");
}

// Follows one memory value through store, add, recall and clear on a single panel, so each step
// builds on the display and memory left by the one before.
TEST(KitCalculator, MemoryKeys)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    TLabel* m = panel.GetMemoryLabel();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCaption(), "");
    TypeKeys(panel, "12");
    Press(panel, cbkMemoryStore);
    EXPECT_EQ(panel.GetMemory(), 12);
    EXPECT_EQ(m->GetCaption(), "M");
    // Storing ends the entry: the 3 typed next starts a new number instead of extending 12 to 123,
    // and M+ then gives 12 + 3 = 15.
    EXPECT_EQ(panel.GetState(), csFirst);
    TypeKeys(panel, "3");
    Press(panel, cbkMemoryPlus);
    EXPECT_EQ(panel.GetMemory(), 15);
    // C resets the display but leaves the memory alone, so the recall still brings back 15.
    TypeKeys(panel, "C");
    Press(panel, cbkMemoryRecall);
    EXPECT_EQ(panel.GetDisplayText(), "15");
    EXPECT_EQ(panel.GetState(), csValid);
    // A recalled number counts as an entered one and can be the left operand straight away: 15 + 1
    // = 16.
    TypeKeys(panel, "+1=");
    EXPECT_EQ(panel.GetDisplayText(), "16");
    // In error only MC acts.
    TypeKeys(panel, "/0=");
    Press(panel, cbkMemoryStore);
    Press(panel, cbkMemoryRecall);
    EXPECT_EQ(panel.GetMemory(), 15);
    EXPECT_EQ(panel.GetDisplayText(), "Ошибка");
    Press(panel, cbkMemoryClear);
    EXPECT_EQ(panel.GetMemory(), 0);
    EXPECT_EQ(m->GetCaption(), "");
}

// 1.5e308 + 1.5e308 is 3e308, more than a double can hold. The sum has to be checked before it is
// stored, since the memory must still hold its old value once the display shows the error.
TEST(KitCalculator, MemoryPlusOverflowIsAnErrorAndKeepsTheMemory)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    panel.SetMemory(1.5e308);
    panel.SetDisplay(1.5e308);
    Press(panel, cbkMemoryPlus);
    EXPECT_EQ(panel.GetDisplayText(), "Ошибка");
    EXPECT_EQ(panel.GetMemory(), 1.5e308);
}

// Recalls a number whose text has an exponent, then edits it. A key that left a half-finished
// exponent would make the display unreadable as a number.
TEST(KitCalculator, ExponentTextsStayReadable)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    panel.SetMemory(1.5e-7);
    Press(panel, cbkMemoryRecall);
    ASSERT_EQ(panel.GetDisplayText(), "1,5E-7");
    ASSERT_EQ(panel.GetState(), csValid);
    // Neither a digit nor a separator is typed onto an exponent.
    TypeKeys(panel, "5.");
    EXPECT_EQ(panel.GetDisplayText(), "1,5E-7");
    // Backspace takes the exponent off whole once its digits are gone.
    TypeKeys(panel, "\b");
    EXPECT_EQ(panel.GetDisplayText(), "1,5");
    EXPECT_DOUBLE_EQ(panel.GetDisplay(), 1.5);
    Press(panel, cbkMemoryRecall);
    TypeKeys(panel, "+1=");
    EXPECT_EQ(panel.GetDisplayText(), "1,00000015");
}

// Precision governs both the typed length and the rounding of results. With 0 two characters can
// still be typed, so 1234 stops at 12; with 4, 2/3 is rounded to 0,6667.
TEST(KitCalculator, PrecisionLimitsTheTypedDigits)
{
    TCalculatorPanel panel(nullptr, clPopup);
    panel.SetBeepOnError(false);
    panel.SetPrecision(0);
    TypeKeys(panel, "1234");
    EXPECT_EQ(panel.GetDisplayText(), "12");
    panel.SetPrecision(4);
    // The leading C drops the 12 left from the first half, so that the 2 starts a new number.
    TypeKeys(panel, "C2/3=");
    EXPECT_EQ(panel.GetDisplayText(), "0,6667");
}

// OnCalcKey gets the key by reference before the panel acts on it: 1 is turned into 7, and 9 is
// set to 0 and so dropped. The last key is typed as a but recorded as A, so letters are
// upper-cased before the handler sees them.
TEST(KitCalculator, CalcKeyEventMayChangeOrDropAKey)
{
    TCalculatorPanel panel(nullptr, clDialog);
    std::vector<char32_t> seen;
    panel.OnCalcKey = [&](TObject*, char32_t& key) {
        seen.push_back(key);
        if (key == U'9')
            key = 0;
        if (key == U'1')
            key = U'7';
    };
    TypeKeys(panel, "19a");
    EXPECT_EQ(panel.GetDisplayText(), "7");
    EXPECT_EQ(seen, (std::vector<char32_t> { U'1', U'9', U'A' }));
}

// The counters run on through the whole test, so each expectation is a total since the start and
// not the count for the latest keys.
TEST(KitCalculator, EventsFire)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    int results = 0, errors = 0, displays = 0, texts = 0;
    panel.OnResult = [&](TObject*) { ++results; };
    panel.OnError = [&](TObject*) { ++errors; };
    panel.OnDisplayChange = [&](TObject*) { ++displays; };
    panel.OnTextChange = [&](TObject*) { ++texts; };
    TypeKeys(panel, "2+3");
    EXPECT_EQ(results, 0);
    EXPECT_EQ(texts, 3);
    TypeKeys(panel, "=");
    EXPECT_EQ(results, 1);
    // Typing digits raises OnTextChange but not OnDisplayChange; the single display change so far
    // comes from the result.
    EXPECT_EQ(displays, 1);
    // Percent and Enter each count as a result even with no operator pending, which takes the
    // total from 1 to 3.
    TypeKeys(panel, "%\r");
    EXPECT_EQ(results, 3);
    TypeKeys(panel, "/0=");
    EXPECT_EQ(errors, 1);
}

// OK writes the number back in its normal form, so a typed 1,50 becomes 1,5. While the display
// shows an error OK raises no event, but Cancel still does.
TEST(KitCalculator, OkAndCancelKeys)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    int oks = 0, cancels = 0;
    panel.OnOk = [&](TObject*) { ++oks; };
    panel.OnCancel = [&](TObject*) { ++cancels; };
    TypeKeys(panel, "1,50");
    Press(panel, cbkOk);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(panel.GetDisplayText(), "1,5");
    TypeKeys(panel, "/0=");
    Press(panel, cbkOk);
    EXPECT_EQ(oks, 1);
    Press(panel, cbkCancel);
    EXPECT_EQ(cancels, 1);
}

// Pins sizes, key positions, captions, glyphs and fonts of both layouts. The dialog has a button
// of every kind from 1 to CalcButtonKinds; the pop-up leaves out the memory, root, percent,
// reciprocal, OK and Cancel keys.
TEST(KitCalculator, LayoutsPlaceTheirKeys)
{
    TCalculatorPanel dialog(nullptr, clDialog);
    TLocCalculator popup(nullptr);
    EXPECT_EQ(dialog.GetWidth(), 240);
    EXPECT_EQ(dialog.GetHeight(), 129);
    EXPECT_EQ(popup.GetWidth(), 98);
    EXPECT_EQ(popup.GetHeight(), 124);
    for (int kind = 1; kind <= CalcButtonKinds; ++kind)
        EXPECT_NE(ButtonOfKind(dialog, kind), nullptr) << kind;
    for (int kind : { cbkSqrt, cbkPercent, cbkReciprocal, cbkMemoryPlus, cbkMemoryStore, cbkMemoryRecall,
             cbkMemoryClear, cbkOk, cbkCancel })
        EXPECT_EQ(ButtonOfKind(popup, kind), nullptr) << kind;
    TCalcButton* equals = ButtonOfKind(popup, cbkResult);
    // Rect takes edges, not a size: this key is 96 - 52 = 44 wide and 119 - 98 = 21 high, and ends
    // 2 pixels short of the pop-up's width of 98.
    EXPECT_EQ(equals->GetBoundsRect(), Rect(52, 98, 96, 119));
    TCalcButton* back = ButtonOfKind(dialog, cbkBack);
    EXPECT_EQ(back->GetBoundsRect(), Rect(145, 6, 189, 28));
    EXPECT_EQ(back->Tag, 20);
    EXPECT_EQ(ButtonOfKind(dialog, cbkMemoryPlus)->Tag, -1);
    EXPECT_EQ(ButtonOfKind(dialog, cbkDecimal)->GetCaption(), ",");
    EXPECT_EQ(ButtonOfKind(popup, cbkSign)->GetCaption(), "±");
    // Glyph keys of the dialog show a picture instead of a caption.
    EXPECT_EQ(ButtonOfKind(dialog, cbkAdd)->GetCaption(), "");
    EXPECT_EQ(ButtonOfKind(dialog, cbkAdd)->GetGlyph().GetWidth(), 14);
    EXPECT_EQ(ButtonOfKind(dialog, cbkOk)->GetGlyph().GetHeight(), 13);
    // Keys keep the panel's font in their own colours.
    EXPECT_EQ(ButtonOfKind(dialog, cbkAdd)->GetFont().GetColor(), clPurple);
    EXPECT_EQ(ButtonOfKind(dialog, cbkSqrt)->GetFont().GetColor(), clNavy);
    EXPECT_EQ(ButtonOfKind(dialog, cbkClear)->GetFont().GetColor(), clMaroon);
    EXPECT_EQ(ButtonOfKind(dialog, 5)->GetFont().GetColor(), clBtnText);
    TFont font;
    // Starting from the dialog's own font changes the size alone, so the checks below can tell
    // whether the keys follow the new size while keeping their colour, the bold style and
    // ParentFont.
    font.Assign(dialog.GetFont());
    font.SetSize(12);
    dialog.SetFont(font);
    EXPECT_EQ(ButtonOfKind(dialog, cbkAdd)->GetFont().GetSize(), 12);
    EXPECT_EQ(ButtonOfKind(dialog, cbkAdd)->GetFont().GetColor(), clPurple);
    EXPECT_TRUE(ButtonOfKind(dialog, cbkAdd)->GetParentFont());
    EXPECT_TRUE(ButtonOfKind(dialog, cbkAdd)->GetFont().GetStyle() & fsBold);
}

// Several keys share a button: point and comma both find the decimal key, 13 finds =, and 27 finds
// C. Letters match in lower case too. Code 3, which copies, has no button of its own, so the
// lookup gives null.
TEST(KitCalculator, FindButtonMapsKeys)
{
    TCalculatorPanel panel(nullptr, clDialog);
    EXPECT_EQ(panel.FindButton(U'.'), ButtonOfKind(panel, cbkDecimal));
    EXPECT_EQ(panel.FindButton(U','), ButtonOfKind(panel, cbkDecimal));
    EXPECT_EQ(panel.FindButton(13), ButtonOfKind(panel, cbkResult));
    EXPECT_EQ(panel.FindButton(27), ButtonOfKind(panel, cbkClear));
    EXPECT_EQ(panel.FindButton(U'q'), ButtonOfKind(panel, cbkSqrt));
    EXPECT_EQ(panel.FindButton(8), ButtonOfKind(panel, cbkBack));
    // A key with no button finds none, not a memory key.
    EXPECT_EQ(panel.FindButton(U'x'), nullptr);
    EXPECT_EQ(panel.FindButton(3), nullptr);
    EXPECT_EQ(panel.FindButton(U'ж'), nullptr);
}

// Code 3 copies the display and code 22 (hex 16) pastes, as Ctrl+C and Ctrl+V send them.
TEST(KitCalculator, CopyAndPasteThroughTheClipboard)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetBeepOnError(false);
    TypeKeys(panel, "12,5");
    TypeKeys(panel, "\x03");
    EXPECT_EQ(GetClipboardText(), "12,5");
    // The rows run on one panel, so their order matters: "abc" comes after -7, and its 0 shows
    // that an unreadable text replaces the old number instead of leaving it. Spaces and the
    // currency suffix are stripped from the first row, and 1e999, too large for a double, also
    // gives 0.
    struct {
        const char* Text;
        const char* Display;
    } pastes[] = {
        { " 3,25 р. ", "3,25" },
        { "-7", "-7" },
        { "abc", "0" },
        { "1e999", "0" },
    };
    for (const auto& p : pastes) {
        SetClipboardText(p.Text);
        TypeKeys(panel, "\x16");
        EXPECT_EQ(panel.GetDisplayText(), p.Display) << p.Text;
    }
    // Pasting over an error gives a usable number.
    TypeKeys(panel, "/0=");
    SetClipboardText("4");
    panel.Paste();
    EXPECT_EQ(panel.GetState(), csFirst);
    TypeKeys(panel, "+1=");
    EXPECT_EQ(panel.GetDisplayText(), "5");
}

// GetDisplay parses the text on each call. With the state csValid a text that is no number must
// raise an exception, not pass for 0.
TEST(KitCalculator, AnUnreadableDisplayRaisesConvertError)
{
    TCalculatorPanel panel(nullptr, clDialog);
    panel.SetDisplayText("abc");
    panel.SetState(csValid);
    EXPECT_THROW(panel.GetDisplay(), EConvertError);
}

// Sends real Qt events to the form's widget instead of calling the panel, so the path from key or
// mouse to the panel is covered as well.
TEST(KitCalculator, DialogTakesTypedKeysAndMouseClicks)
{
    TKitCalculatorForm form(nullptr);
    TCalculatorPanel& panel = *form.GetCalcPanel();
    panel.SetBeepOnError(false);
    form.Show();
    QWidget* w = WidgetOf(form);
    QTest::keyClicks(w, "12+3");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(form.GetDisplayLabel()->GetCaption(), "15");
    // The display holds a result here, not an entry, so Backspace clears 15 to 0 instead of
    // cutting it to 1.
    QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(panel.GetDisplayText(), "0");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(panel.GetDisplayText(), "0");
    // Clicks on the "7" and "9" keys.
    QTest::mouseClick(WidgetOf(ButtonOfKind(panel, 8)), Qt::LeftButton, {}, QPoint(5, 5));
    // In these clicks the kind is one more than the digit: kind 8 types 7 and kind 10 types 9.
    QTest::mouseClick(WidgetOf(ButtonOfKind(panel, 10)), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(form.GetDisplayLabel()->GetCaption(), "79");
    // Ctrl+C and Ctrl+Insert copy, Shift+Insert pastes.
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), "79");
    SetClipboardText("5");
    QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(panel.GetDisplayText(), "5");
    SetClipboardText("");
    QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), "5");
    SetClipboardText("");
    form.PopupMenuPopup(nullptr);
    EXPECT_FALSE(form.GetPasteItem()->GetEnabled());
    SetClipboardText("1");
    // The handler is called again after the clipboard changes, because it is what brings the Paste
    // item up to date.
    form.PopupMenuPopup(nullptr);
    EXPECT_TRUE(form.GetPasteItem()->GetEnabled());
    std::string png = (std::filesystem::temp_directory_path() / "kit_calculator_dialog.png").string();
    EXPECT_NO_THROW(GrabToPng(form, png));
}

// Runs the modal dialog twice on one component, first ending with OK and then with Cancel, to show
// what is carried back to the component.
TEST(KitCalculator, ExecuteReturnsTheValueOnOk)
{
    TKitCalculator calc(nullptr);
    calc.SetValue(12);
    calc.SetBeepOnError(false);
    int changes = 0;
    std::vector<char32_t> keys;
    int displays = 0;
    calc.OnChange = [&](TObject*) { ++changes; };
    calc.OnCalcKey = [&](TObject*, char32_t& key) { keys.push_back(key); };
    calc.OnDisplayChange = [&](TObject*) { ++displays; };
    double during = 0;
    // Execute blocks until the dialog closes, so the steps inside it are queued first and run from
    // the dialog's event loop. They must end with OK or Cancel, or Execute would not return.
    PostDeferred([&] {
        TKitCalculatorForm* form = calc.GetCalculator();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetDisplayLabel()->GetCaption(), "12");
        EXPECT_EQ(form->GetCaption(), "Calculator");
        // The starting value serves as the left operand without being typed: 12 * 3 = 36.
        QTest::keyClicks(WidgetOf(form), "*3=");
        during = calc.GetDisplay();
        form->GetCalcPanel()->CalcButtonClick(ButtonOfKind(*form->GetCalcPanel(), cbkMemoryStore));
        form->GetCalcPanel()->CalcButtonClick(ButtonOfKind(*form->GetCalcPanel(), cbkOk));
    });
    EXPECT_TRUE(calc.Execute());
    EXPECT_EQ(during, 36);
    EXPECT_EQ(calc.GetValue(), 36);
    EXPECT_EQ(calc.GetMemory(), 36);
    EXPECT_EQ(changes, 1);
    // The starting value, then the product.
    EXPECT_EQ(displays, 2);
    // Just the three typed keys are recorded; the clicks on the memory and OK buttons do not pass
    // through OnCalcKey.
    EXPECT_EQ(keys, (std::vector<char32_t> { U'*', U'3', U'=' }));
    EXPECT_EQ(calc.GetCalculator(), nullptr);
    EXPECT_EQ(calc.GetDisplay(), 36);

    // Cancel keeps value and memory; the memory shows in the next run.
    PostDeferred([&] {
        TKitCalculatorForm* form = calc.GetCalculator();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetCalcPanel()->GetMemoryLabel()->GetCaption(), "M");
        QTest::keyClicks(WidgetOf(form), "+1=");
        // This clears the memory of the open form. The component's own copy stays at 36, since
        // Cancel does not carry it back.
        form->GetCalcPanel()->CalcButtonClick(ButtonOfKind(*form->GetCalcPanel(), cbkMemoryClear));
        form->GetCalcPanel()->CalcButtonClick(ButtonOfKind(*form->GetCalcPanel(), cbkCancel));
    });
    EXPECT_FALSE(calc.Execute());
    EXPECT_EQ(calc.GetValue(), 36);
    EXPECT_EQ(calc.GetMemory(), 36);
    EXPECT_EQ(changes, 1);
}

// The title needs saving just when it differs from the default. The second half checks that a
// non-zero help context reaches the form along with a help icon.
TEST(KitCalculator, TitleIsStoredOnlyWhenChanged)
{
    TKitCalculator calc(nullptr);
    EXPECT_EQ(calc.GetTitle(), "Calculator");
    EXPECT_FALSE(calc.TitleStored());
    calc.SetTitle("Калькулятор");
    EXPECT_TRUE(calc.TitleStored());
    TKitCalculatorForm* form = CreateCalculatorForm(nullptr, 12);
    EXPECT_TRUE(form->GetBorderIcons() & biHelp);
    EXPECT_EQ(form->GetHelpContext(), 12);
    // The form was created without an owner, so the test has to delete it.
    delete form;
}

// Results a double cannot hold, and the ones whose text reads back only in
// its exponent form.
TEST(KitCalculator, ResultsStayReadableOrShowError)
{
    struct TCase {
        const char* Name;
        double Left;
        char Key;
        double Right;
        const char* Display;
    };
    // The sums and quotients pass the limit of about 1.8e308 in either direction: 1.7e308 +
    // 1.7e308 is 3.4e308, and the reciprocal of 4.9e-324 is about 2e323.
    const TCase cases[] = {
        { "one third", 1, '/', 3, "0,333333333333333" },
        { "1e15", 1000000, '*', 1e9, "1E15" },
        { "a millionth", 1, '/', 1000000, "1E-6" },
        { "multiply overflows", 1e300, '*', 1e300, "Ошибка" },
        { "add overflows", 1.7e308, '+', 1.7e308, "Ошибка" },
        { "subtract overflows", -1.7e308, '-', 1.7e308, "Ошибка" },
        { "divide overflows", 1e300, '/', 1e-300, "Ошибка" },
        { "reciprocal of a denormal", 4.9e-324, 'R', 0, "Ошибка" },
    };
    for (const TCase& c : cases) {
        TCalculatorPanel panel(nullptr, clDialog);
        panel.SetBeepOnError(false);
        panel.SetDisplay(c.Left);
        panel.SetState(csValid);
        TypeKeys(panel, std::string(1, c.Key));
        // The reciprocal acts at once on the number shown, so that row has no second operand and
        // needs no =.
        if (c.Key != 'R') {
            panel.SetDisplay(c.Right);
            panel.SetState(csValid);
            TypeKeys(panel, "=");
        }
        EXPECT_EQ(panel.GetDisplayText(), c.Display) << c.Name;
        // Whatever it shows, the display reads back.
        EXPECT_NO_THROW(panel.GetDisplay()) << c.Name;
    }
}
