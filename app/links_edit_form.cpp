#include "app/links_edit_form.h"

#include "app/link_frame.h"
#include "config/file_data.h"

TLinksEditForm* LinksEditForm = nullptr;

TLinksEditForm::TLinksEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("LinksEditForm");
    SetEditorKind(ekLinks);
    // Each frame has run its event layout once, collapsed, before it is
    // docked; Cancel then lays it out by its link.
    CreateFrames<TfrmIV>(FData->FLinks);
    FinishCreate();
}

void TLinksEditForm::ReloadFromData() { BindFrames<TfrmIV>(*FData->FLinks); }
