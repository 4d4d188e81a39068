#pragma once

#include "platform/gui/gui.h"

#include <initializer_list>

#include <string>

class TCacheItem;
class TFormTranslate;

// One small form per configuration item, stacked in id order on an editor
// page. The frame shows its item's values in its controls (LoadFromItem),
// writes back what the user changed (ApplyToItem) and tells the page about
// every change (OnItemChange) and click (OnClick, which selects it). The
// page owns its frames; a frame never owns its item.
class TItemFrame : public TForm {
public:
    // formName: the frame's form name, also its translator's section;
    // selectHeight: the height of the selection outline, the frame being 2
    // higher.
    TItemFrame(TComponent* AOwner, const std::string& formName, int width, int selectHeight);

    // The item shown; null until the page binds one.
    virtual TCacheItem* GetCacheItem() const = 0;
    // Shows the item's values.
    virtual void LoadFromItem() = 0;
    // LoadFromItem with the frame's notifications held back: showing the
    // model is no edit, so it neither marks the page nor selects the frame.
    void Load();
    // Writes each control's value that differs from the item's field through
    // its accessor and sets the item's modified flag; unchanged fields stay
    // unwritten. Throws when a control's value cannot be taken.
    virtual void ApplyToItem() = 0;

    // The value changed by the user: OnItemChange, then the click event
    // (which selects the frame); an exception from either is swallowed.
    void Change(TObject* Sender);
    // The select handler of the frame's labels, boxes and lists: the click
    // event only, its exceptions swallowed.
    void SelectClick(TObject* Sender);

    TShape* shSelect { nullptr };
    TFormTranslate* frmTranslate { nullptr };
    TNotifyEvent OnItemChange;

protected:
    // The key-press handler of digit-only boxes: Backspace and digits pass,
    // anything else is dropped; then Change.
    void DigitKeyPress(TObject* Sender, char32_t& Key);
    // Up-down clicks put the caret into their box, with nothing selected,
    // unless the box has the focus already.
    static void FocusBuddy(TUpDown& upDown);

    // Controls of the frame, named and placed.
    TLabel* AddLabel(TWinControl* parent, const char* name, const std::string& caption, int left, int top);
    TCheckBox* AddCheckBox(TWinControl* parent, const char* name, const std::string& caption, int left, int top, int width);
    TComboBox* AddComboBox(TWinControl* parent, const char* name, std::initializer_list<const char*> items, int left,
        int top, int width);
    // A digit-only box with its up-down, range min..max; the up-down's
    // changing event and the box's keys make a change, a click on the box
    // selects the frame.
    TUpDown* AddNumberBox(TWinControl* parent, const char* editName, const char* upDownName, int min, int max, int left,
        int top, int width);

private:
    bool FLoading { false };
};

// The number a digit box gives to an Apply. A box the user has emptied
// holds no number: the stored value is kept and shown again, rather than
// the last number the box held while the user was deleting it.
int NumberBoxValue(TUpDown& upDown, int stored);

// A frame of one kind of item: FItem is the item shown, set by the page and
// valid until the page binds another.
template<typename TItemT>
class TItemFrameOf : public TItemFrame {
public:
    using TItemFrame::TItemFrame;
    using TItem = TItemT;

    TCacheItem* GetCacheItem() const override { return FItem; }

    TItemT* FItem { nullptr };
};
