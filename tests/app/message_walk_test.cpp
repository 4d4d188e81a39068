// Every message box a user can bring up in the main window, its pages and
// its settings dialogs, brought up in turn through the program's own
// windows: none holds a word of English but file names and paths, the
// system's reason and the texts the program has always shown as they stand.
// A failed save said "Cannot write file ... cannot replace it (Is a
// directory)", a search with an empty box "'' is not a valid integer value".

#include "app/cfg_dialog.h"
#include "app/holiday_frame.h"
#include "app/lang_choice.h"
#include "config/file_data.h"
#include "forms/card_frame.h"
#include "forms/overprint_dialog.h"
#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "platform/loop/event_loop.h"
#include "tests/support/english_words.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/started_program.h"
#include "tests/support/stored_settings.h"
#include "tests/support/temp_folder.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Texts the program shows as they have always stood, in English: the
// configuration file's header checks.
const std::vector<std::string> FixedTexts = { "Error load file.", "Mistaked file format", "Unknown file format" };

// Name is kept as a bare pointer, so it has to outlive the walk, as the string literals below do.
// It labels a failure through SCOPED_TRACE.
struct TWalkStep {
    const char* Name;
    std::function<void()> Run;
};

// The members are built before the test body runs and destroyed after its locals. So the scripted
// dialogs, the language folder and the temporary folder are in place before TStartedProgram starts
// and outlast it.
class MessageWalk : public testing::Test {
protected:
    // Runs each step and checks the boxes it brought up: at least one, and
    // no English in any.
    void Walk(const std::vector<TWalkStep>& steps)
    {
        for (const TWalkStep& step : steps) {
            SCOPED_TRACE(step.Name);
            // Boxes pile up over the whole walk, so a step is judged only by those it added: with
            // 3 boxes before and 5 after, numbers 3 and 4 are read.
            size_t before = Dialogs.Boxes.size();
            step.Run();
            // Work still queued is run here, so that a box it raises counts for this step and not
            // for the next.
            ProcessMessages();
            // A fatal failure leaves Walk at once. The later steps build on the state the earlier
            // ones left, so they are not run after a step that went wrong.
            ASSERT_GT(Dialogs.Boxes.size(), before) << "no box came up";
            for (size_t i = before; i < Dialogs.Boxes.size(); ++i) {
                const std::string& text = Dialogs.Boxes[i].Text;
                EXPECT_EQ(JoinWords(EnglishWords(text, FixedTexts)), "") << text;
            }
        }
    }

    // A command run as a menu or a key runs it: an exception that escapes
    // is shown in a box.
    static void Command(TAction* action)
    {
        CallGuarded([action] { action->Execute(); });
    }
    static void Click(TControl* control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }

    TScriptedDialogs Dialogs;
    TLangFolder Langs;
    TTempFolder Folder { "veskcfg-walk" };
};

}

// The steps run in order on one program and lean on each other: the number search uses the page
// opened by the empty search before it. The New and closing steps make no edit of their own, so
// any change they meet was left by earlier steps.
TEST_F(MessageWalk, TheMainWindowAndItsPagesSayEverythingInRussian)
{
    // Comes first, since the lines below go through the globals FileData, MainForm and
    // CardsEditForm.
    TStartedProgram program;
    std::string plain = Folder.File("plain");
    WriteFileAtomic(plain, "not a folder");
    std::string blocked = Folder.File("blocked.vsk");
    // A folder takes the name the file should get. A file cannot be put in a directory's place
    // whatever rights the test runs with, so the save fails everywhere.
    MakeFolders(blocked, TFilePrivacy::Shared);
    std::string good = Folder.File("good.vsk");
    WriteFileAtomic(good, FileData->SaveToBytes());
    std::string foreign = Folder.File("foreign.vsk");
    WriteFileAtomic(foreign, "this is not a configuration file at all");
    std::string cut = Folder.File("cut.vsk");
    WriteFileAtomic(cut, FileData->SaveToBytes().substr(0, 40));
    std::string unknownVersion = Folder.File("version.vsk");
    std::string bytes = FileData->SaveToBytes();
    // Changes the first byte after the magic. The magic itself stays whole, so the file is still
    // recognised and its version is what gets refused.
    bytes[VskMagicSize] = 7;
    WriteFileAtomic(unknownVersion, bytes);
    std::string huge = Folder.File("huge.vsk");
    WriteFileAtomic(huge, "");
    // Lengthens the empty file to one byte past the limit without writing that much data.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(VskMaxFileSize) + 1), 0);

    // Returns a step to be run later from Walk, so path is captured by value: the argument may be
    // a temporary that is gone by then. The file is chosen before the command, because the command
    // asks for it while it runs.
    auto open = [this](const std::string& path) {
        return [this, path] {
            Dialogs.ChooseFile(path);
            Command(MainForm->actFileOpen);
        };
    };
    auto saveAs = [this](const std::string& path) {
        return [this, path] {
            Dialogs.ChooseFile(path);
            Command(MainForm->actFileSaveAs);
        };
    };
    TCardsEditForm& cards = *CardsEditForm;
    auto search = [&cards](const char* text) {
        return [&cards, text] {
            cards.Edit1->SetText(text);
            Click(cards.bFind);
        };
    };
    // The steps capture locals by reference, so they may run only while this test body is active,
    // as Walk does.
    const std::vector<TWalkStep> steps = {
        { "save into a folder", saveAs(blocked) },
        { "save below a plain file", saveAs(plain + "/x.vsk") },
        { "open a missing file", open(Folder.File("missing.vsk")) },
        { "open a folder", open(Folder.Path()) },
        { "open another kind of file", open(foreign) },
        { "open a file of an unknown version", open(unknownVersion) },
        { "open a file cut short", open(cut) },
        { "open a file too large to be a configuration", open(huge) },
        { "search with an empty box", [&] {
             Command(MainForm->actEditCards);
             search("")();
         } },
        { "search for a number no card has", search("987654") },
        { "apply a card without a PIN", [&] {
             cards.Frame(0)->ePIN->SetText("");
             cards.bOk->Click();
             // Takes back the emptied PIN, which could otherwise stop the next step's Apply before
             // the doubled number is reached.
             cards.bCancel->Click();
         } },
        { "apply a card number twice", [&] {
             for (int i : { 0, 1 }) {
                 if (!cards.Frame(i)->cbEmpty->GetChecked())
                     cards.Frame(i)->cbEmpty->SetChecked(true);
                 cards.Frame(i)->eCardNum->SetText("77");
             }
             cards.bOk->Click();
         } },
        { "a printed card number that is no number", [&] {
             // Posted before the click, because Button1 opens a dialog and the click returns only
             // once it is closed. The posted code runs inside the dialog's own loop, where
             // frmOverprint exists.
             PostDeferred([] {
                 ASSERT_NE(frmOverprint, nullptr);
                 frmOverprint->edPart1->SetText("-5");
                 frmOverprint->butOk->Click();
                 // The refused number leaves the dialog open, so it is cancelled here to let the
                 // click below return.
                 frmOverprint->butCancel->Click();
             });
             cards.Button1->Click();
         } },
        { "two holidays on one date", [&] {
             Command(MainForm->actEditHolidays);
             for (int i : { 0, 1 }) {
                 TfrmHoliday& frame = *static_cast<TfrmHoliday*>(HolidaysEditForm->GetFrame(i));
                 frame.dtDate->SetDate(EncodeDate(2026, 1, 7));
                 if (!frame.cbActive->GetChecked())
                     frame.cbActive->SetChecked(true);
             }
             HolidaysEditForm->bOk->Click();
         } },
        { "an operator's passwords that differ", [&] {
             Command(MainForm->actEditOperators);
             OperatorsEditForm->Frame(0)->ePass1->SetText("one");
             OperatorsEditForm->Frame(0)->ePass2->SetText("two");
             OperatorsEditForm->bOk->Click();
             OperatorsEditForm->bCancel->Click();
         } },
        { "a changed configuration before New", [&] {
             // The answer is set up before the command, since the box comes up while the command
             // runs. Cancel stops New, so the later steps keep the same configuration.
             Dialogs.Answer(IDCANCEL);
             Command(MainForm->actFileNew);
         } },
        { "events asked for with no link", [&] {
             Dialogs.Answer(IDYES);
             Command(MainForm->actFileMessages);
         } },
        { "connection settings that cannot be stored", [&] {
             // Lives for this step only, so settings can be stored again afterwards. The posted
             // code still runs under it, because the command does not return until the dialog is
             // closed.
             TUnwritableSettings unwritable;
             PostDeferred([] {
                 ASSERT_NE(frmCfg, nullptr);
                 frmCfg->cbConType->Box()->setCurrentIndex(2);
                 // The dialog stays open once told: the user cancels.
                 frmCfg->bOk->Click();
                 frmCfg->bCancel->Click();
             });
             Command(MainForm->actOptionsConfig);
         } },
        { "a language choice that cannot be stored", [&] {
             // Written before the dialog opens, so that the list has another language for the Down
             // key to move to.
             Langs.Write("en", "[Lang]\r\nLang=English\r\n");
             TUnwritableSettings unwritable;
             PostDeferred([] {
                 ASSERT_NE(frmLang, nullptr);
                 QTest::keyClick(WidgetOf(frmLang->cbLang), Qt::Key_Down);
                 frmLang->bOk->Click();
             });
             Command(MainForm->actLangConfig);
         } },
        { "closing a changed configuration", [&] {
             // Kept as the last step because it closes the main window; Cancel is the answer to
             // the question about the changes.
             Dialogs.Answer(IDCANCEL);
             MainForm->Close();
         } },
    };
    Walk(steps);
}
