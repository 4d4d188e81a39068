/*
 * Sends prepared report pages to a printer, as the report's print options say. Execute fixes the
 * sheet and the page selection first, then goes one of two ways: joined pages are laid out in
 * cells by PrintJoined, while the other modes loop through RunCopies, PrintPages and PrintPage,
 * which hands each page to PrintWhole or PrintTiles. FDocStarted is the state they share: the
 * document is opened only after the first paper settings were sent, and whoever ends or drops it
 * clears the flag first. FSent remembers the last settings, so that the printer gets new ones only
 * when a page differs.
 */
#include "report/output/print/vez_print_run.h"

#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/string_list.h"
#include "platform/gui/application.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/print/paper_table.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double MillimetresPerInch = 25.4;
// Report pixels per inch: a page's objects are laid out at this resolution.
constexpr double ReportPixelsPerInch = 96;

// Turns a length on paper into printer pixels: 25.4 mm at 600 dpi gives 600. The result stays
// fractional, so that sums of offsets do not gather rounding errors.
double DevicePixels(double mm, int dpi) { return mm * dpi / MillimetresPerInch; }

// Reads a line that is a number from its first character to its last. Text such as "12a", an empty
// line or a number too big for int gives 0, which SelectPages then passes over, as pages count
// from 1.
int PageNumberOf(const std::string& line)
{
    int value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    return error == std::errc() && end == line.data() + line.size() ? value : 0;
}

} // namespace

// For a 297 mm length and 210 mm pieces, one whole piece leaves 87 mm, so two are needed; for 425
// mm, two whole pieces leave 5 mm, which is under the tolerance, and the answer stays two.
int vezPrintPieces(double length, double piece)
{
    const double whole = std::trunc(length / piece);
    const double pieces = std::abs(whole * piece - length) < vezPrintTolerance ? std::nearbyint(length / piece)
                                                                                 : whole + 1;
    // A length under the tolerance rounds to no piece at all; the floor of one still gives it a
    // sheet.
    return std::max(1, static_cast<int>(pieces));
}

// For a 297 mm length and 150 mm cells, one is whole and a second would end at 300 mm, 3 mm too
// far, so two are counted. With 210 mm cells the second would overhang by 123 mm, and one is left.
int vezPrintCells(double length, double cell)
{
    const double whole = std::trunc(length / cell);
    const double overhang = (whole + 1) * cell - length;
    // A cell larger than the sheet still counts as one. PrintJoined relies on this: with no cells
    // its loop would begin sheets without ever moving on to the next page.
    return std::max(1, static_cast<int>(whole) + (overhang < vezPrintTolerance ? 1 : 0));
}

// Only references are kept, so the report, the pages and the printer must outlive the run.
// FOptions has to stay declared before FMode, which is initialised from it.
TvezPrintRun::TvezPrintRun(TvezReport& report, IvezPrintedPages& pages, TvezCustomPrinter& printer, int duplex)
    : FReport(report)
    , FPages(pages)
    , FPrinter(printer)
    , FOptions(report.GetPrintOptions())
    , FMode(FOptions.GetPrintMode())
    , FDialogDuplex(duplex)
{
}

// PrepareSheet and SelectPages can both throw, so they run before progress is started and before a
// document can be open.
void TvezPrintRun::Execute()
{
    if (FMode != TvezPrintMode::pmDefault)
        PrepareSheet();
    SelectPages();
    FPages.ClearPageCache();

    // Clears a stop left from before, which would otherwise end this run at its first check.
    FReport.SetTerminated(false);
    FReport.InternalOnProgressStart(TvezProgressType::ptPrinting);
    // Whatever ends the run, a document still open is dropped: no part of
    // a failed run reaches the printer.
    TScopeExit drop([this] {
        if (FDocStarted) {
            FDocStarted = false;
            FPrinter.Abort();
        }
        FReport.InternalOnProgressStop(TvezProgressType::ptPrinting);
    });
    const std::string& name = FReport.GetReportOptions().GetName();
    // A report without a name of its own goes to the printer under its file name.
    FPrinter.SetTitle(name.empty() ? FReport.GetFileName() : name);
    FCopies = std::max(1, FOptions.GetCopies());
    FCollate = FOptions.GetCollate();

    // Joining lays the copies out on the sheets itself.
    if (FMode == TvezPrintMode::pmJoin)
        PrintJoined();
    else
        RunCopies();
    // Still set here only when no one dropped the document. It is cleared before EndDoc so that
    // the scope guard does not abort a document already being handed over, even when EndDoc
    // throws.
    if (FDocStarted) {
        FDocStarted = false;
        FPrinter.EndDoc();
    }
}

// Settles the one sheet that the scale, split and join modes print on. It is set upright here; the
// printing methods choose their own orientation later.
void TvezPrintRun::PrepareSheet()
{
    // A sheet the printer does not offer (or none chosen) is A4, as the
    // print dialog shows it.
    int paper = FOptions.GetPrintOnSheet();
    if (paper == vezCustomPaper || FPrinter.PaperIndex(paper) <= 0)
        paper = vezDefaultPaper;
    double width = 0;
    double height = 0;
    vezGetPaperDimensions(paper, width, height);
    FPrinter.SetViewParams(paper, width, height, poPortrait);
    FSheetPaper = paper;
    // The size is read back from the printer rather than taken from the table, since every later
    // division and tile count must match the sheet the printer reports.
    FSheetWidth = FPrinter.GetPaperWidth();
    FSheetHeight = FPrinter.GetPaperHeight();
    CheckSize(FSheetWidth, FSheetHeight, vezResources().Get("clPrintSheet"));
}

// Turns the page number text into one flag per page. No numbers leave FListed empty, which stands
// for all pages. Numbers 2, 2 and 5 in a report of six pages set the flags at indexes 1 and 4:
// repeats do no harm, and the order of the text does not affect the order of printing.
void TvezPrintRun::SelectPages()
{
    FListed.clear();
    const int count = FPages.GetCount();
    const std::string& text = FOptions.GetPageNumbers();
    TStringList numbers;
    vezParsePageNumbers(text, numbers, count);
    if (numbers.Count() == 0 || count == 0)
        return;
    FListed.assign(static_cast<size_t>(count), false);
    bool any = false;
    for (int i = 0; i < numbers.Count(); ++i) {
        const int n = PageNumberOf(numbers.Get(i));
        // Numbers outside the report are dropped silently as long as at least one other names a
        // page.
        if (n >= 1 && n <= count) {
            FListed[static_cast<size_t>(n - 1)] = true;
            any = true;
        }
    }
    if (!any)
        throw EvezPrintError(FormatChecked(vezResources().Get("clNoPagesPrinted"),
            "Номера страниц \"%s\" не называют ни одной из %d страниц отчета: ничего не напечатано",
            { text, int64_t { count } }));
}

// Every size used as a divisor must come through here first: PrintWhole divides by the page's
// size, and the piece and cell counts divide by the sheet's or the page's.
void TvezPrintRun::CheckSize(double width, double height, const std::string& what) const
{
    // Also refuses sizes that are not numbers at all.
    if (!(width > 0) || !(height > 0))
        throw EvezPrintError(FormatChecked(vezResources().Get("clNoSize"),
            "%s не имеет размера (%s x %s мм): ничего не напечатано", { what, FloatToStr(width), FloatToStr(height) }));
}

std::shared_ptr<TvezReportPage> TvezPrintRun::BuiltPage(int index)
{
    std::shared_ptr<TvezReportPage> page = FPages.GetPage(index);
    if (page)
        return page;
    // A page left out would go unnoticed on paper: the run fails instead,
    // naming the page.
    const std::string text = FormatChecked(vezResources().Get("clPageNotBuilt"),
        "Страница %d из %d не может быть построена: ничего не напечатано", { index + 1, FPages.GetCount() });
    // The same text goes to the report's errors and into the exception, so that it remains with
    // the report after the exception has been handled.
    FReport.GetErrors().Add(text);
    throw EvezPrintError(text);
}

// The number list and the odd or even choice both apply: with pages 2 and 3 listed and ppOdd
// chosen, only page 3 is printed. The index must be below the page count SelectPages saw, as
// FListed has that length.
bool TvezPrintRun::Skipped(int index) const
{
    if (!FListed.empty() && !FListed[static_cast<size_t>(index)])
        return true;
    // Odd and even go by the page number from 1, so index 0 is an odd page.
    const int n = index + 1;
    switch (FOptions.GetPrintPages()) {
    case TvezPrintPages::ppOdd:
        return n % 2 == 0;
    case TvezPrintPages::ppEven:
        return n % 2 == 1;
    case TvezPrintPages::ppAll:
        break;
    }
    return false;
}

// Checks for the user's stop and drops the open document on the spot. Callers must return at once
// on true, since there is no longer a document to print into.
bool TvezPrintRun::Stopped()
{
    if (!FReport.GetTerminated())
        return false;
    // Only a document under way has anything to drop.
    if (FDocStarted) {
        // Cleared before Abort, so that neither the guard nor the ending in Execute touches the
        // document again.
        FDocStarted = false;
        FPrinter.Abort();
    }
    return true;
}

// May be called for each page; only the first call opens the document. Call it after
// SetPrintParams, so that the first page's settings are in force when the document begins. A run
// whose pages are all skipped never gets here and opens none.
void TvezPrintRun::BeginDoc()
{
    if (FDocStarted)
        return;
    FPrinter.BeginDoc();
    FDocStarted = true;
}

// Sends a page with nothing drawn on it. It is not counted in FSheetsPrinted.
void TvezPrintRun::EmptySheet()
{
    FPrinter.BeginPage();
    FPrinter.EndPage();
}

void TvezPrintRun::RunCopies()
{
    if (!FCollate) {
        // The driver makes the copies of each sheet.
        PrintPages(1);
        return;
    }
    // Forgets the mode of an earlier run, so that the two-sided test below sees only what this run
    // has sent.
    FLastDuplex = dmNone;
    for (int copy = 1; copy <= FCopies; ++copy) {
        if (!PrintPages(copy))
            return;
        // Two-sided copies each start on a sheet of their own.
        const bool twoSided = FLastDuplex == dmVertical || FLastDuplex == dmHorizontal;
        // PrintPages counts afresh for each copy. Three pages printed two-sided leave the back of
        // the second sheet free; the empty page fills it, and the next copy begins on a front
        // side.
        if (twoSided && FSheetsPrinted % 2 == 1 && FDocStarted)
            EmptySheet();
        if (FReport.GetTerminated())
            return;
    }
}

bool TvezPrintRun::PrintPages(int copyNo)
{
    FSheetsPrinted = 0;
    const int count = FPages.GetCount();
    for (int k = 0; k < count; ++k) {
        // In reverse, five pages run through indexes 4, 3, 2, 1, 0.
        const int index = FOptions.GetReverse() ? count - 1 - k : k;
        if (!PrintPage(index, copyNo))
            return false;
    }
    return true;
}

// Skipping comes before building, so pages outside the selection cost nothing. A skipped page
// returns true, because false would end the whole run.
bool TvezPrintRun::PrintPage(int index, int copyNo)
{
    if (Skipped(index))
        return true;
    if (Stopped())
        return false;
    const std::shared_ptr<TvezReportPage> page = BuiltPage(index);
    CheckSize(page->GetPaperWidth(), page->GetPaperHeight(),
        FormatChecked(vezResources().Get("clPrintPage"), "Страница %d", { int64_t { index + 1 } }));
    // Copies are made in one place only: collated ones by the loop in RunCopies, which asks the
    // printer for one at a time, the others by the printer itself, which is given the full number.
    const int copies = FCollate ? 1 : FCopies;
    // Must be set before the page is drawn, as its texts read the copy number then. When the
    // printer multiplies the sheets, they all carry number 1.
    FPages.SetCopyNo(FCollate ? copyNo : 1);
    if (FReport.OnPrintPage)
        FReport.OnPrintPage(page.get(), FCollate ? copyNo : 1);
    // The first page's bin belongs to the report's first page, not to the first one printed: in
    // reverse order it is used last.
    const int bin = index == 0 ? page->GetBin() : page->GetBinOtherPages();
    const int duplex = FDialogDuplex != 0 ? FDialogDuplex : page->GetDuplex();
    if (FMode == TvezPrintMode::pmSplit)
        PrintTiles(index, *page, bin, duplex, copies);
    else
        PrintWhole(index, *page, bin, duplex, copies);
    // Frees the page cache while the local pointer still holds this page, so the page itself lives
    // until the return.
    PageDone();
    return true;
}

// Prints one page on one sheet, either on the page's own paper or, in scale mode, stretched to the
// chosen sheet.
void TvezPrintRun::PrintWhole(int index, const TvezReportPage& page, int bin, int duplex, int copies)
{
    const double width = page.GetPaperWidth();
    const double height = page.GetPaperHeight();
    const TPrinterOrientation orientation = page.GetOrientation();
    // Sizes are compared in whole millimetres: widths of 209.8 and 210.2 both become 210 and do
    // not cause new settings to be sent.
    const TSentPaper wanted { page.GetPaperSize(), std::lround(width), std::lround(height), bin, orientation, duplex };
    const bool scale = FMode == TvezPrintMode::pmScale;
    if (scale) {
        // The paper size is not compared here, because in scale mode each page goes on the same
        // chosen sheet.
        if (!FDocStarted || bin != FSent.Bin || orientation != FSent.Orientation || duplex != FSent.Duplex) {
            FPrinter.SetPrintParams(FSheetPaper, FSheetWidth, FSheetHeight, orientation, bin, duplex + 1, copies);
            // Read again after the settings were sent, so that the factors below use the sheet as
            // the printer now reports it.
            FSheetWidth = FPrinter.GetPaperWidth();
            FSheetHeight = FPrinter.GetPaperHeight();
            CheckSize(FSheetWidth, FSheetHeight, vezResources().Get("clPrintSheet"));
        }
    } else if (!FDocStarted || wanted.Paper != FSent.Paper || wanted.Width != FSent.Width
        || wanted.Height != FSent.Height || bin != FSent.Bin || orientation != FSent.Orientation
        || duplex != FSent.Duplex) {
        FPrinter.SetPrintParams(page.GetPaperSize(), width, height, orientation, bin, duplex + 1, copies);
    }
    BeginDoc();
    FPrinter.BeginPage();

    double sx = 1;
    double sy = 1;
    if (scale) {
        // Each axis on its own, so that the page fills the sheet; text
        // keeps the smaller of the two.
        sx = FSheetWidth / width;
        sy = FSheetHeight / height;
        // A page of 148 x 210 mm on a sheet of 210 x 297 mm gets factors of about 1.419 and 1.414,
        // and its texts are given 1.414.
        FPages.SetPrintScale(std::min(sx, sy));
    }
    // At 300 dpi one report pixel takes 300 / 96 = 3.125 printer pixels, and a left margin of 5 mm
    // moves the page by about -59.
    const TPoint dpi = FPrinter.GetDPI();
    // The canvas starts at the printable area's corner; the page's corner
    // goes to the paper's.
    FPages.DrawPage(index, FPrinter.GetCanvas().GetCanvas(), dpi.X / ReportPixelsPerInch * sx,
        dpi.Y / ReportPixelsPerInch * sy, -DevicePixels(FPrinter.GetLeftMargin(), dpi.X),
        -DevicePixels(FPrinter.GetTopMargin(), dpi.Y));
    FReport.InternalOnProgress(TvezProgressType::ptPrinting, index + 1);
    FPrinter.EndPage();
    FSent = wanted;
    FLastDuplex = duplex;
}

// Spreads one page at full size over several sheets, row by row, with the sheet upright or turned,
// whichever takes fewer.
void TvezPrintRun::PrintTiles(int index, const TvezReportPage& page, int bin, int duplex, int copies)
{
    const double width = page.GetPaperWidth();
    const double height = page.GetPaperHeight();
    int across = vezPrintPieces(width, FSheetWidth);
    int down = vezPrintPieces(height, FSheetHeight);
    const int acrossTurned = vezPrintPieces(width, FSheetHeight);
    const int downTurned = vezPrintPieces(height, FSheetWidth);
    // A page of 297 x 420 mm on sheets of 210 x 297 mm needs 2 x 2 upright but 1 x 2 turned, so it
    // is turned. On a tie the sheet stays upright.
    const bool turned = acrossTurned * downTurned < across * down;
    if (turned) {
        across = acrossTurned;
        down = downTurned;
    }
    const TPrinterOrientation orientation = turned ? poLandscape : poPortrait;
    if (!FDocStarted || orientation != FSent.Orientation)
        FPrinter.SetPrintParams(FSheetPaper, FSheetWidth, FSheetHeight, orientation, bin, duplex + 1, copies);
    BeginDoc();

    const TPoint dpi = FPrinter.GetDPI();
    // FSheetWidth and FSheetHeight describe the upright sheet, so they change places when it is
    // turned.
    const double sheetW = DevicePixels(turned ? FSheetHeight : FSheetWidth, dpi.X);
    const double sheetH = DevicePixels(turned ? FSheetWidth : FSheetHeight, dpi.Y);
    const double left = DevicePixels(FPrinter.GetLeftMargin(), dpi.X);
    const double top = DevicePixels(FPrinter.GetTopMargin(), dpi.Y);
    const double right = DevicePixels(FPrinter.GetRightMargin(), dpi.X);
    const double bottom = DevicePixels(FPrinter.GetBottomMargin(), dpi.Y);
    const double overlapX = DevicePixels(vezPrintTileOverlap, dpi.X);
    const double overlapY = DevicePixels(vezPrintTileOverlap, dpi.Y);
    TCanvas& canvas = FPrinter.GetCanvas().GetCanvas();

    double usedHeight = 0;
    double offsetY = -top;
    for (int row = 0; row < down; ++row) {
        double usedWidth = 0;
        double offsetX = -left;
        for (int column = 0; column < across; ++column) {
            FPrinter.BeginPage();
                    FPages.DrawPage(index, canvas, dpi.X / ReportPixelsPerInch, dpi.Y / ReportPixelsPerInch, offsetX, offsetY);
            FPrinter.EndPage();
            // The next tile starts where this one's printable area ended,
            // less the overlap.
            usedWidth += sheetW - (column == 0 ? 0 : left) - right - overlapX;
            // With a 210 mm sheet, 5 mm margins and 3 mm overlap, the first tile shows the page up
            // to 205 mm and the second starts at 202. The left margin is not taken off for column
            // 0, whose offset already hides that strip; the second tile adds 210 - 5 - 5 - 3 =
            // 197, putting the third at 399.
            offsetX = -usedWidth;
        }
        usedHeight += sheetH - (row == 0 ? 0 : top) - bottom - overlapY;
        offsetY = -usedHeight;
    }
    FReport.InternalOnProgress(TvezProgressType::ptPrinting, index + 1);
    FSent.Orientation = orientation;
}

// Runs after each page of the copy loops. Handling messages here lets a user's stop come in, which
// Stopped then finds before the next page.
void TvezPrintRun::PageDone()
{
    if (Application)
        Application->ProcessMessages();
    ++FSheetsPrinted;
    FPages.ClearPageCache();
}

// Passing -1 finds the first page to join. Pages come in report order.
int TvezPrintRun::NextJoined(int index) const
{
    const int count = FPages.GetCount();
    for (int i = index + 1; i < count; ++i)
        if (FListed.empty() || FListed[static_cast<size_t>(i)])
            return i;
    return -1;
}

// Lays pages out in equal cells, several to a sheet. False means the user stopped it, and the
// document is then already dropped.
bool TvezPrintRun::PrintJoined()
{
    FSheetsPrinted = 0;
    int current = NextJoined(-1);
    if (current < 0)
        return true;
    double width = 0;
    double height = 0;
    int bin = 0;
    int duplex = FDialogDuplex;
    {
        // The first page alone decides the cell size, bin and duplex mode for the whole run. The
        // block lets go of it before printing starts.
        const std::shared_ptr<TvezReportPage> first = BuiltPage(current);
        width = first->GetPaperWidth();
        height = first->GetPaperHeight();
        CheckSize(width, height, FormatChecked(vezResources().Get("clPrintPage"), "Страница %d", { int64_t { current + 1 } }));
        bin = first->GetBin();
        if (duplex == 0)
            duplex = first->GetDuplex();
    }
    // The cells of the first page's size on the sheet upright and turned;
    // the way that holds more wins.
    int across = vezPrintCells(FSheetWidth, width);
    int down = vezPrintCells(FSheetHeight, height);
    const int acrossTurned = vezPrintCells(FSheetHeight, width);
    const int downTurned = vezPrintCells(FSheetWidth, height);
    // Pages of 148 x 210 mm on a 210 x 297 mm sheet fit once upright and twice turned, so the
    // sheet is turned; a tie keeps it upright.
    const bool turned = acrossTurned * downTurned > across * down;
    if (turned) {
        across = acrossTurned;
        down = downTurned;
    }
    if (Stopped())
        return false;
    // One copy is asked for here, as the copies already take cells of their own; passing FCopies
    // would multiply them twice.
    FPrinter.SetPrintParams(FSheetPaper, FSheetWidth, FSheetHeight, turned ? poLandscape : poPortrait, bin,
        duplex + 1, 1);
    BeginDoc();

    const TPoint dpi = FPrinter.GetDPI();
    const double cellW = DevicePixels(width, dpi.X);
    const double cellH = DevicePixels(height, dpi.Y);
    const double left = DevicePixels(FPrinter.GetLeftMargin(), dpi.X);
    const double top = DevicePixels(FPrinter.GetTopMargin(), dpi.Y);
    TCanvas& canvas = FPrinter.GetCanvas().GetCanvas();
    // Each page fills FCopies cells in a row, carried over to the next
    // sheet when this one is full; a sheet is begun only for a page.
    int copy = 1;
    // With three copies of pages A and B and two cells to a sheet, the sheets hold A A, A B and B
    // B. Both copy and current carry over from one sheet to the next.
    while (current >= 0) {
        FPrinter.BeginPage();
            int reached = current;
        double offsetY = -top;
        // Both loops also stop when the pages run out, leaving the rest of the last sheet blank.
        for (int row = 0; row < down && current >= 0; ++row) {
            double offsetX = -left;
            for (int column = 0; column < across && current >= 0; ++column) {
                // Each page is built before its first cell is drawn: one
                // that cannot be is not left as an empty cell.
                if (copy == 1)
                    BuiltPage(current);
                FPages.SetCopyNo(copy);
                FPages.DrawPage(current, canvas, dpi.X / ReportPixelsPerInch, dpi.Y / ReportPixelsPerInch, offsetX,
                    offsetY);
                offsetX += cellW;
                // Kept apart from current, which may already be the next page or -1 by the time
                // progress is reported.
                reached = current;
                if (copy < FCopies) {
                    ++copy;
                } else {
                    copy = 1;
                    current = NextJoined(current);
                }
            }
            offsetY += cellH;
        }
        FPrinter.EndPage();
        FReport.InternalOnProgress(TvezProgressType::ptPrinting, reached + 1);
        if (Application)
            Application->ProcessMessages();
        // Checked right after the messages were handled, so a stop takes effect before another
        // sheet begins.
        if (Stopped())
            return false;
        ++FSheetsPrinted;
        FPages.ClearPageCache();
    }
    return true;
}
