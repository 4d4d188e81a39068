#pragma once

#include "platform/gui/actions.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TImageList;

// One command of a menu, or a separator (caption "-"), or a submenu (an
// item holding items). A parent item frees the items it holds when it goes;
// an item freed earlier leaves its parent by itself. A click runs OnClick,
// or the linked action when OnClick is not assigned.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    bool IsLine() const { return FCaption == "-"; }
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool checked);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    // Shown beside the caption; the key itself belongs to the action.
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

    // Caption, shortcut, checked, enabled and visible follow the action.
    TAction* GetAction() const { return FActionLink.GetAction(); }
    void SetAction(TAction* action) { FActionLink.SetAction(action); }

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TMenuItem* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }
    TMenuItem* GetParent() const { return FParent; }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item) { Insert(GetCount(), item); }
    // Takes item from the parent it had.
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    // Frees every item held.
    void Clear();

    void Click();
    TNotifyEvent OnClick;

    // The platform's view: the entry in the parent's menu, and the menu of
    // the items held (made on the first).
    QAction* Handle() const { return FHandle; }
    QMenu* SubMenu();

private:
    friend class TMenu;
    void ActionChanged(TAction& action);
    void UpdateHandle();
    TImageList* Images() const;

    std::string FCaption;
    bool FChecked { false };
    bool FEnabled { true };
    bool FVisible { true };
    TShortCut FShortCut { scNone };
    std::string FHint;
    int FImageIndex { -1 };
    TMenuItem* FParent { nullptr };
    std::vector<TMenuItem*> FItems;
    TActionLink FActionLink { [this](TAction& a) { ActionChanged(a); } };
    QAction* FHandle { nullptr };
    QMenu* FSubMenu { nullptr };
    // Set for the root item of a menu, which is no entry of its own.
    class TMenu* FMenu { nullptr };
};

// A tree of menu items under one root item, with the pictures they show.
class TMenu : public TComponent {
public:
    ~TMenu() override;

    TMenuItem* GetItems() const { return FItems.get(); }
    TImageList* GetImages() const { return FImages; }
    void SetImages(TImageList* images);

protected:
    explicit TMenu(TComponent* AOwner);
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TMenuItem> FItems;
    TImageList* FImages { nullptr };
};

// A menu that drops down from a tool button or pops up at a point.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);

    // Runs OnPopup and shows the menu with its top left at the screen
    // point (x, y); returns at once, a chosen item runs its click later.
    void Popup(int x, int y);
    TNotifyEvent OnPopup;

    QMenu* Handle() { return GetItems()->SubMenu(); }
};
