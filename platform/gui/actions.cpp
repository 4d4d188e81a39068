/*
 * Keeps commands in step with the controls that show them and with the keyboard. The setters here
 * ignore an unchanged value; otherwise they store it and call Changed, which tells each client
 * through its TActionLink. A new shortcut or list also rebuilds a separate QAction on the nearest
 * owning control's widget, and its trigger runs Execute. Actions, links and lists hold plain
 * pointers to one another, so each one's destructor has to clear the other side.
 */
#include "platform/gui/actions.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/image_list.h"
#include "platform/loop/event_loop.h"
#include "platform/gui/widget_access.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>

int QtKeyOf(WORD key)
{
    // Qt uses the same codes as the platform for these letters and digits, so they pass unchanged.
    // Keys without a counterpart here end as 0.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    // F1 to F12 are consecutive on both sides, so VK_F1 + 4 becomes Qt::Key_F5.
    if (key >= VK_F1 && key < VK_F1 + 12)
        return Qt::Key_F1 + (key - VK_F1);
    switch (key) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

namespace {

// Marks the Qt actions that carry an action's shortcut.
constexpr const char* ShortCutProperty = "veskActionShortCut";

QKeySequence SequenceOf(TShortCut shortCut)
{
    int key = QtKeyOf(static_cast<WORD>(shortCut & 0xFF));
    // An unmapped key gives an empty sequence even with modifiers set, so its text is empty too.
    if (key == 0)
        return {};
    int modifiers = 0;
    if (shortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(key | modifiers);
}

}

bool IsActionShortCut(const QWidget* focus, const QKeyEvent& key)
{
    QKeySequence pressed(key.keyCombination());
    // UpdateShortCut puts the QAction on a control's widget, so the search covers the focused
    // widget and its parents, up to and including the window.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        for (const QAction* action : w->actions())
            if (action->property(ShortCutProperty).toBool() && action->isEnabled()
                && action->shortcut().matches(pressed) == QKeySequence::ExactMatch)
                return true;
        if (w->isWindow())
            break;
    }
    return false;
}

TShortCut ShortCut(WORD key, TShiftState shift)
{
    // Only the low byte names a key; a larger code is no shortcut.
    if (key > 0xFF)
        return scNone;
    // The key fills the low byte and the modifiers the top bits, so 'N' with ssCtrl gives 0x404E.
    TShortCut result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

std::string ShortCutToText(TShortCut shortCut) { return SequenceOf(shortCut).toString(QKeySequence::PortableText).toStdString(); }

void TActionLink::SetAction(TAction* action)
{
    if (action == FAction)
        return;
    // The old action must drop this pointer first, or it would go on calling a link that has left
    // it.
    if (FAction)
        FAction->FLinks.erase(std::remove(FAction->FLinks.begin(), FAction->FLinks.end(), this), FAction->FLinks.end());
    FAction = action;
    if (FAction) {
        FAction->FLinks.push_back(this);
        // The link is already in place, so a callback that asks for the action finds the new one.
        // Unlinking makes no call, and the client keeps its last state.
        FChanged(*FAction);
    }
}

TAction::TAction(TComponent* AOwner)
    : TComponent(AOwner)
{
    if (auto* list = dynamic_cast<TActionList*>(AOwner))
        SetActionList(list);
}

TAction::~TAction()
{
    // The linked controls forget the action; they stay as they are.
    for (TActionLink* link : FLinks)
        link->FAction = nullptr;
    SetActionList(nullptr);
    // Comes last because leaving the list runs UpdateShortCut, which can create a new QAction.
    delete FShortCutAction;
}

void TAction::SetActionList(TActionList* list)
{
    if (list == FActionList)
        return;
    if (FActionList) {
        auto& actions = FActionList->FActions;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    FActionList = list;
    if (FActionList)
        FActionList->FActions.push_back(this);
    // The host control may be found through the list, so a change of list can move the shortcut to
    // another window.
    UpdateShortCut();
}

void TAction::Changed()
{
    // A client may unlink itself while told: walk a copy.
    std::vector<TActionLink*> links = FLinks;
    for (TActionLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->FChanged(*this);
}

void TAction::SetCaption(const std::string& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    Changed();
}

void TAction::SetHint(const std::string& hint)
{
    if (hint == FHint)
        return;
    FHint = hint;
    Changed();
}

void TAction::SetShortCut(TShortCut shortCut)
{
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    UpdateShortCut();
    Changed();
}

void TAction::SetChecked(bool checked)
{
    if (checked == FChecked)
        return;
    FChecked = checked;
    Changed();
}

void TAction::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    // Qt tests its own enabled state before triggering, so the QAction has to follow the action's.
    if (FShortCutAction)
        FShortCutAction->setEnabled(enabled);
    Changed();
}

void TAction::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    Changed();
}

void TAction::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    Changed();
}

bool TAction::Execute()
{
    if (!FEnabled || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::UpdateShortCut()
{
    // Deleting a QAction also takes it off its widget. The pointer is cleared at once because the
    // returns below may leave the action without a new one.
    delete FShortCutAction;
    FShortCutAction = nullptr;
    if (FShortCut == scNone)
        return;
    TControl* host = nullptr;
    // The action's own chain of owners is searched first, then the list's, and the first control
    // found becomes the host.
    for (TComponent* c = GetOwner(); c && !host; c = c->GetOwner())
        host = dynamic_cast<TControl*>(c);
    for (TComponent* c = FActionList; c && !host; c = c->GetOwner())
        host = dynamic_cast<TControl*>(c);
    if (!host)
        return;
    // Not a child of the window: the window may go first (a form frees its
    // windows before the components it owns), and each side lets go of the
    // other when it goes.
    FShortCutAction = new QAction();
    FShortCutAction->setProperty(ShortCutProperty, true);
    FShortCutAction->setShortcut(SequenceOf(FShortCut));
    FShortCutAction->setShortcutContext(Qt::WindowShortcut);
    FShortCutAction->setEnabled(FEnabled);
    // Capturing this is sound because the connection ends with the QAction, which the destructor
    // deletes.
    QObject::connect(FShortCutAction, &QAction::triggered, [this] { CallGuarded([this] { Execute(); }); });
    WidgetOf(host)->addAction(FShortCutAction);
}

TActionList::TActionList(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TActionList::~TActionList()
{
    // SetActionList erases each action from FActions, so the loop needs a copy.
    std::vector<TAction*> actions = FActions;
    for (TAction* a : actions)
        a->SetActionList(nullptr);
}

void TActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FImages)
        FImages = nullptr;
}
