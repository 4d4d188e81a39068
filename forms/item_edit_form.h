#pragma once

#include "forms/base_edit_form.h"
#include "forms/item_frame.h"
#include "config/cache.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The pages that show one item frame per configuration item, stacked in id
// order in a scroll box, with page-wide Apply and Cancel.
//
// The frames are made the first time the page needs them: when it is shown
// or a frame is asked for. Until then the page is clean and has nothing to
// apply; a page never visited costs the program's start nothing but its own
// window (the event-links page alone has some two thousand controls).
class TItemEditForm : public TBaseEditForm {
public:
    explicit TItemEditForm(TComponent* AOwner);
    // Frees the frames (the page owns them) before the window they stand in.
    ~TItemEditForm() override;

    bool CommitEdits() override;
    // Shown: the frames are made first.
    void SetVisible(bool visible) override;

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

    // The frames, made first when they are still to be made.
    int GetFrameCount() const
    {
        MakeFrames();
        return static_cast<int>(FFrames.size());
    }
    TItemFrame* GetFrame(int index) const
    {
        MakeFrames();
        return FFrames.at(static_cast<size_t>(index)).get();
    }
    // Whether the frames are made yet.
    bool GetFramesMade() const { return !FMakeFrames; }
    // The frames made so far (none before MakeFrames): what a step that
    // needs no frames of its own walks.
    int MadeFrameCount() const { return static_cast<int>(FFrames.size()); }
    // Makes the frames now when they are still to be made.
    void MakeFrames() const;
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
    // Runs once the frames are made and bound, before they are translated:
    // what the page shows in its frames beyond their items (captions).
    virtual void FramesMade() {}
    // Where the frames stand.
    virtual TScrollBox* FrameBox() const { return ScrollBox1; }
    // The frame at index (0 first) as the page's own frame type.
    template<typename TFrameT>
    TFrameT& FrameAt(int index) const
    {
        return static_cast<TFrameT&>(*GetFrame(index));
    }

    // One frame per item of the collection, at most limit (-1: all),
    // counted now and made when the page first needs them (MakeFrames):
    // bound then to the items of the collection the configuration holds at
    // that time (an open replaces it), from its first; then Cancel,
    // FramesMade, and the page's translation when the page was translated
    // before.
    template<typename TFrameT>
    void CreateFrames(std::unique_ptr<TCache<typename TFrameT::TItem>>& collection, int limit = -1);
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
    // Makes the frames; empty once they are made.
    std::function<void()> FMakeFrames;
    // The page's translation ran: frames made later are translated too.
    bool FTranslated { false };
};

template<typename TFrameT>
void TItemEditForm::CreateFrames(std::unique_ptr<TCache<typename TFrameT::TItem>>& collection, int limit)
{
    int count = collection->Count();
    if (limit >= 0 && count > limit)
        count = limit;
    FMakeFrames = [this, &collection, count] {
        for (int i = 0; i < count; ++i)
            AddFrame(std::make_unique<TFrameT>(nullptr));
        BindFrames<TFrameT>(*collection);
    };
}

template<typename TFrameT>
void TItemEditForm::BindFrames(TCache<typename TFrameT::TItem>& cache)
{
    // Frames still to be made are bound when they are made.
    auto* item = cache.First();
    for (const auto& frame : FFrames) {
        static_cast<TFrameT&>(*frame).FItem = item;
        if (item)
            item = cache.Next();
    }
    bCancelClick(this);
    ShowFirstItem();
}
