/*
 * Drives the pop-up calculator directly and through the edit that opens it. A value goes in as
 * text, keys change the display, and closing the pop-up hands a number to the edit or, after
 * Escape, leaves it alone. Beeps are recorded, and each Take is checked against what happened
 * since the one before, so the order of the checks matters.
 */
#include "widgets/kit_num_edit.h"
#include "widgets/kit_popup_calculator.h"

#include "platform/gui/forms.h"
#include "tests/support/fake_beep.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Sends one key press per byte, so keys must hold single-byte characters only; a UTF-8 sequence
// would arrive as several keys.
void Type(TCustomNumEdit& edit, const std::string& keys)
{
    for (char c : keys) {
        char32_t key = static_cast<unsigned char>(c);
        edit.KeyPress(key);
    }
}

// Form must stay declared before Edit, whose initialiser uses it as owner. The form frees the
// edit, so Edit is a plain pointer.
struct TCalcEditForm {
    std::unique_ptr<TForm> Form { std::make_unique<TForm>(nullptr) };
    TKitCalcEdit* Edit { new TKitCalcEdit(Form.get()) };
    TCalcEditForm()
    {
        Form->SetBounds(0, 0, 260, 200);
        Edit->SetParent(Form.get());
        Edit->SetBounds(20, 20, 140, 21);
        Form->Show();
    }
};

}

TEST(KitPopupCalculator, ValueTravelsAsTextAndErrorsAreNotDelivered)
{
    TRecordedBeeps beeps;
    TCalcEditForm f;
    TPopupCalculator* popup = f.Edit->GetPopupCalculator();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetWidth(), 104);
    EXPECT_EQ(popup->GetHeight(), 127);
    TLocCalculator* panel = popup->GetPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPrecision(), 15);

    struct TCase {
        const char* Given;
        const char* Display;
    };
    // No value, a number in either decimal form, and texts that are no
    // number all start a fresh calculation.
    const TCase cases[] = {
        { "", "0" }, { "12,5", "12,5" }, { "12.5", "12,5" }, { "1\u00A0234", "1234" }, { "abc", "0" }, { "1e999", "0" },
    };
    for (const TCase& c : cases) {
        // Starting each case in error shows that SetValue itself clears the state and the pending
        // operator.
        panel->SetState(csError);
        popup->SetValue(c.Given);
        EXPECT_EQ(popup->GetPopupText(), c.Display) << c.Given;
        EXPECT_EQ(panel->GetState(), csFirst) << c.Given;
        EXPECT_EQ(panel->GetOperator(), U'=') << c.Given;
    }
    popup->SetValue("7");
    EXPECT_EQ(popup->GetValue(), "7");
    EXPECT_EQ(beeps.Take(), 0);
    // Continues from the 7 set above: 7 / 0 = ends in error with one beep.
    char32_t keys[] = { U'/', U'0', U'=' };
    for (char32_t k : keys)
        popup->KeyPress(k);
    EXPECT_EQ(popup->GetPopupText(), "Ошибка");
    EXPECT_EQ(beeps.Take(), 1);
    // In error it gives 0 with a beep.
    EXPECT_EQ(popup->GetValue(), "0");
    EXPECT_EQ(beeps.Take(), 1);
    // A precision of 0 arrives in the panel as 2. With beeps off, reading the value in error still
    // gives 0 but silently.
    SetupPopupCalculator(popup, 0, false);
    EXPECT_EQ(panel->GetPrecision(), 2);
    EXPECT_FALSE(panel->GetBeepOnError());
    EXPECT_EQ(popup->GetValue(), "0");
    EXPECT_EQ(beeps.Take(), 0);
    // Another pop-up is left alone.
    EXPECT_NO_THROW(SetupPopupCalculator(nullptr, 5, true));
}

TEST(KitPopupCalculator, EnterComputesAndAcceptsEscapeDiscards)
{
    TRecordedBeeps beeps;
    TCalcEditForm f;
    TKitCalcEdit& edit = *f.Edit;
    edit.SetValue(12);
    edit.DoClick();
    ASSERT_TRUE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetPopupCalculator()->GetPopupText(), "12");
    Type(edit, "*3");
    // While open the edit shows the calculator's display.
    std::string shown;
    TAlignment alignment = taLeftJustify;
    ASSERT_TRUE(edit.PaintedText(shown, alignment));
    // The display holds the operand being typed, not the 12 before it; Enter then computes 12 * 3
    // = 36 and closes.
    EXPECT_EQ(shown, "3");
    Type(edit, "\r");
    EXPECT_FALSE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetValue(), 36);

    edit.DoClick();
    ASSERT_TRUE(edit.GetPopupVisible());
    Type(edit, "+4");
    // Escape drops the pending + 4, so the edit keeps 36 and does not become 40.
    Type(edit, "\x1b");
    EXPECT_FALSE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetValue(), 36);

    // "=" closes as Enter does; an error keeps the pop-up open, and a
    // pop-up closed in error hands the edit 0 with a beep.
    edit.DoClick();
    Type(edit, "1/0=");
    EXPECT_TRUE(edit.GetPopupVisible());
    EXPECT_EQ(beeps.Take(), 1);
    // A second click closes the open pop-up. It is still in error, so the edit's 36 is replaced by
    // 0.
    edit.DoClick();
    EXPECT_FALSE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetValue(), 0);
    EXPECT_GE(beeps.Take(), 1);
}

TEST(KitPopupCalculator, PopupBelowTheEditLooksRight)
{
    TCalcEditForm f;
    f.Edit->SetValue(1234.5);
    f.Edit->DoClick();
    ASSERT_TRUE(f.Edit->GetPopupVisible());
    Type(*f.Edit, "*2");
    std::string dir = std::filesystem::temp_directory_path().string();
    // The pictures are written for viewing and compared with nothing; only a failure to make them
    // fails the test.
    EXPECT_NO_THROW(GrabToPng(*f.Edit->GetPopupCalculator(), dir + "/kit_popup_calculator.png"));
    EXPECT_NO_THROW(GrabToPng(*f.Form, dir + "/kit_calc_edit_open.png"));
    Type(*f.Edit, "\r");
    // 1234.5 * 2 = 2469, so the fraction survived the trip through text.
    EXPECT_EQ(f.Edit->GetValue(), 2469);
    EXPECT_NO_THROW(GrabToPng(*f.Form, dir + "/kit_calc_edit.png"));
}
