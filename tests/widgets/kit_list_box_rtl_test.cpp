#include "widgets/kit_check_list_box.h"

#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plain kit list box and a check list box side by side, read right to
// left or left to right.
class TReadingForm final : public TForm {
public:
    explicit TReadingForm(TBiDiMode mode)
        : TForm(nullptr)
    {
        SetBounds(0, 0, 420, 140);
        Plain = new TKitCustomListBox(this);
        Plain->SetParent(this);
        Plain->SetBounds(10, 10, 190, 110);
        Plain->SetAutoScroll(true);
        Plain->SetBiDiMode(mode);
        Plain->GetItems().Assign({ "short", "a much longer line that needs scrolling sideways", "mid line" });
        Checks = new TKitCheckListBox(this);
        Checks->SetParent(this);
        Checks->SetBounds(220, 10, 190, 110);
        Checks->SetBiDiMode(mode);
        Checks->GetItems().Assign({ "first", "second", "third" });
        Checks->SetState(0, cbChecked);
        Show();
    }

    // The leftmost and rightmost columns of the list's viewport where item
    // 0 shows something other than the window colour, in client
    // coordinates; {-1, -1} for none.
    static std::pair<int, int> InkedColumns(TKitCustomListBox& list, const QImage& picture)
    {
        TRect r = list.ItemRect(0);
        QPoint origin = list.List()->viewport()->mapTo(list.List(), QPoint(0, 0));
        QRgb background = picture.pixel(origin.x() + list.GetClientWidth() / 2, origin.y() + r.Bottom + 40);
        std::pair<int, int> inked { -1, -1 };
        for (int x = 0; x < list.GetClientWidth(); ++x)
            for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
                if (picture.pixel(origin.x() + x, origin.y() + y) != background) {
                    if (inked.first < 0)
                        inked.first = x;
                    inked.second = x;
                }
        return inked;
    }

    static QImage Picture(TKitCustomListBox& list, const std::string& name)
    {
        std::string png = testing::TempDir() + name;
        GrabToPng(list, png);
        return QImage(QString::fromStdString(png));
    }

    TKitCustomListBox* Plain;
    TKitCheckListBox* Checks;
};

// Where item 0 ("short" / the checked "first") is drawn: read right to left,
// its text ends 2 pixels in from the right edge and the check box stands
// right of it; left to right everything starts at the left.
TEST(KitListBoxReadingTest, RightToLeftMirrorsTextAndCheckArea)
{
    struct {
        const char* Name;
        TBiDiMode Mode;
    } cases[] = { { "ltr", bdLeftToRight }, { "rtl", bdRightToLeft } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TReadingForm form(c.Mode);
        bool rtl = c.Mode == bdRightToLeft;
        form.Plain->SetHorizontalPosition(0);
        GrabToPng(form, testing::TempDir() + "kit_list_box_reading_" + c.Name + ".png");

        QImage plain = TReadingForm::Picture(*form.Plain, std::string("kit_list_box_plain_") + c.Name + ".png");
        auto [plainLeft, plainRight] = TReadingForm::InkedColumns(*form.Plain, plain);
        int width = form.Plain->GetClientWidth();
        int textWidth = form.Plain->GetCanvas().TextWidth("short");
        ASSERT_GE(plainLeft, 0);
        if (rtl) {
            EXPECT_GE(plainRight, width - 2 - 3);
            EXPECT_LT(plainRight, width - 2);
            EXPECT_GE(plainLeft, width - 2 - textWidth - 1);
        } else {
            EXPECT_LE(plainLeft, 2 + 2);
            EXPECT_LE(plainRight, 2 + textWidth + 1);
        }

        QImage checks = TReadingForm::Picture(*form.Checks, std::string("kit_check_list_box_") + c.Name + ".png");
        auto [checkLeft, checkRight] = TReadingForm::InkedColumns(*form.Checks, checks);
        int checkWidth = form.Checks->GetCheckWidth();
        int checksWidth = form.Checks->GetClientWidth();
        ASSERT_GE(checkLeft, 0);
        if (rtl) {
            // The check box is the rightmost thing, inside its area.
            EXPECT_GT(checkRight, checksWidth - checkWidth);
            EXPECT_GT(checkLeft, checksWidth / 2);
        } else {
            EXPECT_LT(checkLeft, checkWidth);
            EXPECT_LT(checkRight, checksWidth / 2);
        }
    }
}

// A click toggles the item when it falls in the check area, which is at
// the item's right end when reading right to left.
TEST(KitListBoxReadingTest, TheCheckAreaTakesClicksAtTheReadingEdge)
{
    struct {
        const char* Name;
        TBiDiMode Mode;
        bool NearRightTogglesIt;
        bool NearLeftTogglesIt;
    } cases[] = {
        { "ltr", bdLeftToRight, false, true },
        { "rtl", bdRightToLeft, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TReadingForm form(c.Mode);
        QWidget* viewport = form.Checks->List()->viewport();
        TRect r = form.Checks->ItemRect(1);
        int middle = (r.Top + r.Bottom) / 2;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(form.Checks->GetClientWidth() - 5, middle));
        EXPECT_EQ(form.Checks->GetState(1) == cbChecked, c.NearRightTogglesIt);
        form.Checks->SetState(1, cbUnchecked);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, middle));
        EXPECT_EQ(form.Checks->GetState(1) == cbChecked, c.NearLeftTogglesIt);
    }
}

// The horizontal extent is the widest item either way; read right to left
// the list starts scrolled to the items' right ends, where their texts
// begin, and scrolls leftwards into the rest of a long line.
TEST(KitListBoxReadingTest, RightToLeftScrollsFromTheRightEnd)
{
    TReadingForm ltr(bdLeftToRight);
    TReadingForm rtl(bdRightToLeft);
    std::string longest = "a much longer line that needs scrolling sideways";
    int extent = ListItemTextWidth(rtl.Plain->GetCanvas(), longest, 0);
    EXPECT_EQ(rtl.Plain->GetHorizontalExtent(), extent);
    EXPECT_EQ(rtl.Plain->GetHorizontalExtent(), ltr.Plain->GetHorizontalExtent());
    EXPECT_EQ(rtl.Plain->GetHorizontalRange(), extent - rtl.Plain->GetClientWidth());

    // Item 1, the long one, at the start: its right end is in view.
    TRect start = rtl.Plain->ItemRect(1);
    EXPECT_EQ(start.Right, rtl.Plain->GetClientWidth());
    EXPECT_EQ(start.Right - start.Left, extent);
    // Scrolled the whole range: its left end comes into view.
    rtl.Plain->SetHorizontalPosition(rtl.Plain->GetHorizontalRange());
    TRect scrolled = rtl.Plain->ItemRect(1);
    EXPECT_EQ(scrolled.Left, 0);
    GrabToPng(rtl, testing::TempDir() + "kit_list_box_reading_rtl_scrolled.png");
    // Deleting the widest scrolls back to the start.
    rtl.Plain->GetItems().Delete(1);
    EXPECT_EQ(rtl.Plain->GetHorizontalPosition(), 0);
    EXPECT_EQ(rtl.Plain->ItemRect(0).Right, rtl.Plain->GetClientWidth());
}

}
