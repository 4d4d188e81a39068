/*
 * Edits one holiday through a check box, a date picker and two lists. LoadFromItem copies the
 * bound item into the controls, and ApplyToItem writes back the values that differ, setting
 * FModified when it does. Both dereference FItem, so an item must be bound before either runs.
 */
#include "app/holiday_frame.h"

#include "forms/form_translate.h"
#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/gui/make_control.h"

namespace {

constexpr int FrameWidth = 600;
constexpr int SelectHeight = 27;

std::string HolidayDateText(TDateTime t) { return FormatDateTime(FormatSettings().ShortDateFormat, t); }

}

TfrmHoliday::TfrmHoliday(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmHoliday", FrameWidth, SelectHeight)
{
    cbActive = AddCheckBox(this, "cbActive", "Праздник разрешен", 8, 6, 160);
    cbActive->OnClick = [this](TObject* s) { cbActiveClick(s); };
    dtDate = MakeControl<TDateTimePicker>(this, this, "dtDate");
    dtDate->SetKind(dtkDate);
    dtDate->SetBounds(176, 4, 110, 21);
    dtDate->OnChange = [this](TObject* s) { Change(s); };
    dtDate->OnClick = [this](TObject* s) { SelectClick(s); };
    dtDate->OnDropDown = [this](TObject* s) { SelectClick(s); };
    cbOnce = AddComboBox(this, "cbOnce", { "Ежегодный", "Однократный" }, 296, 4, 130);
    cbType = AddComboBox(this, "cbType", { "Тип 1", "Тип 2" }, 436, 4, 90);

    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    FinishCreate();
}

void TfrmHoliday::cbActiveClick(TObject* Sender)
{
    bool shown = cbActive->GetChecked();
    dtDate->SetVisible(shown);
    cbOnce->SetVisible(shown);
    cbType->SetVisible(shown);
    if (Sender)
        Change(Sender);
}

void TfrmHoliday::LoadFromItem()
{
    cbActive->SetChecked(FItem->GetActive());
    cbOnce->SetItemIndex(FItem->GetOnce() ? 1 : 0);
    cbType->SetItemIndex(FItem->GetHolidayType() ? 1 : 0);
    // A date whose day part is zero counts as not set, and the current day is shown instead. Its
    // text then differs from the stored one, so ApplyToItem stores the day shown.
    dtDate->SetDateTime(DateOf(FItem->FDate) != 0 ? FItem->FDate : Now());
    // Null brings the visibility into step with the loaded check box without reporting a change.
    cbActiveClick(nullptr);
}

void TfrmHoliday::ApplyToItem()
{
    THolidaysCacheItem& h = *FItem;
    // Getter and setter come as member pointers, so the three flags share one rule: an equal value
    // is left alone and does not mark the item modified.
    auto apply = [&](bool value, bool (THolidaysCacheItem::*get)() const, void (THolidaysCacheItem::*set)(bool)) {
        if ((h.*get)() == value)
            return;
        (h.*set)(value);
        h.FModified = 1;
    };
    apply(cbActive->GetChecked(), &THolidaysCacheItem::GetActive, &THolidaysCacheItem::SetActive);
    // A list showing nothing leaves its flag as stored.
    if (cbOnce->GetItemIndex() >= 0)
        apply(cbOnce->GetItemIndex() != 0, &THolidaysCacheItem::GetOnce, &THolidaysCacheItem::SetOnce);
    if (cbType->GetItemIndex() >= 0)
        apply(cbType->GetItemIndex() != 0, &THolidaysCacheItem::GetHolidayType, &THolidaysCacheItem::SetHolidayType);
    // Compared as short date text, so with a format that shows no time, a different time of day on
    // the same date is no change.
    if (HolidayDateText(h.FDate) != HolidayDateText(dtDate->GetDate())) {
        h.FDate = dtDate->GetDate();
        h.FModified = 1;
    }
}

void TfrmHoliday::frmTranslateTranslate(TObject*)
{
    cbActive->SetCaption(frmTranslate->GetText(1, "Праздник разрешен"));
    // Texts are replaced in place: position 0 must stay the false value and 1 the true one, since
    // loading and applying go by index.
    cbOnce->GetItems().SetString(0, frmTranslate->GetText(2, "Ежегодный"));
    cbOnce->GetItems().SetString(1, frmTranslate->GetText(3, "Однократный"));
    cbType->GetItems().SetString(0, frmTranslate->GetText(4, "Тип 1"));
    cbType->GetItems().SetString(1, frmTranslate->GetText(5, "Тип 2"));
}
