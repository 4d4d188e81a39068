/*
 * Builds the readers page from one frame per configured reader and numbers the frames' captions.
 * The constructor creates the frames from FData, and ReloadFromData binds them to the readers held
 * there now.
 */
#include "app/readers_edit_form.h"

#include "forms/form_translate.h"
#include "app/reader_frame.h"
#include "config/file_data.h"

TReadersEditForm* ReadersEditForm = nullptr;

namespace {

// "<caption> <reader number>:", the number counting from 1.
std::string ReaderCaption(const std::string& caption, const TItemFrame& frame)
{
    // FId counts from 0, so FId 4 shows as 5; a frame with no item shows 0.
    TCacheItem* item = frame.GetCacheItem();
    return caption + " " + std::to_string(item ? item->FId + 1 : 0) + ":";
}

}

TReadersEditForm::TReadersEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("ReadersEditForm");
    SetEditorKind(ekReaders);
    CreateFrames<TfrmReader>(FData->FReaders);
    FinishCreate();
}

// Adds the number to the caption a frame already has, so it suits only new frames: a second pass
// would append a second number. TranslatePage starts from the bare text and can be repeated.
void TReadersEditForm::FramesMade()
{
    for (int i = 0; i < MadeFrameCount(); ++i) {
        TLabel* caption = FrameAt<TfrmReader>(i).lCaption;
        caption->SetCaption(ReaderCaption(caption->GetCaption(), *GetFrame(i)));
    }
}

void TReadersEditForm::ReloadFromData() { BindFrames<TfrmReader>(*FData->FReaders); }

void TReadersEditForm::TranslatePage()
{
    std::string caption = frmTranslate->GetText("frmReader", 1, "Тип считывателя");
    for (int i = 0; i < MadeFrameCount(); ++i)
        FrameAt<TfrmReader>(i).lCaption->SetCaption(ReaderCaption(caption, *GetFrame(i)));
}
