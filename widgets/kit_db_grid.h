#pragma once

#include "widgets/kit_app_utils.h"

#include "platform/data/data_set.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/input_control.h"
#include "platform/gui/scroll_bar.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TEdit;
class TFormPlacement;
class TIniFile;
class TIniLink;
class TRegIniFile;
class TKitDBGrid;

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
using TDBGridOptions = unsigned;

enum TSortMarker { smNone, smDown, smUp };

using TGetCellParamsEvent = std::function<void(TObject* Sender, TField* Field, TFont& AFont, TColor& Background, bool Highlight)>;
using TGetCellPropsEvent = std::function<void(TObject* Sender, TField* Field, TFont& AFont, TColor& Background)>;
using TGetBtnParamsEvent = std::function<void(TObject* Sender, TField* Field, TFont& AFont, TColor& Background,
    TSortMarker& SortMarker, bool IsDown)>;
using TTitleClickEvent = std::function<void(TObject* Sender, int ACol, TField* Field)>;
using TCheckTitleBtnEvent = std::function<void(TObject* Sender, int ACol, TField* Field, bool& Enabled)>;
using TDBEditShowEvent = std::function<void(TObject* Sender, TField* Field, bool& AllowEdit)>;

// One column of the grid: the field it shows, its width in pixels and its
// caption.
class TKitColumn final {
public:
    TField* GetField() const { return FField; }
    const std::string& GetFieldName() const { return FFieldName; }
    int GetWidth() const { return FWidth; }
    void SetWidth(int value);
    int GetIndex() const;
    void SetIndex(int value);
    std::string GetTitleCaption() const;
    void SetTitleCaption(const std::string& value);

private:
    friend class TKitDBGrid;
    TKitDBGrid* FGrid { nullptr };
    TField* FField { nullptr };
    std::string FFieldName;
    int FWidth { 64 };
    std::string FTitleCaption;
};

// The kit's data grid: one row per record of the data set, one column per
// visible field (or per column added by hand), with a current row that is
// the data set's current record. Only the rows in view are ever read, so a
// grid over a large table scrolls as fast as over a small one.
//
// A vertical scroll bar stands at the right while the rows do not all fit:
// its thumb shows where the current record stands among all of them (the
// data set knows its record count), and moving it moves the current
// record. With dgColumnResize a column is widened or narrowed by dragging
// the right edge of its title. The wheel scrolls the rows, the current
// record moving with them so that it keeps its place in view. A horizontal
// scroll bar stands at the bottom while the columns are wider than the
// grid: it scrolls them a column at a time, as far as the last one shows
// whole.
class TKitDBGrid final : public TCustomInputControl {
public:
    // Rows one notch of the wheel scrolls, as the desktop's default.
    static constexpr int WheelRows = 3;
    // How near a title's right edge a press takes the edge, and the
    // narrowest a dragged column gets.
    static constexpr int SizingMargin = 3;
    static constexpr int MinColumnWidth = 8;
    static constexpr int ScrollBarWidth = 17;

    explicit TKitDBGrid(TComponent* AOwner);
    ~TKitDBGrid() override;

    TDataSet* GetDataSet() const;
    void SetDataSet(TDataSet* value);

    TDBGridOptions GetOptions() const;
    void SetOptions(TDBGridOptions value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool GetClearSelection() const { return FClearSelection; }
    void SetClearSelection(bool value) { FClearSelection = value; }
    bool GetShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool value);
    bool GetDefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
    TColor GetFixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    int GetDefaultRowHeight() const { return FRowHeight; }
    void SetRowsHeight(int value);
    // Data columns kept at the left while the others scroll (the indicator
    // not counted). Set while no data set is active, the value is kept and
    // applied once one is; with one active it is held below the column count.
    int GetFixedCols() const { return FStoredFixedCols; }
    void SetFixedCols(int value);
    // Title cells act as push buttons: pressed look, click event, a check
    // that may refuse a press, colours and a sort marker per column; the
    // right button then moves columns by their titles.
    bool GetTitleButtons() const { return FTitleButtons; }
    void SetTitleButtons(bool value);
    // The column whose title is drawn pressed; -1 for none.
    int GetPressedTitle() const { return FTitlePressed ? FTrackedColumn : -1; }
    // A form placement whose save and restore also keep this grid's layout.
    TFormPlacement* GetIniStorage() const;
    void SetIniStorage(TFormPlacement* value);

    // The in-place editor over the selected cell: F2, Enter or a typed
    // character open it where editing is allowed; Enter or leaving it writes
    // the text into the field, Esc drops it.
    bool GetEditorMode() const;
    TEdit* GetInplaceEditor() const { return FEditor; }
    bool ShowEditor();
    void HideEditor(bool commit);

    // Columns: the data set's visible fields until one is added by hand
    // (customised columns, which the layout storage keeps per column).
    int GetColumnCount() const { return static_cast<int>(FColumns.size()); }
    TKitColumn* GetColumn(int index) const;
    TKitColumn* AddColumn(const std::string& fieldName);
    bool GetColumnsCustomized() const { return FCustomized; }
    int GetSelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int value);

    // Rows in view: the data set's row shown at the top (0-based) and how
    // many fit.
    int GetTopRow() const { return FTopRow; }
    int GetVisibleRowCount() const;
    // The vertical scroll bar, shown while the rows do not all fit.
    TScrollBar& GetVertScrollBar() const { return *FVertBar; }
    // The horizontal one, shown while the columns do not all fit; its
    // position is the first column that scrolls into view.
    TScrollBar& GetHorzScrollBar() const { return *FHorzBar; }
    // The first column shown after the fixed ones.
    int GetLeftColumn() const { return LeftScroll(); }
    // The room left of and above the scroll bars.
    int GetClientWidth() const override;
    int GetClientHeight() const override;
    // The column whose title edge is being dragged; -1 for none.
    int GetSizingColumn() const { return FSizingColumn; }

    // Glyph index of the field (0 blob, 1 memo, 2 picture), -1 for text.
    int GetImageIndex(TField* field) const;
    bool ActiveRowSelected() const;
    void SelectAll();
    void UnselectAll();
    void ToggleRowSelection();
    void GotoSelection(int index);
    int GetSelCount() const;
    const std::set<TBookmark>& GetSelectedRows() const { return FSelected; }
    bool GetFixedCellAt(int x, int y) const;
    // Grid cell under a client point: column 0 is the indicator when shown,
    // row 0 the titles when shown; -1 outside.
    void MouseToCell(int x, int y, int& ACol, int& ARow) const;
    // The rectangle of a data cell: column index, row in view (0 = top).
    TRect CellRect(int column, int viewRow) const;

    void SaveLayout(TIniFile& iniFile);
    void RestoreLayout(TIniFile& iniFile);
    void SaveLayoutReg(TRegIniFile& iniFile);
    void RestoreLayoutReg(TRegIniFile& iniFile);
    int GetTitleOffset() const { return (FOptions & dgTitles) ? 1 : 0; }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
    bool DoMouseWheelUp(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;

    TGetCellParamsEvent OnGetCellParams;
    TGetCellPropsEvent OnGetCellProps;
    TNotifyEvent OnTopLeftChanged;
    TCheckTitleBtnEvent OnCheckButton;
    TGetBtnParamsEvent OnGetBtnParams;
    TTitleClickEvent OnTitleBtnClick;
    TDBEditShowEvent OnShowEditor;
    // The in-place editor's text changed.
    TNotifyEvent OnEditChange;
    // Fired on each press, after the grid has handled it.
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;
    std::function<bool(TObject* Sender, TShiftState Shift, int X, int Y)> OnMouseWheelDown;
    std::function<bool(TObject* Sender, TShiftState Shift, int X, int Y)> OnMouseWheelUp;

protected:
    void Paint() override;
    void WidgetResized() override;
    virtual void GetCellProps(TField* field, TFont& font, TColor& background, bool highlight);
    virtual void DoTitleClick(int ACol, TField* Field);
    // ACol is a data column; outside the columns a press is refused.
    virtual void CheckTitleButton(int ACol, int ARow, bool& Enabled);
    virtual void EditChanged(TObject* Sender);
    // Editing allowed, the field is no glyph field, and OnShowEditor agrees.
    bool CanEditShow();

private:
    class TGridDataLink;
    friend class TGridDataLink;
    friend class TKitColumn;

    bool LinkActive() const;
    int IndicatorOffset() const { return (FOptions & dgIndicator) ? 1 : 0; }
    int TitleHeight() const { return GetTitleOffset() ? FRowHeight + 2 : 0; }
    int ColumnLeft(int column) const;
    // The fixed data columns in effect, and the first column that scrolls
    // (the first past them that has a width; the column count for none).
    int FixedCount() const;
    int FirstScrollColumn() const;
    int LeftScroll() const { return std::max(FLeftCol, FixedCount()); }
    // The columns in drawing order: the fixed ones, then those scrolled to.
    std::vector<int> ShownColumns() const;
    void KeepSelectedOutOfFixed();
    void TrackButton(int x, int y);
    void StopTracking();
    bool OverTrackedTitle(int x, int y) const;
    void DrawTitle(TCanvas& canvas, int index, TRect r);
    void EditorKeyDown(WORD& key, TShiftState shift);
    void IniSave(TIniLink* link);
    void IniLoad(TIniLink* link);
    void DataChanged(TDataEvent event);
    void BuildDefaultColumns();
    void ScrollToCurrent();
    void SetTopRow(int value);
    void UpdateScrollBar();
    void PlaceScrollBar();
    void ScrollBarScrolled(TScrollCode code, int position);
    void HorzScrolled(TScrollCode code, int position);
    // The width all columns take, the indicator's included.
    int ColumnsWidth() const;
    // The furthest first column that scrolling goes to: from it on the
    // last column shows whole.
    int LastLeftColumn() const;
    // Scrolls by rows, the current record moving along; true when it moved.
    bool WheelScroll(int rows);
    // The column whose title's right edge is at the point; -1 for none.
    int ColumnEdgeAt(int x, int y) const;
    void MoveBy(int distance);
    void SelectionMove(int distance, bool shift);
    void ClearSel();
    void DeleteRows();
    bool CanAppend() const;
    void DrawTitles(TCanvas& canvas);
    void DrawRow(TCanvas& canvas, int viewRow, int dataRow, bool current);
    void DrawIndicator(TCanvas& canvas, const TRect& rect, bool current, bool selected);
    void SaveColumnsLayout(TIniObject ini, const std::string& section);
    void RestoreColumnsLayout(TIniObject ini, const std::string& section);
    void SaveLayoutTo(TIniObject ini, const std::string& columnsSection, const std::string& fieldsSection);
    void RestoreLayoutFrom(TIniObject ini, const std::string& columnsSection, const std::string& fieldsSection);
    std::string LayoutSection() const;

    std::unique_ptr<TGridDataLink> FLink;
    std::vector<std::unique_ptr<TKitColumn>> FColumns;
    bool FCustomized { false };
    TDBGridOptions FOptions { dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgConfirmDelete | dgCancelOnExit };
    bool FReadOnly { false };
    bool FMultiSelect { false };
    bool FShiftSelecting { false };
    bool FClearSelection { true };
    bool FShowGlyphs { true };
    bool FDefaultDrawing { true };
    TColor FFixedColor { clBtnFace };
    int FRowHeight { 18 };
    int FTopRow { 0 };
    int FLeftCol { 0 };
    int FSelectedIndex { 0 };
    std::set<TBookmark> FSelected;
    TBookmark FSelectAnchor { NoBookmark };
    int FStoredFixedCols { 0 };
    bool FTitleButtons { false };
    int FTrackedColumn { -1 };
    bool FTitlePressed { false };
    bool FTitleTracking { false };
    bool FRightButtonDrag { false };
    std::unique_ptr<TIniLink> FStorageLink;
    TEdit* FEditor { nullptr };
    std::string FEditorOriginal;
    TScrollBar* FVertBar { nullptr };
    TScrollBar* FHorzBar { nullptr };
    int FSizingColumn { -1 };
    int FSizingStartX { 0 };
    int FSizingStartWidth { 0 };
};

// The width of the indicator column.
constexpr int KitIndicatorWidth = 11;
