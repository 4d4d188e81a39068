/*
 * Runs a page of stacked item frames, from their delayed creation through selection, apply, cancel
 * and translation. Showing the page or asking for a frame runs a stored maker once, which docks
 * the frames and binds them to items. A change in a frame marks the page pending; apply writes the
 * frames into their items, cancel loads them back, and either clears the mark unless a frame
 * failed to apply.
 */
#include "forms/item_edit_form.h"

#include "forms/form_translate.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"

#include <exception>

TItemEditForm::TItemEditForm(TComponent* AOwner)
    : TBaseEditForm(AOwner)
{
    bOk->OnClick = [this](TObject* s) { bOkClick(s); };
    bCancel->OnClick = [this](TObject* s) { bCancelClick(s); };
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
}

TItemEditForm::~TItemEditForm()
{
    FSelectedFrame = nullptr;
    FFrames.clear();
}

TColor TItemEditForm::ShadedRowColor()
{
    // Compared as resolved RGB values, since two different system colour constants can show the
    // same colour.
    return ColorToRGB(clInactiveCaptionText) == ColorToRGB(clBtnHighlight) ? clInactiveCaption : clInactiveCaptionText;
}

void TItemEditForm::AddFrame(std::unique_ptr<TItemFrame> frame)
{
    // Taken before the push, so it is the new frame's position: with a height of 100, the third
    // frame has index 2 and top 200.
    int index = static_cast<int>(FFrames.size());
    frame->OnClick = [this](TObject* s) { SelectFrame(s); };
    frame->OnItemChange = [this](TObject* s) { EnableApply(s); };
    // Top-aligned frames stack by their tops: growing tops keep id order.
    frame->SetTop(index * frame->GetHeight());
    if (IsShadedRow(index))
        frame->SetColor(ShadedRowColor());
    frame->ManualDock(FrameBox());
    frame->Show();
    FFrames.push_back(std::move(frame));
}

void TItemEditForm::MakeFrames() const
{
    if (!FMakeFrames)
        return;
    // Made once, also when a step below asks for the frames again.
    auto* self = const_cast<TItemEditForm*>(this);
    // Moved to a local so that the maker outlives the clearing of its member, which makes nested
    // calls return at once.
    std::function<void()> make = std::move(self->FMakeFrames);
    self->FMakeFrames = nullptr;
    make();
    self->FramesMade();
    if (FTranslated)
        frmTranslate->Translate();
}

void TItemEditForm::SetVisible(bool visible)
{
    if (visible)
        MakeFrames();
    TBaseEditForm::SetVisible(visible);
}

bool TItemEditForm::CommitEdits()
{
    if (bOk->GetEnabled())
        bOkClick(this);
    return true;
}

void TItemEditForm::bOkClick(TObject*)
{
    bool modified = false;
    std::string failure;
    for (size_t i = 0; i < FFrames.size(); ++i) {
        TItemFrame* frame = FFrames[i].get();
        TCacheItem* item = frame->GetCacheItem();
        if (!item)
            continue;
        // One frame that cannot be applied does not hold up the others.
        try {
            frame->ApplyToItem();
            FrameApplied(static_cast<int>(i));
        } catch (const std::exception& e) {
            if (failure.empty())
                failure = e.what();
        }
        // Outside the try, because a frame that threw may already have written some fields and
        // flagged its item.
        modified = modified || item->FModified;
    }
    if (modified)
        NotifyModified();
    if (!failure.empty()) {
        // The page stays pending: what the failed frame holds is still there
        // to correct or cancel.
        MessageBox(failure, Application ? Application->GetTitle() : "", MB_OK | MB_ICONERROR);
        return;
    }
    SetPending(false);
}

void TItemEditForm::bCancelClick(TObject*)
{
    for (const auto& frame : FFrames)
        if (frame->GetCacheItem())
            frame->Load();
    // Comes after the loads, so a change notice raised during one cannot leave the page pending.
    SetPending(false);
}

void TItemEditForm::frmTranslateTranslate(TObject*)
{
    FTranslated = true;
    TranslateTitleAndButtons();
    // Walks only the frames made so far; translating a page does not create them.
    for (const auto& frame : FFrames)
        frame->frmTranslate->Translate(frmTranslate->GetLangTerm());
    TranslatePage();
}

void TItemEditForm::SelectFrame(TObject* Sender)
{
    auto* frame = dynamic_cast<TItemFrame*>(Sender);
    if (!frame || frame == FSelectedFrame)
        return;
    if (FSelectedFrame)
        FSelectedFrame->shSelect->Hide();
    FSelectedFrame = frame;
    frame->shSelect->Show();
}

void TItemEditForm::EnableApply(TObject*) { SetPending(true); }

void TItemEditForm::ShowFirstItem()
{
    if (FSelectedFrame)
        FSelectedFrame->shSelect->Hide();
    FSelectedFrame = nullptr;
    // A page may override FrameBox, so both boxes are reset; by default they are the same one.
    FrameBox()->GetVertScrollBar().SetPosition(0);
    ScrollBox1->GetVertScrollBar().SetPosition(0);
}
