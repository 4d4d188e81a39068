#pragma once

#include "forms/item_frame.h"
#include "config/time_zone_item.h"

// One time zone of the time-zones page: for each of its four intervals the
// start and end times, the week days and the two holiday types.
class TfrmTZ final : public TItemFrameOf<TTZCacheItem> {
public:
    static constexpr int Days = 7;
    static constexpr int HolidayTypes = 2;

    explicit TfrmTZ(TComponent* AOwner);

    void LoadFromItem() override;
    void ApplyToItem() override;

    void frmTranslateTranslate(TObject* Sender);

    TLabel* lCaption { nullptr };
    // Interval k (0..3): the label before its start (Label3, Label12,
    // Label14, Label16), its start picker dt<k+1>b, the "to" label (Label1,
    // Label13, Label15, Label17) and its end picker dt<k+1>e.
    TLabel* lInterval[TimeZoneIntervals] {};
    TDateTimePicker* dtBegin[TimeZoneIntervals] {};
    TLabel* lTo[TimeZoneIntervals] {};
    TDateTimePicker* dtEnd[TimeZoneIntervals] {};
    // cb<k+1>_<d+1>: Monday .. Sunday.
    TCheckBox* cbDay[TimeZoneIntervals][Days] {};
    // cb<k+1>_8, cb<k+1>_9: holiday types 1 and 2.
    TCheckBox* cbHoliday[TimeZoneIntervals][HolidayTypes] {};
    // Column headings: Label2, Label4 .. Label9 for the days, Label10 and
    // Label11 for the holiday types.
    TLabel* lDay[Days] {};
    TLabel* lHoliday[HolidayTypes] {};
};
