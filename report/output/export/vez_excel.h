#pragma once

#include "platform/automation/excel_application.h"
#include "report/core/model/vez_frame.h"
#include "report/core/print/printer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TvezCustomProgress;

// One entry of the grouped formatting lists of the fast export: a cell
// address and what it gets (a style number, frame sides or, for the
// format list, nothing: the format is the key).
struct TvezExcelEntry {
    std::string Address;
    int Value { 0 };
    std::string Format;
};

// What ApplyStyles does with each group of addresses.
enum class TvezExcelApplyKind { akStyle = 0, akFrame = 1, akMerge = 2 };

// The spreadsheet application as the Excel export drives it: the workbook
// and its sheet, the range last selected, and the calls the export makes
// on them. Most calls swallow what the application refuses, so that one
// refused cell costs that cell only.
class TvezExcel final {
public:
    TvezExcel();
    ~TvezExcel();
    TvezExcel(const TvezExcel&) = delete;
    TvezExcel& operator=(const TvezExcel&) = delete;

    // Starts the application with a new workbook; Opened says whether it
    // could be.
    void OpenExcel();
    void SetVisible(bool visible);
    // The last column the export fills: the sheets it was made for had 256
    // columns, and ranges end before the last of them.
    static constexpr int LastColumn = 254;

    // Column letters: "A" to "Z", then two letters.
    static std::string Pos2Str(int n);
    static std::string IntToCoord(int col, int row);
    void SetColSize(int col, double width);
    void SetRowSize(int row, double height);
    // Selects the block, clipped before column 255; a block clipped away
    // selects nothing, so the calls on the range that follow do nothing.
    void SetRange(int col, int row, int cols, int rows);
    void MergeCells();
    void SetCellFrame(TvezFrameTypes sides);
    void SetPageMargin(double left, double right, double top, double bottom, TPrinterOrientation orientation);
    // PageSetup.PaperSize: the application's paper number (0 leaves the
    // printer's default).
    void SetPaperSize(int paper);
    // PageSetup.PrintTitleRows: rows first to last (from 1) printed at the
    // top of every page.
    void SetPrintTitleRows(int first, int last);
    // PageSetup.FitToPagesWide and FitToPagesTall (0: as many as it takes).
    void SetFitToPages(int wide, int tall);
    // PageSetup.Scale: the sheet printed at that percentage, not fitted to
    // pages.
    void SetPrintScale(int percent);
    // The width in points spreadsheet programs print a column of that many
    // characters at (as SetColSize takes them), the widest of them; a width
    // SetColSize refuses leaves the sheet's default.
    static double PrintedColumnWidth(double width);
    void ApplyStyle(const std::string& address, int n);
    void ApplyFrame(const std::string& address, TvezFrameTypes sides);
    void ApplyFormat(const std::string& address, const std::string& format);
    // Joins neighbouring entries of the same value into addresses of at
    // most 255 characters and applies each. False when cancelled.
    bool ApplyStyles(const std::vector<TvezExcelEntry>& list, TvezExcelApplyKind kind, TvezCustomProgress* progress);
    bool ApplyFormats(const std::vector<TvezExcelEntry>& list, TvezCustomProgress* progress);
    // Rows 1 to rowCount get the default height, then every run of another
    // height its own. runs holds (address, height index) ordered by index.
    void SetRowsSize(const std::vector<TvezExcelEntry>& runs, const std::vector<double>& heights,
        TvezCustomProgress* progress, int rowCount, int defaultIndex);

    TExcelApplication* ExcelApp() const { return FExcelApp.get(); }
    TExcelWorkbook* Workbook() const { return FWorkbook; }
    TExcelWorksheet* Worksheet() const { return FWorksheet; }
    // The range SetRange selected; empty when it selected nothing.
    std::optional<TExcelRange>& CurrentRange() { return FCurrentRange; }
    bool GetOpened() const { return FOpened; }
    void Quit();

private:
    // Runs a call the application may refuse; a refusal is dropped.
    static void Swallow(const std::function<void()>& call);
    void Frame(TExcelRange range, TvezFrameTypes sides);

    std::unique_ptr<TExcelApplication> FExcelApp;
    TExcelWorkbook* FWorkbook { nullptr };
    TExcelWorksheet* FWorksheet { nullptr };
    std::optional<TExcelRange> FCurrentRange;
    bool FOpened { false };
};
