/*
 * Keeps a grid's sizes, fixed part and selected cell consistent with one another and paints the
 * cells from them. The setters store a value, bring what depends on it back into range and ask for
 * a repaint through Changed. The mouse and the arrow keys both select through MoveTo, which asks
 * SelectCell before it stores another cell, and Click follows when it returns true. Cell positions
 * are not stored: CellRect works them out on each call, and since painting and hit testing both
 * use it, they agree on where a cell is.
 */
#include "platform/gui/custom_grid.h"

#include <QWidget>

#include <algorithm>

TCustomGrid::TCustomGrid(TComponent* AOwner)
    : TCustomInputControl(AOwner)
{
    SetColor(clWindow);
}

void TCustomGrid::Changed() { Invalidate(); }

void TCustomGrid::SetTakesFocus(bool value) { GetWidget()->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

void TCustomGrid::SetColCount(int value)
{
    // The order matters, as each limit rests on the one before: count, fixed columns, selection.
    // At least one column stays outside the fixed ones. With 2 fixed columns and column 4
    // selected, a count of 3 keeps the 2 fixed and moves the selection to column 2, without asking
    // SelectCell.
    FColCount = std::max(value, 1);
    FFixedCols = std::min(FFixedCols, FColCount - 1);
    FCol = std::clamp(FCol, FFixedCols, FColCount - 1);
    Changed();
}

void TCustomGrid::SetRowCount(int value)
{
    FRowCount = std::max(value, 1);
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    FRow = std::clamp(FRow, FFixedRows, FRowCount - 1);
    Changed();
}

void TCustomGrid::SetFixedCols(int value)
{
    FFixedCols = std::clamp(value, 0, FColCount - 1);
    // Growing the fixed part pushes the selection out of it.
    FCol = std::max(FCol, FFixedCols);
    Changed();
}

void TCustomGrid::SetFixedRows(int value)
{
    FFixedRows = std::clamp(value, 0, FRowCount - 1);
    FRow = std::max(FRow, FFixedRows);
    Changed();
}

void TCustomGrid::SetDefaultColWidth(int value)
{
    FDefaultColWidth = std::max(value, 0);
    Changed();
}

void TCustomGrid::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = std::max(value, 0);
    Changed();
}

void TCustomGrid::SetGridLineWidth(int value)
{
    FGridLineWidth = std::max(value, 0);
    Changed();
}

void TCustomGrid::SetOptions(TGridOptions value)
{
    FOptions = value;
    Changed();
}

void TCustomGrid::SetFixedColor(TColor value)
{
    FFixedColor = value;
    Changed();
}

void TCustomGrid::SetBorder(bool value)
{
    FBorder = value;
    Changed();
}

bool TCustomGrid::MoveTo(int col, int row)
{
    if (col < FFixedCols || col >= FColCount || row < FFixedRows || row >= FRowCount)
        return false;
    // Staying put counts as success without asking SelectCell, so a click on the selected cell
    // still runs Click.
    if (col == FCol && row == FRow)
        return true;
    if (!SelectCell(col, row))
        return false;
    FCol = col;
    FRow = row;
    Changed();
    return true;
}

bool TCustomGrid::SelectCell(int, int) { return true; }

int TCustomGrid::VertLineWidth(bool fixed) const
{
    // A line switched off has width 0, so the cells on both sides of it touch.
    return (FOptions & (fixed ? goFixedVertLine : goVertLine)) ? FGridLineWidth : 0;
}

int TCustomGrid::HorzLineWidth(bool fixed) const
{
    return (FOptions & (fixed ? goFixedHorzLine : goHorzLine)) ? FGridLineWidth : 0;
}

TRect TCustomGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount)
        return Rect(0, 0, 0, 0);
    // Adds up the cells and lines before this one. With the default sizes and no border, column 2
    // starts at 2 * (64 + 1) = 130 and ends before 194.
    int x = BorderWidth();
    for (int c = 0; c < col; ++c)
        x += FDefaultColWidth + VertLineWidth(c < FFixedCols);
    int y = BorderWidth();
    for (int r = 0; r < row; ++r)
        y += FDefaultRowHeight + HorzLineWidth(r < FFixedRows);
    return Rect(x, y, x + FDefaultColWidth, y + FDefaultRowHeight);
}

bool TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < FColCount; ++c) {
            TRect cell = CellRect(c, r);
            // Right and bottom are exclusive, so a point on a grid line belongs to no cell, and
            // col and row keep their old values.
            if (x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom) {
                col = c;
                row = r;
                return true;
            }
        }
    return false;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomInputControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    int col = 0;
    int row = 0;
    if (MouseToCell(x, y, col, row) && MoveTo(col, row))
        Click();
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomInputControl::KeyDown(Key, Shift);
    int dc = 0;
    int dr = 0;
    // Works on what the inherited handler left in Key. Cells that SelectCell refuses are stepped
    // over: going right from column 1 with column 2 refused ends in column 3.
    switch (Key) {
    case VK_LEFT: dc = -1; break;
    case VK_RIGHT: dc = 1; break;
    case VK_UP: dr = -1; break;
    case VK_DOWN: dr = 1; break;
    default: return;
    }
    // The nearest cell in that direction that may be selected.
    for (int c = FCol + dc, r = FRow + dr; c >= FFixedCols && c < FColCount && r >= FFixedRows && r < FRowCount;
         c += dc, r += dr)
        if (MoveTo(c, r)) {
            Click();
            break;
        }
    // The arrow is used up even when no cell in its direction could be selected.
    Key = 0;
}

void TCustomGrid::Paint()
{
    TCanvas& canvas = GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(GetColor());
    TRect whole = Rect(0, 0, GetWidth(), GetHeight());
    canvas.FillRect(whole);
    bool focused = Focused();
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < FColCount; ++c) {
            TRect cell = CellRect(c, r);
            bool fixed = c < FFixedCols || r < FFixedRows;
            // Lines to the right of and below the cell.
            canvas.GetBrush().SetColor(clBtnShadow);
            // The vertical line reaches down past the cell by the thickness of the horizontal one,
            // which fills the corner where the two meet.
            if (int w = VertLineWidth(fixed))
                canvas.FillRect(Rect(cell.Right, cell.Top, cell.Right + w, cell.Bottom + HorzLineWidth(fixed)));
            if (int h = HorzLineWidth(fixed))
                canvas.FillRect(Rect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + h));
            TGridDrawState state = fixed ? TGridDrawState { gdFixed } : 0u;
            if (!fixed && c == FCol && r == FRow) {
                state |= gdSelected;
                if (focused)
                    state |= gdFocused;
            }
            // The focused cell shows as selected only with
            // goDrawFocusSelected; otherwise it gets the focus frame.
            bool highlight = (state & gdSelected) && (!focused || (FOptions & goDrawFocusSelected));
            // Set afresh for every cell, so that the highlight colour or a change made in DrawCell
            // does not carry over to the next one.
            canvas.GetFont().Assign(GetFont());
            if (highlight) {
                canvas.GetBrush().SetColor(clHighlight);
                canvas.GetFont().SetColor(clHighlightText);
            } else {
                canvas.GetBrush().SetColor(fixed ? FFixedColor : GetColor());
            }
            canvas.FillRect(cell);
            DrawCell(c, r, cell, state);
            if ((state & gdFocused) && !highlight) {
                canvas.GetBrush().SetColor(clWindowText);
                canvas.FrameRect(cell);
            }
        }
    // Last, so that no cell too large for the grid covers it.
    if (FBorder) {
        canvas.GetBrush().SetColor(clWindowFrame);
        canvas.FrameRect(whole);
    }
}
