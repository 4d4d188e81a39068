/*
 * Checks a list box whose calls answer with indexes and -1 as a list-box window does, and whose
 * subclasses are told of changes, drawing and input through virtual methods. TRecordingListBox
 * overrides those methods and writes what it is told to Log and Drawn. The tests call the list or
 * send Qt events to its inner widget, and then compare the logs with the expected order. The last
 * test checks the state translation for drawing on its own, without a list.
 */
#include "platform/gui/custom_list_box.h"

#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list-box window that records what it is told and draws each item as a
// numbered band.
class TRecordingListBox final : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;

    std::vector<std::string> Log;
    std::vector<int> Drawn;

protected:
    void StringAdded(int index) override { Log.push_back("added " + std::to_string(index)); }
    // The count is logged to pin down the moment of the call: the item is still there in this one
    // and already gone in StringDeleted.
    void StringDeleting(int index) override { Log.push_back("deleting " + std::to_string(index) + " of " + std::to_string(GetCount())); }
    void StringDeleted(int index) override { Log.push_back("deleted " + std::to_string(index) + " of " + std::to_string(GetCount())); }
    // Called before the items go, so the count is that of the old content.
    void ContentResetting() override { Log.push_back("resetting " + std::to_string(GetCount())); }
    void CNDrawItem(int index, const TRect& rect, TOwnerDrawState state) override
    {
        // Logged first, then passed to the base class, so that the item is still painted.
        Drawn.push_back(index);
        TCustomListBox::CNDrawItem(index, rect, state);
    }
    // The height arrives with the item height already in it and is changed in place: with a height
    // of 15, items 0, 1 and 2 become 15, 16 and 17 high.
    void CNMeasureItem(int index, int& height) override { height += index; }
    // The cast keeps one byte, which is enough for the ASCII keys the test sends.
    void KeyPress(char32_t& key) override { Log.push_back("key " + std::string(1, static_cast<char>(key))); }
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Log.push_back("down " + std::to_string(x) + "," + std::to_string(y)); }
};

TEST(CustomListBoxTest, AnswersLikeTheListBoxWindow)
{
    TRecordingListBox list(nullptr);
    EXPECT_EQ(list.AddString("b"), 0);
    EXPECT_EQ(list.InsertString(0, "a"), 0);
    // Index -1 appends, while an index past the end is refused with -1 and adds nothing.
    EXPECT_EQ(list.InsertString(-1, "c"), 2);
    EXPECT_EQ(list.InsertString(9, "x"), -1);
    EXPECT_TRUE(list.SetItemData(1, 77));
    struct {
        const char* Name;
        int Index;
        intptr_t Data;
        int Sel;
    } cases[] = {
        { "first", 0, 0, 0 },
        { "with data", 1, 77, 0 },
        { "past the end", 3, -1, -1 },
        { "negative", -1, -1, -1 },
    };
    // The list is now a, b, c with 77 on b. Item data starts as 0, and a bad index gives -1 for
    // both data and selection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(list.GetItemData(c.Index), c.Data);
        EXPECT_EQ(list.GetSel(c.Index), c.Sel);
    }
    std::string text;
    EXPECT_FALSE(list.GetString(3, text));
    EXPECT_FALSE(list.DeleteString(3));
    EXPECT_TRUE(list.DeleteString(1));
    list.ResetContent();
    // The refused insert and delete leave no trace. One real delete logs the count before and
    // after it, 3 and 2, and the reset finds those 2 items.
    EXPECT_EQ(list.Log, (std::vector<std::string> { "added 0", "added 0", "added 2", "deleting 1 of 3", "deleted 1 of 2", "resetting 2" }));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CustomListBoxTest, SortedListPlacesAdditionsAndKeepsData)
{
    TRecordingListBox list(nullptr);
    list.AddString("pear");
    list.AddString("Apple");
    // The data is put on "pear" while it is at index 0. Sorting moves "pear" to 1 and "banana"
    // then pushes it to 2, where the data must still be found.
    list.SetItemData(0, 5);
    list.SetSorted(true);
    EXPECT_EQ(list.AddString("banana"), 1);
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string text;
        list.GetString(i, text);
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string> { "Apple", "banana", "pear" }));
    EXPECT_EQ(list.GetItemData(2), 5);
}

TEST(CustomListBoxTest, ExtentSetsTheScrollRangeAndItemsAreDrawnByTheControl)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* list = new TRecordingListBox(&form);
    list->SetParent(&form);
    list->SetBounds(5, 5, 100, 100);
    list->SetStyle(lbOwnerDrawVariable);
    list->SetItemHeight(15);
    for (const char* text : { "one", "two", "three" })
        list->AddString(text);
    form.Show();
    list->SetHorizontalExtent(400);
    // The range is how far the view can travel, the extent less the part already visible.
    EXPECT_EQ(list->GetHorizontalRange(), 400 - list->GetClientWidth());
    list->SetHorizontalPosition(50);
    EXPECT_EQ(list->GetHorizontalPosition(), 50);
    TRect r;
    ASSERT_TRUE(list->GetItemRect(2, r));
    EXPECT_EQ(r.Bottom - r.Top, 17);
    // Item rectangles follow scrolling, so 50 to the right puts the left edge at -50.
    EXPECT_EQ(r.Left, -50);
    list->SetHorizontalExtent(0);
    EXPECT_EQ(list->GetHorizontalRange(), 0);

    list->Repaint();
    // Lets a queued repaint run before the picture is taken and the drawn items are checked.
    QApplication::processEvents();
    GrabToPng(form, (std::filesystem::temp_directory_path() / "custom_list_box.png").string());
    EXPECT_NE(std::find(list->Drawn.begin(), list->Drawn.end(), 2), list->Drawn.end());

    // Adding the three strings was logged too, so the log is emptied before the input checks.
    list->Log.clear();
    ASSERT_TRUE(list->GetItemRect(1, r));
    // Qt's item views take mouse events on their viewport, and item rectangles use the same
    // coordinates; 2 below the top lies within item 1.
    QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, {}, QPoint(10, r.Top + 2));
    EXPECT_EQ(list->GetItemIndex(), 1);
    QTest::keyClick(list->List(), Qt::Key_Plus);
    EXPECT_EQ(list->Log, (std::vector<std::string> { "down 10," + std::to_string(r.Top + 2), "key +" }));
}

TEST(CustomListBoxTest, QtItemStateReadsAsOwnerDrawState)
{
    // Selection and focus carry over, a missing Enabled reads as disabled,
    // and Qt's other states leave the owner-draw state alone.
    const struct {
        // The flags add up: selected and focused without Enabled gives all three owner-draw flags,
        // while mouse-over, active and on add none.
        QStyle::State qt;
        TOwnerDrawState drawn;
    } cases[] = {
        { QStyle::State_Enabled, 0 },
        { QStyle::State_Enabled | QStyle::State_Selected, odSelected },
        { QStyle::State_Enabled | QStyle::State_HasFocus, odFocused },
        { QStyle::State_None, odDisabled },
        { QStyle::State_Selected | QStyle::State_HasFocus, odSelected | odFocused | odDisabled },
        { QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Active | QStyle::State_On, 0 },
    };
    for (const auto& c : cases) {
        QStyleOptionViewItem option;
        option.state = c.qt;
        EXPECT_EQ(OwnerDrawStateOf(option), c.drawn) << std::hex << c.qt.toInt();
    }
}

}
