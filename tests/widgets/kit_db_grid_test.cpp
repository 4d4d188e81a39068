#include "widgets/kit_db_grid.h"

#include "platform/gdi/graphics.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_file.h"
#include "tests/support/fake_dialogs.h"
#include "widgets/kit_app_utils.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class TGridForm final : public TForm {
public:
    explicit TGridForm(int rows)
        : TForm(nullptr)
    {
        SetBounds(0, 0, 420, 260);
        Table = new TDataSet(this);
        Table->SetName("Events");
        Table->AddFieldDef("Card", TFieldType::ftInteger);
        Table->AddFieldDef("Name", TFieldType::ftString, 12);
        Table->AddFieldDef("Note", TFieldType::ftMemo);
        Table->CreateDataSet();
        for (int i = 1; i <= rows; ++i) {
            Table->Append();
            Table->FieldByName("Card")->SetAsInteger(i);
            Table->FieldByName("Name")->SetAsString("Row " + std::to_string(i));
            Table->FieldByName("Note")->SetAsString("memo");
            Table->Post();
        }
        Table->First();
        Grid = new TKitDBGrid(this);
        Grid->SetName("KitDBGrid");
        Grid->SetParent(this);
        Grid->SetAlign(alClient);
        Grid->SetDataSet(Table);
    }

    int Card() { return Table->FieldByName("Card")->GetAsInteger(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(WidgetOf(Grid), key, modifiers);
    }
    // The centre of the data cell of the column in the row in view.
    QPoint CellCentre(int column, int viewRow)
    {
        TRect r = Grid->CellRect(column, viewRow);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    TColor PixelAt(QPoint p)
    {
        TBitmap picture;
        Grid->PaintTo(picture);
        return picture.GetPixel(p.x(), p.y());
    }
    // A pixel of the cell's background, clear of text and lines.
    TColor BackgroundOf(int column, int viewRow)
    {
        TRect r = Grid->CellRect(column, viewRow);
        return PixelAt(QPoint(r.Right - 2, r.Top + 2));
    }

    TDataSet* Table;
    TKitDBGrid* Grid;
};

class KitDBGrid : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TGridForm>(300);
        Form->Show();
        Form->Grid->SetFocus();
        PumpUntil([&] { return Form->Grid->Focused(); });
    }
    std::unique_ptr<TGridForm> Form;
};

}

TEST_F(KitDBGrid, KeysMoveTheCurrentRecordAndTheViewFollows)
{
    TKitDBGrid* grid = Form->Grid;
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
    for (const auto& s : steps) {
        Form->Key(s.Key, s.Modifiers);
        EXPECT_EQ(Form->Card(), s.Card);
        int current = Form->Table->GetRecNo() - 1;
        EXPECT_GE(current, grid->GetTopRow());
        EXPECT_LT(current, grid->GetTopRow() + page);
    }
    Form->Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->GetTopRow(), 300 - page);
}

TEST_F(KitDBGrid, AClickMakesTheRowCurrentAndTheWheelStepsByRecords)
{
    QTest::mouseClick(WidgetOf(Form->Grid), Qt::LeftButton, Qt::NoModifier, Form->CellCentre(1, 3));
    EXPECT_EQ(Form->Card(), 4);
    EXPECT_EQ(Form->Grid->GetSelectedIndex(), 1);
    EXPECT_TRUE(Form->Grid->DoMouseWheelDown(0, 5, 5));
    EXPECT_EQ(Form->Card(), 5);
    EXPECT_TRUE(Form->Grid->DoMouseWheelUp(0, 5, 5));
    EXPECT_TRUE(Form->Grid->DoMouseWheelUp(0, 5, 5));
    EXPECT_EQ(Form->Card(), 3);
    Form->Table->First();
    EXPECT_FALSE(Form->Grid->DoMouseWheelUp(0, 5, 5));
}

TEST_F(KitDBGrid, ShiftArrowsGrowAndShrinkTheSelectionFromTheAnchor)
{
    Form->Grid->SetMultiSelect(true);
    Form->Key(Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        Form->Key(Qt::Key_Down, Qt::ShiftModifier);
    Form->Key(Qt::Key_Up, Qt::ShiftModifier);
    // Anchor card 2 and the two rows below it.
    std::set<int> cards;
    for (TBookmark b : Form->Grid->GetSelectedRows()) {
        Form->Table->GotoBookmark(b);
        cards.insert(Form->Card());
    }
    EXPECT_EQ(cards, (std::set<int> { 2, 3, 4 }));
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Grid->GetSelCount(), 0);
}

TEST_F(KitDBGrid, CtrlClickTogglesRowsAndCtrlDeleteDeletesThemAfterAsking)
{
    TScriptedDialogs dialogs;
    TKitDBGrid* grid = Form->Grid;
    grid->SetMultiSelect(true);
    QWidget* w = WidgetOf(grid);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Form->CellCentre(0, 1));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 3));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 5));
    EXPECT_EQ(grid->GetSelCount(), 3);
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 5));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 4));
    EXPECT_EQ(grid->GetSelCount(), 3);

    dialogs.Answer(mrNo);
    Form->Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Boxes.back().Text, "Delete all selected records?");
    EXPECT_EQ(Form->Table->GetRecordCount(), 300);
    dialogs.Answer(mrYes);
    Form->Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Form->Table->GetRecordCount(), 297);
    EXPECT_EQ(grid->GetSelCount(), 0);
    for (int card : { 2, 4, 5 })
        EXPECT_FALSE(Form->Table->Locate("Card", int32_t { card }, 0)) << card;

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
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Table->GetState(), TDataSetState::dsBrowse);
    Form->Grid->SetReadOnly(false);
    Form->Key(Qt::Key_Down);
    EXPECT_EQ(Form->Table->GetState(), TDataSetState::dsInsert);
    Form->Key(Qt::Key_Escape);
    EXPECT_EQ(Form->Table->GetRecordCount(), 300);
}

TEST_F(KitDBGrid, CellColoursComeFromTheEventAndTheSelectionKeepsItsOwn)
{
    TKitDBGrid* grid = Form->Grid;
    grid->OnGetCellParams = [&](TObject*, TField* field, TFont&, TColor& background, bool highlight) {
        if (!highlight && field->GetFieldName() == "Name" && field->GetDataSet()->FieldByName("Card")->GetAsInteger() % 2 == 0)
            background = clYellow;
    };
    grid->Invalidate();
    EXPECT_EQ(Form->BackgroundOf(1, 1), clYellow);                   // card 2
    EXPECT_EQ(Form->BackgroundOf(1, 2), ColorToRGB(clWindow));       // card 3
    EXPECT_EQ(Form->BackgroundOf(0, 0), ColorToRGB(clHighlight));    // the current cell

    grid->OnGetCellParams = nullptr;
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
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    grid->SetReadOnly(false);
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    note->OnGetText = [](TField*, std::string&, bool) {};
    note->OnSetText = [](TField*, const std::string&) {};
    EXPECT_EQ(grid->GetImageIndex(note), -1);
    grid->SetReadOnly(true);
    EXPECT_EQ(grid->GetImageIndex(note), 1);
    grid->SetShowGlyphs(false);
    EXPECT_EQ(grid->GetImageIndex(note), -1);
    EXPECT_EQ(grid->GetImageIndex(Form->Table->FieldByName("Name")), -1);
    grid->SetShowGlyphs(true);
    // The glyph sits in the middle of the cell and is drawn without its
    // olive background.
    TRect r = grid->CellRect(2, 1);
    bool dark = false;
    TBitmap picture;
    grid->PaintTo(picture);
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
    grid->AddColumn("Name");
    grid->AddColumn("Note");
    TKitColumn* card = grid->AddColumn("Card");
    card->SetWidth(60);
    grid->SaveLayout(ini);
    EXPECT_EQ(ini.ReadString(GetDefaultSection(grid), "KitDBGrid.Card", ""), "2,60");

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
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Form->CellCentre(0, 1));
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, Form->CellCentre(0, 3));
    grid->OnGetCellParams = [](TObject*, TField*, TFont&, TColor& background, bool highlight) {
        if (!highlight)
            background = RGB(230, 240, 255);
    };
    auto middle = [&](int viewRow) { return Form->CellCentre(0, viewRow).y(); };
    EXPECT_EQ(Form->PixelAt(QPoint(KitIndicatorWidth - 2, middle(1))), clBlack); // selected: the dot
    EXPECT_NE(Form->PixelAt(QPoint(4, middle(1))), clBlack);
    EXPECT_EQ(Form->PixelAt(QPoint(4, middle(3))), clBlack);                     // current: the arrow
    EXPECT_EQ(Form->PixelAt(QPoint(KitIndicatorWidth - 2, middle(3))), clBlack);
    EXPECT_EQ(Form->BackgroundOf(1, 1), ColorToRGB(clHighlight));                // selected rows stay highlighted
    EXPECT_EQ(Form->BackgroundOf(1, 2), RGB(230, 240, 255));
    if (const char* dir = std::getenv("VESK_GRAB_DIR"))
        GrabToPng(*Form, std::string(dir) + "/kit_db_grid.png");
}
