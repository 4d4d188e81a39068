/*
 * Keeps one date, FDate, and derives the whole month grid from it. A change goes through
 * SetCalendarDate or SetDateElement, then RebuildMonthGrid works out FMonthOffset and moves the
 * selected cell, and Change reports last, so a handler finds the grid already up to date.
 * Painting, clicks and cell selection all turn a cell into a day through CellText, which reads
 * that offset. The code also supplies the navigation glyphs and the variant of the calendar used
 * in a pop-up.
 */
#include "widgets/kit_calendar.h"

#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/gdi/resources.h"
#include "widgets/kit_draw_utils.h"

#include <algorithm>

namespace {

constexpr int DaysInWeek = 7;

// The time is cut off, so today compares equal to a date stored without a time and SetCalendarDate
// can skip it.
TDateTime CalendarToday() { return CutTime(Now()); }

// The glyphs as plain-text bitmaps, one digit a pixel, 1 for black.
constexpr char PrevYearPicture[] = "P1\n8 6\n"
                                   "0 0 0 1 0 0 0 1\n"
                                   "0 0 1 1 0 0 1 1\n"
                                   "0 1 1 1 0 1 1 1\n"
                                   "0 1 1 1 0 1 1 1\n"
                                   "0 0 1 1 0 0 1 1\n"
                                   "0 0 0 1 0 0 0 1\n";
constexpr char PrevMonthPicture[] = "P1\n8 6\n"
                                    "0 0 0 0 1 0 0 0\n"
                                    "0 0 0 1 1 0 0 0\n"
                                    "0 0 1 1 1 0 0 0\n"
                                    "0 0 1 1 1 0 0 0\n"
                                    "0 0 0 1 1 0 0 0\n"
                                    "0 0 0 0 1 0 0 0\n";
constexpr char NextMonthPicture[] = "P1\n8 6\n"
                                    "0 0 0 1 0 0 0 0\n"
                                    "0 0 0 1 1 0 0 0\n"
                                    "0 0 0 1 1 1 0 0\n"
                                    "0 0 0 1 1 1 0 0\n"
                                    "0 0 0 1 1 0 0 0\n"
                                    "0 0 0 1 0 0 0 0\n";
constexpr char NextYearPicture[] = "P1\n8 6\n"
                                   "1 0 0 0 1 0 0 0\n"
                                   "1 1 0 0 1 1 0 0\n"
                                   "1 1 1 0 1 1 1 0\n"
                                   "1 1 1 0 1 1 1 0\n"
                                   "1 1 0 0 1 1 0 0\n"
                                   "1 0 0 0 1 0 0 0\n";

// A name that matches none of the first three gets the next-year picture.
const char* PictureOf(const std::string& name)
{
    if (name == CalendarPrevYearGlyph)
        return PrevYearPicture;
    if (name == CalendarPrevMonthGlyph)
        return PrevMonthPicture;
    if (name == CalendarNextMonthGlyph)
        return NextMonthPicture;
    return NextYearPicture;
}

}

const char* const CalendarPrevYearGlyph = "PREV2";
const char* const CalendarPrevMonthGlyph = "PREV1";
const char* const CalendarNextMonthGlyph = "NEXT1";
const char* const CalendarNextYearGlyph = "NEXT2";

// The lookup comes first, so a picture the program brought is not replaced, and one registered by
// an earlier call is found again. The result is never null: if no bitmap can be made, an empty one
// is returned.
std::unique_ptr<TBitmap> LoadCalendarGlyph(const std::string& name)
{
    if (!FindResource(MainInstance, rkBitmap, name))
        RegisterResource(MainInstance, rkBitmap, name, TPictureResource { PictureOf(name), {} });
    std::unique_ptr<TBitmap> glyph = MakeBitmap(name);
    return glyph ? std::move(glyph) : std::make_unique<TBitmap>();
}

// Without a "|", find returns npos and the whole hint is kept; "Next|Goes to the next month" gives
// "Next".
std::string ShortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }

TKitCalendar::TKitCalendar(TComponent* AOwner)
    : TCustomGrid(AOwner)
{
    SetFixedCols(0);
    SetColCount(DaysInWeek);
    // One header row plus six week rows happens to equal the seven days of a week. Six weeks are
    // enough: with the lowest offset, -5, day 31 falls in row 6.
    SetRowCount(DaysInWeek);
    SetFixedRows(1);
    SetOptions((GetOptions() & ~static_cast<unsigned>(goRangeSelect)) | goDrawFocusSelected);
    SetBorder(true);
    FDate = CalendarToday();
    RefreshCalendar();
}

// Unlike SetDateElement, this leaves FUseCurrentDate as it is. An equal value, time of day
// included, causes neither a redraw nor an OnChange.
void TKitCalendar::SetCalendarDate(TDateTime value)
{
    if (value == FDate)
        return;
    FDate = value;
    RefreshCalendar();
    Change();
}

void TKitCalendar::SetStartOfWeek(TDayOfWeekName value)
{
    if (value == FStartOfWeek)
        return;
    FStartOfWeek = value;
    RefreshCalendar();
}

void TKitCalendar::SetUseCurrentDate(bool value)
{
    if (value == FUseCurrentDate)
        return;
    FUseCurrentDate = value;
    if (value)
        SetCalendarDate(CalendarToday());
}

void TKitCalendar::SetWeekends(TDaysOfWeek value)
{
    if (value == FWeekends)
        return;
    FWeekends = value;
    RefreshCalendar();
}

void TKitCalendar::SetWeekendColor(TColor value)
{
    if (value == FWeekendColor)
        return;
    FWeekendColor = value;
    Invalidate();
}

int TKitCalendar::GetDateElement(int index) const
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(FDate, year, month, day);
    switch (index) {
    case 1: return year;
    case 2: return month;
    case 3: return day;
    default: return -1;
    }
}

// Changes one part of the date and keeps the time of day. An accepted change also ends
// UseCurrentDate, since the date is now a chosen one.
void TKitCalendar::SetDateElement(int index, int value)
{
    if (value < 1)
        return;
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(FDate, year, month, day);
    switch (index) {
    case 1:
        if (value == year)
            return;
        year = value;
        break;
    case 2:
        if (value > 12 || value == month)
            return;
        month = value;
        // The day is cut before encoding: 31 January set to month 4 becomes 30 April instead of
        // raising.
        day = std::min(day, DaysPerMonth(year, month));
        break;
    case 3:
        if (value > DaysThisMonth() || value == day)
            return;
        day = value;
        break;
    default:
        return;
    }
    // Raises for a day the new year lacks, before anything changed.
    FDate = EncodeDate(year, month, day) + TimeOf(FDate);
    FUseCurrentDate = false;
    // A day change repaints at once; a month or year change only invalidates.
    RebuildMonthGrid(index == 3);
    Change();
}

// Steps from the edge of the month, so one day more or less lands in the neighbouring month and
// crosses a year end by itself. This holds for steps of -1 and 1, the two values passed. From 31
// March 2023 with -1, the edge is 1 March, the day before is 28 February, and the day is cut from
// 31 to 28.
void TKitCalendar::ChangeMonth(int step)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(FDate, year, month, day);
    TDateTime edge = step <= 0 ? EncodeDate(year, month, 1) : EncodeDate(year, month, DaysPerMonth(year, month));
    int newYear = 0;
    int newMonth = 0;
    int newDay = 0;
    DecodeDate(edge + step, newYear, newMonth, newDay);
    day = std::min(day, DaysPerMonth(newYear, newMonth));
    SetCalendarDate(EncodeDate(newYear, newMonth, day) + TimeOf(FDate));
}

void TKitCalendar::PrevYear()
{
    // SetYear would raise for 29 February in a year without one, so the day is moved first. In
    // that case OnChange fires twice, once for the day and once for the year.
    if (IsLeapYear(GetYear()) && GetMonth() == 2 && GetDay() == 29)
        SetDay(28);
    SetYear(GetYear() - 1);
}

void TKitCalendar::NextYear()
{
    if (IsLeapYear(GetYear()) && GetMonth() == 2 && GetDay() == 29)
        SetDay(28);
    SetYear(GetYear() + 1);
}

int TKitCalendar::DaysThisMonth() const { return DaysPerMonth(GetYear(), GetMonth()); }

// Row 0 gives day names, rotated so that column 0 is FStartOfWeek. Below it, cells before day 1 or
// after the month's end give an empty string, which the other methods take as "no day here". With
// FMonthOffset -1, column 2 of row 3 is -1 + 2 + 14 = 15.
std::string TKitCalendar::CellText(int col, int row) const
{
    if (row == 0)
        return FormatSettings().ShortDayNames[static_cast<size_t>((col + FStartOfWeek) % DaysInWeek)];
    int day = FMonthOffset + col + (row - 1) * DaysInWeek;
    if (day < 1 || day > DaysThisMonth())
        return {};
    return std::to_string(day);
}

// FWeekends holds one bit per weekday, numbered like FStartOfWeek. With FStartOfWeek 1, column 6
// tests bit (6 + 1) % 7 = 0. The row is ignored, so header cells count as weekend too.
bool TKitCalendar::IsWeekend(int col, int) const
{
    return (FWeekends & (1u << ((col + FStartOfWeek) % DaysInWeek))) != 0;
}

void TKitCalendar::RebuildMonthGrid(bool redraw)
{
    // The flag lets SelectCell accept the move below even when the calendar is read-only.
    FUpdating = true;
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(FDate, year, month, day);
    int first = DecodeDateTime(EncodeDate(year, month, 1)).DayOfWeek;
    // k is one more than the column of the 1st, modulo 7, so 0 stands for the last column. For k =
    // 3 the offset is -1 and column 2 shows day 1; for k = 0 it is -5 and column 6 shows day 1.
    int k = (first - FStartOfWeek + DaysInWeek) % DaysInWeek;
    FMonthOffset = k == 0 ? -5 : 2 - k;
    // The inverse of the formula in CellText: day 15 with offset -1 gives cell 16, which is column
    // 2, row 3.
    int cell = day - FMonthOffset;
    MoveTo(cell % DaysInWeek, cell / DaysInWeek + 1);
    FUpdating = false;
    if (redraw)
        Repaint();
    else
        Invalidate();
}

bool TKitCalendar::SelectCell(int col, int row)
{
    if (FReadOnly && !FUpdating)
        return false;
    return !CellText(col, row).empty();
}

// Clicking the day already selected ends in SetDay with an equal value, which does nothing. In a
// read-only calendar the cell does not move, so a click changes nothing there either.
void TKitCalendar::Click()
{
    TCustomGrid::Click();
    std::string text = CellText(GetCol(), GetRow());
    if (!text.empty())
        SetDay(std::stoi(text));
}

// Within the month only the day is set; at either end the whole date moves by one, which carries
// it into the next or previous month. Key is cleared so the grid does not move the cell a second
// time. Keys pressed with a modifier go to the grid.
void TKitCalendar::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Shift == 0) {
        if (Key == VK_LEFT || Key == VK_SUBTRACT) {
            if (GetDay() > 1)
                SetDay(GetDay() - 1);
            else
                SetCalendarDate(FDate - 1);
            Key = 0;
            return;
        }
        if (Key == VK_RIGHT || Key == VK_ADD) {
            if (GetDay() < DaysThisMonth())
                SetDay(GetDay() + 1);
            else
                SetCalendarDate(FDate + 1);
            Key = 0;
            return;
        }
    }
    TCustomGrid::KeyDown(Key, Shift);
}

void TKitCalendar::KeyPress(char32_t& Key)
{
    if (Key == U't' || Key == U'T') {
        SetCalendarDate(CalendarToday());
        Key = 0;
        return;
    }
    TCustomGrid::KeyPress(Key);
}

void TKitCalendar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKitCalendar::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    TCanvas& canvas = GetCanvas();
    if (IsWeekend(col, row) && !(state & gdSelected))
        canvas.GetFont().SetColor(FWeekendColor);
    TRect r = rect;
    // A clear brush keeps the text from painting over the cell's background; solid is put back for
    // whatever is drawn next.
    canvas.GetBrush().SetStyle(bsClear);
    canvas.DrawText(CellText(col, row), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas.GetBrush().SetStyle(bsSolid);
}

void TKitCalendar::SizeChanged()
{
    // The cells share what the border leaves.
    int width = GetWidth() - 2 * BorderWidth();
    int height = GetHeight() - 2 * BorderWidth();
    // Seven columns or rows have six lines between them. An inner width of 160 with one-pixel
    // vertical lines gives (160 - 6) / 7 = 22 per column; the pixels left over by the division
    // stay unused.
    int lines = 6 * GetGridLineWidth();
    bool vertical = (GetOptions() & (goVertLine | goFixedVertLine)) != 0;
    SetDefaultColWidth((vertical ? width - lines : width) / DaysInWeek);
    SetDefaultRowHeight((height - lines) / DaysInWeek);
    TCustomGrid::SizeChanged();
}

TLocCalendar::TLocCalendar(TComponent* AOwner)
    : TKitCalendar(AOwner)
{
    SetTakesFocus(false);
    SetTabStop(false);
    SetBorder(false);
    SetParentColor(true);
    SetFixedColor(GetColor());
    SetUseCurrentDate(false);
    SetCalendarDate(CalendarToday());
    // Replaces the whole option set of the base constructor, leaving only the line under the
    // header. Without vertical lines, SizeChanged gives their space to the columns.
    SetOptions(goFixedHorzLine);
}

// The header row uses the fixed colour, so it has to follow each colour change to blend in with
// the rest.
void TLocCalendar::ColorChanged()
{
    TKitCalendar::ColorChanged();
    SetFixedColor(GetColor());
}

void TLocCalendar::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    TKitCalendar::DrawCell(col, row, rect, state);
    std::string text = CellText(col, row);
    // Header cells must leave here, since std::stoi below would throw on a day name.
    if (row == 0 || text.empty())
        return;
    int year = 0;
    int month = 0;
    int day = 0;
    // Today is read at each drawing, so the frame moves to the new day with the first repaint
    // after midnight.
    DecodeDate(CalendarToday(), year, month, day);
    if (year != GetYear() || month != GetMonth() || std::stoi(text) != day)
        return;
    TRect frame = rect;
    Frame3D(GetCanvas(), frame, clBtnShadow, clBtnHighlight, 1);
}

TKitTimerSpeedButton::TKitTimerSpeedButton(TComponent* AOwner)
    : TKitSpeedButton(AOwner)
{
    SetAllowTimer(true);
    SetStyle(bsWin31);
}
