#pragma once

#include "forms/item_frame.h"
#include "config/holiday_item.h"

// One holiday of the holidays page, on one line: enabled, its date, whether
// it recurs every year and its type. Date, recurrence and type show only
// while the holiday is enabled.
class TfrmHoliday final : public TItemFrameOf<THolidaysCacheItem> {
public:
    explicit TfrmHoliday(TComponent* AOwner);

    void LoadFromItem() override;
    void ApplyToItem() override;

    // Shows or hides the date, recurrence and type by cbActive; a change
    // unless Sender is null.
    void cbActiveClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    TCheckBox* cbActive { nullptr };
    TDateTimePicker* dtDate { nullptr };
    TComboBox* cbOnce { nullptr };
    TComboBox* cbType { nullptr };
};
