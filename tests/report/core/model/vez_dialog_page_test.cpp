/*
 * Tests a dialog page together with the real form it owns. Properties set on the page go to the
 * form, and the form's moves, keys, close queries and activation come back to the page, which runs
 * the named script procedures and lets them change the arguments. Tests that show the page modally
 * queue their steps with PostDeferred beforehand, because ShowModal returns only after a modal
 * result is set. Tests that use the form directly call Initialize first.
 */
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_shape.h"
#include "tests/support/gui_support.h"
#include "tests/support/pump_loop.h"
#include "tests/support/report_tree.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Sets up a report with one page. The classes are registered before the page is created, and the
// page has the report as its owner, so Page is a plain pointer.
class DialogPages : public testing::Test {
protected:
    DialogPages()
    {
        RegisterTestReportClasses();
        vezRegisterPageClasses();
        Page = new TvezDialogPage(&Report);
        Page->SetName("DialogPage1");
    }

    TRect FormBounds() const { return Page->GetForm().GetBoundsRect(); }

    TTestReport Report;
    TvezDialogPage* Page { nullptr };
};

}

TEST_F(DialogPages, NewPageAndItsForm)
{
    TvezDialogForm& form = Page->GetForm();
    EXPECT_EQ(Page->GetDialogForm(), &form);
    EXPECT_TRUE(form.GetKeyPreview());
    EXPECT_TRUE(form.GetShowHint());
    EXPECT_EQ(form.GetBorderStyle(), bsSizeable);
    EXPECT_EQ(form.GetPosition(), poScreenCenter);
    EXPECT_EQ(Page->GetColor(), static_cast<TColor>(0x8000000F));
    EXPECT_EQ(form.GetColor(), Page->GetColor());
    EXPECT_EQ(form.GetFont().GetName(), "Tahoma");
    EXPECT_EQ(Page->GetFont().GetSize(), 8);
    EXPECT_FALSE(form.GetBare());
    // Changes the font through the reference that GetFont returns, with no setter called
    // afterwards, and the form shows the change at once.
    Page->GetFont().SetStyle(fsBold);
    EXPECT_EQ(form.GetFont().GetStyle(), fsBold) << "the page's font is the form's";

    // Must be set before the second page is created, since the kind of form is settled during
    // construction.
    Report.ThreadSafeLoading = true;
    Page->SetTag(5);
    auto* bare = new TvezDialogPage(&Report);
    EXPECT_TRUE(bare->GetForm().GetBare()) << "a report read thread-safe gets a bare form";
    // Tag 0 shows that no marker such as the one that makes a form bare is left on the new page.
    EXPECT_EQ(bare->GetTag(), 0);
}

TEST_F(DialogPages, BoundsAreMirroredBothWays)
{
    Page->SetBounds(10.4L, 20.6L, 300, 180.5L);
    // The form gets whole pixels while the page keeps its fractions. Top 20.6 becomes 21 and
    // height 180.5 becomes 180, so the bottom edge is 201; left 10 plus width 300 gives 310.
    EXPECT_EQ(FormBounds(), Rect(10, 21, 310, 201)) << "halves go to the even neighbour";
    // The L suffix matters: 10.4 has no exact binary form, so the double and long double values
    // can differ.
    EXPECT_EQ(Page->GetLeft(), 10.4L);
    Page->SetCaption("Параметры отчета");
    EXPECT_EQ(Page->GetForm().GetCaption(), "Параметры отчета");
    Page->SetColor(0x00FFFF);
    EXPECT_EQ(Page->GetForm().GetColor(), 0x00FFFF);
    Page->SetBorderStyle(bsDialog);
    EXPECT_EQ(Page->GetForm().GetBorderStyle(), bsSizeable) << "applied when shown";

    // The user moves the shown form; the page follows, then the form closes
    // through its modal result.
    Page->SetPosition(TvezDialogPosition::poDesigned);
    // Queued before ShowModal, which runs the loop that executes it. Placed after that call, it
    // would come too late to close the form.
    PostDeferred([&] {
        Page->GetForm().SetBounds(40, 50, 320, 200);
        Page->SetModalResult(mrOk);
    });
    EXPECT_EQ(Page->ShowModal(), mrOk);
    EXPECT_EQ(Page->GetForm().GetBorderStyle(), bsDialog);
    EXPECT_EQ(Page->GetLeft(), 40);
    EXPECT_EQ(Page->GetTop(), 50);
    EXPECT_EQ(Page->GetWidth(), 320);
    EXPECT_EQ(Page->GetHeight(), 200);
}

TEST_F(DialogPages, AShownDialogStaysOnTopAfterwardsEvenWhenShowingFailed)
{
    EXPECT_EQ(Page->GetForm().GetFormStyle(), fsNormal);
    // Starts from stay-on-top so that the switch to a normal window during the showing can be
    // seen.
    Page->GetForm().SetFormStyle(fsStayOnTop);
    Page->SetPosition(TvezDialogPosition::poDesigned);
    // Starts with the value that is not expected, so the check fails if the queued step does not
    // run.
    TFormStyle whileShown = fsStayOnTop;
    PostDeferred([&] {
        whileShown = Page->GetForm().GetFormStyle();
        Page->SetModalResult(mrOk);
    });
    EXPECT_EQ(Page->ShowModal(), mrOk);
    EXPECT_EQ(whileShown, fsNormal) << "asked as a normal window";
    EXPECT_EQ(Page->GetForm().GetFormStyle(), fsStayOnTop);

    // A form docked elsewhere cannot be shown modally: it still ends on top.
    Page->GetForm().SetFormStyle(fsNormal);
    TForm host(nullptr);
    auto* panel = new TPanel(&host);
    panel->SetParent(&host);
    Page->GetForm().ManualDock(panel);
    EXPECT_ANY_THROW(Page->ShowModal());
    EXPECT_EQ(Page->GetForm().GetFormStyle(), fsStayOnTop);
    // Undocks before host goes out of scope, as the page and its form live on in the fixture and
    // must not stay attached to a destroyed panel.
    Page->GetForm().ManualDock(nullptr);
}

TEST_F(DialogPages, KeysGoThroughTheScript)
{
    Page->OnKeyPress = "DialogPage1OnKeyPress";
    Page->OnKeyDown = "DialogPage1OnKeyDown";
    Page->Initialize();
    // Key-press turns "a" into an empty string and any other character into "Б". The other branch
    // serves key-down, where code 27 becomes 0 and other codes pass unchanged.
    Report.Script = [](const std::string& procedure, std::vector<TVariant>& arguments) {
        if (procedure == "DialogPage1OnKeyPress")
            arguments[1] = TVariant(arguments[1].AsString() == "a" ? std::string() : std::string("Б"));
        else if (arguments[1].AsInteger() == 27)
            arguments[1] = TVariant(int32_t { 0 });
    };
    const struct {
        char32_t Key;
        bool Suppressed;
        char32_t After;
    } presses[] = { { U'a', true, 0 }, { U'x', false, U'Б' } };
    for (const auto& row : presses) {
        // PreviewKeyPress takes the key by reference and writes the script's answer back, so each
        // row works on a copy. For "a" the answer is empty: the key becomes 0 and the call returns
        // true. For "x" it becomes "Б" and returns false.
        char32_t key = row.Key;
        EXPECT_EQ(Page->GetForm().PreviewKeyPress(key), row.Suppressed);
        EXPECT_EQ(key, row.After);
    }
    ASSERT_EQ(Report.Calls.size(), 2u);
    EXPECT_EQ(Report.Calls[0].Arguments[0].AsInteger(), VarFromObject(Page).AsInteger()) << "the page is the sender";

    // Key-down follows the same pattern: 27 is zeroed and reported as handled, 13 comes back
    // untouched.
    WORD escape = 27;
    EXPECT_TRUE(Page->GetForm().PreviewKey(escape, 0));
    EXPECT_EQ(escape, 0);
    WORD enter = 13;
    EXPECT_FALSE(Page->GetForm().PreviewKey(enter, 0));
    EXPECT_EQ(enter, 13);

    // Without a report nothing runs and the key stays.
    TvezDialogPage loose(nullptr);
    loose.OnKeyPress = "Anything";
    loose.Initialize();
    char32_t key = U'a';
    EXPECT_FALSE(loose.GetForm().PreviewKeyPress(key));
    EXPECT_EQ(key, U'a');
}

// Initialize runs before OnCloseQuery gets its name, so the name is read when the form asks and
// not when the page is initialized.
TEST_F(DialogPages, CloseQueryAsksTheScript)
{
    Page->Initialize();
    EXPECT_TRUE(Page->GetForm().CloseQuery()) << "no procedure: the form may close";
    Page->OnCloseQuery = "DialogPage1OnCloseQuery";
    bool allow = false;
    // Captures allow by reference, so changing the variable later changes the answer without a new
    // script. The second argument arrives as true, meaning that closing is allowed unless the
    // script objects.
    Report.Script = [&](const std::string&, std::vector<TVariant>& arguments) {
        EXPECT_TRUE(arguments[1].AsBoolean());
        arguments[1] = TVariant(allow);
    };
    EXPECT_FALSE(Page->GetForm().CloseQuery());
    allow = true;
    EXPECT_TRUE(Page->GetForm().CloseQuery());
    // Just the two queries made after the procedure was named are recorded; the first one called
    // nothing.
    ASSERT_EQ(Report.Calls.size(), 2u);
    EXPECT_EQ(Report.Calls[0].Procedure, "DialogPage1OnCloseQuery");
}

TEST_F(DialogPages, ShowRunsTheProcedureAndFocusesTheActiveControl)
{
    Page->OnShow = "DialogPage1OnShow";
    Page->OnActivate = "DialogPage1OnActivate";
    auto* edit = MakeControl<TEdit>(&Page->GetForm(), &Page->GetForm(), "Edit1", 10, 10, 120, 21);
    Page->GetForm().SetActiveControl(edit);
    Page->SetPosition(TvezDialogPosition::poDesigned);
    PostDeferred([&] {
        // At this point OnShow has run and activation has not yet been reported, although
        // OnActivate is named as well.
        EXPECT_EQ(Report.Calls.size(), 1u);
        // The focus is given by a queued call, so the loop has to be pumped, with a limit, before
        // the modal result ends the showing.
        EXPECT_TRUE(PumpUntil([&] { return edit->Focused(); }, 2000)) << "the queued call gives the focus";
        Page->SetModalResult(mrCancel);
    });
    EXPECT_EQ(Page->ShowModal(), mrCancel);
    ASSERT_FALSE(Report.Calls.empty());
    EXPECT_EQ(Report.Calls[0].Procedure, "DialogPage1OnShow");
    // Moves the form after the dialog has closed, then calls DoActivate by hand to show that it
    // copies the form's bounds into the page.
    Page->GetForm().SetBounds(70, 80, 200, 100);
    Page->DoActivate();
    EXPECT_EQ(Report.Calls.back().Procedure, "DialogPage1OnActivate");
    EXPECT_EQ(Page->GetLeft(), 70) << "activation takes the form's bounds";
}

TEST_F(DialogPages, TheFormBecomingActiveOrNotRunsTheProcedures)
{
    Page->OnActivate = "DialogPage1OnActivate";
    Page->OnDeactivate = "DialogPage1OnDeactivate";
    Page->Initialize();
    TForm other(nullptr);
    other.SetBounds(400, 0, 100, 60);
    other.Show();
    WidgetOf(&other)->activateWindow();
    // Another window has to be active first, so that activating the page's form is a real change.
    // If that fails, the waits below would mean nothing, hence ASSERT.
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(&other)->isActiveWindow(); }, 2000));
    // Guards the empty list, since back() on an empty vector is undefined. The waits poll this
    // because the window system reports activation with a delay.
    const auto last = [&] { return Report.Calls.empty() ? std::string() : Report.Calls.back().Procedure; };
    Page->GetForm().Show();
    WidgetOf(&Page->GetForm())->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return last() == "DialogPage1OnActivate"; }, 2000));
    WidgetOf(&other)->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return last() == "DialogPage1OnDeactivate"; }, 2000));
    Page->GetForm().Hide();
}

// The page's own position is left out of absolute coordinates: the shape stays at 12, 16 and does
// not become 212, 166.
TEST_F(DialogPages, ObjectsOnTheDialogPageCountFromIt)
{
    Page->SetBounds(200, 150, 400, 300);
    auto* shape = new TvezShapeView(Page);
    shape->SetBounds(12, 16, 50, 20);
    EXPECT_EQ(shape->GetAbsLeft(), 12);
    EXPECT_EQ(shape->GetAbsTop(), 16);
}

TEST_F(DialogPages, FreedWhileAFocusCallWaits)
{
    Page->Initialize();
    // DoShow queues the call that gives the focus. The page is deleted before the loop runs, so
    // the waiting call must not reach it.
    Page->DoShow();
    delete Page;
    Page = nullptr;
    ProcessMessages();
    // The deleted page has also taken itself off the report's list, so the report does not keep a
    // pointer to it.
    EXPECT_TRUE(Report.GetObjects().empty());
}

// Writes a picture for viewing and checks nothing else. The controls are made directly on the
// form, without report wrappers around them.
TEST_F(DialogPages, FormGrabbedToPng)
{
    Page->SetBounds(0, 0, 300, 140);
    Page->SetCaption("Параметры отчета");
    TvezDialogForm& form = Page->GetForm();
    auto* label = MakeControl<TLabel>(&form, &form, "Label1", 12, 16, 90, 13);
    label->SetCaption("Период с:");
    auto* edit = MakeControl<TEdit>(&form, &form, "Edit1", 104, 12, 170, 21);
    edit->SetText("01.03.2025");
    auto* ok = MakeControl<TButton>(&form, &form, "OkB", 118, 100, 75, 25);
    ok->SetCaption("ОК");
    auto* cancel = MakeControl<TButton>(&form, &form, "CancelB", 199, 100, 75, 25);
    cancel->SetCaption("Отмена");
    GrabToPng(form, testing::TempDir() + "vez_dialog_page.png");
}
