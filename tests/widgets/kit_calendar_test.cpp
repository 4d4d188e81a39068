/*
 * Checks the month calendar and its pop-up variant: how days map to grid cells, how the date moves
 * by calls, keys and clicks, and how the border is drawn. A TFakeClock set to 15 March 2024 is
 * created before the calendar or form, because a new calendar takes its date from the clock. Row 0
 * holds the day names and rows 1 to 6 the days. A cell's day is the month offset plus its column
 * plus seven for each row after the first, and cells outside the month are blank.
 */
#include "widgets/kit_calendar.h"

#include "platform/core/exception.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/widget_access.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {


// Hosts both calendars side by side, since clicks, focus, parent colour and screenshots need a
// shown form. The first spans x from 5 to 225 and the second from 240 to 427, within the width of
// 470.
class TCalendarForm final : public TForm {
public:
    TCalendarForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 470, 170);
        Calendar = MakeControl<TKitCalendar>(this, this, "Calendar", 5, 5, 220, 154);
        Loc = MakeControl<TLocCalendar>(this, this, "Loc", 240, 5, 187, 106);
    }

    TKitCalendar* Calendar;
    TLocCalendar* Loc;
};

// Turns a date into text without zero padding, so 5 March 2024 is "2024-3-5"; expected strings
// must be written the same way.
std::string CalendarYmd(TDateTime date)
{
    int y = 0;
    int m = 0;
    int d = 0;
    DecodeDate(date, y, m, d);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

}

// The offset is the day number that column 0 of row 1 would have, which makes it 1 minus the
// column of the 1st. With weeks from Monday, 1 September 2024 is a Sunday in column 6, so the
// offset is -5 and -5 + 6 = 1.
TEST(KitCalendar, FirstWeekRowStartsWhereTheMonthsFirstDayFalls)
{
    struct TCase {
        TDayOfWeekName StartOfWeek;
        int Year, Month;
        int Offset, Col;
    };
    const TCase cases[] = {
        { Mon, 2024, 1, 1, 0 },   // the 1st a Monday
        { Mon, 2024, 10, 0, 1 },  // a Tuesday
        { Mon, 2024, 9, -5, 6 },  // a Sunday
        { Sun, 2024, 9, 1, 0 },
        { Sat, 2024, 6, 1, 0 },   // 1 June 2024 is a Saturday
        { Sun, 2024, 6, -5, 6 },
    };
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TKitCalendar calendar(nullptr);
    for (const TCase& c : cases) {
        calendar.SetStartOfWeek(c.StartOfWeek);
        // Selecting the 1st makes GetCol and GetRow report the very cell whose place is being
        // checked.
        calendar.SetCalendarDate(EncodeDate(c.Year, c.Month, 1));
        EXPECT_EQ(calendar.GetMonthOffset(), c.Offset) << c.Year << "-" << c.Month;
        EXPECT_EQ(calendar.GetCol(), c.Col);
        EXPECT_EQ(calendar.GetRow(), 1);
        EXPECT_EQ(calendar.CellText(c.Col, 1), "1");
    }
}

TEST(KitCalendar, CellsShowDayNamesDaysAndWeekends)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TKitCalendar calendar(nullptr);
    EXPECT_TRUE(calendar.GetUseCurrentDate());
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-15");
    EXPECT_EQ(calendar.CellText(0, 0), "Пн");
    EXPECT_EQ(calendar.CellText(6, 0), "Вс");
    // March 2024 starts on a Friday: four blanks, then 1 .. 31.
    EXPECT_EQ(calendar.CellText(3, 1), "");
    EXPECT_EQ(calendar.CellText(4, 1), "1");
    // The March offset is 1 - 4 = -3, so column 6 of row 5 is -3 + 6 + 28 = 31, and the 15th falls
    // in column 4 of row 3: -3 + 4 + 14.
    EXPECT_EQ(calendar.CellText(6, 5), "31");
    EXPECT_EQ(calendar.CellText(0, 6), "");
    EXPECT_EQ(calendar.GetCol(), 4);
    EXPECT_EQ(calendar.GetRow(), 3);
    EXPECT_TRUE(calendar.IsWeekend(6, 3));
    EXPECT_FALSE(calendar.IsWeekend(5, 3));
    // The weekend set is a mask with one bit per day of the week. Before this call Sunday alone
    // counts, so Saturday in column 5 changes from false to true.
    calendar.SetWeekends((1 << Sat) | (1 << Sun));
    EXPECT_TRUE(calendar.IsWeekend(5, 3));
    EXPECT_EQ(calendar.DaysThisMonth(), 31);
    EXPECT_EQ(calendar.GetDateElement(4), -1);
}

// Stepping by a month or a year keeps the day where it exists and otherwise takes the last day of
// the target month: 31 January 2024 goes to 29 February, and 29 February 2024 goes to 28 February
// a year later.
TEST(KitCalendar, NavigationKeepsTheDayCutToTheMonth)
{
    struct TCase {
        const char* Name;
        TDateTime From;
        void (TKitCalendar::*Step)();
        const char* To;
    };
    const TCase cases[] = {
        { "next month from 31 January", EncodeDate(2024, 1, 31), &TKitCalendar::NextMonth, "2024-2-29" },
        { "next month from 31 December", EncodeDate(2023, 12, 31), &TKitCalendar::NextMonth, "2024-1-31" },
        { "previous month from 1 January", EncodeDate(2024, 1, 1), &TKitCalendar::PrevMonth, "2023-12-1" },
        { "previous month from 31 March", EncodeDate(2023, 3, 31), &TKitCalendar::PrevMonth, "2023-2-28" },
        { "next year from 29 February", EncodeDate(2024, 2, 29), &TKitCalendar::NextYear, "2025-2-28" },
        { "previous year from 29 February", EncodeDate(2024, 2, 29), &TKitCalendar::PrevYear, "2023-2-28" },
        { "next year from 31 December", EncodeDate(2024, 12, 31), &TKitCalendar::NextYear, "2025-12-31" },
    };
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TKitCalendar calendar(nullptr);
    for (const TCase& c : cases) {
        calendar.SetCalendarDate(c.From);
        (calendar.*c.Step)();
        EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), c.To) << c.Name;
        // The date alone is not enough: the selected cell must have moved along with it and show
        // the same day.
        EXPECT_EQ(calendar.CellText(calendar.GetCol(), calendar.GetRow()), std::to_string(calendar.GetDay()))
            << c.Name;
    }
}

// Setting a single part follows other rules than stepping: a month cuts the day to fit, values out
// of range are ignored without an event, and a year in which the date does not exist raises an
// exception.
TEST(KitCalendar, SettingPartsOfTheDate)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TKitCalendar calendar(nullptr);
    int changes = 0;
    calendar.OnChange = [&](TObject*) { ++changes; };
    calendar.SetCalendarDate(EncodeDate(2024, 1, 31));
    EXPECT_EQ(changes, 1);
    // April has 30 days, so the 31st becomes the 30th. Setting a part also turns UseCurrentDate
    // off.
    calendar.SetMonth(4);
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-4-30");
    EXPECT_FALSE(calendar.GetUseCurrentDate());
    calendar.SetMonth(13);
    // April has no 31st, so this is refused as well, and the count of changes stays at 2.
    calendar.SetDay(31);
    calendar.SetDay(0);
    calendar.SetYear(0);
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-4-30");
    EXPECT_EQ(changes, 2);
    calendar.SetMonth(2);
    calendar.SetDay(29);
    // 29 February does not exist in 2023. Unlike NextYear this does not cut the day, and the old
    // date must survive the exception.
    EXPECT_THROW(calendar.SetYear(2023), EConvertError);
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-2-29");
    calendar.SetUseCurrentDate(true);
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-15");
}

// Left, right, plus and minus move by one day and cross month and year ends. Up and down move by a
// week inside the grid: 2 March lies in the first week row, so Up has no day above it and the date
// stays.
TEST(KitCalendar, KeysStepDaysAcrossMonthEndsAndTGoesToToday)
{
    struct TCase {
        TDateTime From;
        WORD Key;
        const char* To;
    };
    const TCase cases[] = {
        { EncodeDate(2024, 3, 1), VK_LEFT, "2024-2-29" },
        { EncodeDate(2024, 3, 10), VK_SUBTRACT, "2024-3-9" },
        { EncodeDate(2024, 12, 31), VK_RIGHT, "2025-1-1" },
        { EncodeDate(2024, 3, 10), VK_ADD, "2024-3-11" },
        { EncodeDate(2024, 3, 10), VK_DOWN, "2024-3-17" },
        { EncodeDate(2024, 3, 2), VK_UP, "2024-3-2" },
    };
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TKitCalendar calendar(nullptr);
    for (const TCase& c : cases) {
        calendar.SetCalendarDate(c.From);
        WORD key = c.Key;
        calendar.KeyDown(key, 0);
        EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), c.To) << c.Key;
    }
    char32_t t = U'T';
    calendar.KeyPress(t);
    // The key is passed by reference and set to 0 to mark it as handled.
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-15");
}

// Clicks go through Qt at positions taken from CellRect, a few pixels inside the cell to stay
// clear of the grid lines.
TEST(KitCalendar, ClickPicksADayAndReadOnlyRefusesIt)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TCalendarForm form;
    TKitCalendar& calendar = *form.Calendar;
    form.Show();
    // Seven columns and rows share the client area (inside the one-pixel
    // border), less six line widths.
    EXPECT_EQ(calendar.GetDefaultColWidth(), (220 - 2 - 6) / 7);
    EXPECT_EQ(calendar.GetDefaultRowHeight(), (154 - 2 - 6) / 7);
    TRect cell = calendar.CellRect(0, 4); // Monday 18 March
    QTest::mouseClick(WidgetOf(calendar), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-18");
    // A blank cell is not taken.
    cell = calendar.CellRect(0, 1);
    QTest::mouseClick(WidgetOf(calendar), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-18");
    calendar.SetReadOnly(true);
    // Column 2 of row 4 is 20 March, a valid day, so it is ReadOnly that refuses it and not a
    // blank cell.
    cell = calendar.CellRect(2, 4);
    QTest::mouseClick(WidgetOf(calendar), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(CalendarYmd(calendar.GetCalendarDate()), "2024-3-18");
    // Navigation still moves the selection of a read-only calendar.
    calendar.NextMonth();
    EXPECT_EQ(calendar.CellText(calendar.GetCol(), calendar.GetRow()), "18");
}

// A click must pick a day without moving the focus to the pop-up calendar. Its header colour
// follows the colour of the form it sits on.
TEST(KitCalendar, PopupCalendarNeverTakesTheFocus)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TCalendarForm form;
    form.Show();
    TLocCalendar& loc = *form.Loc;
    EXPECT_FALSE(loc.GetUseCurrentDate());
    EXPECT_FALSE(loc.GetTabStop());
    TRect cell = loc.CellRect(1, 2);
    QTest::mouseClick(WidgetOf(loc), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left + 2, cell.Top + 2));
    // Column 1 of row 2 is -3 + 1 + 7 = 5.
    EXPECT_EQ(CalendarYmd(loc.GetCalendarDate()), "2024-3-5");
    EXPECT_FALSE(loc.Focused());
    form.SetColor(clAqua);
    EXPECT_EQ(loc.GetFixedColor(), clAqua);
}

TEST(KitCalendar, CalendarHasAOnePixelFrameAndThePopupNone)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TCalendarForm form;
    form.Show();
    QApplication::processEvents();
    // ColorToRGB keeps red in the lowest byte, then green, then blue, while QColor takes them as
    // separate arguments in that order.
    const QColor frame = QColor::fromRgb(ColorToRGB(clWindowFrame) & 0xFF, (ColorToRGB(clWindowFrame) >> 8) & 0xFF,
        (ColorToRGB(clWindowFrame) >> 16) & 0xFF);

    TKitCalendar& calendar = *form.Calendar;
    EXPECT_TRUE(calendar.GetBorder());
    QImage shot = WidgetOf(calendar)->grab().toImage();
    // The loops below count single pixels, so a grab of another size, as on a scaled screen, has
    // to stop the test here.
    ASSERT_EQ(shot.width(), 220);
    ASSERT_EQ(shot.height(), 154);
    // Every pixel of the outermost ring is the frame; the ring inside it
    // is not (the cells and the grid's background start there).
    int ringFrame = 0;
    int ringTotal = 0;
    int innerFrame = 0;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y) {
            // The ring is the outermost line of pixels, 2 * 220 + 2 * 154 - 4 = 744 in all, and
            // inner is the line just inside it. Checking both shows that the frame is complete and
            // exactly one pixel thick.
            bool ring = x == 0 || y == 0 || x == shot.width() - 1 || y == shot.height() - 1;
            bool inner = !ring && (x == 1 || y == 1 || x == shot.width() - 2 || y == shot.height() - 2);
            bool isFrame = shot.pixelColor(x, y) == frame;
            ringTotal += ring;
            ringFrame += ring && isFrame;
            innerFrame += inner && isFrame;
        }
    EXPECT_EQ(ringFrame, ringTotal);
    EXPECT_EQ(innerFrame, 0);
    // The cells start one pixel in and end inside the frame.
    EXPECT_EQ(calendar.CellRect(0, 0).Left, 1);
    EXPECT_EQ(calendar.CellRect(0, 0).Top, 1);
    TRect last = calendar.CellRect(6, 6);
    // Right and Bottom lie just past the cell, so 219 is still allowed: the last pixel of the cell
    // would be 218, next to the frame at 219. With columns of 30 the edge comes to 1 + 7 * 30 + 6
    // = 217.
    EXPECT_LE(last.Right, 219);
    EXPECT_LE(last.Bottom, 153);

    // A click still lands on the cell drawn under the mouse.
    TRect cell = calendar.CellRect(3, 4);
    // The click hits the cell's very first pixel, so a hit test that left out the one-pixel border
    // would be off here.
    QTest::mouseClick(WidgetOf(calendar), Qt::LeftButton, Qt::NoModifier, QPoint(cell.Left, cell.Top));
    EXPECT_EQ(calendar.GetCol(), 3);
    EXPECT_EQ(calendar.GetRow(), 4);

    // The calendar of the pop-up has no border.
    TLocCalendar& loc = *form.Loc;
    EXPECT_FALSE(loc.GetBorder());
    EXPECT_EQ(loc.CellRect(0, 0).Left, 0);
    QImage locShot = WidgetOf(loc)->grab().toImage();
    EXPECT_NE(locShot.pixelColor(0, locShot.height() / 2), frame);
    EXPECT_NE(locShot.pixelColor(locShot.width() - 1, locShot.height() / 2), frame);
}

// Saves a picture of both calendars to the test's temporary folder for a person to look at; the
// body compares nothing itself. The selected day is moved off today's date, so the two can be told
// apart.
TEST(KitCalendar, CalendarsLookRight)
{
    TFakeClock clock(EncodeDate(2024, 3, 15));
    TCalendarForm form;
    form.Calendar->SetCalendarDate(EncodeDate(2024, 3, 20));
    form.Loc->SetWeekends((1 << Sat) | (1 << Sun));
    form.Show();
    QApplication::processEvents();
    GrabToPng(form, testing::TempDir() + "kit_calendars.png");
}
