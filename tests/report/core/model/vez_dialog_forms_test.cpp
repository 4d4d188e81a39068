/*
 * Tests three ready-made forms: the one a dialog page appears on, the password prompt and the
 * prompt about duplicates on inheriting. The first is driven with real window events. The two
 * prompts run through TScriptedDialogs, where an answer is queued first and Execute then hands the
 * shown form to it instead of waiting for a user.
 */
#include "platform/gui/edit_controls.h"
#include "platform/gui/radio_button.h"
#include "report/core/model/vez_dialog_forms.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/report_tree.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

TEST(DialogForm, RefusesTheCloseButtonAndTellsOfMoves)
{
    RegisterTestReportClasses();
    // Declared before the forms built on it, so it is destroyed after them.
    TTestDialogPage page(nullptr);
    TvezDialogForm form(&page);
    EXPECT_FALSE(form.GetBare());
    EXPECT_EQ(form.GetCaption(), " ");
    EXPECT_EQ(form.GetClientWidth(), 115);
    EXPECT_EQ(form.GetClientHeight(), 59);
    EXPECT_EQ(form.GetFont().GetName(), "Tahoma");
    EXPECT_TRUE(form.GetKeyPreview());
    int moves = 0;
    form.OnModify = [&](TvezDialogForm* f) {
        EXPECT_EQ(f, &form);
        ++moves;
    };
    form.Show();
    ProcessMessages();
    // Showing the window may itself report moves, so the count starts again before the move under
    // test. How many notices one SetBounds causes is left open, hence the check for more than
    // zero.
    moves = 0;
    form.SetBounds(40, 50, 300, 200);
    ProcessMessages();
    EXPECT_GT(moves, 0);

    QCloseEvent close;
    QCoreApplication::sendEvent(WidgetOf(form), &close);
    // A QCloseEvent starts out accepted, so a false value here means the form refused it.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(form.GetVisible()) << "only the page's buttons close it";
    GrabToPng(form, testing::TempDir() + "vez_dialog_form.png");
    form.Hide();

    // The form looks at the page's tag while it is being built, so the tag has to be set before
    // the second form is created.
    page.SetTag(vezBareDialogFormTag);
    TvezDialogForm bare(&page);
    EXPECT_TRUE(bare.GetBare());
    EXPECT_NE(bare.GetCaption(), " ") << "the page builds a bare form itself";
}

TEST(PasswordForm, ShowsTheEngineTextsAndGivesTheTypedPassword)
{
    TScriptedDialogs dialogs;
    TvezPasswordForm form(nullptr);
    EXPECT_EQ(form.GetCaption(), "5000");
    EXPECT_EQ(form.PasswordL->GetCaption(), "5001");
    EXPECT_EQ(form.OkB->GetCaption(), "ОК");
    EXPECT_EQ(form.CancelB->GetCaption(), "Отмена");
    EXPECT_EQ(form.PasswordE->GetPasswordChar(), U'*');
    EXPECT_TRUE(form.OkB->GetDefault());
    EXPECT_TRUE(form.CancelB->GetCancel());
    GrabToPng(form, testing::TempDir() + "vez_password_form.png");

    // The answer must be queued before Execute. It plays the user: it types into the shown form,
    // and its return value becomes the modal result. The cast is valid because the password form
    // is the one shown.
    dialogs.AnswerForm([](TForm& shown) {
        auto& prompt = static_cast<TvezPasswordForm&>(shown);
        prompt.PasswordE->SetText("секрет");
        return mrOk;
    });
    std::string password;
    EXPECT_TRUE(form.Execute(password));
    EXPECT_EQ(password, "секрет");

    dialogs.AnswerForm([](TForm& shown) {
        static_cast<TvezPasswordForm&>(shown).PasswordE->SetText("other");
        return mrCancel;
    });
    EXPECT_FALSE(form.Execute(password));
    // The variable still holds the text from the first prompt, so the typed "other" was not copied
    // out.
    EXPECT_EQ(password, "секрет") << "a cancelled prompt changes nothing";
    EXPECT_EQ(dialogs.Forms, (std::vector<std::string> { "vezPasswordForm", "vezPasswordForm" }));
}

TEST(InheritErrorForm, ShowsTheEngineTextsAndTheChoice)
{
    TScriptedDialogs dialogs;
    TvezInheritErrorForm form(nullptr);
    EXPECT_EQ(form.GetCaption(), "6000");
    EXPECT_EQ(form.MessageL->GetCaption(), "6001");
    EXPECT_EQ(form.DeleteRB->GetCaption(), "6002");
    EXPECT_EQ(form.RenameRB->GetCaption(), "6003");
    EXPECT_EQ(form.OkB->GetCaption(), "ОК");
    EXPECT_EQ(form.CancelB->GetCaption(), "Отмена");
    EXPECT_TRUE(form.DeleteDuplicates()) << "deleting is the default";
    EXPECT_EQ(form.ImageList1.GetCount(), 1);
    GrabToPng(form, testing::TempDir() + "vez_inherit_error_form.png");

    dialogs.AnswerForm([](TForm& shown) {
        // Checking one radio button clears the other, which is confirmed on DeleteRB after
        // Execute.
        static_cast<TvezInheritErrorForm&>(shown).RenameRB->SetChecked(true);
        return mrOk;
    });
    EXPECT_EQ(form.Execute(), mrOk);
    EXPECT_FALSE(form.DeleteDuplicates());
    EXPECT_FALSE(form.DeleteRB->GetChecked()) << "one choice of two";
    // One answer was queued and the first Execute used it up, so the second finds none and ends as
    // cancelled.
    EXPECT_EQ(form.Execute(), mrCancel) << "closed without an answer";
}
