/*
 * Shows a tree of text nodes through a QTreeWidget and keeps a node object beside each widget
 * item. The node points to its item, and the item's data holds the node's address, so calls from
 * the program and events from Qt can each find the other half. The view owns the nodes in one
 * list, while roots and children are plain pointers into it. User clicks and ClickNode meet in
 * WidgetItemClicked.
 */
#include "platform/gui/tree_view.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeWidget>

namespace {

// The node a window item stands for rides in the item's data.
constexpr int NodeRole = Qt::UserRole + 1;

TControlWindow<QTreeWidget>* MakeTreeWindow()
{
    StartControls();
    return new TControlWindow<QTreeWidget>();
}

}

bool TTreeNode::GetExpanded() const { return FItem->isExpanded(); }

void TTreeNode::SetExpanded(bool expanded) { FItem->setExpanded(expanded); }

TTreeView::TTreeView(TComponent* AOwner)
    : TWinControl(AOwner, MakeTreeWindow())
{
    Tree()->setHeaderHidden(true);
    Tree()->setColumnCount(1);
    Tree()->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(Tree(), &QTreeWidget::itemClicked,
        [this](QTreeWidgetItem* item, int) { CallGuarded([&] { WidgetItemClicked(item); }); });
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() = default;

QTreeWidget* TTreeView::Tree() const { return static_cast<QTreeWidget*>(GetWidget()); }

TTreeNode* TTreeView::NodeOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    return reinterpret_cast<TTreeNode*>(item->data(0, NodeRole).value<quintptr>());
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text)
{
    auto* item = new QTreeWidgetItem(QStringList { QString::fromStdString(text) });
    // The constructor is private to the node and its friend, this view, so make_unique could not
    // call it.
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(item, parent, text));
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.get())));
    if (parent) {
        parent->FItem->addChild(item);
        parent->FChildren.push_back(node.get());
    } else {
        Tree()->addTopLevelItem(item);
        FRoots.push_back(node.get());
    }
    // Moved last, since the raw pointer is taken from node above. The list may grow later without
    // moving the nodes themselves, so pointers handed out stay valid until Clear or the view's
    // end.
    FNodes.push_back(std::move(node));
    return FNodes.back().get();
}

void TTreeView::Clear()
{
    // Qt deletes the items first, while the nodes their data points to still exist. Node pointers
    // kept by the caller are dead afterwards.
    Tree()->clear();
    FRoots.clear();
    FNodes.clear();
}

void TTreeView::FullExpand() { Tree()->expandAll(); }

void TTreeView::FullCollapse() { Tree()->collapseAll(); }

// The point is in the viewport, so this is the row now scrolled to the top; an empty tree gives
// null.
TTreeNode* TTreeView::GetTopItem() const { return NodeOf(Tree()->itemAt(0, 0)); }

void TTreeView::SetTopItem(TTreeNode* node)
{
    if (node)
        Tree()->scrollToItem(node->FItem, QAbstractItemView::PositionAtTop);
}

TTreeNode* TTreeView::GetSelected() const { return NodeOf(Tree()->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) { Tree()->setCurrentItem(node ? node->FItem : nullptr); }

void TTreeView::SetHideSelection(bool value)
{
    FHideSelection = value;
    // Qt marks the selection of an unfocused tree in the inactive colours;
    // kept visible, it takes the active ones.
    QPalette palette = Tree()->palette();
    const QPalette::ColorGroup from = value ? QPalette::Inactive : QPalette::Active;
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(from, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(from, QPalette::HighlightedText));
    Tree()->setPalette(palette);
}

void TTreeView::ClickNode(TTreeNode* node)
{
    if (node)
        WidgetItemClicked(node->FItem);
}

void TTreeView::WidgetItemClicked(QTreeWidgetItem* item)
{
    // Selected before Click, so a handler that asks for GetSelected gets the clicked node, also
    // when the click comes from ClickNode.
    Tree()->setCurrentItem(item);
    Click();
}

void TTreeView::ColorChanged()
{
    QPalette palette = Tree()->palette();
    // Item views paint their background in the Base colour, not in Window.
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    Tree()->setPalette(palette);
}
