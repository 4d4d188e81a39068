/*
 * Checks the flat combo box from three sides: the geometry of its edit part and list, the look it
 * reports, and the pixels it paints. The fixture puts the box and a plain edit on one form; tests
 * that need focus, hover or an open list call ShowAndSettle first, then change the state and pump
 * events until the box reports it. Colours are read from a bitmap the box is painted into, not
 * from the screen.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/widget_access.h"
#include "report/output/preview/vez_combo_box.h"
#include "report/output/preview/vez_ctrls.h"
#include "tests/support/gui_support.h"
#include "tests/support/pump_loop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

class FlatCombo : public testing::Test {
protected:
    FlatCombo()
    {
        Form.SetBounds(40, 40, 300, 160);
        Combo = MakeControl<TvezComboBox>(&Form, &Form, "cbZoom", 20, 20, 120, 21);
        Other = MakeControl<TEdit>(&Form, &Form, "edOther", 20, 80, 120, 21);
        for (const char* zoom : { "25 %", "50 %", "75 %", "100 %", "150 %", "200 %" })
            Combo->GetItems().Add(zoom);
        Combo->SetItemIndex(3);
    }

    // The box as it is drawn now, read at window coordinates.
    TColor PixelAt(int x, int y)
    {
        TBitmap picture;
        PaintControlTo(*Combo, picture);
        return picture.GetPixel(x, y);
    }

    // Focus and the open list depend on a visible, active window, and both arrive through the
    // event loop, hence the wait. A failed ASSERT here leaves only this method; the calling test
    // goes on.
    void ShowAndSettle()
    {
        Form.Show();
        WidgetOf(Form)->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return WidgetOf(Combo)->isVisible() && WidgetOf(Form)->isActiveWindow(); }));
    }

    TForm Form { nullptr };
    TvezComboBox* Combo { nullptr };
    TEdit* Other { nullptr };
};

// Sends the event straight to the widget, so the result doesn't depend on where the real cursor
// is; the position (5, 5) lies inside the box.
void SendHover(TControl& control, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(WidgetOf(control), &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(WidgetOf(control), &event);
    }
}

}

TEST_F(FlatCombo, StartsAsAnEditableFlatBox)
{
    EXPECT_EQ(Combo->GetStyle(), csDropDown);
    EXPECT_EQ(Combo->GetButtonWidth(), 11);
    EXPECT_EQ(Combo->GetListWidth(), 0);
    EXPECT_FALSE(Combo->GetReadOnly());
    TvezComboBox fresh(nullptr);
    EXPECT_EQ(fresh.GetWidth(), 100);
    TBitmap measure(1, 1);
    measure.GetCanvas().GetFont().Assign(fresh.GetFont());
    EXPECT_EQ(fresh.GetItemHeight(), measure.GetCanvas().TextHeight("Wg"));

    // The edit part sits inside the frame and left of the button.
    ShowAndSettle();
    QLineEdit* line = Combo->Box()->lineEdit();
    ASSERT_NE(line, nullptr);
    // For 120 by 21 the edit part is 101 by 15: 3 pixels off at the left, top and bottom, and 11
    // for the button plus 5 more at the right.
    EXPECT_EQ(line->geometry(), QRect(3, 3, 120 - 11 - 8, 21 - 6));
    Combo->SetBounds(20, 20, 150, 25);
    EXPECT_EQ(line->geometry(), QRect(3, 3, 150 - 11 - 8, 25 - 6));

    Combo->SetReadOnly(true);
    EXPECT_TRUE(line->isReadOnly());
    Combo->SetReadOnly(false);
    EXPECT_FALSE(line->isReadOnly());
}

TEST_F(FlatCombo, ListHeightFollowsTheItemsShownAtOnce)
{
    // The height is the number of lines times the item height, plus 2. The lines are the items, at
    // most DropDownCount and at least one: 20 items with 8 at once give 8 lines, 3 give 3, and an
    // empty list still gives one.
    const int h = Combo->GetItemHeight();
    const struct {
        int Items;
        int DropDownCount;
        int Expected;
    } cases[] = {
        { 20, 8, 8 * h + 2 },
        { 3, 8, 3 * h + 2 },
        { 0, 8, h + 2 },
        { 1, 1, h + 2 },
    };
    for (const auto& c : cases) {
        Combo->Clear();
        for (int i = 0; i < c.Items; ++i)
            Combo->GetItems().Add(std::to_string(i));
        Combo->SetDropDownCount(c.DropDownCount);
        EXPECT_EQ(Combo->GetListHeight(), c.Expected) << c.Items << " items, " << c.DropDownCount << " at once";
    }
}

TEST_F(FlatCombo, TheOpenListTakesListWidthAndListHeight)
{
    for (int i = 0; i < 20; ++i)
        Combo->GetItems().Add("item " + std::to_string(i));
    Combo->SetListWidth(200);
    ShowAndSettle();
    Combo->SetDroppedDown(true);
    ASSERT_TRUE(PumpUntil([&] { return Combo->GetDroppedDown(); }));
    // The view sits in a popup of its own, so the size to check is that of its top-level window.
    QWidget* list = Combo->Box()->view()->window();
    EXPECT_EQ(list->width(), 200);
    EXPECT_EQ(list->height(), Combo->GetListHeight());
    EXPECT_FALSE(Combo->GetDropsUp());
    EXPECT_EQ(Combo->GetLook(), (TvezComboLook { true, 2 })) << "pressed while the list is open";
    EXPECT_EQ(Combo->Box()->view()->visualRect(Combo->Box()->model()->index(1, 0)).height(), Combo->GetItemHeight())
        << "every item is one line of the box's font";
    Combo->SetDroppedDown(false);
    ASSERT_TRUE(PumpUntil([&] { return !Combo->GetDroppedDown(); }));

    // Without a width of its own the list is as wide as the box.
    Combo->SetListWidth(0);
    Combo->SetDroppedDown(true);
    ASSERT_TRUE(PumpUntil([&] { return Combo->GetDroppedDown(); }));
    // The same window is measured again, which relies on the popup being kept when the list
    // closes.
    EXPECT_EQ(list->width(), Combo->GetWidth());
    Combo->SetDroppedDown(false);
}

// The frame and the button light up for the mouse and the focus, and
// press while the list is open; a disabled box is grey.
TEST_F(FlatCombo, FrameAndButtonShowTheBoxState)
{
    ShowAndSettle();
    Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return Other->Focused(); }, 2000)) << "the box starts without the focus";
    const int w = Combo->GetWidth();
    const int h = Combo->GetHeight();
    // Inside the button, clear of its frame, the separator and the arrow.
    const int fillX = w - 4;
    const int fillY = 3;
    // With a box of 120 by 21 and a button of 11 the points are: fill (116, 3), arrow from (110,
    // 9), separator at x 105. The divisions drop their remainders: 11 / 2 is 5 and 17 / 2 is 8.
    const int arrowX = 11 / 2 + w - 11 - 4;
    const int arrowY = (h - 4) / 2 + 1;
    const int separatorX = w - 11 - 4;
    // Enter brings the box into a state and Leave takes it back to normal, so the rows can run one
    // after another on the same box.
    struct TRow {
        const char* Name;
        std::function<void()> Enter;
        std::function<void()> Leave;
        TvezComboLook Look;
        TColor Frame;
        TColor Fill;
        TColor Separator;
        TColor Arrow;
    };
    const TColor hot = BlendColors(clHighlight, clWindow, 30);
    const TColor pressed = BlendColors(clHighlight, clWindow, 50);
    const TRow rows[] = {
        { "normal", [] {}, [] {}, { false, 0 }, clBtnFace, clBtnFace, clWindow, clBtnText },
        { "mouse over it", [&] { SendHover(*Combo, true); }, [&] { SendHover(*Combo, false); }, { true, 1 },
            clHighlight, hot, clHighlight, clBtnText },
        { "focused", [&] { Combo->SetFocus(); }, [&] { Other->SetFocus(); }, { true, 1 }, clHighlight, hot,
            clHighlight, clBtnText },
        { "list open", [&] { Combo->SetDroppedDown(true); }, [&] { Combo->SetDroppedDown(false); }, { true, 2 },
            clHighlight, pressed, clHighlight, clCaptionText },
    };
    for (const TRow& row : rows) {
        row.Enter();
        // The result of the wait is not tested here: if the look doesn't come, the next line fails
        // and names the row and the look it found.
        PumpUntil([&] { return Combo->GetLook() == row.Look; }, 2000);
        EXPECT_EQ(Combo->GetLook(), row.Look) << row.Name;
        TBitmap picture;
        PaintControlTo(*Combo, picture);
        EXPECT_EQ(picture.GetPixel(0, 0), ColorToRGB(row.Frame)) << row.Name;
        EXPECT_EQ(picture.GetPixel(1, 1), ColorToRGB(clWindow)) << row.Name << ": inner frame";
        EXPECT_EQ(picture.GetPixel(fillX, fillY), ColorToRGB(row.Fill)) << row.Name;
        EXPECT_EQ(picture.GetPixel(separatorX, h / 2), ColorToRGB(row.Separator)) << row.Name;
        // The arrow's top row starts at arrowX, and its tip is two columns in and two rows down:
        // (110, 9) and (112, 11), with plain fill again at (115, 9).
        EXPECT_EQ(picture.GetPixel(arrowX + 2, arrowY + 2), ColorToRGB(row.Arrow)) << row.Name << ": arrow tip";
        EXPECT_EQ(picture.GetPixel(arrowX, arrowY), ColorToRGB(row.Arrow)) << row.Name << ": arrow top";
        EXPECT_EQ(picture.GetPixel(arrowX + 5, arrowY), ColorToRGB(row.Fill)) << row.Name << ": right of the arrow";
        row.Leave();
        // An empty look is the normal one, { false, 0 }; waiting for it keeps this row's state out
        // of the next.
        PumpUntil([&] { return Combo->GetLook() == TvezComboLook {}; }, 2000);
    }

    Combo->SetEnabled(false);
    TBitmap picture;
    PaintControlTo(*Combo, picture);
    EXPECT_EQ(picture.GetPixel(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(picture.GetPixel(fillX, fillY), ColorToRGB(clBtnFace));
    EXPECT_EQ(picture.GetPixel(arrowX + 2, arrowY + 2), ColorToRGB(clGrayText));
}

// Nothing is expected of the pixels here: the test writes a picture of three boxes, one hovered
// and one disabled, and prints its path for someone to look at.
TEST_F(FlatCombo, DrawnOffscreen)
{
    Combo->SetText("100 %");
    auto* hot = MakeControl<TvezComboBox>(&Form, &Form, "cbHot", 160, 20, 100, 21);
    hot->GetItems().Add("Вариант");
    hot->SetItemIndex(0);
    auto* off = MakeControl<TvezComboBox>(&Form, &Form, "cbOff", 160, 80, 100, 21);
    off->SetEnabled(false);
    ShowAndSettle();
    SendHover(*hot, true);
    const std::string png = testing::TempDir() + "vez_combo_boxes.png";
    GrabToPng(Form, png);
    std::printf("picture: %s\n", png.c_str());
}

TEST_F(FlatCombo, ItemsAreDrawnByTheBox)
{
    TBitmap picture(120, 2 * Combo->GetItemHeight());
    const TRect first = Rect(0, 0, 120, Combo->GetItemHeight());
    const TRect second = Rect(0, Combo->GetItemHeight(), 120, 2 * Combo->GetItemHeight());
    Combo->DrawItem(picture.GetCanvas(), 0, first, odSelected);
    Combo->DrawItem(picture.GetCanvas(), 1, second, 0);
    EXPECT_EQ(picture.GetPixel(100, 1), ColorToRGB(clHighlight));
    EXPECT_EQ(picture.GetPixel(100, second.Top + 1), ColorToRGB(clWindow));
    EXPECT_EQ(picture.GetPixel(1, second.Top + 1), ColorToRGB(clWindow)) << "a gap before the text";
    // Only pixels in the exact text colour are counted; how many there are depends on the font,
    // hence a low bound and not an exact number.
    int text = 0;
    for (int y = second.Top; y < second.Bottom; ++y)
        for (int x = 2; x < 40; ++x)
            text += picture.GetPixel(x, y) == ColorToRGB(clWindowText);
    EXPECT_GT(text, 10) << "the item's text";
}
