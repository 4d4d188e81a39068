/*
 * Exercises the page that edits cards ten at a time, from its frames down to the stored card
 * records. Showing a page loads cards into the frames, an edit makes the page pending, and an
 * apply writes the frames back, flags the changed cards and calls OnModified. Paging, search and
 * CommitEdits apply pending edits first and stay where they are if a frame is refused. Tests put
 * values straight into the cards or type into the frames, then compare both sides. Values put into
 * the cards appear only after the page is shown again.
 */
#include "app/cards_edit_form.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "forms/overprint_dialog.h"
#include "config/file_data.h"
#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "platform/registry/registry.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"
#include "tests/support/stored_settings.h"

#include <QTest>

#include <memory>
#include <string>

namespace {

// Cards are addressed by an id that starts at 1 and frames by an index that starts at 0. Frame i
// of page p therefore shows card p * 10 + i + 1.
class CardsEditFormTest : public TPageTest<TCardsEditForm> {
protected:
    // Runs for each test, as gtest builds a new fixture every time, so settings saved by one test
    // do not reach the next.
    CardsEditFormTest() { ClearStoredSettings(); }
    void PlacePage(TCardsEditForm& shown) override { shown.SetBounds(0, 0, 623, 566); }

    // The id must exist, since the result of Find is dereferenced at once. A thousand pages of ten
    // give ids 1 to 10000.
    TCardsCacheItem& Card(uint32_t id) { return *data.FCards->Find(id); }
    TfrmCard& F(int i) { return *page->Frame(i); }
    std::vector<uint32_t> FrameIds()
    {
        std::vector<uint32_t> ids;
        // A frame without a card gives 0. Expected lists start at 1 or above, so an empty frame
        // shows up as a mismatch.
        for (int i = 0; i < page->GetFrameCount(); ++i)
            ids.push_back(F(i).FItem ? F(i).FItem->FId : 0);
        return ids;
    }
    // Ten ids in a row: Ids(11) is 11 to 20, the second page.
    static std::vector<uint32_t> Ids(uint32_t first)
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = first; id < first + 10; ++id)
            ids.push_back(id);
        return ids;
    }
    // The enabled states of the pager: first, back 10, previous, next,
    // forward 10, last.
    std::string Pager()
    {
        // One digit for each button in that order, so "101111" means that just the back 10 button
        // is disabled.
        std::string s;
        for (TToolButton* b : { page->bFirst, page->bPrev10, page->bPrevPage, page->bNextPage, page->bNext10, page->bLast })
            s += b->GetEnabled() ? '1' : '0';
        return s;
    }

    // Noon on 12 December 2026. A picker whose card has no date to show stands at this day,
    // without the half day.
    TFakeClock clock { EncodeDate(2026, 12, 12) + 0.5 };
};

}

TEST_F(CardsEditFormTest, TenFramesForTheFirstTenCardsOnPageOneOfAThousand)
{
    EXPECT_EQ(page->FEditorKind, ekCards);
    EXPECT_EQ(page->GetName(), "CardsEditForm");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Карточки");
    ASSERT_EQ(page->GetFrameCount(), 10);
    EXPECT_EQ(FrameIds(), Ids(1));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(F(i).GetParent(), page->ScrollBox);
        EXPECT_EQ(F(i).GetHeight(), 154);
        EXPECT_EQ(F(i).shSelect->GetHeight(), 152);
        EXPECT_EQ(F(i).GetColor(), i % 2 == 0 ? clInactiveCaptionText : clBtnHighlight) << i;
    }
    EXPECT_EQ(page->GradPanel2->GetHeight(), 33);
    EXPECT_EQ(page->lCaption->GetCaption(), "Страница 1 из 1000");
    EXPECT_EQ(page->Label1->GetCaption(), "Поиск по номеру карты:");
    EXPECT_EQ(Pager(), "000111");
    EXPECT_EQ(page->FPage, 0);
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(page->ImageList1->GetCount(), 6);
    // A fresh card: free, inactive, never at any reader, unlimited.
    EXPECT_EQ(F(0).eCardNum->GetText(), "0");
    EXPECT_EQ(F(0).ePIN->GetText(), "0");
    EXPECT_EQ(F(0).eLimit->GetText(), "255");
    // Index 1 is Never; index 0 is Always.
    EXPECT_EQ(F(0).cbTZ[0]->GetItemIndex(), 1);
    EXPECT_FALSE(F(0).cbDA->GetChecked());
    EXPECT_FALSE(F(0).dtActivate->GetEnabled());
    EXPECT_EQ(F(0).dtActivate->GetDate(), EncodeDate(2026, 12, 12));
    GrabToPng(*page, "cards_edit_form.png");
}

TEST_F(CardsEditFormTest, ThePagerGoesOnlyWhereThereArePages)
{
    struct Case {
        int page;
        const char* states;
    };
    // Back 10 needs a page index of at least 10. Forward 10 needs ten more pages ahead: from 989
    // it reaches 999, the last index, while from 990 it would pass the end.
    const Case cases[] = {
        { 0, "000111" }, { 1, "101111" }, { 9, "101111" }, { 10, "111111" }, { 500, "111111" },
        { 989, "111111" }, { 990, "111101" }, { 998, "111101" }, { 999, "111000" },
    };
    for (const Case& c : cases) {
        // Setting FPage alone leaves the frames as they are; ShowPage loads the cards and updates
        // the caption and the pager.
        page->FPage = c.page;
        page->ShowPage();
        EXPECT_EQ(Pager(), c.states) << c.page;
        EXPECT_EQ(page->lCaption->GetCaption(), "Страница " + std::to_string(c.page + 1) + " из 1000");
        EXPECT_EQ(FrameIds(), Ids(static_cast<uint32_t>(c.page) * 10 + 1)) << c.page;
    }
}

TEST_F(CardsEditFormTest, TheNavigationButtonsMoveThroughThePages)
{
    // The page index goes 0, 1, 11, 10, 0, 999 and back to 0. On the last page the first id is 999
    // * 10 + 1 = 9991.
    Click(page->bNextPage);
    EXPECT_EQ(FrameIds(), Ids(11));
    EXPECT_EQ(page->lCaption->GetCaption(), "Страница 2 из 1000");
    Click(page->bNext10);
    EXPECT_EQ(page->FPage, 11);
    Click(page->bPrevPage);
    EXPECT_EQ(page->FPage, 10);
    Click(page->bPrev10);
    EXPECT_EQ(page->FPage, 0);
    Click(page->bLast);
    EXPECT_EQ(FrameIds(), Ids(9991));
    EXPECT_EQ(Pager(), "111000");
    Click(page->bFirst);
    EXPECT_EQ(FrameIds(), Ids(1));
    EXPECT_FALSE(page->GetPending());
}

TEST_F(CardsEditFormTest, AFrameShowsEveryFieldOfItsCard)
{
    // Card 13 is on page index (13 - 1) / 10 = 1, in frame 12 % 10 = 2, which is why one step
    // forward brings it up.
    TCardsCacheItem& c = Card(13);
    c.SetUsed(true);
    c.SetAPB(true);
    c.SetStolen(true);
    // Above 2147483647, so it reads back correctly only if the number is handled as unsigned
    // throughout.
    c.FNumber = 3000000000u;
    c.FName = "Иванов И. И.";
    // The quarter is six in the morning; the picker shows the day alone.
    c.FActivation = EncodeDate(2024, 3, 1) + 0.25;
    c.FDeactivation = EncodeDate(2004, 1, 1);
    c.FPIN = 65535;
    // The list holds Always, Never and then zones 1 to 16, while the card counts zones from 0.
    // Stored 0 is shown as 1 and stored 15 as 16.
    c.FTZRdr[0] = tzAlways;
    c.FTZRdr[1] = tzNever;
    c.FTZRdr[2] = 0;
    c.FTZRdr[3] = 15;
    c.FLimit = 7;
    Click(page->bNextPage);
    TfrmCard& f = F(2);
    EXPECT_TRUE(f.cbEmpty->GetChecked());
    EXPECT_FALSE(f.cbActive->GetChecked());
    // The loss reason can be chosen because the card is not active.
    EXPECT_TRUE(f.cbStolen->GetEnabled());
    EXPECT_TRUE(f.cbAPB->GetChecked());
    EXPECT_EQ(f.cbStolen->GetItemIndex(), 1);
    EXPECT_EQ(f.eCardNum->GetText(), "3000000000");
    EXPECT_EQ(f.eName->GetText(), "Иванов И. И.");
    EXPECT_TRUE(f.cbDA->GetChecked());
    EXPECT_TRUE(f.dtActivate->GetEnabled());
    EXPECT_EQ(f.dtActivate->GetDate(), EncodeDate(2024, 3, 1));
    // Before the picker's earliest date: shown as no date.
    EXPECT_FALSE(f.cbDD->GetChecked());
    EXPECT_FALSE(f.dtDeactivate->GetEnabled());
    EXPECT_EQ(f.dtDeactivate->GetDate(), EncodeDate(2026, 12, 12));
    EXPECT_EQ(f.ePIN->GetText(), "65535");
    EXPECT_EQ(f.cbTZ[0]->GetText(), "Всегда");
    EXPECT_EQ(f.cbTZ[1]->GetText(), "Никогда");
    EXPECT_EQ(f.cbTZ[2]->GetText(), "1");
    EXPECT_EQ(f.cbTZ[3]->GetText(), "16");
    EXPECT_EQ(f.udLimit->GetPosition(), 7);
    EXPECT_EQ(f.eLimit->GetText(), "7");
    // Loading is no edit.
    EXPECT_FALSE(page->GetPending());
    GrabToPng(f, "card_frame.png");
}

TEST_F(CardsEditFormTest, ApplyWritesWhatTheUserChangedAndFlagsOnlyThoseCards)
{
    TfrmCard& f = F(4);
    // Checked means that the cell is in use, whatever the control's name says: after the apply
    // GetUsed is true.
    Click(f.cbEmpty);
    Click(f.cbActive);
    Click(f.cbAPB);
    // Emptied first so that the typed digits make up the whole text.
    f.eCardNum->SetText("");
    Type(f.eCardNum, "4000000001");
    f.eName->SetText("Петров");
    Click(f.cbDA);
    f.dtActivate->SetDate(EncodeDate(2027, 1, 1));
    f.ePIN->SetText("1234");
    f.cbTZ[0]->SetItemIndex(0);
    // Always and Never take the first two places, so index 17 is stored as 17 - 2 = 15.
    f.cbTZ[3]->SetItemIndex(17);
    f.udLimit->SetPosition(12);
    EXPECT_TRUE(page->GetPending());
    // Editing a frame also selects it.
    EXPECT_EQ(page->GetSelectedFrame(), &f);
    page->bOk->Click();
    TCardsCacheItem& c = Card(5);
    EXPECT_TRUE(c.GetUsed());
    EXPECT_TRUE(c.GetActive());
    EXPECT_TRUE(c.GetAPB());
    EXPECT_FALSE(c.GetStolen());
    EXPECT_EQ(c.FNumber, 4000000001u);
    EXPECT_EQ(c.FName, "Петров");
    EXPECT_EQ(c.FActivation, EncodeDate(2027, 1, 1));
    // The deactivation box was left alone, so no date is stored, even though its picker holds the
    // clock's day.
    EXPECT_EQ(c.FDeactivation, 0);
    EXPECT_EQ(c.FPIN, 1234);
    EXPECT_EQ(c.FTZRdr[0], tzAlways);
    EXPECT_EQ(c.FTZRdr[1], tzNever);
    EXPECT_EQ(c.FTZRdr[3], 15);
    EXPECT_EQ(c.FLimit, 12);
    EXPECT_EQ(c.FModified, 1);
    for (uint32_t id = 1; id <= 10; ++id)
        if (id != 5) {
            EXPECT_EQ(Card(id).FModified, 0) << id;
        }
    // One call for the whole apply, however many fields were changed.
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(CardsEditFormTest, TheValidityBoxesDecideWhetherADateIsWritten)
{
    Card(1).FActivation = EncodeDate(2025, 5, 5) + 0.75;
    Card(2).FActivation = EncodeDate(2025, 5, 5);
    Card(3).FDeactivation = EncodeDate(2001, 1, 1);
    // The frames still hold what was loaded earlier; showing the page again makes them take the
    // dates just set.
    page->ShowPage();
    // Unchecked on a card whose date is set: 0.
    Click(F(0).cbDA);
    EXPECT_FALSE(F(0).dtActivate->GetEnabled());
    // Checked with the same day: nothing, the time of day stays.
    page->bOk->Click();
    EXPECT_EQ(Card(1).FActivation, 0);
    EXPECT_EQ(Card(1).FModified, 1);
    EXPECT_EQ(Card(2).FActivation, EncodeDate(2025, 5, 5));
    EXPECT_EQ(Card(2).FModified, 0);
    // A date before the earliest is shown as none and kept.
    EXPECT_FALSE(F(2).cbDD->GetChecked());
    EXPECT_EQ(Card(3).FDeactivation, EncodeDate(2001, 1, 1));
    EXPECT_EQ(Card(3).FModified, 0);
}

TEST_F(CardsEditFormTest, RegressionADateThePickerCannotShowSurvivesPagingApplyAndSearch)
{
    // The picker cannot show this day, so the box starts unchecked. An unchecked box must
    // therefore not erase the date by itself; only a change made by the user may.
    const TDateTime early = EncodeDate(2001, 1, 1);
    Card(3).FActivation = early;
    Card(3).FNumber = 777;
    page->ShowPage();
    EXPECT_FALSE(F(2).cbDA->GetChecked());
    Click(page->bNextPage);
    Click(page->bPrevPage);
    // An edit in another frame makes the page pending, so this apply also goes over card 3, whose
    // date has to come through unchanged.
    F(5).eName->SetText("Другой");
    page->bOk->Click();
    EXPECT_EQ(Card(6).FName, "Другой");
    page->Edit1->SetText("777");
    page->bFind->Click();
    ASSERT_EQ(page->GetSelectedFrame(), &F(2));
    Click(page->bNextPage);
    Click(page->bFirst);
    EXPECT_EQ(Card(3).FActivation, early);
    EXPECT_EQ(Card(3).FModified, 0);

    // The user's own box decides: checked stores the picker's day ...
    Click(F(2).cbDA);
    page->bOk->Click();
    // The picker was standing at the clock's day, and that is what the checked box stores.
    EXPECT_EQ(Card(3).FActivation, EncodeDate(2026, 12, 12));
    EXPECT_EQ(Card(3).FModified, 1);
    // ... and unchecked stores none.
    Click(F(2).cbDA);
    page->bOk->Click();
    EXPECT_EQ(Card(3).FActivation, 0);
}

TEST_F(CardsEditFormTest, RegressionAnEmptiedLimitBoxKeepsTheStoredLimit)
{
    Card(4).FLimit = 30;
    page->ShowPage();
    TfrmCard& f = F(3);
    ASSERT_EQ(f.eLimit->GetText(), "30");
    f.eLimit->SetFocus();
    // End puts the caret behind the last digit so that Backspace can remove them all. The loop
    // stops at an empty box and allows four presses, though "30" needs two.
    QTest::keyClick(WidgetOf(f.eLimit), Qt::Key_End);
    for (int i = 0; i < 4 && !f.eLimit->GetText().empty(); ++i)
        QTest::keyClick(WidgetOf(f.eLimit), Qt::Key_Backspace);
    ASSERT_EQ(f.eLimit->GetText(), "");
    // Emptying the box counts as an edit, yet the apply finds no limit to store. It leaves the
    // card unflagged and puts 30 back into the box.
    EXPECT_TRUE(page->GetPending());
    page->bOk->Click();
    EXPECT_EQ(Card(4).FLimit, 30);
    EXPECT_EQ(Card(4).FModified, 0);
    EXPECT_EQ(f.eLimit->GetText(), "30");
}

TEST_F(CardsEditFormTest, ADuplicateNumberFreesTheEditedCardWithOneMessage)
{
    // Card 15 is on the second page, so the clash has to be looked for among the stored cards and
    // not just in the ten frames.
    Card(15).SetUsed(true);
    Card(15).FNumber = 777;
    Card(3).FNumber = 555; // free
    Click(F(0).cbEmpty);
    F(0).eCardNum->SetText("777");
    Click(F(1).cbEmpty);
    F(1).eCardNum->SetText("555");
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Номера карт не должны повторяться!\nКарта (777) будет деактивирована.");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONINFORMATION);
    // The edited card loses its place but still stores the number 777. A duplicate does not stop
    // the apply: the next frame is written and the page ends up not pending.
    EXPECT_FALSE(Card(1).GetUsed());
    EXPECT_EQ(Card(1).FNumber, 777u);
    EXPECT_EQ(Card(1).FModified, 1);
    EXPECT_FALSE(F(0).cbEmpty->GetChecked());
    // The other card keeps its number; a free cell's number is no clash.
    EXPECT_TRUE(Card(15).GetUsed());
    EXPECT_EQ(Card(15).FModified, 0);
    EXPECT_TRUE(Card(2).GetUsed());
    EXPECT_EQ(Card(2).FNumber, 555u);
    EXPECT_FALSE(page->GetPending());
}

// Numbers and PINs the controller cannot hold used to be cut to their low
// bits, storing another card's number; now they are refused.
TEST_F(CardsEditFormTest, BadNumberOrPinStopsTheApplyAndKeepsThePagePending)
{
    struct Case {
        const char* name;
        const char* number;
        const char* pin;
    };
    // The limits are tried one step outside: 4294967296 is 2 to the power 32, and 65536 is 2 to
    // the power 16.
    const Case cases[] = {
        { "empty number", "", "1" },
        { "not a number", "12a", "1" },
        { "number above 32 bits", "4294967296", "1" },
        { "empty PIN", "1", "" },
        { "PIN above 16 bits", "1", "65536" },
        { "negative PIN", "1", "-1" },
    };
    for (const Case& c : cases) {
        // The previous case left the page pending with a refused frame. Cancel drops those edits
        // before the cards are reset.
        page->bCancel->Click();
        dialogs.Boxes.clear();
        modifiedCalls = 0;
        // A failed apply keeps what it wrote before the bad frame, so the cards are made anew;
        // otherwise a name from the last case could satisfy this one.
        for (uint32_t id = 1; id <= 10; ++id)
            Card(id) = TCardsCacheItem(id);
        page->ShowPage();
        // The frames are applied in order. Edits before, in and after the bad frame show how far
        // the apply got.
        F(0).eName->SetText("первый");
        F(1).eCardNum->SetText(c.number);
        F(1).ePIN->SetText(c.pin);
        Click(F(1).cbAPB);
        F(2).eName->SetText("третий");
        page->bOk->Click();
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.Boxes[0].Text, "Ошибка в данных номера карты или ПИН.");
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
        EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_TRUE(page->GetPending()) << c.name;
        // Written before the failure stays, and the main window hears of it.
        EXPECT_EQ(Card(1).FName, "первый");
        // The bad card's other fields are written even though its number or PIN is refused.
        EXPECT_TRUE(Card(2).GetAPB()) << c.name;
        EXPECT_EQ(modifiedCalls, 1) << c.name;
        // Later frames are not applied, but keep what the user typed.
        EXPECT_EQ(Card(3).FName, "");
        EXPECT_EQ(F(2).eName->GetText(), "третий");
    }
}

// A page change after a failed apply used to reload the frames and drop
// every edit not yet written.
TEST_F(CardsEditFormTest, NavigationAndSearchStayWhileAFrameCannotBeApplied)
{
    Card(57).FNumber = 5757;
    // 70000 is above 65535, so the first frame is refused and the edit in frame 5 is not reached.
    F(0).ePIN->SetText("70000");
    F(5).eName->SetText("Сидоров");
    Click(page->bNextPage);
    EXPECT_EQ(page->FPage, 0);
    EXPECT_EQ(F(5).eName->GetText(), "Сидоров");
    EXPECT_TRUE(page->GetPending());
    // Card 57 is on page index 5; staying at 0 shows that the search did not move either.
    page->Edit1->SetText("5757");
    page->bFind->Click();
    EXPECT_EQ(page->FPage, 0);
    // One message for the page change and one for the search, as each tries its own apply.
    EXPECT_EQ(dialogs.Boxes.size(), 2u);
    // False tells the caller that edits are still unwritten and the page must not be left.
    EXPECT_FALSE(page->CommitEdits());
    // Corrected, everything goes through.
    F(0).ePIN->SetText("7000");
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Card(6).FName, "Сидоров");
    EXPECT_EQ(Card(1).FPIN, 7000);
    Click(page->bNextPage);
    EXPECT_EQ(page->FPage, 1);
}

TEST_F(CardsEditFormTest, CommitEditsAppliesOnlyAPendingPage)
{
    F(0).eName->SetText("x");
    // Cancel loads the frames from the cards again, so nothing is pending and the commit succeeds
    // without calling OnModified.
    page->bCancel->Click();
    EXPECT_EQ(F(0).eName->GetText(), "");
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(modifiedCalls, 0);
    F(0).eName->SetText("y");
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Card(1).FName, "y");
    EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(CardsEditFormTest, SearchShowsTheCardsPageWithItsFrameSelectedAndInView)
{
    // Two cards share the number and the lower id wins: (57 - 1) / 10 gives page 5, and the
    // remainder 6 gives the frame.
    Card(57).FNumber = 123456;
    Card(58).FNumber = 123456;
    Card(9000).FNumber = 99;
    page->Edit1->SetText("123456");
    page->bFind->Click();
    EXPECT_EQ(page->FPage, 5);
    EXPECT_EQ(page->lCaption->GetCaption(), "Страница 6 из 1000");
    EXPECT_EQ(page->GetSelectedFrame(), &F(6));
    EXPECT_TRUE(F(6).shSelect->GetVisible());
    TControlScrollBar& bar = page->ScrollBox->GetVertScrollBar();
    // The frames share the scroll range equally, so frame 6 begins at six tenths of it.
    EXPECT_EQ(bar.GetPosition(), 6 * bar.GetRange() / 10);
    // A free cell takes part; Enter in the box searches too.
    page->Edit1->SetText("");
    page->Edit1->SetFocus();
    // The letter is dropped as it is typed, leaving "99".
    QTest::keyClicks(WidgetOf(page->Edit1), "9x9");
    EXPECT_EQ(page->Edit1->GetText(), "99");
    QTest::keyClick(WidgetOf(page->Edit1), Qt::Key_Return);
    // Card 9000 gives 8999 / 10 = 899 with remainder 9, the last frame of that page.
    EXPECT_EQ(page->FPage, 899);
    EXPECT_EQ(page->GetSelectedFrame(), &F(9));
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// What the card enrolment dialog calls after it stored a card.
TEST_F(CardsEditFormTest, TheCardsViewShowsAStoredCardAndReportsTheChange)
{
    ICardsView& view = *page;
    TObject sender;
    TObject* modifiedSender = nullptr;
    // Takes the place of the handler set before, so it has to go on counting the calls itself.
    page->OnModified = [&](TObject* s) {
        ++modifiedCalls;
        modifiedSender = s;
    };
    view.CardsModified(&sender);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_EQ(modifiedSender, &sender);
    Card(124).SetUsed(true);
    Card(124).FNumber = 4242;
    // ShowCard takes an index from 0, not an id: 123 is card 124, on page 12 in frame 3.
    view.ShowCard(123);
    EXPECT_EQ(page->FPage, 12);
    EXPECT_EQ(page->lCaption->GetCaption(), "Страница 13 из 1000");
    EXPECT_EQ(page->GetSelectedFrame(), &F(3));
    EXPECT_EQ(F(3).eCardNum->GetText(), "4242");
    TControlScrollBar& bar = page->ScrollBox->GetVertScrollBar();
    EXPECT_EQ(bar.GetPosition(), 3 * bar.GetRange() / 10);
    // Pending edits are applied when the enrolment begins.
    F(0).eName->SetText("до начала");
    EXPECT_TRUE(view.CommitCardEdits());
    // Frame 0 of page 12 holds card 12 * 10 + 1 = 121.
    EXPECT_EQ(Card(121).FName, "до начала");
    F(0).ePIN->SetText("");
    EXPECT_FALSE(view.CommitCardEdits());
}

TEST_F(CardsEditFormTest, SearchForAMissingOrBadNumberChangesNothing)
{
    page->Edit1->SetText("424242");
    page->bFind->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Заданная карта отсутствует в конфигурации.");
    EXPECT_EQ(page->FPage, 0);
    for (const char* text : { "", "abc", "4294967296", "-2147483649" }) {
        page->Edit1->SetText(text);
        // The handler is called directly so that the exception comes straight back to the test.
        EXPECT_THROW(page->bFindClick(page->bFind), EConvertError) << text;
    }
    // Numbers of the top half are found as the frames show them.
    Card(20).FNumber = 4294967295u;
    for (const char* text : { "4294967295", "-1" }) {
        // Back to the first page each time; otherwise the second text would pass on the page the
        // first one found.
        page->FPage = 0;
        page->ShowPage();
        page->Edit1->SetText(text);
        page->bFindClick(page->bFind);
        EXPECT_EQ(page->FPage, 1) << text;
    }
}

TEST_F(CardsEditFormTest, TypingTheLimitOrItsArrowsEnablesApply)
{
    TfrmCard& f = F(3);
    f.eLimit->SetFocus();
    QTest::keyClick(WidgetOf(f.eLimit), Qt::Key_Backspace);
    EXPECT_TRUE(page->GetPending());
    page->bCancel->Click();
    EXPECT_EQ(f.eLimit->GetText(), "255");
    // One step down from 255, which the apply stores as 254.
    f.udLimit->Step(btPrev);
    EXPECT_TRUE(page->GetPending());
    page->bOk->Click();
    EXPECT_EQ(Card(4).FLimit, 254);
    // Letters do not get into the digit boxes.
    f.ePIN->SetFocus();
    QTest::keyClicks(WidgetOf(f.ePIN), "a1");
    // The letter is refused and the 1 lands behind the 0 already in the box.
    EXPECT_EQ(f.ePIN->GetText(), "01");
}

TEST_F(CardsEditFormTest, TheActiveBoxGovernsTheLossReason)
{
    TfrmCard& f = F(0);
    EXPECT_TRUE(f.cbStolen->GetEnabled());
    // The first click makes the card active, which rules out a loss reason; the second opens the
    // list again.
    Click(f.cbActive);
    EXPECT_FALSE(f.cbStolen->GetEnabled());
    Click(f.cbActive);
    EXPECT_TRUE(f.cbStolen->GetEnabled());
}

// A reader's time zone outside the lists (a damaged record) used to become
// -3 on any apply of its page.
TEST_F(CardsEditFormTest, AZoneOutsideTheListsStaysAsStored)
{
    Card(2).FTZRdr[1] = 100;
    page->ShowPage();
    // 100 matches no entry of the list, so nothing is selected. The apply must take -1 as "leave
    // the zone alone" and not turn it into a value.
    EXPECT_EQ(F(1).cbTZ[1]->GetItemIndex(), -1);
    // Makes the page pending without touching a field, so the apply goes over a frame whose zone
    // the user never chose.
    page->EnableApply(&F(0));
    page->bOk->Click();
    EXPECT_EQ(Card(2).FTZRdr[1], 100);
    EXPECT_EQ(Card(2).FModified, 0);
}

TEST_F(CardsEditFormTest, ReloadFromDataGoesBackToThFirstPageOfTheNewCards)
{
    // Leaves the page away from the start and with an unapplied edit; the reload has to undo both.
    Click(page->bNext10);
    F(0).eName->SetText("не применено");
    // A second set of data is changed and saved to bytes inside the lambda, and is gone before
    // those bytes are loaded.
    std::string bytes = [&] {
        TFileData other(nullptr);
        other.FCards->Find(2)->FName = "из файла";
        return other.SaveToBytes();
    }();
    ASSERT_TRUE(data.LoadFromBytes(bytes, "other.vsk"));
    page->ReloadFromData();
    EXPECT_EQ(page->FPage, 0);
    EXPECT_EQ(FrameIds(), Ids(1));
    // Compares addresses: after the load the frame must point at the card that is now in the data,
    // not at an earlier one.
    EXPECT_EQ(F(0).FItem, &Card(1));
    EXPECT_EQ(F(1).eName->GetText(), "из файла");
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(Pager(), "000111");
}

TEST_F(CardsEditFormTest, ThePrintedNumberDialogFillsTheSearchBoxAndTheFramesNumber)
{
    // The click below does not return while the dialog is modal. The code that fills and closes it
    // is therefore posted first and waits until the dialog is up.
    PostDeferred([&] {
        ASSERT_TRUE(PumpUntil([] { return frmOverprint && frmOverprint->IsModal(); }));
        frmOverprint->edPart1->SetText("12");
        frmOverprint->edPart2->SetText("34567");
        frmOverprint->butOk->Click();
    });
    page->Button1->Click();
    EXPECT_EQ(frmOverprint, nullptr);
    // Of the two parts only the second, 34567, reaches the box. Filling the search box is no edit,
    // while filling a frame's number is.
    EXPECT_EQ(page->Edit1->GetText(), "34567");
    EXPECT_FALSE(page->GetPending());

    PostDeferred([&] {
        ASSERT_TRUE(PumpUntil([] { return frmOverprint && frmOverprint->IsModal(); }));
        frmOverprint->edPart2->SetText("5");
        frmOverprint->butOk->Click();
    });
    F(2).Button1->Click();
    EXPECT_EQ(F(2).eCardNum->GetText(), "5");
    EXPECT_TRUE(page->GetPending());
    // Cancelled, the box keeps its number.
    PostDeferred([&] {
        ASSERT_TRUE(PumpUntil([] { return frmOverprint && frmOverprint->IsModal(); }));
        frmOverprint->butCancel->Click();
    });
    F(2).Button1->Click();
    EXPECT_EQ(F(2).eCardNum->GetText(), "5");
    EXPECT_EQ(frmOverprint, nullptr);
}

TEST_F(CardsEditFormTest, TranslationRetitlesThePagerAndTheFramesKeepingValues)
{
    TLangFolder folder;
    // The file is written in code page 1251. Texts it leaves out, such as the caption of the
    // active box, stay in Russian.
    folder.Write("en",
        Utf8ToCp1251("[MainForm]\r\n21=Cards\r\n[CardsEditForm]\r\n1=Page %d of %d\r\n2=Find card:\r\n"
                     "[frmCard]\r\n1=Card number:\r\n7=Cell used\r\n10=Lost\r\n11=Always\r\n12=Never\r\n"
                     "13=Stolen\r\n15=Holder:\r\n"));
    Card(3).SetStolen(true);
    Card(3).FTZRdr[2] = tzAlways;
    page->ShowPage();
    page->frmTranslate->Translate("en");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Cards");
    EXPECT_EQ(page->lCaption->GetCaption(), "Page 1 of 1000");
    EXPECT_EQ(page->Label1->GetCaption(), "Find card:");
    // The button follows the label's new width with a gap of 6, so a longer or shorter text does
    // not run into it.
    EXPECT_EQ(page->Label1->GetLeft() + page->Label1->GetWidth() + 6, page->Button1->GetLeft());
    TfrmCard& f = F(2);
    EXPECT_EQ(f.lCaption->GetCaption(), "Card number:");
    EXPECT_EQ(f.lName->GetCaption(), "Holder:");
    EXPECT_EQ(f.cbEmpty->GetCaption(), "Cell used");
    EXPECT_EQ(f.cbActive->GetCaption(), "Карта активна");
    // The list texts are replaced while the selected entry stays, and none of this makes the page
    // pending.
    EXPECT_EQ(f.cbStolen->GetText(), "Stolen");
    EXPECT_EQ(f.cbTZ[2]->GetText(), "Always");
    EXPECT_EQ(f.cbTZ[0]->GetText(), "Never");
    EXPECT_FALSE(page->GetPending());
    Click(page->bNextPage);
    EXPECT_EQ(page->lCaption->GetCaption(), "Page 2 of 1000");
    GrabToPng(*page, "cards_edit_form_en.png");
    page->frmTranslate->Translate("ru");
    EXPECT_EQ(page->lCaption->GetCaption(), "Страница 2 из 1000");
}

TEST(CardNumberText, DecimalNumbersTheControllerCanHold)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t number;
    };
    // Values from -2147483648 to 4294967295 are accepted, and negative ones wrap to 32 bits: -1
    // becomes 4294967295. A leading space or plus sign is allowed, a trailing space is not.
    const Case cases[] = {
        { "0", true, 0 }, { "34567", true, 34567 }, { " 12", true, 12 }, { "+5", true, 5 },
        { "4294967295", true, 4294967295u }, { "-1", true, 4294967295u }, { "-2147483648", true, 0x80000000u },
        { "4294967296", false, 0 }, { "-2147483649", false, 0 }, { "", false, 0 }, { " ", false, 0 },
        { "12 ", false, 0 }, { "1e3", false, 0 }, { "+-1", false, 0 }, { "99999999999999999999", false, 0 },
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a success that stores nothing is noticed.
        uint32_t number = 77;
        EXPECT_EQ(TryCardNumberFromText(c.text, number), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
    uint16_t pin = 0;
    EXPECT_TRUE(TryPinFromText("65535", pin));
    EXPECT_EQ(pin, 65535);
    EXPECT_FALSE(TryPinFromText("65536", pin));
    // Unlike a card number, a PIN has no negative form that wraps.
    EXPECT_FALSE(TryPinFromText("-1", pin));
}
