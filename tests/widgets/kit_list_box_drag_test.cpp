/*
 * Plays mouse and key input into a multi-select list that drags automatically, and checks what a
 * press selects, when a drag begins and how it ends. The input goes to the viewport of the
 * underlying Qt list, while the form's handlers count drops and drag ends and keep the objects
 * involved. The tables of cases build a new form for each row, so selection and counters start
 * afresh. The last test deletes the dragged list midway and then makes sure another list can still
 * be dragged.
 */
#include "widgets/kit_list_box.h"

#include "platform/gui/drag.h"
#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A multi-select list dragged automatically, items 1 and 3 selected, and a
// list beside it that takes drops.
class TDragForm final : public TForm {
public:
    TDragForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 300, 160);
        Source = new TKitCustomListBox(this);
        Source->SetParent(this);
        Source->SetBounds(10, 10, 121, 120);
        Source->SetMultiSelect(true);
        Source->SetDragMode(dmAutomatic);
        // The items have to exist before they can be selected by index.
        Source->GetItems().Assign({ "zero", "one", "two", "three", "four" });
        Source->SetSelected(1, true);
        Source->SetSelected(3, true);
        // target is null when the drag ended without a drop, which the tests use to tell a cancel
        // from a success.
        Source->OnEndDrag = [this](TObject*, TObject* target, int, int) {
            ++Ends;
            EndTarget = target;
        };
        Target = new TTextListBox(this);
        Target->SetParent(this);
        Target->SetBounds(160, 10, 121, 120);
        // Accepts nothing but the source list; without this consent the release over the target
        // would count as a cancel.
        Target->OnDragOver = [this](TObject*, TObject* source, int, int, bool& accept) { accept = source == Source; };
        Target->OnDragDrop = [this](TObject*, TObject* source, int, int) {
            ++Drops;
            DropSource = source;
        };
        Show();
    }

    // Qt scroll areas take mouse input on their viewport, so presses, moves and releases are sent
    // there.
    QWidget* Viewport(TCustomListBox* list) const { return list->List()->viewport(); }
    // The point is 20 pixels in and halfway down the item, in the list's client coordinates.
    QPoint Middle(int item) const
    {
        TRect r = Source->ItemRect(item);
        return QPoint(20, (r.Top + r.Bottom) / 2);
    }
    std::set<int> Selection() const
    {
        std::set<int> selected;
        for (int i = 0; i < Source->GetItems().GetCount(); ++i)
            if (Source->GetSelected(i))
                selected.insert(i);
        return selected;
    }

    TKitCustomListBox* Source;
    TTextListBox* Target;
    int Ends { 0 };
    TObject* EndTarget { nullptr };
    int Drops { 0 };
    TObject* DropSource { nullptr };
};

// What a press does to the selection and whether it starts a drag.
struct TPressCase {
    const char* Name;
    TDragMode Mode;
    int Item;
    Qt::KeyboardModifiers Keys;
    std::set<int> SelectedAfterPress;
    bool Drags;
};

TEST(KitListBoxDragTest, PressOnASelectedItemStartsTheDragWithoutSelecting)
{
    // A plain press on one of several selected items must keep them all, since they are what is
    // being dragged. On an unselected item it first selects that item alone. Ctrl on an unselected
    // item, or Shift, only changes the selection.
    const TPressCase cases[] = {
        { "selected item", dmAutomatic, 1, {}, { 1, 3 }, true },
        { "selected item with Ctrl", dmAutomatic, 3, Qt::ControlModifier, { 1, 3 }, true },
        { "unselected item selects, then drags", dmAutomatic, 2, {}, { 2 }, true },
        { "Ctrl adds an item and does not drag", dmAutomatic, 2, Qt::ControlModifier, { 1, 2, 3 }, false },
        { "Shift extends and does not drag", dmAutomatic, 4, Qt::ShiftModifier, { 1, 2, 3, 4 }, false },
        { "dragged by the program only", dmManual, 2, {}, { 2 }, false },
    };
    for (const TPressCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragForm form;
        form.Source->SetDragMode(c.Mode);
        // For Shift the index is the anchor: starting at 1, a press on item 4 selects 1 to 4.
        // Otherwise the pressed item is made current.
        form.Source->SetItemIndex(c.Keys & Qt::ShiftModifier ? 1 : c.Item);
        // Selected again after the index was set, so every press starts from items 1 and 3
        // whatever that call did to the selection.
        form.Source->SetSelected(1, true);
        form.Source->SetSelected(3, true);
        QTest::mousePress(form.Viewport(form.Source), Qt::LeftButton, c.Keys, form.Middle(c.Item));
        // Checked before the release, because letting go without having moved can change the
        // selection once more.
        EXPECT_EQ(form.Selection(), c.SelectedAfterPress);
        EXPECT_EQ(form.Source->Dragging(), c.Drags);
        QTest::mouseRelease(form.Viewport(form.Source), Qt::LeftButton, c.Keys, form.Middle(c.Item));
        EXPECT_FALSE(form.Source->Dragging());
        // A drag released in place still reports its end once; a press that started none reports
        // nothing.
        EXPECT_EQ(form.Ends, c.Drags ? 1 : 0);
    }
}

// How a drag started on selected item 1 ends.
enum TDragEnd { deReleaseInPlace, deDropOnTarget, deReleaseOverItemFour, deEscape };

struct TEndCase {
    const char* Name;
    TDragEnd End;
    bool Dropped;
    std::set<int> SelectedAfter;
};

TEST(KitListBoxDragTest, ADragEndedWithoutATargetIsCanceledAndClicksWhereTheMouseIs)
{
    // Only a successful drop keeps both items selected. The release over item 4 is canceled, as
    // the list takes no drops, and then acts as a click there.
    const TEndCase cases[] = {
        // The click the drag held back selects the pressed item alone.
        { "released before moving", deReleaseInPlace, false, { 1 } },
        { "dropped on a list that takes it", deDropOnTarget, true, { 1, 3 } },
        { "released over its own list, which takes nothing", deReleaseOverItemFour, false, { 4 } },
        { "Escape", deEscape, false, { 1 } },
    };
    for (const TEndCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragForm form;
        QWidget* source = form.Viewport(form.Source);
        QTest::mousePress(source, Qt::LeftButton, {}, form.Middle(1));
        ASSERT_TRUE(form.Source->Dragging());
        switch (c.End) {
        case deReleaseInPlace:
            QTest::mouseRelease(source, Qt::LeftButton, {}, form.Middle(1));
            break;
        case deDropOnTarget: {
            QWidget* target = form.Viewport(form.Target);
            QTest::mouseMove(target, QPoint(30, 30));
            // Hovering over the target must leave the source's selection alone.
            EXPECT_EQ(form.Selection(), (std::set<int> { 1, 3 }));
            QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 30));
            break;
        }
        case deReleaseOverItemFour:
            QTest::mouseMove(source, form.Middle(4));
            QTest::mouseRelease(source, Qt::LeftButton, {}, form.Middle(4));
            break;
        case deEscape:
            // Moves sideways past the drag threshold while staying on item 1, so Escape meets a
            // drag already under way.
            QTest::mouseMove(source, form.Middle(1) + QPoint(DragThreshold() + 5, 0));
            QTest::keyClick(form.Source->List(), Qt::Key_Escape);
            // Escape ends the drag while the button is still down. The release that follows must
            // not report a second end, which the count of 1 below confirms.
            EXPECT_FALSE(form.Source->Dragging());
            QTest::mouseRelease(source, Qt::LeftButton, {}, form.Middle(1));
            break;
        }
        EXPECT_FALSE(form.Source->Dragging());
        EXPECT_EQ(form.Drops, c.Dropped ? 1 : 0);
        EXPECT_EQ(form.DropSource, c.Dropped ? form.Source : nullptr);
        EXPECT_EQ(form.Ends, 1);
        EXPECT_EQ(form.EndTarget, c.Dropped ? form.Target : nullptr);
        EXPECT_EQ(form.Selection(), c.SelectedAfter);
    }
}

TEST(KitListBoxDragTest, AListFreedWhileDraggedLeavesNoDragBehind)
{
    auto form = std::make_unique<TDragForm>();
    QTest::mousePress(form->Viewport(form->Source), Qt::LeftButton, {}, form->Middle(1));
    ASSERT_TRUE(form->Source->Dragging());
    QWidget* target = form->Viewport(form->Target);
    QTest::mouseMove(target, QPoint(30, 30));
    // form->Source dangles from here on and is not touched again.
    delete form->Source;
    // The target would have accepted this release; with the source gone it must produce neither a
    // drop nor an end.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(form->Drops, 0);
    EXPECT_EQ(form->Ends, 0);
    // The next press is the list's own again.
    auto* other = new TKitCustomListBox(form.get());
    other->SetParent(form.get());
    other->SetDragMode(dmAutomatic);
    other->GetItems().Assign({ "a" });
    // The point lies in the first row. A drag starting here shows that the dead one no longer
    // holds the mouse.
    QTest::mousePress(other->List()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(other->Dragging());
    QTest::mouseRelease(other->List()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(other->Dragging());
}

}
