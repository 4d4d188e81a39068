/*
 * Checks an edit with a small button inside its right edge: where the button's panel lies, how
 * enabling passes from edit to button, and what a click and a key press lead to. The first test
 * needs no shown form; the second shows one, because it follows the focus.
 */
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "report/output/preview/vez_combo_edit.h"
#include "tests/support/gui_support.h"
#include "tests/support/pump_loop.h"
#include "widgets/kit_speed_button.h"

#include <gtest/gtest.h>

TEST(vezComboEdit, TheButtonSitsInsideTheRightEdge)
{
    TForm form(nullptr);
    auto* edit = MakeControl<TvezComboEdit>(&form, &form, "edExpression", 10, 10, 150, 21);
    EXPECT_EQ(edit->GetHeight(), 21);
    // The panel is a square 4 pixels smaller than the edit's height, 2 pixels from the edges: in
    // 150 by 21 it runs from x 131 to 148.
    EXPECT_EQ(edit->GetButtonPanel().GetBoundsRect(), Rect(150 - 21 + 2, 2, 150 - 21 + 2 + 17, 2 + 17));
    edit->SetBounds(10, 10, 200, 25);
    EXPECT_EQ(edit->GetButtonPanel().GetBoundsRect(), Rect(200 - 25 + 2, 2, 200 - 25 + 2 + 21, 2 + 21));

    EXPECT_TRUE(edit->GetButton().GetEnabled());
    edit->SetButtonEnabled(false);
    EXPECT_FALSE(edit->GetButton().GetEnabled());
    edit->SetButtonEnabled(true);
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->GetButton().GetEnabled()) << "a disabled edit disables its button";
    edit->SetEnabled(true);
    EXPECT_TRUE(edit->GetButton().GetEnabled());
    edit->SetButtonHint("Edit the expression");
    EXPECT_EQ(edit->GetButtonHint(), "Edit the expression");
}

TEST(vezComboEdit, AClickFocusesTheEditAndRunsTheHandler)
{
    TForm form(nullptr);
    auto* other = MakeControl<TEdit>(&form, &form, "edOther", 10, 50, 100, 21);
    auto* edit = MakeControl<TvezComboEdit>(&form, &form, "edExpression", 10, 10, 150, 21);
    auto* ok = MakeControl<TButton>(&form, &form, "btnOk", 10, 90, 75, 25);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    int oks = 0;
    ok->OnClick = [&](TObject*) { ++oks; };
    form.Show();
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->Focused(); }, 2000));
    bool focusedFirst = false;
    // The focus is noted while the handler runs; read after Click it would not show which came
    // first.
    edit->OnButtonClick = [&](TObject*) { focusedFirst = edit->Focused(); };
    edit->GetButton().Click();
    EXPECT_TRUE(focusedFirst);

    WORD key = VK_RETURN;
    edit->KeyDown(key, 0);
    // KeyDown takes the key by reference and sets it to 0 once Enter has been used; an ordinary
    // key such as 'A' comes back unchanged.
    EXPECT_EQ(key, 0) << "the form's default button took Enter";
    EXPECT_EQ(oks, 1);
    key = 'A';
    edit->KeyDown(key, 0);
    EXPECT_EQ(key, 'A');
}
