/*
 * Runs the main window's events command and checks which message boxes it raises and whether it
 * shows the events viewer. The answers to the boxes are queued in dialogs beforehand, and
 * RunCommand posts a callback that acts inside the viewer while the command is still waiting for
 * it to close. The event table belongs to the fixture's own data, which stands in for the global
 * FileData during a test.
 */
#include "app/events_form.h"
#include "app/main_form.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "forms/form_translate.h"
#include "platform/data/data_set.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/menus.h"
#include "platform/loop/event_loop.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string Question = "Вы хотите выгрузить события из контроллера?";
const std::string NoEvents = "Нет связи с контроллером или нет событий в нем.\nПроверьте настройку соединения.";

// The main window over a configuration of its own, without the exchange
// dialog (the download then brings nothing).
class EventsCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        FPreviousData = FileData;
        // Switched before the main window is made, so that it never meets the previous data.
        // TearDown goes the other way round: the window is destroyed first, while FileData still
        // points at this data.
        FileData = &data;
        ASSERT_EQ(frmExchange, nullptr);
        form = std::make_unique<TMainForm>(nullptr);
    }
    void TearDown() override
    {
        form.reset();
        FileData = FPreviousData;
    }
    void AddEvents(int count)
    {
        for (int i = 0; i < count; ++i) {
            data.cdsEvents->Append();
            // The card numbers run from 100, so five events have the cards 100 to 104, and a
            // filter for 555 leaves none of them.
            data.cdsEvents->FieldByName("Card")->SetAsInteger(100 + i);
            data.cdsEvents->FieldByName("Event")->SetAsInteger(0);
            data.cdsEvents->Post();
        }
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes)
            texts.push_back(box.Text);
        return texts;
    }
    // Runs the command; while the viewer is shown, inside runs and the
    // viewer is closed. True when the viewer was shown.
    bool RunCommand(std::function<void(TfrmEvents&)> inside = {})
    {
        // A command that shows no viewer leaves the call pending: it must
        // then do nothing when a later loop runs it.
        struct TState {
            bool Live { true };
            bool Shown { false };
            std::function<void(TfrmEvents&)> Inside;
        };
        // Shared with the posted callback, which may outlive this call; a reference to a local
        // variable would then dangle.
        auto state = std::make_shared<TState>();
        state->Inside = std::move(inside);
        // Posted before the command runs, because Execute does not return while the viewer is
        // modal. The viewer's own loop picks the callback up, and the modal result set at its end
        // closes the viewer and lets Execute go on.
        PostDeferred([state] {
            if (!state->Live || !frmEvents)
                return;
            state->Shown = frmEvents->IsModal();
            if (state->Inside)
                state->Inside(*frmEvents);
            frmEvents->SetModalResult(mrCancel);
        });
        form->actFileMessages->Execute();
        state->Live = false;
        // The command must also have destroyed what it showed; a viewer left behind would be taken
        // for the next run's.
        EXPECT_EQ(frmEvents, nullptr);
        EXPECT_EQ(frmUserSelect, nullptr);
        return state->Shown;
    }

    TScriptedDialogs dialogs;
    TFileData data { nullptr };
    std::unique_ptr<TMainForm> form;

private:
    TFileData* FPreviousData { nullptr };
};

}

TEST_F(EventsCommandTest, TheFileMenuOffersTheEventsAfterTheirDownload)
{
    std::vector<std::string> captions;
    for (int i = 0; i < form->mnuFile->GetItems()->GetCount(); ++i)
        captions.push_back(form->mnuFile->GetItems()->GetItem(i)->GetCaption());
    auto download = std::find(captions.begin(), captions.end(), "Выгрузить события...");
    ASSERT_NE(download, captions.end());
    ASSERT_LT(download + 3, captions.end());
    EXPECT_EQ(*(download + 1), "-");
    EXPECT_EQ(*(download + 2), "События...");
    EXPECT_EQ(*(download + 3), "-");
}

TEST_F(EventsCommandTest, DownloadFirstWithAnEmptyTableSaysThereAreNoEvents)
{
    // The answer asks for the download, but there is no exchange dialog to carry it out, so the
    // table stays empty and the notice follows.
    dialogs.Answer(IDYES);
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(Boxes(), (std::vector<std::string> { Question, NoEvents }));
    EXPECT_EQ(dialogs.Boxes[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(dialogs.Boxes[1].Flags, unsigned(MB_OK | MB_ICONINFORMATION));
}

TEST_F(EventsCommandTest, NoDownloadWithAnEmptyTableDoesNothingMore)
{
    dialogs.Answer(IDNO);
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(Boxes(), (std::vector<std::string> { Question }));
}

TEST_F(EventsCommandTest, NoDownloadWithEarlierRowsShowsThemAndAFilterThatHidEverythingDoesNotStay)
{
    AddEvents(5);
    dialogs.Answer(IDNO);
    int rows = -1;
    EXPECT_TRUE(RunCommand([&](TfrmEvents& viewer) {
        rows = data.cdsEvents->GetRecordCount();
        viewer.edCardNum->SetText("555");
        viewer.bExecuteClick(nullptr);
        EXPECT_TRUE(data.cdsEvents->IsEmpty());
    }));
    EXPECT_EQ(rows, 5);
    // The filter belongs to the table, which outlives the viewer, so it has to be switched off on
    // closing or the next showing would start with no rows.
    EXPECT_FALSE(data.cdsEvents->GetFiltered());

    // The rows are there for the next showing.
    dialogs.Answer(IDNO);
    rows = -1;
    EXPECT_TRUE(RunCommand([&](TfrmEvents&) { rows = data.cdsEvents->GetRecordCount(); }));
    EXPECT_EQ(rows, 5);
    // Each run asks its question and nothing more: the notice about missing events must not appear
    // in the second run, although the first ended with every row filtered out.
    EXPECT_EQ(Boxes(), (std::vector<std::string> { Question, Question }));
}
