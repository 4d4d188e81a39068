/*
 * Exercises the controls on real Qt widgets. A typical test builds a form, drives a control
 * through its own setters or through simulated keys and mouse, then reads the outcome from the
 * control and from the widget underneath, since the two hold separate state that must agree.
 * Controls made with new get the form as owner and are deleted by hand just where freeing is the
 * thing tested. Checks that depend on visibility, focus or timers show the form first, and those
 * that wait pump events until a condition holds. Pure rules, such as where a selection moves, are
 * checked from tables.
 */
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/core/string_list.h"
#include "platform/gui/gui.h"
#include "platform/gui/memo.h"
#include "tests/support/gui_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QCursor>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>

#include <memory>

TEST(CommonProperties, AnchoredControlsFollowTheirParentsEdges)
{
    struct Case {
        const char* name;
        TAnchors anchors;
        TRect expected;
    };
    // Placed at (10, 20, 60 x 30) in a 200 x 100 panel that grows to 300 x 160.
    const Case cases[] = {
        { "left top", akLeft | akTop, Rect(10, 20, 70, 50) },
        { "right", akTop | akRight, Rect(110, 20, 170, 50) },
        { "left right", akLeft | akTop | akRight, Rect(10, 20, 170, 50) },
        { "bottom", akLeft | akBottom, Rect(10, 80, 70, 110) },
        { "all four", akLeft | akTop | akRight | akBottom, Rect(10, 20, 170, 110) },
    };
    for (const Case& c : cases) {
        // A fresh form for each row keeps one row's anchors and sizes out of the next.
        TForm form(nullptr);
        auto* panel = new TPanel(&form);
        panel->SetParent(&form);
        panel->SetBounds(0, 0, 200, 100);
        auto* shape = new TShape(&form);
        shape->SetParent(panel);
        shape->SetBounds(10, 20, 60, 30);
        // The gaps to the parent's edges count from the 200 x 100 panel: 200 - 70 = 130 on the
        // right and 100 - 50 = 50 below. At 300 x 160 a right-anchored shape must end at 300 - 130
        // = 170 and a bottom-anchored one at 160 - 50 = 110. Anchored to one side of an axis the
        // shape moves; anchored to both it stretches.
        shape->SetAnchors(c.anchors);
        panel->SetBounds(0, 0, 300, 160);
        EXPECT_EQ(shape->GetBoundsRect(), c.expected) << c.name;
        // Shrinking back restores the placement.
        panel->SetBounds(0, 0, 200, 100);
        // The gaps must not drift with each resize, or a window resized back and forth would
        // slowly displace its controls.
        EXPECT_EQ(shape->GetBoundsRect(), Rect(10, 20, 70, 50)) << c.name;
    }
}

TEST(CommonProperties, FontAndColourFollowTheParentUntilSetOnTheControl)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(panel);
    auto* edit = new TEdit(&form);
    edit->SetParent(panel);
    // The style is changed through the reference GetFont returns, not through a setter on the
    // panel, so the font itself has to tell its control, which then passes the change on to its
    // children.
    panel->GetFont().SetStyle(fsBold);
    panel->SetColor(clInactiveCaption);
    EXPECT_EQ(label->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(edit->GetFont().GetStyle(), fsBold);
    EXPECT_TRUE(WidgetOf(label)->font().bold());
    // A label takes its parent's colour; an edit keeps the window colour.
    EXPECT_EQ(label->GetColor(), clInactiveCaption);
    EXPECT_EQ(edit->GetColor(), clWindow);
    // Changing its font cut the panel loose from the form, although nobody called SetParentFont.
    EXPECT_FALSE(panel->GetParentFont());
    // Setting one attribute detaches the whole font: after this size change the panel's later
    // switch to italic no longer reaches the label, which stays bold, while the edit still
    // follows.
    label->GetFont().SetSize(12);
    EXPECT_FALSE(label->GetParentFont());
    panel->GetFont().SetStyle(fsItalic);
    EXPECT_EQ(label->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(edit->GetFont().GetStyle(), fsItalic);
    // Rejoining takes effect at once: the label drops its size 12 for the panel's size without
    // waiting for the panel's next change.
    label->SetParentFont(true);
    EXPECT_EQ(label->GetFont().GetSize(), panel->GetFont().GetSize());
    // Colour detaches in the same way as the font: the label stays red when the panel changes.
    label->SetColor(clRed);
    panel->SetColor(clBtnFace);
    EXPECT_EQ(label->GetColor(), clRed);
    // A docked form keeps its own font.
    TForm page(nullptr);
    page.GetFont().SetSize(10);
    // Docking makes the panel the page's parent, which would normally be the moment to inherit its
    // font. The page is declared after the form, so it is destroyed first, before the form and the
    // panel that holds it.
    page.ManualDock(panel);
    EXPECT_EQ(page.GetFont().GetSize(), 10);
}

TEST(CommonProperties, TabOrderTabStopCursorAndTag)
{
    TForm form(nullptr);
    std::vector<TEdit*> edits;
    for (int i = 0; i < 3; ++i) {
        auto* e = new TEdit(&form);
        e->SetParent(&form);
        e->SetTop(i * 30);
        edits.push_back(e);
    }
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    EXPECT_EQ(edits[2]->GetTabOrder(), 2);
    // Moving a control shifts the others: the order becomes 2, 0, 1.
    edits[2]->SetTabOrder(0);
    EXPECT_EQ(edits[2]->GetTabOrder(), 0);
    EXPECT_EQ(edits[0]->GetTabOrder(), 1);
    // A position past the end means last, so the order is now 2, 1, 0 and the control reports 2,
    // not 99.
    edits[0]->SetTabOrder(99);
    EXPECT_EQ(edits[0]->GetTabOrder(), 2);
    // Tab walks the windows in that order.
    auto nextStop = [](QWidget* w) {
        // The focus chain is a ring that also holds widgets Tab skips, such as the label and the
        // form, so the walk goes on until it meets one that accepts Tab. It ends because the edits
        // it is started from accept Tab themselves.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextStop(WidgetOf(edits[2])), WidgetOf(edits[1]));
    EXPECT_EQ(nextStop(WidgetOf(edits[1])), WidgetOf(edits[0]));
    EXPECT_TRUE(edits[1]->GetTabStop());
    edits[1]->SetTabStop(false);
    EXPECT_FALSE(edits[1]->GetTabStop());
    // Leaving the tab order must not make the edit unreachable: a click still gives it the focus.
    EXPECT_TRUE(WidgetOf(edits[1])->focusPolicy() & Qt::ClickFocus);
    label->SetCursor(crHandPoint);
    EXPECT_EQ(WidgetOf(label)->cursor().shape(), Qt::PointingHandCursor);
    label->SetCursor(crDefault);
    // The default cursor means no cursor of its own. With the attribute cleared, Qt shows the
    // parent's cursor; setting an arrow explicitly would hide it.
    EXPECT_FALSE(WidgetOf(label)->testAttribute(Qt::WA_SetCursor));
    label->Tag = 5;
    EXPECT_EQ(label->Tag, 5);
    // A freed control leaves the order.
    delete edits[2];
    // Edit 2 was first in the order 2, 1, 0, so with it gone edit 1 moves up from 1 to 0.
    EXPECT_EQ(edits[1]->GetTabOrder(), 0);
}

TEST(Label, WordWrapFitsTheHeightAndTransparentShowsTheParent)
{
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Количество попыток отправки широковещательной посылки о местонахождении абонента:");
    // Measured before wrapping is turned on, as the unit for the height check below.
    int oneLine = label->GetHeight();
    label->SetWordWrap(true);
    label->SetWidth(150);
    // The caption changes once more at the fixed width. The label has to take up the text in
    // height, at least three lines of it, and leave the width at 150.
    label->SetCaption(label->GetCaption() + " ");
    EXPECT_EQ(label->GetWidth(), 150);
    EXPECT_GE(label->GetHeight(), 3 * oneLine);
    // Giving the label a colour makes it paint its background, and Transparent must switch that
    // off again even though the colour stays set.
    label->SetColor(clYellow);
    EXPECT_TRUE(WidgetOf(label)->autoFillBackground());
    label->SetTransparent(true);
    EXPECT_FALSE(WidgetOf(label)->autoFillBackground());
}

TEST(ItemList, SortedListsWithObjectsAndTheirErrors)
{
    TItemList items;
    TObject kindA;
    TObject kindB;
    EXPECT_EQ(items.AddObject("Считыватель", &kindA), 0);
    EXPECT_EQ(items.Add("клавиатура"), 1);
    // Sorting an already filled list reorders it, ignoring case: by character code the capital С
    // would come before the small к, yet "клавиатура" ends up first.
    items.SetSorted(true);
    EXPECT_EQ(items[0], "клавиатура");
    EXPECT_EQ(items.AddObject("Замок", &kindB), 0);
    EXPECT_EQ(items.IndexOf("СЧИТЫВАТЕЛЬ"), 2);
    // The object moved together with its string, from index 0 when it was added to 2 after the
    // sort and the insertion of "Замок".
    EXPECT_EQ(items.GetObject(2), &kindA);
    EXPECT_EQ(items.IndexOfObject(&kindB), 0);
    EXPECT_EQ(items.IndexOf("нет"), -1);
    // A caller-chosen position could break the sort order, so Insert is refused on a sorted list;
    // Add and AddObject find the place themselves.
    EXPECT_THROW(items.Insert(0, "x"), EInvalidOperation);
    // Written out instead of EXPECT_THROW because the message is checked too: it must name the bad
    // index and the count. Three items make 2 the last valid index.
    try {
        items.GetString(3);
        FAIL() << "no error for index 3";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "List index 3 is outside the 3 items");
    }
    EXPECT_THROW(items.Delete(-1), EInvalidOperation);
    // A retitled item of a sorted list moves to its place.
    items.SetString(0, "Ячейка");
    // "Ячейка" replaced "Замок" at index 0 and sorts last, so it lands at 2 and its object goes
    // with it.
    EXPECT_EQ(items[2], "Ячейка");
    EXPECT_EQ(items.GetObject(2), &kindB);
}

TEST(ItemList, TheSelectionFollowsItsItemThroughChanges)
{
    // Selection before the change, the change, the index it happened at, and the selection
    // expected afterwards; -1 means nothing selected.
    struct Case {
        int selected;
        TItemChange change;
        int index;
        int expected;
    };
    // An insertion at or before the selected index pushes it up by one, one behind it does
    // nothing; a deletion before it pulls it down, and deleting the selected item or clearing the
    // list leaves -1. The last row guards that -1: shifting it like an ordinary index would select
    // item 0 out of nothing.
    const Case cases[] = {
        { 2, icInserted, 0, 3 },
        { 2, icInserted, 2, 3 },
        { 2, icInserted, 3, 2 },
        { 2, icDeleted, 1, 1 },
        { 2, icDeleted, 2, -1 },
        { 2, icDeleted, 3, 2 },
        { 2, icChanged, 2, 2 },
        { 2, icCleared, -1, -1 },
        { -1, icInserted, 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemIndexAfter(c.selected, c.change, c.index), c.expected) << c.selected << " " << c.change << " " << c.index;
    // Through a list box, the way a window rebuilds a translated list.
    TListBox list(nullptr);
    for (const char* s : { "a", "b", "c" })
        list.GetItems().Add(s);
    list.SetItemIndex(1);
    // The list becomes z, a, b, c, so the selected "b" moves from 1 to 2. The control's index and
    // the widget's current row are both checked because they are kept apart.
    list.GetItems().Insert(0, "z");
    EXPECT_EQ(list.GetItemIndex(), 2);
    EXPECT_EQ(list.List()->currentRow(), 2);
    // Changing an item's text in place must not be treated as delete plus insert, which would lose
    // the selection.
    list.GetItems().SetString(2, "B");
    EXPECT_EQ(list.List()->item(2)->text(), "B");
    EXPECT_EQ(list.GetItemIndex(), 2);
}

TEST(ComboBox, EditableBoxesKeepTheirTextAndListsChooseByText)
{
    TComboBox combo(nullptr);
    for (const char* s : { "COM: 1", "COM: 2" })
        combo.GetItems().Add(s);
    EXPECT_EQ(combo.GetItemIndex(), -1);
    // Text that equals an item selects that item; text that equals none clears the selection, but
    // an editable box still keeps and shows it.
    combo.SetText("COM: 2");
    EXPECT_EQ(combo.GetItemIndex(), 1);
    combo.SetText("другое");
    EXPECT_EQ(combo.GetItemIndex(), -1);
    EXPECT_EQ(combo.Box()->currentText().toStdString(), "другое");
    combo.SetStyle(csDropDownList);
    // A fixed list matches without regard to case and returns the item's own spelling. Text
    // without a match cannot be kept, so both the index and the text go empty.
    combo.SetText("com: 1");
    EXPECT_EQ(combo.GetItemIndex(), 0);
    EXPECT_EQ(combo.GetText(), "COM: 1");
    combo.SetText("нет такого");
    EXPECT_EQ(combo.GetItemIndex(), -1);
    EXPECT_EQ(combo.GetText(), "");
    // Typing into a box made editable again (a new line edit): one OnChange
    // a key, however often the style was set.
    combo.SetStyle(csDropDown);
    // Setting the style twice is deliberate: if the change handler were connected again each time,
    // the two keys below would count as four changes.
    combo.SetStyle(csDropDown);
    int changes = 0;
    combo.OnChange = [&](TObject*) { ++changes; };
    QTest::keyClicks(combo.Box()->lineEdit(), "ab");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(combo.GetText(), "ab");
    combo.SetDropDownCount(9);
    EXPECT_EQ(combo.Box()->maxVisibleItems(), 9);
}

TEST(UpDown, StepsRangesWrapAndTheBuddysText)
{
    // One press of an arrow from start, with the position expected after it.
    struct Case {
        const char* name;
        int min, max, start, increment;
        bool wrap;
        TUDBtnType button;
        int expected;
    };
    // A step that would overshoot stops at the limit: 98 + 5 gives 100, not 103 and not a refused
    // step. With wrap, a step past one end lands on the other. In the last row start + 1 does not
    // fit in an int, so the limit has to be applied without forming that sum in int.
    const Case cases[] = {
        { "up", 0, 255, 10, 1, false, btNext, 11 },
        { "down", 0, 255, 10, 1, false, btPrev, 9 },
        { "held at max", 0, 255, 255, 1, false, btNext, 255 },
        { "held at min", 1, 10000, 1, 1, false, btPrev, 1 },
        { "wraps to min", 0, 15, 15, 1, true, btNext, 0 },
        { "wraps to max", 0, 15, 0, 1, true, btPrev, 15 },
        { "increment", 0, 100, 90, 5, false, btNext, 95 },
        { "increment held", 0, 100, 98, 5, false, btNext, 100 },
        { "near the end of int", 0, 2147483647, 2147483647, 1, false, btNext, 2147483647 },
    };
    for (const Case& c : cases) {
        TForm form(nullptr);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 80, 21);
        auto* ud = new TUpDown(&form);
        ud->SetMin(c.min);
        ud->SetMax(c.max);
        ud->SetIncrement(c.increment);
        ud->SetWrap(c.wrap);
        // The buddy is attached and the range set before the position, so the starting value is
        // held to the right range and is written into the edit as well.
        ud->SetAssociate(edit);
        ud->SetPosition(c.start);
        ud->Step(c.button);
        EXPECT_EQ(ud->GetPosition(), c.expected) << c.name;
        EXPECT_EQ(edit->GetText(), std::to_string(c.expected)) << c.name;
    }
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 80, 21);
    auto* ud = new TUpDown(&form);
    ud->SetMax(255);
    ud->SetAssociate(edit);
    // The arrows sit at the buddy's right, in room the buddy gave up.
    EXPECT_EQ(edit->GetWidth(), 80 - ud->GetWidth());
    EXPECT_EQ(ud->GetBoundsRect(), Rect(10 + edit->GetWidth(), 10, 90, 31));
    // The test does not call SetParent on the arrows; attaching the buddy places them on the
    // buddy's parent.
    EXPECT_EQ(ud->GetParent(), &form);
    struct Typed {
        const char* text;
        int position;
    };
    // Typing in the edit drives the position the other way. Surrounding blanks are ignored,
    // numbers outside 0 to 255 are held to the nearer end (999 gives 255, -3 gives 0), and text
    // without a number gives 0.
    for (const Typed& t : { Typed { "42", 42 }, Typed { " 7 ", 7 }, Typed { "999", 255 }, Typed { "-3", 0 }, Typed { "abc", 0 }, Typed { "", 0 } }) {
        edit->SetText(t.text);
        EXPECT_EQ(ud->GetPosition(), t.position) << t.text;
    }
    // A buddy freed first is forgotten.
    delete edit;
    // After the edit is gone the position must go on working alone, from 3 to 4, without writing
    // text to the freed control.
    EXPECT_EQ(ud->GetAssociate(), nullptr);
    ud->SetPosition(3);
    ud->Step(btNext);
    EXPECT_EQ(ud->GetPosition(), 4);
}

TEST(ProgressBar, PositionsAreHeldInRangeAndStepItStartsOver)
{
    TProgressBar bar(nullptr);
    bar.SetMax(5);
    bar.SetStep(1);
    std::vector<int> seen;
    // Seven steps on a bar of 5: the step after 5 lands on 1, not 0, so a loop longer than the bar
    // keeps showing movement.
    for (int i = 0; i < 7; ++i) {
        bar.StepIt();
        seen.push_back(bar.GetPosition());
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 5, 1, 2 }));
    EXPECT_EQ(bar.Bar()->value(), 2);
    bar.SetPosition(99);
    EXPECT_EQ(bar.GetPosition(), 5);
    bar.SetPosition(-4);
    EXPECT_EQ(bar.GetPosition(), 0);
    // Raising the minimum above the current position 0 pulls the position up to 2 in the same
    // call, and the Qt bar's own range moves too.
    bar.SetMin(2);
    EXPECT_EQ(bar.GetPosition(), 2);
    EXPECT_EQ(bar.Bar()->minimum(), 2);
}

TEST(DateTimePicker, FormatsKindsAndTheEarliestDate)
{
    struct Case {
        const char* ours;
        const char* qt;
    };
    // Our n for minutes becomes Qt's m, with hh turning into HH, and quoted literal text goes over
    // in single quotes, which is the quoting Qt understands.
    for (const Case& c : { Case { "dd.MM.yyyy", "dd.MM.yyyy" }, Case { "H:mm:ss", "H:mm:ss" }, Case { "hh:nn", "HH:mm" },
             Case { "d 'г.'", "d 'г.'" }, Case { "yyyy\"y\"", "yyyy'y'" } })
        EXPECT_EQ(QtDateTimeFormat(c.ours), c.qt) << c.ours;
    // The editor texts expected below depend on the format settings, so the test fixes them before
    // it creates a picker.
    TFormatSettingsGuard russian(TFormatSettings {});
    TDateTimePicker date(nullptr);
    date.SetMinDate(EncodeDate(2005, 11, 1));
    date.SetDate(EncodeDate(2026, 3, 8));
    EXPECT_EQ(date.Editor()->text().toStdString(), "08.03.2026");
    EXPECT_TRUE(date.Editor()->calendarPopup());
    // Before the earliest date: held to it, the time of day kept.
    date.SetDateTime(EncodeDate(2004, 1, 1) + EncodeTime(10, 30, 0, 0));
    // A date-time is a day count plus a fraction for the time of day, so only the day part is held
    // to the minimum: 1 January 2004 10:30 becomes 1 November 2005 10:30.
    EXPECT_EQ(date.GetDate(), EncodeDate(2005, 11, 1));
    EXPECT_EQ(date.GetTime(), EncodeTime(10, 30, 0, 0));
    // Zero is not taken as "no date": it is the start of the day count, long before the minimum,
    // and is held like other early dates.
    date.SetDateTime(0);
    EXPECT_EQ(date.GetDate(), EncodeDate(2005, 11, 1));
    TDateTimePicker time(nullptr);
    time.SetDate(EncodeDate(2026, 12, 12));
    // Switching to time hides the day in the editor but must not lose it; GetDate is checked for
    // that after the time has been set.
    time.SetKind(dtkTime);
    time.SetTime(EncodeTime(20, 5, 9, 0));
    EXPECT_EQ(time.Editor()->text().toStdString(), "20:05:09");
    EXPECT_FALSE(time.Editor()->calendarPopup());
    EXPECT_EQ(time.GetDate(), EncodeDate(2026, 12, 12));
    // A user's change of the time keeps the date.
    time.Editor()->setTime(QTime(8, 0, 0));
    // The change was made on the Qt editor, as a user's would be. The picker has to join the new
    // time to the day it held, not to a default day of the editor.
    EXPECT_EQ(time.GetDateTime(), EncodeDate(2026, 12, 12) + EncodeTime(8, 0, 0, 0));
}

TEST(PageControl, HiddenTabsOnlyTheActivePageShowsAndPagesFillIt)
{
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    pages->SetBounds(0, 0, 300, 200);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : { "Шаг 1", "Шаг 2", "Шаг 3" }) {
        auto* s = new TTabSheet(&form);
        s->SetCaption(caption);
        // Attaching the sheet adds its tab and makes it a page. The form stays its owner, which
        // matters when the page control is freed below.
        s->SetPageControl(pages);
        sheets.push_back(s);
    }
    // Shown before the checks because a Qt widget's isVisible depends on its window being shown.
    form.Show();
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    EXPECT_EQ(pages->TabBar()->count(), 3);
    EXPECT_EQ(pages->TabBar()->tabText(2).toStdString(), "Шаг 3");
    TRect withTabs = sheets[0]->GetBoundsRect();
    EXPECT_GT(withTabs.Top, 10);
    // Hiding a tab takes away the tab, not the page: sheet 0 stays active, and with no tab left
    // the bar disappears and the page grows into its room, up to a 2-pixel border (300 x 200 gives
    // 2, 2, 298, 198).
    for (TTabSheet* s : sheets)
        s->SetTabVisible(false);
    EXPECT_FALSE(pages->TabBar()->isVisible());
    EXPECT_EQ(sheets[0]->GetBoundsRect(), Rect(2, 2, 298, 198));
    // With no tabs to click, pages are still turned from code. The new page gets the full area at
    // once, even though it was not active when the tabs were hidden.
    pages->SetActivePageIndex(2);
    EXPECT_EQ(sheets[2]->GetBoundsRect(), Rect(2, 2, 298, 198));
    EXPECT_TRUE(sheets[2]->IsShowing());
    EXPECT_FALSE(sheets[0]->GetVisible());
    EXPECT_EQ(sheets[2]->GetPageIndex(), 2);
    // An index past the last page raises no error; it leaves no page active.
    pages->SetActivePageIndex(7);
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    // A freed page leaves; a freed page control frees its pages.
    delete sheets[1];
    EXPECT_EQ(pages->GetPageCount(), 2);
    // The sheet pointer dangles once the page control is freed, so a QPointer, which turns null
    // when its widget dies, is used to see that the page went too.
    QPointer<QWidget> last = WidgetOf(sheets[2]);
    delete pages;
    EXPECT_TRUE(last.isNull());
}

TEST(ImageList, StripsMasksDrawingAndErrors)
{
    TImageList images(nullptr);
    TBitmap strip(48, 16);
    TCanvas& c = strip.GetCanvas();
    c.GetBrush().SetColor(clFuchsia);
    c.FillRect(Rect(0, 0, 48, 16));
    c.GetBrush().SetColor(clRed);
    c.FillRect(Rect(2, 2, 6, 6));
    c.GetBrush().SetColor(clBlue);
    c.FillRect(Rect(16, 0, 32, 16));
    // The 48 x 16 strip is cut into three 16 x 16 images and the index of the first is returned.
    // Image 0 is a red square on the mask colour, image 1 is solid blue, and image 2 is nothing
    // but mask colour, so fully transparent.
    EXPECT_EQ(images.AddMasked(strip, clFuchsia), 0);
    EXPECT_EQ(images.GetCount(), 3);
    TBitmap target(20, 20);
    target.GetCanvas().GetBrush().SetColor(clWhite);
    target.GetCanvas().FillRect(Rect(0, 0, 20, 20));
    images.Draw(target.GetCanvas(), 2, 2, 0);
    // Drawn at (2, 2), the image's own pixel (2, 2), the red square's corner, lands on (4, 4). The
    // point (10, 10) below it is image pixel (8, 8), which is masked.
    EXPECT_EQ(target.GetPixel(4, 4), clRed);
    // The masked pixels leave what was below.
    EXPECT_EQ(target.GetPixel(10, 10), clWhite);
    // The last argument draws the image as disabled: its opaque pixels come out in the shadow
    // colour instead of blue.
    images.Draw(target.GetCanvas(), 0, 0, 1, false);
    EXPECT_EQ(target.GetPixel(0, 0), ColorToRGB(clBtnShadow));
    // Index 9 does not exist. Drawing must return quietly, since an exception here would fail the
    // test, whereas Delete and Replace do throw for a bad index.
    images.Draw(target.GetCanvas(), 0, 0, 9);
    TBitmap face;
    // A plain bitmap cannot hold transparency, so the fully masked image comes back on the
    // button-face colour.
    images.GetBitmap(2, face);
    EXPECT_EQ(face.GetPixel(0, 0), ColorToRGB(clBtnFace));
    // A mask bitmap: white is transparent.
    TBitmap picture(16, 16);
    picture.GetCanvas().GetBrush().SetColor(clGreen);
    picture.GetCanvas().FillRect(Rect(0, 0, 16, 16));
    TBitmap mask(16, 16);
    mask.GetCanvas().GetBrush().SetColor(clBlack);
    // Only the left 8 columns are painted black. The untouched right half counts as white, so
    // column 2 must be opaque and column 12 transparent.
    mask.GetCanvas().FillRect(Rect(0, 0, 8, 16));
    EXPECT_EQ(images.Add(picture, &mask), 3);
    EXPECT_EQ(qAlpha(images.Image(3).pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(images.Image(3).pixel(12, 2)), 0);
    images.Delete(0);
    EXPECT_EQ(images.GetCount(), 3);
    // Four images less one leaves 0 to 2 valid, so 3 is the first index out of range.
    EXPECT_THROW(images.Delete(3), EInvalidOperation);
    EXPECT_THROW(images.Replace(-1, picture, nullptr), EInvalidOperation);
    // Images of the old size are not scaled to the new one; the list is emptied, and a caller has
    // to fill it again.
    images.SetSize(24, 24);
    EXPECT_EQ(images.GetCount(), 0);
}

TEST(Bars, StatusPanelsCoolBandsAndBevelLines)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* status = new TStatusBar(&form);
    status->SetParent(&form);
    status->AddPanel().SetText("Готово");
    // The status bar takes the bottom edge across the form's full width without being given
    // bounds: 200 - 19 = 181.
    EXPECT_EQ(status->GetBoundsRect(), Rect(0, 181, 400, 200));
    auto* cool = new TCoolBar(&form);
    cool->SetParent(&form);
    auto* bar = new TToolBar(&form);
    auto* logo = new TPanel(&form);
    logo->SetBounds(0, 0, 25, 25);
    cool->AddBand(bar, 300);
    cool->AddBand(logo, 40);
    // The height comes from the tallest band, the 25-pixel logo, plus 2. AddBand also makes the
    // cool bar the parent, which is why neither control had SetParent called.
    EXPECT_EQ(cool->GetBoundsRect(), Rect(0, 0, 400, 27));
    EXPECT_EQ(bar->GetParent(), cool);
    EXPECT_LT(bar->GetBoundsRect().Right, logo->GetLeft());
    EXPECT_GE(logo->GetLeft(), 300);
    delete logo;
    EXPECT_EQ(cool->GetBandCount(), 1);
    // Freeing a control removes its band, and the band that remains takes over the width: the tool
    // bar goes from its share to 400 - 11 = 389.
    EXPECT_EQ(bar->GetWidth(), 400 - 11);
    auto* bevel = new TBevel(&form);
    bevel->SetParent(&form);
    bevel->SetShape(bsTopLine);
    bevel->SetBounds(10, 100, 100, 2);
    TBitmap shot;
    // Painting into a bitmap lets the pixels be read without showing the form. The 2-pixel bevel
    // must give a dark row over a light one.
    bevel->PaintTo(shot);
    EXPECT_EQ(shot.GetPixel(50, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(shot.GetPixel(50, 1), ColorToRGB(clBtnHighlight));
}

TEST(RadioGroup, ColumnsFillTopToBottomAndRebuiltItemsKeepTheSelection)
{
    TForm form(nullptr);
    auto* radio = new TRadioGroup(&form);
    radio->SetParent(&form);
    radio->SetBounds(0, 0, 216, 100);
    for (const char* s : { "1", "2", "3", "4", "5" })
        radio->GetItems().Add(s);
    radio->SetColumns(2);
    // Three to a column: item 3 heads the second column.
    QRect first = radio->Button(0)->geometry();
    QRect fourth = radio->Button(3)->geometry();
    EXPECT_EQ(fourth.top(), first.top());
    EXPECT_EQ(fourth.left(), first.left() + 100);
    EXPECT_GT(radio->Button(2)->geometry().top(), radio->Button(1)->geometry().top());
    int clicks = 0;
    radio->OnClick = [&](TObject*) { ++clicks; };
    radio->SetItemIndex(4);
    // A translation rebuilds the items from the keys and sets the index back.
    int kept = radio->GetItemIndex();
    // Clearing drops the selection, so the index has to be read before this line and set again
    // after the items are back.
    radio->GetItems().Clear();
    for (const char* s : { "один", "два", "три", "четыре", "пять" })
        radio->GetItems().Add(s);
    radio->SetItemIndex(kept);
    EXPECT_EQ(radio->GetItemIndex(), 4);
    EXPECT_TRUE(static_cast<QAbstractButton*>(radio->Button(4))->isChecked());
    EXPECT_EQ(static_cast<QAbstractButton*>(radio->Button(1))->text().toStdString(), "два");
    // Two clicks are the two SetItemIndex calls: setting the index from code raises OnClick, while
    // clearing and refilling the items does not.
    EXPECT_EQ(clicks, 2);
    EXPECT_THROW(radio->Button(5), EInvalidOperation);
}

TEST(Image, AutoSizeTakesThePicturesSizeAndCenterPlacesIt)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetColor(clWhite);
    panel->SetBevelOuter(bvNone);
    auto* image = new TImage(&form);
    image->SetParent(panel);
    image->SetBounds(0, 0, 25, 25);
    TBitmap picture(11, 7);
    picture.GetCanvas().GetBrush().SetColor(clNavy);
    picture.GetCanvas().FillRect(Rect(0, 0, 11, 7));
    image->SetCenter(true);
    image->SetPicture(picture);
    // With AutoSize off, assigning a picture must not resize the control.
    EXPECT_EQ(image->GetWidth(), 25);
    QImage shot = WidgetOf(image)->grab().toImage();
    // Centring 11 x 7 in 25 x 25 leaves 7 pixels at the left and 9 above, so the picture covers x
    // 7 to 17 and y 9 to 15: (12, 12) is inside, (2, 2) is not.
    EXPECT_EQ(shot.pixelColor(12, 12), QColor(0, 0, 128));
    EXPECT_NE(shot.pixelColor(2, 2), QColor(0, 0, 128));
    // Turning AutoSize on resizes to the picture already loaded, without a new SetPicture.
    image->SetAutoSize(true);
    EXPECT_EQ(image->GetBoundsRect(), Rect(0, 0, 11, 7));
    int clicks = 0;
    image->OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    QTest::mouseClick(WidgetOf(image), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(WidgetOf(image), Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // Both presses hit the picture, but the right button does not count as a click.
    EXPECT_EQ(clicks, 1);
}

TEST(UpDown, AHeldArrowStepsAgainUntilLetGo)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* ud = new TUpDown(&form);
    ud->SetMax(255);
    ud->SetAssociate(edit);
    int clicks = 0;
    ud->OnClick = [&](TObject*, TUDBtnType) { ++clicks; };
    form.Show();
    QTest::mousePress(WidgetOf(ud), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The first step comes with the press itself, before events are pumped, so a short click moves
    // exactly one step.
    EXPECT_EQ(ud->GetPosition(), 1);
    // The repeats come while events are processed, so the test has to pump until some have
    // arrived. Waiting for a position instead of a fixed time keeps it independent of the
    // machine's speed.
    ASSERT_TRUE(PumpUntil([&] { return ud->GetPosition() >= 4; }));
    QTest::mouseRelease(WidgetOf(ud), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // Read after the release, so a repeat that still arrived during the wait below would show as a
    // difference.
    int released = ud->GetPosition();
    // Longer than a few repeats: nothing more comes.
    PumpUntil([] { return false; }, 350);
    EXPECT_EQ(ud->GetPosition(), released);
    // Starting at 0 with steps of 1, position and click count must match: each repeat raises
    // OnClick just as the press does.
    EXPECT_EQ(clicks, released);
    EXPECT_EQ(edit->GetText(), std::to_string(released));
}

TEST(Focus, EnterAndExitStayWithinAWindow)
{
    // Declared before the forms, so it outlives the edits whose handlers write to it.
    std::vector<std::string> log;
    // The handlers hold the log by reference and the name as a copied pointer, so the name has to
    // outlive them; string literals do.
    auto makeEdit = [&](TForm& form, const char* name, int top) {
        auto* e = new TEdit(&form);
        e->SetName(name);
        e->SetParent(&form);
        e->SetTop(top);
        e->OnEnter = [&log, name](TObject*) { log.push_back(std::string(name) + " enter"); };
        e->OnExit = [&log, name](TObject*) { log.push_back(std::string(name) + " exit"); };
        return e;
    };
    TForm a(nullptr);
    TForm b(nullptr);
    b.SetLeft(400);
    TEdit* a1 = makeEdit(a, "a1", 0);
    TEdit* a2 = makeEdit(a, "a2", 30);
    TEdit* b1 = makeEdit(b, "b1", 0);
    // Qt gives the keyboard focus to a widget of the active window, so the helper waits for
    // activation before it relies on SetFocus, then waits for the focus. A false result means the
    // setup failed, hence the ASSERTs around its calls.
    auto activate = [](TForm& form, TEdit* edit) {
        form.Show();
        WidgetOf(form)->activateWindow();
        bool active = PumpUntil([&] { return QApplication::activeWindow() == WidgetOf(form); });
        edit->SetFocus();
        return active && PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(edit); });
    };
    ASSERT_TRUE(activate(a, a1));
    ASSERT_TRUE(activate(b, b1));
    // Back to the first window: its edit had the focus and still has it.
    ASSERT_TRUE(activate(a, a1));
    a2->SetFocus();
    // Going to window b logs no exit for a1, and coming back logs no second entry, because each
    // form remembers its own focused control. A move inside one window, a1 to a2, gives the exit
    // and then the entry.
    EXPECT_EQ(log, (std::vector<std::string> { "a1 enter", "b1 enter", "a1 exit", "a2 enter" }));
    // A control freed while it has the focus is not told of its exit.
    delete a2;
    a1->SetFocus();
    EXPECT_EQ(log.back(), "a1 enter");
}

TEST(Edit, AMouseClickInTheBoxRunsOnClick)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 80, 21);
    form.Show();
    int clicks = 0;
    edit->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, edit);
        ++clicks;
    };
    // The point is relative to the edit, so (5, 5) is inside its 80 x 21 box wherever the edit
    // sits on the form.
    QTest::mouseClick(WidgetOf(edit), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // Typing is no click.
    QTest::keyClicks(WidgetOf(edit), "12");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->GetText(), "12");
}

TEST(Memo, LinesGoInAndOutWithCrLfAndTypingRunsOnChange)
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    TStringList lines;
    lines.SetText("first\r\nsecond\r\n");
    memo->SetLines(lines);
    // Lines are joined with CR LF and without a break after the last one, while the Qt editor
    // holds the same text with a bare LF. A comparison must use the form of the side it reads
    // from.
    EXPECT_EQ(memo->GetText(), "first\r\nsecond");
    EXPECT_EQ(memo->Editor()->toPlainText().toStdString(), "first\nsecond");
    // Loading several lines counts as one change, not one per line.
    EXPECT_EQ(changes, 1);

    // Without this the typed character could go in at the start of the text instead of after
    // "second".
    memo->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->Editor(), "!");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(memo->GetText(), "first\r\nsecond!");
    TStringList back;
    memo->GetLines(back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(1), "second!");

    memo->SetReadOnly(true);
    EXPECT_TRUE(memo->GetReadOnly());
    // A lone CR and a lone LF each count as a line break on the way in. Read-only stops the user's
    // typing, not text set from code.
    memo->SetText("a\rb\nc");
    EXPECT_EQ(memo->Editor()->toPlainText().toStdString(), "a\nb\nc");
}

// A paper's name longer than its box was cut off in the dropped list: the
// list can be made as wide as its widest item.
TEST(ComboBox, TheDroppedListCanShowItsWidestItemWhole)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(10, 10, 90, 24);
    for (const char* name : { "A4", "Executive (7.25 x 10.5 дм)", "A4 (без полей)" })
        combo->GetItems().Add(name);
    combo->SetItemIndex(0);
    // Shown before measuring, so that the list's font is the one really in use.
    form.Show();
    const QFontMetrics metrics(combo->Box()->view()->font());
    const int widest = metrics.horizontalAdvance(QString::fromUtf8("Executive (7.25 x 10.5 дм)"));
    // Checks the premise: if the name fitted the 90-pixel box, the rest of the test would prove
    // nothing.
    EXPECT_GT(widest, combo->GetWidth());
    // The width must exceed the bare text, since a list row needs some room around it; a list
    // exactly as wide as the text would still cut it off.
    EXPECT_GT(combo->ItemsWidth(), widest);
    combo->SetDropDownWidth(combo->ItemsWidth());
    EXPECT_EQ(combo->GetDropDownWidth(), combo->ItemsWidth());
    combo->SetDroppedDown(true);
    // The list's width is read while it is dropped down, and is a lower bound because the list may
    // be wider than asked.
    EXPECT_GE(combo->Box()->view()->width(), combo->ItemsWidth());
    combo->SetDroppedDown(false);
}
