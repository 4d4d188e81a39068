#pragma once

#include "forms/item_edit_form.h"

class TFileData;

// The holidays page: one holiday frame per holiday of the configuration. Two
// enabled holidays may not fall on the same date: Apply disables the earlier
// of the two and says so.
class THolidaysEditForm final : public TItemEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit THolidaysEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Binds the frames to the configuration's current holidays.
    void ReloadFromData() override;

protected:
    bool IsShadedRow(int index) const override { return index % 2 == 1; }
    void FrameApplied(int index) override;

private:
    TFileData* FData { nullptr };
};

// The one holidays page of the program, created at start-up.
extern THolidaysEditForm* HolidaysEditForm;
