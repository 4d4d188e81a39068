#pragma once

#include "platform/gui/input_control.h"

// What a grid draws, and how.
enum TGridOption : unsigned {
    goFixedVertLine = 0x01,
    goFixedHorzLine = 0x02,
    goVertLine = 0x04,
    goHorzLine = 0x08,
    goRangeSelect = 0x10,
    // The selected cell looks selected also while the grid has the focus
    // (else it is framed then).
    goDrawFocusSelected = 0x20,
};
using TGridOptions = unsigned;

enum TGridDrawFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// A small grid of equal cells without scroll bars: fixed rows and columns
// at the top and left, one selected cell that the mouse and the arrow keys
// move (each move asked of SelectCell first), grid lines, and the cells'
// contents drawn by the descendant in DrawCell. The columns and rows that
// do not fit are not shown.
class TCustomGrid : public TCustomInputControl {
public:
    explicit TCustomGrid(TComponent* AOwner);

    int GetColCount() const { return FColCount; }
    void SetColCount(int value);
    int GetRowCount() const { return FRowCount; }
    void SetRowCount(int value);
    int GetFixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int GetFixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    int GetDefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value);
    int GetDefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int GetGridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions GetOptions() const { return FOptions; }
    void SetOptions(TGridOptions value);
    TColor GetFixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    // A one-pixel window-frame line around the grid; the cells start inside
    // it. Off at first.
    bool GetBorder() const { return FBorder; }
    void SetBorder(bool value);
    // The width the border takes on each side: 1 with the border, else 0.
    int BorderWidth() const { return FBorder ? 1 : 0; }

    int GetCol() const { return FCol; }
    int GetRow() const { return FRow; }
    void SetCol(int value) { MoveTo(value, FRow); }
    void SetRow(int value) { MoveTo(FCol, value); }
    // A grid that never takes the focus still answers the mouse; another
    // control passes it the keys.
    void SetTakesFocus(bool value);
    // Moves the selection when SelectCell allows it; true when it moved or
    // was there already.
    bool MoveTo(int col, int row);

    // The cell's rectangle without its grid lines (inside the border);
    // empty for a cell outside the grid.
    TRect CellRect(int col, int row) const;
    // The cell under a client point; false outside every cell.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

protected:
    void Paint() override;
    // Whether the selection may go to the cell.
    virtual bool SelectCell(int col, int row);
    // The cell's contents on the background the grid painted; the canvas
    // has the grid's font, and the selected cell's colours.
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) = 0;
    // Lines between the cells of the scrolling part and of the fixed part.
    int VertLineWidth(bool fixed) const;
    int HorzLineWidth(bool fixed) const;

private:
    void Changed();

    int FColCount { 5 };
    int FRowCount { 5 };
    int FFixedCols { 1 };
    int FFixedRows { 1 };
    int FDefaultColWidth { 64 };
    int FDefaultRowHeight { 24 };
    int FGridLineWidth { 1 };
    TGridOptions FOptions { goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine };
    TColor FFixedColor { clBtnFace };
    bool FBorder { false };
    int FCol { 1 };
    int FRow { 1 };
};
