#include "report/output/export/vez_xls_export.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/object_cast.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_paced_progress.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_view.h"
#include "report/core/print/paper_table.h"
#include "report/core/text/engine_resources.h"
#include "report/output/export/vez_excel.h"
#include "report/output/export/vez_excel_values.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_matrix.h"
#include "report/output/export/vez_export_output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Tall rows are cut into rows of at most this many pixels: 409 points, the
// highest row the application takes.
constexpr Extended RowHeightLimit = 537.835;
// Pixels to points in row heights and to characters in column widths, and
// the page margins' millimetres to points, as the application has always
// been given them.
constexpr Extended PixelsPerPoint = 1.315;
constexpr Extended PixelsPerCharacter = 8;
constexpr Extended PointsPerMillimetre = 2.6;
// The paper's true millimetres to points, for the room the columns have.
constexpr double PaperPointsPerMillimetre = 72 / 25.4;
// A pasted picture's pixels to points.
constexpr double PicturePixelsPerPoint = 1.38;
// The fast way hands the grid to the sheet this many rows at a time.
constexpr int RowsPerBatch = 256;
// Longer texts are cut: the cells the export was made for held no more.
constexpr size_t MaxCellText = 900;
// Row heights are grouped in steps of a quarter point.
constexpr double HeightSteps = 4;
// The application's paper numbers are the Windows ones up to this one.
constexpr int LastExcelPaper = 41;
// A page size is a standard paper's when it is within this of it.
constexpr double PaperToleranceMm = 0.5;

// The application's number of the page's paper: its own number when the
// application has it, else the standard paper of the page's size; 0 for a
// size of no standard paper.
int ExcelPaperOf(const TvezReportPage& page)
{
    const int number = page.GetPaperSize();
    if (number >= 1 && number <= LastExcelPaper)
        return number;
    const double shorter = std::min<double>(page.GetPaperWidth(), page.GetPaperHeight());
    const double longer = std::max<double>(page.GetPaperWidth(), page.GetPaperHeight());
    for (const TPaperInfo& paper : vezPaperTable())
        if (paper.Number <= LastExcelPaper && std::abs(paper.Width / 10.0 - shorter) <= PaperToleranceMm
            && std::abs(paper.Height / 10.0 - longer) <= PaperToleranceMm)
            return paper.Number;
    return 0;
}

// The memo's lines joined, without CRs and trailing LFs, cut to
// MaxCellText characters.
std::string CleanedText(const TvezIEMObject& obj)
{
    std::u16string text;
    for (int i = 0; i < obj.Memo.Count(); ++i) {
        if (i > 0)
            text += u"\n";
        text += obj.Memo.Get(i);
    }
    std::erase(text, u'\r');
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    if (text.size() > MaxCellText) {
        text.resize(MaxCellText);
        // Never half a character.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    return Utf16ToUtf8(text);
}

// The number format of a numeric display format string, in the file's
// notation; empty when it has none.
std::string ExcelFormat(const std::string& formatStr)
{
    const int decimals = vezExcelDecimals(formatStr);
    const auto fraction = [&](char digit) {
        return decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), digit) : std::string();
    };
    switch (formatStr.empty() ? '\0' : formatStr.back()) {
    case 'd':
        return "#" + fraction('#');
    case 'f':
        return "0" + fraction('0');
    case 'n':
        return "#,##0" + fraction('0');
    default:
        return {};
    }
}

int HorizontalAlignment(TvezHAlign align)
{
    switch (align) {
    case haBlock:
        return xl::Justify;
    case haRight:
        return xl::Right;
    case haCenter:
        return xl::Center;
    default:
        return xl::Left;
    }
}

int VerticalAlignment(TvezVAlign align)
{
    switch (align) {
    case vaBottom:
        return xl::Bottom;
    case vaCenter:
        return xl::Center;
    default:
        return xl::Top;
    }
}

void Swallow(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception&) {
        // One refused call costs only what it would have set.
    }
}

}

void vezRegisterXLSExport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using X = TvezXLSExport;
        const auto flag = [](const char* name, bool (X::*get)() const, void (X::*set)(bool),
                              std::optional<bool> stored) {
            TPropInfo info = MakeProperty(name, BooleanTypeInfo(), get, set);
            if (stored)
                info = std::move(info).WithDefault(*stored ? 1 : 0);
            PublishProperty(std::move(info));
        };
        flag("ExportStyles", &X::GetExportStyles, &X::SetExportStyles, true);
        flag("ExportPictures", &X::GetExportPictures, &X::SetExportPictures, true);
        flag("MergeCells", &X::GetMergeCells, &X::SetMergeCells, true);
        flag("OpenExcelAfterExport", &X::GetOpenExcelAfterExport, &X::SetOpenExcelAfterExport, false);
        flag("Wysiwyg", &X::GetWysiwyg, &X::SetWysiwyg, true);
        flag("AsText", &X::GetAsText, &X::SetAsText, std::nullopt);
        flag("Background", &X::GetBackground, &X::SetBackground, std::nullopt);
        flag("FastExport", &X::GetFastExport, &X::SetFastExport, std::nullopt);
        flag("PageBreaks", &X::GetPageBreaks, &X::SetPageBreaks, std::nullopt);
        flag("EmptyLines", &X::GetEmptyLines, &X::SetEmptyLines, std::nullopt);
        RegisterClass(TClassRef::Of<TvezXLSExport>());
    });
}

TvezXLSExport::TvezXLSExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezXLSExport::TvezXLSExport() { Init(); }

TvezXLSExport::~TvezXLSExport() = default;

void TvezXLSExport::Init()
{
    vezRegisterXLSExport();
    SetFilterDesc(vezResources().Get("8009"));
    SetDefaultExt(vezResources().Get("8010"));
}

std::string TvezXLSExport::GetDescription() const { return vezResources().Get("XlsOLEexport"); }

int TvezXLSExport::ShowModal()
{
    TvezXLSExportOptions options { FEmptyLines, FExportPictures, FMergeCells, FWysiwyg, FOpenExcelAfterExport,
        FAsText, FBackground, FFastExport, FPageBreaks };
    const int result = TvezXLSExportDialog::Execute(*this, options);
    FEmptyLines = options.EmptyLines;
    FExportPictures = options.ExportPictures;
    FMergeCells = options.MergeCells;
    FWysiwyg = options.Wysiwyg;
    FOpenExcelAfterExport = options.OpenExcelAfterExport;
    FAsText = options.AsText;
    FBackground = options.Background;
    FFastExport = options.FastExport;
    FPageBreaks = options.PageBreaks;
    return result;
}

std::string TvezXLSExport::OutputFileName() const { return vezExportFileName(*this); }

TvezIEMatrixOptions TvezXLSExport::MatrixOptions(bool oneTable) const
{
    TvezIEMatrixOptions options;
    options.MergeDistance = FWysiwyg ? 0.5 : 10.0;
    options.RowHeightLimit = RowHeightLimit;
    options.KeepEmptyRows = FEmptyLines && !oneTable;
    options.RecogniseRichText = true;
    options.RichAsPlainText = true;
    options.FlattenHTMLTags = true;
    options.RotatedTextAsPicture = false;
    options.PageBackgroundAsPicture = false;
    options.ExportBackground = FBackground && FEmptyLines && !oneTable;
    options.ExportNotPrintable = GetExportNotPrintable();
    return options;
}

bool TvezXLSExport::Start()
{
    if (GetFileName().empty())
        return false;
    FFirstPage = true;
    FPictureCount = 0;
    FCancelled = false;
    FMatrix = std::make_unique<TvezIEMatrix>(MatrixOptions(false));
    FExcel = std::make_unique<TvezExcel>();
    FExcel->OpenExcel();
    return true;
}

void TvezXLSExport::StartPage(TvezReportPage* page, int index)
{
    FPageIndex = index;
    if (!FFirstPage || !page)
        return;
    // A report whose pages start with a page header prints as one table:
    // the bands at the top of the first page once, its column captions as
    // the title rows of every printed page. The rows those bands leave
    // empty on the later pages go, and so does the background that would
    // hold them.
    FRepeatTitles = false;
    FCaptionsOfColumnHeader = false;
    for (TvezComponent* band : page->GetObjects()) {
        FRepeatTitles = FRepeatTitles || ObjectCast<TvezPageHeader*>(band);
        FCaptionsOfColumnHeader = FCaptionsOfColumnHeader || ObjectCast<TvezColumnHeader*>(band);
    }
    FCaptionNames.clear();
    // Nothing has been added yet: the grid is made anew with these options.
    if (FRepeatTitles && FMatrix)
        FMatrix = std::make_unique<TvezIEMatrix>(MatrixOptions(true));
    FLeftMargin = page->GetLeftMargin() * PointsPerMillimetre;
    FRightMargin = page->GetRightMargin() * PointsPerMillimetre;
    FTopMargin = page->GetTopMargin() * PointsPerMillimetre;
    FBottomMargin = page->GetBottomMargin() * PointsPerMillimetre;
    FOrientation = page->GetOrientation();
    FPaperSize = ExcelPaperOf(*page);
    FPaperWidth = page->GetPaperWidth();
    FFirstPage = false;
}

void TvezXLSExport::ExportObject(TvezComponent* object)
{
    auto* view = dynamic_cast<TvezView*>(object);
    if (!view || !FMatrix || !(view->GetPrintable() || GetExportNotPrintable()))
        return;
    if (FRepeatTitles) {
        TvezComponent* band = ObjectCast<TvezBand*>(object) ? object : object->GetParent();
        const bool pageTop = ObjectCast<TvezPageHeader*>(band) || ObjectCast<TvezColumnHeader*>(band);
        if (pageTop && FPageIndex > 0)
            return;
        const bool captions = FCaptionsOfColumnHeader ? ObjectCast<TvezColumnHeader*>(band) != nullptr
                                                      : ObjectCast<TvezPageHeader*>(band) != nullptr;
        if (captions && FPageIndex == 0 && band != object && !view->GetName().empty())
            FCaptionNames.insert(view->GetName());
    }
    if (dynamic_cast<TvezCustomMemoView*>(view) || FExportPictures)
        FMatrix->AddObject(view);
}

void TvezXLSExport::FinishPage(TvezReportPage* page, int)
{
    if (!FMatrix)
        return;
    if (page)
        FMatrix->AddPage(page->GetOrientation(), page->GetWidth(), page->GetHeight(), page->GetLeftMargin(),
            page->GetTopMargin(), page->GetRightMargin(), page->GetBottomMargin());
    else
        FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0);
}

void TvezXLSExport::Rows(bool fast, TvezCustomProgress* progress)
{
    TvezIEMatrix& m = *FMatrix;
    TvezExcel& excel = *FExcel;
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressRows") + (fast ? " - 1" : ""));
    std::vector<double> heights;
    std::vector<int> uses;
    std::map<int64_t, int> indexOf;
    std::vector<TvezExcelEntry> runs;
    int runStart = 0;
    int runIndex = -1;
    const auto closeRun = [&](int last) {
        if (runIndex < 0)
            return;
        std::string address = "A" + std::to_string(runStart);
        if (last > runStart)
            address += ":A" + std::to_string(last);
        runs.push_back({ address, runIndex, {} });
    };
    int page = 0;
    for (int r = 1; r < m.GetHeight(); ++r) {
        if (progress && progress->GetTerminated()) {
            FCancelled = true;
            break;
        }
        // The break goes above the next page's first row; the last page
        // ends the sheet and needs none.
        if (FPageBreaks && page + 1 < m.GetPagesCount() && m.GetPageBreak(page) <= m.GetYPosById(r)) {
            Swallow([&] { excel.Worksheet()->Rows(r + 1).SetPageBreak(xl::PageBreakManual); });
            ++page;
        }
        const double height = (m.GetYPosById(r) - m.GetYPosById(r - 1)) / PixelsPerPoint;
        if (!fast) {
            excel.SetRowSize(r, height);
            continue;
        }
        const int64_t steps = std::llround(std::min(height, ExcelMaxRowHeight) * HeightSteps);
        auto [it, added] = indexOf.try_emplace(steps, static_cast<int>(heights.size()));
        if (added) {
            heights.push_back(static_cast<double>(steps) / HeightSteps);
            uses.push_back(0);
        }
        ++uses[static_cast<size_t>(it->second)];
        if (it->second != runIndex) {
            closeRun(r - 1);
            runStart = r;
            runIndex = it->second;
        }
    }
    if (!fast || FCancelled)
        return;
    closeRun(m.GetHeight() - 1);
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.Value < b.Value; });
    const int defaultIndex = static_cast<int>(std::max_element(uses.begin(), uses.end()) - uses.begin());
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressRows") + " - 2");
    excel.SetRowsSize(runs, heights, progress, m.GetHeight() - 1, defaultIndex);
}

void TvezXLSExport::Columns(TvezCustomProgress* progress)
{
    TvezIEMatrix& m = *FMatrix;
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressColumns"));
    for (int c = 1; c < m.GetWidth(); ++c) {
        if (progress && progress->GetTerminated()) {
            FCancelled = true;
            return;
        }
        FExcel->SetColSize(c, (m.GetXPosById(c) - m.GetXPosById(c - 1)) / PixelsPerCharacter);
    }
}

void TvezXLSExport::Styles(bool fast, TvezCustomProgress* progress)
{
    TvezIEMatrix& m = *FMatrix;
    TExcelApplication* app = FExcel->ExcelApp();
    if (!app || !FExcel->GetOpened())
        return;
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressStyles"));
    for (int n = 0; n < m.GetStylesCount(); ++n) {
        if (progress && progress->GetTerminated()) {
            FCancelled = true;
            return;
        }
        const TvezIEMStyle& style = *m.GetStyleById(n);
        TExcelStyle& s = app->ActiveWorkbook().Styles().Add("S" + std::to_string(n));
        const TFont& font = *style.Font;
        s.Font.Bold = font.GetStyle() & fsBold;
        s.Font.Italic = font.GetStyle() & fsItalic;
        s.Font.Underline = font.GetStyle() & fsUnderline;
        s.Font.Name = font.GetName();
        s.Font.Size = font.GetSize();
        s.Font.Color = ColorToRGB(font.GetColor());
        s.Interior.Color = ColorToRGB(style.Color);
        if (fast) {
            if (style.Rotation >= 1 && style.Rotation <= 90)
                s.Orientation = style.Rotation;
            else if (style.Rotation >= 270 && style.Rotation <= 359)
                s.Orientation = style.Rotation - 360;
        }
        s.VerticalAlignment = VerticalAlignment(style.VAlign);
        s.HorizontalAlignment = HorizontalAlignment(style.HAlign);
    }
}

void TvezXLSExport::Paste(int col, int row, int colSpan, int rowSpan, TBitmap& image, bool fast)
{
    TvezExcel& excel = *FExcel;
    if (fast)
        excel.SetRange(col, row, colSpan, rowSpan);
    if (!excel.CurrentRange())
        return;
    Swallow([&] {
        excel.CurrentRange()->PasteSpecial(image);
        ++FPictureCount;
        TExcelPicture& picture = excel.Worksheet()->Pictures(FPictureCount);
        if (fast) {
            picture.Left += 1;
            picture.Top += 1;
        }
        picture.Width = image.GetWidth() / PicturePixelsPerPoint;
        picture.Height = image.GetHeight() / PicturePixelsPerPoint;
    });
}

void TvezXLSExport::PlainObjects(TvezCustomProgress* progress)
{
    TvezIEMatrix& m = *FMatrix;
    TvezExcel& excel = *FExcel;
    if (progress)
        progress->SetMessage(vezResources().Get("ProgressObjects"));
    TExcelArray values(std::max(m.GetHeight(), 0), std::max(m.GetWidth(), 0));
    for (int r = 1; r <= m.GetHeight() && !FCancelled; ++r) {
        if (progress && progress->GetTerminated()) {
            FCancelled = true;
            break;
        }
        for (int c = 1; c <= m.GetWidth(); ++c) {
            const int id = m.GetCell(c - 1, r - 1);
            TvezIEMObject* obj = id < 0 ? nullptr : m.GetObjectById(id);
            if (!obj || obj->ExportTag != 0)
                continue;
            obj->ExportTag = 1;
            int col = 0, row = 0, colSpan = 1, rowSpan = 1;
            m.GetObjectPos(id, col, row, colSpan, rowSpan);
            excel.SetRange(c, r, colSpan, rowSpan);
            if (!obj->IsText) {
                if (obj->Image)
                    Paste(c, r, colSpan, rowSpan, *obj->Image, false);
                continue;
            }
            if (FExportStyles && excel.CurrentRange())
                Swallow([&] { excel.CurrentRange()->SetStyle("S" + std::to_string(obj->StyleIndex)); });
            if (FMergeCells && (colSpan > 1 || rowSpan > 1)) {
                excel.SetRange(c, r, colSpan, rowSpan);
                excel.MergeCells();
            }
            if (FExportStyles && obj->Style)
                excel.SetCellFrame(obj->Style->CellFrameSides);
            values.At(r - 1, c - 1) = CleanedText(*obj);
            m.ReleaseObject(id);
        }
    }
    excel.SetRange(1, 1, m.GetWidth() - 1, m.GetHeight() - 1);
    if (excel.CurrentRange())
        Swallow([&] { excel.CurrentRange()->SetValue(values); });
    if (excel.Worksheet())
        Swallow([&] { excel.Worksheet()->Cells().SetWrapText(true); });
}

void TvezXLSExport::FastObjects(TvezCustomProgress* progress)
{
    TvezIEMatrix& m = *FMatrix;
    TvezExcel& excel = *FExcel;
    const std::string message = vezResources().Get("ProgressObjects");
    if (progress)
        progress->SetMessage(message);
    // The rows are handed to the sheet a batch at a time and each block is
    // freed once written, so that the values, the grouped lists and the
    // grid of a long report are not all held at once. A block belongs to
    // the batch of its first row; what it sets lies where it lies whatever
    // the batch, so the sheet is the one a single batch would make.
    const int batchRows = std::max(1, std::min(RowsPerBatch, m.GetHeight()));
    std::optional<TExcelArray> values;
    std::vector<TvezExcelEntry> styleList, frameList, mergeList, formatList;
    int batchStart = 1;
    const auto flush = [&](int lastRow) {
        const auto byValue = [](const TvezExcelEntry& a, const TvezExcelEntry& b) { return a.Value < b.Value; };
        std::stable_sort(styleList.begin(), styleList.end(), byValue);
        std::stable_sort(frameList.begin(), frameList.end(), byValue);
        if (FExportStyles && !FCancelled)
            FCancelled = !excel.ApplyStyles(styleList, TvezExcelApplyKind::akStyle, progress)
                || !excel.ApplyStyles(frameList, TvezExcelApplyKind::akFrame, progress)
                || !excel.ApplyFormats(formatList, progress);
        if (FMergeCells && !FCancelled)
            FCancelled = !excel.ApplyStyles(mergeList, TvezExcelApplyKind::akMerge, progress);
        excel.SetRange(1, batchStart, m.GetWidth(), lastRow - batchStart + 1);
        if (excel.CurrentRange() && values)
            Swallow([&] { excel.CurrentRange()->SetValue(*values); });
        styleList.clear();
        frameList.clear();
        mergeList.clear();
        formatList.clear();
        values.reset();
        batchStart = lastRow + 1;
        if (progress)
            progress->SetMessage(message);
    };
    for (int r = 1; r <= m.GetHeight() && !FCancelled; ++r) {
        if (progress && progress->GetTerminated()) {
            FCancelled = true;
            break;
        }
        if (!values)
            values.emplace(std::min(batchRows, m.GetHeight() - batchStart + 1), std::max(m.GetWidth(), 0));
        for (int c = 1; c <= m.GetWidth(); ++c) {
            const int id = m.GetCell(c - 1, r - 1);
            TvezIEMObject* obj = id < 0 ? nullptr : m.GetObjectById(id);
            if (!obj || obj->ExportTag != 0)
                continue;
            obj->ExportTag = 1;
            int col = 0, row = 0, colSpan = 1, rowSpan = 1;
            m.GetObjectPos(id, col, row, colSpan, rowSpan);
            // Blocks are clipped at the last column as SetRange clips them.
            if (c > TvezExcel::LastColumn)
                continue;
            colSpan = std::min(colSpan, TvezExcel::LastColumn - c + 1);
            const bool span = colSpan > 1 || rowSpan > 1;
            std::string address = TvezExcel::IntToCoord(c, r);
            if (span)
                address += ":" + TvezExcel::IntToCoord(c + colSpan - 1, r + rowSpan - 1);
            if (FExportStyles) {
                styleList.push_back({ address, obj->StyleIndex, {} });
                if (obj->Style && obj->Style->CellFrameSides != 0)
                    frameList.push_back({ address, static_cast<int>(obj->Style->CellFrameSides), {} });
            }
            if (FMergeCells && span)
                mergeList.push_back({ address, 0, {} });
            std::string value = CleanedText(*obj);
            if (FAsText) {
                value = "'" + value;
            } else if (obj->Style) {
                const TvezFormat& format = *obj->Style->DisplayFormat;
                if (format.GetKind() == TvezFormatKind::fkNumeric) {
                    if (!value.empty())
                        value = vezExcelNumberText(value, *obj->Style);
                    if (!format.GetFormatStr().empty())
                        formatList.push_back({ TvezExcel::IntToCoord(c, r), 0, ExcelFormat(format.GetFormatStr()) });
                } else if (format.GetKind() == TvezFormatKind::fkText) {
                    value = "'" + value;
                }
            }
            values->At(r - batchStart, c - 1) = std::move(value);
            if (!obj->IsText && obj->Image)
                Paste(c, r, colSpan, rowSpan, *obj->Image, true);
            m.ReleaseObject(id);
        }
        if (r - batchStart + 1 == batchRows || r == m.GetHeight())
            flush(r);
    }
    if (excel.Worksheet())
        Swallow([&] { excel.Worksheet()->Cells().SetWrapText(true); });
}

void TvezXLSExport::PageSetup()
{
    TvezExcel& x = *FExcel;
    x.SetPageMargin(FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FOrientation);
    x.SetPaperSize(FPaperSize);
    // A spreadsheet program set to fit the sheet to pages pays no heed to
    // manual page breaks: a sheet that has them prints at the scale that
    // lets its columns fit the paper's width. One without them is fitted
    // to the paper's width, as many pages down as it takes.
    if (FPageBreaks && FMatrix->GetPagesCount() > 1)
        x.SetPrintScale(PrintScale());
    else
        x.SetFitToPages(1, 0);
    if (!FRepeatTitles || FCaptionNames.empty())
        return;
    // The grid's rows that hold the captions' cells, as the grid stands
    // after it dropped the empty lines.
    const TvezIEMatrix& m = *FMatrix;
    int first = -1;
    int last = -1;
    for (int r = 0; r < m.GetHeight(); ++r)
        for (int c = 0; c < m.GetWidth(); ++c) {
            const TvezIEMObject* object = m.GetObject(c, r);
            if (!object || !FCaptionNames.count(object->Name))
                continue;
            first = first < 0 ? r : first;
            last = r;
            break;
        }
    if (first >= 0)
        x.SetPrintTitleRows(first + 1, last + 1);
}

int TvezXLSExport::PrintScale() const
{
    // The columns as Columns() writes them, the sheet's last one at most.
    const TvezIEMatrix& m = *FMatrix;
    const int last = std::min(m.GetWidth() - 1, TvezExcel::LastColumn + 1);
    double columns = 0;
    for (int c = 1; c <= last; ++c)
        columns += TvezExcel::PrintedColumnWidth((m.GetXPosById(c) - m.GetXPosById(c - 1)) / PixelsPerCharacter);
    const double room = FPaperWidth * PaperPointsPerMillimetre - FLeftMargin - FRightMargin;
    if (columns <= 0 || room >= columns)
        return 100;
    // A hair over the exact figure still rounds down to it.
    const int percent = static_cast<int>(std::floor(100 * room / columns + 1e-9));
    return std::clamp(percent, ExcelMinPrintScale, 100);
}

void TvezXLSExport::Finish()
{
    if (!FMatrix || !FExcel)
        return;
    // Stopped or failed before the last page: the workbook is closed
    // unsaved, the file there stays as it was.
    if (GetAbandoned()) {
        if (FExcel->GetOpened()) {
            try {
                if (FExcel->ExcelApp())
                    FExcel->ExcelApp()->SetDisplayAlerts(false);
                FExcel->Quit();
            } catch (const Exception&) {
                // The application is gone already: nothing is saved.
            }
        }
        FMatrix.reset();
        FExcel.reset();
        return;
    }
    std::string error;
    try {
        // Laid out, sized, styled, filled and saved, the workbook of a long
        // report takes seconds: the progress window shows once it has taken
        // one, and its Cancel leaves the file as it was.
        auto* report = dynamic_cast<TvezReport*>(GetReport());
        TvezPacedProgress progress(report, GetShowProgress());
        progress.SetMessage(vezResources().Get("ProgressWait"));
        FMatrix->Prepare();
        TvezExcel& x = *FExcel;
        PageSetup();
        FCancelled = progress.GetTerminated();
        if (!FCancelled && FExportStyles)
            Styles(FFastExport, &progress);
        if (!FCancelled) {
            if (FFastExport)
                FastObjects(&progress);
            else
                PlainObjects(&progress);
        }
        // The rows' heights and breaks and the columns' widths go after the
        // cells, into the room the grid's written blocks left.
        if (!FCancelled)
            Rows(FFastExport, &progress);
        if (!FCancelled)
            Columns(&progress);
        // The sheet holds what the grid showed: the grid goes before the
        // workbook is written.
        FMatrix.reset();
        x.SetRange(1, 1, 1, 1);
        if (x.CurrentRange())
            x.CurrentRange()->Select();
        if (!x.GetOpened() || !x.Workbook())
            throw Exception(vezResources().Get("ExpNoWorkbook"));
        if (!FCancelled) {
            progress.SetMessage(vezResources().Get("clSaving"));
            try {
                FCancelled = !x.Workbook()->SaveAs(
                    OutputFileName(), xl::WorkbookNormal, [&progress] { return progress.GetTerminated(); });
            } catch (const Exception& e) {
                error = e.Message();
            }
        }
        x.ExcelApp()->SetDisplayAlerts(true);
        x.ExcelApp()->SetScreenUpdating(true);
        if (FCancelled) {
            // Nothing saved, nothing opened: the export is abandoned.
            x.Quit();
            SetAbandoned(true);
        } else if (FOpenExcelAfterExport) {
            x.SetVisible(true);
            if (error.empty() && !ShellOpen(OutputFileName()))
                error = FormatChecked(
                    vezResources().Get("ExpNoProgram"), "Нет программы, которая открывает файл %s", { OutputFileName() });
        } else {
            x.Quit();
        }
    } catch (const Exception& e) {
        error = e.Message();
    }
    FMatrix.reset();
    FExcel.reset();
    if (!error.empty())
        vezReportExportError(*this, error);
}
