/*
 * Checks a date edit together with its pop-up calendar and the modal date dialog, from typed text
 * to the picked date. A fake clock fixes today, mostly at 15 March 2024, so defaults and opening
 * months are predictable. The edit derives its mask, display format and text from the shared
 * format table; guards put that table back when a test changes it. Picks travel from the calendar
 * or dialog through the optional accept handler into the edit's text. Dialog tests queue their
 * actions before opening, because the opening call returns after the dialog has closed.
 */
#include "widgets/kit_date_edit.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_date_dialog.h"
#include "widgets/kit_label.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TDateForm final : public TForm {
public:
    TDateForm()
        : TForm(nullptr)
    {
        SetBounds(100, 100, 300, 200);
        // The first two arguments of MakeControl are the owner and the parent. Here the form is
        // both; a later test keeps the form as owner but places an edit inside a panel.
        Edit = MakeControl<TDateEdit>(this, this, "Edit", 10, 10, 120, 21);
        Other = MakeControl<TEdit>(this, this, "Other", 150, 10, 100, 21);
    }

    // Waits through the event loop until the date edit has the focus. The result is asserted by
    // callers that send keys or check where the focus goes.
    bool ShowAndFocus()
    {
        Show();
        WidgetOf(this)->activateWindow();
        Edit->SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(Edit); });
    }

    TDateEdit* Edit;
    TEdit* Other;
};

// Turns a date into text without leading zeros, so 5 March 2024 reads "2024-3-5". An empty date is
// caught first and gives "null" instead of being decoded like a real day. The time of day is left
// out.
std::string Ymd(TDateTime date)
{
    if (date == NullDate)
        return "null";
    int y = 0;
    int m = 0;
    int d = 0;
    DecodeDate(date, y, m, d);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

TStringList LinesOf(std::initializer_list<const char*> lines)
{
    TStringList list;
    for (const char* line : lines)
        list.Add(line);
    return list;
}

}

TEST(DateEdit, MaskAndFormatFollowTheDateOrderAndTheYearDigits)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    TDateEdit& edit = *form.Edit;
    EXPECT_EQ(edit.GetDateFormat(), "DD/MM/YYYY");
    EXPECT_EQ(edit.GetEditMask(), "!99/99/9999;1; ");
    edit.SetDate(EncodeDate(2024, 3, 5));
    EXPECT_EQ(edit.GetText(), "05.03.2024");
    // Going to two year digits rebuilds mask, format and text but must not lose the century:
    // "05.03.24" still reads as 2024.
    edit.SetYearDigits(dyTwo);
    EXPECT_EQ(edit.GetEditMask(), "!99/99/99;1; ");
    EXPECT_EQ(edit.GetDateFormat(), "DD/MM/YY");
    EXPECT_EQ(edit.GetText(), "05.03.24");
    EXPECT_EQ(Ymd(edit.GetDate()), "2024-3-5");
    edit.SetBlanksChar('_');
    EXPECT_EQ(edit.GetEditMask(), "!99/99/99;1;_");
    // A tab is a control character and cannot stand for a blank. The setting falls back to a space
    // and does not keep the previous underscore.
    edit.SetBlanksChar('\t');
    EXPECT_EQ(edit.GetBlanksChar(), ' ');
}

TEST(DateEdit, FollowsAReplacedFormatTable)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    TDateEdit& edit = *form.Edit;
    edit.SetDate(EncodeDate(2024, 3, 5));
    TFormatSettings iso = FormatSettings();
    iso.ShortDateFormat = "yyyy-MM-dd";
    iso.DateSeparator = "-";
    {
        // The guard installs the new table for this block. The edit follows at once, in order and
        // separator, while its date stays the same; when the block ends, the old table returns and
        // the text follows back without a call to the edit.
        TFormatSettingsGuard guard(iso);
        EXPECT_EQ(edit.GetDateFormat(), "YYYY/MM/DD");
        EXPECT_EQ(edit.GetEditMask(), "!9999/99/99;1; ");
        EXPECT_EQ(edit.GetText(), "2024-03-05");
        EXPECT_EQ(Ymd(edit.GetDate()), "2024-3-5");
    }
    EXPECT_EQ(edit.GetText(), "05.03.2024");
}

TEST(DateEdit, TypedTextGoesThroughTheMask)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    // Eight digits are typed without separators; the mask supplies the dots.
    QTest::keyClicks(WidgetOf(form.Edit), "15032024");
    EXPECT_EQ(form.Edit->GetText(), "15.03.2024");
    EXPECT_EQ(Ymd(form.Edit->GetDate()), "2024-3-15");
    // The keypad's plus steps a day; the plus of the main keys types nothing.
    QTest::keyClick(WidgetOf(form.Edit), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(form.Edit->GetText(), "16.03.2024");
    QTest::keyClick(WidgetOf(form.Edit), Qt::Key_Plus);
    EXPECT_EQ(form.Edit->GetText(), "16.03.2024");
    QTest::keyClick(WidgetOf(form.Edit), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(form.Edit->GetText(), "15.03.2024");
}

TEST(DateEdit, TodayKeysAndEmptyDates)
{
    // The clock also carries a time of day, which a date edit has to cope with when it takes today
    // as its value.
    TFakeClock clock(EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
    TDateForm form;
    TDateEdit& edit = *form.Edit;
    EXPECT_EQ(edit.GetDate(), NullDate);
    // With DefaultToday an empty edit reads as today. It is switched off again so that the later
    // checks for NullDate are not answered with today's date.
    edit.SetDefaultToday(true);
    EXPECT_EQ(Ymd(edit.GetDate()), "2024-3-15");
    edit.SetDefaultToday(false);

    WORD plus = VK_ADD;
    // The key is passed by reference and set to 0 once it has been used, which keeps it from being
    // handled again. Stepping from an empty edit starts at today, so plus gives the 16th even with
    // DefaultToday off.
    edit.KeyDown(plus, 0);
    EXPECT_EQ(plus, 0);
    EXPECT_EQ(Ymd(edit.GetDate()), "2024-3-16");
    WORD minus = VK_SUBTRACT;
    edit.KeyDown(minus, 0);
    // The previous call cleared the variable, so the key code is assigned again within the call.
    // Two steps back from the 16th give the 14th.
    edit.KeyDown(minus = VK_SUBTRACT, 0);
    EXPECT_EQ(Ymd(edit.GetDate()), "2024-3-14");
    char32_t t = U't';
    // The letter t jumps back to today, from the 14th to the 15th, and is used up in doing so.
    edit.KeyPress(t);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(edit.GetText(), "15.03.2024");
    char32_t typedPlus = U'+';
    // The plus character is swallowed without stepping. The step belongs to the key-down event,
    // and handling both would move the date two days for one key press.
    edit.KeyPress(typedPlus);
    EXPECT_EQ(typedPlus, 0u);
    EXPECT_EQ(edit.GetText(), "15.03.2024");

    // Without direct input the keys reach the edit untouched.
    edit.SetDirectInput(false);
    WORD again = VK_ADD;
    edit.KeyDown(again, 0);
    EXPECT_EQ(edit.GetText(), "15.03.2024");
    edit.SetDirectInput(true);

    // No date of the years 1 to 9999 empties the edit.
    edit.SetDate(-700000.0);
    EXPECT_FALSE(edit.TextStored());
    EXPECT_EQ(edit.GetDate(), NullDate);
}

TEST(DateEdit, CheckValidDateRefusesADayThatDoesNotExistAndKeepsTheText)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TDateEdit& edit = *form.Edit;
    edit.SetText("31.02.2024");
    // Text that is complete but names no real day reads as NullDate, while TextStored still
    // reports content. The two together tell a wrong date from an empty edit.
    EXPECT_EQ(edit.GetDate(), NullDate);
    EXPECT_TRUE(edit.TextStored());
    // The focus is moved away first, so that finding it in the date edit afterwards shows that the
    // failed check brought it back.
    form.Other->SetFocus();
    try {
        edit.CheckValidDate();
        FAIL() << "31 February was taken";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "''31.02.2024'' не является правильной датой");
    }
    EXPECT_EQ(edit.GetText(), "31.02.2024");
    EXPECT_TRUE(PumpUntil([&] { return edit.Focused(); }));
    edit.SetText("29.02.2024");
    // 2024 is a leap year, so 29 February passes. Checking a valid date must not raise OnChange,
    // even if the text is written again on the way.
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.CheckValidDate();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Ymd(edit.GetDate()), "2024-2-29");
}

TEST(DateEdit, CalendarHintsKeepFourAndReachThePopup)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    TDateEdit& edit = *form.Edit;
    TPopupCalendar* popup = edit.GetPopupCalendar();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetPrevYearButton()->GetHint(), "Предыдущий год");
    // Six lines go in and four are kept, in the order previous year, previous month, next month,
    // next year. The empty second line leaves the default hint in place, and the bar at the end of
    // the first is not part of the hint shown.
    edit.SetCalendarHints(LinesOf({ "Год назад|", "", "Месяц вперёд", "Год вперёд", "пятая", "шестая" }));
    EXPECT_EQ(edit.GetCalendarHints().Count(), 4);
    EXPECT_EQ(popup->GetPrevYearButton()->GetHint(), "Год назад");
    EXPECT_EQ(popup->GetPrevMonthButton()->GetHint(), "Предыдущий месяц");
    EXPECT_EQ(popup->GetNextMonthButton()->GetHint(), "Месяц вперёд");
    EXPECT_EQ(popup->GetNextYearButton()->GetHint(), "Год вперёд");
    edit.SetStartOfWeek(Sun);
    edit.SetWeekends(1 << Sat);
    EXPECT_EQ(popup->GetCalendar()->GetStartOfWeek(), Sun);
    EXPECT_EQ(popup->GetCalendar()->GetWeekends(), 1 << Sat);
    // Dialog style gives up the pop-up calendar, so the pointer fetched above is not used from
    // here on. Returning to pop-up style provides a calendar again, and the stored hints must
    // reach it too.
    edit.SetCalendarStyle(csDialog);
    EXPECT_EQ(edit.GetPopupCalendar(), nullptr);
    EXPECT_EQ(edit.GetCalendarStyle(), csDialog);
    edit.SetCalendarStyle(csPopup);
    ASSERT_NE(edit.GetPopupCalendar(), nullptr);
    EXPECT_EQ(edit.GetPopupCalendar()->GetNextYearButton()->GetHint(), "Год вперёд");
}

// The keys go to the edit's widget and move the date in the open calendar; the calendar needs no
// focus of its own.
TEST(DateEdit, PopupPicksWithKeysAndCtrlPageDownMovesTwentyNinthFebruaryToTheTwentyEighth)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TDateEdit& edit = *form.Edit;
    edit.SetDate(EncodeDate(2024, 2, 29));
    edit.DoClick();
    ASSERT_TRUE(edit.GetPopupVisible());
    TLocCalendar* calendar = edit.GetPopupCalendar()->GetCalendar();
    EXPECT_EQ(Ymd(calendar->GetCalendarDate()), "2024-2-29");
    EXPECT_EQ(edit.GetPopupCalendar()->GetTitleLabel()->GetCaption(), "Февраль, 2024");
    // Ctrl+PageDown moves a year ahead. 2025 has no 29 February, so the day is cut to the 28th,
    // and the month step and the arrow key go on from there: 28 January, then 29 January.
    QTest::keyClick(WidgetOf(edit), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Ymd(calendar->GetCalendarDate()), "2025-2-28");
    QTest::keyClick(WidgetOf(edit), Qt::Key_PageUp);
    EXPECT_EQ(Ymd(calendar->GetCalendarDate()), "2025-1-28");
    QTest::keyClick(WidgetOf(edit), Qt::Key_Right);
    EXPECT_EQ(Ymd(calendar->GetCalendarDate()), "2025-1-29");
    // The edit's text does not change before the pick.
    EXPECT_EQ(edit.GetText(), "29.02.2024");
    QTest::keyClick(WidgetOf(edit), Qt::Key_Return);
    EXPECT_FALSE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetText(), "29.01.2025");
    EXPECT_TRUE(edit.GetModified());

    // A click on a day picks it.
    edit.DoClick();
    ASSERT_TRUE(edit.GetPopupVisible());
    // Column 0 is Monday and row 0 holds the day names. January 2025 starts on a Wednesday, so row
    // 1 begins with 30 December and row 2 with Monday 6 January. The offset of 3 puts the click
    // inside the cell.
    TRect cell = calendar->CellRect(0, 2);
    QTest::mouseClick(WidgetOf(calendar), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_FALSE(edit.GetPopupVisible());
    EXPECT_EQ(edit.GetText(), "06.01.2025");
}

TEST(DateEdit, AcceptDateMayChangeOrRefuseThePick)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TDateEdit& edit = *form.Edit;
    bool allow = false;
    // The handler can change the date and veto it in the same call. Its date change counts when
    // action is true: the first pick is refused and the edit stays empty, the second turns the
    // 15th into the 16th.
    edit.OnAcceptDate = [&](TObject*, TDateTime& date, bool& action) {
        action = allow;
        date += 1;
    };
    edit.DoClick();
    ASSERT_TRUE(edit.GetPopupVisible());
    // An empty edit opens the calendar on today.
    EXPECT_EQ(Ymd(edit.GetPopupCalendar()->GetCalendar()->GetCalendarDate()), "2024-3-15");
    edit.GetPopupCalendar()->CloseUp(true);
    EXPECT_FALSE(edit.TextStored());
    allow = true;
    edit.DoClick();
    edit.GetPopupCalendar()->CloseUp(true);
    EXPECT_EQ(edit.GetText(), "16.03.2024");
}

TEST(DateEdit, DialogStylePicksThroughTheDateDialog)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TDateEdit& edit = *form.Edit;
    edit.SetCalendarStyle(csDialog);
    edit.SetDate(EncodeDate(2024, 2, 29));
    std::string title;
    // DoClick does not return while the modal dialog is open, so the steps are queued beforehand
    // and run once the dialog is up. The form is looked up by name because the test has no pointer
    // to it.
    PostDeferred([&] {
        auto* dlg = dynamic_cast<TSelectDateDlg*>(Screen->FindForm("SelectDateDlg"));
        ASSERT_NE(dlg, nullptr);
        title = dlg->TitleLabel->GetCaption();
        // VK_NEXT is the Page Down key; with Ctrl it moves 29 February 2024 to 28 February 2025,
        // as in the pop-up. Return then confirms the dialog.
        WORD key = VK_NEXT;
        dlg->FormKeyDown(key, ssCtrl);
        QApplication::processEvents();
        GrabToPng(*dlg, testing::TempDir() + "kit_date_dialog.png");
        key = VK_RETURN;
        dlg->FormKeyDown(key, 0);
    });
    edit.DoClick();
    EXPECT_EQ(title, "Февраль, 2024");
    EXPECT_EQ(edit.GetText(), "28.02.2025");

    PostDeferred([&] {
        auto* dlg = dynamic_cast<TSelectDateDlg*>(Screen->FindForm("SelectDateDlg"));
        ASSERT_NE(dlg, nullptr);
        WORD key = VK_TAB;
        dlg->FormKeyDown(key, 0);
        // Escape ends the dialog without a pick, so the text from the first round has to remain.
        key = VK_ESCAPE;
        dlg->FormKeyDown(key, 0);
    });
    edit.DoClick();
    EXPECT_EQ(edit.GetText(), "28.02.2025");
}

TEST(DateEdit, SelectDateStrReadsAndWritesTheShortDateFormat)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    // This text is no date, so the dialog opens on the current month. Choosing day 20 there gives
    // 20 March 2024, and the text is overwritten on confirmation.
    std::string text = "что-то";
    PostDeferred([&] {
        auto* dlg = dynamic_cast<TSelectDateDlg*>(Screen->FindForm("SelectDateDlg"));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetCaption(), "Срок");
        dlg->Calendar->SetDay(20);
        dlg->SetModalResult(mrOk);
    });
    EXPECT_TRUE(SelectDateStr(text, "Срок", Mon, 1 << Sun, clRed, nullptr));
    EXPECT_EQ(text, "20.03.2024");
}

TEST(DateEdit, EditWithItsPopupLooksRight)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    form.Edit->SetDate(EncodeDate(2024, 3, 20));
    form.Edit->DoClick();
    ASSERT_TRUE(form.Edit->GetPopupVisible());
    // Lets the calendar finish painting before the two pictures are taken. They are written for
    // viewing and not compared with anything.
    QApplication::processEvents();
    GrabToPng(form, testing::TempDir() + "kit_date_edit.png");
    GrabToPng(*form.Edit->GetPopupCalendar(), testing::TempDir() + "kit_date_popup.png");
}

TEST(DateEdit, DateFormatChangedReachesEveryDateEditOnTheForms)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    // Guards the current table because the test edits it in place below. It is declared before the
    // form, so the form and its edits are gone when the old values return.
    TFormatSettingsGuard guard(FormatSettings());
    TDateForm form;
    auto* panel = MakeControl<TPanel>(&form, &form, "Panel", 10, 50, 200, 60);
    // The inner edit sits in a panel, one level deeper than the first, so the notice has to go
    // down through nested parents to reach it.
    auto* inner = MakeControl<TDateEdit>(&form, panel, "Inner", 5, 5, 120, 21);
    form.Edit->SetDate(EncodeDate(2024, 3, 5));
    inner->SetDate(EncodeDate(2024, 12, 31));
    // The table changed behind the edits' backs (no notice): they follow
    // when told.
    FormatSettings().ShortDateFormat = "MM/dd/yyyy";
    FormatSettings().DateSeparator = "/";
    // The in-place change raises no notice, so the old format is still reported until
    // DateFormatChanged is called.
    EXPECT_EQ(inner->GetDateFormat(), "DD/MM/YYYY");
    DateFormatChanged();
    EXPECT_EQ(form.Edit->GetDateFormat(), "MM/DD/YYYY");
    EXPECT_EQ(inner->GetDateFormat(), "MM/DD/YYYY");
    EXPECT_EQ(form.Edit->GetText(), "03/05/2024");
    EXPECT_EQ(inner->GetText(), "12/31/2024");
}

TEST(DateEdit, PopupDateOpensTheDialogUnderTheControl)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TDateForm form;
    ASSERT_TRUE(form.ShowAndFocus());
    TPoint origin = ClientToScreen(*form.Edit, TPoint { 0, 0 });
    TRect placed;
    // Starts at a value other than 0, so the later comparison with 0 shows that the dialog really
    // has no border icons.
    unsigned icons = 99;
    PostDeferred([&] {
        auto* dlg = dynamic_cast<TSelectDateDlg*>(Screen->FindForm("SelectDateDlg"));
        ASSERT_NE(dlg, nullptr);
        placed = dlg->GetBoundsRect();
        icons = dlg->GetBorderIcons();
        dlg->Calendar->NextMonth();
        dlg->SetModalResult(mrOk);
    });
    // An empty date opens the dialog on today, 15 March; one month further gives 15 April.
    TDateTime date = NullDate;
    EXPECT_TRUE(PopupDate(date, form.Edit));
    EXPECT_EQ(Ymd(date), "2024-4-15");
    EXPECT_EQ(icons, 0u);
    // The dialog overlaps the control's bottom edge by one pixel. Its right edge lines up with the
    // control's unless that would put the left edge off the screen. With the control at x = 110,
    // 120 wide, and a dialog of 250, the result would be -20, so the left edges line up at 110
    // instead.
    EXPECT_EQ(placed.Top, origin.Y + form.Edit->GetHeight() - 1);
    int right = origin.X + form.Edit->GetWidth() - (placed.Right - placed.Left);
    EXPECT_EQ(placed.Left, right < 0 ? origin.X : right);
}
