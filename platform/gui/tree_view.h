#pragma once

#include "platform/gui/controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TTreeView;

// One node of a tree view: its text, a number the program attaches to it
// (the node data) and the nodes under it. The tree owns every node.
class TTreeNode final {
public:
    const std::string& GetText() const { return FText; }
    intptr_t GetData() const { return FData; }
    void SetData(intptr_t data) { FData = data; }
    int GetCount() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* GetItem(int index) const { return FChildren.at(static_cast<size_t>(index)); }
    TTreeNode* GetParent() const { return FParent; }
    bool GetExpanded() const;
    void SetExpanded(bool expanded);

private:
    friend class TTreeView;
    TTreeNode(QTreeWidgetItem* item, TTreeNode* parent, std::string text)
        : FItem(item)
        , FParent(parent)
        , FText(std::move(text))
    {
    }

    QTreeWidgetItem* FItem;
    TTreeNode* FParent;
    std::string FText;
    intptr_t FData { 0 };
    std::vector<TTreeNode*> FChildren;
};

// A tree of text nodes that folds open and shut. A click on a node selects
// it and runs OnClick; a right-button release runs OnMouseUp as anywhere.
class TTreeView final : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;

    // A new last node under parent (null: at the top level).
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    void Clear();
    // The nodes at the top level.
    int GetCount() const { return static_cast<int>(FRoots.size()); }
    TTreeNode* GetItem(int index) const { return FRoots.at(static_cast<size_t>(index)); }
    // Every node, top-down.
    int GetTotalCount() const { return static_cast<int>(FNodes.size()); }
    void FullExpand();
    void FullCollapse();
    // The node shown in the first row.
    TTreeNode* GetTopItem() const;
    void SetTopItem(TTreeNode* node);
    TTreeNode* GetSelected() const;
    void SetSelected(TTreeNode* node);
    // Whether the selection stays marked while the tree has no focus.
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    // Runs what a user's click on the node runs.
    void ClickNode(TTreeNode* node);

    // Called by the window.
    void WidgetItemClicked(QTreeWidgetItem* item);

protected:
    void ColorChanged() override;

private:
    QTreeWidget* Tree() const;
    TTreeNode* NodeOf(const QTreeWidgetItem* item) const;

    std::vector<std::unique_ptr<TTreeNode>> FNodes;
    std::vector<TTreeNode*> FRoots;
    bool FHideSelection { true };
};
