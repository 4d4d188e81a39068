#pragma once

#include "platform/gui/controls.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class TActionList;
class TImageList;

// A key with its modifiers in one value: the key code in the low byte and
// the modifiers in the top bits. 0 is no shortcut.
using TShortCut = unsigned short;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
// "Ctrl+N", "Alt+F4"; empty for no shortcut.
std::string ShortCutToText(TShortCut shortCut);

// How a control or a menu item follows its action: it is told each time the
// action changes, and the link goes when either side goes.
class TActionLink final {
public:
    explicit TActionLink(std::function<void(TAction&)> changed)
        : FChanged(std::move(changed))
    {
    }
    ~TActionLink() { SetAction(nullptr); }
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;

    TAction* GetAction() const { return FAction; }
    // Links to action (null unlinks) and shows its state at once.
    void SetAction(TAction* action);

private:
    friend class TAction;
    TAction* FAction { nullptr };
    std::function<void(TAction&)> FChanged;
};

// A command of the program: its caption, shortcut, checked and enabled
// states live here once, and every linked control and menu item shows them.
// The shortcut works while the window holding the action's owner (or its
// action list's owner) is the active one, and only while the action is
// enabled.
class TAction : public TComponent {
public:
    // An owner that is an action list becomes the action's list.
    explicit TAction(TComponent* AOwner);
    ~TAction() override;

    TActionList* GetActionList() const { return FActionList; }
    void SetActionList(TActionList* list);

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    const std::string& GetCategory() const { return FCategory; }
    void SetCategory(const std::string& category) { FCategory = category; }
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& hint);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool checked);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    // The picture in the action list's Images; -1 for none.
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

    // Runs OnExecute; false when the action is disabled or has no handler.
    bool Execute();

    TNotifyEvent OnExecute;

    // The controls and menu items linked to it.
    int GetClientCount() const { return static_cast<int>(FLinks.size()); }

private:
    friend class TActionLink;
    void Changed();
    // Places the shortcut on the window of the nearest control owning the
    // action or its list.
    void UpdateShortCut();

    TActionList* FActionList { nullptr };
    std::string FCaption;
    std::string FCategory;
    std::string FHint;
    TShortCut FShortCut { scNone };
    bool FChecked { false };
    bool FEnabled { true };
    bool FVisible { true };
    int FImageIndex { -1 };
    std::vector<TActionLink*> FLinks;
    QAction* FShortCutAction { nullptr };
};

// The actions of a window, with the image list their pictures come from.
class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;

    int GetActionCount() const { return static_cast<int>(FActions.size()); }
    TAction* GetAction(int index) const { return FActions.at(static_cast<size_t>(index)); }
    TImageList* GetImages() const { return FImages; }
    void SetImages(TImageList* images) { FImages = images; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TAction;
    std::vector<TAction*> FActions;
    TImageList* FImages { nullptr };
};

// The Qt key sequence of a shortcut, for the platform layer.
int QtKeyOf(WORD key);
