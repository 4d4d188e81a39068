#include "platform/automation/excel_application.h"

#include "platform/core/exception.h"
#include "platform/core/file_io.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <tuple>
#include <unistd.h>

// The workbook is written by libxlsxwriter into a scratch file, which is
// then put in place through the atomic writer: the target keeps what it
// held until the new workbook is complete.

namespace {

// Most manual row breaks a sheet holds.
constexpr size_t MaxPageBreaks = 1023;
// Cells written between two questions whether the user cancelled.
constexpr int CellsPerCancelCheck = 1024;

// Thrown out of the writing when the user cancels it.
struct TSaveCancelled { };

// "$3:$4" as the first and last row (from 1); false for anything else.
bool ParseTitleRows(const std::string& rows, int& first, int& last)
{
    if (rows.size() < 5 || rows[0] != '$')
        return false;
    const size_t colon = rows.find(':');
    if (colon == std::string::npos || colon + 2 >= rows.size() || rows[colon + 1] != '$')
        return false;
    const auto number = [](const std::string& text, int& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= ExcelMaxRows;
    };
    return number(rows.substr(1, colon - 1), first) && number(rows.substr(colon + 2), last) && first <= last;
}
// Points to inches, for the margins.
constexpr double PointsPerInch = 72;

// The writer formats every number of the workbook with the C library, whose
// decimal point follows the system's locale: under one with a decimal comma
// it would write "1,5" into the XML, which no reader takes. While it lives,
// the calling thread formats numbers as the C locale does.
class TCNumericLocale final {
public:
    TCNumericLocale()
    {
        // A copy of the thread's locale with the C numbers, its texts'
        // encoding kept; when it cannot be made, nothing changes.
        const locale_t copy = duplocale(uselocale(static_cast<locale_t>(0)));
        if (copy == static_cast<locale_t>(0))
            return;
        FLocale = newlocale(LC_NUMERIC_MASK, "C", copy);
        if (FLocale == static_cast<locale_t>(0)) {
            freelocale(copy);
            return;
        }
        FPrevious = uselocale(FLocale);
    }
    ~TCNumericLocale()
    {
        if (FLocale == static_cast<locale_t>(0))
            return;
        uselocale(FPrevious);
        freelocale(FLocale);
    }
    TCNumericLocale(const TCNumericLocale&) = delete;
    TCNumericLocale& operator=(const TCNumericLocale&) = delete;

private:
    locale_t FLocale { static_cast<locale_t>(0) };
    locale_t FPrevious { static_cast<locale_t>(0) };
};

// "Color" values keep red in the low byte; the writer wants 0xRRGGBB.
lxw_color_t Rgb(int32_t color)
{
    const uint32_t c = static_cast<uint32_t>(color);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint8_t HorizontalAlign(int align)
{
    switch (align) {
    case xl::Left:
        return LXW_ALIGN_LEFT;
    case xl::Right:
        return LXW_ALIGN_RIGHT;
    case xl::Center:
        return LXW_ALIGN_CENTER;
    case xl::Justify:
        return LXW_ALIGN_JUSTIFY;
    default:
        return LXW_ALIGN_NONE;
    }
}

uint8_t VerticalAlign(int align)
{
    switch (align) {
    case xl::Top:
        return LXW_ALIGN_VERTICAL_TOP;
    case xl::Center:
        return LXW_ALIGN_VERTICAL_CENTER;
    default:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    }
}

// One writer format per distinct look of a cell.
class TFormats final {
public:
    TFormats(lxw_workbook* book, const TExcelStyles& styles, const TExcelWorksheet& sheet)
        : FBook(book)
        , FStyles(styles)
        , FSheet(sheet)
        , FWrapAll(sheet.GetWrapAll())
    {
    }

    lxw_format* For(const TExcelStoredCell& cell)
    {
        const bool wrap = FWrapAll || cell.WrapText;
        if (cell.Style == 0 && cell.Borders == 0 && cell.NumberFormat == 0 && !wrap)
            return nullptr;
        lxw_format*& format = FFormats[{ cell.Style, cell.Borders, cell.NumberFormat, wrap }];
        if (!format)
            format = Make(cell, wrap);
        return format;
    }

private:
    lxw_format* Make(const TExcelStoredCell& cell, bool wrap)
    {
        lxw_format* f = workbook_add_format(FBook);
        if (const TExcelStyle* style = FStyles.Find(FSheet.NameOf(cell.Style))) {
            format_set_font_name(f, style->Font.Name.c_str());
            if (style->Font.Size > 0)
                format_set_font_size(f, style->Font.Size);
            format_set_font_color(f, Rgb(style->Font.Color));
            if (style->Font.Bold)
                format_set_bold(f);
            if (style->Font.Italic)
                format_set_italic(f);
            if (style->Font.Underline)
                format_set_underline(f, LXW_UNDERLINE_SINGLE);
            if (style->Interior.Color) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, Rgb(*style->Interior.Color));
            }
            if (style->Orientation != 0)
                format_set_rotation(f, static_cast<int16_t>(style->Orientation));
            if (const uint8_t h = HorizontalAlign(style->HorizontalAlignment); h != LXW_ALIGN_NONE)
                format_set_align(f, h);
            format_set_align(f, VerticalAlign(style->VerticalAlignment));
        }
        const auto border = [&](int item) { return (cell.Borders >> (item - xl::EdgeLeft)) & 1u; };
        if (border(xl::EdgeLeft))
            format_set_left(f, LXW_BORDER_THIN);
        if (border(xl::EdgeTop))
            format_set_top(f, LXW_BORDER_THIN);
        if (border(xl::EdgeBottom))
            format_set_bottom(f, LXW_BORDER_THIN);
        if (border(xl::EdgeRight))
            format_set_right(f, LXW_BORDER_THIN);
        if (cell.NumberFormat != 0)
            format_set_num_format(f, FSheet.NameOf(cell.NumberFormat).c_str());
        if (wrap)
            format_set_text_wrap(f);
        return f;
    }

    lxw_workbook* FBook;
    const TExcelStyles& FStyles;
    const TExcelWorksheet& FSheet;
    bool FWrapAll;
    std::map<std::tuple<uint32_t, uint8_t, uint32_t, bool>, lxw_format*> FFormats;
};

void Check(lxw_error error, const std::string& what)
{
    if (error != LXW_NO_ERROR)
        throw Exception(what + ": " + lxw_strerror(error));
}

void WriteCell(lxw_worksheet* sheet, int row, int col, const TExcelStoredCell& cell, lxw_format* format)
{
    const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
    const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
    const std::string where = "cell " + ExcelCellName(row, col);
    if (cell.HasNumber)
        Check(worksheet_write_number(sheet, r, c, cell.Number, format), where);
    else if (cell.HasText)
        Check(worksheet_write_string(sheet, r, c, cell.Text.c_str(), format), where);
    else if (format)
        Check(worksheet_write_blank(sheet, r, c, format), where);
}

// A merged block and the look its cells take.
struct TMergedBlock {
    TExcelArea Area;
    lxw_format* Format;
};

// What one cell of a row is written as: its own content, or for a cell of a
// merged block that has none, a blank in the block's look.
struct TRowCell {
    int Col;
    const TExcelStoredCell* Cell;
    lxw_format* Format;
};

// Whether WriteCell writes anything for the cell.
bool Writes(const TExcelStoredCell& cell, lxw_format* format)
{
    return cell.HasNumber || (cell.HasText && !cell.Text.empty()) || format;
}

// The rows go to the writer in order, each whole before the next: the
// writer keeps only the row being written and sends the others to its
// scratch file, so a sheet of any length costs the memory of one row. A
// row's height comes first, then the blocks merged down to it, then its
// cells. The writer takes a merged block only on a row it still holds, so
// each is declared on its last row, and the cells of its earlier rows are
// written here as the block makes them: a blank in the look of its first
// cell wherever the sheet holds nothing else.
void WriteRows(lxw_worksheet* ws, TExcelWorksheet& sheet, TFormats& formats, const std::function<bool()>& cancelled)
{
    std::vector<TMergedBlock> merges;
    merges.reserve(sheet.Merges().size());
    const TExcelStoredCell empty;
    for (const TExcelArea& m : sheet.Merges()) {
        const TExcelStoredCell* first = sheet.FindStoredCell(m.Row1, m.Col1);
        merges.push_back({ m, formats.For(first ? *first : empty) });
    }
    std::stable_sort(merges.begin(), merges.end(),
        [](const TMergedBlock& a, const TMergedBlock& b) { return a.Area.Row1 < b.Area.Row1; });

    const auto& cells = sheet.CellRows();
    const auto& heights = sheet.RowHeights();
    auto cellRow = cells.begin();
    auto height = heights.begin();
    size_t nextMerge = 0;
    std::vector<const TMergedBlock*> open;
    std::vector<TRowCell> row;
    int previous = 0;
    int written = 0;
    for (;;) {
        int r = std::numeric_limits<int>::max();
        if (cellRow != cells.end())
            r = std::min(r, cellRow->first);
        if (height != heights.end())
            r = std::min(r, height->first);
        if (nextMerge < merges.size())
            r = std::min(r, merges[nextMerge].Area.Row1);
        if (!open.empty())
            r = std::min(r, previous + 1);
        if (r == std::numeric_limits<int>::max())
            break;
        previous = r;
        while (nextMerge < merges.size() && merges[nextMerge].Area.Row1 <= r)
            open.push_back(&merges[nextMerge++]);

        row.clear();
        for (const TMergedBlock* m : open)
            if (m->Format)
                for (int c = m->Area.Col1; c <= m->Area.Col2; ++c)
                    row.push_back({ c, nullptr, m->Format });
        if (cellRow != cells.end() && cellRow->first == r) {
            for (const TExcelStoredCell& cell : cellRow->second) {
                if (cancelled && ++written % CellsPerCancelCheck == 0 && cancelled())
                    throw TSaveCancelled();
                lxw_format* format = formats.For(cell);
                if (Writes(cell, format))
                    row.push_back({ cell.Col, &cell, format });
            }
            ++cellRow;
        }
        // A cell's own content goes over its block's blank.
        std::stable_sort(row.begin(), row.end(), [](const TRowCell& a, const TRowCell& b) { return a.Col < b.Col; });
        size_t kept = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            if (kept > 0 && row[kept - 1].Col == row[i].Col)
                --kept;
            row[kept++] = row[i];
        }
        row.resize(kept);
        const auto writeRow = [&](size_t count) {
            for (size_t i = 0; i < count; ++i) {
                if (row[i].Cell)
                    WriteCell(ws, r, row[i].Col, *row[i].Cell, row[i].Format);
                else
                    Check(worksheet_write_blank(ws, static_cast<lxw_row_t>(r - 1),
                              static_cast<lxw_col_t>(row[i].Col - 1), row[i].Format),
                        "cell " + ExcelCellName(r, row[i].Col));
            }
        };

        if (height != heights.end() && height->first == r) {
            Check(worksheet_set_row(ws, static_cast<lxw_row_t>(r - 1), height->second, nullptr),
                "row " + std::to_string(r));
            ++height;
        }
        const auto ends = std::partition(open.begin(), open.end(), [r](const TMergedBlock* m) { return m->Area.Row2 != r; });
        if (ends != open.end()) {
            // The row becomes the one the writer holds before the blocks are
            // declared on it; what they put in it is written over below.
            writeRow(std::min<size_t>(1, row.size()));
            for (auto it = ends; it != open.end(); ++it) {
                const TExcelArea& m = (*it)->Area;
                Check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.Row1 - 1), static_cast<lxw_col_t>(m.Col1 - 1),
                          static_cast<lxw_row_t>(m.Row2 - 1), static_cast<lxw_col_t>(m.Col2 - 1), "", (*it)->Format),
                    "merged cells at " + ExcelCellName(m.Row1, m.Col1));
            }
            open.erase(ends, open.end());
        }
        writeRow(row.size());
    }
}

void WriteSheet(lxw_workbook* book, TExcelWorksheet& sheet, const TExcelStyles& styles,
    const std::function<bool()>& cancelled)
{
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    if (!ws)
        throw Exception("The workbook has no room for a sheet");
    const TExcelPageSetup& setup = sheet.PageSetup();
    worksheet_set_margins(ws, setup.LeftMargin / PointsPerInch, setup.RightMargin / PointsPerInch,
        setup.TopMargin / PointsPerInch, setup.BottomMargin / PointsPerInch);
    if (setup.Orientation == xl::Landscape)
        worksheet_set_landscape(ws);
    if (setup.PaperSize > 0 && setup.PaperSize <= UINT8_MAX)
        worksheet_set_paper(ws, static_cast<uint8_t>(setup.PaperSize));
    // The file holds one of the two: a scale, when there is one, rules.
    if (setup.Scale >= ExcelMinPrintScale && setup.Scale <= ExcelMaxPrintScale)
        worksheet_set_print_scale(ws, static_cast<uint16_t>(setup.Scale));
    else if (setup.FitToPagesWide > 0 && setup.FitToPagesWide <= UINT16_MAX && setup.FitToPagesTall >= 0
        && setup.FitToPagesTall <= UINT16_MAX)
        worksheet_fit_to_pages(ws, static_cast<uint16_t>(setup.FitToPagesWide),
            static_cast<uint16_t>(setup.FitToPagesTall));
    if (int first = 0, last = 0; ParseTitleRows(setup.PrintTitleRows, first, last))
        Check(worksheet_repeat_rows(ws, static_cast<lxw_row_t>(first - 1), static_cast<lxw_row_t>(last - 1)),
            "rows repeated on every page");
    for (const auto& [col, width] : sheet.ColumnWidths())
        Check(worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width,
                  nullptr),
            "column " + std::to_string(col));
    std::vector<lxw_row_t> breaks;
    for (int row : sheet.PageBreaks())
        if (row > 1 && breaks.size() < MaxPageBreaks)
            breaks.push_back(static_cast<lxw_row_t>(row - 1));
    breaks.push_back(0);
    if (breaks.size() > 1)
        Check(worksheet_set_h_pagebreaks(ws, breaks.data()), "page breaks");

    TFormats formats(book, styles, sheet);
    WriteRows(ws, sheet, formats, cancelled);
    for (const TExcelPicture& picture : sheet.PictureList()) {
        lxw_image_options options {};
        options.x_offset = static_cast<int32_t>(picture.Left / 0.75);
        options.y_offset = static_cast<int32_t>(picture.Top / 0.75);
        options.x_scale = picture.PixelWidth > 0 ? picture.Width / 0.75 / picture.PixelWidth : 1;
        options.y_scale = picture.PixelHeight > 0 ? picture.Height / 0.75 / picture.PixelHeight : 1;
        Check(worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(picture.Row - 1),
                  static_cast<lxw_col_t>(picture.Col - 1),
                  reinterpret_cast<const unsigned char*>(picture.Png.data()), picture.Png.size(), &options),
            "picture at " + ExcelCellName(picture.Row, picture.Col));
    }
    const TExcelArea& s = sheet.Selection();
    worksheet_set_selection(ws, static_cast<lxw_row_t>(s.Row1 - 1), static_cast<lxw_col_t>(s.Col1 - 1),
        static_cast<lxw_row_t>(s.Row2 - 1), static_cast<lxw_col_t>(s.Col2 - 1));
}

}

bool TExcelWorkbook::SaveAs(const std::string& fileName, int, const std::function<bool()>& cancelled)
{
    const std::string failed = "Не удалось сохранить книгу " + fileName;
    std::string scratch = (std::filesystem::temp_directory_path() / "vezxlsx-XXXXXX").string();
    const int handle = mkstemp(scratch.data());
    if (handle < 0)
        throw Exception(failed + ": " + std::strerror(errno));
    close(handle);
    struct TRemove {
        std::string Path;
        ~TRemove() { unlink(Path.c_str()); }
    } removeScratch { scratch };

    const TCNumericLocale numbers;
    // Constant memory: the rows go to a scratch file as they are written,
    // and texts are written into their cells, not into a shared table.
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(scratch.c_str(), &options);
    if (!book)
        throw Exception(failed + ": запись книги не удалось начать");
    try {
        WriteSheet(book, *FSheet, FStyles, cancelled);
    } catch (const TSaveCancelled&) {
        // What was written goes with the scratch file.
        workbook_close(book);
        return false;
    } catch (const Exception& e) {
        workbook_close(book);
        throw Exception(failed + ": " + e.Message());
    }
    if (cancelled && cancelled()) {
        workbook_close(book);
        return false;
    }
    if (const lxw_error error = workbook_close(book); error != LXW_NO_ERROR)
        throw Exception(failed + ": " + lxw_strerror(error));
    std::string bytes;
    if (!ReadWholeFile(scratch, bytes))
        throw Exception(failed + ": записанную книгу не удалось прочитать");
    try {
        WriteFileAtomic(fileName, bytes);
    } catch (const Exception& e) {
        throw Exception(failed + ": " + e.Message());
    }
    return true;
}
