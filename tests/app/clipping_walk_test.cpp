/*
 * Starts the program, shows its windows one after another and collects the texts that do not fit
 * their controls. Each showing ends in Walk, which notes the window in Walked and appends what
 * ClippedTexts reports to Found; the tests then judge these two lists. One test expects nothing
 * cut off, one widens captions on purpose to prove that the search notices, and one squeezes the
 * navigation bar. The windows are globals that the program's start has to provide, so SetUp runs
 * it before a walk touches them.
 */
#include "app/about_box.h"
#include "app/cards_edit_form.h"
#include "app/cfg_dialog.h"
#include "app/config_edit_form.h"
#include "app/holidays_edit_form.h"
#include "app/lang_choice.h"
#include "app/links_edit_form.h"
#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "app/readers_edit_form.h"
#include "app/startup.h"
#include "app/time_zones_edit_form.h"
#include "app/wizard.h"
#include "config/file_data.h"
#include "exchange/add_cards_dialog.h"
#include "exchange/exchange_dialog.h"
#include "forms/cards_view.h"
#include "forms/overprint_dialog.h"
#include "platform/gui/gui.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/started_program.h"
#include "tests/support/lang_folder.h"
#include "tests/support/text_room.h"
#include "widgets/kit_speed_button.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The whole program, started as its entry routine starts it, and every
// window it shows walked at its default size for texts cut off.
class ClippingWalk : public testing::Test {
protected:
    void SetUp() override { TProgramStart().Run(); }
    void TearDown() override { FreeProgramWindows(); }

    // The window must already be shown. Pending events run first, so the layout and the
    // translation that showing sets off are done before the texts are measured. Found grows from
    // call to call; a test that counts its entries has to clear it in between.
    void Walk(TForm& window, const std::string& name)
    {
        QApplication::processEvents();
        Walked.push_back(name);
        for (TClippedText& found : ClippedTexts(WidgetOf(window), name))
            Found.push_back(std::move(found));
    }
    // A dialog shown on its own, walked and closed again.
    template<typename TDialog, typename... TArgs>
    void WalkDialog(const std::string& name, TArgs... args)
    {
        TDialog dialog(nullptr, args...);
        dialog.Show();
        Walk(dialog, name);
        dialog.Hide();
    }

    void WalkMainWindow()
    {
        MainForm->Show();
        // Indexed by the value of TEditorKind, so the order here must follow the enum, and a new
        // kind needs its name added or pages[kind] reads past the end. Value 0 has an empty name.
        const char* pages[] = { "", "Cards", "Config", "Readers", "TimeZones", "Holidays", "Links", "Operators" };
        for (TEditorKind kind : EditorKinds) {
            MainForm->ChoosePage(kind);
            Walk(*MainForm, std::string("MainForm with ") + pages[kind]);
        }
    }
    void WalkWizard()
    {
        frmWizard->Show();
        frmWizard->rgWizardConfig->SetItemIndex(0);
        Walk(*frmWizard, "frmWizard step 1");
        frmWizard->bNext->Click();
        frmWizard->lbSelReaderType->SetItemIndex(0);
        // The handler is called directly, with its button as the sender. It runs before the walk,
        // so step 2 is measured in the state it leaves.
        frmWizard->bAddReaderClick(frmWizard->bAddReader);
        Walk(*frmWizard, "frmWizard step 2");
        frmWizard->bNext->Click();
        frmWizard->eCardNumber->SetText("1");
        Walk(*frmWizard, "frmWizard step 3");
        frmWizard->bNext->Click();
        Walk(*frmWizard, "frmWizard step 4");
        frmWizard->Hide();
    }
    void WalkExchange()
    {
        for (int mode : { xmUpload, xmUploadChanged, xmDownload, xmMsg, xmReset, xmResetWithOper }) {
            // The mode is set while the window is hidden, so that each showing starts in the mode
            // being walked.
            frmExchange->FMode = static_cast<uint8_t>(mode);
            frmExchange->Show();
            Walk(*frmExchange, "frmExchange mode " + std::to_string(mode));
            frmExchange->Hide();
        }
    }
    void WalkEverything()
    {
        WalkMainWindow();
        WalkWizard();
        WalkExchange();
        WalkDialog<TfrmCfg>("frmCfg");
        WalkDialog<TfrmLang>("frmLang");
        WalkDialog<TAboutForm>("AboutForm");
        WalkDialog<TfrmAddCards>("frmAddCards", FileData, dynamic_cast<ICardsView*>(CardsEditForm));
        WalkDialog<TfrmOverprint>("frmOverprint", FileData);
        WalkDialog<TfrmProgress>("frmProgress");
    }
    std::string Report() const
    {
        std::string text;
        for (const TClippedText& found : Found)
            text += "\n  " + found.Describe();
        return text;
    }

    TScriptedDialogs Dialogs;
    TLangFolder Langs;
    std::vector<std::string> Walked;
    std::vector<TClippedText> Found;
};

TEST_F(ClippingWalk, NoWindowCutsOffAText)
{
    WalkEverything();
    // Seven pages of the main window, four wizard steps, six exchange modes and six dialogs make
    // 23 walks. Without this count a window that was skipped would pass as one with nothing cut
    // off.
    EXPECT_EQ(Walked.size(), 7u + 4u + 6u + 6u);
    EXPECT_TRUE(Found.empty()) << Found.size() << " texts cut off:" << Report();
}

// The walk sees a text that has outgrown its control, whatever the kind of
// control, and names the window, the control and both widths.
TEST_F(ClippingWalk, AWidenedCaptionIsFound)
{
    std::string wide;
    for (int i = 0; i < 3; ++i)
        wide += " с длинным добавлением, которое не помещается";
    struct Case {
        std::function<TControl*()> Control;
        const char* Name;
        TEditorKind Kind;
    };
    const Case cases[] = {
        { [] { return static_cast<TControl*>(OperatorsEditForm->bOk); }, "GradPanel1.bOk", ekOperators },
        { [] { return static_cast<TControl*>(MainForm->butLinks); }, "panNav.butLinks", ekOperators },
        { [] { return dynamic_cast<TControl*>(ConfigEditForm->FindComponent("Label1")); }, "Label1", ekConfig },
    };
    for (const Case& c : cases) {
        TControl* control = c.Control();
        ASSERT_NE(control, nullptr) << c.Name;
        MainForm->Show();
        MainForm->ChoosePage(c.Kind);
        // Showing translates the windows once the loop runs.
        QApplication::processEvents();
        // Read after the events have run, so that the translated caption is the one widened and
        // later put back.
        std::string before = control->GetCaption();
        control->SetCaption(before + wide);
        Walk(*MainForm, "MainForm");
        // Put back before the next case, which expects its own widened caption to be the single
        // find.
        control->SetCaption(before);
        ASSERT_EQ(Found.size(), 1u) << c.Name << Report();
        EXPECT_EQ(Found[0].Window, "MainForm");
        EXPECT_NE(Found[0].Control.find(control->GetName()), std::string::npos) << Found[0].Describe();
        EXPECT_GT(Found[0].Needed, Found[0].Room);
        EXPECT_NE(Found[0].Describe().find(std::to_string(Found[0].Needed)), std::string::npos);
        Found.clear();
    }
}

// At the window's least height the seven buttons share the bar: the last
// one stays in reach and no caption is cut; at full height they keep their
// own size.
TEST_F(ClippingWalk, TheNavigationBarReachesItsLastButtonAtTheLeastHeight)
{
    MainForm->Show();
    MainForm->ChoosePage(ekTimeZones);
    // Asks for a height of 300 and gets 480, the least one. At their own size the buttons would
    // end at 2 + 6 * 74 + 73 = 519, beyond the window, so they have to shrink.
    MainForm->SetBounds(MainForm->GetLeft(), MainForm->GetTop(), 720, 300);
    QApplication::processEvents();
    EXPECT_EQ(MainForm->GetHeight(), 480);
    EXPECT_LE(MainForm->butOperators->GetTop() + MainForm->butOperators->GetHeight(), MainForm->panNav->GetHeight());
    Walk(*MainForm, "MainForm at its least height");
    EXPECT_TRUE(Found.empty()) << Report();
    MainForm->SetBounds(MainForm->GetLeft(), MainForm->GetTop(), 720, 600);
    QApplication::processEvents();
    EXPECT_EQ(MainForm->butOperators->GetHeight(), 73);
    // The seventh button lies six steps of 74 below the margin of 2, so its top is at 446; a step
    // is the button's 73 and a gap of 1.
    EXPECT_EQ(MainForm->butOperators->GetTop(), 2 + 6 * 74);
    GrabToPng(*MainForm->panNav, "navigation_bar.png");
}

}
