#pragma once

#include "platform/gui/custom_grid.h"
#include "widgets/kit_date_util.h"
#include "widgets/kit_speed_button.h"

#include <string>

// A month on one page: a header row with the short day names and six week
// rows, the week starting on StartOfWeek, weekend columns in WeekendColor.
// The selected cell is the day of CalendarDate; a click or the keys move
// it, the navigation moves by months and years. With UseCurrentDate the
// calendar shows today. A one-pixel window-frame border surrounds it.
class TKitCalendar : public TCustomGrid {
public:
    explicit TKitCalendar(TComponent* AOwner);

    TDateTime GetCalendarDate() const { return FDate; }
    void SetCalendarDate(TDateTime value);
    // The day number in the first column of the first week row: 1 or less.
    int GetMonthOffset() const { return FMonthOffset; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TDayOfWeekName GetStartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName value);
    bool GetUseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool value);
    TDaysOfWeek GetWeekends() const { return FWeekends; }
    void SetWeekends(TDaysOfWeek value);
    TColor GetWeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(TColor value);
    bool GetUpdating() const { return FUpdating; }

    // 1 year, 2 month, 3 day; any other index reads -1. Values below 1 are
    // ignored; a month outside 1..12 or a day past the month's end too. An
    // impossible date (29 February of another year) raises EConvertError.
    int GetDateElement(int index) const;
    void SetDateElement(int index, int value);
    int GetYear() const { return GetDateElement(1); }
    void SetYear(int value) { SetDateElement(1, value); }
    int GetMonth() const { return GetDateElement(2); }
    void SetMonth(int value) { SetDateElement(2, value); }
    int GetDay() const { return GetDateElement(3); }
    void SetDay(int value) { SetDateElement(3, value); }

    // The day number is kept, cut to the new month's length; 29 February
    // becomes 28 before a year step.
    void PrevMonth() { ChangeMonth(-1); }
    void NextMonth() { ChangeMonth(1); }
    void PrevYear();
    void NextYear();

    std::string CellText(int col, int row) const;
    int DaysThisMonth() const;
    bool IsWeekend(int col, int row) const;
    virtual void RefreshCalendar() { RebuildMonthGrid(false); }

    void Click() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    bool SelectCell(int col, int row) override;
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    // Seven columns and rows share the client area.
    void SizeChanged() override;
    void RebuildMonthGrid(bool redraw);

private:
    void ChangeMonth(int step);

    TDateTime FDate { 0 };
    int FMonthOffset { 1 };
    bool FReadOnly { false };
    TDayOfWeekName FStartOfWeek { Mon };
    bool FUpdating { false };
    bool FUseCurrentDate { true };
    TDaysOfWeek FWeekends { 1 << Sun };
    TColor FWeekendColor { clRed };
};

// The calendar inside the pop-up: no border, the parent's colour, today
// framed, and it never takes the focus (the edit keeps it and passes the
// keys on).
class TLocCalendar final : public TKitCalendar {
public:
    explicit TLocCalendar(TComponent* AOwner);

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    void ColorChanged() override;
};

// A navigation button that repeats while held.
class TKitTimerSpeedButton final : public TKitSpeedButton {
public:
    explicit TKitTimerSpeedButton(TComponent* AOwner);
};

// The calendar's navigation glyphs, 8 × 6, black on white (white is
// see-through): previous year, previous month, next month, next year.
extern const char* const CalendarPrevYearGlyph;  // "PREV2"
extern const char* const CalendarPrevMonthGlyph; // "PREV1"
extern const char* const CalendarNextMonthGlyph; // "NEXT1"
extern const char* const CalendarNextYearGlyph;  // "NEXT2"
// The glyph entered among the program's pictures under name (one of the
// four above), drawn by the kit unless the program brought its own.
std::unique_ptr<TBitmap> LoadCalendarGlyph(const std::string& name);

// What a tool tip shows of a hint "short|long": the part before "|".
std::string ShortHint(const std::string& hint);
