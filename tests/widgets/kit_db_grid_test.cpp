/*
 * Drives a data-bound grid the way a user would, with synthetic keys, clicks, wheel turns and
 * title drags, and checks the current record, the rows in view, the painted pixels and the stored
 * layouts that result. A small form holds an in-memory table and a grid bound to it; the fixture
 * shows and focuses such a form with 300 rows before each test. Input goes to the grid's Qt
 * widget, and results are read back through the table, the grid's properties or a bitmap the grid
 * paints itself into. Steps within a test mostly build on each other, so the row or column one
 * step leaves is where the next begins. Layout tests save from one grid and restore into another,
 * through ini files, the registry or a form placement.
 */
#include "widgets/kit_db_grid.h"

#include "platform/gdi/graphics.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "tests/support/fake_dialogs.h"
#include "widgets/kit_app_utils.h"
#include "widgets/kit_db_utils.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_placement.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A form with a three-field table and a grid filling its client area. Default columns follow the
// field order, so column 0 is Card, 1 is Name and 2 is Note; the tests use these indexes directly.
class TGridForm final : public TForm {
public:
    explicit TGridForm(int rows)
        : TForm(nullptr)
    {
        // The size matters to the tests: 300 rows are far more than fit in 260 pixels of height,
        // and two columns of 300 pixels do not fit in 420 of width.
        SetBounds(0, 0, 420, 260);
        Table = new TDataSet(this);
        Table->SetName("Events");
        Table->AddFieldDef("Card", TFieldType::ftInteger);
        Table->AddFieldDef("Name", TFieldType::ftString, 12);
        Table->AddFieldDef("Note", TFieldType::ftMemo);
        Table->CreateDataSet();
        // Cards are numbered from 1 in record order, so card and record number agree until rows
        // are deleted or filtered. In an unscrolled grid, view row 3 therefore shows card 4.
        for (int i = 1; i <= rows; ++i) {
            Table->Append();
            Table->FieldByName("Card")->SetAsInteger(i);
            Table->FieldByName("Name")->SetAsString("Row " + std::to_string(i));
            Table->FieldByName("Note")->SetAsString("memo");
            Table->Post();
        }
        // Appending leaves the table on its last record; the tests count their moves from card 1.
        Table->First();
        Grid = new TKitDBGrid(this);
        Grid->SetName("KitDBGrid");
        Grid->SetParent(this);
        Grid->SetAlign(alClient);
        Grid->SetDataSet(Table);
    }

    // Reads the table's current record, not a painted cell, so it shows where the grid's input has
    // moved the data set.
    int Card() { return Table->FieldByName("Card")->GetAsInteger(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sends press and release straight to the grid's own widget. Once the in-place editor is
        // open, tests send keys to the editor's widget instead.
        QTest::keyClick(WidgetOf(Grid), key, modifiers);
    }
    // The centre of the data cell of the column in the row in view.
    QPoint CellCentre(int column, int viewRow)
    {
        // View rows count from 0 at the top row in view and leave the title out. The rectangle is
        // asked for on each call, so the point follows scrolling and changed column widths.
        TRect r = Grid->CellRect(column, viewRow);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // Notches of the wheel over the grid: positive away from the user.
    void Wheel(int notches)
    {
        // Qt counts 120 units of angle to a notch, so two notches towards the user are -240.
        // sendEvent returns after the event is handled, so callers can check the outcome at once.
        QWidget* w = WidgetOf(Grid);
        QPointF at(30, 40);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }
    // Paints the whole grid into a fresh bitmap for a single pixel, so the colour events run again
    // on each call. The point is in the grid's own coordinates.
    TColor PixelAt(QPoint p)
    {
        TBitmap picture;
        Grid->PaintTo(picture);
        return picture.GetPixel(p.x(), p.y());
    }
    // A pixel of the cell's background, clear of text and lines.
    TColor BackgroundOf(int column, int viewRow)
    {
        // Two pixels in from the top right corner, where a short left-aligned text does not reach
        // and the cell's border is already passed.
        TRect r = Grid->CellRect(column, viewRow);
        return PixelAt(QPoint(r.Right - 2, r.Top + 2));
    }

    TDataSet* Table;
    TKitDBGrid* Grid;
};

// A form placement in section "Events" of the file, set as the grid's
// storage.
TFormPlacement* PlaceInIniFile(TGridForm& form, const std::string& file)
{
    // Gives the placement the form as its owner and hands the pointer back, because the tests call
    // its save and restore themselves. Two forms given the same file share the stored entries.
    auto* placement = new TFormPlacement(&form);
    placement->SetIniFileName(file);
    placement->SetIniSection("Events");
    form.Grid->SetIniStorage(placement);
    EXPECT_EQ(form.Grid->GetIniStorage(), placement);
    return placement;
}

// GoogleTest makes a new fixture object for each test, so a changed table, option or handler does
// not carry over to the next one.
class KitDBGrid : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TGridForm>(300);
        Form->Show();
        Form->Grid->SetFocus();
        // Focus arrives through the event loop, not with the SetFocus call, so events are pumped
        // until the grid reports it.
        PumpUntil([&] { return Form->Grid->Focused(); });
    }
    std::unique_ptr<TGridForm> Form;
};

}

TEST_F(KitDBGrid, KeysMoveTheCurrentRecordAndTheViewFollows)
{
    TKitDBGrid* grid = Form->Grid;
    // The page size is asked of the grid, not written as a number, since it depends on the row
    // height. Above three, the first steps stay within the first page.
    int page = grid->GetVisibleRowCount();
    EXPECT_GT(page, 3);
    struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Card;
    } steps[] = {
        { Qt::Key_Down, Qt::NoModifier, 2 },
        { Qt::Key_Down, Qt::NoModifier, 3 },
        { Qt::Key_Up, Qt::NoModifier, 2 },
        { Qt::Key_PageDown, Qt::NoModifier, 2 + page },
        { Qt::Key_PageUp, Qt::NoModifier, 2 },
        { Qt::Key_End, Qt::ControlModifier, 300 },
        { Qt::Key_Home, Qt::ControlModifier, 1 },
    };
    // The steps run on from one another: Down twice gives cards 2 and 3, Up goes back to 2, and
    // Page Down adds exactly one page to that.
    for (const auto& s : steps) {
        Form->Key(s.Key, s.Modifiers);
        EXPECT_EQ(Form->Card(), s.Card);
        // Record numbers start at 1 and the top row at 0. Card 2 is row 1, which is in view while
        // the top row is at most 1 and the top row plus the page is above 1.
        int current = Form->Table->GetRecNo() - 1;
        EXPECT_GE(current, grid->GetTopRow());
        EXPECT_LT(current, grid->GetTopRow() + page);
    }
    Form->Key(Qt::Key_End, Qt::ControlModifier);
    // The last record sits on the bottom line with no blank rows under it. With a page of 10 the
    // top row would be 290, showing cards 291 to 300.
    EXPECT_EQ(grid->GetTopRow(), 300 - page);
}

// The wheel scrolled nothing: it moved the current row by one record until
// it left the view. It scrolls the rows now, the current one keeping its
// place in view.
TEST_F(KitDBGrid, AClickMakesTheRowCurrentAndTheWheelScrollsTheRows)
{
    TKitDBGrid* grid = Form->Grid;
    // View row 3 of an unscrolled grid is card 4; the click also selects the column it lands in.
    QTest::mouseClick(WidgetOf(grid), Qt::LeftButton, Qt::NoModifier, Form->CellCentre(1, 3));
    EXPECT_EQ(Form->Card(), 4);
    EXPECT_EQ(grid->GetSelectedIndex(), 1);
    struct {
        int Notches;
        int TopRow;
        int Card;
    } steps[] = {
        { -1, 3, 7 },
        { -2, 9, 13 },
        { 1, 6, 10 },
        // The first row reached: the view stops, the current row goes on up.
        { 3, 0, 1 },
    };
    // A notch is three rows, for the view and the current record alike. From top row 0 and card 4,
    // one notch down gives 3 and 7, two more give 9 and 13, and one up gives 6 and 10. Three
    // notches up are nine rows: the top row stops at 0 after six, while card 10 still reaches 1.
    for (const auto& s : steps) {
        Form->Wheel(s.Notches);
        EXPECT_EQ(grid->GetTopRow(), s.TopRow) << s.Notches;
        EXPECT_EQ(Form->Card(), s.Card) << s.Notches;
    }
    // With the view at the top and the first record current there is nothing left to move, and the
    // handler reports that by returning false.
    EXPECT_FALSE(grid->DoMouseWheelUp(0, 5, 5));
    // At the far end the current row goes down to the last one.
    Form->Key(Qt::Key_End, Qt::ControlModifier);
    // Two steps up from 300 leave card 298. A notch down would reach 301 and stops at 300, while
    // the top row is already as low as it goes.
    Form->Key(Qt::Key_Up);
    Form->Key(Qt::Key_Up);
    Form->Wheel(-1);
    EXPECT_EQ(Form->Card(), 300);
    EXPECT_EQ(grid->GetTopRow(), 300 - grid->GetVisibleRowCount());
    EXPECT_FALSE(grid->DoMouseWheelDown(0, 5, 5));
}

// 300 rows and no scroll bar: there was no telling where in the table the
// current row stood, and no thumb to move there.
TEST_F(KitDBGrid, TheScrollBarShowsAndMovesTheCurrentRecord)
{
    TKitDBGrid* grid = Form->Grid;
    TScrollBar& bar = grid->GetVertScrollBar();
    const int rows = grid->GetVisibleRowCount();
    ASSERT_TRUE(bar.GetVisible());
    // The bar takes its width out of the client area and starts right where that area ends.
    EXPECT_EQ(grid->GetClientWidth(), grid->GetWidth() - TKitDBGrid::ScrollBarWidth);
    EXPECT_EQ(bar.GetLeft(), grid->GetClientWidth());
    EXPECT_EQ(bar.GetMin(), 1);
    EXPECT_EQ(bar.GetPageSize(), rows);
    // The bar's position is the current record's number, and its range is longer than the table by
    // a page less one. With a page of 10 the maximum is 309, and the furthest thumb position is
    // 309 - 10 + 1 = 300.
    EXPECT_EQ(bar.GetMax() - bar.GetPageSize() + 1, 300);
    // The Qt scroll bar inside the wrapper. Triggering its slider actions goes the way a user's
    // click on an arrow or the trough does.
    QScrollBar* qt = bar.Bar();
    struct {
        const char* Name;
        std::function<void()> Act;
        int Card;
    } steps[] = {
        { "arrow down", [&] { qt->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 2 },
        { "trough below the thumb", [&] { qt->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 2 + rows },
        { "thumb dragged to the middle",
            [&] {
                // The SliderMove action carries no target of its own and takes the slider's
                // position, so that is set first.
                qt->setSliderPosition(150);
                qt->triggerAction(QAbstractSlider::SliderMove);
            },
            150 },
        { "key Ctrl+End", [&] { Form->Key(Qt::Key_End, Qt::ControlModifier); }, 300 },
        { "arrow up", [&] { qt->triggerAction(QAbstractSlider::SliderSingleStepSub); }, 299 },
        { "thumb to the top", [&] { qt->triggerAction(QAbstractSlider::SliderToMinimum); }, 1 },
        { "wheel", [&] { Form->Wheel(-2); }, 7 },
    };
    // Each step starts from the card the one before it left, so the order of the table counts: the
    // page step goes from 2 to 2 + rows, and the wheel's two notches go from 1 to 7. The wrapper's
    // position and Qt's value must both follow, whether the move came from the bar, a key or the
    // wheel.
    for (const auto& s : steps) {
        s.Act();
        EXPECT_EQ(Form->Card(), s.Card) << s.Name;
        EXPECT_EQ(bar.GetPosition(), s.Card) << s.Name;
        EXPECT_EQ(qt->value(), s.Card) << s.Name;
        const int current = Form->Table->GetRecNo() - 1;
        EXPECT_GE(current, grid->GetTopRow()) << s.Name;
        EXPECT_LT(current, grid->GetTopRow() + rows) << s.Name;
    }
    // Rows that all fit need no bar, and the grid takes its room back.
    Form->Table->SetFilter("Card <= 3");
    // Three rows remain, fewer than a page, which was seen to hold more than three.
    Form->Table->SetFiltered(true);
    EXPECT_FALSE(bar.GetVisible());
    EXPECT_EQ(grid->GetClientWidth(), grid->GetWidth());
}

// Columns could not be widened: a long text stayed cut.
TEST_F(KitDBGrid, ATitlesRightEdgeDragsTheColumnsWidth)
{
    TKitDBGrid* grid = Form->Grid;
    QWidget* w = WidgetOf(grid);
    const int before = grid->GetColumn(1)->GetWidth();
    const TRect cell = grid->CellRect(1, 0);
    // The handle is the column's right edge at a height of 5, inside the title. Five pixels in
    // from the left edge, on the same title, the cursor stays the default one.
    const QPoint edge(cell.Right, 5);
    QTest::mouseMove(w, QPoint(cell.Left + 5, 5));
    EXPECT_EQ(grid->GetCursor(), crDefault);
    QTest::mouseMove(w, edge);
    EXPECT_EQ(grid->GetCursor(), crSizeWE);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(grid->GetSizingColumn(), 1);
    // The width follows the mouse while the button is still held, by the horizontal distance from
    // the press; the 3 pixels down play no part. The release only ends the sizing.
    QTest::mouseMove(w, edge + QPoint(40, 3));
    EXPECT_EQ(grid->GetColumn(1)->GetWidth(), before + 40);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, edge + QPoint(40, 3));
    EXPECT_EQ(grid->GetSizingColumn(), -1);
    EXPECT_EQ(grid->GetColumn(1)->GetWidth(), before + 40);
    // The press took the edge, not a row: the current record stays.
    EXPECT_EQ(Form->Card(), 1);
    // No narrower than a sliver, whatever the mouse does.
    const TRect widened = grid->CellRect(1, 0);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(widened.Right, 5));
    // This point lies 50 pixels left of the column's own left edge, which would make the width
    // negative; it stops at the minimum.
    QTest::mouseMove(w, QPoint(widened.Left - 50, 5));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(widened.Left - 50, 5));
    EXPECT_EQ(grid->GetColumn(1)->GetWidth(), TKitDBGrid::MinColumnWidth);
    // Without dgColumnResize the edge is only a line.
    grid->SetOptions(grid->GetOptions() & ~unsigned { dgColumnResize });
    const TRect narrow = grid->CellRect(1, 0);
    QTest::mouseMove(w, QPoint(narrow.Right, 5));
    EXPECT_EQ(grid->GetCursor(), crDefault);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(narrow.Right, 5));
    EXPECT_EQ(grid->GetSizingColumn(), -1);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(narrow.Right, 5));
}

// A column widened by its title's edge past the grid's width left the
// columns after it cut off and out of reach: no bar scrolled them. A
// horizontal bar comes with the wider columns and goes with them, scrolls
// the right way, and at its right end shows the last column whole.
TEST_F(KitDBGrid, ColumnsWiderThanTheGridGetAHorizontalScrollBarThatReachesTheLast)
{
    TKitDBGrid* grid = Form->Grid;
    grid->SetOptions(grid->GetOptions() | dgRowSelect);
    TScrollBar& bar = grid->GetHorzScrollBar();
    const int last = grid->GetColumnCount() - 1;
    ASSERT_EQ(last, 2);
    EXPECT_FALSE(bar.GetVisible()) << "three narrow columns fit";
    // Kept for the end of the test: the horizontal bar may cost rows while it shows, and they must
    // come back when it goes.
    const int rowsBefore = grid->GetVisibleRowCount();

    // Widened by its edge, as the user does it.
    QWidget* w = WidgetOf(grid);
    const TRect cell = grid->CellRect(1, 0);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(cell.Right, 5));
    // Dragging by the grid's whole width makes this column alone wider than the client area, so
    // the last column is pushed out of view whatever the others measure.
    QTest::mouseMove(w, QPoint(cell.Right + grid->GetWidth(), 5));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(cell.Right + grid->GetWidth(), 5));
    ASSERT_GT(grid->GetColumn(1)->GetWidth(), grid->GetClientWidth());
    ASSERT_TRUE(bar.GetVisible());
    EXPECT_EQ(bar.GetTop() + bar.GetHeight(), grid->GetHeight());
    EXPECT_EQ(bar.GetWidth(), grid->GetClientWidth()) << "it stops where the vertical one begins";
    // The horizontal bar takes its height from the client area, and the vertical bar is shortened
    // to match, so the two do not overlap in the corner.
    EXPECT_EQ(grid->GetClientHeight(), grid->GetHeight() - TKitDBGrid::ScrollBarWidth);
    EXPECT_EQ(grid->GetVertScrollBar().GetHeight(), grid->GetClientHeight());
    EXPECT_LE(grid->GetVisibleRowCount(), rowsBefore);
    EXPECT_TRUE(grid->CellRect(last, 0).Left >= grid->GetClientWidth()) << "the last column is out of view";
    EXPECT_EQ(grid->GetLeftColumn(), 0);
    // The horizontal bar counts columns, not pixels: its position is the index of the leftmost
    // column.
    EXPECT_EQ(bar.GetPosition(), 0);

    QScrollBar* qt = bar.Bar();
    // With three columns the steps go from 0 to 1, then to the maximum 2, stay at 2 on a further
    // step right, and return to 1.
    qt->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->GetLeftColumn(), 1) << "right scrolls the columns left";
    EXPECT_EQ(bar.GetPosition(), 1);
    qt->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(grid->GetLeftColumn(), last);
    const TRect shown = grid->CellRect(last, 0);
    EXPECT_GT(shown.Right, shown.Left);
    EXPECT_LE(shown.Right, grid->GetClientWidth()) << "the last column shows whole";
    qt->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->GetLeftColumn(), last) << "no further than the last column";
    qt->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(grid->GetLeftColumn(), 1);
    GrabToPng(*Form, testing::TempDir() + "kit_db_grid_horizontal_bar.png");

    // Narrowed again, everything fits: the bar goes and nothing stays
    // scrolled out of view.
    grid->GetColumn(1)->SetWidth(60);
    EXPECT_FALSE(bar.GetVisible());
    EXPECT_EQ(grid->GetLeftColumn(), 0);
    EXPECT_EQ(grid->GetClientHeight(), grid->GetHeight());
    EXPECT_EQ(grid->GetVisibleRowCount(), rowsBefore);
}

TEST_F(KitDBGrid, ShiftArrowsGrowAndShrinkTheSelectionFromTheAnchor)
{
    Form->Grid->SetMultiSelect(true);
    // A plain Down puts the anchor on card 2. Three Shift+Down extend the selection to cards 2 to
    // 5, and Shift+Up takes card 5 out again.
    Form->Key(Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        Form->Key(Qt::Key_Down, Qt::ShiftModifier);
    Form->Key(Qt::Key_Up, Qt::ShiftModifier);
    // Anchor card 2 and the two rows below it.
    std::set<int> cards;
    // Reading a card means moving the table to its bookmark, so the loop changes the current
    // record. Cards go into a set because the order of the bookmarks is not what is tested.
    for (TBookmark b : Form->Grid->GetSelectedRows()) {
        Form->Table->GotoBookmark(b);
        cards.insert(Form->Card());
    }
    EXPECT_EQ(cards, (std::set<int> { 2, 3, 4 }));
    // A move without Shift drops the selection. Only the count is checked, since the loop above
    // left the table on whichever bookmark came last.
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Grid->GetSelCount(), 0);
}

TEST_F(KitDBGrid, CtrlClickTogglesRowsAndCtrlDeleteDeletesThemAfterAsking)
{
    TScriptedDialogs dialogs;
    TKitDBGrid* grid = Form->Grid;
    grid->SetMultiSelect(true);
    QWidget* w = WidgetOf(grid);
    // View rows 1, 3 and 5 are cards 2, 4 and 6. The plainly clicked row counts as selected too,
    // which makes three.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Form->CellCentre(0, 1));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 3));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 5));
    EXPECT_EQ(grid->GetSelCount(), 3);
    // A second Ctrl+click takes card 6 out and the next one adds card 5: still three rows, now
    // cards 2, 4 and 5.
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 5));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 4));
    EXPECT_EQ(grid->GetSelCount(), 3);

    // The answer is set before the key, because the question is asked while the key is being
    // handled. After No the selection stays, so the next Ctrl+Delete removes the same three rows.
    dialogs.Answer(mrNo);
    Form->Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Boxes.back().Text, "Delete all selected records?");
    EXPECT_EQ(Form->Table->GetRecordCount(), 300);
    dialogs.Answer(mrYes);
    Form->Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Form->Table->GetRecordCount(), 297);
    EXPECT_EQ(grid->GetSelCount(), 0);
    // The count alone would not show which rows went; looking up each card does.
    for (int card : { 2, 4, 5 })
        EXPECT_FALSE(Form->Table->Locate("Card", int32_t { card }, 0)) << card;

    // With just one row clicked the question is about a single record, and one more goes: 297 - 1
    // = 296.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Form->CellCentre(0, 0));
    dialogs.Answer(mrYes);
    Form->Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Boxes.back().Text, "Delete record?");
    EXPECT_EQ(Form->Table->GetRecordCount(), 296);
}

TEST_F(KitDBGrid, DownOnTheLastRecordAppendsOnlyInAnEditableGrid)
{
    Form->Table->Last();
    Form->Grid->SetReadOnly(true);
    // On the last record there is nowhere to go down to, and a read-only grid leaves the table
    // browsing. The same key in an editable grid starts a new record.
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Table->GetState(), TDataSetState::dsBrowse);
    Form->Grid->SetReadOnly(false);
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Table->GetState(), TDataSetState::dsInsert);
    // Escape cancels the record before it is posted, so the count is 300 again.
    Form->Key(Qt::Key_Escape);
    EXPECT_EQ(Form->Table->GetRecordCount(), 300);
}

TEST_F(KitDBGrid, CellColoursComeFromTheEventAndTheSelectionKeepsItsOwn)
{
    TKitDBGrid* grid = Form->Grid;
    grid->OnGetCellParams = [&](TObject*, TField* field, TFont&, TColor& background, bool highlight) {
        // While a cell is drawn the table's fields hold the values of the row being drawn, not of
        // the current record. That is how the handler can colour by Card: the row of card 2 turns
        // yellow while card 1 is current.
        if (!highlight && field->GetFieldName() == "Name" && field->GetDataSet()->FieldByName("Card")->GetAsInteger() % 2 == 0)
            background = clYellow;
    };
    grid->Invalidate();
    EXPECT_EQ(Form->BackgroundOf(1, 1), clYellow);                   // card 2
    // System colours are turned into plain RGB before comparing, because a pixel read from a
    // bitmap holds the actual colour.
    EXPECT_EQ(Form->BackgroundOf(1, 2), ColorToRGB(clWindow));       // card 3
    EXPECT_EQ(Form->BackgroundOf(0, 0), ColorToRGB(clHighlight));    // the current cell

    // Cleared so that the colours below can come from the second event alone.
    grid->OnGetCellParams = nullptr;
    // This event has no highlight flag and asks for lime on every cell it is called for. The
    // current cell must still show the highlight colour.
    grid->OnGetCellProps = [](TObject*, TField*, TFont& font, TColor& background) {
        background = clLime;
        font.SetColor(clRed);
    };
    grid->Invalidate();
    EXPECT_EQ(Form->BackgroundOf(1, 1), clLime);
    EXPECT_EQ(Form->BackgroundOf(0, 0), ColorToRGB(clHighlight));
}

TEST_F(KitDBGrid, MemoFieldsShowTheirGlyphUnlessEditedAsText)
{
    TKitDBGrid* grid = Form->Grid;
    TField* note = Form->Table->FieldByName("Note");
    grid->SetReadOnly(true);
    // Image index 1 is the memo glyph and -1 means no image. Without text handlers the memo shows
    // its glyph whether the grid is read-only or not.
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    grid->SetReadOnly(false);
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    // Both handlers are empty: that they are set is what makes the memo count as text in an
    // editable grid. Making the grid read-only brings the glyph back.
    note->OnGetText = [](TField*, std::string&, bool) {};
    note->OnSetText = [](TField*, const std::string&) {};
    EXPECT_EQ(grid->GetImageIndex(note), -1);
    grid->SetReadOnly(true);
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    grid->SetShowGlyphs(false);
    EXPECT_EQ(grid->GetImageIndex(note), -1);
    EXPECT_EQ(grid->GetImageIndex(Form->Table->FieldByName("Name")), -1);
    // The pixels below need the glyph drawn again, and the grid is still read-only, so the
    // handlers do not suppress it.
    grid->SetShowGlyphs(true);
    // The glyph sits in the middle of the cell and is drawn without its
    // olive background.
    TRect r = grid->CellRect(2, 1);
    bool dark = false;
    TBitmap picture;
    grid->PaintTo(picture);
    // Looks at each pixel of the cell: none may be olive, and at least one must be black, which
    // shows that a picture was drawn and not just an empty cell.
    for (int x = r.Left; x < r.Right; ++x)
        for (int y = r.Top; y < r.Bottom; ++y) {
            TColor c = picture.GetPixel(x, y);
            EXPECT_NE(c, clOlive);
            dark = dark || c == clBlack;
        }
    EXPECT_TRUE(dark);
}

TEST_F(KitDBGrid, ColumnLayoutIsStoredAndRestoredThroughAnIniFile)
{
    TTempFolder folder;
    TIniFile ini(folder.File("grid.ini"));
    TKitDBGrid* grid = Form->Grid;
    // The first column added by hand replaces the three default ones: Card, added third, is stored
    // at index 2.
    grid->AddColumn("Name");
    grid->AddColumn("Note");
    TKitColumn* card = grid->AddColumn("Card");
    card->SetWidth(60);
    grid->SaveLayout(ini);
    // An entry is named by the grid and the field and holds the column's index and width, here 2
    // and 60.
    EXPECT_EQ(ini.ReadString(GetDefaultSection(grid), "KitDBGrid.Card", ""), "2,60");

    // A second form built the same way has the same default section, so it finds the first one's
    // entries. Its columns start as Card, Name, Note and are put into the stored order Name, Note,
    // Card.
    TGridForm other(3);
    other.Grid->AddColumn("Card");
    other.Grid->AddColumn("Name");
    other.Grid->AddColumn("Note");
    other.Grid->RestoreLayout(ini);
    EXPECT_EQ(other.Grid->GetColumn(0)->GetFieldName(), "Name");
    EXPECT_EQ(other.Grid->GetColumn(2)->GetFieldName(), "Card");
    EXPECT_EQ(other.Grid->GetColumn(2)->GetWidth(), 60);
}

TEST_F(KitDBGrid, DefaultColumnsStoreTheFieldLayout)
{
    TTempFolder folder;
    TIniFile ini(folder.File("grid.ini"));
    // No columns are added here, so the order lives in the fields. With Note moved to the front,
    // its entry, named by the table and the field, begins with index 0.
    Form->Table->FieldByName("Note")->SetIndex(0);
    Form->Grid->SaveLayout(ini);
    EXPECT_EQ(ini.ReadString(GetDefaultSection(Form->Grid), "EventsNote", ""), "0,10,1");
    TGridForm other(1);
    other.Grid->RestoreLayout(ini);
    EXPECT_EQ(other.Grid->GetColumn(0)->GetFieldName(), "Note");
}

TEST_F(KitDBGrid, StoredNegativeColumnWidthsReadBackAsZero)
{
    TTempFolder folder;
    TIniFile ini(folder.File("grid.ini"));
    std::string section = GetDefaultSection(Form->Grid);
    // Columns added by hand keep their own widths.
    ini.WriteString(section, "KitDBGrid.Card", "0,-40");
    // The smallest 32-bit integer has no positive counterpart, so dropping the sign would not do
    // for it. Like -40, it must come back as 0.
    ini.WriteString(section, "KitDBGrid.Name", "1,-2147483648");
    TGridForm custom(1);
    custom.Grid->AddColumn("Card");
    custom.Grid->AddColumn("Name");
    custom.Grid->RestoreLayout(ini);
    EXPECT_EQ(custom.Grid->GetColumn(0)->GetWidth(), 0);
    EXPECT_EQ(custom.Grid->GetColumn(1)->GetWidth(), 0);
    // Default columns keep the fields' layout.
    ini.WriteString(section, "EventsCard", "0,-7,1");
    TGridForm fields(1);
    fields.Grid->RestoreLayout(ini);
    EXPECT_EQ(fields.Table->FieldByName("Card")->GetDisplayWidth(), 0);
}

TEST_F(KitDBGrid, TheIndicatorMarksTheCurrentAndTheSelectedRows)
{
    TKitDBGrid* grid = Form->Grid;
    grid->SetMultiSelect(true);
    QWidget* w = WidgetOf(grid);
    // Card 2 ends up selected only, while card 4 is both selected and current, as the last row
    // clicked.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Form->CellCentre(0, 1));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 3));
    grid->OnGetCellParams = [](TObject*, TField*, TFont&, TColor& background, bool highlight) {
        if (!highlight)
            background = RGB(230, 240, 255);
    };
    // The height of a row's middle line, where both marks are looked for.
    auto middle = [&](int viewRow) { return Form->CellCentre(0, viewRow).y(); };
    // The two marks have separate places in the indicator strip, the arrow near the left and the
    // dot near its right end, so a row that is both current and selected, such as view row 3,
    // shows both.
    EXPECT_EQ(Form->PixelAt(QPoint(KitIndicatorWidth - 2, middle(1))), clBlack); // selected: the dot
    EXPECT_NE(Form->PixelAt(QPoint(4, middle(1))), clBlack);
    EXPECT_EQ(Form->PixelAt(QPoint(4, middle(3))), clBlack);                     // current: the arrow
    EXPECT_EQ(Form->PixelAt(QPoint(KitIndicatorWidth - 2, middle(3))), clBlack);
    EXPECT_EQ(Form->BackgroundOf(1, 1), ColorToRGB(clHighlight));                // selected rows stay highlighted
    // View row 2 is neither selected nor current, so it takes the colour the handler gives.
    EXPECT_EQ(Form->BackgroundOf(1, 2), RGB(230, 240, 255));
    // A picture for looking at is written only when this environment variable names a folder; the
    // checks above do not depend on it.
    if (const char* dir = std::getenv("VESK_GRAB_DIR"))
        GrabToPng(*Form, std::string(dir) + "/kit_db_grid.png");
}

namespace {

// Presses and releases on the grid: the centre of a title, the button held
// in between.
struct TTitleMouse {
    TKitDBGrid* Grid;
    QPoint Title(int column) const
    {
        TRect r = Grid->CellRect(column, 0);
        // Titles lie above the first data row, from 0 down to its top, so half of that top is
        // their middle: a row starting at 20 gives 10.
        return QPoint((r.Left + r.Right) / 2, r.Top / 2);
    }
    void Press(int column, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mousePress(WidgetOf(Grid), button, {}, Title(column));
    }
    void Release(int column, Qt::MouseButton button = Qt::LeftButton) const
    {
        // The pointer is moved before the button goes up, so the grid sees the drag arrive at the
        // target title and not only the release there.
        QTest::mouseMove(WidgetOf(Grid), Title(column));
        QTest::mouseRelease(WidgetOf(Grid), button, {}, Title(column));
    }
};

} // namespace

TEST_F(KitDBGrid, TitleButtonsClickOnlyWhenPressedAndReleasedOnTheirOwnEnabledTitle)
{
    struct TCase {
        const char* name;
        Qt::MouseButton button;
        int pressed, released;
        bool refuse;
        std::vector<int> clicks;
        const char* order; // field names after the release
    };
    // Pressing and releasing on one title is a click with either button. Across two titles the
    // left button does nothing, while the right one moves the column: Card dragged from 0 to 2
    // leaves Name, Note, Card. A refused check stops both the click and the move.
    const TCase cases[] = {
        { "a click", Qt::LeftButton, 1, 1, false, { 1 }, "Card Name Note" },
        { "released on another title", Qt::LeftButton, 1, 2, false, {}, "Card Name Note" },
        { "refused by the check", Qt::LeftButton, 1, 1, true, {}, "Card Name Note" },
        { "a right click", Qt::RightButton, 2, 2, false, { 2 }, "Card Name Note" },
        { "the right button moves a column", Qt::RightButton, 0, 2, false, {}, "Name Note Card" },
        { "refused with the right button", Qt::RightButton, 0, 2, true, {}, "Card Name Note" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a form of its own, because a moved column or a handler left from one case
        // would change the next.
        TGridForm form(5);
        form.Show();
        TKitDBGrid* grid = form.Grid;
        grid->SetTitleButtons(true);
        std::vector<int> clicks;
        std::vector<std::string> checked;
        std::vector<bool> downs;
        grid->OnTitleBtnClick = [&](TObject* sender, int col, TField* field) {
            EXPECT_EQ(sender, grid);
            EXPECT_EQ(field, grid->GetColumn(col)->GetField());
            clicks.push_back(col);
        };
        grid->OnCheckButton = [&](TObject*, int, TField* field, bool& enabled) {
            checked.push_back(field->GetFieldName());
            enabled = !c.refuse;
        };
        grid->OnGetBtnParams = [&](TObject*, TField* field, TFont&, TColor&, TSortMarker&, bool down) {
            // Other titles are drawn in the same paint with their button up; only the pressed
            // one's state is collected.
            if (field == grid->GetColumn(c.pressed)->GetField())
                downs.push_back(down);
        };
        TTitleMouse mouse { grid };
        mouse.Press(c.pressed, c.button);
        // The check runs exactly once, on the press, and for the title pressed, even when the
        // release comes on another one.
        EXPECT_EQ(checked, std::vector<std::string> { grid->GetColumn(c.pressed)->GetFieldName() });
        EXPECT_EQ(grid->GetPressedTitle(), c.refuse ? -1 : c.pressed);
        if (!c.refuse) {
            // Painting caused by the press itself may already have added entries, so the list is
            // emptied before the paint that is checked.
            downs.clear();
            grid->Repaint();
            TBitmap picture;
            grid->PaintTo(picture);
            EXPECT_EQ(downs, std::vector<bool> { true });
        }
        mouse.Release(c.released, c.button);
        EXPECT_EQ(grid->GetPressedTitle(), -1);
        EXPECT_EQ(clicks, c.clicks);
        // The field names are joined with single spaces, none before the first, to compare the
        // whole order with one string.
        std::string order;
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            order += (i ? " " : "") + grid->GetColumn(i)->GetFieldName();
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(KitDBGrid, TitleButtonColoursAndSortMarkersComeFromTheEvent)
{
    TKitDBGrid* grid = Form->Grid;
    grid->SetTitleButtons(true);
    grid->OnGetBtnParams = [&](TObject*, TField* field, TFont&, TColor& background, TSortMarker& marker, bool) {
        if (field->GetFieldName() == "Card") {
            background = clAqua;
            marker = smDown;
        }
        if (field->GetFieldName() == "Name")
            marker = smUp;
    };
    TRect card = grid->CellRect(0, 0);
    TBitmap picture;
    grid->PaintTo(picture);
    // Near the title's top left corner, so the background is read and not the caption.
    EXPECT_EQ(picture.GetPixel(card.Left + 4, 3), ColorToRGB(clAqua));
    // The marker sits at the right end of the title.
    bool dark = false;
    // Searches a strip 12 pixels wide at the right end of Card's title, from 14 to 3 pixels before
    // its edge, for the text colour the marker is drawn in.
    for (int x = card.Right - 14; x < card.Right - 2; ++x)
        for (int y = 2; y < card.Top - 2; ++y)
            dark = dark || picture.GetPixel(x, y) == ColorToRGB(clBtnText);
    EXPECT_TRUE(dark);
}

TEST_F(KitDBGrid, FixedColumnsStayAtTheLeftAndCannotBeEntered)
{
    // Kept while the grid has no active data set, applied once it has one.
    auto* other = new TKitDBGrid(Form.get());
    other->SetParent(Form.get());
    // Nothing can be checked against the columns yet, so the number is kept as given. Once the
    // table's three columns are there, 2 is allowed and the selection starts at column 2, the
    // first that is not fixed.
    other->SetFixedCols(2);
    EXPECT_EQ(other->GetFixedCols(), 2);
    other->SetDataSet(Form->Table);
    EXPECT_EQ(other->GetFixedCols(), 2);
    EXPECT_EQ(other->GetSelectedIndex(), 2);
    // With three columns at most two can be fixed, so 7 becomes 2. Taking the data set away again
    // does not reset it.
    other->SetFixedCols(7);
    EXPECT_EQ(other->GetFixedCols(), 2); // one column keeps scrolling
    other->SetDataSet(nullptr);
    EXPECT_EQ(other->GetFixedCols(), 2);

    TKitDBGrid* grid = Form->Grid;
    grid->SetFixedCols(1);
    // Column 0 was the selected one; now that it is fixed the selection moves on to the first
    // column that can be entered.
    EXPECT_EQ(grid->GetSelectedIndex(), 1);

    struct TKey {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from, to;
    };
    const TKey keys[] = {
        { "Left at the first scrolling column", Qt::Key_Left, Qt::NoModifier, 1, 1 },
        { "Left further right", Qt::Key_Left, Qt::NoModifier, 2, 1 },
        { "Home", Qt::Key_Home, Qt::NoModifier, 2, 1 },
        { "Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 2, 1 },
        { "Right", Qt::Key_Right, Qt::NoModifier, 1, 2 },
    };
    for (const TKey& k : keys) {
        // Each case sets its own starting column, so these do not depend on their order. The
        // current card is noted first to show that the sideways keys do not change the record.
        grid->SetSelectedIndex(k.from);
        int card = Form->Card();
        Form->Key(k.key, k.modifiers);
        EXPECT_EQ(grid->GetSelectedIndex(), k.to) << k.name;
        EXPECT_EQ(Form->Card(), card) << k.name;
    }

    // A press in the fixed column moves the row only.
    grid->SetSelectedIndex(2);
    QTest::mouseClick(WidgetOf(grid), Qt::LeftButton, {}, Form->CellCentre(0, 4));
    EXPECT_EQ(Form->Card(), 5);
    EXPECT_EQ(grid->GetSelectedIndex(), 2);

    // Scrolled right, the fixed column keeps its place.
    TRect fixedBefore = grid->CellRect(0, 0);
    // Two columns of 300 pixels cannot show together in this form, so reaching column 2 means
    // scrolling column 1 away.
    grid->GetColumn(1)->SetWidth(300);
    grid->GetColumn(2)->SetWidth(300);
    // The selection is already on column 2; going through 1 makes it move to 2 again with the new
    // widths in place.
    grid->SetSelectedIndex(1);
    grid->SetSelectedIndex(2);
    EXPECT_EQ(grid->CellRect(0, 0), fixedBefore);
    // A column scrolled out of view has a rectangle of zero width. Column 2 then begins right
    // after the fixed one, with one pixel between them for the grid line.
    EXPECT_EQ(WidthOf(grid->CellRect(1, 0)), 0); // scrolled away
    EXPECT_EQ(grid->CellRect(2, 0).Left, fixedBefore.Right + 1);
}

TEST_F(KitDBGrid, TheInPlaceEditorWritesTheFieldOnEnterAndDropsItOnEscape)
{
    TKitDBGrid* grid = Form->Grid;
    int changes = 0;
    grid->OnEditChange = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++changes;
    };
    grid->SetSelectedIndex(1);
    Form->Key(Qt::Key_F2);
    ASSERT_TRUE(grid->GetEditorMode());
    TEdit* editor = grid->GetInplaceEditor();
    EXPECT_EQ(editor->GetText(), "Row 1");
    EXPECT_EQ(editor->GetBoundsRect(), grid->CellRect(1, 0));
    // Emptied first, so that the typed letters are the whole text and not an addition to "Row 1".
    editor->SetText("");
    QTest::keyClicks(WidgetOf(editor), "Ann");
    // At least one change for each of the three letters; it is a lower bound because emptying the
    // text may count as well.
    EXPECT_GE(changes, 3);
    // Enter closes the editor and also posts the record: the table is browsing again, not left in
    // edit.
    QTest::keyClick(WidgetOf(editor), Qt::Key_Return);
    EXPECT_FALSE(grid->GetEditorMode());
    EXPECT_EQ(Form->Table->FieldByName("Name")->GetAsString(), "Ann");
    EXPECT_EQ(Form->Table->GetState(), TDataSetState::dsBrowse);

    // A typed character opens the editor with it; Esc drops the text.
    QTest::keyClicks(WidgetOf(grid), "Z");
    ASSERT_TRUE(grid->GetEditorMode());
    EXPECT_EQ(editor->GetText(), "Z");
    QTest::keyClick(WidgetOf(editor), Qt::Key_Escape);
    EXPECT_FALSE(grid->GetEditorMode());
    EXPECT_EQ(Form->Table->FieldByName("Name")->GetAsString(), "Ann");

    // OnShowEditor may refuse; a read-only grid has no editor.
    grid->OnShowEditor = [](TObject*, TField* field, bool& allow) { allow = field->GetFieldName() != "Name"; };
    Form->Key(Qt::Key_F2);
    EXPECT_FALSE(grid->GetEditorMode());
    grid->OnShowEditor = nullptr;
    grid->SetReadOnly(true);
    Form->Key(Qt::Key_F2);
    EXPECT_FALSE(grid->GetEditorMode());
}

TEST_F(KitDBGrid, AMemoFieldIsEditedInPlaceOnlyWhereItShowsText)
{
    TKitDBGrid* grid = Form->Grid;
    TField* note = Form->Table->FieldByName("Note");
    grid->SetSelectedIndex(2);
    // Without text handlers it shows its glyph and has no editor.
    Form->Key(Qt::Key_F2);
    EXPECT_FALSE(grid->GetEditorMode());
    std::string written;
    // The editor is filled through this handler, so the stored "memo" appears as "<memo>".
    note->OnGetText = [](TField* sender, std::string& text, bool) { text = "<" + sender->GetAsString() + ">"; };
    // On Enter the typed text comes here and not straight into the field: "new" is stored as
    // "set:new". Reading the field's string afterwards gives that stored value, without the
    // brackets of the display text.
    note->OnSetText = [&](TField* sender, const std::string& text) {
        written = text;
        sender->SetAsString("set:" + text);
    };
    EXPECT_EQ(grid->GetImageIndex(note), -1);
    Form->Key(Qt::Key_F2);
    ASSERT_TRUE(grid->GetEditorMode());
    EXPECT_EQ(grid->GetInplaceEditor()->GetText(), "<memo>");
    grid->GetInplaceEditor()->SetText("new");
    QTest::keyClick(WidgetOf(grid->GetInplaceEditor()), Qt::Key_Return);
    EXPECT_EQ(written, "new");
    EXPECT_EQ(note->GetAsString(), "set:new");
    // In a read-only grid the same field is a glyph again.
    grid->SetReadOnly(true);
    EXPECT_EQ(grid->GetImageIndex(note), 1);
}

TEST_F(KitDBGrid, AFormPlacementSetAsStorageKeepsTheLayout)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    auto placed = [&](TGridForm& form) { return PlaceInIniFile(form, file); };
    {
        TGridForm form(2);
        TFormPlacement* placement = placed(form);
        form.Grid->AddColumn("Name");
        form.Grid->AddColumn("Card")->SetWidth(77);
        // Nothing is stored yet, so this restore leaves the two columns as they were added: Name
        // first, then Card with width 77.
        placement->RestoreFormPlacement();
        placement->SaveFormPlacement();
    }
    TIniFile ini(file);
    // A placement keeps the grid's entries in a section below its own, joined with a backslash.
    std::string section = "Events\\" + GetDefaultSection(Form->Grid);
    EXPECT_EQ(ini.ReadString(section, "KitDBGrid.Card", ""), "1,77");
    // Name was given no width, so only its index and the comma are compared.
    EXPECT_EQ(ini.ReadString(section, "KitDBGrid.Name", "").substr(0, 2), "0,");

    TGridForm again(2);
    TFormPlacement* placement = placed(again);
    // Added in the opposite order, so that finding Name first and Card second with width 77 can
    // only come from the restore.
    again.Grid->AddColumn("Card");
    again.Grid->AddColumn("Name");
    placement->RestoreFormPlacement();
    EXPECT_EQ(again.Grid->GetColumn(0)->GetFieldName(), "Name");
    EXPECT_EQ(again.Grid->GetColumn(1)->GetWidth(), 77);
}

// The registry forms keep the same entries as the ini file's: columns added
// by hand by the grid's name, the data set's own columns by their fields.
TEST_F(KitDBGrid, ColumnAndFieldLayoutsGoThroughTheRegistryToo)
{
    {
        // The two halves use separate registry keys, so the entries of hand-added columns and
        // those of fields do not mix.
        TRegIniFile reg("\\Software\\Kormeth\\GridLayout");
        TGridForm custom(1);
        custom.Grid->AddColumn("Name");
        custom.Grid->AddColumn("Card")->SetWidth(66);
        custom.Grid->SaveLayoutReg(reg);
        EXPECT_EQ(reg.ReadString(GetDefaultSection(custom.Grid), "KitDBGrid.Card", ""), "1,66");
        TGridForm other(1);
        // Again the reverse of the saved order: the restore has to swap the two columns and bring
        // the width 66 back.
        other.Grid->AddColumn("Card");
        other.Grid->AddColumn("Name");
        other.Grid->RestoreLayoutReg(reg);
        EXPECT_EQ(other.Grid->GetColumn(0)->GetFieldName(), "Name");
        EXPECT_EQ(other.Grid->GetColumn(1)->GetWidth(), 66);
    }
    {
        TRegIniFile reg("\\Software\\Kormeth\\GridFields");
        TGridForm fields(1);
        // Moving the field is enough to move its default column; no column is added in this half,
        // so the entry is named by table and field.
        fields.Table->FieldByName("Note")->SetIndex(0);
        fields.Grid->SaveLayoutReg(reg);
        EXPECT_EQ(reg.ReadString(GetDefaultSection(fields.Grid), "EventsNote", ""), "0,10,1");
        TGridForm other(1);
        other.Grid->RestoreLayoutReg(reg);
        EXPECT_EQ(other.Grid->GetColumn(0)->GetFieldName(), "Note");
    }
}

// With a form placement the data set's own columns keep their fields'
// layout in the fields' section below the placement's.
TEST_F(KitDBGrid, AFormPlacementKeepsTheFieldLayoutOfDefaultColumns)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    {
        TGridForm form(2);
        TFormPlacement* placement = PlaceInIniFile(form, file);
        placement->RestoreFormPlacement();
        // Moved after the restore and before the save, so that the save meets the new order and
        // writes index 0 for Note.
        form.Table->FieldByName("Note")->SetIndex(0);
        placement->SaveFormPlacement();
    }
    // The section here is named after the data set, not the grid as it is for columns added by
    // hand.
    std::string section = "Events\\" + DataSetSectionName(Form->Table);
    EXPECT_EQ(TIniFile(file).ReadString(section, "EventsNote", ""), "0,10,1");
    TGridForm again(2);
    PlaceInIniFile(again, file)->RestoreFormPlacement();
    EXPECT_EQ(again.Grid->GetColumn(0)->GetFieldName(), "Note");
}

TEST_F(KitDBGrid, FixedColumnsAndTitleButtonsToPng)
{
    TKitDBGrid* grid = Form->Grid;
    grid->SetFixedCols(1);
    grid->SetTitleButtons(true);
    // Only Name gets a sort marker; the other titles are set to none.
    grid->OnGetBtnParams = [](TObject*, TField* field, TFont&, TColor&, TSortMarker& marker, bool) {
        marker = field->GetFieldName() == "Name" ? smUp : smNone;
    };
    grid->GetColumn(1)->SetWidth(260);
    grid->SetSelectedIndex(2);
    // The button is held while the picture is taken, so that the title of column 2 shows pressed,
    // and is released only afterwards. This test compares nothing itself; the file, written to the
    // working folder, is for looking at.
    TTitleMouse { grid }.Press(2);
    GrabToPng(*Form, "kit_db_grid_fixed_titles.png");
    TTitleMouse { grid }.Release(2);
}
