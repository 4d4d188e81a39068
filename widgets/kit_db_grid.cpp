/*
 * Draws the records of a data set as a grid and turns mouse, wheel and keyboard input into moves,
 * selections, edits and column changes. The grid has no row cursor of its own: input moves the
 * data set's current record, the data link reports events to DataChanged, and that brings columns,
 * selection, view and scroll bars into line before repainting. FTopRow and FLeftCol hold the
 * scroll position, FSelectedIndex the current column and FSelected the bookmarks of the marked
 * rows. Painting goes through the data set's read row, which leaves the current record where it
 * is. One in-place editor is reused for the cells, and its text is committed before a mouse press,
 * the wheel or a scroll bar moves the view under it.
 */
#include "widgets/kit_db_grid.h"

#include "platform/core/format.h"
#include "platform/core/text_codec.h"
#include "platform/gui/edit_controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/forms.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "widgets/kit_app_utils.h"
#include "widgets/kit_db_utils.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_placement.h"
#include "widgets/kit_strutils.h"
#include "widgets/kit_sys_utils.h"

#include <algorithm>

namespace {

// The field-type glyphs: 18 x 14 on olive, which is drawn transparent.
constexpr int GlyphWidth = 18;
constexpr int GlyphHeight = 14;
constexpr int GlyphCount = 6;

// Pictures of a blob (a row of bytes), a memo (lines of text), a picture
// (a landscape), an OLE object, an object and a nested data set, made once
// per process and shared by every grid.
TBitmap& Glyph(int index)
{
    // A function-local static is initialised once, on the first call. The index has to be within 0
    // to GlyphCount - 1; indexes 3 to 5 share the table drawing of the default case.
    static std::vector<std::unique_ptr<TBitmap>> glyphs = [] {
        std::vector<std::unique_ptr<TBitmap>> made;
        for (int i = 0; i < GlyphCount; ++i) {
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->SetSize(GlyphWidth, GlyphHeight);
            TCanvas& c = bitmap->GetCanvas();
            // DrawRow passes olive as the transparent colour, so the margin around the white card
            // vanishes when the glyph is drawn.
            c.GetBrush().SetColor(clOlive);
            c.FillRect(Rect(0, 0, GlyphWidth, GlyphHeight));
            c.GetPen().SetColor(clBlack);
            c.GetBrush().SetColor(clWhite);
            c.Rectangle(2, 1, 16, 13);
            switch (i) {
            case 0: // blob: bytes
                // Gives four columns (x = 4, 7, 10, 13) by three rows (y = 3, 6, 9) of small
                // squares, which stay inside the card's right edge at 16.
                for (int x = 4; x < 14; x += 3)
                    for (int y = 3; y < 11; y += 3)
                        c.Rectangle(x, y, x + 2, y + 2);
                break;
            case 1: // memo: lines of text
                for (int y = 3; y < 12; y += 2) {
                    c.MoveTo(4, y);
                    c.LineTo(14, y);
                }
                break;
            case 2: // picture: sun and hill
                c.GetBrush().SetColor(clYellow);
                c.Rectangle(4, 3, 7, 6);
                c.GetBrush().SetColor(clGreen);
                c.Rectangle(3, 8, 15, 12);
                break;
            default: // objects and data sets: a small table
                c.MoveTo(2, 5);
                c.LineTo(16, 5);
                c.MoveTo(8, 1);
                c.LineTo(8, 13);
                break;
            }
            made.push_back(std::move(bitmap));
        }
        return made;
    }();
    return *glyphs[static_cast<size_t>(index)];
}

bool IsNumeric(TField* field)
{
    return field->IsNumeric();
}

// One of the grid's own scroll bars: hidden until the grid places it, and
// what the user does with it goes to onScroll.
TScrollBar* HiddenScrollBar(TKitDBGrid* grid, const std::string& name, TScrollBarKind kind, TScrollEvent onScroll)
{
    auto* bar = new TScrollBar(grid);
    bar->SetName(name);
    bar->SetKind(kind);
    bar->SetParent(grid);
    bar->SetVisible(false);
    // The handler is attached last, so none of the set-up calls above can reach the grid through
    // it.
    bar->OnScroll = std::move(onScroll);
    return bar;
}

}

// Forwards data set events to the grid. The grid holds this link, so the plain back pointer stays
// valid as long as the link exists.
class TKitDBGrid::TGridDataLink final : public TDataLink {
public:
    explicit TGridDataLink(TKitDBGrid* grid)
        : FGrid(grid)
    {
    }
    void DataEvent(TDataEvent event) override { FGrid->DataChanged(event); }

private:
    TKitDBGrid* FGrid;
};

// Negative widths become 0, and a column of width 0 takes no selection from FirstScrollColumn.
// FGrid is null until the grid has adopted the column.
void TKitColumn::SetWidth(int value)
{
    value = std::max(value, 0);
    if (FWidth == value)
        return;
    FWidth = value;
    if (FGrid) {
        FGrid->UpdateScrollBar();
        FGrid->Invalidate();
    }
}

// The position is searched for on each call, so it needs no upkeep when columns are moved; -1
// means the grid does not hold this column.
int TKitColumn::GetIndex() const
{
    for (int i = 0; i < FGrid->GetColumnCount(); ++i)
        if (FGrid->GetColumn(i) == this)
            return i;
    return -1;
}

// The value is the position the column ends up at. Moving A from 0 to 2 in A B C D first leaves B
// C D and then gives B C A D.
void TKitColumn::SetIndex(int value)
{
    auto& columns = FGrid->FColumns;
    int from = GetIndex();
    int to = std::clamp(value, 0, static_cast<int>(columns.size()) - 1);
    if (from < 0 || from == to)
        return;
    // The pointer is moved out before the erase, which would otherwise destroy the column.
    auto moving = std::move(columns[static_cast<size_t>(from)]);
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, std::move(moving));
    FGrid->Invalidate();
}

// The title set by hand comes first, then the field's display name, and the bare field name while
// no field is bound.
std::string TKitColumn::GetTitleCaption() const
{
    if (!FTitleCaption.empty())
        return FTitleCaption;
    return FField ? FField->GetDisplayName() : FFieldName;
}

void TKitColumn::SetTitleCaption(const std::string& value)
{
    FTitleCaption = value;
    if (FGrid)
        FGrid->Invalidate();
}

TKitDBGrid::TKitDBGrid(TComponent* AOwner)
    : TCustomInputControl(AOwner)
    , FLink(std::make_unique<TGridDataLink>(this))
    , FStorageLink(std::make_unique<TIniLink>())
{
    SetColor(clWindow);
    // The size is set before the scroll bars exist, so the methods that measure and place them
    // have to cope with null bars; PlaceScrollBar below puts them in position once they are made.
    SetBounds(0, 0, 320, 120);
    // "Wg" has a capital and a descender, so the text height covers both; 3 pixels are added to
    // it.
    FRowHeight = GetCanvas().TextHeight("Wg") + 3;
    FVertBar = HiddenScrollBar(this, "VertScrollBar", sbVertical,
        [this](TObject*, TScrollCode code, int position) { ScrollBarScrolled(code, position); });
    FHorzBar = HiddenScrollBar(this, "HorzScrollBar", sbHorizontal,
        [this](TObject*, TScrollCode code, int position) { HorzScrolled(code, position); });
    PlaceScrollBar();
    FStorageLink->OnSave = [this](TIniLink* link) { IniSave(link); };
    FStorageLink->OnLoad = [this](TIniLink* link) { IniLoad(link); };
}

TKitDBGrid::~TKitDBGrid() = default;

TFormPlacement* TKitDBGrid::GetIniStorage() const { return FStorageLink->GetStorage(); }

void TKitDBGrid::SetIniStorage(TFormPlacement* value) { FStorageLink->SetStorage(value); }

// Without an active data set the count is stored as asked, apart from negative ones, and
// BuildDefaultColumns trims it later. With 5 columns known, asking for 9 gives 4.
void TKitDBGrid::SetFixedCols(int value)
{
    value = std::max(value, 0);
    // With a data set the columns are known: one at least keeps scrolling.
    if (LinkActive() && GetColumnCount() > 1)
        value = std::min(value, GetColumnCount() - 1);
    if (value == FStoredFixedCols)
        return;
    FStoredFixedCols = value;
    KeepSelectedOutOfFixed();
    Invalidate();
}

// The count in force, as opposed to the wish in FStoredFixedCols. It is 0 while the link is
// inactive or when there is at most one column, and otherwise leaves at least one column to
// scroll.
int TKitDBGrid::FixedCount() const
{
    if (!LinkActive() || GetColumnCount() <= 1)
        return 0;
    return std::min(FStoredFixedCols, GetColumnCount() - 1);
}

// Skips columns of zero width. When no scrolling column has a width the result is the column
// count, one past the last index, so callers have to clamp it.
int TKitDBGrid::FirstScrollColumn() const
{
    for (int i = FixedCount(); i < GetColumnCount(); ++i)
        if (GetColumn(i)->GetWidth() > 0)
            return i;
    return GetColumnCount();
}

// Indexes in drawing order: the fixed columns, then those from LeftScroll on. With 7 columns, 2 of
// them fixed and a left column of 4, that is 0, 1, 4, 5, 6. Columns beyond the right edge are
// included, so painters stop at the client width themselves.
std::vector<int> TKitDBGrid::ShownColumns() const
{
    std::vector<int> shown;
    int fixed = FixedCount();
    for (int i = 0; i < fixed; ++i)
        shown.push_back(i);
    for (int i = LeftScroll(); i < GetColumnCount(); ++i)
        shown.push_back(i);
    return shown;
}

// The selected column stays among the scrolling ones.
void TKitDBGrid::KeepSelectedOutOfFixed()
{
    if (FixedCount() == 0 || GetColumnCount() == 0)
        return;
    // The upper limit is applied last, which brings a FirstScrollColumn result of one past the end
    // back to the last column.
    FSelectedIndex = std::min(std::max(FirstScrollColumn(), FSelectedIndex), GetColumnCount() - 1);
    FLeftCol = std::max(FLeftCol, FixedCount());
}

void TKitDBGrid::SetTitleButtons(bool value)
{
    if (value == FTitleButtons)
        return;
    FTitleButtons = value;
    // A title held down at this moment would otherwise stay tracked under the new setting.
    StopTracking();
    Invalidate();
}

TDataSet* TKitDBGrid::GetDataSet() const
{
    return FLink->GetDataSet();
}

void TKitDBGrid::SetDataSet(TDataSet* value)
{
    FLink->SetDataSet(value);
    // The bookmarks belong to the previous data set and mean nothing in the new one.
    FSelected.clear();
    FTopRow = 0;
    DataChanged(TDataEvent::deDataSetChange);
}

bool TKitDBGrid::LinkActive() const
{
    return GetDataSet() && GetDataSet()->GetActive();
}

TDBGridOptions TKitDBGrid::GetOptions() const
{
    // FMultiSelect is the one place that holds this flag. FOptions is stored with the bit cleared,
    // and the bit is merged in when the options are read.
    return (FOptions & ~unsigned { dgMultiSelect }) | (FMultiSelect ? unsigned { dgMultiSelect } : 0u);
}

void TKitDBGrid::SetOptions(TDBGridOptions value)
{
    FOptions = value & ~unsigned { dgMultiSelect };
    // Going through the setter empties the selection when the flag is switched off.
    SetMultiSelect((value & dgMultiSelect) != 0);
    // Showing or hiding the titles changes how many rows fit, so the current record may have to be
    // scrolled back into view.
    ScrollToCurrent();
    Invalidate();
}

void TKitDBGrid::SetMultiSelect(bool value)
{
    if (FMultiSelect == value)
        return;
    FMultiSelect = value;
    if (!value)
        UnselectAll();
    Invalidate();
}

void TKitDBGrid::SetShowGlyphs(bool value)
{
    if (FShowGlyphs == value)
        return;
    FShowGlyphs = value;
    Invalidate();
}

void TKitDBGrid::SetFixedColor(TColor value)
{
    FFixedColor = value;
    Invalidate();
}

void TKitDBGrid::SetRowsHeight(int value)
{
    if (value <= 0 || value == FRowHeight)
        return;
    FRowHeight = value;
    ScrollToCurrent();
    Invalidate();
}

TKitColumn* TKitDBGrid::GetColumn(int index) const
{
    // An index out of range gives null, and callers count on that for indexes derived from the
    // mouse or from FSelectedIndex.
    if (index < 0 || index >= GetColumnCount())
        return nullptr;
    return FColumns[static_cast<size_t>(index)].get();
}

TKitColumn* TKitDBGrid::AddColumn(const std::string& fieldName)
{
    // The first column added by hand discards the columns built from the data set, and pointers to
    // those become invalid. From then on BuildDefaultColumns keeps the columns and just looks
    // their fields up again.
    if (!FCustomized) {
        FColumns.clear();
        FCustomized = true;
    }
    auto column = std::make_unique<TKitColumn>();
    column->FGrid = this;
    column->FFieldName = fieldName;
    column->FField = GetDataSet() ? GetDataSet()->FindField(fieldName) : nullptr;
    // The width is the field's display width in digits plus 4 pixels: 10 characters at 7 pixels
    // each give 74. Without a field the column keeps its initial width.
    if (column->FField)
        column->FWidth = column->FField->GetDisplayWidth() * GetCanvas().TextWidth("0") + 4;
    FColumns.push_back(std::move(column));
    Invalidate();
    return FColumns.back().get();
}

void TKitDBGrid::SetSelectedIndex(int value)
{
    value = std::clamp(value, 0, std::max(GetColumnCount() - 1, 0));
    if (value == FSelectedIndex)
        return;
    FSelectedIndex = value;
    // Bring the column into view; a fixed one is always in view.
    FLeftCol = LeftScroll();
    if (FSelectedIndex >= FixedCount()) {
        if (FSelectedIndex < FLeftCol)
            FLeftCol = FSelectedIndex;
        // The view moves right one column at a time until the selected column's right edge fits,
        // and ColumnLeft gives a new answer after each step. The loop ends at the latest when the
        // selected column is the leftmost, so a column wider than the grid shows its left edge.
        while (FLeftCol < FSelectedIndex
            && ColumnLeft(FSelectedIndex) + GetColumn(FSelectedIndex)->GetWidth() > GetClientWidth())
            ++FLeftCol;
    }
    UpdateScrollBar();
    Invalidate();
}

void TKitDBGrid::BuildDefaultColumns()
{
    if (FCustomized) {
        // The field objects may have been replaced since the last event, so each column finds its
        // field again by name and gets null when there is none.
        for (auto& column : FColumns)
            column->FField = GetDataSet() ? GetDataSet()->FindField(column->FFieldName) : nullptr;
        return;
    }
    FColumns.clear();
    if (!LinkActive())
        return;
    TDataSet* ds = GetDataSet();
    int charWidth = GetCanvas().TextWidth("0");
    for (int i = 0; i < ds->GetFieldCount(); ++i) {
        TField* field = ds->GetField(i);
        if (!field->GetVisible())
            continue;
        auto column = std::make_unique<TKitColumn>();
        column->FGrid = this;
        column->FField = field;
        column->FFieldName = field->GetFieldName();
        int titleWidth = GetCanvas().TextWidth(field->GetDisplayName()) + 4;
        // The title has to fit too: 3 digits of 7 pixels need 25 pixels, but a title 60 pixels
        // wide raises the column to 64.
        column->FWidth = std::max(field->GetDisplayWidth() * charWidth + 4, titleWidth);
        FColumns.push_back(std::move(column));
    }
    // The selected position survives the rebuild and is merely cut to the new number of columns.
    FSelectedIndex = std::clamp(FSelectedIndex, 0, std::max(GetColumnCount() - 1, 0));
    // The fixed columns asked for while no data set was active take effect.
    if (GetColumnCount() > 1)
        FStoredFixedCols = std::min(FStoredFixedCols, GetColumnCount() - 1);
    KeepSelectedOutOfFixed();
}

// Brings the grid into line with the data set. The columns come first because scrolling and the
// bars depend on their number and widths. An inactive link drops the selection and goes back to
// the top.
void TKitDBGrid::DataChanged(TDataEvent event)
{
    if (event == TDataEvent::deDataSetChange || event == TDataEvent::deLayoutChange)
        BuildDefaultColumns();
    if (!LinkActive()) {
        FSelected.clear();
        FTopRow = 0;
    } else if (event == TDataEvent::deDataSetChange) {
        // Rows deleted or filtered away leave the selection.
        TDataSet* ds = GetDataSet();
        // erase returns the following element, so the walk stays valid when an entry is removed.
        for (auto it = FSelected.begin(); it != FSelected.end();)
            it = ds->BookmarkValid(*it) ? std::next(it) : FSelected.erase(it);
    }
    ScrollToCurrent();
    UpdateScrollBar();
    Invalidate();
}

// The width left beside a visible vertical bar. Because the result depends on that bar's
// visibility, changing it affects column fitting, and UpdateScrollBar has to measure again.
int TKitDBGrid::GetClientWidth() const
{
    const int bar = FVertBar && FVertBar->GetVisible() ? ScrollBarWidth : 0;
    return std::max(0, TCustomInputControl::GetClientWidth() - bar);
}

int TKitDBGrid::GetClientHeight() const
{
    const int bar = FHorzBar && FHorzBar->GetVisible() ? ScrollBarWidth : 0;
    return std::max(0, TCustomInputControl::GetClientHeight() - bar);
}

void TKitDBGrid::PlaceScrollBar()
{
    if (!FVertBar)
        return;
    // With both bars showing, each stops one bar width short, which leaves the corner square that
    // Paint fills. The full width and height are used because the client sizes already leave the
    // bars out.
    const bool both = FVertBar->GetVisible() && FHorzBar && FHorzBar->GetVisible();
    const int corner = both ? ScrollBarWidth : 0;
    FVertBar->SetBounds(std::max(0, GetWidth() - ScrollBarWidth), 0, ScrollBarWidth, std::max(0, GetHeight() - corner));
    if (FHorzBar)
        FHorzBar->SetBounds(0, std::max(0, GetHeight() - ScrollBarWidth), std::max(0, GetWidth() - corner), ScrollBarWidth);
}

// Has to add up as ColumnLeft does, since the result decides whether the horizontal bar is needed:
// three columns of 100 with column lines take 303 pixels, plus the indicator when it is shown.
int TKitDBGrid::ColumnsWidth() const
{
    const int line = (FOptions & dgColLines) ? 1 : 0;
    int width = (FOptions & dgIndicator) ? KitIndicatorWidth + 1 : 0;
    for (const auto& column : FColumns)
        width += column->GetWidth() + line;
    return width;
}

// Finds how far the columns can scroll, which is the maximum of the horizontal bar. With 6
// columns, room for 250 pixels and widths of 100 plus a line, two columns fit (202) and the result
// is 4.
int TKitDBGrid::LastLeftColumn() const
{
    const int line = (FOptions & dgColLines) ? 1 : 0;
    const int fixed = FixedCount();
    // The room the scrolling columns have beside the indicator and the
    // fixed columns; from the last column back, as many as fit in it.
    int room = GetClientWidth() - ColumnLeft(fixed);
    int left = GetColumnCount();
    while (left > fixed && room >= GetColumn(left - 1)->GetWidth() + line) {
        room -= GetColumn(left - 1)->GetWidth() + line;
        --left;
    }
    // A last column wider than the grid is shown from its left edge.
    return std::clamp(left, fixed, std::max(GetColumnCount() - 1, fixed));
}

// The vertical thumb stands at the current record among all records: the
// range runs from 1 to the record count, the page being the rows in view.
// Each bar takes room from the other's direction: the second round settles
// a bar that the first one's showing called for.
void TKitDBGrid::UpdateScrollBar()
{
    if (!FVertBar || !FHorzBar)
        return;
    const bool vertWas = FVertBar->GetVisible();
    const bool horzWas = FHorzBar->GetVisible();
    const int count = LinkActive() ? GetDataSet()->GetRecordCount() : 0;
    for (int round = 0; round < 2; ++round) {
        FHorzBar->SetVisible(GetColumnCount() > 0 && ColumnsWidth() > GetClientWidth());
        FVertBar->SetVisible(count > GetVisibleRowCount());
    }
    if (FVertBar->GetVisible() != vertWas || FHorzBar->GetVisible() != horzWas) {
        PlaceScrollBar();
        Invalidate();
    }
    const int rows = GetVisibleRowCount();
    // The thumb of a bar with a page size stops at maximum - page + 1, so the maximum is raised by
    // rows - 1. For 100 records and 10 rows it is 109, and the thumb can reach record 100. A
    // visible bar implies an active data set, since the count is 0 without one.
    if (FVertBar->GetVisible())
        FVertBar->SetParams(1, count + rows - 1, rows, std::max(GetDataSet()->GetRecNo(), 1));
    if (FHorzBar->GetVisible())
        FHorzBar->SetParams(FixedCount(), LastLeftColumn(), 1, LeftScroll());
    else if (FLeftCol > FixedCount()) {
        // Every column fits: none stays scrolled out of view.
        FLeftCol = FixedCount();
        Invalidate();
    }
}

void TKitDBGrid::HorzScrolled(TScrollCode code, int position)
{
    const int first = FixedCount();
    const int last = LastLeftColumn();
    int left = LeftScroll();
    switch (code) {
    case scLineUp:
    case scPageUp:
        --left;
        break;
    case scLineDown:
    case scPageDown:
        ++left;
        break;
    case scTrack:
    case scPosition:
        left = position;
        break;
    case scTop:
        left = first;
        break;
    case scBottom:
        left = last;
        break;
    case scEndScroll:
        break;
    }
    // The inner max keeps the bounds in order, which clamp requires.
    left = std::clamp(left, first, std::max(first, last));
    if (left != LeftScroll()) {
        // The editor lies at fixed coordinates over its cell, so it is closed, with its text
        // committed, before the columns move from under it.
        if (FEditor && FEditor->GetVisible())
            HideEditor(true);
        FLeftCol = left;
        Invalidate();
        if (OnTopLeftChanged)
            OnTopLeftChanged(this);
    }
    // Runs even when nothing moved, which puts the thumb back to the column really shown.
    UpdateScrollBar();
}

void TKitDBGrid::ScrollBarScrolled(TScrollCode code, int position)
{
    if (!LinkActive() || GetDataSet()->IsEmpty())
        return;
    TDataSet* ds = GetDataSet();
    // The text is committed while the record it belongs to is still the current one.
    if (FEditor && FEditor->GetVisible())
        HideEditor(true);
    switch (code) {
    case scLineUp:
    case scLineDown:
        ClearSel();
        ds->MoveBy(code == scLineUp ? -1 : 1);
        break;
    case scPageUp:
    case scPageDown:
        ClearSel();
        ds->MoveBy(code == scPageUp ? -GetVisibleRowCount() : GetVisibleRowCount());
        break;
    case scTrack:
    case scPosition:
        ClearSel();
        // The position is a record number counted from 1, as UpdateScrollBar set it, and is turned
        // into a relative move: from record 40 to thumb position 55 is 15 forward.
        ds->MoveBy(position - ds->GetRecNo());
        break;
    case scTop:
        ClearSel();
        ds->First();
        break;
    case scBottom:
        ClearSel();
        ds->Last();
        break;
    case scEndScroll:
        break;
    }
    UpdateScrollBar();
}

int TKitDBGrid::GetVisibleRowCount() const
{
    // Counts whole rows, and at least one: a client height of 120 with titles of 17 and rows of 17
    // gives 103 / 17 = 6.
    return std::max((GetClientHeight() - TitleHeight()) / std::max(FRowHeight, 1), 1);
}

void TKitDBGrid::SetTopRow(int value)
{
    int count = LinkActive() ? GetDataSet()->GetRecordCount() : 0;
    // The last page stays full: with 100 records and 10 visible rows the top row goes no higher
    // than 90.
    value = std::clamp(value, 0, std::max(count - GetVisibleRowCount(), 0));
    if (value == FTopRow)
        return;
    FTopRow = value;
    Invalidate();
    // A real change of the top row ends title tracking and commits the open editor, whose cell is
    // about to move away.
    StopTracking();
    if (FEditor && FEditor->GetVisible())
        HideEditor(true);
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// Keeps the current record in view, moving the view as little as it can:
// only the row number is looked at, never the rows themselves.
void TKitDBGrid::ScrollToCurrent()
{
    if (!LinkActive() || GetDataSet()->IsEmpty()) {
        FTopRow = 0;
        return;
    }
    int current = GetDataSet()->GetRecNo() - 1;
    int rows = GetVisibleRowCount();
    int top = FTopRow;
    // With 10 rows in view from row 0, going to row 12 makes row 3 the top, so the record appears
    // at the bottom edge. A record above the view becomes the top row itself.
    if (current < top)
        top = current;
    else if (current >= top + rows)
        top = current - rows + 1;
    SetTopRow(top);
    if (FTopRow > current)
        FTopRow = current;
}

void TKitDBGrid::WidgetResized()
{
    TCustomInputControl::WidgetResized();
    PlaceScrollBar();
    ScrollToCurrent();
    UpdateScrollBar();
}

// Fixed columns are laid out first, then the scrolling ones from LeftScroll. A column scrolled out
// of view gets the position of the first scrolling one, so callers have to rule it out, as
// CellRect does.
int TKitDBGrid::ColumnLeft(int column) const
{
    int x = (FOptions & dgIndicator) ? KitIndicatorWidth + 1 : 0;
    int line = (FOptions & dgColLines) ? 1 : 0;
    int fixed = FixedCount();
    for (int i = 0; i < fixed && i < column; ++i)
        x += GetColumn(i)->GetWidth() + line;
    if (column < fixed)
        return x;
    for (int i = LeftScroll(); i < column && i < GetColumnCount(); ++i)
        x += GetColumn(i)->GetWidth() + line;
    return x;
}

TRect TKitDBGrid::CellRect(int column, int viewRow) const
{
    // viewRow counts from the top visible row, not from the first record. An unknown column or one
    // scrolled out of view gives an empty rectangle, which ShowEditor takes as a reason not to
    // open.
    TKitColumn* c = GetColumn(column);
    if (!c || (column >= FixedCount() && column < LeftScroll()))
        return Rect(0, 0, 0, 0);
    int left = ColumnLeft(column);
    int top = TitleHeight() + viewRow * FRowHeight;
    int lines = (FOptions & dgRowLines) ? 1 : 0;
    return Rect(left, top, left + c->GetWidth(), top + FRowHeight - lines);
}

// Finds the cell under a point, with -1 for a direction that hits nothing. The numbers include the
// indicator column and the title row where these are shown, so the first data column is 1 beside
// an indicator, and callers subtract IndicatorOffset or GetTitleOffset.
void TKitDBGrid::MouseToCell(int x, int y, int& ACol, int& ARow) const
{
    ACol = -1;
    ARow = -1;
    if (x < 0 || y < 0 || x >= GetClientWidth() || y >= GetClientHeight())
        return;
    int indicator = (FOptions & dgIndicator) ? KitIndicatorWidth + 1 : 0;
    if (x < indicator) {
        ACol = 0;
    } else {
        for (int i : ShownColumns()) {
            int left = ColumnLeft(i);
            // The extra pixel makes the line to the right of a column belong to that column.
            if (x >= left && x < left + GetColumn(i)->GetWidth() + 1) {
                ACol = i + IndicatorOffset();
                break;
            }
        }
    }
    if (y < TitleHeight()) {
        ARow = 0;
    } else {
        int row = (y - TitleHeight()) / std::max(FRowHeight, 1);
        int count = LinkActive() ? GetDataSet()->GetRecordCount() : 0;
        // Space below the last record leaves ARow at -1, so a press there picks no row.
        if (FTopRow + row < count)
            ARow = row + GetTitleOffset();
    }
}

bool TKitDBGrid::GetFixedCellAt(int x, int y) const
{
    int col = 0;
    int row = 0;
    MouseToCell(x, y, col, row);
    return (col == 0 && IndicatorOffset() == 1) || (row == 0 && GetTitleOffset() == 1);
}

// The result is an index for Glyph, or -1 for a cell drawn as text. CanEditShow also uses it to
// refuse the editor for a field shown as a picture.
int TKitDBGrid::GetImageIndex(TField* field) const
{
    if (!FShowGlyphs || !field)
        return -1;
    // A field with both text handlers is edited as text where it can be.
    if (!FReadOnly && field->GetCanModify() && field->OnGetText && field->OnSetText)
        return -1;
    switch (field->GetDataType()) {
    case TFieldType::ftBlob: return 0;
    case TFieldType::ftMemo: return 1;
    case TFieldType::ftGraphic: return 2;
    default: return -1;
    }
}

bool TKitDBGrid::ActiveRowSelected() const
{
    return FMultiSelect && LinkActive() && FSelected.count(GetDataSet()->GetBookmark()) > 0;
}

void TKitDBGrid::SelectAll()
{
    if (!FMultiSelect || !LinkActive() || GetDataSet()->IsEmpty())
        return;
    TDataSet* ds = GetDataSet();
    // The bookmarks are fetched by row number, so the current record does not move.
    for (int row = 0; row < ds->GetRecordCount(); ++row)
        FSelected.insert(ds->GetBookmarkAt(row));
    Invalidate();
}

void TKitDBGrid::UnselectAll()
{
    // Still clears a selection left over when multi-select is already off, which is the state in
    // which SetMultiSelect calls this.
    if (!FMultiSelect && FSelected.empty())
        return;
    FSelected.clear();
    FShiftSelecting = false;
    Invalidate();
}

void TKitDBGrid::ToggleRowSelection()
{
    if (!FMultiSelect || !LinkActive() || GetDataSet()->IsEmpty())
        return;
    TBookmark current = GetDataSet()->GetBookmark();
    // erase returns the number of elements removed, so 0 means the row was not selected and is
    // added instead.
    if (!FSelected.erase(current))
        FSelected.insert(current);
    Invalidate();
}

void TKitDBGrid::GotoSelection(int index)
{
    if (!FMultiSelect || !LinkActive() || index < 0 || index >= GetSelCount())
        return;
    // The index counts in the order in which the container holds the bookmarks, not in the order
    // in which the user marked the rows.
    GetDataSet()->GotoBookmark(*std::next(FSelected.begin(), index));
}

int TKitDBGrid::GetSelCount() const
{
    return FMultiSelect && LinkActive() ? static_cast<int>(FSelected.size()) : 0;
}

void TKitDBGrid::ClearSel()
{
    if (!FMultiSelect)
        return;
    // With FClearSelection off, marked rows stay marked while the user moves about, but a Shift
    // run ends in either case, so the next one starts from a new anchor.
    if (FClearSelection)
        FSelected.clear();
    FShiftSelecting = false;
    Invalidate();
}

void TKitDBGrid::MoveBy(int distance)
{
    GetDataSet()->MoveBy(distance);
}

// Shift+Up/Down: the selection grows from the anchor row and shrinks back
// toward it when the move turns round.
void TKitDBGrid::SelectionMove(int distance, bool shift)
{
    TDataSet* ds = GetDataSet();
    bool extend = true;
    if (FMultiSelect && shift) {
        TBookmark current = ds->GetBookmark();
        if (!FShiftSelecting) {
            FSelectAnchor = current;
            FSelected.insert(current);
            FShiftSelecting = true;
        } else {
            // side tells on which side of the anchor the current row lies. With the anchor at row
            // 5 and the current row at 7, side is 1; a move of -1 heads back toward the anchor, so
            // row 7 leaves the selection and row 6, already in it, is not added again. The test
            // needs a distance of 1 or -1, which is what KeyDown passes.
            int side = ds->CompareBookmarks(current, FSelectAnchor);
            if (side == -distance) {
                FSelected.erase(current);
                extend = false;
            }
        }
    } else {
        ClearSel();
        extend = false;
    }
    // The row being left was judged above, before this move, because afterwards the current
    // bookmark is the new row's.
    ds->MoveBy(distance);
    if (extend && FMultiSelect && shift)
        FSelected.insert(ds->GetBookmark());
    Invalidate();
}

bool TKitDBGrid::CanAppend() const
{
    // Expects a data set; KeyDown has checked the link before it asks.
    return GetDataSet()->GetCanModify() && !FReadOnly && (FOptions & dgEditing);
}

void TKitDBGrid::DeleteRows()
{
    TDataSet* ds = GetDataSet();
    int count = GetSelCount();
    if (FOptions & dgConfirmDelete) {
        std::string question = count > 1 ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion;
        if (MsgDlg(ResStr(question), mtConfirmation, mbYes | mbNo, 0) != 6)
            return;
    }
    if (count > 0) {
        // Each bookmark is looked up anew: deleting one row does not move
        // the others' bookmarks.
        std::vector<TBookmark> rows(FSelected.begin(), FSelected.end());
        {
            // Controls stay disabled until this block closes, so they do not follow each single
            // deletion. The loop walks a copy of the bookmarks because FSelected shrinks as it
            // goes.
            TControlsDisabled quiet(ds);
            for (TBookmark row : rows) {
                // A row may have gone along with an earlier deletion; its bookmark is skipped.
                if (!ds->BookmarkValid(row))
                    continue;
                ds->GotoBookmark(row);
                ds->Delete();
                FSelected.erase(row);
            }
        }
        FSelected.clear();
    } else {
        ds->Delete();
    }
}

void TKitDBGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomInputControl::KeyDown(Key, Shift);
    // A key zeroed by the base class or a handler is already used up.
    if (Key == 0 || !LinkActive())
        return;
    TDataSet* ds = GetDataSet();
    bool ctrl = Shift & ssCtrl;
    bool browsing = ds->GetState() == TDataSetState::dsBrowse;
    bool fixedColumns = FixedCount() > 0;
    switch (Key) {
    case VK_F2:
    case VK_RETURN:
        // When the editor cannot open, the key is not consumed and remains available to others.
        if (!ShowEditor())
            return;
        break;
    case VK_UP:
    case VK_DOWN:
        if (ctrl) {
            ClearSel();
            ds->MoveBy(Key == VK_UP ? -1 : 1);
        } else if (browsing) {
            SelectionMove(Key == VK_UP ? -1 : 1, Shift & ssShift);
            // Eof after a downward move means that there was no further record, so Down on the
            // last row starts a new one where appending is allowed.
            if (Key == VK_DOWN && ds->GetEof() && CanAppend())
                ds->Append();
        } else if (Key == VK_DOWN) {
            ds->Post();
        } else {
            // A record being edited is posted first. If Post throws, the move does not take place
            // and the user stays on the record.
            ds->Post();
            ds->MoveBy(-1);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        ClearSel();
        ds->MoveBy(Key == VK_PRIOR ? -GetVisibleRowCount() : GetVisibleRowCount());
        break;
    case VK_HOME:
    case VK_END:
        if (ctrl || (FOptions & dgRowSelect) || GetColumnCount() <= 1) {
            ClearSel();
            Key == VK_HOME ? ds->First() : ds->Last();
        } else {
            // Home goes to the first column that scrolls: the fixed ones
            // cannot be entered.
            SetSelectedIndex(Key == VK_HOME ? FirstScrollColumn() : GetColumnCount() - 1);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl && Key == VK_LEFT && fixedColumns) {
            SetSelectedIndex(FirstScrollColumn());
        } else if (FOptions & dgRowSelect) {
            ClearSel();
            // A row-select grid scrolls its columns instead.
            int step = Key == VK_LEFT ? -1 : 1;
            // FSelectedIndex stays as it is, since the whole row is the selection; the clamp keeps
            // the left column between the fixed columns and the last one.
            FLeftCol = std::clamp(LeftScroll() + step, FixedCount(), std::max(GetColumnCount() - 1, 0));
            UpdateScrollBar();
            Invalidate();
        } else if (Key == VK_LEFT && fixedColumns && FSelectedIndex <= FirstScrollColumn()) {
            // Left stops at the fixed columns.
        } else {
            SetSelectedIndex(FSelectedIndex + (Key == VK_LEFT ? -1 : 1));
        }
        break;
    case VK_DELETE:
        if (ctrl && !FReadOnly && ds->GetCanModify() && !ds->IsEmpty())
            DeleteRows();
        break;
    case VK_ESCAPE:
        ClearSel();
        ds->Cancel();
        break;
    case VK_INSERT:
        if (CanAppend()) {
            ClearSel();
            ds->Insert();
        }
        break;
    default:
        return;
    }
    // Keys handled above are marked as used; the default case returned earlier and left its key
    // alone.
    Key = 0;
}

void TKitDBGrid::KeyPress(char32_t& Key)
{
    TCustomInputControl::KeyPress(Key);
    // A typed character opens the editor with it as the new text.
    if (Key >= 32 && Key != 127 && ShowEditor()) {
        // The text is replaced after ShowEditor has stored the field's own text in
        // FEditorOriginal, so the typed character counts as a change on commit and Esc still
        // discards it.
        FEditor->SetText(CharToUtf8(Key));
        FEditor->SelectAll();
        // Moves the caret behind the typed character, so the next one is added to it and does not
        // overwrite it.
        FEditor->SetSelStart(static_cast<int>(FEditor->GetText().size()));
        Key = 0;
    }
}

// Finds the column whose right edge lies within SizingMargin pixels of x, on either side, inside
// the title row. Edges are tried from left to right, so the leftmost match wins, and the search
// ends at an edge beyond the visible width because later ones lie further right.
int TKitDBGrid::ColumnEdgeAt(int x, int y) const
{
    if (!(FOptions & dgColumnResize) || GetTitleOffset() == 0 || y < 0 || y >= TitleHeight() || !LinkActive())
        return -1;
    for (int i : ShownColumns()) {
        const int right = ColumnLeft(i) + GetColumn(i)->GetWidth();
        if (right > GetClientWidth() + SizingMargin)
            break;
        if (x >= right - SizingMargin && x <= right + SizingMargin)
            return i;
    }
    return -1;
}

void TKitDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The editor is closed before anything else, because HideEditor writes to the column in
    // FSelectedIndex and to the current record, and both may change below.
    if (FEditor && FEditor->GetVisible())
        HideEditor(true);
    if (CanFocus() && !Focused())
        SetFocus();
    // A press on a title's right edge takes the edge: the column follows
    // the mouse until it is let go.
    if (button == mbLeft) {
        // Tested before the title buttons, so a press on the edge starts resizing and does not
        // become a title click.
        if (int edge = ColumnEdgeAt(x, y); edge >= 0) {
            FSizingColumn = edge;
            FSizingStartX = x;
            FSizingStartWidth = GetColumn(edge)->GetWidth();
            return;
        }
    }
    int col = -1;
    int row = -1;
    MouseToCell(x, y, col, row);
    int dataCol = col - IndicatorOffset();
    bool titleRow = GetTitleOffset() > 0 && row == 0;
    if (titleRow && dataCol >= 0 && FTitleButtons && LinkActive()) {
        // The right button stands in for the left one: a press and release
        // on one title is a click, a release on another title moves the
        // column there.
        if (button == mbRight && (FOptions & dgColumnResize))
            FRightButtonDrag = true;
        if (button == mbLeft || FRightButtonDrag) {
            bool enabled = true;
            CheckTitleButton(dataCol, row, enabled);
            // A refused press also undoes the right-button state, so the later release does
            // nothing.
            if (!enabled) {
                FRightButtonDrag = false;
                Beep();
                return;
            }
            FTitleTracking = true;
            FTrackedColumn = dataCol;
            // Starts as not pressed so that TrackButton sees a change and repaints the title as
            // held down.
            FTitlePressed = false;
            TrackButton(x, y);
            return;
        }
    }
    bool dataRow = LinkActive() && row >= GetTitleOffset();
    if (dataRow) {
        int target = FTopRow + row - GetTitleOffset();
        // The target row counts from 0 and the record number from 1. With top row 20, a titled
        // grid and a click on grid row 3 the target is 22; from record 10 the distance is 22 - 9 =
        // 13.
        int distance = target - (GetDataSet()->GetRecNo() - 1);
        if (distance != 0)
            GetDataSet()->MoveBy(distance);
        // A press in a fixed column moves the row only.
        if (dataCol >= FixedCount() && !(FOptions & dgRowSelect))
            SetSelectedIndex(dataCol);
    }
    // Raised after the move, so the handler finds the clicked record current.
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
    if (dataRow && button == mbLeft && FMultiSelect) {
        FShiftSelecting = false;
        if (shift & ssCtrl) {
            ToggleRowSelection();
        } else {
            // A plain click drops the marks and, with FClearSelection on, marks the clicked row
            // alone. Ctrl keeps the others and flips this one.
            FSelected.clear();
            if (FClearSelection)
                FSelected.insert(GetDataSet()->GetBookmark());
            Invalidate();
        }
    }
}

void TKitDBGrid::MouseMove(TShiftState shift, int x, int y)
{
    // The width is worked out from where the drag started, not from the last move, so pushing
    // against the minimum leaves no offset behind. A start width of 80 pressed at x = 200 and
    // dragged to 170 gives 50, unless MinColumnWidth is larger.
    if (FSizingColumn >= 0) {
        if (TKitColumn* column = GetColumn(FSizingColumn))
            column->SetWidth(std::max(MinColumnWidth, FSizingStartWidth + (x - FSizingStartX)));
    } else if (FTitleTracking) {
        TrackButton(x, y);
    }
    SetCursor(FSizingColumn >= 0 || ColumnEdgeAt(x, y) >= 0 ? crSizeWE : crDefault);
    TCustomInputControl::MouseMove(shift, x, y);
}

void TKitDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FSizingColumn >= 0 && button == mbLeft) {
        FSizingColumn = -1;
        SetCursor(ColumnEdgeAt(x, y) >= 0 ? crSizeWE : crDefault);
    }
    if (FTitleTracking && (button == mbLeft || (button == mbRight && FRightButtonDrag))) {
        bool click = OverTrackedTitle(x, y);
        int tracked = FTrackedColumn;
        bool moving = FRightButtonDrag;
        // Tracking ends before the click handler runs, so the title does not stay pressed if the
        // handler throws or changes the grid.
        StopTracking();
        FRightButtonDrag = false;
        if (click && GetColumn(tracked)) {
            DoTitleClick(tracked, GetColumn(tracked)->GetField());
        } else if (moving && GetColumn(tracked)) {
            int col = -1;
            int row = -1;
            MouseToCell(x, y, col, row);
            int target = col - IndicatorOffset();
            // The drop counts on the title of a scrolling column; let go over a fixed column or
            // outside the titles, the column stays where it is.
            if (row == 0 && GetTitleOffset() > 0 && target >= FixedCount() && target < GetColumnCount())
                GetColumn(tracked)->SetIndex(target);
        }
    }
    TCustomInputControl::MouseUp(button, shift, x, y);
}

bool TKitDBGrid::OverTrackedTitle(int x, int y) const
{
    int col = -1;
    int row = -1;
    MouseToCell(x, y, col, row);
    return row == 0 && GetTitleOffset() > 0 && col - IndicatorOffset() == FTrackedColumn;
}

void TKitDBGrid::TrackButton(int x, int y)
{
    bool pressed = FTitleTracking && OverTrackedTitle(x, y);
    // MouseMove calls this for each movement, and repainting is limited to the moments when the
    // pointer enters or leaves the tracked title.
    if (pressed == FTitlePressed)
        return;
    FTitlePressed = pressed;
    Invalidate();
}

void TKitDBGrid::StopTracking()
{
    if (!FTitleTracking && !FTitlePressed)
        return;
    FTitleTracking = false;
    FTitlePressed = false;
    Invalidate();
}

void TKitDBGrid::CheckTitleButton(int ACol, int, bool& Enabled)
{
    TKitColumn* column = GetColumn(ACol);
    if (!column) {
        Enabled = false;
        return;
    }
    // Enabled arrives as true from MouseDown, so without a handler the title can be pressed.
    if (OnCheckButton)
        OnCheckButton(this, ACol, column->GetField(), Enabled);
}

void TKitDBGrid::DoTitleClick(int ACol, TField* Field)
{
    if (OnTitleBtnClick)
        OnTitleBtnClick(this, ACol, Field);
}

bool TKitDBGrid::DoMouseWheelDown(TShiftState shift, int x, int y)
{
    // A handler that returns true takes the wheel step over, and the grid does not scroll.
    if (OnMouseWheelDown && OnMouseWheelDown(this, shift, x, y))
        return true;
    return WheelScroll(WheelRows);
}

bool TKitDBGrid::DoMouseWheelUp(TShiftState shift, int x, int y)
{
    if (OnMouseWheelUp && OnMouseWheelUp(this, shift, x, y))
        return true;
    return WheelScroll(-WheelRows);
}

// The rows scroll and the current record goes with them, keeping its place
// in view: the scroll bar, which shows the current record, follows the
// wheel. Where the view can go no further the current record still moves,
// so that the wheel reaches the first and the last row.
bool TKitDBGrid::WheelScroll(int rows)
{
    if (!LinkActive() || GetDataSet()->IsEmpty())
        return false;
    if (FEditor && FEditor->GetVisible())
        HideEditor(true);
    // MoveBy can scroll the view through DataChanged, so the old top row is remembered first.
    const int top = FTopRow;
    ClearSel();
    // MoveBy reports the distance really covered. If 3 rows are asked for and one is left, the
    // view shifts by 1 as well, and the record keeps its place in it.
    const int moved = GetDataSet()->MoveBy(rows);
    SetTopRow(top + moved);
    ScrollToCurrent();
    UpdateScrollBar();
    return moved != 0;
}

void TKitDBGrid::GetCellProps(TField* field, TFont& font, TColor& background, bool highlight)
{
    // This handler is told about the highlight and has full control over the colours; when it is
    // set, OnGetCellProps is not called.
    if (OnGetCellParams) {
        OnGetCellParams(this, field, font, background, highlight);
        return;
    }
    if (!OnGetCellProps)
        return;
    if (highlight) {
        // A highlighted cell keeps the selection colours whatever the
        // handler sets.
        TColor scratch = background;
        TColor fontColor = font.GetColor();
        OnGetCellProps(this, field, font, scratch);
        // Just the font colour is put back, so other font changes, such as bold, still show in a
        // highlighted cell.
        font.SetColor(fontColor);
    } else {
        OnGetCellProps(this, field, font, background);
    }
}

void TKitDBGrid::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetColor(GetColor());
    canvas.FillRect(GetClientRect());
    if (FVertBar->GetVisible() && FHorzBar->GetVisible()) {
        // The square where the two bars meet.
        canvas.GetBrush().SetColor(clBtnFace);
        canvas.FillRect(Rect(GetClientWidth(), GetClientHeight(), GetWidth(), GetHeight()));
    }
    DrawTitles(canvas);
    if (!LinkActive())
        return;
    TDataSet* ds = GetDataSet();
    int count = ds->GetRecordCount();
    // One row more than fits whole is drawn, for the part of a row at the bottom edge, but not
    // beyond the last record.
    int rows = std::min(GetVisibleRowCount() + 1, count - FTopRow);
    int current = ds->GetRecNo() - 1;
    // Each row in view is read through the data set's read row: nothing
    // moves and no control hears of it.
    struct TReadRowGuard {
        TDataSet* DataSet;
        // Also takes effect when a cell handler throws, so the data set is not left reading some
        // other row.
        ~TReadRowGuard() { DataSet->SetReadRow(-1); }
    } guard { ds };
    for (int viewRow = 0; viewRow < rows; ++viewRow) {
        int dataRow = FTopRow + viewRow;
        // The current row is read with no read row set, that is from the data set's current record
        // itself.
        ds->SetReadRow(dataRow == current ? -1 : dataRow);
        DrawRow(canvas, viewRow, dataRow, dataRow == current);
    }
    ds->SetReadRow(-1);
    if ((FOptions & dgRowSelect) && FDefaultDrawing && Focused() && current >= FTopRow && current < FTopRow + rows) {
        TRect first = CellRect(FLeftCol, current - FTopRow);
        TRect box = Rect(first.Left, first.Top, GetClientWidth(), first.Bottom);
        canvas.GetFont().SetColor(clWindowText);
        canvas.GetPen().SetColor(clWindowText);
        // A clear brush makes the rectangle an outline over the painted row; it is set back to
        // solid for later fills.
        canvas.GetBrush().SetStyle(bsClear);
        canvas.Rectangle(box);
        canvas.GetBrush().SetStyle(bsSolid);
    }
}

void TKitDBGrid::DrawTitles(TCanvas& canvas)
{
    int lines = (FOptions & dgColLines) ? 1 : 0;
    if (FOptions & dgIndicator) {
        canvas.GetBrush().SetColor(FFixedColor);
        // The strip covers the full client height, so it continues below the last record; the
        // title background and the rows' indicators are painted over it.
        canvas.FillRect(Rect(0, 0, KitIndicatorWidth, GetClientHeight()));
        canvas.GetPen().SetColor(clBtnShadow);
        canvas.MoveTo(KitIndicatorWidth, 0);
        canvas.LineTo(KitIndicatorWidth, GetClientHeight());
    }
    if (!(FOptions & dgTitles))
        return;
    canvas.GetBrush().SetColor(FFixedColor);
    canvas.FillRect(Rect(0, 0, GetClientWidth(), TitleHeight()));
    for (int i : ShownColumns()) {
        int left = ColumnLeft(i);
        if (left >= GetClientWidth())
            break;
        TKitColumn* column = GetColumn(i);
        DrawTitle(canvas, i, Rect(left, 0, left + column->GetWidth(), TitleHeight() - 1));
        canvas.GetPen().SetColor(clBtnShadow);
        if (lines) {
            canvas.MoveTo(left + column->GetWidth(), 0);
            canvas.LineTo(left + column->GetWidth(), TitleHeight());
        }
    }
    canvas.GetPen().SetColor(clBtnShadow);
    canvas.MoveTo(0, TitleHeight() - 1);
    canvas.LineTo(GetClientWidth(), TitleHeight() - 1);
}

namespace {

// The sort marker: a small triangle pointing down or up.
constexpr int MarkerWidth = 10;
constexpr int MarkerHeight = 9;

void DrawSortMarker(TCanvas& canvas, int x, int y, TSortMarker marker)
{
    canvas.GetPen().SetColor(clBtnText);
    for (int row = 0; row < 5; ++row) {
        int line = marker == smDown ? y + 2 + row : y + 6 - row;
        canvas.MoveTo(x + 1 + row, line);
        canvas.LineTo(x + MarkerWidth - 1 - row, line);
    }
}

} // namespace

void TKitDBGrid::DrawTitle(TCanvas& canvas, int index, TRect r)
{
    TKitColumn* column = GetColumn(index);
    bool pressed = FTitlePressed && FTitleButtons && index == FTrackedColumn;
    if (FTitleButtons) {
        // A thin raised edge, sunken while the button is held down.
        canvas.GetPen().SetColor(pressed ? clBtnShadow : clBtnHighlight);
        canvas.MoveTo(r.Left, r.Bottom - 1);
        canvas.LineTo(r.Left, r.Top);
        canvas.LineTo(r.Right, r.Top);
        canvas.GetPen().SetColor(pressed ? clBtnHighlight : clBtnShadow);
        canvas.MoveTo(r.Right - 1, r.Top);
        canvas.LineTo(r.Right - 1, r.Bottom - 1);
        canvas.LineTo(r.Left - 1, r.Bottom - 1);
        InflateRect(r, -1, -1);
    }
    // The font is reset for each title, because OnGetBtnParams may change it and the change would
    // carry over to the next one.
    canvas.GetFont().Assign(GetFont());
    TColor background = FFixedColor;
    TSortMarker marker = smNone;
    if (FTitleButtons && column->GetField() && OnGetBtnParams)
        OnGetBtnParams(this, column->GetField(), canvas.GetFont(), background, marker, pressed);
    canvas.GetBrush().SetColor(background);
    canvas.FillRect(r);
    // The content moves by one pixel to the right and down to look pushed in; the marker's x below
    // gets its own extra pixel.
    if (pressed) {
        ++r.Left;
        ++r.Top;
    }
    if (!LinkActive() || WidthOf(r) <= 0)
        return;
    // With a marker 16 pixels are kept free, so a title area 100 pixels wide leaves 100 - 4 - 16 =
    // 80 for the caption, which MinimizeText fits to that width.
    int reserved = marker == smNone ? 1 : MarkerWidth + 6;
    std::string caption = MinimizeText(column->GetTitleCaption(), canvas, WidthOf(r) - 4 - reserved);
    TRect text = r;
    text.Right = std::max(text.Left, text.Right - reserved);
    DrawCellText(canvas, index, 0, caption, text, taLeftJustify, vaCenter, false);
    int x = r.Right - MarkerWidth - 3 + (pressed ? 1 : 0);
    int y = (r.Top + r.Bottom - MarkerHeight) / 2;
    // A column too narrow for the whole marker goes without one.
    if (marker != smNone && x > r.Left && x + MarkerWidth < r.Right)
        DrawSortMarker(canvas, x, y, marker);
}

void TKitDBGrid::DrawIndicator(TCanvas& canvas, const TRect& rect, bool current, bool selected)
{
    canvas.GetBrush().SetColor(FFixedColor);
    canvas.FillRect(rect);
    int middle = (rect.Top + rect.Bottom) / 2;
    if (current) {
        // The arrow of the current record.
        canvas.GetPen().SetColor(clBlack);
        // Vertical lines of 7, 5, 3 and 1 pixels side by side form a triangle pointing right.
        for (int i = 0; i < 4; ++i) {
            canvas.MoveTo(rect.Left + 3 + i, middle - 3 + i);
            canvas.LineTo(rect.Left + 3 + i, middle + 4 - i);
        }
    }
    if (selected) {
        // The multi-selection mark: a dot at the right edge.
        canvas.GetBrush().SetColor(clBlack);
        canvas.FillRect(Rect(rect.Right - 4, middle - 1, rect.Right - 1, middle + 2));
    }
}

void TKitDBGrid::DrawRow(TCanvas& canvas, int viewRow, int dataRow, bool current)
{
    TDataSet* ds = GetDataSet();
    // Taken by row number, since the current record stays put while painting.
    TBookmark bookmark = ds->GetBookmarkAt(dataRow);
    bool multiSelected = FMultiSelect && FSelected.count(bookmark) > 0;
    int top = TitleHeight() + viewRow * FRowHeight;
    if (FOptions & dgIndicator)
        DrawIndicator(canvas, Rect(0, top, KitIndicatorWidth, top + FRowHeight - 1), current, multiSelected);
    bool focused = Focused() || (FOptions & dgAlwaysShowSelection);
    int fixed = FixedCount();
    for (int i : ShownColumns()) {
        TRect r = CellRect(i, viewRow);
        if (r.Left >= GetClientWidth())
            break;
        TKitColumn* column = GetColumn(i);
        TField* field = column->GetField();
        bool selectedCell = current && ((FOptions & dgRowSelect) || i == FSelectedIndex);
        bool highlight = selectedCell && focused;
        // Marked rows keep the highlight colours without the focus; the current cell needs the
        // focus or dgAlwaysShowSelection.
        bool painted = highlight || multiSelected;
        // Set anew for each cell, so a font changed by a handler for one cell does not reach the
        // next.
        canvas.GetFont().Assign(GetFont());
        canvas.GetBrush().SetColor(painted ? clHighlight : i < fixed ? FFixedColor : GetColor());
        if (painted)
            canvas.GetFont().SetColor(clHighlightText);
        TColor background = canvas.GetBrush().GetColor();
        // Runs before any drawing of the cell. The background comes back by reference and has to
        // be put into the brush again, since the fills below use it.
        GetCellProps(field, canvas.GetFont(), background, highlight || multiSelected);
        canvas.GetBrush().SetColor(background);
        if (FDefaultDrawing) {
            int glyph = GetImageIndex(field);
            if (glyph >= 0) {
                // The glyph goes onto a picture of the filled cell, which is
                // then drawn whole.
                TBitmap cell;
                cell.SetSize(WidthOf(r), HeightOf(r));
                cell.GetCanvas().GetBrush().SetColor(background);
                cell.GetCanvas().FillRect(Rect(0, 0, WidthOf(r), HeightOf(r)));
                // Centres the glyph: in a cell of 60 x 16 it goes to x = (60 - 18) / 2 = 21 and y
                // = (16 - 14) / 2 = 1.
                DrawBitmapTransparent(cell, (WidthOf(r) - GlyphWidth) / 2, (HeightOf(r) - GlyphHeight) / 2, Glyph(glyph), clOlive);
                canvas.Draw(r.Left, r.Top, cell);
            } else {
                std::string text = field ? field->GetDisplayText() : "";
                DrawCellText(canvas, i, viewRow, text, r, field && IsNumeric(field) ? taRightJustify : taLeftJustify,
                    vaCenter, false);
            }
        } else {
            canvas.FillRect(r);
        }
        if ((FOptions & dgColLines) || i == fixed - 1) {
            // The last fixed column ends in a dark line.
            canvas.GetPen().SetColor(i == fixed - 1 ? clWindowFrame : clBtnFace);
            canvas.MoveTo(r.Right, r.Top);
            canvas.LineTo(r.Right, r.Bottom + 1);
        }
        // The outline asks for the real focus, so a highlight shown through dgAlwaysShowSelection
        // alone has none.
        if (FDefaultDrawing && highlight && !(FOptions & dgRowSelect) && Focused()) {
            canvas.GetBrush().SetStyle(bsClear);
            canvas.GetPen().SetColor(clHighlightText);
            canvas.Rectangle(r);
            canvas.GetBrush().SetStyle(bsSolid);
        }
    }
    if (FOptions & dgRowLines) {
        canvas.GetPen().SetColor(clBtnFace);
        canvas.MoveTo(0, top + FRowHeight - 1);
        canvas.LineTo(GetClientWidth(), top + FRowHeight - 1);
    }
}

std::string TKitDBGrid::LayoutSection() const
{
    return GetDefaultSection(this);
}

void TKitDBGrid::SaveColumnsLayout(TIniObject object, const std::string& section)
{
    // The section is emptied first, so entries of columns that no longer exist do not stay behind.
    IniEraseSection(object, section);
    for (int i = 0; i < GetColumnCount(); ++i) {
        TKitColumn* column = GetColumn(i);
        // The key joins the grid's name and the field name, and the value is position and width: a
        // column at position 2 that is 80 pixels wide is stored as "2,80".
        IniWriteString(object, section, GetName() + "." + column->GetFieldName(),
            Format("%d,%d", { int64_t { i }, int64_t { column->GetWidth() } }));
    }
}

// Reads the stored values first and moves columns afterwards, since moving while reading would
// shift the indexes the loop runs over. A column without an entry keeps its width and asks for its
// present position.
void TKitDBGrid::RestoreColumnsLayout(TIniObject object, const std::string& section)
{
    struct TWanted {
        TKitColumn* Column;
        int Index;
    };
    std::vector<TWanted> wanted;
    for (int i = 0; i < GetColumnCount(); ++i) {
        TKitColumn* column = GetColumn(i);
        std::string value = IniReadString(object, section, GetName() + "." + column->GetFieldName(), "");
        int index = i;
        if (!value.empty()) {
            index = WordAsInteger(value, 1, i);
            column->SetWidth(WordAsInteger(value, 2, column->GetWidth()));
        }
        wanted.push_back({ column, index });
    }
    // Positions are filled from left to right, so a later move does not disturb those already
    // placed. With A B C stored as A=2, B=0, C=1 the steps give B A C, then B C A. If two columns
    // ask for one position, the first found gets it.
    for (int position = 0; position < static_cast<int>(wanted.size()); ++position) {
        auto it = std::find_if(wanted.begin(), wanted.end(), [position](const TWanted& w) { return w.Index == position; });
        if (it != wanted.end())
            it->Column->SetIndex(position);
    }
}

// The layout into a settings object: the columns added by hand under
// columnsSection, else the data set's fields under fieldsSection.
void TKitDBGrid::SaveLayoutTo(TIniObject object, const std::string& columnsSection, const std::string& fieldsSection)
{
    if (!GetDataSet())
        return;
    // The settings object wraps either an ini file or a registry one, and the field functions need
    // the concrete kind; with neither, nothing is written.
    if (FCustomized)
        SaveColumnsLayout(object, columnsSection);
    else if (object.GetIniFile())
        InternalSaveFields(GetDataSet(), *object.GetIniFile(), fieldsSection);
    else if (object.GetRegIniFile())
        InternalSaveFields(GetDataSet(), *object.GetRegIniFile(), fieldsSection);
}

void TKitDBGrid::RestoreLayoutFrom(TIniObject object, const std::string& columnsSection,
                                   const std::string& fieldsSection)
{
    if (!GetDataSet())
        return;
    if (FCustomized)
        RestoreColumnsLayout(object, columnsSection);
    else if (object.GetIniFile())
        InternalRestoreFields(GetDataSet(), *object.GetIniFile(), fieldsSection, false);
    else if (object.GetRegIniFile())
        InternalRestoreFields(GetDataSet(), *object.GetRegIniFile(), fieldsSection, false);
}

void TKitDBGrid::SaveLayout(TIniFile& iniFile) { SaveLayoutTo(&iniFile, LayoutSection(), LayoutSection()); }

void TKitDBGrid::RestoreLayout(TIniFile& iniFile) { RestoreLayoutFrom(&iniFile, LayoutSection(), LayoutSection()); }

void TKitDBGrid::SaveLayoutReg(TRegIniFile& iniFile) { SaveLayoutTo(&iniFile, LayoutSection(), LayoutSection()); }

void TKitDBGrid::RestoreLayoutReg(TRegIniFile& iniFile)
{
    RestoreLayoutFrom(&iniFile, LayoutSection(), LayoutSection());
}

// The layout kept with a form placement: the placement's root section and
// the grid's own section for columns added by hand; for the data set's own
// columns its fields' section below the root, or the fields' default one.
void TKitDBGrid::IniSave(TIniLink* link)
{
    TIniObject object = link->GetIniObject();
    // A grid without a name is skipped because its name is part of the stored keys.
    if (GetName().empty() || (!object.GetIniFile() && !object.GetRegIniFile()) || !GetDataSet())
        return;
    std::string root = link->GetRootSection();
    SaveLayoutTo(object, root + GetDefaultSection(this),
                 root.empty() ? "" : root + DataSetSectionName(GetDataSet()));
}

void TKitDBGrid::IniLoad(TIniLink* link)
{
    TIniObject object = link->GetIniObject();
    if (GetName().empty() || (!object.GetIniFile() && !object.GetRegIniFile()) || !GetDataSet())
        return;
    std::string root = link->GetRootSection();
    RestoreLayoutFrom(object, root + GetDefaultSection(this),
                      root.empty() ? "" : root + DataSetSectionName(GetDataSet()));
}

// --- the in-place editor ----------------------------------------------------

bool TKitDBGrid::GetEditorMode() const { return FEditor && FEditor->GetVisible(); }

bool TKitDBGrid::CanEditShow()
{
    if (!(FOptions & dgEditing) || FReadOnly || (FOptions & dgRowSelect) || !LinkActive())
        return false;
    TKitColumn* column = GetColumn(FSelectedIndex);
    TField* field = column ? column->GetField() : nullptr;
    // A glyph field has no text to edit.
    if (!field || !field->GetCanModify() || GetImageIndex(field) >= 0)
        return false;
    bool allow = true;
    // Asked last, when the other conditions hold, so the handler can forbid the editor but cannot
    // force it open.
    if (OnShowEditor)
        OnShowEditor(this, field, allow);
    return allow;
}

bool TKitDBGrid::ShowEditor()
{
    if (GetEditorMode())
        return true;
    if (!CanEditShow())
        return false;
    TDataSet* ds = GetDataSet();
    // The row is the record number counted from 0 less the top row. An empty rectangle means that
    // the column is scrolled out of view or has no width, and the editor does not open.
    TRect r = CellRect(FSelectedIndex, ds->GetRecNo() - 1 - FTopRow);
    if (WidthOf(r) <= 0)
        return false;
    // Created on first use and then reused; opening it again means new bounds, font and text.
    if (!FEditor) {
        FEditor = new TEdit(this);
        FEditor->SetName("InplaceEditor");
        FEditor->SetParent(this);
        FEditor->OnChange = [this](TObject* sender) { EditChanged(sender); };
        FEditor->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { EditorKeyDown(key, shift); };
        FEditor->OnExit = [this](TObject*) {
            // Leaving can also be the result of HideEditor hiding the editor; the test keeps an
            // editor that is already hidden from being committed again.
            if (GetEditorMode())
                HideEditor(true);
        };
    }
    TField* field = GetColumn(FSelectedIndex)->GetField();
    // Kept to tell on commit whether the text was changed. A field with its own text handler is
    // edited in its display form.
    FEditorOriginal = field->OnGetText ? field->GetDisplayText() : field->GetAsString();
    FEditor->SetBounds(r.Left, r.Top, WidthOf(r), HeightOf(r));
    FEditor->GetFont().Assign(GetFont());
    FEditor->SetText(FEditorOriginal);
    FEditor->Show();
    FEditor->SetFocus();
    FEditor->SelectAll();
    return true;
}

// Commit writes the text into the field, through its text handler when it
// has one; a text the field refuses leaves the editor open with it.
void TKitDBGrid::HideEditor(bool commit)
{
    if (!GetEditorMode())
        return;
    // The editor's column is taken to be the selected one, so the editor has to be closed before
    // FSelectedIndex changes.
    TKitColumn* column = GetColumn(FSelectedIndex);
    TField* field = column ? column->GetField() : nullptr;
    std::string text = FEditor->GetText();
    // Unchanged text is not written, so opening and leaving a cell neither starts an edit nor
    // posts the record.
    if (commit && field && LinkActive() && text != FEditorOriginal) {
        TDataSet* ds = GetDataSet();
        try {
            // A record already being edited or inserted goes on in its state and is posted below
            // together with this field.
            if (ds->GetState() == TDataSetState::dsBrowse)
                ds->Edit();
            if (field->OnSetText)
                field->OnSetText(field, text);
            else
                field->SetAsString(text);
            ds->Post();
        } catch (...) {
            // Cancel gives up the pending changes of the whole record, not just this field's. The
            // rethrow leaves before Hide, which is what keeps the editor open.
            ds->Cancel();
            throw;
        }
    }
    FEditor->Hide();
    if (CanFocus())
        SetFocus();
    Invalidate();
}

void TKitDBGrid::EditorKeyDown(WORD& key, TShiftState shift)
{
    switch (key) {
    case VK_RETURN:
        HideEditor(true);
        break;
    case VK_ESCAPE:
        HideEditor(false);
        break;
    case VK_UP:
    case VK_DOWN:
        // If the commit throws, KeyDown is not reached and the current record does not move.
        // Otherwise the grid handles the arrow as if it had been pressed there.
        HideEditor(true);
        KeyDown(key, shift);
        break;
    default:
        return;
    }
    key = 0;
}

void TKitDBGrid::EditChanged(TObject*)
{
    if (OnEditChange)
        OnEditChange(this);
}
