/*
 * Checks how controls are placed, owned, parented and clicked. Most tests build a small tree under
 * a TForm, change it, and compare the controls' bounds and counts, at times with those of the Qt
 * widgets beneath. Two relations run side by side: the owner given to the constructor and the
 * parent given to SetParent, and either can free a control. Alignment is worked out anew when
 * children, sizes or visibility change, so the expected rectangles depend on the order of the
 * steps.
 */
#include "platform/gui/forms.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/std_controls.h"
#include "tests/support/gui_support.h"

#include <QFontMetrics>
#include <QTest>

#include <algorithm>
#include <climits>
#include <memory>

TEST(Controls, AlignedChildrenFillTheirParentInsideBevelsAndBorder)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetBorderWidth(2);
    // The panel is 200 by 100, and a border of 2 with a bevel of 1 takes 3 from each side, leaving
    // 3 to 197 across and 3 to 97 down. Top and bottom use the full width, left and right share
    // the height between them (13 to 77), and the client child gets what remains, 33 to 157
    // across.
    struct Case {
        TAlign align;
        int width;
        int height;
        TRect expected;
    };
    // Children are listed in the order the rule places them.
    const Case cases[] = {
        { alTop, 0, 10, Rect(3, 3, 197, 13) },
        { alBottom, 0, 20, Rect(3, 77, 197, 97) },
        { alLeft, 30, 0, Rect(3, 13, 33, 77) },
        { alRight, 40, 0, Rect(157, 13, 197, 77) },
        { alClient, 0, 0, Rect(33, 13, 157, 77) },
    };
    std::vector<TControl*> children;
    for (const auto& c : cases) {
        auto* child = new TPanel(&form);
        child->SetBounds(0, 0, c.width, c.height);
        child->SetAlign(c.align);
        child->SetParent(panel);
        children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->GetBoundsRect(), cases[i].expected) << cases[i].align;
    // Hiding the top one gives its room to the rest.
    children[0]->Hide();
    // The top strip was 10 high, so the client child's top moves up from 13 to 3.
    EXPECT_EQ(children[4]->GetBoundsRect(), Rect(33, 3, 157, 77));
    // The hidden panel takes no room but keeps its last place, 194 wide from 3 to 197.
    EXPECT_EQ(WidgetOf(children[0])->geometry(), QRect(3, 3, 194, 10));
}

TEST(Controls, OwnersAndParentsFreeWhatTheyHoldAndAnEarlyFreeLeavesBoth)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    // Owned by nobody: the parent frees it, like an item frame.
    auto* orphan = new TPanel(nullptr);
    orphan->SetParent(panel);
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    EXPECT_EQ(panel->GetControlCount(), 2);
    delete label;
    EXPECT_EQ(panel->GetControlCount(), 1);
    // Only the panel is left as a component: the label is gone, and the orphan never had the form
    // as owner.
    EXPECT_EQ(form->GetComponentCount(), 1);
    // A QPointer turns null when its widget is destroyed, so it can be asked after the delete.
    QPointer<QWidget> orphanWindow = WidgetOf(orphan);
    delete panel;
    EXPECT_TRUE(orphanWindow.isNull());
    EXPECT_EQ(form->GetControlCount(), 0);
    EXPECT_EQ(form->GetComponentCount(), 0);
}

// A control put inside itself, or inside a control within it, would be
// its own ancestor, which the window system walks for ever: refused, and
// every control stays where it was.
TEST(Controls, AControlIsNeverPutInsideItself)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("frmHost");
    auto* outer = new TPanel(form.get());
    outer->SetName("Outer");
    outer->SetParent(form.get());
    auto* inner = new TPanel(form.get());
    inner->SetName("Inner");
    inner->SetParent(outer);
    // Covers both the direct case, outer into itself, and the indirect one, outer into its own
    // child.
    for (TWinControl* into : { static_cast<TWinControl*>(outer), static_cast<TWinControl*>(inner) })
        EXPECT_THROW(outer->SetParent(into), EInvalidOperation) << into->GetName();
    // Here the loop would be two levels deep, as the form holds outer and outer holds inner.
    EXPECT_THROW(form->SetParent(inner), EInvalidOperation);
    EXPECT_EQ(outer->GetParent(), form.get());
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(form->GetParent(), nullptr);
    EXPECT_TRUE(outer->ContainsControl(inner));
    // A control counts as containing itself, which lets one check refuse both cases above.
    EXPECT_TRUE(outer->ContainsControl(outer));
    EXPECT_FALSE(inner->ContainsControl(outer));
}

// Sizes at the ends of the range (a stored place read back from damaged
// settings) push the edges that aligning leaves to the end of the range,
// never round past it (the sanitized build checks there is no overflow on
// the way).
TEST(Controls, AligningSizesAtTheEndsOfTheRangeKeepsTheEdgesInIt)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    // Each panel joins the form before it is aligned, so every call already lays out the panels
    // made so far.
    auto aligned = [&](TAlign align, int width, int height) {
        auto* panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, width, height);
        panel->SetAlign(align);
        return panel;
    };
    TPanel* first = aligned(alLeft, INT_MAX, 10);
    TPanel* second = aligned(alLeft, INT_MAX, 10);
    TPanel* lower = aligned(alBottom, 10, INT_MAX);
    TPanel* lowest = aligned(alBottom, 10, INT_MAX);
    TPanel* rest = aligned(alClient, 10, 10);
    // A new width makes the form align everything again, now from the extreme places the first
    // passes left behind.
    form->SetBounds(0, 0, 500, 300);
    EXPECT_EQ(first->GetLeft(), 0);
    // The first panel ends at INT_MAX, so the second starts there and its own right edge has to be
    // held at the same value.
    EXPECT_EQ(second->GetLeft(), INT_MAX);
    // One bottom panel at the form's foot, the other below it, in the
    // order of their places.
    EXPECT_EQ(std::max(lower->GetTop(), lowest->GetTop()), 300 - INT_MAX);
    EXPECT_EQ(std::min(lower->GetTop(), lowest->GetTop()), INT_MIN);
    EXPECT_EQ(rest->GetLeft(), INT_MAX);
    // With no room left the client panel shrinks to zero, never to a negative size.
    EXPECT_EQ(rest->GetWidth(), 0);
    EXPECT_EQ(rest->GetHeight(), 0);
}

TEST(Controls, NamesAreObjectNamesAndCommonPropertiesReachTheWindow)
{
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetName("Label4");
    label->SetParent(&form);
    label->SetCaption("www.kormeth.test");
    label->GetFont().SetColor(clHighlight);
    label->SetHint("Сайт");
    label->SetShowHint(true);
    label->SetEnabled(false);
    // Qt finds the widget by its object name, so this works only if SetName carried the name over.
    QWidget* w = WidgetOf(form)->findChild<QWidget*>("Label4");
    ASSERT_EQ(w, WidgetOf(label));
    EXPECT_EQ(w->toolTip().toStdString(), "Сайт");
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QFontMetrics metrics(TCanvas::ToQFont(label->GetFont()));
    // The label sizes itself to its caption in its own font; no bounds are set in this test.
    EXPECT_EQ(label->GetWidth(), metrics.horizontalAdvance("www.kormeth.test"));
    EXPECT_EQ(label->GetHeight(), metrics.height());
}

TEST(Controls, LabelAndPanelClicksReachOnClick)
{
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("click me");
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 40, 100, 30);
    form.Show();
    std::vector<TObject*> senders;
    label->OnClick = [&](TObject* s) { senders.push_back(s); };
    panel->OnClick = [&](TObject* s) { senders.push_back(s); };
    QTest::mouseClick(WidgetOf(label), Qt::LeftButton);
    QTest::mouseClick(WidgetOf(panel), Qt::LeftButton);
    // A right click must not raise OnClick, so the list below has two senders for three clicks.
    QTest::mouseClick(WidgetOf(panel), Qt::RightButton);
    EXPECT_EQ(senders, (std::vector<TObject*> { label, panel }));
}

TEST(Controls, MouseUpFollowsTheClickWithButtonKeysAndPlace)
{
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("release here");
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(0, 40, 20, 20);
    form.Show();
    std::vector<std::string> seen;
    auto record = [&](TObject* s) { seen.push_back((s == label ? "label" : "image") + std::string(" click")); };
    // Writes button, shift state and position, as in "label up 0 7 3,4".
    auto recordUp = [&](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
        seen.push_back((s == label ? "label" : "image") + std::string(" up ") + std::to_string(b) + " "
            + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    label->OnClick = record;
    image->OnClick = record;
    label->OnMouseUp = recordUp;
    image->OnMouseUp = recordUp;
    QTest::mouseClick(WidgetOf(label), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
        QPoint(3, 4));
    QTest::mouseClick(WidgetOf(label), Qt::RightButton, Qt::NoModifier, QPoint(5, 2));
    QTest::mouseClick(WidgetOf(image), Qt::LeftButton, Qt::ControlModifier, QPoint(7, 8));
    // Left is button 0 and right is 1; Shift, Alt and Ctrl together make 7, Ctrl alone 4. The
    // right click brings a mouse-up without a click. Positions count from the control's own
    // corner, so the image reports 7,8 although it sits 40 down the form.
    const std::vector<std::string> expected = {
        "label click",
        "label up 0 7 3,4",
        "label up 1 0 5,2",
        "image click",
        "image up 0 4 7,8",
    };
    EXPECT_EQ(seen, expected);
}

TEST(Controls, FramesStackInAScrollBoxWhoseRangeGrowsWithThem)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* box = new TScrollBox(&form);
    box->SetName("ScrollBox1");
    box->SetParent(&form);
    box->SetBorderStyle(bsNone);
    box->SetBounds(0, 0, 300, 100);
    box->GetVertScrollBar().SetTracking(true);
    std::vector<TFrame*> frames;
    // Added in order with tops that grow past the ones already stacked, the
    // way the editors stack their item frames.
    for (int i = 0; i < 30; ++i) {
        // Without an owner, the frame belongs to the box it is put in.
        auto* frame = new TFrame(nullptr);
        // Stacked frames are 20 high, so a top of i * 1000 always lies below those already placed
        // and the new frame goes last.
        frame->SetBounds(0, i * 1000, 50, 20);
        frame->SetAlign(alTop);
        frame->SetParent(box);
        frames.push_back(frame);
    }
    // A frame placed above the others goes first.
    auto* first = new TFrame(nullptr);
    first->SetBounds(0, -1, 50, 20);
    first->SetAlign(alTop);
    first->SetParent(box);
    EXPECT_EQ(first->GetTop(), 0);
    // The newcomer at the top pushes frame 0 down by its height of 20; deleting it gives that room
    // back.
    EXPECT_EQ(frames[0]->GetTop(), 20);
    delete first;
    form.Show();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(frames[static_cast<size_t>(i)]->GetTop(), i * 20) << i;
    EXPECT_EQ(frames[0]->GetWidth(), box->GetClientWidth());
    // The frames need more than the box's 100 pixels, so a vertical scroll bar takes part of the
    // width.
    EXPECT_LT(box->GetClientWidth(), 300);
    TControlScrollBar& bar = box->GetVertScrollBar();
    // Thirty frames of 20 make a range of 600.
    EXPECT_EQ(bar.GetRange(), 600);
    bar.SetPosition(250);
    EXPECT_EQ(bar.GetPosition(), 250);
    bar.SetPosition(100000);
    // A position past the end is held at the last one that still fills the view, the range less
    // the client height.
    EXPECT_EQ(bar.GetPosition(), 600 - box->GetClientHeight());
    // The box frees its frames.
    delete box;
    EXPECT_EQ(form.GetControlCount(), 0);
}
