#pragma once

#include "forms/item_edit_form.h"

class TFileData;

// The event-links page: one event-link frame per link of the configuration.
class TLinksEditForm final : public TItemEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit TLinksEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Binds the frames to the configuration's current links.
    void ReloadFromData() override;

private:
    TFileData* FData { nullptr };
};

// The one event-links page of the program, created at start-up.
extern TLinksEditForm* LinksEditForm;
