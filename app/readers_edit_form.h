#pragma once

#include "forms/item_edit_form.h"

class TFileData;

// The readers page: one reader frame per reader of the configuration.
class TReadersEditForm final : public TItemEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit TReadersEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Binds the frames to the configuration's current readers.
    void ReloadFromData() override;

protected:
    void FramesMade() override;
    void TranslatePage() override;

private:
    TFileData* FData { nullptr };
};

// The one readers page of the program, created at start-up.
extern TReadersEditForm* ReadersEditForm;
