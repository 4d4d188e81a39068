/*
 * Sends simulated keys to real edit widgets and checks that they pass through the control's
 * overridable hooks, which may watch or refuse them. The recording edit logs each hook call and
 * then hands it to the base class, so the order in the log is the order of the calls. Tests that
 * need the keyboard focus first show and activate the form through Focus. The remaining tests
 * cover text margins, the dialog keys of a form and the palette of a disabled button.
 */
#include "platform/gui/desktop.h"
#include "platform/gui/gui.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An edit that records what reaches its hooks and may refuse it.
class TRecordingEdit final : public TEdit {
public:
    explicit TRecordingEdit(TComponent* AOwner)
        : TEdit(AOwner)
    {
    }

    void KeyDown(WORD& Key, TShiftState Shift) override
    {
        Log.push_back("down " + std::to_string(Key));
        // The base runs first, so a handler in OnKeyDown still sees the Up key before it is
        // cleared here.
        TEdit::KeyDown(Key, Shift);
        if (Key == VK_UP)
            Key = 0;
    }
    void KeyPress(char32_t& Key) override
    {
        Log.push_back("press " + std::to_string(static_cast<unsigned>(Key)));
        TEdit::KeyPress(Key);
    }
    void PasteFromClipboard() override
    {
        // Logged before the decision, so a refused paste leaves an entry too.
        Log.push_back("paste");
        if (AllowPaste)
            TEdit::PasteFromClipboard();
    }
    void DoEnter() override
    {
        Log.push_back("enter");
        TEdit::DoEnter();
    }
    void DoExit() override
    {
        Log.push_back("exit");
        TEdit::DoExit();
    }

    std::vector<std::string> Log;
    bool AllowPaste { false };
};

// Only a shown, active window can hold the focus, and activation may arrive later through the
// event loop, hence the wait. Callers must check the result.
bool Focus(TForm& form, TWinControl& control)
{
    form.Show();
    WidgetOf(form)->activateWindow();
    control.SetFocus();
    return PumpUntil([&] { return control.Focused(); });
}

}

TEST(EditHooks, KeysReachKeyDownThenKeyPressAndAClearedKeyStops)
{
    TForm form(nullptr);
    auto* edit = new TRecordingEdit(&form);
    edit->SetParent(&form);
    int downs = 0;
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++downs; };
    ASSERT_TRUE(Focus(form, *edit));
    // Taking the focus has already logged "enter".
    edit->Log.clear();
    QTest::keyClicks(WidgetOf(edit), "a");
    QTest::keyClick(WidgetOf(edit), Qt::Key_Up);
    // 65 is the key code of the A key whatever the case, 97 is the character "a". Up is code 38
    // and leaves no "press" entry.
    EXPECT_EQ(edit->Log, (std::vector<std::string> { "down 65", "press 97", "down 38" }));
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(edit->GetText(), "a");
    EXPECT_TRUE(edit->GetModified());
    edit->SetModified(false);
    EXPECT_FALSE(edit->GetModified());
}

TEST(EditHooks, PastingGoesThroughTheControl)
{
    TForm form(nullptr);
    auto* edit = new TRecordingEdit(&form);
    edit->SetParent(&form);
    ASSERT_TRUE(Focus(form, *edit));
    QApplication::clipboard()->setText("42");
    QTest::keyClick(WidgetOf(edit), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), "");
    edit->AllowPaste = true;
    QTest::keyClick(WidgetOf(edit), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), "42");
    EXPECT_EQ(std::count(edit->Log.begin(), edit->Log.end(), "paste"), 2);
}

TEST(EditHooks, EnterAndExitRunThroughTheControlsHooks)
{
    TForm form(nullptr);
    auto* a = new TRecordingEdit(&form);
    a->SetParent(&form);
    auto* b = new TEdit(&form);
    b->SetParent(&form);
    b->SetTop(30);
    ASSERT_TRUE(Focus(form, *a));
    ASSERT_TRUE(Focus(form, *b));
    // Only the first edit records; it loses the focus when the second one takes it.
    EXPECT_EQ(a->Log, (std::vector<std::string> { "enter", "exit" }));
    EXPECT_TRUE(a->CanFocus());
    a->SetEnabled(false);
    EXPECT_FALSE(a->CanFocus());
    // Enabled again before hiding, so the last check depends on the hidden form alone.
    a->SetEnabled(true);
    form.Hide();
    EXPECT_FALSE(a->CanFocus());
}

TEST(EditHooks, AlignmentAndTheTextRectangle)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 100, 21);
    edit->SetAlignment(taRightJustify);
    EXPECT_EQ(edit->GetAlignment(), taRightJustify);
    EXPECT_TRUE(edit->Edit()->alignment() & Qt::AlignRight);
    edit->SetEditRect(Rect(3, 0, 80, 22));
    EXPECT_EQ(edit->Edit()->textMargins().left(), 3);
    // The right margin is what the rectangle leaves of the width: 100 - 80 = 20.
    EXPECT_EQ(edit->Edit()->textMargins().right(), 20);
}

TEST(EditHooks, DialogKeysPressTheDefaultAndCancelButtons)
{
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetDefault(true);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetCancel(true);
    std::vector<std::string> clicks;
    ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };
    form.Show();
    EXPECT_TRUE(form.DialogKey(VK_RETURN));
    EXPECT_TRUE(form.DialogKey(VK_ESCAPE));
    // Space is no dialog key: it is reported as not handled and adds no click.
    EXPECT_FALSE(form.DialogKey(VK_SPACE));
    EXPECT_EQ(clicks, (std::vector<std::string> { "ok", "cancel" }));
    EXPECT_GT(VScrollBarWidth(), 0);
    EXPECT_EQ(BorderHeight(), 1);
    EXPECT_FALSE(LeftButtonHeld());
}

TEST(DisabledLook, AFontColourLeavesTheDisabledTextGreyed)
{
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->GetFont().SetColor(clBlack);
    QPalette palette = WidgetOf(button)->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    // The font colour must reach the active colour group without overwriting the disabled one.
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black));
}
