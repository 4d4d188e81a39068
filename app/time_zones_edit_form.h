#pragma once

#include "forms/item_edit_form.h"

class TFileData;

// The time-zones page: one time-zone frame per zone of the configuration.
class TTimeZonesEditForm final : public TItemEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit TTimeZonesEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Binds the frames to the configuration's current time zones.
    void ReloadFromData() override;

protected:
    void FramesMade() override;
    void TranslatePage() override;

private:
    void ShowCaptions(const std::string& caption);

    TFileData* FData { nullptr };
};

// The one time-zones page of the program, created at start-up.
extern TTimeZonesEditForm* TimeZonesEditForm;
