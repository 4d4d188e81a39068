/*
 * Gives printers their lists of papers and bins, a canvas whose font follows the printer's
 * resolution, and a virtual printer that works without a driver. The constructor puts a default
 * bin and the custom paper first in the lists, and the lookups by name fall back on those entries.
 * Init must run before the virtual printer's papers and resolution can be used.
 */
#include "report/core/print/printer.h"

#include "report/core/print/paper_table.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_draw_text.h"
#include "platform/print/print_system.h"

#include <cmath>

namespace {

// Windows' number of the automatic paper source.
constexpr int AutomaticBin = 7;

int NumberByName(const std::vector<TvezPrinterListEntry>& list, const std::string& name)
{
    for (const TvezPrinterListEntry& entry : list)
        if (entry.Name == name)
            return entry.Number;
    // An unknown name gives the first entry, the automatic bin or the custom paper. The
    // constructor fills both lists, so front() has an element.
    return list.front().Number;
}

int IndexByNumber(const std::vector<TvezPrinterListEntry>& list, int number)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Number == number)
            return static_cast<int>(i);
    return -1;
}

// Tenths of a millimetre as millimetres with a decimal comma when needed.
std::string TenthsText(int tenths)
{
    // 2159 gives "215,9" and 2970 gives "297".
    return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "");
}

} // namespace

TvezPrinterCanvas::TvezPrinterCanvas(TvezCustomPrinter& printer)
    : FPrinter(printer)
{
    vezRegisterPrinterCanvas(FCanvas);
}

TvezPrinterCanvas::~TvezPrinterCanvas() { vezUnregisterPrinterCanvas(FCanvas); }

void TvezPrinterCanvas::SetFont(const TFont& font)
{
    FCanvas.GetFont().Assign(font);
    // The assigned font is measured at the common resolution, so UpdateFont must convert from
    // there.
    FFontPixelsPerInch = TFont::PixelsPerInch;
    UpdateFont();
}

void TvezPrinterCanvas::UpdateFont()
{
    int resolution = FPrinter.GetDPI().Y;
    // Without a resolution there is nothing to convert to, and an equal one means the font is
    // already converted; scaling twice would enlarge it.
    if (resolution <= 0 || resolution == FFontPixelsPerInch)
        return;
    TFont& font = FCanvas.GetFont();
    // Whole points, as a font's size is given, then the pixels of the new
    // resolution.
    long points = std::lround(-font.GetHeight() * 72.0 / FFontPixelsPerInch);
    // A height of -13 at 96 pixels an inch is 9.75, so 10 points; at 600 that becomes -83.
    font.SetHeight(-static_cast<int>(std::lround(points * resolution / 72.0)));
    FFontPixelsPerInch = resolution;
}

TvezCustomPrinter::TvezCustomPrinter(const std::string& name, const std::string& port)
    : FCanvas(std::make_unique<TvezPrinterCanvas>(*this))
    , FName(name)
    , FPort(port)
{
    FBins.push_back({ vezResources().Get("prDefault"), AutomaticBin });
    FPapers.push_back({ vezResources().Get("prCustom"), vezCustomPaper });
}

TvezCustomPrinter::~TvezCustomPrinter() = default;

int TvezCustomPrinter::BinIndex(int binNumber) const { return IndexByNumber(FBins, binNumber); }
int TvezCustomPrinter::PaperIndex(int paperNumber) const { return IndexByNumber(FPapers, paperNumber); }
int TvezCustomPrinter::BinNameToNumber(const std::string& name) const { return NumberByName(FBins, name); }
int TvezCustomPrinter::PaperNameToNumber(const std::string& name) const { return NumberByName(FPapers, name); }

void TvezVirtualPrinter::Init()
{
    // A second run would append every paper again.
    if (FInitialized)
        return;
    FDPI = { Resolution, Resolution };
    FDefPaper = vezDefaultPaper;
    FDefOrientation = poPortrait;
    FDefPaperWidth = 210;
    FDefPaperHeight = 297;
    // There is no driver to name the papers: each takes its usual name, or
    // its size, and its number where that name is taken already.
    for (const TPaperInfo& paper : vezPaperTable()) {
        std::string name = WindowsPaperName(paper.Number);
        if (name.empty())
            name = TenthsText(paper.Width) + " x " + TenthsText(paper.Height) + " mm";
        // An unknown name yields vezCustomPaper, so another number means the name is taken. The
        // custom paper's own name yields it too and needs the second test.
        if (PaperNameToNumber(name) != vezCustomPaper || name == FPapers.front().Name)
            name += " (" + std::to_string(paper.Number) + ")";
        FPapers.push_back({ name, paper.Number });
    }
    // No bin is chosen until SetPrintParams gives one.
    FSelectedBin = -1;
    FInitialized = true;
    SetViewParams(FDefPaper, FDefPaperWidth, FDefPaperHeight, FDefOrientation);
}

void TvezVirtualPrinter::SetViewParams(int paperSize, double paperWidth, double paperHeight,
    TPrinterOrientation orientation)
{
    double width = 0;
    double height = 0;
    if (paperSize != vezCustomPaper && vezGetPaperDimensions(paperSize, width, height)) {
        // The table is portrait: A4 in landscape becomes 297 by 210.
        if (orientation == poLandscape)
            std::swap(width, height);
        FPaper = paperSize;
    } else {
        FPaper = vezCustomPaper;
        // Custom sizes are kept as given, not swapped for landscape.
        width = paperWidth;
        height = paperHeight;
    }
    FPaperWidth = width;
    FPaperHeight = height;
    FOrientation = orientation;
    FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = Margin;
}

void TvezVirtualPrinter::SetPrintParams(int paperSize, double paperWidth, double paperHeight,
    TPrinterOrientation orientation, int bin, int, int)
{
    // The two unnamed numbers have no effect on a virtual printer.
    SetViewParams(paperSize, paperWidth, paperHeight, orientation);
    FSelectedBin = bin;
}
