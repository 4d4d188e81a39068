#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TBitmap;

// The spreadsheet application the Excel export drives, standing in for the
// one it was written for: an object with the members the export calls,
// which keeps what it is told and writes it as an .xlsx workbook at SaveAs.
// Values are kept as passed: a text with a leading apostrophe is a text
// without it, a text that reads whole as a number in the file's notation
// ("-", digits, one ".") is a number, anything else stays text.

// The constants the export passes.
namespace xl {
constexpr int PageBreakManual = -4135;
constexpr int Left = -4131;
constexpr int Right = -4152;
constexpr int Center = -4108;
constexpr int Justify = -4130;
constexpr int Top = -4160;
constexpr int Bottom = -4107;
constexpr int EdgeLeft = 7;
constexpr int EdgeTop = 8;
constexpr int EdgeBottom = 9;
constexpr int EdgeRight = 10;
constexpr int Continuous = 1;
constexpr int WorkbookNormal = -4143;
constexpr int Portrait = 1;
constexpr int Landscape = 2;
}

// The sheet's size: what the workbook format holds.
constexpr int ExcelMaxRows = 1048576;
constexpr int ExcelMaxColumns = 16384;
// Row heights above this many points are refused by the application.
constexpr double ExcelMaxRowHeight = 409;
// Column widths in characters.
constexpr double ExcelMaxColumnWidth = 255;
// The print scales, in percent, the format holds.
constexpr int ExcelMinPrintScale = 10;
constexpr int ExcelMaxPrintScale = 400;

// A rectangle of cells, rows and columns from 1, last ones included.
struct TExcelArea {
    int Row1 { 1 };
    int Col1 { 1 };
    int Row2 { 1 };
    int Col2 { 1 };
};

// Values for Range.Value: Rows × Cols texts, row by row.
struct TExcelArray {
    int Rows { 0 };
    int Cols { 0 };
    std::vector<std::string> Items;
    TExcelArray(int rows, int cols)
        : Rows(rows)
        , Cols(cols)
        , Items(static_cast<size_t>(rows) * static_cast<size_t>(cols))
    {
    }
    std::string& At(int row, int col) { return Items[static_cast<size_t>(row) * Cols + col]; }
};

struct TExcelFont {
    bool Bold { false };
    bool Italic { false };
    bool Underline { false };
    std::string Name { "Arial" };
    double Size { 10 };
    // As colours are passed: red in the low byte.
    int32_t Color { 0 };
};

struct TExcelInterior {
    std::optional<int32_t> Color;
};

// A named cell style.
struct TExcelStyle {
    std::string Name;
    TExcelFont Font;
    TExcelInterior Interior;
    // Degrees, -90 to 90.
    int Orientation { 0 };
    int HorizontalAlignment { 0 };
    int VerticalAlignment { xl::Bottom };
};

class TExcelStyles final {
public:
    // A new style of that name, or the one that has it.
    TExcelStyle& Add(const std::string& name);
    const TExcelStyle* Find(const std::string& name) const;
    int Count() const { return static_cast<int>(FStyles.size()); }

private:
    std::map<std::string, std::unique_ptr<TExcelStyle>> FStyles;
};

// Margins in points, as the application takes them. PaperSize is the
// application's paper number (xlPaperA4 9, xlPaperLetter 1, ...; the
// printer's default for 0). PrintTitleRows names the rows printed at the top
// of every page ("$3:$4"), none when empty. FitToPagesWide, when above 0,
// scales the sheet to that many pages across, FitToPagesTall to that many
// down (0: as many as it takes). Spreadsheet programs set to fit to pages
// pay no heed to the sheet's manual page breaks: a sheet that has them
// prints at a Scale instead, a percentage from 10 to 400 (0: none), which
// takes the place of fitting to pages.
struct TExcelPageSetup {
    double LeftMargin { 54 };
    double RightMargin { 54 };
    double TopMargin { 72 };
    double BottomMargin { 72 };
    int Orientation { xl::Portrait };
    int PaperSize { 0 };
    std::string PrintTitleRows;
    int FitToPagesWide { 0 };
    int FitToPagesTall { 0 };
    int Scale { 0 };
};

// A pasted picture: its PNG bytes, the cell it was pasted on, and where it
// stands and how large it is in points.
struct TExcelPicture {
    std::string Png;
    int PixelWidth { 0 };
    int PixelHeight { 0 };
    int Row { 1 };
    int Col { 1 };
    double Left { 0 };
    double Top { 0 };
    double Width { 0 };
    double Height { 0 };
};

// What one cell holds.
struct TExcelCell {
    std::optional<std::string> Text;
    std::optional<double> Number;
    std::string Style;
    // Bit n - 7 for border item n (left, top, bottom, right).
    unsigned Borders { 0 };
    std::string NumberFormat;
    bool WrapText { false };
};

// A cell as the sheet keeps it: a sheet of a long report holds hundreds of
// thousands, so the style and number format are kept by their number in
// the sheet's names (0 for none) and the cell takes 64 bytes beside its
// text.
struct TExcelStoredCell {
    int Col { 0 };
    uint32_t Style { 0 };
    uint32_t NumberFormat { 0 };
    std::string Text;
    double Number { 0 };
    // As TExcelCell::Borders.
    uint8_t Borders { 0 };
    bool HasText { false };
    bool HasNumber { false };
    bool WrapText { false };
};

class TExcelWorksheet;

class TExcelRange;

// Range.Borders.Item[n], of which only the line style is set.
class TExcelBorder final {
public:
    TExcelBorder(TExcelWorksheet& sheet, std::vector<TExcelArea> areas, int item);
    void SetLineStyle(int style);

private:
    TExcelWorksheet& FSheet;
    std::vector<TExcelArea> FAreas;
    int FItem;
};

class TExcelBorders final {
public:
    TExcelBorders(TExcelWorksheet& sheet, std::vector<TExcelArea> areas);
    TExcelBorder Item(int item) const { return TExcelBorder(FSheet, FAreas, item); }

private:
    TExcelWorksheet& FSheet;
    std::vector<TExcelArea> FAreas;
};

// One or more rectangles of a worksheet.
class TExcelRange final {
public:
    TExcelRange(TExcelWorksheet& sheet, std::vector<TExcelArea> areas);

    const std::vector<TExcelArea>& Areas() const { return FAreas; }
    TExcelRange Cells() const { return *this; }
    // The range's row of that number (from 1).
    TExcelRange Rows(int row) const;
    TExcelBorders Borders() const { return TExcelBorders(FSheet, FAreas); }

    // A style added to the workbook's styles; an unknown name raises.
    void SetStyle(const std::string& name);
    void SetMergeCells(bool merge);
    void SetNumberFormat(const std::string& format);
    void SetRowHeight(double points);
    void SetColumnWidth(double characters);
    void SetPageBreak(int kind);
    void SetWrapText(bool wrap);
    // The values from the range's first cell on, as many as the first
    // rectangle holds.
    void SetValue(const TExcelArray& values);
    // Pastes a copy of the picture at the range's first cell; it becomes the
    // sheet's last picture.
    void PasteSpecial(TBitmap& bitmap);
    void Select();

private:
    TExcelWorksheet& FSheet;
    std::vector<TExcelArea> FAreas;
};

class TExcelWorkbook;

class TExcelWorksheet final {
public:
    explicit TExcelWorksheet(TExcelWorkbook& workbook);

    // "A1", "B2:C3", or several of them parted by "," or ";"; raises for
    // anything else or a cell beyond the sheet.
    TExcelRange Range(const std::string& address);
    TExcelRange Range(const std::string& first, const std::string& last);
    // Every cell of the sheet.
    TExcelRange Cells();
    TExcelRange Rows(int row);
    TExcelRange Columns(int col);
    // The picture pasted as the index-th (from 1); raises past the last.
    TExcelPicture& Pictures(int index);
    TExcelPageSetup& PageSetup() { return FPageSetup; }

    // What was set, for the writer and for tests: each row that has cells,
    // its cells ordered by column.
    using TCellRow = std::vector<TExcelStoredCell>;
    const std::map<int, TCellRow>& CellRows() const { return FCellRows; }
    size_t CellCount() const { return FCellCount; }
    // What the cell holds; none for a cell never set.
    std::optional<TExcelCell> FindCell(int row, int col) const;
    const TExcelStoredCell* FindStoredCell(int row, int col) const;
    // The cell, made empty when it was never set.
    TExcelStoredCell& Cell(int row, int col);
    // A style's or number format's number in the sheet's names ("" is 0),
    // and the name of a number.
    uint32_t NameNumber(const std::string& name);
    const std::string& NameOf(uint32_t number) const;
    std::map<int, double>& RowHeights() { return FRowHeights; }
    std::map<int, double>& ColumnWidths() { return FColumnWidths; }
    std::set<int>& PageBreaks() { return FPageBreaks; }
    std::vector<TExcelArea>& Merges() { return FMerges; }
    std::vector<TExcelPicture>& PictureList() { return FPictures; }
    bool GetWrapAll() const { return FWrapAll; }
    void SetWrapAll(bool value) { FWrapAll = value; }
    const TExcelArea& Selection() const { return FSelection; }
    void SetSelection(const TExcelArea& area) { FSelection = area; }
    TExcelWorkbook& Workbook() { return FWorkbook; }
    const TExcelWorkbook& Workbook() const { return FWorkbook; }

private:
    TExcelWorkbook& FWorkbook;
    std::map<int, TCellRow> FCellRows;
    size_t FCellCount { 0 };
    std::vector<std::string> FNames { std::string() };
    std::map<std::string, uint32_t> FNameNumbers;
    std::map<int, double> FRowHeights;
    std::map<int, double> FColumnWidths;
    std::set<int> FPageBreaks;
    std::vector<TExcelArea> FMerges;
    std::vector<TExcelPicture> FPictures;
    TExcelPageSetup FPageSetup;
    bool FWrapAll { false };
    TExcelArea FSelection;
};

class TExcelWorkbook final {
public:
    TExcelWorkbook();
    ~TExcelWorkbook();

    // From 1; a workbook has one sheet.
    TExcelWorksheet& Worksheets(int index);
    TExcelStyles& Styles() { return FStyles; }
    const TExcelStyles& Styles() const { return FStyles; }
    // Writes the workbook as an .xlsx file through a temporary file in the
    // same folder, so that a failure keeps what the file held; raises
    // Exception naming the file and the reason. The file format argument is
    // taken for what the export asks and the file is always .xlsx.
    // cancelled, when given, is asked between cells: once it says true the
    // writing stops, the file stays as it was and SaveAs answers false.
    bool SaveAs(const std::string& fileName, int fileFormat = xl::WorkbookNormal,
        const std::function<bool()>& cancelled = {});

private:
    TExcelStyles FStyles;
    std::unique_ptr<TExcelWorksheet> FSheet;
};

class TExcelWorkbooks final {
public:
    TExcelWorkbook& Add();
    int Count() const { return static_cast<int>(FBooks.size()); }
    // The last one added; null when there is none.
    TExcelWorkbook* Last() const { return FBooks.empty() ? nullptr : FBooks.back().get(); }

private:
    std::vector<std::unique_ptr<TExcelWorkbook>> FBooks;
};

class TExcelApplication final {
public:
    TExcelApplication();
    ~TExcelApplication();

    TExcelWorkbooks& Workbooks() { return FWorkbooks; }
    // The last workbook added; raises when there is none.
    TExcelWorkbook& ActiveWorkbook();
    TExcelWorksheet& ActiveSheet() { return ActiveWorkbook().Worksheets(1); }
    bool GetScreenUpdating() const { return FScreenUpdating; }
    void SetScreenUpdating(bool value) { FScreenUpdating = value; }
    bool GetDisplayAlerts() const { return FDisplayAlerts; }
    void SetDisplayAlerts(bool value) { FDisplayAlerts = value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    bool GetQuitted() const { return FQuitted; }
    void Quit() { FQuitted = true; }

private:
    TExcelWorkbooks FWorkbooks;
    bool FScreenUpdating { true };
    bool FDisplayAlerts { true };
    bool FVisible { false };
    bool FQuitted { false };
};

// "A1" of a cell, rows and columns from 1.
std::string ExcelCellName(int row, int col);
// A cell name's row and column; false for anything else.
bool ParseExcelCell(const std::string& name, int& row, int& col);
