/*
 * Builds the time-zones page from one frame per zone and numbers the frames. The default and the
 * translated caption both go through ShowCaptions, which adds the zone number.
 */
#include "app/time_zones_edit_form.h"

#include "forms/form_translate.h"
#include "app/time_zone_frame.h"
#include "config/file_data.h"

TTimeZonesEditForm* TimeZonesEditForm = nullptr;

namespace {

constexpr char ZonesDefCaption[] = "Номер временной зоны:";

}

TTimeZonesEditForm::TTimeZonesEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("TimeZonesEditForm");
    SetEditorKind(ekTimeZones);
    CreateFrames<TfrmTZ>(FData->FTimeZones);
    FinishCreate();
}

void TTimeZonesEditForm::ReloadFromData() { BindFrames<TfrmTZ>(*FData->FTimeZones); }

void TTimeZonesEditForm::FramesMade() { ShowCaptions(ZonesDefCaption); }

void TTimeZonesEditForm::TranslatePage() { ShowCaptions(frmTranslate->GetText("frmTZ", 1, ZonesDefCaption)); }

// The whole caption is rebuilt from the given text, so repeated calls do not pile up numbers. FId
// 0 shows as 1, and a frame with no item shows 0.
void TTimeZonesEditForm::ShowCaptions(const std::string& caption)
{
    for (int i = 0; i < MadeFrameCount(); ++i) {
        auto& frame = FrameAt<TfrmTZ>(i);
        TCacheItem* item = frame.GetCacheItem();
        frame.lCaption->SetCaption(caption + " " + std::to_string(item ? item->FId + 1 : 0));
    }
}
