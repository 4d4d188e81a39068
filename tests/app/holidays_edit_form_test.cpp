/*
 * Drives the holidays page through its frames and checks what reaches the model. The fixture gives
 * each holiday a known date, and a test then changes the model directly or edits controls in a
 * frame. Frames hold copies of the model's values: bCancelClick loads them from the model, and bOk
 * writes them back, flags the changed items and resolves two enabled holidays on one date. A model
 * change made by a test therefore needs bCancelClick before the frames show it. The clock and the
 * dialogs are fakes, so today's date is fixed and message boxes are recorded in a list.
 */
#include "forms/form_translate.h"
#include "app/holiday_frame.h"
#include "app/holidays_edit_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"

#include <QDateTimeEdit>
#include <QTest>

#include <functional>

namespace {

// The time of day, 10:20, is there on purpose: a date taken from this value equals DateOf(Today)
// only once the time has been cut off.
const TDateTime Today = EncodeDateTime(2024, 3, 5, 10, 20, 0, 0);

class HolidaysEditFormTest : public TPageTest<THolidaysEditForm> {
protected:
    HolidaysEditFormTest()
    {
        // Every holiday disabled, each on a date of its own.
        for (uint32_t id = 0; id < HolidayCount; ++id) {
            THolidaysCacheItem& h = Holiday(id);
            h.FFlags = 0;
            // Id 0 gets 1 January, id 2 gets 3 January and id 7 gets 8 January 2024. Later tests
            // rely on these values, and distinct dates keep holidays from clashing unless a test
            // makes them.
            h.FDate = EncodeDate(2024, 1, 1) + id;
        }
        // The duplicate-date message box is expected to carry this title as its caption.
        Application->SetTitle("Конфигуратор");
    }
    THolidaysCacheItem& Holiday(uint32_t id) { return *data.FHolidays->Find(id); }
    TfrmHoliday& Frame(int i) { return *static_cast<TfrmHoliday*>(page->GetFrame(i)); }
    // The user picks a date in the box.
    static void Pick(TDateTimePicker* picker, int y, int m, int d) { picker->Editor()->setDate(QDate(y, m, d)); }
    // Writes to the model alone, so the frame keeps its old state until the next bCancelClick. It
    // leaves FModified untouched, which the cancel test relies on when it counts zero modified
    // holidays afterwards.
    void Enable(int i, TDateTime date)
    {
        Holiday(static_cast<uint32_t>(i)).SetActive(true);
        Holiday(static_cast<uint32_t>(i)).FDate = date;
    }
    // Sums the flags, which gives the number of changed holidays as long as each flag is 0 or 1.
    int ModifiedHolidays()
    {
        int n = 0;
        for (uint32_t id = 0; id < HolidayCount; ++id)
            n += Holiday(id).FModified;
        return n;
    }

    TFakeClock clock { Today };
};

}

TEST_F(HolidaysEditFormTest, ThirtyTwoOneLineFramesWithEvenRowsShaded)
{
    EXPECT_EQ(page->FEditorKind, ekHolidays);
    EXPECT_EQ(page->panTitle->GetCaption(), "  Праздники");
    ASSERT_EQ(page->GetFrameCount(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(Frame(i).GetHeight(), 29);
        // The index starts at zero, so an odd index is an even row to the user: index 1, the
        // second row, takes the first colour.
        EXPECT_EQ(Frame(i).GetColor(), i % 2 == 1 ? clInactiveCaptionText : clBtnHighlight) << i;
        EXPECT_EQ(Frame(i).FItem, &Holiday(static_cast<uint32_t>(i)));
    }
    // Holiday 1 gets the second choice in both lists and holiday 2 keeps the first, while holiday
    // 0 stays disabled so that its date box must be hidden after the reload.
    Enable(1, EncodeDate(2024, 5, 9));
    Holiday(1).SetOnce(true);
    Holiday(1).SetHolidayType(true);
    Enable(2, EncodeDate(2024, 1, 1));
    page->bCancelClick(nullptr);
    EXPECT_FALSE(Frame(0).dtDate->GetVisible());
    EXPECT_TRUE(Frame(1).dtDate->GetVisible());
    EXPECT_EQ(Frame(1).dtDate->GetDate(), EncodeDate(2024, 5, 9));
    EXPECT_EQ(Frame(1).cbOnce->GetText(), "Однократный");
    EXPECT_EQ(Frame(1).cbType->GetText(), "Тип 2");
    EXPECT_FALSE(page->GetPending());
    page->SetBounds(0, 0, 623, 566);
    GrabToPng(*page, "holidays_edit_form.png");
}

TEST_F(HolidaysEditFormTest, EnablingShowsTheDateAndTheListsAndEnablesApply)
{
    TfrmHoliday& f = Frame(4);
    // The click goes to the real widget near its left edge, so the whole path from mouse to frame
    // to page runs, which setting the model or calling a handler would skip.
    QTest::mouseClick(WidgetOf(f.cbActive), Qt::LeftButton, {}, QPoint(4, 8));
    EXPECT_TRUE(f.cbActive->GetChecked());
    EXPECT_TRUE(f.dtDate->GetVisible());
    EXPECT_TRUE(f.cbOnce->GetVisible());
    EXPECT_TRUE(f.cbType->GetVisible());
    EXPECT_TRUE(page->GetPending());
    EXPECT_EQ(page->GetSelectedFrame(), &f);
    page->bOk->Click();
    EXPECT_TRUE(Holiday(4).GetActive());
    EXPECT_EQ(Holiday(4).FModified, 1);
    // Apply goes through the whole page, yet the 31 untouched holidays must stay unflagged.
    EXPECT_EQ(ModifiedHolidays(), 1);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(HolidaysEditFormTest, EachControlWritesItsOwnPart)
{
    struct Case {
        const char* name;
        std::function<void(TfrmHoliday&)> edit;
        uint8_t flags;
        TDateTime date;
    };
    // This is 7 January 2024, the date the fixture gives to id 6, so restoring it cannot clash
    // with a neighbour.
    const TDateTime stored = EncodeDate(2024, 1, 1) + 6;
    // The cases start from flags 0x01, enabled. Choosing "once" adds 0x02 and gives 0x03, type 2
    // adds 0x04 and gives 0x05, and disabling clears the low bit but must keep the stored date.
    const Case cases[] = {
        { "once", [](TfrmHoliday& f) { Choose(f.cbOnce, 1); }, 0x03, stored },
        { "type 2", [](TfrmHoliday& f) { Choose(f.cbType, 1); }, 0x05, stored },
        { "date", [](TfrmHoliday& f) { Pick(f.dtDate, 2024, 12, 31); }, 0x01, EncodeDate(2024, 12, 31) },
        { "disabled", [](TfrmHoliday& f) { f.cbActive->SetChecked(false); }, 0x00, stored },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one holiday, so flags, date and FModified are all reset. A flag left
        // from the previous case would let the check for 1 pass without any write.
        Holiday(6).FFlags = 0x01;
        Holiday(6).FDate = stored;
        Holiday(6).FModified = 0;
        page->bCancelClick(nullptr);
        c.edit(Frame(6));
        EXPECT_TRUE(page->GetPending());
        page->bOk->Click();
        EXPECT_EQ(Holiday(6).FFlags, c.flags);
        EXPECT_EQ(Holiday(6).FDate, c.date);
        EXPECT_EQ(Holiday(6).FModified, 1);
        EXPECT_EQ(ModifiedHolidays(), 1);
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(HolidaysEditFormTest, TheEarlierOfTwoEnabledHolidaysOnOneDateIsDisabled)
{
    Enable(3, EncodeDate(2024, 3, 8));
    // Holiday 7 starts on its own 8 January, so the clash arises only from the date picked in its
    // frame.
    Enable(7, EncodeDate(2024, 1, 1) + 7);
    page->bCancelClick(nullptr);
    Pick(Frame(7).dtDate, 2024, 3, 8);
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Даты праздников не должны повторяться!\nПраздик (08.03.2024) будет деактивирован.");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Конфигуратор");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONINFORMATION);
    // The lower index gives way, even though the user edited the other frame.
    EXPECT_FALSE(Holiday(3).GetActive());
    EXPECT_EQ(Holiday(3).FModified, 1);
    // Frame 3 must follow the model at once, with no reload in between: the box is unchecked and
    // the three controls are hidden.
    EXPECT_FALSE(Frame(3).cbActive->GetChecked());
    EXPECT_FALSE(Frame(3).dtDate->GetVisible());
    EXPECT_FALSE(Frame(3).cbOnce->GetVisible());
    EXPECT_FALSE(Frame(3).cbType->GetVisible());
    EXPECT_TRUE(Holiday(7).GetActive());
    EXPECT_EQ(Holiday(7).FDate, EncodeDate(2024, 3, 8));
    // One Apply reports one modification although holidays 3 and 7 both changed.
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(HolidaysEditFormTest, WhichHolidaysOnOneDateClash)
{
    struct Case {
        const char* name;
        bool secondActive;
        TDateTime first, second;
        // Serves as the expected outcome too: with 1 message holiday 10 ends up disabled, with 0
        // it stays enabled.
        size_t messages;
    };
    // Dates are compared by day, so 09:00 and 23:30 on 7 January clash while 7 and 8 January do
    // not. A disabled holiday takes no part.
    const Case cases[] = {
        { "both enabled", true, EncodeDate(2025, 1, 7), EncodeDate(2025, 1, 7), 1 },
        { "other times of day", true, EncodeDateTime(2025, 1, 7, 9, 0, 0, 0), EncodeDateTime(2025, 1, 7, 23, 30, 0, 0), 1 },
        { "the other disabled", false, EncodeDate(2025, 1, 7), EncodeDate(2025, 1, 7), 0 },
        { "the next day", true, EncodeDate(2025, 1, 7), EncodeDate(2025, 1, 8), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of boxes grows over the whole test, so it is emptied to count the messages of
        // one case.
        dialogs.Boxes.clear();
        // Also enables holiday 10 again after a case in which Apply disabled it.
        Enable(10, c.first);
        Holiday(20).FDate = c.second;
        Holiday(20).SetActive(c.secondActive);
        page->bCancelClick(nullptr);
        // Stands in for a user's edit: the page becomes pending without any control being changed.
        page->EnableApply(&Frame(10));
        page->bOk->Click();
        EXPECT_EQ(dialogs.Boxes.size(), c.messages);
        EXPECT_EQ(Holiday(10).GetActive(), c.messages == 0);
        EXPECT_EQ(Holiday(20).GetActive(), c.secondActive);
    }
}

TEST_F(HolidaysEditFormTest, AHolidayWithoutADateShowsTodayAndApplyStoresIt)
{
    // A zero date means none is set. Loading shows today in its place, and the model receives that
    // day, without the time, on Apply even though this holiday is disabled.
    Holiday(9).FDate = 0;
    page->bCancelClick(nullptr);
    EXPECT_EQ(Frame(9).dtDate->GetDate(), DateOf(Today));
    page->EnableApply(&Frame(9));
    page->bOk->Click();
    EXPECT_EQ(Holiday(9).FDate, DateOf(Today));
    EXPECT_EQ(Holiday(9).FModified, 1);
    EXPECT_EQ(ModifiedHolidays(), 1);
}

TEST_F(HolidaysEditFormTest, CancelShowsTheModelAgain)
{
    Enable(0, EncodeDate(2024, 2, 23));
    page->bCancelClick(nullptr);
    // Three frames are edited in different ways, the last two on disabled holidays, so Cancel has
    // to restore the check box, the list and the date.
    Frame(0).cbActive->SetChecked(false);
    Choose(Frame(1).cbType, 1);
    Pick(Frame(2).dtDate, 2030, 1, 1);
    page->bCancel->Click();
    EXPECT_TRUE(Frame(0).cbActive->GetChecked());
    EXPECT_TRUE(Frame(0).dtDate->GetVisible());
    EXPECT_EQ(Frame(1).cbType->GetItemIndex(), 0);
    // The fixture's date for id 2: 1 January plus 2 days.
    EXPECT_EQ(Frame(2).dtDate->GetDate(), EncodeDate(2024, 1, 3));
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(ModifiedHolidays(), 0);
}

TEST_F(HolidaysEditFormTest, TranslationKeepsTheChoicesAndTranslatesTheMessage)
{
    TLangFolder folder;
    // The file holds a backslash followed by n, not a line break. The message shows it as a
    // carriage return and line feed, whereas the built-in text has a bare line feed.
    folder.Write("en", Utf8ToCp1251("[frmHoliday]\r\n1=Enabled\r\n2=Yearly\r\n3=Once\r\n4=Type 1\r\n5=Type 2\r\n"
                                    "[Global]\r\nmsg8=Holiday dates repeat!\\nHoliday (%s) is disabled.\r\n"));
    Enable(5, EncodeDate(2024, 6, 12));
    Holiday(5).SetOnce(true);
    Enable(6, EncodeDate(2024, 6, 12));
    page->bCancelClick(nullptr);
    page->frmTranslate->Translate("en");
    EXPECT_EQ(Frame(5).cbActive->GetCaption(), "Enabled");
    EXPECT_EQ(Frame(5).cbOnce->GetText(), "Once");
    // Holiday 6 is yearly and holiday 5 is once, so the two frames show that each keeps its own
    // choice when the list texts are replaced.
    EXPECT_EQ(Frame(6).cbOnce->GetText(), "Yearly");
    EXPECT_EQ(Frame(6).cbType->GetItems()[1], "Type 2");
    EXPECT_FALSE(page->GetPending());
    page->EnableApply(&Frame(5));
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Holiday dates repeat!\r\nHoliday (12.06.2024) is disabled.");
    // A translation whose placeholder does not fit gets the built-in text.
    folder.Write("de", Utf8ToCp1251("[Global]\r\nmsg8=Feiertag %d\r\n"));
    page->frmTranslate->SetLangTerm("de");
    // A fresh pair is needed because the first Apply disabled holiday 5, so 12 June no longer
    // clashes. The box count below includes the first message.
    Enable(8, EncodeDate(2024, 6, 13));
    Enable(9, EncodeDate(2024, 6, 13));
    page->bCancelClick(nullptr);
    page->EnableApply(&Frame(8));
    page->bOk->Click();
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Text, "Даты праздников не должны повторяться!\nПраздик (13.06.2024) будет деактивирован.");
}
