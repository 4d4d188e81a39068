#pragma once

#include "platform/gui/forms.h"
#include "widgets/kit_calendar.h"

class TButton;
class TPanel;
class TKitLabel;

// The date dialog built in code: the month's title (a double click on it
// goes to today), the navigation buttons, the calendar and OK and Cancel.
// Enter is OK and Esc Cancel; Page Up and Page Down step months (with Ctrl
// years), Tab and Shift+Tab months too.
class TSelectDateDlg final : public TForm {
public:
    explicit TSelectDateDlg(TComponent* AOwner);

    // NullDate is today; a date the calendar refuses is today too.
    void SetDialogDate(TDateTime date);
    void FormKeyDown(WORD& Key, TShiftState Shift);
    void TopPanelDblClick();
    void CalendarChange();

    TKitCalendar* Calendar { nullptr };
    TKitLabel* TitleLabel { nullptr };
    TPanel* TopPanel { nullptr };
    TKitTimerSpeedButton* PrevYearBtn { nullptr };
    TKitTimerSpeedButton* PrevMonthBtn { nullptr };
    TKitTimerSpeedButton* NextMonthBtn { nullptr };
    TKitTimerSpeedButton* NextYearBtn { nullptr };
    TButton* OkButton { nullptr };
    TButton* CancelButton { nullptr };
};
