/*
 * Checks how a label measures itself, draws its shadow, answers its accelerator, tracks the mouse
 * and follows the focus of a linked control. Each test that needs a window builds a small form
 * with one label and two edits. Sizes are compared with earlier measurements or with the font's
 * own line height, so the expected values do not depend on a particular font. Drawing is checked
 * by rendering into a bitmap and comparing the boxes that enclose the pixels of the text colour
 * and of the shadow colour. Focus changes arrive through the event loop, so those tests wait for
 * them before going on.
 */
#include "widgets/kit_label.h"

#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/widget_access.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace {

class TLabelForm final : public TForm {
public:
    TLabelForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 420, 160);
        // The defaults test relies on this: the label takes its colour from the parent and must
        // report clBtnFace.
        SetColor(clBtnFace);
        Label = MakeControl<TKitLabel>(this, this, "Label", 10, 10, 65, 17);
        Edit = MakeControl<TEdit>(this, this, "Edit", 10, 40, 120, 22);
        Other = MakeControl<TEdit>(this, this, "Other", 10, 70, 120, 22);
    }

    // Shows and activates the window first, because Qt reports a focus widget only for the active
    // window. Returns false if the focus does not arrive while the loop is pumped, so callers
    // assert on it.
    bool ShowAndFocus(TWinControl& control)
    {
        Show();
        GetWidget()->activateWindow();
        control.SetFocus();
        return PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(control); });
    }

    // The form is the owner of all three controls. Nothing resets these pointers when a test
    // deletes a control early, so they must not be used after that.
    TKitLabel* Label;
    TEdit* Edit;
    TEdit* Other;
};

// Measures on a separate canvas that has been given the label's font, so the result does not rest
// on the label's own sizing.
int LineHeight(TKitLabel& label)
{
    TCanvas canvas;
    canvas.GetFont().Assign(label.GetFont());
    return canvas.TextHeight("Wg");
}

// Starts inside out, so the first matching pixel sets all four sides. The sides are inclusive, and
// Right stays at -1 when nothing matched.
struct TBox {
    int Left { INT_MAX };
    int Top { INT_MAX };
    int Right { -1 };
    int Bottom { -1 };
};

// Only exact matches count: blended pixels on the edge of a smoothed glyph are passed over.
TBox BoxOf(TBitmap& bitmap, TColor color)
{
    TBox box;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetPixel(x, y) == color) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

}

TEST(KitLabel, StartsWithItsDefaults)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    EXPECT_TRUE(l.GetAutoSize());
    EXPECT_EQ(l.GetShadowSize(), 1);
    EXPECT_EQ(l.GetShadowPos(), spLeftTop);
    EXPECT_EQ(l.GetShadowColor(), clBtnHighlight);
    EXPECT_TRUE(l.GetShowAccelChar());
    EXPECT_FALSE(l.GetShowFocus());
    EXPECT_TRUE(l.GetParentColor());
    EXPECT_EQ(l.GetColor(), clBtnFace);
}

TEST(KitLabel, EmptyAutoSizedLabelKeepsOneLineOfHeight)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    l.SetCaption("Text");
    int lineHeight = l.GetHeight();
    EXPECT_EQ(lineHeight, LineHeight(l));
    // Neither an empty caption nor a lone accelerator mark has anything to draw, yet the height
    // must not collapse.
    l.SetCaption("");
    EXPECT_EQ(l.GetHeight(), lineHeight);
    EXPECT_GT(l.GetWidth(), 2);
    l.SetCaption("&");
    EXPECT_EQ(l.GetHeight(), lineHeight);
}

TEST(KitLabel, ShadowBelowTheTextGrowsTheMeasuredSize)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    l.SetCaption("Text");
    // Measured with the default one-pixel shadow at the left top. The full 3 pixels are expected
    // on top of this, not 3 - 1 = 2, so that default shadow adds nothing to the size.
    int width = l.GetWidth();
    int height = l.GetHeight();
    l.SetShadowPos(spRightBottom);
    l.SetShadowSize(3);
    EXPECT_EQ(l.GetWidth(), width + 3);
    EXPECT_EQ(l.GetHeight(), height + 3);
}

TEST(KitLabel, DrawShadowTextMovesTheShadowToEachSide)
{
    // Dx and Dy are the shadow's offset from the text for a shadow size of 2.
    struct TCase {
        TShadowPosition Pos;
        int Dx;
        int Dy;
    };
    const TCase cases[] = { { spLeftTop, -2, -2 }, { spLeftBottom, -2, 2 }, { spRightBottom, 2, 2 }, { spRightTop, 2, -2 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pos);
        TBitmap bitmap;
        bitmap.SetSize(60, 40);
        TCanvas& canvas = bitmap.GetCanvas();
        canvas.GetBrush().SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, 60, 40));
        // A clear brush draws text without filling behind it, so the text does not wipe out the
        // shadow already drawn.
        canvas.GetBrush().SetStyle(bsClear);
        // Large bold strokes leave pixels of the pure colour, which BoxOf needs to find them.
        canvas.GetFont().SetSize(20);
        canvas.GetFont().SetStyle(fsBold);
        canvas.GetFont().SetColor(clBlack);
        TRect rect = Rect(10, 5, 50, 35);
        int height = DrawShadowText(canvas, "I", rect, DT_CENTER, 2, clRed, c.Pos);
        // The shadow is drawn in red with the same canvas, so the font colour has to be put back.
        EXPECT_EQ(canvas.GetFont().GetColor(), clBlack);
        EXPECT_EQ(height, canvas.TextHeight("I") + 2);
        // The rectangle grows only towards the shadow. For spLeftBottom, with offset (-2, 2), Left
        // becomes 10 - 2 = 8, while Top stays 5 and Right stays 50.
        EXPECT_EQ(rect.Left, 10 + std::min(c.Dx, 0));
        EXPECT_EQ(rect.Top, 5 + std::min(c.Dy, 0));
        EXPECT_EQ(rect.Right, 50 + std::max(c.Dx, 0));
        TBox text = BoxOf(bitmap, clBlack);
        TBox shadow = BoxOf(bitmap, clRed);
        // Stops here if nothing was drawn; the comparisons below would otherwise work on the box's
        // starting values.
        ASSERT_GE(text.Right, 0);
        ASSERT_GE(shadow.Right, 0);
        // The text lies over the shadow: the shadow shows on its side only.
        if (c.Dx > 0)
            EXPECT_EQ(shadow.Right, text.Right + c.Dx);
        else
            EXPECT_EQ(shadow.Left, text.Left + c.Dx);
        if (c.Dy > 0)
            EXPECT_EQ(shadow.Bottom, text.Bottom + c.Dy);
        else
            EXPECT_EQ(shadow.Top, text.Top + c.Dy);
    }
}

TEST(KitLabel, DisabledWithoutShadowIsGreyWithAWhiteShadowRightAndDown)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    l.GetFont().SetSize(20);
    l.GetFont().SetStyle(fsBold);
    l.SetCaption("II");
    // With no shadow of its own, the disabled label still gets a highlight one pixel right and
    // down. That must not change the stored shadow size, which is checked at the end.
    l.SetShadowSize(0);
    l.SetEnabled(false);
    TBitmap bitmap;
    l.PaintTo(bitmap);
    TBox grey = BoxOf(bitmap, ColorToRGB(clGrayText));
    TBox white = BoxOf(bitmap, ColorToRGB(clBtnHighlight));
    ASSERT_GE(grey.Right, 0);
    ASSERT_GE(white.Right, 0);
    EXPECT_EQ(white.Right, grey.Right + 1);
    EXPECT_EQ(white.Bottom, grey.Bottom + 1);
    // The grey text covers part of the white, so on these two sides only the order of the edges is
    // checked.
    EXPECT_GE(white.Left, grey.Left);
    EXPECT_GE(white.Top, grey.Top);
    EXPECT_EQ(l.GetShadowSize(), 0);
}

TEST(KitLabel, RightJustifiedAutoSizeKeepsTheRightEdge)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    l.SetCaption("Short");
    l.SetAlignment(taRightJustify);
    l.SetLeft(200);
    // Left was set after the caption had sized the label, so this edge is the one to keep: a later
    // caption has to move Left by the change in width.
    int right = l.GetLeft() + l.GetWidth();
    l.SetCaption("A much longer caption");
    EXPECT_EQ(l.GetLeft() + l.GetWidth(), right);
    EXPECT_LT(l.GetLeft(), 200);
    l.SetCaption("S");
    EXPECT_EQ(l.GetLeft() + l.GetWidth(), right);
}

TEST(KitLabel, MarginsAreNeverNegativeAndWidenTheLabel)
{
    struct TCase {
        int Given;
        int Stored;
    };
    // A negative margin is stored as 0 and adds nothing. With 7 on both sides the label grows by
    // 14.
    const TCase cases[] = { { -3, 0 }, { 0, 0 }, { 7, 7 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Given);
        TLabelForm form;
        TKitLabel& l = *form.Label;
        l.SetCaption("Text");
        int width = l.GetWidth();
        l.SetLeftMargin(c.Given);
        EXPECT_EQ(l.GetLeftMargin(), c.Stored);
        l.SetRightMargin(c.Given);
        EXPECT_EQ(l.GetRightMargin(), c.Stored);
        EXPECT_EQ(l.GetWidth(), width + 2 * c.Stored);
    }
}

TEST(KitLabel, AcceleratorFocusesTheFocusControl)
{
    TLabelForm form;
    TKitLabel& l = *form.Label;
    l.SetFocusControl(form.Edit);
    l.SetShowFocus(true);
    ASSERT_TRUE(form.ShowAndFocus(*form.Other));
    // The label reports the focus of its linked control, not its own, and here the other edit has
    // it.
    EXPECT_FALSE(l.GetFocused());
    // The key as the window system sends it: a letter's key code is its
    // capital; the text is what Alt with the key types.
    const struct {
        const char* Caption;
        int Key;
        const char16_t* Text;
        Qt::KeyboardModifiers Modifiers;
    } rows[] = {
        { "&Name", Qt::Key_N, u"n", Qt::AltModifier },
        { "&Имя", 0x418, u"и", Qt::AltModifier },
        { "&Имя", 0x418, u"И", Qt::AltModifier | Qt::ShiftModifier },
        { "&имя", 0x418, u"", Qt::AltModifier },
    };
    // The last row carries no text, so the key code alone must match: 0x418 is the capital of the
    // small letter in the caption.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Caption);
        l.SetCaption(row.Caption);
        // The key goes to the edit that has the focus, not to the label, so the accelerator has to
        // find its way from there.
        QTest::sendKeyEvent(QTest::Click, WidgetOf(form.Other), static_cast<Qt::Key>(row.Key),
            QString::fromUtf16(row.Text), row.Modifiers);
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(form.Edit); }));
        EXPECT_TRUE(l.GetFocused());
        // Takes the focus away again, so the next row cannot pass on the focus left by this one.
        form.Other->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return !l.GetFocused(); }));
    }
    EXPECT_TRUE(l.DialogChar(U'и'));
    EXPECT_TRUE(l.DialogChar(U'И'));
    // A letter is matched whatever its case, but this one is a different letter despite its
    // similar shape.
    EXPECT_FALSE(l.DialogChar(U'й'));
    form.Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !l.GetFocused(); }));
    l.SetCaption("&Name");
    // Another letter, a disabled label or no accelerator shown leave the
    // focus where it is.
    EXPECT_FALSE(l.DialogChar(U'x'));
    l.SetEnabled(false);
    EXPECT_FALSE(l.DialogChar(U'n'));
    l.SetEnabled(true);
    l.SetShowAccelChar(false);
    EXPECT_FALSE(l.DialogChar(U'n'));
    l.SetShowAccelChar(true);
    // The doubled mark stands for a plain ampersand, so the accelerator is J. The character before
    // it in code order, 'i', must be refused.
    l.SetCaption("Tom && &Jerry");
    EXPECT_FALSE(l.DialogChar(U'j' - 1));
    EXPECT_TRUE(l.DialogChar(U'j'));
}

TEST(KitLabel, ForgetsAFocusControlThatGoes)
{
    TLabelForm form;
    form.Label->SetFocusControl(form.Other);
    // The label has to be told of the deletion; otherwise it would keep a dangling pointer.
    delete form.Other;
    EXPECT_EQ(form.Label->GetFocusControl(), nullptr);
}

TEST(KitLabel, TellsTheMouseEnteringAndLeavingButNotWhileDragging)
{
    TLabelForm form;
    ASSERT_TRUE(form.ShowAndFocus(*form.Edit));
    ASSERT_TRUE(PumpUntil([] { return IsForegroundTask(); }));
    TKitLabel& l = *form.Label;
    std::vector<std::string> events;
    l.OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    l.OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    l.MouseEntered();
    // A repeated entry without a leave in between must not raise the event again.
    l.MouseEntered();
    EXPECT_TRUE(l.GetMouseInControl());
    l.MouseDown(mbLeft, 0, 2, 2);
    EXPECT_TRUE(l.GetDragging());
    // Leaving during a drag is held back, so the label still counts the mouse as inside until the
    // button is released.
    l.MouseLeft();
    EXPECT_TRUE(l.GetMouseInControl());
    l.MouseUp(mbLeft, 0, 2, 2);
    EXPECT_FALSE(l.GetDragging());
    // The release looked under the pointer, which is not over the label.
    EXPECT_FALSE(l.GetMouseInControl());
    // A disabled label ignores the entry, so the event list stays at one enter and one leave.
    l.SetEnabled(false);
    l.MouseEntered();
    EXPECT_EQ(events, (std::vector<std::string> { "enter", "leave" }));
}

TEST(KitLabel, RowOfLabelsLooksRight)
{
    TLabelForm form;
    form.Label->SetCaption("&Обычная");
    auto* shadowed = MakeControl<TKitLabel>(&form, &form, "Shadowed", 110, 10, 65, 17);
    shadowed->SetCaption("Тень вниз");
    shadowed->SetShadowPos(spRightBottom);
    shadowed->SetShadowSize(2);
    shadowed->SetShadowColor(clGray);
    auto* disabled = MakeControl<TKitLabel>(&form, &form, "Disabled", 220, 10, 65, 17);
    disabled->SetCaption("Недоступна");
    disabled->SetShadowSize(0);
    disabled->SetEnabled(false);
    auto* framed = MakeControl<TKitLabel>(&form, &form, "Framed", 160, 40, 65, 17);
    // Switched off before the bounds are set, so the label keeps its 200 by 40 and the centring
    // has room to show.
    framed->SetAutoSize(false);
    framed->SetBounds(160, 40, 200, 40);
    framed->SetLayout(tlCenter);
    framed->SetAlignment(taCenter);
    framed->SetCaption("По центру, с фокусом");
    framed->SetColor(clWindow);
    framed->SetShowFocus(true);
    framed->SetFocusControl(form.Edit);
    ASSERT_TRUE(form.ShowAndFocus(*form.Edit));
    EXPECT_TRUE(framed->GetFocused());
    QApplication::processEvents();
    // The picture is only written to the temporary directory; no check compares it.
    GrabToPng(form, testing::TempDir() + "kit_labels.png");
}
