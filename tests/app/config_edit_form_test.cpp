/*
 * Drives the configuration page through its controls and checks what reaches the two model objects
 * behind it, the controller item and the reader modes. An edit only makes the page pending; bOk or
 * CommitEdits then writes the changed fields, flags the object they belong to and reports once,
 * which modifiedCalls counts. bCancel and ReloadFromData go the other way and fill the controls
 * from the objects, leaving the page clean. The page, the data, the counter and the Type, Click
 * and Choose helpers come from the base fixture.
 */
#include "forms/form_translate.h"
#include "app/config_edit_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "tests/support/page_test.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "widgets/kit_spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

// Both accessors go through data at each call instead of keeping a reference, so a test can use
// them again after data.New() or after loading a file.
class ConfigEditFormTest : public TPageTest<TConfigEditForm> {
public:
    TControllerItem& Cfg() { return *data.FController; }
    TReaderMode& Modes() { return *data.FReaderModes; }
};

}

TEST_F(ConfigEditFormTest, ANewConfigurationShowsItsDefaultsOnACleanPage)
{
    EXPECT_EQ(page->FEditorKind, ekConfig);
    EXPECT_EQ(page->GetName(), "ConfigEditForm");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Конфигурация");
    EXPECT_EQ(page->GetColor(), clInactiveCaptionText);
    EXPECT_EQ(page->udFC->GetText(), "0");
    EXPECT_EQ(page->Edit2->GetText(), "4");
    EXPECT_EQ(page->Edit3->GetText(), "5");
    EXPECT_EQ(page->Edit4->GetText(), "0");
    EXPECT_EQ(page->udFC1->GetText(), "16");
    EXPECT_EQ(page->udFC2->GetText(), "8");
    EXPECT_EQ(page->udCN1->GetText(), "0");
    EXPECT_EQ(page->udCN2->GetText(), "16");
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(page->cbActive[n]->GetChecked());
        EXPECT_FALSE(page->cbType[n]->GetEnabled());
        // The Qt widget is asked as well, because the control's own flag alone would not prove
        // that the user sees the list disabled.
        EXPECT_FALSE(WidgetOf(page->cbType[n])->isEnabled());
        // The row number is the mode value itself, so the nine rows must stand in the order of the
        // modes; a row put in between would shift the meaning of those after it.
        EXPECT_EQ(page->cbType[n]->GetItemIndex(), rmNoChange);
        EXPECT_EQ(page->cbType[n]->GetItems().GetCount(), 9);
        EXPECT_FALSE(page->cbAlarm[n]->GetChecked());
        EXPECT_FALSE(page->cbAlarmType[n]->GetEnabled());
        EXPECT_EQ(page->cbAlarmType[n]->GetItemIndex(), 0);
        EXPECT_FALSE(page->cbExit[n]->GetChecked());
        // The arrays are indexed from 0, but the component names differ: cbActive counts from 1
        // and cbExit from 0, so index 2 is "cbActive3" and "cbExit2".
        EXPECT_EQ(page->cbActive[n]->GetName(), "cbActive" + std::to_string(n + 1));
        EXPECT_EQ(page->cbExit[n]->GetName(), "cbExit" + std::to_string(n));
        EXPECT_EQ(page->cbActive[n]->GetCaption(), "Считыватель " + std::to_string(n + 1));
    }
    EXPECT_EQ(page->cbType[2]->GetItems()[8], "Чтение карты");
    EXPECT_EQ(page->cbTamper->GetItemIndex(), 0);
    EXPECT_EQ(page->cbPowerFail->GetItemIndex(), 0);
    EXPECT_FALSE(page->cbTypeOri->GetVisible());
    EXPECT_FALSE(page->GetPending());
    EXPECT_FALSE(page->bCancel->GetEnabled());
}

TEST_F(ConfigEditFormTest, EachControlWritesItsOwnFieldAndFlagsItsObject)
{
    struct Case {
        const char* name;
        std::function<void(ConfigEditFormTest&, TConfigEditForm&)> edit;
        // Asked twice, before Apply, where it must be false, and after it, where it must be true.
        // A new case therefore needs a value that differs from the default, such as 2 PIN digits
        // against the default 4.
        std::function<bool(TControllerItem&, TReaderMode&)> stored;
        // True when the edit belongs to the controller item, false when it belongs to the reader
        // modes; the other object must stay unflagged.
        bool controller;
    };
    // Where a byte packs several settings, the whole byte is compared too, so a neighbour's bit
    // changed by mistake fails the case. In FInputTypes alarm input 2 is 0x04, power fail 0x40 and
    // tamper 0x80. In FActiveReaders the reader with index 2 is 0x02, not 1 << 2.
    const Case cases[] = {
        { "facility code", [](auto& t, auto& p) { t.Type(p.udFC, "4242"); },
            [](auto& c, auto&) { return c.FFC == 4242; }, true },
        { "PIN digits", [](auto& t, auto& p) { t.Type(p.Edit2, "2"); },
            [](auto& c, auto&) { return c.FPINDigits == 2; }, true },
        { "duress offset", [](auto& t, auto& p) { t.Type(p.Edit3, "200"); },
            [](auto& c, auto&) { return c.FDuress == 200; }, true },
        { "reader 3 in use", [](auto& t, auto& p) { t.Click(p.cbActive[2]); },
            [](auto& c, auto&) { return c.GetReaderActive(2) && c.FActiveReaders == 0x02; }, true },
        { "alarm input 1 fitted", [](auto& t, auto& p) { t.Click(p.cbAlarm[0]); },
            [](auto& c, auto&) { return c.GetAlarmUsed(0) && c.FInputs == 0xF8; }, true },
        { "exit button of reader 4", [](auto& t, auto& p) { t.Click(p.cbExit[3]); },
            [](auto& c, auto&) { return c.GetExitButton(3) && !c.GetExitButton(0); }, true },
        { "alarm input 2 normally closed", [](auto& t, auto& p) { t.Choose(p.cbAlarmType[1], 1); },
            [](auto& c, auto&) { return c.GetAlarmType(1) && c.FInputTypes == 0x04; }, true },
        { "power fail normally closed", [](auto& t, auto& p) { t.Choose(p.cbPowerFail, 1); },
            [](auto& c, auto&) { return c.GetPowerFailType() && c.FInputTypes == 0x40; }, true },
        { "tamper normally closed", [](auto& t, auto& p) { t.Choose(p.cbTamper, 1); },
            [](auto& c, auto&) { return c.GetTamperType() && c.FInputTypes == 0x80; }, true },
        { "try count", [](auto& t, auto& p) { t.Type(p.Edit4, "7"); },
            [](auto& c, auto&) { return c.FTryCount == 7; }, true },
        { "facility code first bit", [](auto& t, auto& p) { t.Type(p.udFC1, "1"); },
            [](auto& c, auto&) { return c.FFC1 == 1; }, true },
        { "facility code bits", [](auto& t, auto& p) { t.Type(p.udFC2, "12"); },
            [](auto& c, auto&) { return c.FFC2 == 12; }, true },
        { "card number first bit", [](auto& t, auto& p) { t.Type(p.udCN1, "9"); },
            [](auto& c, auto&) { return c.FCN1 == 9; }, true },
        { "card number bits", [](auto& t, auto& p) { t.Type(p.udCN2, "32"); },
            [](auto& c, auto&) { return c.FCN2 == 32; }, true },
        { "mode of reader 4", [](auto& t, auto& p) { t.Choose(p.cbType[3], rmUnlocked); },
            [](auto&, auto& m) { return m.GetReaderMode(3) == rmUnlocked && m.GetReaderMode(0) == rmNoChange; },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the defaults: the model is renewed first, then the page reads it,
        // and the counter is cleared last so that it holds only the calls this case causes.
        data.New();
        page->ReloadFromData();
        modifiedCalls = 0;
        c.edit(*this, *page);
        EXPECT_TRUE(page->GetPending());
        // Nothing reaches the model before Apply.
        EXPECT_EQ(Cfg().FModified, 0);
        EXPECT_FALSE(c.stored(Cfg(), Modes()));
        page->bOk->Click();
        EXPECT_TRUE(c.stored(Cfg(), Modes()));
        EXPECT_EQ(Cfg().FModified, c.controller ? 1 : 0);
        EXPECT_EQ(Modes().FModified, c.controller ? 0 : 1);
        EXPECT_EQ(modifiedCalls, 1);
        EXPECT_FALSE(page->GetPending());
    }
}

TEST_F(ConfigEditFormTest, UncheckingAReaderDisablesItsModeListAndCancelBringsItBackWithoutApply)
{
    // Set in the objects directly, so the reload has to enable the two lists without making the
    // page pending.
    Cfg().SetReaderActive(1, true);
    Cfg().SetAlarmUsed(2, true);
    page->ReloadFromData();
    EXPECT_TRUE(page->cbType[1]->GetEnabled());
    EXPECT_TRUE(page->cbAlarmType[2]->GetEnabled());
    EXPECT_FALSE(page->GetPending());

    Click(page->cbActive[1]);
    EXPECT_FALSE(page->cbType[1]->GetEnabled());
    Click(page->cbAlarm[2]);
    EXPECT_FALSE(page->cbAlarmType[2]->GetEnabled());
    EXPECT_TRUE(page->GetPending());

    page->bCancel->Click();
    EXPECT_TRUE(page->cbActive[1]->GetChecked());
    EXPECT_TRUE(page->cbType[1]->GetEnabled());
    EXPECT_TRUE(page->cbAlarmType[2]->GetEnabled());
    EXPECT_FALSE(page->cbType[0]->GetEnabled());
    EXPECT_FALSE(page->GetPending());
    // The flag is still 0 although the test called the setters itself: neither they nor Cancel
    // leave the object marked as modified. The flag and the report belong to Apply.
    EXPECT_EQ(Cfg().FModified, 0);
    EXPECT_EQ(modifiedCalls, 0);
}

TEST_F(ConfigEditFormTest, ApplyWithNothingChangedStillReportsObjectsFlaggedEarlier)
{
    // Calling the change handler by hand stands for an edit while no control differs from the
    // model, so Apply finds nothing to write and must not report.
    page->CChange(page->bOk);
    page->bOk->Click();
    EXPECT_EQ(modifiedCalls, 0);
    EXPECT_FALSE(page->GetPending());

    // A flag that is already set is enough for Apply to report, even though this Apply changes no
    // field; the controller item stays unflagged.
    Modes().FModified = 1;
    page->CChange(page->bOk);
    page->bOk->Click();
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_EQ(Cfg().FModified, 0);
    // A null sender is no change.
    page->CChange(nullptr);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ConfigEditFormTest, CommitEditsAppliesOnlyAPendingPage)
{
    // A clean page: the model is not touched even where a control differs.
    page->udFC->SetValue(77);
    // Disabling both buttons by hand gives the page the look of a clean one while the box still
    // shows 77. CommitEdits must go by that state and not by comparing the boxes with the model,
    // and it still returns true.
    page->bOk->SetEnabled(false);
    page->bCancel->SetEnabled(false);
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Cfg().FFC, 0);
    EXPECT_EQ(modifiedCalls, 0);

    Type(page->udFC, "78");
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Cfg().FFC, 78);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

// Typed numbers past a box's limits are stored as the nearest limit, never
// wrapped into the byte or word that holds them (70000 would have become
// 4464 as a facility code); afterwards the box shows what was stored.
TEST_F(ConfigEditFormTest, NumbersAreHeldWithinTheirLimits)
{
    struct Case {
        const char* name;
        std::function<TEdit*(TConfigEditForm&)> box;
        const char* typed;
        int stored;
        const char* shown;
        std::function<int(const TControllerItem&)> field;
    };
    // The cases sit at a limit and just past it. Cut down to a byte, 300 would become 44 and 256
    // would become 0, so the expected 31 and 255 tell holding at the limit from wrapping.
    const Case cases[] = {
        { "facility code at its top", [](auto& p) -> TEdit* { return p.udFC; }, "65535", 65535, "65535", [](auto& c) { return c.FFC; } },
        { "facility code past its top", [](auto& p) -> TEdit* { return p.udFC; }, "70000", 65535, "65535",
            [](auto& c) { return c.FFC; } },
        { "facility code bits at 16", [](auto& p) -> TEdit* { return p.udFC2; }, "16", 16, "16", [](auto& c) { return c.FFC2; } },
        { "facility code bits past 16", [](auto& p) -> TEdit* { return p.udFC2; }, "17", 16, "16", [](auto& c) { return c.FFC2; } },
        { "first bit past 31", [](auto& p) -> TEdit* { return p.udFC1; }, "300", 31, "31", [](auto& c) { return c.FFC1; } },
        { "card number bits at 32", [](auto& p) -> TEdit* { return p.udCN2; }, "32", 32, "32", [](auto& c) { return c.FCN2; } },
        { "card number bits past 32", [](auto& p) -> TEdit* { return p.udCN2; }, "33", 32, "32", [](auto& c) { return c.FCN2; } },
        { "card number first bit at 0", [](auto& p) -> TEdit* { return p.udCN1; }, "0", 0, "0", [](auto& c) { return c.FCN1; } },
        { "PIN digits past 5", [](auto& p) -> TEdit* { return p.Edit2; }, "9", 5, "5", [](auto& c) { return c.FPINDigits; } },
        { "PIN digits at 0", [](auto& p) -> TEdit* { return p.Edit2; }, "0", 0, "0", [](auto& c) { return c.FPINDigits; } },
        { "duress past 255", [](auto& p) -> TEdit* { return p.Edit3; }, "256", 255, "255", [](auto& c) { return c.FDuress; } },
        { "try count past 15", [](auto& p) -> TEdit* { return p.Edit4; }, "16", 15, "15", [](auto& c) { return c.FTryCount; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.New();
        page->ReloadFromData();
        TEdit* box = c.box(*page);
        Type(box, c.typed);
        // Apply comes before both checks, because it is what brings the stored field and the text
        // in the box to the same number.
        page->bOk->Click();
        EXPECT_EQ(c.field(Cfg()), c.stored);
        EXPECT_EQ(box->GetText(), c.shown);
        EXPECT_FALSE(page->GetPending());
    }
}

TEST_F(ConfigEditFormTest, NumberBoxesTakeDigitsAndBackspaceOnly)
{
    // The list in braces needs a single element type, so the spin boxes are cast to TEdit*, the
    // type of the plain boxes.
    for (TEdit* box : { static_cast<TEdit*>(page->udFC), page->Edit2, page->Edit3, page->Edit4,
             static_cast<TEdit*>(page->udCN2) }) {
        SCOPED_TRACE(box->GetName());
        // Clears what the box before it left pending, so the check further down can only be met by
        // keys sent to this box.
        page->bCancel->Click();
        // With the whole text selected, an accepted key would replace it. A refused key must not
        // delete the selection either, which is why the text is also checked for being empty.
        box->SelectAll();
        QTest::keyClicks(WidgetOf(box), "a-+,x");
        EXPECT_NE(box->GetText(), "");
        EXPECT_EQ(box->GetText().find_first_not_of("0123456789"), std::string::npos) << box->GetText();
        // Even a refused key counts as touching the page.
        EXPECT_TRUE(page->GetPending());
        page->bCancel->Click();
        // The caret goes behind the last digit, so Backspace removes the 1 just typed. The page
        // stays pending although the text may be back where it began.
        QTest::keyClick(WidgetOf(box), Qt::Key_End);
        QTest::keyClicks(WidgetOf(box), "1");
        QTest::keyClick(WidgetOf(box), Qt::Key_Backspace);
        EXPECT_TRUE(page->GetPending());
    }
    EXPECT_EQ(Cfg().FModified, 0);
}

// A number pasted into a box used to leave the page clean, so leaving the
// page dropped it.
TEST_F(ConfigEditFormTest, APastedNumberIsAnEditToo)
{
    // The paste goes through the clipboard and Ctrl+V, the way a user does it, because setting the
    // text from code would not show that the page notices a paste.
    QApplication::clipboard()->setText("3");
    page->Edit2->SelectAll();
    QTest::keyClick(WidgetOf(page->Edit2), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page->Edit2->GetText(), "3");
    EXPECT_TRUE(page->GetPending());
    // Storing the 3 also leaves the page clean, so the pending state checked after the second
    // paste comes from that paste alone.
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Cfg().FPINDigits, 3);
    // Pasted text that is no number leaves the stored value, and the box
    // shows it again after Apply.
    QApplication::clipboard()->setText("ab");
    page->Edit3->SelectAll();
    QTest::keyClick(WidgetOf(page->Edit3), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(page->GetPending());
    page->bOk->Click();
    EXPECT_EQ(Cfg().FDuress, 5);
    EXPECT_EQ(page->Edit3->GetText(), "5");
}

TEST_F(ConfigEditFormTest, UpDownStepsMakeThePagePendingAndAreStored)
{
    // The up-down moves the number in Edit2: one step takes the default 4 to 5, which is its top.
    page->udPIN->Step(btNext);
    EXPECT_EQ(page->Edit2->GetText(), "5");
    EXPECT_TRUE(page->GetPending());
    // At its top the up-down stays there.
    page->udPIN->Step(btNext);
    EXPECT_EQ(page->udPIN->GetPosition(), 5);
    page->udDuress->Step(btPrev);
    page->udTryCount->Step(btNext);
    page->bOk->Click();
    EXPECT_EQ(Cfg().FPINDigits, 5);
    EXPECT_EQ(Cfg().FDuress, 4);
    EXPECT_EQ(Cfg().FTryCount, 1);
    // Three fields were changed, from 4 to 5, from 5 to 4 and from 0 to 1, but one Apply makes one
    // report.
    EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(ConfigEditFormTest, CancelShowsTheObjectsAgain)
{
    // The objects are changed behind the page's back, after it has been filled. Cancel must
    // therefore read them again; putting back the texts it showed before the edits would give 0
    // and not 123.
    Cfg().FFC = 123;
    Cfg().FTryCount = 3;
    Cfg().SetExitButton(0, true);
    Cfg().SetTamperType(true);
    Modes().SetReaderMode(2, rmCardAndPIN);
    Type(page->udFC, "9");
    Click(page->cbExit[1]);
    page->bCancel->Click();
    EXPECT_EQ(page->udFC->GetText(), "123");
    EXPECT_EQ(page->Edit4->GetText(), "3");
    EXPECT_TRUE(page->cbExit[0]->GetChecked());
    EXPECT_FALSE(page->cbExit[1]->GetChecked());
    EXPECT_EQ(page->cbTamper->GetItemIndex(), 1);
    EXPECT_EQ(page->cbType[2]->GetItemIndex(), rmCardAndPIN);
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(Cfg().FModified, 0);
    EXPECT_EQ(Modes().FModified, 0);
}

TEST_F(ConfigEditFormTest, ReloadFromDataShowsALoadedFileOnACleanPage)
{
    // The file is made by a separate TFileData that is gone before the load, so whatever the page
    // shows later has come through the saved bytes.
    std::string bytes = [] {
        TFileData other(nullptr);
        other.FController->FFC = 999;
        other.FController->SetReaderActive(3, true);
        other.FReaderModes->SetReaderMode(3, rmLocked);
        return other.SaveToBytes();
    }();
    // An edit left pending on purpose: the reload has to drop it, so reader 1 must be unchecked
    // again and the page clean.
    Click(page->cbActive[0]);
    ASSERT_TRUE(data.LoadFromBytes(bytes, "other.vsk"));
    page->ReloadFromData();
    EXPECT_EQ(page->udFC->GetText(), "999");
    EXPECT_FALSE(page->cbActive[0]->GetChecked());
    EXPECT_TRUE(page->cbActive[3]->GetChecked());
    EXPECT_TRUE(page->cbType[3]->GetEnabled());
    EXPECT_EQ(page->cbType[3]->GetItemIndex(), rmLocked);
    EXPECT_FALSE(page->GetPending());
}

// A mode or contact value that no list row stands for (from a file or a
// controller) used to be overwritten by the "no row" index on the next
// Apply; it is kept.
TEST_F(ConfigEditFormTest, AValueTheListsCannotShowSurvivesAnApply)
{
    TVeskRdrModes modes {};
    // The list has rows 0 to 8, so 9 is the first value without a row and the list shows -1, no
    // selection.
    modes.Modes[1] = 9;
    data.StoreRdrModes(modes);
    page->ReloadFromData();
    EXPECT_EQ(page->cbType[1]->GetItemIndex(), -1);
    // Some other edit is needed to make the page pending. The Apply it allows must pass over the
    // list without a selection, so the modes stay unflagged and keep their 9.
    Click(page->cbActive[0]);
    page->bOk->Click();
    EXPECT_EQ(Modes().GetReaderMode(1), 9);
    EXPECT_EQ(Modes().FModified, 0);
    EXPECT_EQ(Cfg().FModified, 1);
}

TEST_F(ConfigEditFormTest, ALanguageSwitchRelabelsThePageAndKeepsEveryChoice)
{
    TLangFolder folder;
    folder.Write("en", Utf8ToCp1251("[MainForm]\r\n22=Configuration\r\n[Global]\r\nApply=Apply\r\nCancel=Cancel\r\n"
                                    "[ConfigEditForm]\r\n1=Facility code:\r\n6=Reader\r\n7=Reader mode:\r\n"
                                    "9=button\r\n10=Alarm\r\n12=Tamper NC\r\nrt0=No change\r\nrt6=Unlocked\r\n"
                                    "at1=Normally closed\r\n21=Card number bits:\r\n"));
    Modes().SetReaderMode(1, rmUnlocked);
    Cfg().SetAlarmType(0, true);
    Cfg().SetTamperType(true);
    // Cancel serves as a reload here: it brings the three values set above onto the page. The
    // choice made after it is not applied, so the switch has to keep both stored and unsaved
    // choices.
    page->bCancel->Click();
    Choose(page->cbType[2], rmPIN);
    page->frmTranslate->Translate("en");
    // The file holds the bare word; the two leading spaces are added by the page.
    EXPECT_EQ(page->panTitle->GetCaption(), "  Configuration");
    EXPECT_EQ(page->bOk->GetCaption(), "Apply");
    EXPECT_EQ(page->Label1->GetCaption(), "Facility code:");
    EXPECT_EQ(page->lCN2->GetCaption(), "Card number bits:");
    // Texts the file lacks keep their Russian defaults.
    EXPECT_EQ(page->Label2->GetCaption(), "Количество цифр ПИН:");
    for (int n = 0; n < 4; ++n) {
        // The language file has one text for all four readers, and the page appends the number
        // itself.
        EXPECT_EQ(page->cbActive[n]->GetCaption(), "Reader " + std::to_string(n + 1));
        EXPECT_EQ(page->cbExit[n]->GetCaption(), "button " + std::to_string(n + 1));
        EXPECT_EQ(page->cbAlarm[n]->GetCaption(), "Alarm " + std::to_string(n + 1));
        EXPECT_EQ(page->lReaderMode[n]->GetCaption(), "Reader mode:");
        EXPECT_EQ(page->cbType[n]->GetItems()[0], "No change");
        // The rt keys are numbered by row. The file has rt0 and rt6 but no rt5, so row 5 keeps its
        // built-in name between translated ones.
        EXPECT_EQ(page->cbType[n]->GetItems()[5], "ПИН");
        EXPECT_EQ(page->cbAlarmType[n]->GetItems()[1], "Normally closed");
    }
    EXPECT_EQ(page->cbTamper->GetItems()[1], "Tamper NC");
    EXPECT_EQ(page->cbType[1]->GetItemIndex(), rmUnlocked);
    EXPECT_EQ(page->cbType[1]->GetText(), "Unlocked");
    EXPECT_EQ(page->cbType[2]->GetItemIndex(), rmPIN);
    EXPECT_EQ(page->cbAlarmType[0]->GetItemIndex(), 1);
    EXPECT_EQ(page->cbTamper->GetItemIndex(), 1);
    // The hidden list keeps the built-in names for the next switch.
    EXPECT_EQ(page->cbTypeOri->GetItems()[0], "Нет изменений");
    // The folder was given no "ru" file, so this switch has to find the Russian texts among the
    // built-in ones.
    page->frmTranslate->Translate("ru");
    EXPECT_EQ(page->cbType[1]->GetText(), "Разблокирован");
    EXPECT_EQ(page->cbActive[3]->GetCaption(), "Считыватель 4");
    EXPECT_EQ(page->GroupBox9->GetCaption(), " Наличие кнопок \"Выход\": ");
}

TEST_F(ConfigEditFormTest, ThePageIsTranslatedAgainEachTimeItIsShown)
{
    TLangFolder folder;
    // Done before the file is written, so the page holds the built-in text. Writing the file
    // changes nothing by itself; hiding and showing the page makes it read the new text.
    page->frmTranslate->Translate("ru");
    folder.Write("ru", Utf8ToCp1251("[ConfigEditForm]\r\n2=Цифр ПИН:\r\n"));
    EXPECT_EQ(page->Label2->GetCaption(), "Количество цифр ПИН:");
    page->Hide();
    page->Show();
    EXPECT_EQ(page->Label2->GetCaption(), "Цифр ПИН:");
}

TEST_F(ConfigEditFormTest, LooksRight)
{
    Cfg().SetReaderActive(0, true);
    Cfg().SetAlarmUsed(1, true);
    Modes().SetReaderMode(0, rmCardOrPIN);
    page->ReloadFromData();
    // Nothing is checked after this; the picture is there to be looked at, with enabled and
    // disabled lists side by side.
    GrabToPng(*page, "config_edit_form.png");
}
