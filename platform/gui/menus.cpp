/*
 * Mirrors a tree of menu items in Qt's actions and menus. Each item keeps its state in its own
 * fields, and UpdateHandle copies all of it to the item's QAction after a change. Insert and
 * Remove keep FItems, FParent and the QMenu in step, and freeing an item frees those below it. The
 * root belongs to a TMenu, where the items look up their image list.
 */
#include "platform/gui/menus.h"

#include "platform/core/exception.h"
#include "platform/gui/image_list.h"
#include "platform/loop/event_loop.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include <algorithm>

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner)
    , FHandle(new QAction())
{
    QObject::connect(FHandle, &QAction::triggered, [this] { CallGuarded([this] { Click(); }); });
}

TMenuItem::~TMenuItem()
{
    // The held items go first, while FItems and the submenu still exist, because each calls Remove
    // on this item as it is freed.
    Clear();
    if (FParent)
        FParent->Remove(this);
    delete FSubMenu;
    delete FHandle;
}

void TMenuItem::UpdateHandle()
{
    FHandle->setSeparator(IsLine());
    // The shortcut is shown after a tab; the key itself is the action's, so
    // that it works while the menu is closed and only once. A separator has
    // no text: styles draw a separator's text as a heading, which would show
    // the "-" that only marks the line.
    QString text = IsLine() ? QString() : QString::fromStdString(FCaption);
    if (FShortCut != scNone && !IsLine())
        text += QLatin1Char('\t') + QString::fromStdString(ShortCutToText(FShortCut));
    FHandle->setText(text);
    // Checkable follows checked, so an unchecked item is drawn as a plain entry without an empty
    // box.
    FHandle->setCheckable(FChecked);
    FHandle->setChecked(FChecked);
    FHandle->setEnabled(FEnabled);
    FHandle->setVisible(FVisible);
    TImageList* images = Images();
    FHandle->setIcon(images ? images->Icon(FImageIndex) : QIcon());
}

TImageList* TMenuItem::Images() const
{
    // Only a root made by a TMenu has FMenu set, so items in a tree outside a menu find no images.
    const TMenuItem* root = this;
    while (root->FParent)
        root = root->FParent;
    return root->FMenu ? root->FMenu->GetImages() : nullptr;
}

void TMenuItem::SetCaption(const std::string& caption)
{
    FCaption = caption;
    UpdateHandle();
}

void TMenuItem::SetChecked(bool checked)
{
    FChecked = checked;
    UpdateHandle();
}

void TMenuItem::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    UpdateHandle();
}

void TMenuItem::SetVisible(bool visible)
{
    FVisible = visible;
    UpdateHandle();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    FShortCut = shortCut;
    UpdateHandle();
}

void TMenuItem::SetImageIndex(int index)
{
    FImageIndex = index;
    UpdateHandle();
}

void TMenuItem::ActionChanged(TAction& action)
{
    // The fields are set directly rather than through the setters, so the handle is updated once.
    FCaption = action.GetCaption();
    FShortCut = action.GetShortCut();
    FChecked = action.GetChecked();
    FEnabled = action.GetEnabled();
    FVisible = action.GetVisible();
    FHint = action.GetHint();
    // An action without a picture leaves the item its own.
    if (action.GetImageIndex() >= 0)
        FImageIndex = action.GetImageIndex();
    UpdateHandle();
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

QMenu* TMenuItem::SubMenu()
{
    if (!FSubMenu) {
        FSubMenu = new QMenu();
        // A root's menu is opened by itself, so it is not hung on the root's action.
        if (!FMenu)
            FHandle->setMenu(FSubMenu);
    }
    return FSubMenu;
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        throw EInvalidOperation("A menu item cannot hold itself");
    // An item placed below itself would close the parent chain into a ring, and the walk in Images
    // would not end. The checks precede any change, so a refused item stays where it was.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item)
            throw EInvalidOperation("A menu item cannot hold the item it is held by");
    if (item->FParent)
        item->FParent->Remove(item);
    // Clamped after the removal, which may have shortened this very list: with A, B, C, Insert(3,
    // A) leaves two items, 3 becomes 2, and the order is B, C, A.
    index = std::clamp(index, 0, GetCount());
    QMenu* menu = SubMenu();
    // Read before FItems changes; a null action makes insertAction append.
    QAction* before = index < GetCount() ? FItems[static_cast<size_t>(index)]->FHandle : nullptr;
    menu->insertAction(before, item->FHandle);
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    // The images depend on the root, so the icon is looked up again under the new parent.
    item->UpdateHandle();
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    // The item is taken out but not freed.
    FItems.erase(it);
    if (FSubMenu)
        FSubMenu->removeAction(item->FHandle);
    item->FParent = nullptr;
}

void TMenuItem::Clear()
{
    // The loop ends because each item's destructor calls Remove, which takes it out of FItems.
    while (!FItems.empty())
        delete FItems.back();
}

void TMenuItem::Click()
{
    // Qt flips a checkable entry on a click; the item's own state stands.
    FHandle->setChecked(FChecked);
    // Click can also be called from code, where Qt's own check of a disabled action does not help.
    if (!FEnabled)
        return;
    if (OnClick)
        OnClick(this);
    else if (TAction* action = GetAction())
        action->Execute();
}

TMenu::TMenu(TComponent* AOwner)
    : TComponent(AOwner)
    , FItems(std::make_unique<TMenuItem>(nullptr))
{
    // Set before SubMenu can run, which tells a root by it. The root has no owner, as FItems frees
    // it.
    FItems->FMenu = this;
}

TMenu::~TMenu() = default;

void TMenu::SetImages(TImageList* images)
{
    // Stored first, because each UpdateHandle below reads it through Images. The root shows
    // nothing and is not updated itself.
    FImages = images;
    std::vector<TMenuItem*> pending { FItems.get() };
    while (!pending.empty()) {
        TMenuItem* item = pending.back();
        pending.pop_back();
        for (TMenuItem* child : item->FItems) {
            child->UpdateHandle();
            pending.push_back(child);
        }
    }
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The list is going away: the pointer is dropped and the entries lose their icons.
    if (operation == TOperation::opRemove && component == FImages)
        SetImages(nullptr);
}

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TMenu(AOwner)
{
}

void TPopupMenu::Popup(int x, int y)
{
    // Runs before the menu opens, so the handler can still change the items.
    if (OnPopup)
        OnPopup(this);
    Handle()->popup(QPoint(x, y));
}
