/*
 * Drives a spreadsheet application through its automation objects to size, merge, frame and format
 * the cells of one new sheet. OpenExcel comes first: it fills the application, workbook and sheet
 * that the other calls test, and without them those calls do nothing. Cells are then reached in
 * two ways: SetRange keeps a block in FCurrentRange for the calls that follow it, while the list
 * methods join many addresses into long ones to cut the number of calls. Refusals are mostly
 * dropped in Swallow, so the export carries on.
 */
#include "report/output/export/vez_excel.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <cmath>

namespace {

// 255, the first column a range may not reach; the last one it may is 254.
constexpr int ColumnLimit = TvezExcel::LastColumn + 1;
// Addresses longer than this are refused by the application.
constexpr size_t MaxAddressLength = 255;
// An exclusive bound, shared by SetColSize and PrintedColumnWidth so that both treat the same
// widths as refused.
constexpr double MaxColumnWidth = 256;

}

TvezExcel::TvezExcel() = default;

TvezExcel::~TvezExcel() = default;

// Runs the call at once, so lambdas may capture locals by reference. A throw also skips the rest
// of that lambda, which is why steps that should fail separately need a Swallow of their own.
// Exceptions not derived from Exception pass through.
void TvezExcel::Swallow(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception&) {
        // The application refused this one call; the export goes on.
    }
}

void TvezExcel::OpenExcel()
{
    Swallow([this] {
        FExcelApp = std::make_unique<TExcelApplication>();
        FExcelApp->SetScreenUpdating(false);
        // With alerts on, the application could stop at a prompt and wait for an answer.
        FExcelApp->SetDisplayAlerts(false);
        FWorkbook = &FExcelApp->Workbooks().Add();
        FWorksheet = &FWorkbook->Worksheets(1);
        // Set last, so a failure in an earlier step leaves it false.
        FOpened = true;
    });
}

void TvezExcel::SetVisible(bool visible)
{
    if (FOpened)
        FExcelApp->SetVisible(visible);
}

// Tests the application and not FOpened, so one that started but got no workbook is still told to
// quit.
void TvezExcel::Quit()
{
    if (FExcelApp)
        FExcelApp->Quit();
}

// Takes n from 1 to 702, "ZZ". 64 is the code before 'A', so 28 gives 1 and remainder 2, "AB". A
// multiple of 26 has no remainder to name a letter, so it ends in 'Z' and borrows one from the
// first letter: 52 gives 63 + 2 = 'A', then 'Z'.
std::string TvezExcel::Pos2Str(int n)
{
    if (n < 27)
        return std::string(1, static_cast<char>(64 + n));
    const bool multiple = n % 26 == 0;
    std::string result(1, static_cast<char>((multiple ? 63 : 64) + n / 26));
    result += multiple ? 'Z' : static_cast<char>(64 + n % 26);
    return result;
}

std::string TvezExcel::IntToCoord(int col, int row) { return Pos2Str(col) + std::to_string(row); }

// A width out of range is ignored and the column keeps the one it has. Column 255 is still
// accepted here, though ranges end at 254.
void TvezExcel::SetColSize(int col, double width)
{
    if (FWorksheet && width > 0 && width < MaxColumnWidth && col < ColumnLimit + 1)
        Swallow([&] { FWorksheet->Columns(col).SetColumnWidth(width); });
}

void TvezExcel::SetRowSize(int row, double height)
{
    // Too great a height is cut to the limit, where a width too great is refused.
    if (FWorksheet && height > 0)
        Swallow([&] { FWorksheet->Rows(row).SetRowHeight(std::min(height, ExcelMaxRowHeight)); });
}

// Columns and rows count from 1: column 2, row 3, 3 columns and 2 rows select B3:D4.
void TvezExcel::SetRange(int col, int row, int cols, int rows)
{
    col = std::min(col, ColumnLimit);
    // Column 250 with 10 columns is cut to 5, so 250 to 254; a start at 255 or beyond is left with
    // none.
    if (col + cols > ColumnLimit)
        cols = ColumnLimit - col;
    // Dropped before the checks, so a block clipped away or refused cannot leave the previous one
    // selected.
    FCurrentRange.reset();
    if (!FWorksheet || cols <= 0 || rows <= 0)
        return;
    Swallow([&] { FCurrentRange.emplace(FWorksheet->Range(IntToCoord(col, row), IntToCoord(col + cols - 1, row + rows - 1))); });
}

void TvezExcel::MergeCells()
{
    if (FCurrentRange)
        Swallow([this] { FCurrentRange->SetMergeCells(true); });
}

void TvezExcel::Frame(TExcelRange range, TvezFrameTypes sides)
{
    const std::pair<TvezFrameTypes, int> items[] = {
        { ftLeft, xl::EdgeLeft }, { ftRight, xl::EdgeRight }, { ftTop, xl::EdgeTop }, { ftBottom, xl::EdgeBottom } };
    for (const auto& entry : items) {
        const int item = entry.second;
        // One Swallow a side, so a refused edge does not cost the others.
        if (sides & entry.first)
            Swallow([&] { range.Cells().Borders().Item(item).SetLineStyle(xl::Continuous); });
    }
}

void TvezExcel::SetCellFrame(TvezFrameTypes sides)
{
    if (FCurrentRange)
        Frame(*FCurrentRange, sides);
}

void TvezExcel::SetPageMargin(double left, double right, double top, double bottom, TPrinterOrientation orientation)
{
    if (!FOpened)
        return;
    // The five settings share one Swallow: after a refusal the remaining ones are skipped.
    Swallow([&] {
        TExcelPageSetup& setup = FExcelApp->ActiveSheet().PageSetup();
        setup.LeftMargin = left;
        setup.RightMargin = right;
        setup.TopMargin = top;
        setup.BottomMargin = bottom;
        setup.Orientation = orientation == poLandscape ? xl::Landscape : xl::Portrait;
    });
}

void TvezExcel::SetPaperSize(int paper)
{
    if (FOpened)
        Swallow([&] { FExcelApp->ActiveSheet().PageSetup().PaperSize = paper; });
}

void TvezExcel::SetPrintTitleRows(int first, int last)
{
    if (FOpened && first >= 1 && last >= first)
        Swallow([&] {
            // Rows 1 to 3 are written "$1:$3".
            FExcelApp->ActiveSheet().PageSetup().PrintTitleRows
                = "$" + std::to_string(first) + ":$" + std::to_string(last);
        });
}

void TvezExcel::SetFitToPages(int wide, int tall)
{
    if (FOpened)
        Swallow([&] {
            TExcelPageSetup& setup = FExcelApp->ActiveSheet().PageSetup();
            setup.FitToPagesWide = wide;
            setup.FitToPagesTall = tall;
        });
}

void TvezExcel::SetPrintScale(int percent)
{
    if (FOpened)
        Swallow([&] { FExcelApp->ActiveSheet().PageSetup().Scale = percent; });
}

double TvezExcel::PrintedColumnWidth(double width)
{
    // The file holds a width in the default font's digits with 5 pixels of
    // padding, the digit taken as 7 pixels (12 pixels a character below one
    // character; 64 pixels for a column left at the default). Programs
    // print that many digits of their own: Excel's 7 pixels (5.25 points),
    // LibreOffice's unrounded digit of the 11-point font, about 5.575
    // points. The wider one is taken, so the columns fit in either.
    constexpr double DigitPixels = 7;
    constexpr double PaddingPixels = 5;
    constexpr double NarrowPixels = 12;
    constexpr double DefaultPixels = 64;
    constexpr double WidestDigitPoints = 5.575;
    // Kept for a width of 0 or less, or of 256 and more, which SetColSize refuses too.
    double pixels = DefaultPixels;
    if (width > 0 && width < MaxColumnWidth)
        pixels = width < 1 ? std::floor(width * NarrowPixels + 0.5) : std::floor(width * DigitPixels + 0.5) + PaddingPixels;
    // Pixels become digits, then points: width 10 is 70 + 5 = 75 pixels, 75 / 7 = 10.71 digits,
    // about 59.7 points.
    return pixels / DigitPixels * WidestDigitPoints;
}

void TvezExcel::ApplyStyle(const std::string& address, int n)
{
    // Styles are found by name, 7 as "S7", so the workbook must already have them.
    if (FWorksheet && !address.empty())
        Swallow([&] { FWorksheet->Range(address).SetStyle("S" + std::to_string(n)); });
}

void TvezExcel::ApplyFrame(const std::string& address, TvezFrameTypes sides)
{
    if (!FWorksheet || sides == 0 || address.empty())
        return;
    Swallow([&] { Frame(FWorksheet->Range(address), sides); });
}

void TvezExcel::ApplyFormat(const std::string& address, const std::string& format)
{
    if (FWorksheet && !address.empty() && !format.empty())
        Swallow([&] { FWorksheet->Range(address).SetNumberFormat(format); });
}

namespace {

// Walks the entries, joining neighbours of one key into addresses of at
// most MaxAddressLength characters, and hands each finished address with
// its group's first entry to apply. False when the progress window was
// cancelled.
template<class Key, class Apply>
bool Grouped(const std::vector<TvezExcelEntry>& list, TvezCustomProgress* progress, Key key, Apply apply)
{
    const std::string& separator = FormatSettings().ListSeparator;
    std::string address;
    const TvezExcelEntry* first = nullptr;
    for (const TvezExcelEntry& entry : list) {
        // Cancelling drops the address being gathered; groups already applied stay.
        if (progress && progress->GetTerminated())
            return false;
        // Only neighbours are compared, so a list not ordered by key costs more calls but gives
        // the same groups of values. The separator counts towards the limit.
        if (first && key(*first) == key(entry) && address.size() + separator.size() + entry.Address.size()
                <= MaxAddressLength) {
            address += separator + entry.Address;
            continue;
        }
        // Reached on a new key or a full address; in the second case the next group has the same
        // key.
        if (first)
            apply(address, *first);
        first = &entry;
        address = entry.Address;
    }
    // The last group has no entry after it to set it off.
    if (first)
        apply(address, *first);
    return true;
}

}

bool TvezExcel::ApplyStyles(const std::vector<TvezExcelEntry>& list, TvezExcelApplyKind kind,
    TvezCustomProgress* progress)
{
    // The kinds are numbered from 1 in the message, so akMerge shows 3.
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressStyles") + " - " + std::to_string(static_cast<int>(kind) + 1));
    return Grouped(list, progress, [](const TvezExcelEntry& e) { return e.Value; },
        [&](const std::string& address, const TvezExcelEntry& e) {
            switch (kind) {
            case TvezExcelApplyKind::akStyle:
                ApplyStyle(address, e.Value);
                break;
            case TvezExcelApplyKind::akFrame:
                ApplyFrame(address, static_cast<TvezFrameTypes>(e.Value));
                break;
            case TvezExcelApplyKind::akMerge:
                if (FWorksheet)
                    Swallow([&] { FWorksheet->Range(address).SetMergeCells(true); });
                break;
            }
        });
}

bool TvezExcel::ApplyFormats(const std::vector<TvezExcelEntry>& list, TvezCustomProgress* progress)
{
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressFormats"));
    return Grouped(list, progress, [](const TvezExcelEntry& e) { return e.Format; },
        [&](const std::string& address, const TvezExcelEntry& e) { ApplyFormat(address, e.Format); });
}

void TvezExcel::SetRowsSize(const std::vector<TvezExcelEntry>& runs, const std::vector<double>& heights,
    TvezCustomProgress* progress, int rowCount, int defaultIndex)
{
    // The default index is checked here since it is used on heights directly.
    if (runs.empty() || !FWorksheet || defaultIndex < 0 || defaultIndex >= static_cast<int>(heights.size()))
        return;
    // The default goes first because it covers the whole block and would overwrite the heights set
    // below.
    if (rowCount > 0)
        Swallow([&] {
            FWorksheet->Range("A1:A" + std::to_string(rowCount)).SetRowHeight(heights[static_cast<size_t>(defaultIndex)]);
        });
    std::vector<TvezExcelEntry> others;
    for (const TvezExcelEntry& run : runs)
        if (run.Value != defaultIndex)
            others.push_back({ run.Address, run.Value, {} });
    // The runs are joined with ";" whatever the list separator, as the
    // rows' addresses always were.
    std::string address;
    // No run has this index, so the first one starts a group and the apply before it does nothing.
    int current = -1;
    const auto apply = [&] {
        if (!address.empty() && current >= 0)
            Swallow([&] { FWorksheet->Range(address).SetRowHeight(heights[static_cast<size_t>(current)]); });
    };
    for (const TvezExcelEntry& run : others) {
        if (progress && progress->GetTerminated())
            return;
        if (run.Value == current && address.size() + 1 + run.Address.size() <= MaxAddressLength) {
            address += ";" + run.Address;
            continue;
        }
        apply();
        current = run.Value;
        address = run.Address;
    }
    apply();
}
