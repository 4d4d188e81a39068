/*
 * Keeps workbooks in memory behind an interface shaped like Excel's automation objects. An
 * application holds workbooks, a workbook holds one sheet, and the sheet hands out ranges, which
 * are lists of rectangular areas with 1-based corners. A range's setters write through to the
 * sheet: cell properties go to cells created on first use, while row heights, column widths,
 * merges and page breaks are kept beside them. FindCell reads a cell back as a copy, with stored
 * name numbers turned into text.
 */
#include "platform/automation/excel_application.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/gdi/bitmap.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <charconv>

namespace {

// Cells one call may touch: far more than any export sets at once, and few
// enough that a whole-sheet range given by mistake fails instead of
// filling the memory.
constexpr int64_t MaxCellsTouched = int64_t { 1 } << 22;

// Bits count from EdgeLeft, so that item gives 1 and the next one 2. An item below EdgeLeft would
// make the shift count negative, which SetLineStyle rules out first.
constexpr unsigned BorderBit(int item) { return 1u << (item - xl::EdgeLeft); }

// A value as the application keeps it: see the header.
bool IsFileNumber(const std::string& text)
{
    // Accepts "-12.5", ".5" and "5."; refuses "", "-", "+3", "1,5" and "1e5". The digits flag is
    // what refuses a lone sign or dot.
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digits = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

template<class F>
void ForEachCell(const std::vector<TExcelArea>& areas, F f)
{
    // Cells are counted before the first one is touched, so a call that goes over the limit sets
    // nothing. The limit is 4194304 cells: 16384 rows by 256 columns just pass. Areas that overlap
    // are counted, and visited, more than once.
    int64_t count = 0;
    for (const TExcelArea& a : areas)
        count += int64_t { a.Row2 - a.Row1 + 1 } * (a.Col2 - a.Col1 + 1);
    if (count > MaxCellsTouched)
        throw Exception("A range of " + std::to_string(count) + " cells is too large to set cell by cell");
    for (const TExcelArea& a : areas)
        for (int r = a.Row1; r <= a.Row2; ++r)
            for (int c = a.Col1; c <= a.Col2; ++c)
                f(r, c);
}

TExcelArea WholeSheet() { return { 1, 1, ExcelMaxRows, ExcelMaxColumns }; }

bool IsWholeSheet(const std::vector<TExcelArea>& areas)
{
    return areas.size() == 1 && areas[0].Row1 == 1 && areas[0].Col1 == 1 && areas[0].Row2 == ExcelMaxRows
        && areas[0].Col2 == ExcelMaxColumns;
}

}

std::string ExcelCellName(int row, int col)
{
    std::string letters;
    // Column letters have no zero digit, hence n - 1 at each step: 28 gives B, then (28 - 1) / 26
    // = 1 gives A, so the name is AB, while 26 ends at once with Z.
    for (int n = col; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row);
}

bool ParseExcelCell(const std::string& name, int& row, int& col)
{
    size_t i = 0;
    col = 0;
    for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i) {
        // AB gives 1 * 26 + 2 = 28. The limit is tested after each letter, so a long run of
        // letters stops before col can overflow.
        col = col * 26 + (name[i] - 'A' + 1);
        if (col > ExcelMaxColumns)
            return false;
    }
    if (i == 0 || i == name.size())
        return false;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data() + i, end, row);
    // The whole rest must be a number, so "A1x" fails, and the lower bound refuses "A-5", which
    // from_chars reads as -5. The outputs may have changed even when the result is false.
    return ec == std::errc() && ptr == end && row >= 1 && row <= ExcelMaxRows;
}

TExcelStyle& TExcelStyles::Add(const std::string& name)
{
    auto& style = FStyles[name];
    if (!style) {
        style = std::make_unique<TExcelStyle>();
        style->Name = name;
    }
    return *style;
}

const TExcelStyle* TExcelStyles::Find(const std::string& name) const
{
    auto it = FStyles.find(name);
    return it == FStyles.end() ? nullptr : it->second.get();
}

TExcelBorder::TExcelBorder(TExcelWorksheet& sheet, std::vector<TExcelArea> areas, int item)
    : FSheet(sheet)
    , FAreas(std::move(areas))
    , FItem(item)
{
}

void TExcelBorder::SetLineStyle(int style)
{
    if (FItem < xl::EdgeLeft || FItem > xl::EdgeRight)
        throw Exception("Borders has no item " + std::to_string(FItem));
    // A border item of a range lies on the range's own edge only.
    for (const TExcelArea& a : FAreas)
        ForEachCell({ a }, [&](int r, int c) {
            // For B2:D4, EdgeLeft picks B2, B3 and B4; the other cells return before Cell is
            // called, so none is created for them.
            const bool edge = (FItem == xl::EdgeLeft && c == a.Col1) || (FItem == xl::EdgeRight && c == a.Col2)
                || (FItem == xl::EdgeTop && r == a.Row1) || (FItem == xl::EdgeBottom && r == a.Row2);
            if (!edge)
                return;
            TExcelStoredCell& cell = FSheet.Cell(r, c);
            if (style == xl::Continuous)
                cell.Borders |= BorderBit(FItem);
            else
                cell.Borders &= static_cast<uint8_t>(~BorderBit(FItem));
        });
}

TExcelBorders::TExcelBorders(TExcelWorksheet& sheet, std::vector<TExcelArea> areas)
    : FSheet(sheet)
    , FAreas(std::move(areas))
{
}

TExcelRange::TExcelRange(TExcelWorksheet& sheet, std::vector<TExcelArea> areas)
    : FSheet(sheet)
    , FAreas(std::move(areas))
{
}

TExcelRange TExcelRange::Rows(int row) const
{
    const TExcelArea& a = FAreas.front();
    // Rows count from the top of the first area and may go past its bottom: Rows(2) of B3:D4 is
    // B4:D4, and Rows(10) is B12:D12.
    const int r = a.Row1 + row - 1;
    if (row < 1 || r > ExcelMaxRows)
        throw Exception("Rows has no row " + std::to_string(row));
    return TExcelRange(FSheet, { { r, a.Col1, r, a.Col2 } });
}

void TExcelRange::SetStyle(const std::string& name)
{
    // The style must have been added to the workbook before. The check precedes the numbering, so
    // an unknown name leaves no entry in the sheet's names.
    if (!FSheet.Workbook().Styles().Find(name))
        throw Exception("No style is named " + name);
    const uint32_t number = FSheet.NameNumber(name);
    ForEachCell(FAreas, [&](int r, int c) { FSheet.Cell(r, c).Style = number; });
}

void TExcelRange::SetMergeCells(bool merge)
{
    for (const TExcelArea& a : FAreas) {
        auto& merges = FSheet.Merges();
        const auto overlaps = [&](const TExcelArea& m) {
            return m.Row1 <= a.Row2 && a.Row1 <= m.Row2 && m.Col1 <= a.Col2 && a.Col1 <= m.Col2;
        };
        // A new merge takes the place of those it overlaps, as the
        // application does.
        merges.erase(std::remove_if(merges.begin(), merges.end(), overlaps), merges.end());
        // A single cell is no merge. With merge false nothing is added, and unmerging one cell
        // removes the whole merge it lies in.
        if (merge && (a.Row1 != a.Row2 || a.Col1 != a.Col2))
            merges.push_back(a);
    }
}

void TExcelRange::SetNumberFormat(const std::string& format)
{
    const uint32_t number = FSheet.NameNumber(format);
    ForEachCell(FAreas, [&](int r, int c) { FSheet.Cell(r, c).NumberFormat = number; });
}

void TExcelRange::SetRowHeight(double points)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(points >= 0 && points <= ExcelMaxRowHeight))
        throw Exception("A row cannot be " + FloatToStr(points) + " points high");
    for (const TExcelArea& a : FAreas)
        for (int r = a.Row1; r <= a.Row2; ++r)
            FSheet.RowHeights()[r] = points;
}

void TExcelRange::SetColumnWidth(double characters)
{
    if (!(characters >= 0 && characters <= ExcelMaxColumnWidth))
        throw Exception("A column cannot be " + FloatToStr(characters) + " characters wide");
    for (const TExcelArea& a : FAreas)
        for (int c = a.Col1; c <= a.Col2; ++c)
            FSheet.ColumnWidths()[c] = characters;
}

void TExcelRange::SetPageBreak(int kind)
{
    for (const TExcelArea& a : FAreas) {
        // Just the first row of an area counts: a break set on A5:C9 is kept as row 5.
        if (kind == xl::PageBreakManual)
            FSheet.PageBreaks().insert(a.Row1);
        else
            FSheet.PageBreaks().erase(a.Row1);
    }
}

void TExcelRange::SetWrapText(bool wrap)
{
    // The whole sheet gets one flag, as setting it cell by cell would exceed the limit of
    // ForEachCell.
    if (IsWholeSheet(FAreas)) {
        FSheet.SetWrapAll(wrap);
        return;
    }
    ForEachCell(FAreas, [&](int r, int c) { FSheet.Cell(r, c).WrapText = wrap; });
}

void TExcelRange::SetValue(const TExcelArray& values)
{
    const TExcelArea& a = FAreas.front();
    // The smaller size wins: values beyond the first area are dropped, and cells beyond the array
    // keep what they have.
    const int rows = std::min(values.Rows, a.Row2 - a.Row1 + 1);
    const int cols = std::min(values.Cols, a.Col2 - a.Col1 + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // The items lie row by row, and the step is the array's own width even when fewer
            // columns are used: with 5 columns, the second row starts at item 5.
            const std::string& value = values.Items[static_cast<size_t>(r) * values.Cols + c];
            // An empty value creates no cell; over a stored cell it clears the content but leaves
            // style, borders and number format.
            if (value.empty() && !FSheet.FindStoredCell(a.Row1 + r, a.Col1 + c))
                continue;
            TExcelStoredCell& cell = FSheet.Cell(a.Row1 + r, a.Col1 + c);
            // Swapping with a fresh string releases the old text's memory, which clear() would
            // normally keep.
            std::string().swap(cell.Text);
            cell.HasText = false;
            cell.HasNumber = false;
            cell.Number = 0;
            if (value.empty())
                continue;
            // A leading apostrophe forces text: "'007" is kept as 007, while "007" becomes the
            // number 7.
            if (value[0] == '\'') {
                cell.Text = value.substr(1);
                cell.HasText = true;
            } else if (IsFileNumber(value)) {
                std::from_chars(value.data(), value.data() + value.size(), cell.Number);
                cell.HasNumber = true;
            } else {
                cell.Text = value;
                cell.HasText = true;
            }
        }
    }
}

void TExcelRange::PasteSpecial(TBitmap& bitmap)
{
    int depth = 0;
    QImage* image = bitmap.PaintDevice(depth);
    if (!image || image->isNull())
        throw Exception("There is no picture to paste");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG"))
        throw Exception("The picture cannot be pasted");
    // The picture is an encoded copy anchored at the first cell. A point is 1/72 inch, so a pixel
    // at 96 per inch is 0.75 point: 200 pixels make 150.
    TExcelPicture picture;
    picture.Png = buffer.data().toStdString();
    picture.PixelWidth = image->width();
    picture.PixelHeight = image->height();
    picture.Row = FAreas.front().Row1;
    picture.Col = FAreas.front().Col1;
    // Pasted at 96 pixels per inch.
    picture.Width = picture.PixelWidth * 0.75;
    picture.Height = picture.PixelHeight * 0.75;
    FSheet.PictureList().push_back(std::move(picture));
}

void TExcelRange::Select() { FSheet.SetSelection(FAreas.front()); }

TExcelWorksheet::TExcelWorksheet(TExcelWorkbook& workbook)
    : FWorkbook(workbook)
{
}

TExcelRange TExcelWorksheet::Range(const std::string& address)
{
    std::vector<TExcelArea> areas;
    size_t start = 0;
    // The <= lets an empty last part through to the parser, so an empty address or a trailing
    // comma throws instead of being skipped.
    while (start <= address.size()) {
        const size_t end = address.find_first_of(",;", start);
        const std::string part = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = part.find(':');
        TExcelArea area;
        int r2 = 0, c2 = 0;
        if (!ParseExcelCell(part.substr(0, colon), area.Row1, area.Col1)
            || (colon != std::string::npos && !ParseExcelCell(part.substr(colon + 1), r2, c2)))
            throw Exception("No range is named \"" + address + "\"");
        area.Row2 = colon == std::string::npos ? area.Row1 : r2;
        area.Col2 = colon == std::string::npos ? area.Col1 : c2;
        // Corners may come in any order: "C5:A2" becomes A2:C5. The loops over areas need Row1 <=
        // Row2 and Col1 <= Col2.
        if (area.Row2 < area.Row1)
            std::swap(area.Row1, area.Row2);
        if (area.Col2 < area.Col1)
            std::swap(area.Col1, area.Col2);
        areas.push_back(area);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return TExcelRange(*this, std::move(areas));
}

TExcelRange TExcelWorksheet::Range(const std::string& first, const std::string& last)
{
    return Range(first + ":" + last);
}

TExcelRange TExcelWorksheet::Cells() { return TExcelRange(*this, { WholeSheet() }); }

TExcelRange TExcelWorksheet::Rows(int row)
{
    if (row < 1 || row > ExcelMaxRows)
        throw Exception("Rows has no row " + std::to_string(row));
    return TExcelRange(*this, { { row, 1, row, ExcelMaxColumns } });
}

TExcelRange TExcelWorksheet::Columns(int col)
{
    if (col < 1 || col > ExcelMaxColumns)
        throw Exception("Columns has no column " + std::to_string(col));
    return TExcelRange(*this, { { 1, col, ExcelMaxRows, col } });
}

TExcelPicture& TExcelWorksheet::Pictures(int index)
{
    if (index < 1 || index > static_cast<int>(FPictures.size()))
        throw Exception("Pictures has no picture " + std::to_string(index));
    return FPictures[static_cast<size_t>(index - 1)];
}

namespace {

template<class Row>
auto CellInRow(Row& cells, int col)
{
    // Needs the row's cells in ascending order of Col, which Cell keeps by inserting at the place
    // found here.
    return std::lower_bound(
        cells.begin(), cells.end(), col, [](const TExcelStoredCell& cell, int c) { return cell.Col < c; });
}

}

// Finds the cell or creates an empty one. The reference holds until the next new cell in the same
// row, whose insertion may move the others.
TExcelStoredCell& TExcelWorksheet::Cell(int row, int col)
{
    TCellRow& cells = FCellRows[row];
    auto it = CellInRow(cells, col);
    if (it != cells.end() && it->Col == col)
        return *it;
    // Rows grow by a quarter, not twice over: most rows of a sheet are
    // filled once and kept whole until the workbook is written.
    if (cells.size() == cells.capacity()) {
        // reserve invalidates the iterator, so the place is kept as an index. The added 1 lets an
        // empty row grow: 0 cells reserve 1, and 8 reserve 11.
        const size_t at = static_cast<size_t>(it - cells.begin());
        cells.reserve(cells.size() + cells.size() / 4 + 1);
        it = cells.begin() + static_cast<std::ptrdiff_t>(at);
    }
    TExcelStoredCell cell;
    cell.Col = col;
    ++FCellCount;
    return *cells.insert(it, std::move(cell));
}

const TExcelStoredCell* TExcelWorksheet::FindStoredCell(int row, int col) const
{
    const auto found = FCellRows.find(row);
    if (found == FCellRows.end())
        return nullptr;
    const auto it = CellInRow(found->second, col);
    return it != found->second.end() && it->Col == col ? &*it : nullptr;
}

std::optional<TExcelCell> TExcelWorksheet::FindCell(int row, int col) const
{
    const TExcelStoredCell* stored = FindStoredCell(row, col);
    if (!stored)
        return std::nullopt;
    TExcelCell cell;
    // Text and number are handed over when their flags are set, so an emptied cell is still found,
    // with its style but without a value.
    if (stored->HasText)
        cell.Text = stored->Text;
    if (stored->HasNumber)
        cell.Number = stored->Number;
    cell.Style = NameOf(stored->Style);
    cell.Borders = stored->Borders;
    cell.NumberFormat = NameOf(stored->NumberFormat);
    cell.WrapText = stored->WrapText;
    return cell;
}

uint32_t TExcelWorksheet::NameNumber(const std::string& name)
{
    // 0 is kept for the empty name. Style names and number formats share the table, and a new name
    // is numbered with the position it is about to take in FNames, so number and index agree.
    if (name.empty())
        return 0;
    const auto [it, added] = FNameNumbers.try_emplace(name, static_cast<uint32_t>(FNames.size()));
    if (added)
        FNames.push_back(name);
    return it->second;
}

const std::string& TExcelWorksheet::NameOf(uint32_t number) const
{
    // An unknown number falls back to entry 0, so FNames must hold at least that entry.
    return number < FNames.size() ? FNames[number] : FNames.front();
}

TExcelWorkbook::TExcelWorkbook()
    : FSheet(std::make_unique<TExcelWorksheet>(*this))
{
}

TExcelWorkbook::~TExcelWorkbook() = default;

TExcelWorksheet& TExcelWorkbook::Worksheets(int index)
{
    if (index != 1)
        throw Exception("Worksheets has no sheet " + std::to_string(index));
    return *FSheet;
}

TExcelWorkbook& TExcelWorkbooks::Add()
{
    // Each workbook has its own allocation, so references handed out earlier stay valid when
    // FBooks grows.
    FBooks.push_back(std::make_unique<TExcelWorkbook>());
    return *FBooks.back();
}

TExcelApplication::TExcelApplication() = default;

TExcelApplication::~TExcelApplication() = default;

TExcelWorkbook& TExcelApplication::ActiveWorkbook()
{
    TExcelWorkbook* book = FWorkbooks.Last();
    if (!book)
        throw Exception("No workbook is open");
    return *book;
}
