/*
 * Exercises two list box controls, placed side by side on one small form, mostly through the
 * horizontal extent: the pixel width of the widest item, which sets how far a list can scroll.
 * Expected widths are measured on the list's own canvas, with an "x" added to the text because the
 * extent is one such letter wider than the item. A shared helper runs the deletion cases against
 * both controls. The remaining tests cover hit testing, list errors, item objects, sorting,
 * selection and painting, and some render to image files in the temporary directory. Each test
 * builds its own form, so no list state passes between tests.
 */
#include "widgets/kit_list_box.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_sys_utils.h"

#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window holding one list box of each kind.
class TListForm final : public TForm {
public:
    TListForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 420, 200);
        Kit = new TKitCustomListBox(this);
        Kit->SetName("lbKit");
        Kit->SetParent(this);
        Kit->SetBounds(10, 10, 121, 97);
        Kit->SetAutoScroll(true);
        Text = new TTextListBox(this);
        Text->SetName("lbUsers");
        Text->SetParent(this);
        Text->SetBounds(150, 10, 121, 97);
    }

    // Both controls are created with the form as their owner, and the tests never delete them.
    TKitCustomListBox* Kit;
    TTextListBox* Text;
};

// Measures with the list's current font, so the result has to be taken after a font change, not
// before. Callers add the trailing "x" themselves.
int WidthOf(TCustomListBox& list, const std::string& text) { return list.GetCanvas().TextWidth(text); }

void Fill(TKitCustomListBox& list, const std::vector<std::string>& texts) { list.GetItems().Assign(texts); }

void Fill(TTextListBox& list, const std::vector<std::string>& texts)
{
    list.ResetContent();
    for (const std::string& text : texts)
        list.AddString(text);
}

// The extent follows the widest item through additions and deletions,
// alike in both list boxes.
struct TExtentCase {
    // Deleted is an index into { "abc", "abcdefgh" }. WidestLeft is the widest remaining text with
    // its "x" already added, and ScrolledLeft tells whether the deletion must bring the scroll
    // position back to 0.
    const char* Name;
    int Deleted;
    const char* WidestLeft;
    bool ScrolledLeft;
};

// Deleting index 1 removes "abcdefgh", so the extent shrinks to the width of "abcx" and nothing is
// left to scroll. Deleting index 0 removes only "abc", so both the extent and the scrolled
// position must survive.
const TExtentCase ExtentCases[] = {
    { "widest goes", 1, "abcx", true },
    { "narrower goes", 0, "abcdefghx", false },
};

template<typename List>
void CheckExtentCases(TListForm& form, List& list)
{
    for (const TExtentCase& c : ExtentCases) {
        SCOPED_TRACE(c.Name);
        Fill(list, { "abc", "abcdefgh" });
        EXPECT_EQ(list.GetHorizontalExtent(), WidthOf(list, "abcdefghx"));
        EXPECT_EQ(list.GetMaxItemWidth(), WidthOf(list, "abcdefghx"));
        // At 30 pixels the long item no longer fits, which gives the list room to scroll.
        list.SetWidth(30);
        form.Show();
        list.SetHorizontalPosition(20);
        int before = list.GetHorizontalPosition();
        // Without a position above 0 the later comparison with 0 would prove nothing. A failure
        // here returns from this helper only, so the calling test carries on with its next
        // statement.
        ASSERT_GT(before, 0);
        // The two classes delete items through different calls. The branch not taken is never
        // instantiated, so each class needs to offer only its own call.
        if constexpr (std::is_same_v<List, TKitCustomListBox>)
            list.GetItems().Delete(c.Deleted);
        else
            list.DeleteString(c.Deleted);
        EXPECT_EQ(list.GetHorizontalExtent(), WidthOf(list, c.WidestLeft));
        EXPECT_EQ(list.GetHorizontalPosition() == 0, c.ScrolledLeft);
        // Back to the width the form's constructor set, so that the next case starts from the same
        // layout.
        list.SetWidth(121);
    }
}

TEST(KitListBoxTest, ExtentFollowsWidestItemThroughDeletions)
{
    TListForm form;
    CheckExtentCases(form, *form.Kit);
    CheckExtentCases(form, *form.Text);
}

TEST(KitListBoxTest, ClearingSetsExtentToZero)
{
    TListForm form;
    Fill(*form.Kit, { "one", "two three" });
    Fill(*form.Text, { "one", "two three" });
    ASSERT_GT(form.Kit->GetHorizontalExtent(), 0);
    form.Kit->Clear();
    form.Text->ResetContent();
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), 0);
    EXPECT_EQ(form.Kit->GetMaxItemWidth(), 0);
    EXPECT_EQ(form.Text->GetHorizontalExtent(), 0);
}

TEST(KitListBoxTest, ExtentIsTheWindowsScrollRange)
{
    TListForm form;
    form.Show();
    std::string longText(60, 'W');
    Fill(*form.Kit, { "a", longText });
    int extent = WidthOf(*form.Kit, longText + "x");
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), extent);
    // The range is the part of the extent that does not fit: an extent of 700 in a client width of
    // 117 would leave 583 pixels to scroll.
    EXPECT_EQ(form.Kit->GetHorizontalRange(), extent - form.Kit->GetClientWidth());
    form.Kit->Clear();
    // With no items the range stops at 0 instead of going negative by the client width.
    EXPECT_EQ(form.Kit->GetHorizontalRange(), 0);
}

TEST(KitListBoxTest, ColumnsKeepNoExtent)
{
    TListForm form;
    form.Kit->SetColumns(3);
    // The width changes after the columns were set, so the column width must follow a resize. It
    // is a whole number: 3 * 223 = 669, which leaves 2 of the 671 pixels outside the columns.
    form.Kit->SetWidth(671);
    EXPECT_EQ(form.Kit->GetColumnWidth(), 223);
    Fill(*form.Kit, { "a rather long item", "b" });
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), 0);
    // Back to one column: the extent is kept again.
    form.Kit->SetColumns(0);
    // The items were added while no extent was kept, so this switch has to measure the ones
    // already in the list.
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), WidthOf(*form.Kit, "a rather long itemx"));
}

TEST(KitListBoxTest, AutoScrollAndWidthEventsSwitchTheExtent)
{
    TListForm form;
    Fill(*form.Kit, { "abc" });
    form.Kit->SetAutoScroll(false);
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), 0);
    // Added while the extent is off. When auto scroll returns, this longer item must be counted
    // although its addition left the extent at 0.
    form.Kit->GetItems().Add("abcdef");
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), 0);
    form.Kit->SetAutoScroll(true);
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), WidthOf(*form.Kit, "abcdefx"));

    // Owner-drawn with both events: the handler's widths.
    form.Kit->SetStyle(lbOwnerDrawFixed);
    form.Kit->SetOnDrawItem([](TWinControl*, int, TRect, TOwnerDrawState) {});
    form.Kit->SetOnGetItemWidth([](TWinControl*, int index, int& width) { width = 300 + index; });
    // The handler gives 300 for item 0 and 301 for item 1. The larger is taken as it is, with no
    // "x" added.
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), 301);
    // The style stays owner-drawn, but without a width handler the text widths count again.
    form.Kit->SetOnGetItemWidth(nullptr);
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), WidthOf(*form.Kit, "abcdefx"));
}

TEST(KitListBoxTest, FontChangeRecomputesExtent)
{
    TListForm form;
    Fill(*form.Kit, { "abcdefgh" });
    Fill(*form.Text, { "abcdefgh" });
    int before = form.Kit->GetHorizontalExtent();
    form.Kit->GetFont().SetSize(20);
    form.Text->GetFont().SetSize(20);
    // The comparisons below measure with the same canvas as the list, so they could also agree on
    // an unchanged font. This check shows that the extent really grew.
    EXPECT_GT(form.Kit->GetHorizontalExtent(), before);
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), WidthOf(*form.Kit, "abcdefghx"));
    EXPECT_EQ(form.Text->GetHorizontalExtent(), WidthOf(*form.Text, "abcdefghx"));
}

TEST(KitListBoxTest, TabWidthStopsTabsAndIsNeverNegative)
{
    TListForm form;
    form.Kit->SetTabWidth(-5);
    EXPECT_EQ(form.Kit->GetTabWidth(), 0);
    form.Kit->SetTabWidth(16);
    TCanvas& canvas = form.Kit->GetCanvas();
    // A tab width of 16 comes to four widths of "0": with a digit 7 pixels wide the stop is at 28.
    int stop = TabStopPixels(canvas, 16);
    EXPECT_EQ(stop, static_cast<int>(std::nearbyint(canvas.TextWidth("0") * 4.0)));
    Fill(*form.Kit, { "a\tb\tc" });
    // "a" and "b" are each narrower than a stop, so "b" starts at the first stop and "c" at the
    // second. Only the text after the last tab adds its own width.
    int expected = 2 * stop + canvas.TextWidth("cx");
    EXPECT_EQ(form.Kit->GetHorizontalExtent(), expected);
}

TEST(KitListBoxTest, ItemAtPosAndItemRect)
{
    TListForm form;
    form.Show();
    Fill(*form.Kit, { "one", "two" });
    TRect first = form.Kit->ItemRect(0);
    int height = first.Bottom - first.Top;
    ASSERT_GT(height, 0);
    // The points are built from the measured row height, which depends on the font. Below the last
    // item the result is the item count, here 2, unless only existing items are wanted; then it is
    // -1. A point outside the client area gives -1 even without that restriction.
    struct {
        const char* Name;
        TPoint Point;
        bool ExistingOnly;
        int Expected;
    } cases[] = {
        { "first item", { 5, first.Top + 1 }, true, 0 },
        { "second item", { 5, first.Top + height + 1 }, false, 1 },
        { "below the last", { 5, first.Top + 2 * height + 3 }, false, 2 },
        { "below the last, existing only", { 5, first.Top + 2 * height + 3 }, true, -1 },
        { "outside the client area", { -3, 2 }, false, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(form.Kit->ItemAtPos(c.Point, c.ExistingOnly), c.Expected);
    }
    // Index 2 equals the count and still gets a full row, the place where a next item would go.
    // Index 5 lies further out and gets a rectangle of no width.
    TRect after = form.Kit->ItemRect(2);
    EXPECT_EQ(after.Top, first.Top + 2 * height);
    EXPECT_EQ(after.Bottom - after.Top, height);
    TRect beyond = form.Kit->ItemRect(5);
    EXPECT_EQ(beyond.Right - beyond.Left, 0);
}

TEST(KitListBoxTest, MissingIndexesRaiseListErrors)
{
    TListForm form;
    Fill(*form.Kit, { "one" });
    TKitListBoxStrings& items = form.Kit->GetItems();
    try {
        items.Get(5);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    EXPECT_THROW(items.GetObject(-1), EListError);
    EXPECT_THROW(items.Delete(1), EListError);
    EXPECT_THROW(form.Kit->GetSelected(3), EListError);
    // Inserting past the end raises a different exception class from reading or deleting there.
    // None of the failed calls may change the list, as the count below confirms.
    EXPECT_THROW(items.Insert(7, "x"), EOutOfResources);
    EXPECT_EQ(items.GetCount(), 1);
}

TEST(KitListBoxTest, StringsMoveWithTheirObjects)
{
    TListForm form;
    TKitListBoxStrings& items = form.Kit->GetItems();
    items.AddObject("a", 10);
    items.AddObject("b", 20);
    items.AddObject("c", 30);
    items.Exchange(0, 2);
    EXPECT_EQ(items.GetTexts(), (std::vector<std::string> { "c", "b", "a" }));
    EXPECT_EQ(items.GetObject(0), 30);
    EXPECT_EQ(items.GetObject(2), 10);
    // "c" is taken from index 0 and ends at index 2, so the other two move up by one: c, b, a
    // becomes b, a, c, and the object 30 travels with "c".
    items.Move(0, 2);
    EXPECT_EQ(items.GetTexts(), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(items.GetObject(2), 30);
    // Replacing the text at index 1 keeps its object 10. The search below finds "z" by "Z", so it
    // ignores case.
    items.Put(1, "z");
    EXPECT_EQ(items.Get(1), "z");
    EXPECT_EQ(items.GetObject(1), 10);
    EXPECT_EQ(items.IndexOf("Z"), 1);
}

TEST(KitListBoxTest, SortedListKeepsOrder)
{
    TListForm form;
    Fill(*form.Kit, { "pear", "Apple" });
    // Sorting is switched on after the list was filled, so it must reorder the present items as
    // well as place later additions.
    form.Kit->SetSorted(true);
    form.Kit->GetItems().Add("banana");
    EXPECT_EQ(form.Kit->GetItems().GetTexts(), (std::vector<std::string> { "Apple", "banana", "pear" }));
}

TEST(KitListBoxTest, SelectionByCodeAndByMouse)
{
    TListForm form;
    form.Show();
    Fill(*form.Kit, { "one", "two", "three" });
    int clicks = 0;
    form.Kit->OnClick = [&](TObject*) { ++clicks; };
    form.Kit->SetSelected(1, true);
    EXPECT_EQ(form.Kit->GetItemIndex(), 1);
    EXPECT_EQ(form.Kit->GetSelCount(), 1);
    // Deselecting an item that is not the selected one leaves the selection alone; only
    // deselecting item 1 itself clears it to -1.
    form.Kit->SetSelected(0, false);
    EXPECT_EQ(form.Kit->GetItemIndex(), 1);
    form.Kit->SetSelected(1, false);
    EXPECT_EQ(form.Kit->GetItemIndex(), -1);
    EXPECT_EQ(clicks, 0);

    TRect r = form.Kit->ItemRect(2);
    // The rows belong to the list's viewport, so the click is sent there, halfway down item 2.
    // Unlike the selections made in code, it must raise OnClick once.
    QTest::mouseClick(form.Kit->List()->viewport(), Qt::LeftButton, {}, QPoint(10, (r.Top + r.Bottom) / 2));
    EXPECT_EQ(form.Kit->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 1);

    // Selections now add up instead of replacing each other. Items 0 and 2 are both set
    // explicitly, so the result does not depend on what the earlier click left selected.
    form.Kit->SetMultiSelect(true);
    form.Kit->SetSelected(0, true);
    form.Kit->SetSelected(2, true);
    EXPECT_TRUE(form.Kit->GetSelected(0));
    EXPECT_FALSE(form.Kit->GetSelected(1));
    EXPECT_EQ(form.Kit->GetSelCount(), 2);
}

TEST(KitListBoxTest, OwnerDrawnItemsGetTheirRectangles)
{
    TListForm form;
    form.Kit->SetStyle(lbOwnerDrawVariable);
    form.Kit->OnMeasureItem = [](TWinControl*, int index, int& height) { height = 20 + 10 * index; };
    std::vector<std::pair<int, int>> drawn;
    form.Kit->SetOnDrawItem([&](TWinControl* control, int index, TRect rect, TOwnerDrawState) {
        auto* list = static_cast<TKitCustomListBox*>(control);
        list->GetCanvas().FillRect(rect);
        list->GetCanvas().TextOut(rect.Left + 2, rect.Top, "#" + std::to_string(index));
        drawn.emplace_back(index, rect.Bottom - rect.Top);
    });
    Fill(*form.Kit, { "a", "b", "c" });
    form.Show();
    std::string png = (std::filesystem::temp_directory_path() / "kit_list_box_owner_drawn.png").string();
    GrabToPng(form, png);
    EXPECT_EQ(form.Kit->ItemRect(1).Bottom - form.Kit->ItemRect(1).Top, 30);
    // An empty record would let the loop below pass without checking anything. An item painted
    // more than once is harmless, since every entry is compared by its own index: 20, 30 or 40
    // pixels.
    ASSERT_FALSE(drawn.empty());
    for (auto [index, height] : drawn)
        EXPECT_EQ(height, 20 + 10 * index);
}

TEST(KitListBoxTest, GreySelectionWhenUnfocused)
{
    TListForm form;
    Fill(*form.Kit, { "selected line", "other" });
    Fill(*form.Text, { "a text list box line that is long", "b" });
    form.Kit->SetItemIndex(0);
    form.Show();
    // A pixel inside the selected item, right of its text.
    auto selectionColour = [&](const char* name) {
        std::string png = (std::filesystem::temp_directory_path() / name).string();
        GrabToPng(*form.Kit, png);
        QImage picture(QString::fromStdString(png));
        TRect r = form.Kit->ItemRect(0);
        // ItemRect counts from the viewport, while the picture shows the whole list widget, so the
        // point has to be mapped from one to the other.
        QPoint p = form.Kit->List()->viewport()->mapTo(form.Kit->List(), QPoint(r.Right - 8, (r.Top + r.Bottom) / 2));
        return static_cast<TColor>(ColorToRGB(RGB(qRed(picture.pixel(p)), qGreen(picture.pixel(p)), qBlue(picture.pixel(p)))));
    };
    EXPECT_EQ(selectionColour("kit_list_box_highlight.png"), ColorToRGB(clHighlight));
    form.Kit->SetGraySelection(true);
    EXPECT_EQ(selectionColour("kit_list_box_grey.png"), ColorToRGB(clBtnFace));
}

TEST(KitListBoxTest, PaintsItsItemsIntoABitmap)
{
    TListForm form;
    form.Kit->SetStyle(lbOwnerDrawFixed);
    form.Kit->SetItemHeight(20);
    Fill(*form.Kit, { "first", "second", "third", "fourth", "fifth", "sixth" });
    // Item 0 is selected on purpose: the last check shows that the selection does not reach the
    // bitmap.
    form.Kit->SetSelected(0, true);
    TBitmap picture;
    form.Kit->PaintTo(picture);
    EXPECT_EQ(picture.GetWidth(), 121);
    EXPECT_EQ(picture.GetHeight(), 97);
    picture.SaveToFile((std::filesystem::temp_directory_path() / "kit_list_box_paint_to.bmp").string());
    // Items are drawn plain (no selection) from the top, 20 pixels each: the
    // text of each of the five that fit starts 2 pixels in.
    auto inked = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 60; ++x)
                if (ColorToRGB(picture.GetPixel(x, y)) != ColorToRGB(clWindow))
                    ++n;
        return n;
    };
    // Rows 0 to 3 end at pixel 80, well inside the height of 97, while a fifth would run to 100.
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        EXPECT_GT(inked(item * 20, item * 20 + 20), 10);
    }
    // The strip holds 60 * 20 = 1200 pixels. A selection bar would fill more than half of it,
    // plain text does not.
    EXPECT_EQ(inked(0, 20) > 20 * 60 / 2, false);
}

}
