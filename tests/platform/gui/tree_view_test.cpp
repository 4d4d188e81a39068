/*
 * Builds a small tree, checks its structure and data through the node objects, then sends a real
 * mouse click to the Qt widget underneath. The click has to come back through OnClick as the same
 * node that AddChild returned.
 */
#include "platform/gui/tree_view.h"

#include "platform/gui/forms.h"
#include "platform/gui/widget_access.h"
#include "tests/support/gui_support.h"

#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TreeView, NodesKeepTheirDataAndAClickSelectsAndReports)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto* tree = new TTreeView(&form);
    tree->SetParent(&form);
    tree->SetAlign(alClient);
    form.Show();
    TTreeNode* group = tree->AddChild(nullptr, "Group");
    group->SetData(7);
    TTreeNode* row = tree->AddChild(group, "Row");
    row->SetData(8);
    tree->AddChild(nullptr, "Other");
    // GetCount takes in the top level only, "Group" and "Other"; the total adds "Row" and makes 3.
    ASSERT_EQ(tree->GetCount(), 2);
    EXPECT_EQ(tree->GetTotalCount(), 3);
    EXPECT_EQ(tree->GetItem(0)->GetItem(0), row);
    EXPECT_EQ(row->GetParent(), group);
    EXPECT_FALSE(group->GetExpanded());
    tree->FullExpand();
    EXPECT_TRUE(group->GetExpanded());

    TTreeNode* clicked = nullptr;
    tree->OnClick = [&](TObject*) { clicked = tree->GetSelected(); };
    auto* widget = static_cast<QTreeWidget*>(WidgetOf(tree));
    // "Row" can be hit only because FullExpand ran before: an item under a collapsed parent has no
    // visible rectangle to click.
    QTreeWidgetItem* item = widget->topLevelItem(0)->child(0);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, widget->visualItemRect(item).center());
    ASSERT_EQ(clicked, row);
    EXPECT_EQ(clicked->GetData(), 8);

    tree->FullCollapse();
    EXPECT_FALSE(group->GetExpanded());
    tree->Clear();
    EXPECT_EQ(tree->GetCount(), 0);
    EXPECT_EQ(tree->GetSelected(), nullptr);
}

}
