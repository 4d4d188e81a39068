/*
 * Drives the connection settings dialog through its widgets and checks what it shows, enables,
 * stores and passes on. Some tests build the dialog directly, for a given connection type and with
 * no stored settings loaded. Others run the main window's modal command, with the test's steps
 * queued to run inside it, and then compare the registry values or the exchange dialog with what
 * was entered. The registry key is shared state, so the fixture empties it before each test, and
 * message boxes land in a scripted recorder instead of waiting for a person.
 */
#include "app/cfg_dialog.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "exchange/link_settings.h"
#include "platform/loop/timer.h"
#include "platform/registry/registry.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/stored_settings.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "widgets/kit_spin_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {


class CfgDialogTest : public testing::Test {
protected:
    void SetUp() override { ClearStoredSettings(); }

    static void Store(const std::vector<std::pair<std::string, TStored>>& values) { StoreSettings(values); }

    // Every value under the program's key, as text.
    static std::map<std::string, std::string> Stored()
    {
        // A missing key gives an empty map, so a test can compare "nothing stored" like any other
        // content.
        std::map<std::string, std::string> values;
        TRegistry reg;
        if (!reg.OpenKey(AppRegKey, false))
            return values;
        // Numbers become decimal text here, so the number 5 and the text "5" look the same in the
        // map. A test that depends on the kind of a value has to check it in another way.
        for (const std::string& name : reg.GetValueNames())
            values[name] = reg.GetDataType(name) == TRegDataType::rdString ? reg.ReadString(name)
                                                                          : std::to_string(reg.ReadInteger(name));
        return values;
    }

    // The dialog as the main window shows it, with its texts in Russian.
    static std::unique_ptr<TfrmCfg> Make(int conType)
    {
        auto dlg = std::make_unique<TfrmCfg>(nullptr);
        // Language and type are set before PrepareDialog, which then lays the dialog out for that
        // type. Running it last also leaves OK disabled, the state from which the tests watch for
        // changes.
        dlg->frmTranslate->SetLangTerm("ru");
        dlg->cbConType->SetItemIndex(conType);
        dlg->PrepareDialog();
        return dlg;
    }

    // The user chooses an item of a list.
    static void Choose(TComboBox& list, int index) { list.Box()->setCurrentIndex(index); }

    // Runs the main window's command; drive runs inside the modal dialog.
    static bool Run(std::function<void(TfrmCfg&)> drive)
    {
        // Queued before the command starts, because RunConnectionSettings blocks in the modal loop
        // and that loop is what runs the queued call. The steps in drive have to end by closing
        // the dialog, through a button or Enter, or the command does not return. Callers may
        // capture locals by reference, as the call happens while Run is still on the stack.
        PostDeferred([drive] {
            ASSERT_NE(frmCfg, nullptr);
            drive(*frmCfg);
        });
        return RunConnectionSettings("ru");
    }

    // A member of the fixture, so each test starts with an empty record of boxes.
    TScriptedDialogs Dialogs;
};

}

TEST_F(CfgDialogTest, EachConnectionTypeShowsItsFieldsAndRanges)
{
    struct Case {
        int type;
        bool port, caption, firstOctets, last, login;
        int addrMin, pollMin, pollMax;
        const char* captionText;
    };
    // Address 0 is allowed for types 0 and 1, but 2 and 3 use the field as the last octet of an IP
    // address and start at 1. Type 0 hides the address fields and their caption, yet their ranges
    // and caption text are still checked, since they are in force when another type is chosen.
    const Case cases[] = {
        { 0, false, false, false, false, false, 0, 10, 220, "Адрес VESK.41 (IP):" },
        { 1, true, true, false, true, false, 0, 10, 110, "Адрес VESK.41 (0-255):" },
        { 2, false, true, true, true, false, 1, 10, 110, "Адрес VESK.41 (IP):" },
        { 3, false, true, true, true, true, 1, 55, 220, "Адрес VESK.41 (IP):" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto dlg = Make(c.type);
        EXPECT_EQ(dlg->cbPort->GetVisible(), c.port);
        EXPECT_EQ(dlg->lPort->GetVisible(), c.port);
        EXPECT_EQ(dlg->lCaption->GetVisible(), c.caption);
        for (TKitSpinEdit* s : { dlg->sAddr1, dlg->sAddr2, dlg->sAddr3 })
            EXPECT_EQ(s->GetVisible(), c.firstOctets);
        EXPECT_EQ(dlg->sAddr4->GetVisible(), c.last);
        // The label and the edits are different classes, and a braced list in a range loop needs
        // one element type, hence the casts to the common base.
        for (TControl* login : { static_cast<TControl*>(dlg->lUser), static_cast<TControl*>(dlg->eName),
                 static_cast<TControl*>(dlg->ePass) })
            EXPECT_EQ(login->GetVisible(), c.login);
        EXPECT_TRUE(dlg->sPoll->GetVisible());
        EXPECT_TRUE(dlg->cbConType->GetVisible());
        EXPECT_FALSE(dlg->bTest->GetVisible());
        EXPECT_EQ(dlg->sAddr4->GetMinValue(), c.addrMin);
        EXPECT_EQ(dlg->sAddr4->GetMaxValue(), 255);
        EXPECT_EQ(dlg->sPoll->GetMinValue(), c.pollMin);
        EXPECT_EQ(dlg->sPoll->GetMaxValue(), c.pollMax);
        EXPECT_EQ(dlg->lCaption->GetCaption(), c.captionText);
        // Opening leaves OK disabled whatever the layout did; Cancel works.
        EXPECT_FALSE(dlg->bOk->GetEnabled());
        EXPECT_TRUE(dlg->bCancel->GetEnabled());
    }
}

TEST_F(CfgDialogTest, SwitchingTypeBringsValuesIntoTheNewRanges)
{
    struct Case {
        const char* name;
        int from;
        int addr, poll;
        int to;
        int addrAfter, pollAfter;
    };
    // Each starting pair lies within the range of the type it starts from, so a changed value can
    // come from the switch alone. For example, 220 is valid for type 3, and going to type 1 with
    // its maximum of 110 leaves 110. Going from type 2 to type 3 raises 10 to the minimum of 55.
    const Case cases[] = {
        { "bus address 0 is no last octet", 1, 0, 55, 2, 1, 55 },
        { "and for HTTP neither", 1, 0, 55, 3, 1, 55 },
        { "HTTP polls no faster than 55", 2, 7, 10, 3, 7, 55 },
        { "serial polls at most at 110", 3, 7, 220, 1, 7, 110 },
        { "UDP keeps what fits", 3, 9, 100, 2, 9, 100 },
        { "no link changes nothing", 3, 9, 200, 0, 9, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = Make(c.from);
        dlg->sAddr4->SetAsInteger(c.addr);
        dlg->sPoll->SetAsInteger(c.poll);
        Choose(*dlg->cbConType, c.to);
        EXPECT_EQ(dlg->sAddr4->GetAsInteger(), c.addrAfter);
        EXPECT_EQ(dlg->sPoll->GetAsInteger(), c.pollAfter);
        // Choosing a type counts as a change even where both numbers stay as they were.
        EXPECT_TRUE(dlg->bOk->GetEnabled());
    }
}

TEST_F(CfgDialogTest, AnyChangeByTheUserEnablesOk)
{
    struct Case {
        const char* name;
        std::function<void(TfrmCfg&)> change;
    };
    // The changes go through the handlers that user input reaches: the combo box underneath, the
    // step button and the text-edited event. Type 3 is the start because it shows the address and
    // login fields; the port list is hidden there but still has to enable OK.
    const Case cases[] = {
        { "type", [](TfrmCfg& d) { Choose(*d.cbConType, 2); } },
        { "port", [](TfrmCfg& d) { Choose(*d.cbPort, 4); } },
        { "first octet stepped", [](TfrmCfg& d) { d.sAddr1->UpClick(d.sAddr1); } },
        { "last octet typed", [](TfrmCfg& d) { d.sAddr4->WidgetTextEdited("54"); } },
        { "poll stepped", [](TfrmCfg& d) { d.sPoll->UpClick(d.sPoll); } },
        { "name", [](TfrmCfg& d) { d.eName->WidgetTextEdited("admin"); } },
        { "password", [](TfrmCfg& d) { d.ePass->WidgetTextEdited("x"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = Make(3);
        // Without this the check after the change would prove nothing, as OK could have been
        // enabled from the start.
        ASSERT_FALSE(dlg->bOk->GetEnabled());
        c.change(*dlg);
        EXPECT_TRUE(dlg->bOk->GetEnabled());
    }
    // A step that cannot move (at the maximum) changes nothing.
    auto dlg = Make(3);
    dlg->sAddr1->SetAsInteger(255);
    // Prepares the dialog again so that OK is disabled whatever the assignment of 255 did to it.
    // What follows then shows the effect of the step alone.
    dlg->PrepareDialog();
    dlg->sAddr1->UpClick(dlg->sAddr1);
    EXPECT_FALSE(dlg->bOk->GetEnabled());
}

TEST_F(CfgDialogTest, TheLoginBoxesTakeEightCharactersAndThePasswordIsHidden)
{
    auto dlg = Make(3);
    dlg->Show();
    // The boxes can take the keyboard focus only in an active window, and activation arrives
    // through the event loop. That is why the loop below pumps events until each box reports the
    // focus before typing.
    WidgetOf(dlg)->activateWindow();
    for (TEdit* box : { dlg->eName, dlg->ePass }) {
        box->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return box->Focused(); }));
        // Ten typed characters must leave the first eight; the rest are dropped at the end, not at
        // the front.
        QTest::keyClicks(WidgetOf(box), "abcdefghij");
        EXPECT_EQ(box->GetText(), "abcdefgh");
    }
    EXPECT_EQ(dlg->ePass->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg->eName->Edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dlg->ePass->GetPasswordChar(), U'*');
}

TEST_F(CfgDialogTest, OkStoresTheValuesAsTheLinkSettingsReadThem)
{
    bool ok = Run([](TfrmCfg& d) {
        // The defaults where nothing is stored: no link, COM: 2.
        EXPECT_EQ(d.cbConType->GetItemIndex(), 0);
        // This is the index in the list, counted from 0, and the same index is what gets stored:
        // "Port" is expected as 1 below.
        EXPECT_EQ(d.cbPort->GetItemIndex(), 1);
        EXPECT_EQ(d.sAddr1->GetAsInteger(), 192);
        EXPECT_EQ(d.sAddr4->GetAsInteger(), 0);
        EXPECT_EQ(d.sPoll->GetAsInteger(), 55);
        EXPECT_FALSE(d.bOk->GetEnabled());
        Choose(*d.cbConType, 3);
        d.sAddr3->SetAsInteger(1);
        d.sAddr4->SetAsInteger(53);
        // One step up moves 55 to 60, the value expected in the store and in the link settings.
        d.sPoll->UpClick(d.sPoll);
        d.eName->WidgetTextEdited("admin");
        d.ePass->WidgetTextEdited("secret");
        d.bOk->Click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(frmCfg, nullptr);
    // The whole map is compared, so a missing value or an extra one fails as well as a wrong one.
    // Values left alone are written too, such as Addr2 with its default 168, and the last octet
    // goes under "Addr", without a number.
    std::map<std::string, std::string> expected { { "Port", "1" }, { "Addr1", "192" }, { "Addr2", "168" },
        { "Addr3", "1" }, { "Addr", "53" }, { "Poll", "60" }, { "ConType", "3" }, { "Name", "admin" },
        { "Pass", "secret" } };
    EXPECT_EQ(Stored(), expected);
    // Stored as text, the way the exchange windows read them.
    TLinkSettings s = ReadLinkSettings(true);
    EXPECT_EQ(s.ConType, 3);
    EXPECT_EQ(s.Addr3, 1);
    EXPECT_EQ(s.Addr, 53);
    EXPECT_EQ(s.Poll, 60);
    EXPECT_EQ(s.Name, "admin");
    EXPECT_EQ(s.Pass, "secret");
}

TEST_F(CfgDialogTest, CancelStoresNothing)
{
    Store({ { "ConType", "2" }, { "Addr", "7" }, { "Poll", "30" } });
    // Taken before the dialog opens and compared as a whole afterwards, so a value added by the
    // dialog would show up as well as an altered one.
    std::map<std::string, std::string> before = Stored();
    bool ok = Run([](TfrmCfg& d) {
        EXPECT_EQ(d.cbConType->GetItemIndex(), 2);
        EXPECT_EQ(d.sAddr4->GetAsInteger(), 7);
        EXPECT_EQ(d.sPoll->GetAsInteger(), 30);
        Choose(*d.cbConType, 1);
        d.sAddr4->SetAsInteger(9);
        d.bCancel->Click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Stored(), before);
}

// Settings that could not be written used to be dropped without a word, the
// HTTP password with them.
TEST_F(CfgDialogTest, SettingsThatCannotBeWrittenAreReportedAndTheDialogKeepsItsValues)
{
    // Optional, so that the obstacle can begin and end in the middle of the steps: emplace makes
    // the settings unwritable after the dialog has loaded, and reset makes them writable again.
    std::optional<TUnwritableSettings> unwritable;
    bool ok = Run([&](TfrmCfg& d) {
        Choose(*d.cbConType, 3);
        d.eName->WidgetTextEdited("admin");
        d.ePass->WidgetTextEdited("secret");
        unwritable.emplace();
        d.bOk->Click();
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the sentence. The path of the store must come somewhere in the
        // text.
        EXPECT_EQ(Dialogs.Boxes[0].Text.rfind("Параметры соединения не сохранены.\n", 0), 0u) << Dialogs.Boxes[0].Text;
        EXPECT_NE(Dialogs.Boxes[0].Text.find(unwritable->Path()), std::string::npos) << Dialogs.Boxes[0].Text;
        EXPECT_EQ(Dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
        // Still open, with what the user typed.
        EXPECT_TRUE(d.GetVisible());
        EXPECT_EQ(d.eName->GetText(), "admin");
        EXPECT_EQ(d.ePass->GetText(), "secret");
        // Once the store can be written again, OK stores and closes.
        unwritable.reset();
        d.bOk->Click();
    });
    EXPECT_TRUE(ok);
    // Still the one box from the failed attempt: the successful second click reports nothing.
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Stored()["Name"], "admin");
    EXPECT_EQ(Stored()["Pass"], "secret");
}

TEST_F(CfgDialogTest, StoredValuesAreBroughtIntoTheDialogsListsAndRanges)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TStored>> stored;
        int conType, port, addr1, addr4, poll;
    };
    // Numbers outside a range go to its nearest end: octet 300 becomes 255, and poll 10 under type
    // 3 becomes 55. List indexes are not clamped but fall back to their defaults: the port list
    // has items 0 to 7, so 8 gives 1, and type 9 gives 0. Text that is no number gives the default
    // too. The last octet defaults to 0, which types 2 and 3 raise to 1.
    const Case cases[] = {
        { "as stored", { { "ConType", "1" }, { "Port", "7" }, { "Addr", "0" }, { "Poll", "110" } }, 1, 7, 192, 0, 110 },
        { "octet above 255", { { "ConType", "2" }, { "Addr1", "300" } }, 2, 1, 255, 1, 55 },
        { "poll outside the type's range", { { "ConType", "3" }, { "Poll", "10" } }, 3, 1, 192, 1, 55 },
        { "unknown type and port", { { "ConType", "9" }, { "Port", "8" } }, 0, 1, 192, 0, 55 },
        { "negative type and port", { { "ConType", "-1" }, { "Port", "-1" } }, 0, 1, 192, 0, 55 },
        { "not numbers", { { "ConType", "UDP" }, { "Addr1", "x" } }, 0, 1, 192, 0, 55 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's values, which would otherwise show through wherever a row
        // stores nothing, such as port 7 from the first row.
        SetUp();
        Store(c.stored);
        Run([&](TfrmCfg& d) {
            EXPECT_EQ(d.cbConType->GetItemIndex(), c.conType);
            EXPECT_EQ(d.cbPort->GetItemIndex(), c.port);
            EXPECT_EQ(d.sAddr1->GetAsInteger(), c.addr1);
            EXPECT_EQ(d.sAddr4->GetAsInteger(), c.addr4);
            EXPECT_EQ(d.sPoll->GetAsInteger(), c.poll);
            d.bCancel->Click();
        });
    }
}

TEST_F(CfgDialogTest, AValueOfTheWrongKindEndsTheLoadingAndKeepsTheRest)
{
    // "Name" stored as a number where text is read: the loading stops
    // there, the values after it keep the dialog's own.
    Store({ { "Port", "3" }, { "Addr1", "10" }, { "ConType", "2" }, { "Name", 5 }, { "Pass", "pw" } });
    Run([](TfrmCfg& d) {
        EXPECT_EQ(d.cbPort->GetItemIndex(), 3);
        EXPECT_EQ(d.sAddr1->GetAsInteger(), 10);
        EXPECT_EQ(d.cbConType->GetItemIndex(), 2);
        EXPECT_EQ(d.eName->GetText(), "");
        // "pw" is stored as proper text, so an empty box here shows that the loading did not get
        // past "Name".
        EXPECT_EQ(d.ePass->GetText(), "");
        d.bCancel->Click();
    });
}

TEST_F(CfgDialogTest, EnterAcceptsATypedNumberOnlyWithinItsRange)
{
    bool ok = Run([](TfrmCfg& d) {
        Choose(*d.cbConType, 2);
        WidgetOf(d)->activateWindow();
        d.sPoll->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return d.sPoll->Focused(); }));
        d.sPoll->SelectAll();
        QTest::keyClicks(WidgetOf(d.sPoll), "300");
        // The number is not cut while it is being typed; 300 stays visible although type 2 allows
        // 110 at most.
        EXPECT_EQ(d.sPoll->GetText(), "300");
        // Enter in the field accepts the dialog without a click on OK. The typed 300 is brought
        // down to 110 before it is stored.
        QTest::keyClick(WidgetOf(d.sPoll), Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored()["Poll"], "110");
    EXPECT_EQ(Stored()["ConType"], "2");
}

TEST_F(CfgDialogTest, OkAppliesTheLinkToTheExchangeDialog)
{
    TFileData data(nullptr);
    auto exchange = std::make_unique<TfrmExchange>(nullptr, &data);
    frmExchange = exchange.get();
    // Locals are destroyed in reverse order: first this guard clears the global pointer, then the
    // exchange dialog goes, then the data it was given. The pointer thus does not outlive the
    // dialog, even when a failed ASSERT leaves the test early.
    struct TForget {
        ~TForget() { frmExchange = nullptr; }
    } forget;
    struct Case {
        int conType, port, poll;
        int entryPort; // -1: any
        int interval;
        const char* host;
    };
    // Type 1 takes the list index plus one as its port, so index 2 gives 3, while type 3 gets 0
    // whatever is chosen. Poll values 100 and 60 reach the timer unchanged, but 110 and 200 end up
    // as an interval of 55. The host joins the default 192.168.0 with the last octet 17.
    const Case cases[] = {
        { 1, 2, 100, 3, 100, "192.168.0.17" },
        { 2, 2, 110, -1, 55, "192.168.0.17" },
        { 3, 5, 200, 0, 55, "192.168.0.17" },
        { 3, 5, 60, 0, 60, "192.168.0.17" },
    };
    // The store is not cleared between rows, so each dialog opens with the values of the row
    // before. Every row therefore sets all the fields it varies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conType);
        bool ok = Run([&](TfrmCfg& d) {
            Choose(*d.cbConType, c.conType);
            Choose(*d.cbPort, c.port);
            d.sAddr4->SetAsInteger(17);
            d.sPoll->SetAsInteger(c.poll);
            d.eName->WidgetTextEdited("op");
            d.ePass->WidgetTextEdited("pw");
            d.bOk->Click();
        });
        ASSERT_TRUE(ok);
        TVeskList* list = frmExchange->iVESK->GetList();
        // One exchange dialog serves all the rows, so a count of 1 each time shows that applying
        // the settings replaces the entry and does not add another.
        ASSERT_EQ(list->GetCount(), 1);
        TVeskListItem* entry = list->GetItems(0);
        EXPECT_EQ(entry->FId, 0);
        EXPECT_EQ(entry->FAddr, 17);
        // A UDP entry gets the local port of its poller.
        if (c.entryPort >= 0) {
            EXPECT_EQ(entry->FPort, c.entryPort);
        }
        EXPECT_EQ(entry->FConType, c.conType);
        EXPECT_EQ(entry->FHost, c.host);
        EXPECT_EQ(frmExchange->Timer->GetInterval(), c.interval);
        EXPECT_EQ(frmExchange->FLoginName, "op");
        EXPECT_EQ(frmExchange->FLoginPassword, "pw");
    }
}

TEST_F(CfgDialogTest, TranslatedTextsAndPictures)
{
    TLangFolder folder;
    // The keys are numbers within the form's section, while the OK and Cancel texts come from the
    // shared Global section. Keys 31 and 32 belong to the same label, and the connection type
    // decides which one is shown.
    folder.Write("en", "[frmCfg]\n1=Connection settings\n2=Serial port:\n31=Address (IP):\n32=Address (0-255):\n"
                       "4=Test\n5=User name and password:\n6=Poll interval (ms):\n"
                       "[Global]\nOk=Accept\nCancel=Cancel\n");
    // Built by hand because Make sets the language to Russian.
    auto dlg = std::make_unique<TfrmCfg>(nullptr);
    dlg->frmTranslate->SetLangTerm("en");
    dlg->cbConType->SetItemIndex(1);
    dlg->PrepareDialog();
    dlg->Show();
    EXPECT_EQ(dlg->GetCaption(), "Connection settings");
    EXPECT_EQ(dlg->lPort->GetCaption(), "Serial port:");
    EXPECT_EQ(dlg->lCaption->GetCaption(), "Address (0-255):");
    EXPECT_EQ(dlg->bTest->GetCaption(), "Test");
    EXPECT_EQ(dlg->lUser->GetCaption(), "User name and password:");
    EXPECT_EQ(dlg->lPoll->GetCaption(), "Poll interval (ms):");
    EXPECT_EQ(dlg->bOk->GetCaption(), "Accept");
    EXPECT_EQ(dlg->bCancel->GetCaption(), "Cancel");
    // The type label and the lists keep their own texts.
    EXPECT_EQ(dlg->Label2->GetCaption(), "Тип соединения:");
    EXPECT_EQ(dlg->cbPort->GetItems().GetCount(), 8);
    // The switch alone must change the label from text 32 to text 31, with no new call of
    // PrepareDialog.
    Choose(*dlg->cbConType, 2);
    EXPECT_EQ(dlg->lCaption->GetCaption(), "Address (IP):");
    EXPECT_TRUE(Dialogs.Boxes.empty());

    for (int type : { 0, 1, 3 }) {
        auto ru = Make(type);
        ru->eName->SetText("admin");
        ru->ePass->SetText("secret");
        // Run again after the texts are filled in, so the pictures show the dialog as freshly
        // opened, with OK disabled.
        ru->PrepareDialog();
        ru->Show();
        EXPECT_FALSE(ru->bOk->GetEnabled());
        EXPECT_EQ(ru->lPoll->GetCaption(), "Интервал опроса (мс, 10 – 100):");
        // Writes one picture per type into the test's temporary folder, such as cfg_dialog_3.png.
        // They are for looking at; nothing here compares them.
        GrabToPng(*ru, testing::TempDir() + "cfg_dialog_" + std::to_string(type) + ".png");
    }
}
