/*
 * Shows one time zone as a grid: a row per interval with start and end pickers, and a check box
 * for each week day and holiday type. The constructor lays the grid out from the constants below.
 * LoadFromItem copies the bound item into the controls, and ApplyToItem writes back only the
 * values that differ and marks the item modified. Index k means the same interval in every control
 * array and in the item's getters and setters, so rows and stored intervals must keep the same
 * order.
 */
#include "app/time_zone_frame.h"

#include "forms/form_translate.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/gui/make_control.h"

namespace {

constexpr int ZoneFrameWidth = 600;
constexpr int ZoneSelectHeight = 120;
constexpr int FirstRowTop = 26;
constexpr int ZoneRowHeight = 23;
constexpr int BeginLeft = 166;
constexpr int PickerWidth = 70;
constexpr int DayLeft = 344;
constexpr int ZoneColumnWidth = 25;
// 344 + 7 * 25 + 7 = 526. Two holiday columns of 36 then end at 598, just inside the frame's width
// of 600.
constexpr int HolidayLeft = DayLeft + TfrmTZ::Days * ZoneColumnWidth + 7;
constexpr int HolidayWidth = 36;

constexpr char IntervalFormat[] = "Временной интервал %d:   с";

// These names do not follow from the interval's index, so they are listed; position k belongs to
// interval k, here and in ToLabels.
const char* const IntervalLabels[TimeZoneIntervals] = { "Label3", "Label12", "Label14", "Label16" };
const char* const ToLabels[TimeZoneIntervals] = { "Label1", "Label13", "Label15", "Label17" };
const char* const DayLabels[TfrmTZ::Days] = { "Label2", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9" };
const char* const DayNames[TfrmTZ::Days] = { "Пн.", "Вт.", "Ср.", "Чт.", "Пт.", "Сб.", "Вс." };
const char* const HolidayLabels[TfrmTZ::HolidayTypes] = { "Label10", "Label11" };
const char* const HolidayNames[TfrmTZ::HolidayTypes] = { "Тип 1", "Тип 2" };

std::string IntervalCaption(const std::string& format, int number)
{
    return FormatChecked(format, IntervalFormat, { int64_t(number) });
}

// The time of day a stored hour and minute stand for.
TDateTime StoredTime(uint8_t hour, uint8_t minute)
{
    TDateTime t = 0;
    // Bytes that form no valid time, such as hour 25, give 0, which is midnight.
    return TryEncodeTime(hour, minute, 0, 0, t) ? t : 0;
}

// The text follows the user's long time format. ApplyToItem compares such texts, so that format
// decides which differences between two times count.
std::string ZoneTimeText(TDateTime t) { return FormatDateTime(FormatSettings().LongTimeFormat, t); }

}

TfrmTZ::TfrmTZ(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmTZ", ZoneFrameWidth, ZoneSelectHeight)
{
    lCaption = AddLabel(this, "lCaption", "Номер временной зоны:", 8, 6);
    lCaption->GetFont().SetStyle(fsBold);
    for (int d = 0; d < Days; ++d)
        lDay[d] = AddLabel(this, DayLabels[d], DayNames[d], DayLeft + d * ZoneColumnWidth, 6);
    for (int t = 0; t < HolidayTypes; ++t)
        lHoliday[t] = AddLabel(this, HolidayLabels[t], HolidayNames[t], HolidayLeft + t * HolidayWidth, 6);

    for (int k = 0; k < TimeZoneIntervals; ++k) {
        // The rows start at 26, 49, 72 and 95; the last one ends at 118, inside the frame's height
        // of 120.
        int top = FirstRowTop + k * ZoneRowHeight;
        std::string n = std::to_string(k + 1);
        lInterval[k] = AddLabel(this, IntervalLabels[k], IntervalCaption(IntervalFormat, k + 1), 8, top + 3);
        auto picker = [&](const std::string& name, int left) {
            auto* p = MakeControl<TDateTimePicker>(this, this, name);
            p->SetKind(dtkTime);
            p->SetBounds(left, top, PickerWidth, 21);
            p->OnChange = [this](TObject* s) { Change(s); };
            p->OnClick = [this](TObject* s) { SelectClick(s); };
            return p;
        };
        // Only the names count from 1: index 0 gives dt1b and dt1e, and its first day box is
        // cb1_1.
        dtBegin[k] = picker("dt" + n + "b", BeginLeft);
        lTo[k] = AddLabel(this, ToLabels[k], "по", BeginLeft + PickerWidth + 6, top + 3);
        dtEnd[k] = picker("dt" + n + "e", BeginLeft + PickerWidth + 26);
        for (int d = 0; d < Days; ++d) {
            std::string name = "cb" + n + "_" + std::to_string(d + 1);
            cbDay[k][d] = AddCheckBox(this, name.c_str(), "", DayLeft + d * ZoneColumnWidth + 2, top + 2, 17);
        }
        for (int t = 0; t < HolidayTypes; ++t) {
            std::string name = "cb" + n + "_" + std::to_string(Days + t + 1);
            cbHoliday[k][t] = AddCheckBox(this, name.c_str(), "", HolidayLeft + t * HolidayWidth + 8, top + 2, 17);
        }
    }

    // Attached after the grid is complete, because the handler writes to every interval, day and
    // holiday label.
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    FinishCreate();
}

// Reads through FItem without a test, so an item must be bound before this is called.
void TfrmTZ::LoadFromItem()
{
    for (int k = 0; k < TimeZoneIntervals; ++k) {
        dtBegin[k]->SetTime(StoredTime(FItem->GetStartH(k), FItem->GetStartM(k)));
        dtEnd[k]->SetTime(StoredTime(FItem->GetFinishH(k), FItem->GetFinishM(k)));
        for (int d = 0; d < Days; ++d)
            cbDay[k][d]->SetChecked(FItem->GetWeekDay(k, d));
        for (int t = 0; t < HolidayTypes; ++t)
            cbHoliday[k][t]->SetChecked(FItem->GetHolidayDay(k, t));
    }
}

// FModified is set along with a change and never cleared here, so a frame the user left alone does
// not mark its item, and an earlier mark stays.
void TfrmTZ::ApplyToItem()
{
    TTZCacheItem& z = *FItem;
    // Times are compared as the user sees them: a picker holding seconds
    // differs from a stored whole minute and is stored again.
    auto applyTime = [&](TDateTimePicker& picker, uint8_t hour, uint8_t minute, auto setHour, auto setMinute, int k) {
        TDateTime shown = picker.GetTime();
        // A stored hour of 25 was loaded as 00:00. It also compares as 00:00 here, so the stored
        // bytes stay as they are while the picker is left alone.
        if (ZoneTimeText(StoredTime(hour, minute)) == ZoneTimeText(shown))
            return;
        // The item holds only hours and minutes: 08:30:15 is written as 8 and 30. Both are written
        // even when only one of them changed.
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(shown, h, m, s, ms);
        (z.*setHour)(k, static_cast<uint8_t>(h));
        (z.*setMinute)(k, static_cast<uint8_t>(m));
        z.FModified = 1;
    };
    for (int k = 0; k < TimeZoneIntervals; ++k) {
        // The member pointers let one lambda serve both ends of an interval. The stored hour and
        // minute are passed by value, so the comparison uses what was there before the setters
        // run.
        applyTime(*dtBegin[k], z.GetStartH(k), z.GetStartM(k), &TTZCacheItem::SetStartH, &TTZCacheItem::SetStartM, k);
        applyTime(*dtEnd[k], z.GetFinishH(k), z.GetFinishM(k), &TTZCacheItem::SetFinishH, &TTZCacheItem::SetFinishM, k);
        for (int d = 0; d < Days; ++d) {
            if (cbDay[k][d]->GetChecked() != z.GetWeekDay(k, d)) {
                z.SetWeekDay(k, d, cbDay[k][d]->GetChecked());
                z.FModified = 1;
            }
        }
        for (int t = 0; t < HolidayTypes; ++t) {
            if (cbHoliday[k][t]->GetChecked() != z.GetHolidayDay(k, t)) {
                z.SetHolidayDay(k, t, cbHoliday[k][t]->GetChecked());
                z.FModified = 1;
            }
        }
    }
}

// The zone caption is left out, because it carries the zone's number and the page sets it.
void TfrmTZ::frmTranslateTranslate(TObject*)
{
    // Fetched once and filled in for each row, so a translated format needs the same %d place for
    // the numbers 1 to 4.
    std::string format = frmTranslate->GetText(2, IntervalFormat);
    std::string to = frmTranslate->GetText(3, "по");
    for (int k = 0; k < TimeZoneIntervals; ++k) {
        lInterval[k]->SetCaption(IntervalCaption(format, k + 1));
        lTo[k]->SetCaption(to);
    }
    // The days are looked up by text keys, dw1 to dw7, while the holiday headings use the numbers
    // 4 and 5.
    for (int d = 0; d < Days; ++d)
        lDay[d]->SetCaption(frmTranslate->GetText("dw" + std::to_string(d + 1), DayNames[d]));
    lHoliday[0]->SetCaption(frmTranslate->GetText(4, HolidayNames[0]));
    lHoliday[1]->SetCaption(frmTranslate->GetText(5, HolidayNames[1]));
}
