/*
 * Works the operators page as a user does, by typing, ticking and clicking, then reads the
 * operator records to see what was stored. Edits stay in the frames, with the page pending, until
 * bOk or CommitEdits writes them or bCancel or ReloadFromData shows the records again. A refused
 * Apply leaves a box in dialogs.Boxes, while an Apply that stores something adds one to
 * modifiedCalls. The last test does without the fixture and builds its own data, page and language
 * folder.
 */
#include "forms/form_translate.h"
#include "app/operators_edit_form.h"
#include "config/file_data.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class OperatorsEditFormTest : public TPageTest<TOperatorsEditForm> {
protected:
    OperatorsEditFormTest()
    {
        // Rights 0x01 is bit 0 alone, which the page shows as a ticked cbStatusAndEvents. Account
        // 5 has no rights and Cyrillic texts, so names and passwords outside ASCII are covered
        // too.
        data.FOperators->Find(0)->SetFromController(0x01, "ADMIN", "1234");
        data.FOperators->Find(5)->SetFromController(0x00, "Петров", "пароль");
    }
    void PlacePage(TOperatorsEditForm& shown) override { shown.SetBounds(0, 0, 720, 400); }
    // The result of Find is used unchecked, so id must be an existing account, 0 to 31.
    TOperatorsCacheItem& Operator(uint32_t id) { return *data.FOperators->Find(id); }
    bool AnyModified()
    {
        for (uint32_t id = 0; id < 32; ++id)
            if (Operator(id).FModified)
                return true;
        return false;
    }
};

}

TEST_F(OperatorsEditFormTest, ShowsThe32AccountsWithTheirRightsAndPasswordsTwice)
{
    ASSERT_EQ(page->GetFrameCount(), 32);
    EXPECT_EQ(page->FEditorKind, ekOperators);
    EXPECT_FALSE(page->GetPending());
    TfrmOperator* first = page->Frame(0);
    EXPECT_EQ(first->eName->GetText(), "ADMIN");
    EXPECT_EQ(first->ePass1->GetText(), "1234");
    EXPECT_EQ(first->ePass2->GetText(), "1234");
    EXPECT_EQ(first->ePass1->GetPasswordChar(), U'*');
    EXPECT_TRUE(first->cbStatusAndEvents->GetChecked());
    EXPECT_FALSE(first->cbConnectToWeb->GetChecked());
    EXPECT_EQ(first->GetHeight(), 117);
    EXPECT_EQ(page->Frame(5)->eName->GetText(), "Петров");
    // The 1st, 3rd, 5th ... rows are shaded.
    EXPECT_EQ(page->Frame(0)->GetColor(), TItemEditForm::ShadedRowColor());
    EXPECT_NE(page->Frame(1)->GetColor(), TItemEditForm::ShadedRowColor());
    // Typed names and passwords stop at 8 characters.
    Type(page->Frame(2)->eName, QString::fromUtf8("Сидоров-старший"));
    // The limit counts characters, not bytes: these 8 characters take 15 bytes in UTF-8.
    EXPECT_EQ(page->Frame(2)->eName->GetText(), "Сидоров-");
    EXPECT_TRUE(page->GetPending());
}

TEST_F(OperatorsEditFormTest, EachRightBoxSetsItsBitAndFlagsTheOperator)
{
    for (int bit = 0; bit < 8; ++bit) {
        TfrmOperator* frame = page->Frame(3);
        // The order carries the expectation: the box at index n must set bit n. For bit 3 that is
        // cbControlRelay, and the record must then hold 1 << 3 = 8.
        TCheckBox* boxes[] = { frame->cbStatusAndEvents, frame->cbChangeReaders, frame->cbMaskAlarms,
            frame->cbControlRelay, frame->cbChangeUserLocation, frame->cbChangeConfig, frame->cbChangeOperators,
            frame->cbConnectToWeb };
        // The record is cleared behind the page's back and Cancel makes the frame read it again.
        // Without that the box of the last round would stay ticked, and the second round would
        // store 3 instead of 2.
        Operator(3).FRights = 0;
        Operator(3).FModified = 0;
        page->bCancel->Click();
        Click(boxes[bit]);
        EXPECT_TRUE(page->GetPending()) << bit;
        page->bOk->Click();
        EXPECT_EQ(Operator(3).FRights, 1u << bit) << bit;
        EXPECT_TRUE(Operator(3).FModified) << bit;
        EXPECT_FALSE(page->GetPending()) << bit;
    }
    // One call for each of the eight Applies; the Cancels in between add none.
    EXPECT_EQ(modifiedCalls, 8);
}

TEST_F(OperatorsEditFormTest, DisagreeingPasswordsHoldTheWholePage)
{
    // A valid edit on an earlier row, there to show that a bad password pair further down holds it
    // back as well.
    Click(page->Frame(0)->cbConnectToWeb);
    Type(page->Frame(5)->ePass1, "abc");
    Type(page->Frame(5)->ePass2, "abd");
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Пароль оператора \"Петров\" задан неверно.\nПовторите ввод пароля.");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Ошибка проверки пароля оператора");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    // Operator 0 stands before operator 5 and is still unwritten, so the password pairs are
    // checked before anything is stored.
    EXPECT_FALSE(Operator(0).GetConnectToWeb());
    EXPECT_FALSE(AnyModified());
    EXPECT_EQ(modifiedCalls, 0);
    EXPECT_TRUE(page->bOk->GetEnabled());
    EXPECT_TRUE(page->bCancel->GetEnabled());
    // CommitEdits makes the same check as the button, tells the user again, which brings the
    // second box, and reports the refusal to its caller.
    EXPECT_FALSE(page->CommitEdits());
    EXPECT_EQ(dialogs.Boxes.size(), 2u);

    // Corrected, one Apply writes both operators.
    Type(page->Frame(5)->ePass2, "abc");
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_TRUE(Operator(0).GetConnectToWeb());
    EXPECT_EQ(Operator(5).FPassword, "abc");
    EXPECT_TRUE(Operator(0).FModified);
    EXPECT_TRUE(Operator(5).FModified);
    EXPECT_FALSE(Operator(1).FModified);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_EQ(dialogs.Boxes.size(), 2u);
}

TEST_F(OperatorsEditFormTest, AnOperatorWithoutANameIsNamedByTwoQuotes)
{
    // Only the first box is filled, so "x" is compared with an empty second box.
    Type(page->Frame(7)->ePass1, "x");
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Пароль оператора \"\" задан неверно.\nПовторите ввод пароля.");
    // Cancel restores both boxes, so a later Apply passes the check.
    page->bCancel->Click();
    EXPECT_EQ(page->Frame(7)->ePass2->GetText(), "");
    EXPECT_EQ(page->Frame(5)->ePass2->GetText(), "пароль");
    EXPECT_FALSE(page->GetPending());
    // A valid edit gives the next Apply something to store; the box count staying at 1 shows that
    // the restored passwords agree.
    Click(page->Frame(7)->cbMaskAlarms);
    page->bOk->Click();
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Operator(7).GetMaskAlarms());
    EXPECT_EQ(Operator(7).FName, "");
    EXPECT_EQ(Operator(7).FPassword, "");
}

TEST_F(OperatorsEditFormTest, ReloadShowsAReplacedConfiguration)
{
    // An edit not applied, which the reload must drop in favour of the new record. Rights 0x80 is
    // bit 7, shown by cbConnectToWeb.
    Type(page->Frame(0)->eName, "TYPED");
    data.FOperators->Find(0)->SetFromController(0x80, "NEW", "9");
    page->ReloadFromData();
    EXPECT_EQ(page->Frame(0)->eName->GetText(), "NEW");
    EXPECT_TRUE(page->Frame(0)->cbConnectToWeb->GetChecked());
    EXPECT_FALSE(page->GetPending());
}

TEST(OperatorsEditForm, TranslatesItsFramesAndLooksRight)
{
    TLangFolder folder;
    // Lists only some of the frame's texts, so the test can also see that a text without a key
    // stays Russian. The spaces around "Rights:" belong to the value and must reach the caption.
    folder.Write("en", "[frmOperator]\r\n1=Operator name:\r\n3= Rights: \r\n11=Controller reset\r\n"
                       "[MainForm]\r\n27=Operators\r\n");
    // Declared before the page that holds its address, so it is destroyed after it.
    TFileData data(nullptr);
    TOperatorsEditForm page(nullptr, &data);
    page.SetBounds(0, 0, 740, 420);
    page.Show();
    GrabToPng(page, "operators_page_ru.png");
    page.frmTranslate->Translate("en");
    // The last of the 32 frames, to show that the translation reaches the end of the list.
    TfrmOperator* frame = page.Frame(31);
    EXPECT_EQ(frame->lName->GetCaption(), "Operator name:");
    EXPECT_EQ(frame->gbRights->GetCaption(), " Rights: ");
    EXPECT_EQ(frame->cbConnectToWeb->GetCaption(), "Controller reset");
    EXPECT_EQ(frame->cbChangeConfig->GetCaption(), "Изменение конфигурации");
    EXPECT_EQ(frame->lPass->GetCaption(), "Пароль оператора (2 раза):");
}
