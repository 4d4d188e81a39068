/*
 * Drives the events viewer as a user would, over an events table filled in memory. Each test
 * builds the form on the fixture's data, sets controls or sends mouse and key events, calls the
 * handlers, and then reads back the table's filter, its current row or the grid. The form and the
 * tests share that one table, so applying a filter changes what every later read of it returns.
 * Tests that depend on layout show the form first, and modal steps are posted before the call that
 * blocks on them.
 */
#include "app/events_form.h"

#include "config/file_data.h"
#include "tests/app/events_fixture.h"
#include "forms/form_translate.h"
#include "platform/core/format_settings.h"
#include "platform/data/data_set.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/page_control.h"
#include "platform/loop/event_loop.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/gui_support.h"
#include "tests/support/stored_settings.h"
#include "widgets/kit_check_list_box.h"
#include "widgets/kit_combo_edit.h"
#include "widgets/kit_db_grid.h"
#include "widgets/kit_list_box.h"
#include "widgets/kit_speed_button.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lists the rows that pass the current filter. The walk moves the table's current row to the end,
// so a test that checks the current row must do so before calling this.
std::vector<int> Devices(TDataSet* t)
{
    std::vector<int> ids;
    for (t->First(); !t->GetEof(); t->Next())
        ids.push_back(t->FieldByName("Device")->GetAsInteger());
    return ids;
}

// Gives each test default formats, a clock standing at 14.01.2026 10:30, and an empty table. A
// viewer local to a test body is destroyed before the fixture, so whatever settings it stored are
// cleared as well.
class EventsFormTest : public testing::Test {
protected:
    // Each viewer starts from settings no earlier case left.
    EventsFormTest() { ClearStoredSettings(); }
    ~EventsFormTest() override { ClearStoredSettings(); }

    TFormatSettingsGuard pinned { TFormatSettings {} };
    TFakeClock clock { EncodeDateTime(2026, 1, 14, 10, 30, 0, 0) };
    TScriptedDialogs dialogs;
    TFileData data { nullptr };
};

}

TEST_F(EventsFormTest, GridWalksTheTableInDownloadOrderWithEveryOtherShownRowShaded)
{
    FillEvents(data, 40);
    TfrmEvents form(nullptr, &data);
    form.Show();
    TDataSet* t = data.cdsEvents;
    auto shading = [&] {
        std::vector<TColor> colours;
        for (int row = 0; row < t->GetRecordCount(); ++row) {
            // Points field reads at one shown row after another, the way a grid paints them. The
            // colour starts as black, which the handler is not expected to give, so a row it left
            // alone would be noticed.
            t->SetReadRow(row);
            TColor background = clBlack;
            form.KitDBGridGetCellParams(form.KitDBGrid, t->FieldByName("User"), form.KitDBGrid->GetFont(), background,
                false);
            colours.push_back(background);
        }
        // Ends the walk's choice of row; the table would otherwise go on reading from the last
        // one.
        t->SetReadRow(-1);
        return colours;
    };
    std::vector<int> all;
    for (int i = 1; i <= 40; ++i)
        all.push_back(i);
    // The grid opens on the first row downloaded.
    EXPECT_EQ(form.KitDBGrid->GetTopRow(), 0);
    EXPECT_EQ(t->GetRecNo(), 1);
    EXPECT_EQ(t->FieldByName("Device")->GetAsInteger(), 1);
    EXPECT_EQ(Devices(t), all);

    // Untick the alarms: the rows left are shaded by their place among the
    // rows shown, alternating from the first, and the same when read again.
    for (int i = 0; i < form.cbEvents->GetItems().GetCount(); ++i)
        form.cbEvents->SetChecked(i, form.FEventCodes[static_cast<size_t>(i)] != 11);
    form.bExecuteClick(nullptr);
    EXPECT_EQ(t->GetFilter(), " (Event <> 11)");
    std::vector<int> shown = Devices(t);
    // FillEvents makes every fifth row an alarm, 8 of 40, which leaves 32. Their Device numbers
    // must still rise, although the times in the table are out of order.
    ASSERT_EQ(shown.size(), 32u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]);
    std::vector<TColor> first = shading();
    ASSERT_EQ(first.size(), 32u);
    // Parity of the Device number would not do here: with row 5 hidden, rows 4 and 6 become
    // neighbours and would share a colour. By place they are indexes 3 and 4 and differ.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], i % 2 == 0 ? clInactiveCaptionText : clWindow) << i;
    EXPECT_EQ(shading(), first);

    TColor highlighted = clBlack;
    // For a highlighted cell the handler needs no field, and the highlight colour takes the place
    // of the shading.
    form.KitDBGridGetCellParams(form.KitDBGrid, nullptr, form.KitDBGrid->GetFont(), highlighted, true);
    EXPECT_EQ(highlighted, clInactiveCaption);
}

TEST_F(EventsFormTest, DateTypesEnableTheBoundsTheyUse)
{
    FillEvents(data, 3);
    TfrmEvents form(nullptr, &data);
    // Three of the four boxes are ticked. The end time's box is left alone, so its picker has to
    // stay disabled even for the types that enable the box.
    form.cbDateFrom->SetChecked(true);
    form.cbTimeFrom->SetChecked(true);
    form.cbDateTo->SetChecked(true);
    struct TCase {
        int Type;
        bool Dates;
        bool Times;
    };
    for (TCase c : { TCase { 0, false, false }, TCase { 1, false, true }, TCase { 2, false, true },
             TCase { 3, false, false }, TCase { 4, false, false }, TCase { 5, false, false }, TCase { 6, false, false },
             TCase { 7, false, false }, TCase { 8, true, true } }) {
        SCOPED_TRACE(c.Type);
        form.cbDateSearchType->SetItemIndex(c.Type);
        // The handler is called directly, so the check does not depend on SetItemIndex raising the
        // event.
        form.cbDateSearchTypeChange(nullptr);
        EXPECT_EQ(form.cbDateFrom->GetEnabled(), c.Dates);
        EXPECT_EQ(form.cbDateTo->GetEnabled(), c.Dates);
        EXPECT_EQ(form.cbTimeFrom->GetEnabled(), c.Times);
        EXPECT_EQ(form.cbTimeTo->GetEnabled(), c.Times);
        // A picker follows its box: checked and enabled.
        EXPECT_EQ(form.dtpDateFrom->GetEnabled(), c.Dates);
        EXPECT_EQ(form.dtpTimeFrom->GetEnabled(), c.Times);
        EXPECT_FALSE(form.dtpTimeTo->GetEnabled());
    }
}

TEST_F(EventsFormTest, AnEmptyTableLeavesNothingToApplyAndNoNamesLeaveNoHolderToChoose)
{
    // Neither FillEvents nor NameHolders has run, so the states below are settled by the
    // constructor from an empty table and a configuration without names.
    TfrmEvents form(nullptr, &data);
    EXPECT_FALSE(form.bExecute->GetEnabled());
    EXPECT_FALSE(form.ceUser->GetEnabled());
    EXPECT_FALSE(form.lUser->GetEnabled());
    EXPECT_FALSE(form.bClearUser->GetEnabled());
}

TEST_F(EventsFormTest, TranslatingTicksEveryEventKindAgainAndNamesThem)
{
    FillEvents(data, 3);
    TfrmEvents form(nullptr, &data);
    form.frmTranslate->Translate();
    // 34 is the length of the viewer's code list: codes 0 to 26, then 33 to 39. Index 27 is
    // therefore code 33, and index 33 is code 39.
    ASSERT_EQ(form.cbEvents->GetItems().GetCount(), 34);
    EXPECT_EQ(form.cbEvents->GetItems().Get(0), "Доступ предоставлен");
    EXPECT_EQ(form.cbEvents->GetItems().Get(27), "Активация временной зоны");
    EXPECT_EQ(form.cbEvents->GetItems().Get(33), "Повреждена ячейка данных конфигурации");
    // Translating fills the lists anew. The tick removed here is expected to come back, while the
    // chosen date type must survive the refill.
    form.cbEvents->SetChecked(5, false);
    form.cbDateSearchType->SetItemIndex(6);
    form.frmTranslate->Translate();
    for (int i = 0; i < 34; ++i)
        EXPECT_TRUE(form.cbEvents->GetChecked(i)) << i;
    EXPECT_EQ(form.cbDateSearchType->GetItemIndex(), 6);
    EXPECT_EQ(form.cbDateSearchType->GetItems()[6], "Текущий месяц");
    EXPECT_EQ(form.TabSheet3->GetCaption(), "Абонент, Карточка, Объект");
}

TEST_F(EventsFormTest, AHolderIsPickedFromTheConfigurationsNamesAndFiltersTheGrid)
{
    NameHolders(data);
    FillEvents(data, 20);
    TfrmEvents form(nullptr, &data);
    // The picker exists as soon as the viewer does, before its button is first pressed, so its
    // list can be read here without opening it.
    ASSERT_NE(frmUserSelect, nullptr);
    TTextListBox* list = frmUserSelect->lbUsers;
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string name;
        list->GetString(i, name);
        names.push_back(name);
    }
    // Sorted by name, not by the order of the cells. The holder entered twice appears twice, at
    // indexes 1 and 2, which puts the name with the apostrophe at index 3.
    EXPECT_EQ(names, (std::vector<std::string> { "Андреева Анна", "Иванов Иван", "Иванов Иван", "О'Брайен Шон",
                         "Петров Пётр" }));
    EXPECT_TRUE(form.ceUser->GetEnabled());
    EXPECT_FALSE(frmUserSelect->bOk->GetEnabled());

    // The user picks the name with an apostrophe and accepts it.
    PostDeferred([&] {
        // Runs inside the picker's modal loop, which ceUserButtonClick enters below and which
        // returns once the modal result is set. Posted any later, it would never be reached.
        list->SetSel(3, true);
        frmUserSelect->lbUsersClick(list);
        EXPECT_TRUE(frmUserSelect->bOk->GetEnabled());
        frmUserSelect->SetModalResult(mrOk);
    });
    form.ceUserButtonClick(form.ceUser);
    EXPECT_EQ(form.ceUser->GetText(), "О'Брайен Шон");
    EXPECT_TRUE(form.bClearUser->GetEnabled());
    form.bExecuteClick(nullptr);
    EXPECT_EQ(data.cdsEvents->GetFilter(), "User = 'О''Брайен Шон'");
    // This holder has every fourth row from the third: 3, 7, 11, 15 and 19. Row 15 has index 14,
    // and 14 % 5 is 4, so it is an alarm with no holder and does not match.
    EXPECT_EQ(Devices(data.cdsEvents), (std::vector<int> { 3, 7, 11, 19 }));

    // Cancelling the picker keeps the holder.
    PostDeferred([&] { frmUserSelect->SetModalResult(mrCancel); });
    form.ceUserButtonClick(form.ceUser);
    EXPECT_EQ(form.ceUser->GetText(), "О'Брайен Шон");

    form.bClearUserClick(nullptr);
    EXPECT_EQ(form.ceUser->GetText(), "");
    EXPECT_FALSE(form.bClearUser->GetEnabled());
}

TEST_F(EventsFormTest, ClosingTheViewerTurnsOffAFilterThatHidEverything)
{
    FillEvents(data, 10);
    {
        TfrmEvents form(nullptr, &data);
        // FillEvents hands out cards 1000 to 1003, so 777 matches no row.
        form.edCardNum->SetText("777");
        form.bExecuteClick(nullptr);
        EXPECT_TRUE(data.cdsEvents->IsEmpty());
        // Text that is no number sets no card condition, so the ten rows return. It also shows
        // that a filter can still be applied while the previous one hides the whole table.
        form.edCardNum->SetText("12a");
        form.bExecuteClick(nullptr);
        EXPECT_EQ(data.cdsEvents->GetRecordCount(), 10);
        // The block is left with the hiding filter on; the viewer's destruction alone has to take
        // it off.
        form.edCardNum->SetText("777");
        form.bExecuteClick(nullptr);
    }
    // The picker belongs to the viewer and goes with it, leaving the global null.
    EXPECT_EQ(frmUserSelect, nullptr);
    EXPECT_FALSE(data.cdsEvents->GetFiltered());
    EXPECT_EQ(data.cdsEvents->GetFilter(), "");
    EXPECT_EQ(data.cdsEvents->GetRecordCount(), 10);
}

TEST_F(EventsFormTest, ViewerWithShadedRowsIsGrabbed)
{
    NameHolders(data);
    FillEvents(data, 60);
    TfrmEvents form(nullptr, &data);
    form.Show();
    for (int i = 0; i < form.cbEvents->GetItems().GetCount(); ++i)
        form.cbEvents->SetChecked(i, form.FEventCodes[static_cast<size_t>(i)] != 3);
    form.bExecuteClick(nullptr);
    for (int tab = 0; tab < 3; ++tab) {
        form.pcTabs->SetActivePageIndex(tab);
        std::string name = "events_form_" + std::to_string(tab + 1) + ".png";
        GrabToPng(form, name);
        QImage image(QString::fromStdString(name));
        // The picture is read back from the file, so this fails as well if nothing was written.
        ASSERT_EQ(image.size(), QSize(787, 568));
    }
    // Two rows below the titles: one shaded, one not, in the first column.
    TRect first = form.KitDBGrid->CellRect(0, 1);
    TRect second = form.KitDBGrid->CellRect(0, 2);
    QImage image("events_form_3.png");
    // Cell rectangles are relative to the grid, while the picture shows the whole form, so the
    // grid's own position is added.
    int x = form.KitDBGrid->GetLeft() + first.Left + 4;
    QColor a = image.pixelColor(x, form.KitDBGrid->GetTop() + first.Top + 2);
    QColor b = image.pixelColor(x, form.KitDBGrid->GetTop() + second.Top + 2);
    EXPECT_NE(a, b);
}

namespace {

struct TTypedDate {
    const char* Keys;
    // Typed over the whole text, or after a click on the day.
    bool WholeSelected;
    int Year;
    int Month;
    int Day;
};

// Each from 14.01.2026, the day the test's clock shows.
const TTypedDate TypedDates[] = {
    { "01.11.2026", false, 2026, 11, 1 },
    { "01.11.2026", true, 2026, 11, 1 },
    { "1.2.2025", false, 2025, 2, 1 },
    { "31.12.2025", true, 2025, 12, 31 },
};

}

TEST_F(EventsFormTest, ATypedDateIsTheDateTheUserTyped)
{
    FillEvents(data, 10);
    TfrmEvents form(nullptr, &data);
    form.Show();
    form.cbDateSearchType->SetItemIndex(8);
    // This date type enables the date boxes, and a ticked box in turn enables its picker. Both are
    // needed, because a disabled editor takes no typing.
    form.cbDateSearchTypeChange(nullptr);
    form.cbDateFrom->SetChecked(true);
    form.cbDateTimeClick(nullptr);
    QDateTimeEdit* editor = form.dtpDateFrom->Editor();
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    for (const TTypedDate& c : TypedDates) {
        SCOPED_TRACE(std::string(c.Keys) + (c.WholeSelected ? " over the whole text" : " after a click on the day"));
        // Each case starts again from the 14th, so a date left by the case before cannot pass for
        // the one being typed. Pending events are handled before the keys arrive.
        form.dtpDateFrom->SetDate(EncodeDate(2026, 1, 14));
        QApplication::processEvents();
        if (c.WholeSelected) {
            editor->setFocus();
            line->selectAll();
        } else {
            // The day stands first in the box: a click at its left end.
            QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(3, line->height() / 2));
        }
        QTest::keyClicks(line, c.Keys);
        EXPECT_EQ(form.dtpDateFrom->GetDate(), EncodeDate(c.Year, c.Month, c.Day));
        char shown[16];
        // The box pads what was typed: the keys 1.2.2025 must read 01.02.2025.
        std::snprintf(shown, sizeof shown, "%02d.%02d.%04d", c.Day, c.Month, c.Year);
        EXPECT_EQ(line->text().toStdString(), shown);
        // Leaving the box ends the typing; what it shows is what the filter
        // takes.
        form.edCardNum->SetFocus();
        form.bExecuteClick(nullptr);
        // The search stops after the date, so the time that follows it in the filter does not
        // matter here.
        EXPECT_NE(data.cdsEvents->GetFilter().find(std::string("DateTime >= '") + shown), std::string::npos)
            << data.cdsEvents->GetFilter();
    }
}

// 10,000 rows and no scroll bar, the wheel moving the current row one by
// one: the log could only be walked with the keys.
TEST_F(EventsFormTest, TenThousandRowsScrollByBarWheelAndKeys)
{
    constexpr int Count = 10000;
    FillEvents(data, Count);
    TfrmEvents form(nullptr, &data);
    form.Show();
    TKitDBGrid* grid = form.KitDBGrid;
    TDataSet* t = data.cdsEvents;
    TScrollBar& bar = grid->GetVertScrollBar();
    ASSERT_TRUE(bar.GetVisible());
    QScrollBar* qt = bar.Bar();
    // The bar counts rows from 1, like the table's record numbers, so its value can be compared
    // with the current record directly.
    EXPECT_EQ(qt->minimum(), 1);
    EXPECT_EQ(qt->maximum(), Count);
    EXPECT_EQ(qt->value(), 1);
    auto inView = [&] {
        // Record numbers start at 1 and the grid's top row at 0, hence the subtraction.
        const int current = t->GetRecNo() - 1;
        return current >= grid->GetTopRow() && current < grid->GetTopRow() + grid->GetVisibleRowCount();
    };

    // The thumb dragged to the middle of the log: the view goes there.
    qt->setSliderPosition(Count / 2);
    qt->triggerAction(QAbstractSlider::SliderMove);
    qt->setSliderPosition(Count / 2);
    emit qt->sliderReleased();
    EXPECT_EQ(t->GetRecNo(), Count / 2);
    EXPECT_EQ(t->FieldByName("Device")->GetAsInteger(), Count / 2);
    EXPECT_TRUE(inView());

    // The wheel scrolls three rows a notch, the current row with them.
    const int top = grid->GetTopRow();
    QWidget* w = WidgetOf(grid);
    QPointF at(100, 60);
    // Qt counts 120 units to a wheel notch, negative towards the user, so this is four notches
    // down. At three rows each, the current row goes from 5000 to 5012 and the top row moves by
    // the same 12.
    QWheelEvent down(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * 4), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &down);
    EXPECT_EQ(grid->GetTopRow(), top + 4 * TKitDBGrid::WheelRows);
    EXPECT_EQ(t->GetRecNo(), Count / 2 + 4 * TKitDBGrid::WheelRows);
    EXPECT_EQ(qt->value(), t->GetRecNo());

    // Keys to the end and back: the thumb follows.
    grid->SetFocus();
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t->GetRecNo(), Count);
    EXPECT_EQ(qt->value(), Count);
    EXPECT_TRUE(inView());
    QTest::keyClick(w, Qt::Key_PageUp);
    // A page is the number of visible rows, counted back from the last record.
    EXPECT_EQ(qt->value(), Count - grid->GetVisibleRowCount());
    QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(qt->value(), 1);
    EXPECT_EQ(grid->GetTopRow(), 0);
    GrabToPng(form, "events_form_10000.png");
}

// The columns could not be widened; widened, they now stay so for the next
// viewer.
TEST_F(EventsFormTest, AWidenedColumnStaysWideInTheNextViewer)
{
    FillEvents(data, 30);
    int widened = 0;
    {
        TfrmEvents form(nullptr, &data);
        form.Show();
        TKitDBGrid* grid = form.KitDBGrid;
        const int before = grid->GetColumn(1)->GetWidth();
        ASSERT_EQ(before, 191);
        QWidget* w = WidgetOf(grid);
        const TRect title = grid->CellRect(1, 0);
        // The drag starts on the right edge of the title of column 1, which is where the grid lets
        // a column be widened. Moving 60 pixels right takes it from 191 to 251.
        const QPoint edge(title.Right, 4);
        QTest::mouseMove(w, edge);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(w, edge + QPoint(60, 0));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, edge + QPoint(60, 0));
        widened = grid->GetColumn(1)->GetWidth();
        EXPECT_EQ(widened, before + 60);
        form.Close();
    }
    // Kept with the program's settings, column by column.
    TRegIniFile settings(AppRegKey);
    // The width is the number after the comma, so the stored text here is 1,251.
    EXPECT_EQ(settings.ReadString("TfrmEventsKitDBGrid", "KitDBGrid.EventString", ""), "1," + std::to_string(widened));
    TfrmEvents again(nullptr, &data);
    EXPECT_EQ(again.KitDBGrid->GetColumn(1)->GetWidth(), widened);
    // The neighbour was not dragged and keeps its own width.
    EXPECT_EQ(again.KitDBGrid->GetColumn(0)->GetWidth(), 124);
    EXPECT_EQ(again.KitDBGrid->GetColumn(1)->GetFieldName(), "EventString");
}

// Four names of the event-kind list were cut off by their column: a name
// its column cuts shows whole as the tip of the resting mouse.
TEST_F(EventsFormTest, AnEventKindItsColumnCutsShowsWholeAsATip)
{
    FillEvents(data, 3);
    TfrmEvents form(nullptr, &data);
    form.Show();
    // The event list is on the second page. Whether a name is cut depends on the real column
    // width, so the page is shown and laid out before any hint is asked for.
    form.pcTabs->SetActivePageIndex(1);
    QApplication::processEvents();
    TKitCheckListBox* list = form.cbEvents;
    QListWidget* view = list->List();
    auto index = [&](const std::string& name) {
        for (int i = 0; i < list->GetItems().GetCount(); ++i)
            if (list->GetItems().Get(i) == name)
                return i;
        // A name missing from the list gives -1, which belongs to no item.
        return -1;
    };
    const char* const cut[] = { "Отказ в доступе по сроку действия карты", "Отказ в доступе по лимиту использования",
        "Отказ в доступе по потер./украд. карте", "Повреждена ячейка данных конфигурации" };
    const char* const whole[] = { "Тревога", "Доступ предоставлен", "Рестарт", "Выход по кнопке" };
    for (const char* name : cut)
        EXPECT_EQ(list->WidgetItemHint(index(name)), name);
    for (const char* name : whole)
        EXPECT_EQ(list->WidgetItemHint(index(name)), "") << name;
    // The mouse resting on the longest name shows it.
    const int longest = 33;
    ASSERT_EQ(list->GetItems().Get(longest), "Повреждена ячейка данных конфигурации");
    QRect item = view->visualItemRect(view->item(longest));
    // The tip event is sent straight to the list's viewport, so the test need not wait for the
    // mouse to rest. It takes the point twice, in viewport and in screen coordinates.
    QHelpEvent rest(QEvent::ToolTip, item.center(), view->viewport()->mapToGlobal(item.center()));
    QApplication::sendEvent(view->viewport(), &rest);
    EXPECT_EQ(QToolTip::text().toStdString(), "Повреждена ячейка данных конфигурации");
    // The tip is shared by the whole application, so it is taken down before another test can read
    // it.
    QToolTip::hideText();
}
