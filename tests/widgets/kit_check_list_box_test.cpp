/*
 * Drives a check list box on a small host form, by program calls and by simulated mouse and
 * keyboard input, and compares the resulting item states. The form wires the box's two events to a
 * list of changed indexes and a click counter, so a test can tell a reported state change from a
 * user's click. Input goes to the inner list widget, which has to be shown before clicks are aimed
 * at item rectangles. The storage tests save from one form and restore into a second one filled
 * with the same number of items, since states are stored by index and not by text. They cover an
 * INI file, the registry and a form placement.
 */
#include "widgets/kit_check_list_box.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"
#include "widgets/kit_placement.h"

#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Outside the anonymous namespace: its class name names the stored section.
class TfrmCheckListHost final : public TForm {
public:
    // The box gets the name "cbEvents" because the storage tests expect their section to be the
    // form's class name followed by the control's name. Changing either one breaks the literal
    // "TfrmCheckListHostcbEvents" used further down.
    TfrmCheckListHost()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 300, 200);
        Checks = new TKitCheckListBox(this);
        Checks->SetName("cbEvents");
        Checks->SetParent(this);
        Checks->SetBounds(10, 10, 200, 150);
        // The two handlers keep different evidence: Changed collects the index of an item whose
        // state was reported as changed, while ClickChecks counts user actions. A state set by the
        // program fills the first and leaves the second at zero.
        Checks->OnStateChange = [this](TObject*, int index) { Changed.push_back(index); };
        Checks->OnClickCheck = [this](TObject*) { ++ClickChecks; };
    }

    // Replaces the whole content of the list through Assign, so a later Fill does not append to an
    // earlier one.
    void Fill(std::vector<std::string> texts) { Checks->GetItems().Assign(texts); }
    std::vector<TCheckBoxState> States()
    {
        std::vector<TCheckBoxState> states;
        for (int i = 0; i < Checks->GetCount(); ++i)
            states.push_back(Checks->GetState(i));
        return states;
    }
    QWidget* Viewport() const { return Checks->List()->viewport(); }
    // Gives a click point halfway down an item, with the caller choosing the column. The check
    // area is 18 pixels wide, so x = 5 lands in it and x = 60 lands on the text.
    QPoint Middle(int index, int x)
    {
        TRect r = Checks->ItemRect(index);
        return QPoint(x, (r.Top + r.Bottom) / 2);
    }

    TKitCheckListBox* Checks;
    std::vector<int> Changed;
    int ClickChecks { 0 };
};

namespace {

using TfrmEvents = TfrmCheckListHost;

using S = std::vector<TCheckBoxState>;

TEST(KitCheckListBoxTest, RadioButtonsKeepOneChecked)
{
    TfrmEvents form;
    form.Fill({ "a", "b", "c" });
    // Item 0 is checked before the kind changes, which shows that switching to radio buttons keeps
    // an existing choice instead of resetting it.
    form.Checks->SetChecked(0, true);
    form.Checks->SetCheckKind(ckRadioButtons);
    EXPECT_EQ(form.Checks->GetCheckedIndex(), 0);
    form.Checks->SetChecked(2, true);
    EXPECT_EQ(form.States(), (S { cbUnchecked, cbUnchecked, cbChecked }));
    // Unchecking the chosen radio item is ignored, because a radio list with items must keep one
    // choice. Index 2 therefore stays checked.
    form.Checks->SetChecked(2, false);
    EXPECT_EQ(form.States(), (S { cbUnchecked, cbUnchecked, cbChecked }));
    EXPECT_EQ(form.Checks->GetCheckedIndex(), 2);
    // A negative index cannot mean "no choice" in a radio list: -4 ends up as index 0, moving the
    // choice away from item 2.
    form.Checks->SetCheckedIndex(-4);
    EXPECT_EQ(form.Checks->GetCheckedIndex(), 0);

    // A list of check boxes without a checked item becomes a radio list
    // with its first item checked; grey reads as unchecked there.
    TfrmEvents other;
    other.Fill({ "x", "y" });
    // Grey is accepted here although AllowGrayed was not switched on, so that property does not
    // restrict what the program may set. A grey item does not count as checked either: the checked
    // index stays -1.
    other.Checks->SetState(1, cbGrayed);
    EXPECT_EQ(other.Checks->GetCheckedIndex(), -1);
    other.Checks->SetCheckKind(ckRadioButtons);
    EXPECT_EQ(other.States(), (S { cbChecked, cbUnchecked }));
}

// Clicks in the check area follow each kind's cycle.
TEST(KitCheckListBoxTest, ClicksCycleTheStates)
{
    // Cycle holds the state expected after successive clicks, starting from an unchecked item 1.
    // With grey allowed, four clicks give grey, checked, unchecked and grey again; without it the
    // state just alternates.
    struct {
        const char* Name;
        TCheckKind Kind;
        bool AllowGrayed;
        std::vector<TCheckBoxState> Cycle;
    } cases[] = {
        { "check boxes", ckCheckBoxes, false, { cbChecked, cbUnchecked, cbChecked } },
        { "check boxes with grey", ckCheckBoxes, true, { cbGrayed, cbChecked, cbUnchecked, cbGrayed } },
        { "ticks with grey", ckCheckMarks, true, { cbGrayed, cbChecked, cbUnchecked } },
        // Item 0 holds the radio choice; clicks on item 1 take it.
        { "radio buttons never grey", ckRadioButtons, true, { cbChecked, cbChecked, cbChecked } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmEvents form;
        form.Fill({ "first", "second" });
        // The kind is set after filling, so in the radio case item 0 already holds the choice when
        // the first click arrives on item 1.
        form.Checks->SetCheckKind(c.Kind);
        form.Checks->SetAllowGrayed(c.AllowGrayed);
        form.Show();
        int clicks = 0;
        for (TCheckBoxState expected : c.Cycle) {
            QTest::mouseClick(form.Viewport(), Qt::LeftButton, {}, form.Middle(1, 5));
            ++clicks;
            EXPECT_EQ(form.Checks->GetState(1), expected);
        }
        // The event counts clicks in the check area, not changes. The radio case makes three
        // clicks and stays checked after the first one, yet three events are expected.
        EXPECT_EQ(form.ClickChecks, clicks);
        // Beside the check area a click only selects.
        TCheckBoxState before = form.Checks->GetState(1);
        QTest::mouseClick(form.Viewport(), Qt::LeftButton, {}, form.Middle(1, 60));
        EXPECT_EQ(form.Checks->GetState(1), before);
        EXPECT_EQ(form.Checks->GetItemIndex(), 1);
    }
}

// A disabled item can still be selected, but its state is out of reach for the mouse, for Space
// and for the Plus and Minus keys that act on the whole list.
TEST(KitCheckListBoxTest, DisabledItemsIgnoreMouseAndKeys)
{
    TfrmEvents form;
    form.Fill({ "on", "off", "also on" });
    form.Checks->SetItemEnabled(1, false);
    form.Show();
    form.Checks->SetFocus();
    QTest::mouseClick(form.Viewport(), Qt::LeftButton, {}, form.Middle(1, 5));
    EXPECT_EQ(form.Checks->GetState(1), cbUnchecked);
    EXPECT_EQ(form.Checks->GetItemIndex(), 1);
    QTest::keyClick(form.Checks->List(), Qt::Key_Space);
    EXPECT_EQ(form.Checks->GetState(1), cbUnchecked);

    // Plus checks the enabled items 0 and 2 in one go and passes over item 1, although item 1 is
    // the selected one at this point.
    QTest::keyClick(form.Checks->List(), Qt::Key_Plus);
    EXPECT_EQ(form.States(), (S { cbChecked, cbUnchecked, cbChecked }));
    form.Checks->SetItemIndex(2);
    QTest::keyClick(form.Checks->List(), Qt::Key_Space);
    EXPECT_EQ(form.States(), (S { cbChecked, cbUnchecked, cbUnchecked }));
    // Item 1 is enabled while it is made grey and then disabled again. Minus would turn a grey
    // item into an unchecked one if it touched it, so the grey left in the middle proves that the
    // item was skipped.
    form.Checks->SetItemEnabled(1, true);
    form.Checks->SetState(1, cbGrayed);
    form.Checks->SetItemEnabled(1, false);
    QTest::keyClick(form.Checks->List(), Qt::Key_Minus);
    EXPECT_EQ(form.States(), (S { cbUnchecked, cbGrayed, cbUnchecked }));
    // The three events are Plus, Space on item 2 and Minus. The bulk keys raise one event per key
    // press, not one per item, and the two attempts on the disabled item raise none.
    EXPECT_EQ(form.ClickChecks, 3);
}

TEST(KitCheckListBoxTest, StateChangesAreReported)
{
    TfrmEvents form;
    form.Fill({ "a", "b", "c" });
    form.Checks->SetState(1, cbGrayed);
    // Setting the state an item already has reports nothing, so Changed ends as 1, 2 and not as 1,
    // 1, 2.
    form.Checks->SetState(1, cbGrayed);
    form.Checks->SetChecked(2, true);
    EXPECT_EQ(form.Changed, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(form.ClickChecks, 0);
    // With three items the valid indexes are 0 to 2. Reading index 3 and writing index -1 both
    // raise EListError instead of being clipped to the nearest item.
    EXPECT_THROW(form.Checks->GetState(3), EListError);
    EXPECT_THROW(form.Checks->SetState(-1, cbChecked), EListError);
}

// State, enabled flag and attached number belong to the item, not to its position. Each item gets
// its own combination (pear grey, apple checked, fig disabled), so a mix-up after a reordering
// step shows in the comparison.
TEST(KitCheckListBoxTest, StatesTravelWithTheirItems)
{
    TfrmEvents form;
    TKitListBoxStrings& items = form.Checks->GetItems();
    items.AddObject("pear", 1);
    items.AddObject("apple", 2);
    items.AddObject("fig", 3);
    form.Checks->SetState(0, cbGrayed);
    form.Checks->SetChecked(1, true);
    form.Checks->SetItemEnabled(2, false);

    form.Checks->SetSorted(true);
    EXPECT_EQ(items.GetTexts(), (std::vector<std::string> { "apple", "fig", "pear" }));
    EXPECT_EQ(form.States(), (S { cbChecked, cbUnchecked, cbGrayed }));
    EXPECT_FALSE(form.Checks->GetItemEnabled(1));
    EXPECT_EQ(items.GetObject(2), 1);

    // Turning sorting off leaves the sorted order in place. Exchanging 0 and 2 then turns apple,
    // fig, pear into pear, fig, apple, which is why object 1 is expected in front.
    form.Checks->SetSorted(false);
    items.Exchange(0, 2);
    EXPECT_EQ(form.States(), (S { cbGrayed, cbUnchecked, cbChecked }));
    EXPECT_EQ(items.GetObject(0), 1);
    // Moving index 0 to 1 gives fig, pear, apple, so the disabled flag of fig is now found at
    // index 0.
    items.Move(0, 1);
    EXPECT_EQ(form.States(), (S { cbUnchecked, cbGrayed, cbChecked }));
    EXPECT_FALSE(form.Checks->GetItemEnabled(0));
    // Put replaces the text alone: the grey state and the number 1 of the old text stay with the
    // item.
    items.Put(1, "pear, renamed");
    EXPECT_EQ(form.Checks->GetState(1), cbGrayed);
    EXPECT_EQ(items.GetObject(1), 1);

    // With fig removed, pear moves up to index 0 and must bring its own enabled flag along instead
    // of inheriting that of the deleted item.
    items.Delete(0);
    EXPECT_EQ(form.States(), (S { cbGrayed, cbChecked }));
    EXPECT_TRUE(form.Checks->GetItemEnabled(0));

    TfrmEvents copy;
    // Assigning the strings of another check list box carries states and attached numbers over
    // too, not just the texts.
    copy.Checks->SetItems(items);
    EXPECT_EQ(copy.States(), (S { cbGrayed, cbChecked }));
    EXPECT_EQ(copy.Checks->GetItems().GetObject(0), 1);

    form.Checks->Clear();
    EXPECT_EQ(form.Checks->GetCount(), 0);
    // The item at index 0 was grey before Clear. The new one starts unchecked, so no state is left
    // behind for a position that gets filled again.
    form.Fill({ "new" });
    EXPECT_EQ(form.Checks->GetState(0), cbUnchecked);
}

// Changes properties of a list that is already on screen and demands that nothing about its items
// is lost: texts with tabs, states, flags, attached numbers, the selected item and, apart from
// columns, the scroll position.
TEST(KitCheckListBoxTest, StatesEnabledFlagsAndDataSurviveEveryChangeOfAWindowProperty)
{
    TfrmEvents form;
    form.Show();
    TKitCheckListBox& box = *form.Checks;
    TKitListBoxStrings& items = box.GetItems();
    for (int i = 0; i < 30; ++i)
        items.AddObject("event\t" + std::to_string(i), 100 + i);
    box.SetAllowGrayed(true);
    // States repeat every three rows and enabled flags every four, so a pair of both recurs after
    // twelve rows. Data shifted by a row or two would not match.
    for (int i = 0; i < 30; ++i) {
        box.SetState(i, static_cast<TCheckBoxState>(i % 3));
        box.SetItemEnabled(i, i % 4 != 0);
    }
    box.SetTopIndex(5);
    box.SetItemIndex(7);
    auto unchanged = [&](const char* after) {
        SCOPED_TRACE(after);
        // The count is asserted before the loop so that the indexed reads stay in range. A failed
        // ASSERT leaves just this lambda; the test itself goes on with the next property.
        ASSERT_EQ(box.GetCount(), 30);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(items[i], "event\t" + std::to_string(i));
            EXPECT_EQ(box.GetState(i), static_cast<TCheckBoxState>(i % 3)) << i;
            EXPECT_EQ(box.GetItemEnabled(i), i % 4 != 0) << i;
            EXPECT_EQ(items.GetObject(i), 100 + i) << i;
        }
        EXPECT_EQ(box.GetItemIndex(), 7);
    };
    box.SetStyle(lbOwnerDrawFixed);
    unchanged("Style");
    EXPECT_EQ(box.GetTopIndex(), 5);
    box.SetMultiSelect(true);
    unchanged("MultiSelect");
    EXPECT_EQ(box.GetTopIndex(), 5);
    box.SetTabWidth(20);
    unchanged("TabWidth");
    EXPECT_EQ(box.GetTopIndex(), 5);
    // Columns scroll sideways a column at a time: the chosen item stays in
    // view.
    box.SetColumns(2);
    unchanged("Columns");
    TRect chosen = box.ItemRect(7);
    EXPECT_TRUE(chosen.Left >= 0 && chosen.Right <= box.GetClientWidth() && chosen.Top >= 0
        && chosen.Bottom <= box.GetClientHeight());
    box.SetColumns(0);
    unchanged("Columns back to one");
}

// Returns the whole file as text. A file that cannot be opened gives an empty string and no error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KitCheckListBoxTest, StatesRoundTripThroughAnIniFile)
{
    TTempFolder folder;
    std::string path = folder.File("events.ini");
    {
        TIniFile ini(path);
        // Plants an entry for an item that the list does not have. Saving must clear the section
        // first, otherwise Item7 would survive beside the three new entries and the comparison of
        // the whole file would fail.
        ini.WriteInteger("TfrmCheckListHostcbEvents", "Item7", 1);
    }
    TfrmEvents form;
    form.Fill({ "a", "b", "c" });
    form.Checks->SetChecked(1, true);
    form.Checks->SetState(2, cbGrayed);
    EXPECT_EQ(GetDefaultSection(form.Checks), "TfrmCheckListHostcbEvents");
    {
        TIniFile ini(path);
        form.Checks->SaveStates(ini);
    }
    EXPECT_EQ(ReadFile(path), "[TfrmCheckListHostcbEvents]\nCount=3\nItem0=0\nItem1=1\nItem2=2\n");

    TfrmEvents restored;
    restored.Fill({ "a", "b", "c" });
    // Item 0 starts checked although it was stored as 0, which shows that restoring also takes
    // checks away and does not merely add them.
    restored.Checks->SetChecked(0, true);
    TIniFile ini(path);
    restored.Checks->RestoreStates(ini);
    EXPECT_EQ(restored.States(), (S { cbUnchecked, cbChecked, cbGrayed }));
}

TEST(KitCheckListBoxTest, RestoringReadsOnlyWhatFits)
{
    TTempFolder folder;
    std::string path = folder.File("states.ini");
    {
        std::ofstream out(path);
        // The inner scope closes the stream, so the text is in the file before the INI object
        // opens it. Section S holds an invalid 7 for Item1, and section R has two checked entries
        // for a list that may keep one.
        out << "[S]\nCount=5\nItem0=2\nItem1=7\nItem2=1\nItem3=1\nItem4=1\n[R]\nCount=3\nItem0=0\nItem1=1\nItem2=1\n";
    }
    TIniFile ini(path);
    struct {
        const char* Name;
        TCheckKind Kind;
        const char* Section;
        int Count;
        std::vector<TCheckBoxState> Expected;
    } cases[] = {
        // A state outside the three reads as unchecked.
        { "more stored than there are items", ckCheckBoxes, "S", 3, { cbGrayed, cbUnchecked, cbChecked } },
        { "fewer stored than there are items", ckCheckBoxes, "S", 6, { cbGrayed, cbUnchecked, cbChecked, cbChecked, cbChecked, cbUnchecked } },
        { "radio stops at the first checked", ckRadioButtons, "R", 3, { cbUnchecked, cbChecked, cbUnchecked } },
        { "missing section", ckCheckBoxes, "none", 2, { cbUnchecked, cbUnchecked } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmEvents form;
        form.Fill(std::vector<std::string>(static_cast<size_t>(c.Count), "item"));
        form.Checks->SetCheckKind(c.Kind);
        form.Checks->InternalRestoreStates(&ini, c.Section);
        EXPECT_EQ(form.States(), c.Expected);
    }
}

TEST(KitCheckListBoxTest, StatesRoundTripThroughTheRegistry)
{
    const std::string key = "\\Software\\Kormeth\\VESKCfg2\\CheckListTest";
    TfrmEvents form;
    form.Fill({ "a", "b", "c", "d" });
    form.Checks->SetState(0, cbGrayed);
    form.Checks->SetChecked(3, true);
    {
        TRegIniFile reg(key);
        // A stale Item9 is planted before saving. Five names are expected afterwards, Count and
        // Item0 to Item3; a sixth would mean that the old section was not cleared.
        reg.WriteInteger("TfrmCheckListHostcbEvents", "Item9", 1);
        form.Checks->SaveStatesReg(reg);
        std::vector<std::string> names = reg.ReadSection("TfrmCheckListHostcbEvents");
        EXPECT_EQ(names.size(), 5U);
    }
    TfrmEvents restored;
    restored.Fill({ "a", "b", "c", "d" });
    TRegIniFile reg(key);
    restored.Checks->RestoreStatesReg(reg);
    EXPECT_EQ(restored.States(), (S { cbGrayed, cbUnchecked, cbUnchecked, cbChecked }));
}

TEST(KitCheckListBoxTest, CheckAreaWidensItems)
{
    TfrmEvents form;
    EXPECT_EQ(form.Checks->GetCheckWidth(), 18);
    EXPECT_TRUE(form.Checks->GetAutoScroll());
    form.Fill({ "abc" });
    // The scroll width is the text's width plus that of one more letter x, plus the 18 pixels of
    // the check area. Leaving out the check area would keep the end of a long text out of reach.
    EXPECT_EQ(form.Checks->GetHorizontalExtent(), form.Checks->GetCanvas().TextWidth("abcx") + 18);
    EXPECT_GE(form.Checks->GetItemHeight(), 13);
    EXPECT_GE(form.Checks->GetItemHeight(), form.Checks->GetCanvas().TextHeight("Wg"));
}

// The check picture of an item: black marks on white for a checked box,
// grey for a disabled one.
TEST(KitCheckListBoxTest, ChecksAreDrawn)
{
    TfrmEvents form;
    form.Checks->SetAllowGrayed(true);
    form.Fill({ "unchecked", "checked", "grey", "disabled and checked" });
    form.Checks->SetChecked(1, true);
    form.Checks->SetState(2, cbGrayed);
    form.Checks->SetChecked(3, true);
    form.Checks->SetItemEnabled(3, false);
    form.Checks->SetItemIndex(1);
    form.Show();
    std::string png = (std::filesystem::temp_directory_path() / "kit_check_list_box.png").string();
    GrabToPng(form, png);
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    // Counts the pixels of one colour in an item's 18 pixel wide check area. ItemRect is relative
    // to the viewport, so the viewport's offset in the list and the list's position on the form
    // are added to reach picture coordinates. The mask drops the alpha byte from the comparison.
    auto count = [&](int index, QRgb colour) {
        TRect r = form.Checks->ItemRect(index);
        QPoint origin = form.Checks->List()->viewport()->mapTo(form.Checks->List(), QPoint(0, 0));
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = 0; x < 18; ++x) {
                QPoint p(form.Checks->GetLeft() + origin.x() + x, form.Checks->GetTop() + origin.y() + y);
                if ((picture.pixel(p) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    ++n;
            }
        return n;
    };
    int blackUnchecked = count(0, qRgb(0, 0, 0));
    // An unchecked box may already contain black pixels, so its count serves as the baseline and
    // the check mark has to add more than ten to it.
    EXPECT_GT(count(1, qRgb(0, 0, 0)), blackUnchecked + 10);
    EXPECT_GT(count(2, qRgb(128, 128, 128)), 10);
    EXPECT_EQ(count(3, qRgb(0, 0, 0)), 0);
    EXPECT_EQ(count(0, qRgb(255, 0, 255)), 0);
}

TEST(KitCheckListBoxTest, FormPlacementCarriesTheStates)
{
    TTempFolder folder;
    std::string path = folder.File("placement.ini");
    // Builds a placement owned by the form and ties the check list to it. Both forms share one
    // file and section, which lets the second read what the first saved.
    auto place = [&](TfrmEvents& form) {
        auto* placement = new TFormPlacement(&form);
        placement->SetIniFileName(path);
        placement->SetIniSection("Events");
        form.Checks->SetIniStorage(placement);
        return placement;
    };
    TfrmEvents form;
    form.Fill({ "a", "b" });
    form.Checks->SetState(1, cbGrayed);
    // An active placement saves only what it restored first.
    TFormPlacement* placement = place(form);
    placement->RestoreFormPlacement();
    // Nothing has been saved yet, so the first restore finds no stored states and must leave the
    // ones set by the program as they are.
    EXPECT_EQ(form.States(), (S { cbUnchecked, cbGrayed }));
    placement->SaveFormPlacement();
    EXPECT_NE(ReadFile(path).find("Count=2"), std::string::npos);

    TfrmEvents restored;
    restored.Fill({ "a", "b" });
    place(restored)->RestoreFormPlacement();
    EXPECT_EQ(restored.States(), (S { cbUnchecked, cbGrayed }));

    // Without a name nothing is stored.
    TTempFolder other;
    TfrmEvents nameless;
    nameless.Checks->SetName("");
    nameless.Fill({ "a" });
    placement = new TFormPlacement(&nameless);
    placement->SetIniFileName(other.File("none.ini"));
    nameless.Checks->SetIniStorage(placement);
    placement->RestoreFormPlacement();
    placement->SaveFormPlacement();
    // ReadFile yields an empty text for an absent file, so this holds whether the placement wrote
    // a file without states or wrote none.
    EXPECT_EQ(ReadFile(other.File("none.ini")).find("Count"), std::string::npos);
}

}
