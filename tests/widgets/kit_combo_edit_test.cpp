/*
 * Checks an edit with a button that drops a pop-up window: how it opens, which actions take over
 * the picked value and which discard it, and when the text may be changed at all. A test pop-up
 * with a public value stands in for the user's choice: the edit hands its text over on opening,
 * the test overwrites the value, and closing either copies it back or drops it. The host form adds
 * a second edit to take the focus and a default button that reveals keys leaking out of the combo.
 * Tests that send keys first call ShowAndFocus, while position and glyph are checked by
 * calculation without showing a form.
 */
#include "widgets/kit_combo_edit.h"

#include "platform/core/format_settings.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// A pop-up that holds one text value, as a list or calendar would.
class TValuePopup final : public TPopupWindow {
public:
    explicit TValuePopup(TComponent* AOwner)
        : TPopupWindow(AOwner)
    {
        SetBounds(0, 0, 120, 80);
    }
    std::string GetValue() const override { return Value; }
    void SetValue(const std::string& value) override { Value = value; }

    // Public so that a test can read what the edit passed in on opening and then change it as if
    // the user had picked something.
    std::string Value;

protected:
    void Paint() override
    {
        GetCanvas().GetBrush().SetColor(clWhite);
        GetCanvas().FillRect(GetClientRect());
    }
};

class TPopupComboEdit final : public TCustomComboEdit {
public:
    // The pop-up is owned by the edit and becomes its drop-down through SetPopup. The typed
    // pointer is kept so that tests can reach Value.
    explicit TPopupComboEdit(TComponent* AOwner)
        : TCustomComboEdit(AOwner)
    {
        Popup = new TValuePopup(this);
        SetPopup(Popup);
    }
    TValuePopup* Popup;
};

// A dialog with a combo edit, another edit to move the focus to and a
// default button.
class TComboForm final : public TForm {
public:
    TComboForm()
        : TForm(nullptr)
    {
        SetBounds(100, 100, 260, 90);
        Combo = new TPopupComboEdit(this);
        Combo->SetName("ceUser");
        Combo->SetParent(this);
        Combo->SetBounds(10, 10, 150, 21);
        Combo->OnButtonClick = [this](TObject*) { ++ButtonClicks; };
        Other = new TEdit(this);
        Other->SetParent(this);
        Other->SetBounds(170, 10, 80, 21);
        Ok = new TButton(this);
        Ok->SetParent(this);
        Ok->SetBounds(10, 50, 75, 25);
        // As the default button, Ok is clicked by an Enter that the focused control does not use
        // up. OkClicks thus shows whether a key escaped from the combo.
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject*) { ++OkClicks; };
    }

    // Focus changes arrive through the event loop, so the function pumps events until the combo's
    // widget has the focus. Callers assert the result, since key tests mean nothing without it.
    bool ShowAndFocus()
    {
        Show();
        GetWidget()->activateWindow();
        Combo->SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(Combo); });
    }
    QWidget* Line() const { return WidgetOf(Combo); }
    QWidget* Button() const { return WidgetOf(Combo->GetButton()); }

    TPopupComboEdit* Combo;
    TEdit* Other;
    TButton* Ok;
    int ButtonClicks { 0 };
    int OkClicks { 0 };
};

}

// Follows one full round with the mouse: the first press drops the pop-up with the current text,
// the second one accepts its value.
TEST(KitComboEdit, TheButtonDropsThePopupAndASecondPressAcceptsWithoutReopening)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPopupComboEdit& c = *form.Combo;
    c.SetText("old");
    QTest::mouseClick(form.Button(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(form.ButtonClicks, 1);
    ASSERT_TRUE(c.GetPopupVisible());
    EXPECT_TRUE(c.Popup->GetVisible());
    EXPECT_EQ(c.Popup->Value, "old");
    // While dropped by the button the edit takes no typing.
    EXPECT_TRUE(c.Edit()->isReadOnly());
    // The focus stays in the edit while the pop-up is open, which is what lets the edit's own key
    // handling accept or discard.
    EXPECT_EQ(QApplication::focusWidget(), form.Line());
    c.Popup->Value = "new";
    QTest::mouseClick(form.Button(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(c.GetPopupVisible());
    EXPECT_FALSE(c.Popup->GetVisible());
    // The second press closes the pop-up without raising OnButtonClick, so the count stays at 1.
    // An accepted value also marks the edit as modified, as typing would.
    EXPECT_EQ(form.ButtonClicks, 1);
    EXPECT_EQ(c.GetText(), "new");
    EXPECT_TRUE(c.GetModified());
    EXPECT_FALSE(c.Edit()->isReadOnly());
}

TEST(KitComboEdit, KeysOpenAcceptAndDiscard)
{
    // The cases differ in the closing key. "typed" is the text before opening and "picked" the
    // pop-up's value, so the final text tells whether the value was taken.
    struct Case {
        const char* Name;
        Qt::Key CloseKey;
        Qt::KeyboardModifiers Modifiers;
        const char* Expected;
    } cases[] = {
        { "Alt+Down again accepts", Qt::Key_Down, Qt::AltModifier, "picked" },
        { "Enter accepts", Qt::Key_Return, Qt::NoModifier, "picked" },
        { "Esc discards", Qt::Key_Escape, Qt::NoModifier, "typed" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TComboForm form;
        ASSERT_TRUE(form.ShowAndFocus());
        TPopupComboEdit& c = *form.Combo;
        c.SetText("typed");
        QTest::keyClick(form.Line(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(c.GetPopupVisible());
        // Alt+Down takes the same route as a press on the button, including its click event.
        EXPECT_EQ(form.ButtonClicks, 1);
        c.Popup->Value = "picked";
        QTest::keyClick(form.Line(), k.CloseKey, k.Modifiers);
        EXPECT_FALSE(c.GetPopupVisible());
        EXPECT_EQ(c.GetText(), k.Expected);
        // Closing with a key never reaches the form's default button.
        EXPECT_EQ(form.OkClicks, 0);
    }
}

// The counterpart to the closing keys: with no pop-up open, Enter must pass through the edit. It
// also proves that OkClicks can rise at all, which gives the zero expected in the key cases its
// meaning.
TEST(KitComboEdit, EnterWithoutAPopupReachesTheDefaultButton)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    QTest::keyClick(form.Line(), Qt::Key_Return);
    EXPECT_TRUE(PumpUntil([&] { return form.OkClicks == 1; }));
}

TEST(KitComboEdit, WithoutDirectInputOnlyTheButtonAndTheProgramChangeTheText)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPopupComboEdit& c = *form.Combo;
    // Direct input off blocks typing, pasting and cutting, but SetText and the pop-up still work.
    // This differs from read-only, which stops the button as well.
    c.SetDirectInput(false);
    c.SetText("Иванов");
    QTest::keyClicks(form.Line(), "abc");
    EXPECT_EQ(c.GetText(), "Иванов");
    QApplication::clipboard()->setText("pasted");
    c.PasteFromClipboard();
    // The whole text is selected first, because a cut with an empty selection would leave the text
    // alone even if cutting were allowed.
    c.Edit()->selectAll();
    c.CutToClipboard();
    EXPECT_EQ(c.GetText(), "Иванов");
    QTest::keyClick(form.Line(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(form.ButtonClicks, 1);
    // Passing false discards the pop-up's value. Opening made the edit read-only for a while, and
    // closing must not simply clear that flag while direct input is off.
    c.PopupCloseUp(c.Popup, false);
    // Closing the pop-up puts back the edit's own read-only state.
    EXPECT_TRUE(c.Edit()->isReadOnly());
    c.SetDirectInput(true);
    EXPECT_FALSE(c.Edit()->isReadOnly());
}

TEST(KitComboEdit, ReadOnlyStopsTheButtonAndNoButtonStopsTheClickKey)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPopupComboEdit& c = *form.Combo;
    c.SetReadOnly(true);
    EXPECT_TRUE(c.Edit()->isReadOnly());
    QTest::mouseClick(form.Button(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(form.Line(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(form.ButtonClicks, 0);
    EXPECT_FALSE(c.GetPopupVisible());
    // This option lets the click event through on a read-only edit. The count rises to 1, but the
    // event is all that happens.
    c.SetButtonIgnoresReadOnly(true);
    c.DoClick();
    EXPECT_EQ(form.ButtonClicks, 1);
    // A read-only edit never drops its pop-up.
    EXPECT_FALSE(c.GetPopupVisible());
    c.SetReadOnly(false);
    // A width of 0 hides the button's holder and also disables Alt+Down, so the count does not
    // move although the edit is writable again.
    c.SetButtonWidth(0);
    EXPECT_FALSE(c.GetButtonHolder()->GetVisible());
    QTest::keyClick(form.Line(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(form.ButtonClicks, 1);
    c.SetButtonWidth(16);
    EXPECT_TRUE(c.GetButtonHolder()->GetVisible());
    EXPECT_EQ(c.GetButton()->GetWidth(), 16);
    // Wider than the edit would leave no text: refused.
    c.SetButtonWidth(500);
    EXPECT_EQ(c.GetButtonWidth(), 16);
}

TEST(KitComboEdit, FocusLossAndAPressOutsideThePopupDiscard)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPopupComboEdit& c = *form.Combo;
    c.SetText("kept");
    c.DoClick();
    ASSERT_TRUE(c.GetPopupVisible());
    c.Popup->Value = "dropped";
    form.Other->SetFocus();
    // The discard follows the focus change through the event loop, hence the pumping before the
    // text is compared.
    EXPECT_TRUE(PumpUntil([&] { return !c.GetPopupVisible(); }));
    EXPECT_EQ(c.GetText(), "kept");

    // The focus was moved to the other edit above and has to return before the next round, or the
    // pop-up could close again for the wrong reason.
    ASSERT_TRUE(form.ShowAndFocus());
    c.DoClick();
    ASSERT_TRUE(c.GetPopupVisible());
    c.Popup->Value = "chosen";
    // The pop-up is its own window: its released button says where the
    // press ended.
    c.Popup->PopupMouseUp(c.Popup, mbLeft, {}, 500, 5);
    EXPECT_FALSE(c.GetPopupVisible());
    EXPECT_EQ(c.GetText(), "kept");
    c.DoClick();
    c.Popup->Value = "chosen";
    QTest::mouseClick(WidgetOf(c.Popup), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(PumpUntil([&] { return !c.GetPopupVisible(); }));
    EXPECT_EQ(c.GetText(), "chosen");
}

// Calculates pop-up positions for a made-up 800 by 600 screen, so the result does not depend on
// the real display and no window needs to be shown.
TEST(KitComboEdit, ThePopupStaysOnTheScreen)
{
    TComboForm form;
    TPopupComboEdit& c = *form.Combo; // 150 × 21
    TRect screen = Rect(0, 0, 800, 600);
    struct Case {
        const char* Name;
        TPopupAlign Align;
        TPoint Edit;
        int W, H;
        TPoint Expected;
    } cases[] = {
        { "right edges lined up", epaRight, { 100, 100 }, 120, 80, { 130, 121 } },
        { "left edges lined up", epaLeft, { 100, 100 }, 120, 80, { 100, 121 } },
        { "near the bottom opens above", epaRight, { 100, 550 }, 120, 80, { 130, 470 } },
        { "wider than the edit at the left edge", epaRight, { 0, 100 }, 200, 80, { 0, 121 } },
        { "left-aligned at the right edge", epaLeft, { 700, 100 }, 200, 80, { 600, 121 } },
        { "beyond the right edge", epaLeft, { 790, 100 }, 120, 80, { 680, 121 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        c.SetPopupAlign(k.Align);
        // Right-aligned, the left edge is 100 + 150 - 120 = 130, and the top is 100 + 21 = 121. At
        // y = 550 the lower edge would be 651, beyond 600, so the pop-up goes above at 550 - 80 =
        // 470. A left edge of 0 + 150 - 200 = -50 is moved to 0, and 700 + 200 = 900 is pulled
        // back to 600.
        TPoint p = c.PopupOrigin(k.Edit, k.W, k.H, screen);
        EXPECT_EQ(p.X, k.Expected.X);
        EXPECT_EQ(p.Y, k.Expected.Y);
    }
}

TEST(KitComboEdit, EllipsisGlyphSpacesItsDots)
{
    // The glyph is six pixels narrower than the button. Dots lists the left pixel of the three
    // dots, two pixels wide each; -1 marks a glyph too narrow to hold them.
    struct Case {
        int ButtonWidth, Width;
        int Dots[3];
    } cases[] = { { 21, 15, { 1, 6, 11 } }, { 16, 10, { 0, 4, 8 } }, { 7, 1, { -1, -1, -1 } } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ButtonWidth);
        auto g = CreateEllipsisGlyph(k.ButtonWidth);
        ASSERT_EQ(g->GetWidth(), k.Width);
        ASSERT_EQ(g->GetHeight(), 4);
        // Stops before the drawing checks when no dots are expected: -1 cast to size_t would be
        // far outside the string and make replace throw.
        if (k.Dots[0] < 0)
            continue;
        std::string row;
        for (int x = 0; x < k.Width; ++x)
            row += g->GetPixel(x, 1) == clBlack ? '#' : '.';
        // Builds the expected pixel row as text. For width 15 with dots at 1, 6 and 11 it is
        // ".##...##...##..", which makes a mismatch readable in the failure message.
        std::string expected(static_cast<size_t>(k.Width), '.');
        for (int d : k.Dots)
            expected.replace(static_cast<size_t>(d), 2, "##");
        EXPECT_EQ(row, expected);
        EXPECT_EQ(g->GetPixel(k.Dots[0], 0), clWhite);
    }
}

TEST(KitComboEdit, LooksLikeAnEditWithAButton)
{
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    form.Combo->SetText("Петров П.П.");
    form.Combo->SetGlyphKind(gkEllipsis);
    ASSERT_FALSE(form.Combo->GetGlyph().Empty());
    // Pending paint events are handled first, so the picture shows the new text and glyph. The
    // images are written for viewing; the test itself checks that a glyph exists and that the
    // pop-up opens.
    QApplication::processEvents();
    GrabToPng(form, testing::TempDir() + "combo_edit.png");
    form.Combo->DoClick();
    ASSERT_TRUE(form.Combo->GetPopupVisible());
    GrabToPng(*form.Combo->Popup, testing::TempDir() + "combo_popup.png");
}

TEST(KitComboEdit, TypesThroughItsMaskAndFitsAPickedValueIntoIt)
{
    // Sets the format table for this test, because the slashes of the mask appear as its date
    // separator, here a dot.
    TFormatSettingsGuard russian(TFormatSettings {});
    TComboForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPopupComboEdit& c = *form.Combo;
    c.SetEditMask("!99/99/9999;1; ");
    EXPECT_EQ(c.GetText(), "  .  .    ");
    // Typing a separator early jumps to the next group and leaves a blank behind: "1." becomes "1
    // ." and "5." becomes "5 .".
    QTest::keyClicks(form.Line(), "1.5.2024");
    EXPECT_EQ(c.GetText(), "1 .5 .2024");
    // A value picked in the pop-up is fitted into the mask.
    c.DoClick();
    ASSERT_TRUE(c.GetPopupVisible());
    EXPECT_EQ(c.Popup->Value, "1 .5 .2024");
    c.Popup->Value = "12.05.2024";
    c.DoClick();
    EXPECT_EQ(c.GetText(), "12.05.2024");
    // Without direct input the mask takes no typing either.
    c.SetDirectInput(false);
    // The caret is put on the first digit, where a typed 3 would replace the 1 if the mask still
    // took input.
    c.SetSelStart(0);
    QTest::keyClicks(form.Line(), "3");
    QTest::keyClick(form.Line(), Qt::Key_Delete);
    EXPECT_EQ(c.GetText(), "12.05.2024");
}

TEST(KitComboEdit, EnteringSelectsTheWholeTextOnlyWithAutoSelectAndDirectInput)
{
    struct Case {
        bool AutoSelect;
        bool DirectInput;
        int Selected;
    };
    // Five is the full length of "12345". Zero is expected as soon as one of the two properties is
    // off.
    for (Case c : { Case { true, true, 5 }, Case { false, true, 0 }, Case { true, false, 0 } }) {
        SCOPED_TRACE(std::to_string(c.AutoSelect) + std::to_string(c.DirectInput));
        TComboForm form;
        TPopupComboEdit& edit = *form.Combo;
        edit.SetAutoSelect(c.AutoSelect);
        edit.SetDirectInput(c.DirectInput);
        edit.SetText("12345");
        ASSERT_TRUE(form.ShowAndFocus());
        form.Other->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(form.Other); }));
        // The selection is emptied while the other edit has the focus. A selection found after
        // returning must therefore come from entering the edit, not from an earlier state.
        edit.SetSelStart(2);
        edit.SetSelLength(0);
        edit.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == form.Line(); }));
        EXPECT_EQ(edit.GetSelLength(), c.Selected);
    }
}
