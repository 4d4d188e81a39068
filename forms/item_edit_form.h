#pragma once

#include "forms/base_edit_form.h"
#include "forms/item_frame.h"
#include "config/cache.h"

#include <memory>
#include <string>
#include <vector>

// The pages that show one item frame per configuration item, stacked in id
// order in a scroll box, with page-wide Apply and Cancel.
class TItemEditForm : public TBaseEditForm {
public:
    explicit TItemEditForm(TComponent* AOwner);
    // Frees the frames (the page owns them) before the window they stand in.
    ~TItemEditForm() override;

    bool CommitEdits() override;

    // Apply: every frame writes its changes into its item. A frame that
    // fails is reported once the others are applied and the page stays
    // pending, so that the user's edits in it are not lost. OnModified is
    // called once when any item of the page carries its modified flag,
    // flagged now or by an earlier apply.
    virtual void bOkClick(TObject* Sender);
    // Cancel: every frame shows its item again; the page ends clean.
    void bCancelClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    // Shows the selection outline of frame alone.
    void SelectFrame(TObject* Sender);
    // Any frame changed: the page is pending.
    void EnableApply(TObject* Sender);

    int GetFrameCount() const { return static_cast<int>(FFrames.size()); }
    TItemFrame* GetFrame(int index) const { return FFrames.at(static_cast<size_t>(index)).get(); }
    TItemFrame* GetSelectedFrame() const { return FSelectedFrame; }

    // The colour of shaded rows: the inactive caption text colour, or the
    // inactive caption colour where the former equals the button highlight,
    // so that shading stays visible.
    static TColor ShadedRowColor();

protected:
    // Whether the frame at this position (0 first) is shaded: the 1st, 3rd,
    // 5th ... by default.
    virtual bool IsShadedRow(int index) const { return index % 2 == 0; }
    // Texts of the page after the title, the buttons and each frame's own
    // translation (frame captions and the like).
    virtual void TranslatePage() {}
    // Runs after a frame applied its changes; the holidays page checks its
    // dates across frames here.
    virtual void FrameApplied(int index) { (void)index; }
    // Where the frames stand.
    virtual TScrollBox* FrameBox() const { return ScrollBox1; }
    // The frame at index (0 first) as the page's own frame type.
    template<typename TFrameT>
    TFrameT& FrameAt(int index) const
    {
        return static_cast<TFrameT&>(*FFrames.at(static_cast<size_t>(index)));
    }

    // One frame per item of cache, at most limit (-1: all), then Cancel.
    template<typename TFrameT>
    void CreateFrames(TCache<typename TFrameT::TItem>& cache, int limit = -1);
    // Binds the frames, in order, to the items of cache from its first;
    // frames left over once the items end show nothing (their old items may
    // be gone). Then Cancel, and the page shows its first item.
    template<typename TFrameT>
    void BindFrames(TCache<typename TFrameT::TItem>& cache);

    // The page scrolled back to its top with no frame selected: after the
    // configuration was replaced, a selection or a scroll position kept
    // from the old one would point at another item.
    void ShowFirstItem();

    TItemFrame* FSelectedFrame { nullptr };

private:
    void AddFrame(std::unique_ptr<TItemFrame> frame);

    std::vector<std::unique_ptr<TItemFrame>> FFrames;
};

template<typename TFrameT>
void TItemEditForm::CreateFrames(TCache<typename TFrameT::TItem>& cache, int limit)
{
    for (auto* item = cache.First(); item && !cache.Eof(); item = cache.Next()) {
        if (limit >= 0 && GetFrameCount() >= limit)
            break;
        auto frame = std::make_unique<TFrameT>(nullptr);
        frame->FItem = item;
        AddFrame(std::move(frame));
    }
    bCancelClick(this);
}

template<typename TFrameT>
void TItemEditForm::BindFrames(TCache<typename TFrameT::TItem>& cache)
{
    auto* item = cache.First();
    for (int i = 0; i < GetFrameCount(); ++i) {
        FrameAt<TFrameT>(i).FItem = item;
        if (item)
            item = cache.Next();
    }
    bCancelClick(this);
    ShowFirstItem();
}
