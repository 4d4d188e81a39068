#pragma once

#include "forms/card_frame.h"
#include "forms/cards_view.h"
#include "forms/item_edit_form.h"

#include <string>

class TFileData;

// The cards page: the 10,000 card cells ten at a time, one card frame per
// cell, with a pager, a search by card number and the printed-card-number
// dialog for the search box. The ten frames are made once and re-bound on
// every page change, so paging costs the same on every page.
//
// Apply stops at the first frame whose number or PIN cannot be taken and
// leaves the page pending; navigation and search then stay where they are,
// so that what the user typed in the later frames is not dropped.
class TCardsEditForm final : public TItemEditForm, public ICardsView {
public:
    // data null: the program's configuration (FileData).
    explicit TCardsEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Applies a pending page; false while the page stays pending because
    // a frame could not be applied, so that the page is not left with the
    // user's edits unsaved.
    bool CommitEdits() override;
    // The first page, scrolled to its top, nothing selected and the search
    // box empty.
    void ReloadFromData() override;

    // Binds the frames to the ten cards of FPage and shows them; the page
    // ends clean.
    void ShowPage();
    void UpdatePager();

    void bOkClick(TObject* Sender) override;
    void bFirstClick(TObject* Sender);
    void bPrev10Click(TObject* Sender);
    void bPrevPageClick(TObject* Sender);
    void bNextPageClick(TObject* Sender);
    void bNext10Click(TObject* Sender);
    void bLastClick(TObject* Sender);
    // Shows the first card cell, used or free, holding the number typed in
    // Edit1. Throws EConvertError for a text that is no card number (empty
    // included), in the page's language.
    void bFindClick(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, char32_t& Key);
    void Button1Click(TObject* Sender);

    // ICardsView.
    bool CommitCardEdits() override;
    void CardsModified(TObject* Sender) override;
    void ShowCard(int Position) override;

    int GetPageCount() const;
    TfrmCard* Frame(int index) const { return static_cast<TfrmCard*>(GetFrame(index)); }

    int FPage { 0 };

    TGradPanel* GradPanel2 { nullptr };
    TScrollBox* ScrollBox { nullptr };
    TImageList* ImageList1 { nullptr };
    TToolBar* ToolBar1 { nullptr };
    TToolButton* bFirst { nullptr };
    TToolButton* bPrev10 { nullptr };
    TToolButton* bPrevPage { nullptr };
    TToolButton* bNextPage { nullptr };
    TToolButton* bNext10 { nullptr };
    TToolButton* bLast { nullptr };
    TLabel* lCaption { nullptr };
    TLabel* Label1 { nullptr };
    TButton* Button1 { nullptr };
    TEdit* Edit1 { nullptr };
    TButton* bFind { nullptr };

protected:
    void FramesMade() override;
    void TranslatePage() override;
    TScrollBox* FrameBox() const override { return ScrollBox; }

private:
    void CreateControls();
    void CreateImages();
    // Apply: every frame in order, stopping at the first that cannot be
    // applied (a message says why). True when all were applied.
    bool ApplyFrames();
    // Frees the frame's card when another used card holds its number.
    void CheckDuplicate(TfrmCard& frame);
    // Apply, then the page; nothing moves when the apply failed.
    void GoToPage(int page);
    void PlaceSearch();

    TFileData* FData { nullptr };
    // The page caption's format, taken at translation: the pager is
    // refreshed on every selection and must not read the language file.
    std::string FPageFormat;
};

extern TCardsEditForm* CardsEditForm;
