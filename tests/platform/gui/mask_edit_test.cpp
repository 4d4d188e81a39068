/*
 * Drives a masked edit with real key events, the clipboard and focus changes, and compares what it
 * shows with what it returns as its text. A mask has three parts split by semicolons: the pattern,
 * whether literals are kept in the text (1 or 0), and the character shown for an empty position.
 * Tests that type first show the form and wait for the focus to reach the edit's inner QLineEdit.
 * The expected dates have "." where the masks have "/", so these tests depend on the format
 * settings each one puts in place at its start.
 */
#include "platform/gui/mask_edit.h"

#include "platform/core/format_settings.h"
#include "platform/gui/forms.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// A form with a masked edit and a plain edit to move the focus to.
class TMaskForm final : public TForm {
public:
    explicit TMaskForm(const std::string& mask)
        : TForm(nullptr)
    {
        SetBounds(100, 100, 260, 80);
        Masked = new TMaskEdit(this);
        Masked->SetName("meDate");
        Masked->SetParent(this);
        Masked->SetBounds(10, 10, 120, 21);
        // The mask is set before OnChange is attached, so Changes doesn't count anything the mask
        // itself may cause.
        Masked->SetEditMask(mask);
        Masked->OnChange = [this](TObject*) { ++Changes; };
        Other = new TEdit(this);
        Other->SetParent(this);
        Other->SetBounds(140, 10, 100, 21);
    }

    // Returns whether the inner line got the focus. Focus arrives through the event loop, so
    // SetFocus alone isn't enough and the events have to be pumped until it is there.
    bool ShowAndFocus()
    {
        Show();
        GetWidget()->activateWindow();
        Masked->SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == Line(); });
    }
    QLineEdit* Line() const { return Masked->Edit(); }
    int Caret() const { return Line()->cursorPosition(); }

    TMaskEdit* Masked;
    TEdit* Other;
    // Counts OnChange calls since the form was built.
    int Changes { 0 };
};

}

TEST(MaskEdit, TypingFillsTheDateMasks)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    // A typed separator closes its group early: "1.5.24" leaves a blank after 1 and after 5, and
    // two at the end of the year. In "3x1/01.99" the x is dropped, and both "/" and "." are taken
    // as separators.
    struct Case {
        const char* Mask;
        const char* Keys;
        const char* Shown;
    } cases[] = {
        { "!99/99/9999;1; ", "12052024", "12.05.2024" },
        { "!99/99/9999;1; ", "12.05.2024", "12.05.2024" },
        { "!99/99/9999;1; ", "1.5.24", "1 .5 .24  " },
        { "!99/99/99;1; ", "310199", "31.01.99" },
        { "!99/99/99;1; ", "3x1/01.99", "31.01.99" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Mask) + " typed " + k.Keys);
        // A new form for each row starts with no changes counted and no text left over.
        TMaskForm form(k.Mask);
        ASSERT_TRUE(form.ShowAndFocus());
        QTest::keyClicks(form.Line(), k.Keys);
        EXPECT_EQ(form.Line()->text().toStdString(), k.Shown);
        EXPECT_EQ(form.Masked->GetEditText(), k.Shown);
        // Text equals the shown text here only because the mask keeps its literals and its blank
        // is a space.
        EXPECT_EQ(form.Masked->GetText(), k.Shown);
        EXPECT_TRUE(form.Masked->GetModified());
        EXPECT_GT(form.Changes, 0);
    }
}

TEST(MaskEdit, TextAndEditTextDifferInBlanksAndUnsavedLiterals)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TMaskForm form("(000) 000-00-00;0;_");
    form.Masked->SetText("91612");
    EXPECT_EQ(form.Masked->GetEditText(), "(916) 12_-__-__");
    // Ten positions, five filled: Text gives the empty ones as spaces, not as the "_" on screen,
    // and leaves out the brackets and dashes.
    EXPECT_EQ(form.Masked->GetText(), "91612     ");
    form.Masked->SetText("9161234567");
    EXPECT_EQ(form.Line()->text().toStdString(), "(916) 123-45-67");
    EXPECT_EQ(form.Masked->GetText(), "9161234567");
    form.Masked->SetEditText("(495) 765-43-21");
    EXPECT_EQ(form.Masked->GetText(), "4957654321");
    // Another mask keeps what of the text fits it; no mask shows Text.
    form.Masked->SetEditMask("000-000;0;*");
    EXPECT_EQ(form.Masked->GetEditText(), "495-765");
    form.Masked->SetEditMask("");
    EXPECT_FALSE(form.Masked->IsMasked());
    // The dash is gone because it was a literal of the mask and never part of Text.
    EXPECT_EQ(form.Line()->text().toStdString(), "495765");
}

TEST(MaskEdit, BackspaceAndDeleteEmptyPositionsAndTheCaretSkipsLiterals)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TMaskForm form("!99/99/9999;1;_");
    ASSERT_TRUE(form.ShowAndFocus());
    form.Masked->SetText("12.05.2024");
    // Index 3 is the "0" of the month; the "." before it is at 2, so Left must go from 3 to 1 and
    // Right back from 1 to 3.
    form.Masked->SetSelStart(3);
    QTest::keyClick(form.Line(), Qt::Key_Left);
    EXPECT_EQ(form.Caret(), 1);
    QTest::keyClick(form.Line(), Qt::Key_Right);
    EXPECT_EQ(form.Caret(), 3);
    // Backspace before the "0" steps over the "." and empties the "2".
    QTest::keyClick(form.Line(), Qt::Key_Backspace);
    EXPECT_EQ(form.Line()->text().toStdString(), "1_.05.2024");
    EXPECT_EQ(form.Caret(), 1);
    // Delete empties the position at the caret and closes up nothing.
    form.Masked->SetSelStart(3);
    QTest::keyClick(form.Line(), Qt::Key_Delete);
    EXPECT_EQ(form.Line()->text().toStdString(), "1_._5.2024");
    // A selection is emptied whole, its literals stay.
    form.Masked->SetSelStart(1);
    form.Masked->SetSelLength(5);
    QTest::keyClick(form.Line(), Qt::Key_Delete);
    EXPECT_EQ(form.Line()->text().toStdString(), "1_.__.2024");
    // A click on a literal puts the caret before the next position.
    form.Masked->SetSelStart(0);
    form.Line()->setCursorPosition(5);
    EXPECT_EQ(form.Caret(), 6);
    // Typing over a selection replaces it.
    form.Line()->selectAll();
    QTest::keyClicks(form.Line(), "3");
    EXPECT_EQ(form.Line()->text().toStdString(), "3_.__.____");
}

TEST(MaskEdit, APasteIsTypedInOrRefusedWhole)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TMaskForm form("!99/99/9999;1; ");
    ASSERT_TRUE(form.ShowAndFocus());
    QApplication::clipboard()->setText("01.02.2023");
    QTest::keyClick(form.Line(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.Masked->GetText(), "01.02.2023");
    // Back to the start, so the refused paste would have had positions to fill.
    form.Masked->SetSelStart(0);
    QApplication::clipboard()->setText("1/2");
    form.Masked->PasteFromClipboard();
    EXPECT_EQ(form.Masked->GetText(), "01.02.2023");
    // Cut empties the selection and hands it to the clipboard.
    form.Masked->SetSelStart(6);
    form.Masked->SetSelLength(4);
    form.Masked->CutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2023");
    // The four emptied positions come back as spaces, so the text keeps its length of ten.
    EXPECT_EQ(form.Masked->GetText(), "01.02.    ");
}

TEST(MaskEdit, AnIncompleteTextIsRefusedOnExitAndEscGoesBack)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    // Declared before the form, so it is destroyed after it and is there for as long as the form
    // can raise a message.
    TScriptedDialogs dialogs;
    // "0" requires a digit where "9" in the other date masks allows a blank, so a half-typed year
    // is an error here.
    TMaskForm form("00/00/0000;1;_");
    form.Masked->SetText("01.02.2023");
    int exits = 0;
    form.Masked->OnExit = [&](TObject*) { ++exits; };
    ASSERT_TRUE(form.ShowAndFocus());
    form.Masked->SetSelStart(6);
    form.Masked->SetSelLength(4);
    QTest::keyClicks(form.Line(), "20");
    EXPECT_EQ(form.Masked->GetText(), "01.02.20  ");
    form.Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.Boxes.empty(); }));
    EXPECT_NE(dialogs.Boxes.front().Text.find("Invalid input value"), std::string::npos);
    // The refused exit must not reach the OnExit handler.
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == form.Line(); }));
    // The year has "20" at 6 and 7, so 8 is the first empty position.
    EXPECT_EQ(form.Caret(), 8);
    // Esc gives back the text the edit had before the change.
    QTest::keyClick(form.Line(), Qt::Key_Escape);
    EXPECT_EQ(form.Masked->GetText(), "01.02.2023");
    EXPECT_FALSE(form.Masked->GetModified());
    form.Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return exits == 1; }));
    // Still the one box from the first attempt: the restored text passes and the focus leaves.
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    // A required mask left untouched is not the user's doing: no error.
    form.Masked->SetText("");
    EXPECT_NO_THROW(form.Masked->ValidateEdit());
}

TEST(MaskEdit, ReadOnlyTakesNoTyping)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TMaskForm form("!99/99/9999;1; ");
    ASSERT_TRUE(form.ShowAndFocus());
    form.Masked->SetText("01.02.2023");
    form.Masked->SetReadOnly(true);
    // At 0 the typed 3 or Delete would change the first digit, so an unchanged text shows they
    // were refused.
    form.Masked->SetSelStart(0);
    QTest::keyClicks(form.Line(), "3");
    QTest::keyClick(form.Line(), Qt::Key_Backspace);
    QTest::keyClick(form.Line(), Qt::Key_Delete);
    EXPECT_EQ(form.Masked->GetText(), "01.02.2023");
    // SetText above came from code, and it doesn't count as a modification either.
    EXPECT_FALSE(form.Masked->GetModified());
}
