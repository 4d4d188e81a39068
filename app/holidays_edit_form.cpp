/*
 * Shows the configuration's holidays in frames and keeps enabled ones from sharing a date. The
 * constructor creates the frames over the list in FData, and ReloadFromData binds them to it
 * again. FrameApplied compares the item just applied with the controls of the other frames and
 * disables it on a clash.
 */
#include "app/holidays_edit_form.h"

#include "forms/form_translate.h"
#include "app/holiday_frame.h"
#include "config/file_data.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"

THolidaysEditForm* HolidaysEditForm = nullptr;

namespace {

constexpr char HolidaysDefDuplicate[] = "Даты праздников не должны повторяться!\nПраздик (%s) будет деактивирован.";

}

THolidaysEditForm::THolidaysEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("HolidaysEditForm");
    SetEditorKind(ekHolidays);
    CreateFrames<TfrmHoliday>(FData->FHolidays);
    FinishCreate();
}

void THolidaysEditForm::ReloadFromData() { BindFrames<TfrmHoliday>(*FData->FHolidays); }

void THolidaysEditForm::FrameApplied(int index)
{
    auto& frame = FrameAt<TfrmHoliday>(index);
    THolidaysCacheItem& holiday = *frame.FItem;
    if (!holiday.GetActive())
        return;
    // Compared with what the other frames show, applied or not: of two
    // enabled holidays on one date the earlier is disabled.
    for (int i = 0; i < GetFrameCount(); ++i) {
        auto& other = FrameAt<TfrmHoliday>(i);
        if (i == index || !other.FItem || !other.cbActive->GetChecked())
            continue;
        // Whole days are compared, so different times on one day still clash.
        if (DateOf(other.dtDate->GetDate()) != DateOf(holiday.FDate))
            continue;
        std::string date = FormatDateTime(FormatSettings().ShortDateFormat, holiday.FDate);
        std::string text = FormatChecked(frmTranslate->GetText("Global", "msg8", HolidaysDefDuplicate), HolidaysDefDuplicate, { date });
        MessageBox(text, Application ? Application->GetTitle() : "", MB_OK | MB_ICONINFORMATION);
        holiday.SetActive(false);
        // Clearing the box also takes this frame out of later comparisons: with frames 2 and 5 on
        // one date, applying 2 disables it, and applying 5 then finds no enabled twin.
        frame.cbActive->SetChecked(false);
        holiday.FModified = 1;
        return;
    }
}
