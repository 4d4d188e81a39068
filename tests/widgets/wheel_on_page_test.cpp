// The wheel turned over a box on a page that scrolls (the cards page with
// its frames of lists, numbers and dates): a box without the focus lets the
// page scroll and keeps its value, and nothing counts as changed; the box
// with the focus steps its value, as before.
#include "platform/core/date_time.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_date_edit.h"
#include "widgets/kit_num_edit.h"
#include "widgets/kit_spin_edit.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A page that scrolls, a box on it, and an edit elsewhere to hold the focus.
class TPage final : public TForm {
public:
    TPage()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 400, 300);
        Other = new TEdit(this);
        Other->SetParent(this);
        Other->SetBounds(10, 10, 100, 21);
        Box = new TScrollBox(this);
        Box->SetParent(this);
        Box->SetBounds(10, 40, 380, 250);
        // Far down the page: the page has room to scroll both ways.
        auto* bottom = new TPanel(this);
        bottom->SetParent(Box);
        bottom->SetBounds(0, 1500, 300, 40);
    }
    int ScrollPosition() const { return Box->Area()->verticalScrollBar()->value(); }
    // Shown, the active window, the page scrolled some way down.
    void Open()
    {
        Show();
        WidgetOf(this)->activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return WidgetOf(this)->isActiveWindow(); }));
        Box->Area()->verticalScrollBar()->setValue(200);
    }

    TEdit* Other { nullptr };
    TScrollBox* Box { nullptr };
};

// One notch of the wheel over window, as the window system delivers it:
// to the window under the pointer first, then on to its parents while none
// takes it.
void WheelOver(QWidget* window, int notches)
{
    QPointF at(window->width() / 2.0, window->height() / 2.0);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // Sent, an event is never spontaneous, and only a spontaneous wheel
    // goes on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
}

// A box of one kind on the page: made with a value, read back as text, and
// counting the changes it reports.
struct TBoxCase {
    const char* Name;
    std::function<TWinControl*(TPage&, int& changes)> Make;
    std::function<std::string(TWinControl&)> Value;
    // The value after one notch up with the focus; empty: the box has no
    // step of its own and leaves the wheel to the page.
    std::string Stepped;
};

// The case of a box of class T, width wide down the page where the view
// starts out of reach: setUp gives it its value, then it is made ready (not
// modified, a box with that flag, and counting the changes it reports from
// there on); value reads it back.
template<typename T>
TBoxCase BoxCase(const char* name, int width, std::function<void(T&, TPage&)> setUp,
    std::function<std::string(T&)> value, std::string stepped)
{
    auto make = [width, setUp](TPage& page, int& changes) -> TWinControl* {
        auto* box = new T(&page);
        box->SetParent(page.Box);
        box->SetBounds(10, 300, width, 21);
        setUp(*box, page);
        if (auto* edit = dynamic_cast<TEdit*>(box))
            edit->SetModified(false);
        box->OnChange = [&changes](TObject*) { ++changes; };
        return box;
    };
    return { name, make, [value](TWinControl& c) { return value(static_cast<T&>(c)); }, std::move(stepped) };
}

const TBoxCase Cases[] = {
    BoxCase<TComboBox>("ComboBox", 120,
        [](TComboBox& box, TPage&) {
            box.SetStyle(csDropDownList);
            for (const char* item : { "Никогда", "1", "2", "3", "4", "5", "6", "7", "8" })
                box.GetItems().Add(item);
            box.SetItemIndex(3);
        },
        [](TComboBox& box) { return box.GetText(); }, "2"),
    BoxCase<TEdit>("SpinEdit", 80,
        [](TEdit& edit, TPage& page) {
            auto* arrows = new TUpDown(&page);
            arrows->SetMax(255);
            arrows->SetAssociate(&edit);
            arrows->SetPosition(41);
        },
        [](TEdit& edit) { return edit.GetText(); }, "42"),
    BoxCase<TDateTimePicker>("DateEdit", 120,
        [](TDateTimePicker& picker, TPage&) { picker.SetDateTime(EncodeDate(2026, 1, 10)); },
        [](TDateTimePicker& picker) { return DateToStr(picker.GetDateTime()); }, "11.01.2026"),
    BoxCase<TKitSpinEdit>("KitSpinEdit", 80,
        [](TKitSpinEdit& spin, TPage&) {
            spin.SetMaxValue(100);
            spin.SetValue(5);
        },
        [](TKitSpinEdit& spin) { return spin.GetText(); }, "6"),
    BoxCase<TCurrencyEdit>("KitNumberEdit", 100, [](TCurrencyEdit& number, TPage&) { number.SetValue(12.5); },
        [](TCurrencyEdit& number) { return FloatToStr(number.GetValue()); }, ""),
    BoxCase<TDateEdit>("KitDateEdit", 100, [](TDateEdit& date, TPage&) { date.SetDate(EncodeDate(2026, 1, 10)); },
        [](TDateEdit& date) { return DateToStr(date.GetDate()); }, "11.01.2026"),
};

bool Modified(TWinControl& c)
{
    auto* edit = dynamic_cast<TEdit*>(&c);
    return edit && edit->GetModified();
}

// A box of each kind on its own page, the page open.
class WheelOnPage : public testing::TestWithParam<TBoxCase> {
protected:
    void SetUp() override
    {
        box = GetParam().Make(page, changes);
        page.Open();
    }

    // Before the page: the box may report changes while the page ends.
    int changes = 0;
    TPage page;
    TWinControl* box = nullptr;
};

}

TEST_P(WheelOnPage, AnUnfocusedBoxLetsThePageScrollAndKeepsItsValue)
{
    const TBoxCase& c = GetParam();
    page.Other->SetFocus();
    ASSERT_TRUE(WidgetOf(page.Other)->hasFocus());
    const std::string before = c.Value(*box);
    for (int notches : { -1, 1, 1 }) {
        const int scrolled = page.ScrollPosition();
        WheelOver(WidgetOf(box), notches);
        EXPECT_EQ(c.Value(*box), before);
        EXPECT_NE(page.ScrollPosition(), scrolled) << "the page scrolls";
        EXPECT_EQ(page.ScrollPosition() < scrolled, notches > 0) << "up for a notch up";
    }
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(Modified(*box));
    EXPECT_TRUE(WidgetOf(page.Other)->hasFocus()) << "the wheel gives no focus";
}

TEST_P(WheelOnPage, TheFocusedBoxStepsItsValueAndThePageStays)
{
    const TBoxCase& c = GetParam();
    box->SetFocus();
    ASSERT_TRUE(WidgetOf(box)->hasFocus() || WidgetOf(box)->isAncestorOf(QApplication::focusWidget()));
    const std::string before = c.Value(*box);
    const int scrolled = page.ScrollPosition();
    WheelOver(WidgetOf(box), 1);
    if (c.Stepped.empty()) {
        EXPECT_EQ(c.Value(*box), before);
        EXPECT_EQ(changes, 0);
        EXPECT_LT(page.ScrollPosition(), scrolled) << "a box without a step leaves the wheel to the page";
        return;
    }
    EXPECT_EQ(c.Value(*box), c.Stepped);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(page.ScrollPosition(), scrolled);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, WheelOnPage, testing::ValuesIn(Cases),
    [](const testing::TestParamInfo<TBoxCase>& info) { return std::string(info.param.Name); });

// A list's step goes the way of its items: up is the item before, down
// the item after.
TEST(WheelOnPageList, TheFocusedListStepsToTheItemBefore)
{
    TPage page;
    int changes = 0;
    auto* box = static_cast<TComboBox*>(Cases[0].Make(page, changes));
    page.Open();
    box->SetFocus();
    WheelOver(WidgetOf(box), 1);
    EXPECT_EQ(box->GetItemIndex(), 2);
    WheelOver(WidgetOf(box), -1);
    WheelOver(WidgetOf(box), -1);
    EXPECT_EQ(box->GetItemIndex(), 4);
    EXPECT_EQ(changes, 3);
}
