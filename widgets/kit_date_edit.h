#pragma once

#include "platform/core/string_list.h"
#include "widgets/kit_calendar.h"
#include "widgets/kit_combo_edit.h"
#include "widgets/kit_date_util.h"

#include <functional>
#include <memory>
#include <string>

class TPanel;
class TKitLabel;

enum TCalendarStyle { csPopup, csDialog };
enum TYearDigits { dyDefault, dyFour, dyTwo };
// May change the picked date, or refuse it by clearing Action.
using TExecDateDialog = std::function<void(TObject* Sender, TDateTime& ADate, bool& Action)>;

// The pop-up calendar's size (width, height); it is never made smaller
// than 180 × 120.
extern TPoint PopupCalendarSize;

// The texts of the date edit and its calendars.
extern const char* const SDateDlgTitle;  // "Выбор даты"
extern const char* const SPrevYear;      // "Предыдущий год|"
extern const char* const SPrevMonth;     // "Предыдущий месяц|"
extern const char* const SNextMonth;     // "Следующий месяц|"
extern const char* const SNextYear;      // "Следующий год|"

TDateTime DateOrDefault(TDateTime date, TDateTime defaultDate);

// The month calendar that drops from a date edit: a title with the month
// and year (a double click on it goes to today), four navigation buttons
// and the calendar, which never takes the focus; the edit passes it the
// keys. A left click on a day picks it. Its value travels as a date in
// the short date format; "" (or a text of separators and blanks) is today.
class TPopupCalendar final : public TPopupWindow {
public:
    explicit TPopupCalendar(TComponent* AOwner);

    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
    // Page Up and Page Down step months, with Ctrl years; other keys go to
    // the calendar.
    void KeyDown(WORD& Key, TShiftState Shift);
    void KeyPress(char32_t& Key);

    TLocCalendar* GetCalendar() const { return FCalendar; }
    TKitLabel* GetTitleLabel() const { return FTitleLabel; }
    TKitTimerSpeedButton* GetPrevYearButton() const { return FPrevYearButton; }
    TKitTimerSpeedButton* GetPrevMonthButton() const { return FPrevMonthButton; }
    TKitTimerSpeedButton* GetNextMonthButton() const { return FNextMonthButton; }
    TKitTimerSpeedButton* GetNextYearButton() const { return FNextYearButton; }

protected:
    void Paint() override;

private:
    void UpdateTitle();
    void CalendarMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    TPanel* FBackPanel { nullptr };
    TPanel* FTopPanel { nullptr };
    TLocCalendar* FCalendar { nullptr };
    TKitLabel* FTitleLabel { nullptr };
    TKitTimerSpeedButton* FPrevYearButton { nullptr };
    TKitTimerSpeedButton* FPrevMonthButton { nullptr };
    TKitTimerSpeedButton* FNextMonthButton { nullptr };
    TKitTimerSpeedButton* FNextYearButton { nullptr };
};

TPopupCalendar* CreatePopupCalendar(TComponent* AOwner);
// Week settings and up to four non-empty hints (previous year, previous
// month, next month, next year) for a pop-up calendar.
void SetupPopupCalendar(TPopupWindow* popup, TDayOfWeekName startOfWeek, TDaysOfWeek weekends, TColor weekendColor,
    const TStrings* hints);

// A masked edit for dates: its mask and display format follow the date
// order of the format table (and change with it), its button drops a month
// calendar (csPopup) or opens the date dialog (csDialog). Typed "t" is
// today, numeric + and − step a day. An unreadable text reads as no date
// (or today with DefaultToday); only CheckValidDate refuses it, keeping
// what was typed.
class TCustomDateEdit : public TCustomComboEdit {
public:
    explicit TCustomDateEdit(TComponent* AOwner);
    ~TCustomDateEdit() override;

    TDateTime GetDate() const;
    void SetDate(TDateTime value);
    // Raises EConvertError "''text'' is not a valid date" for a typed text
    // that is no date, after taking the focus back; the text stays.
    void CheckValidDate();
    std::string GetDateFormat() const { return FDateFormat; }
    std::string GetDateMask() const;
    bool FourDigitYear() const;
    // Something other than blanks and separators was typed.
    bool TextStored() const;
    void UpdateFormat();
    virtual void UpdateMask();
    void UpdatePopup();
    // The format table was replaced: the mask follows its date order.
    void FormatSettingsChange();
    // The date, then the text selected.
    virtual void ApplyDate(TDateTime value);

    std::string GetDialogTitle() const { return FDialogTitle; }
    void SetDialogTitle(const std::string& value) { FDialogTitle = value; }
    bool GetDefaultToday() const { return FDefaultToday; }
    void SetDefaultToday(bool value) { FDefaultToday = value; }
    TColor GetPopupColor() const;
    void SetPopupColor(TColor value);
    bool GetCheckOnExit() const { return FCheckOnExit; }
    void SetCheckOnExit(bool value) { FCheckOnExit = value; }
    char GetBlanksChar() const { return FBlanksChar; }
    // Characters below a blank become a blank.
    void SetBlanksChar(char value);
    const TStringList& GetCalendarHints() const { return FCalendarHints; }
    // At most the first four lines are kept.
    void SetCalendarHints(const TStrings& value);
    TDayOfWeekName GetStartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName value);
    TDaysOfWeek GetWeekends() const { return FWeekends; }
    void SetWeekends(TDaysOfWeek value);
    TColor GetWeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(TColor value);
    TYearDigits GetYearDigits() const { return FYearDigits; }
    void SetYearDigits(TYearDigits value);
    TCalendarStyle GetCalendarStyle() const { return GetPopup() ? csPopup : csDialog; }
    void SetCalendarStyle(TCalendarStyle value);
    TPopupCalendar* GetPopupCalendar() const { return FPopupCalendar; }

    void KeyDown(WORD& Key, TShiftState Shift) override;
    // With the focus and direct input, each notch moves the date a day on
    // or back, as the + and - keys do.
    bool MouseWheel(TShiftState Shift, int Notches) override;
    void KeyPress(char32_t& Key) override;
    void ButtonClick() override;
    void DoExit() override;

    TExecDateDialog OnAcceptDate;

protected:
    const TBitmap* GetDefaultBitmap() const override;
    bool AcceptPopup(std::string& value) override;
    void AcceptValue(const std::string& value) override;
    void SetPopupValue(const std::string& value) override;
    void Change() override;

private:
    TDateTime DefaultDate() const;

    std::string FDialogTitle;
    bool FDefaultToday { false };
    int FFormatListener { 0 };
    TColor FPopupColor { clBtnFace };
    bool FCheckOnExit { false };
    char FBlanksChar { ' ' };
    TStringList FCalendarHints;
    TDayOfWeekName FStartOfWeek { Mon };
    TDaysOfWeek FWeekends { 1 << Sun };
    TColor FWeekendColor { clRed };
    TYearDigits FYearDigits { dyDefault };
    std::string FDateFormat;
    bool FFormatting { false };
    TPopupCalendar* FPopupCalendar { nullptr };
};

class TDateEdit final : public TCustomDateEdit {
public:
    explicit TDateEdit(TComponent* AOwner);
};

// The modal date dialog: a calendar under a title with the month and year,
// the navigation buttons, OK and Cancel. Enter is OK, Esc Cancel; Page Up
// and Page Down (and Tab, Shift+Tab) step months, with Ctrl years.
// True and date the picked day on OK; NullDate opens it on today.
bool SelectDate(TDateTime& date, const std::string& caption, TDayOfWeekName startOfWeek, TDaysOfWeek weekends,
    TColor weekendColor, const TStrings* hints);
// The same for a text in the short date format (empty or unreadable:
// today).
bool SelectDateStr(std::string& text, const std::string& caption, TDayOfWeekName startOfWeek, TDaysOfWeek weekends,
    TColor weekendColor, const TStrings* hints);
// The dialog without border icons, placed under control (above it when it
// does not fit below).
bool PopupDate(TDateTime& date, TWinControl* control);

// Every date edit on the screen's forms takes the format table's order
// anew.
void DateFormatChanged();
