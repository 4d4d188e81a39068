/*
 * Checks that clipboard text reads back as set, with empty text counting as none, and that a form
 * with key preview sees typed characters first.
 */
#include "platform/gui/clipboard.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "tests/support/gui_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

TEST(Clipboard, HoldsTextAsSet)
{
    SetClipboardText("Сумма 12,5");
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), "Сумма 12,5");
    SetClipboardText("");
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), "");
}

TEST(Form, KeyPreviewSeesTypedCharactersAndMayDropThem)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.SetKeyPreview(true);
    std::vector<char32_t> typed;
    form.OnKeyPress = [&](TObject*, char32_t& key) {
        typed.push_back(key);
        // Zeroing the key drops it for whoever comes next; it was logged beforehand, so 'x' still
        // appears.
        if (key == U'x')
            key = 0;
    };
    form.Show();
    QWidget* w = WidgetOf(form);
    QTest::keyClicks(w, "7+x");
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    // A key that types nothing is not passed on.
    QTest::keyClick(w, Qt::Key_F2);
    // Control keys arrive as character codes: Enter 13, Escape 27, Backspace 8, and Ctrl+V 22, V
    // being the 22nd letter.
    EXPECT_EQ(typed, (std::vector<char32_t> { U'7', U'+', U'x', 13, 27, 8, 22 }));
}
