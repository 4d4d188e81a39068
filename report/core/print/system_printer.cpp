#include "report/core/print/system_printer.h"

#include "platform/core/file_io.h"
#include "platform/core/format.h"
#include "platform/print/pdf_document.h"
#include "report/core/print/paper_table.h"
#include "report/core/print/printer_dialogs.h"
#include "report/core/text/engine_resources.h"

#include <cmath>

namespace {

constexpr int SystemAutomaticBin = 7;
// Papers and bins without a Windows number get one from here up, in the
// order the printer lists them.
constexpr int FirstOwnNumber = 257;
// What a printer whose driver does not tell its resolution is taken to
// have, while a drawing device can still be opened on it: the resolution
// report text is measured at.
constexpr int FallbackResolution = 600;
// A printer with no resolution at all has nothing to draw on.
constexpr const char* SPrinterNotValid = "Printer selected is not valid";

double WholeMillimetres(double mm) { return std::round(mm); }

TPrintSides SidesOf(int duplex)
{
    switch (duplex) {
    case 2:
        return TPrintSides::LongEdge;
    case 3:
        return TPrintSides::ShortEdge;
    case 4:
        return TPrintSides::OneSided;
    default:
        return TPrintSides::Unchanged;
    }
}

} // namespace

TvezPrinter::TvezPrinter(const std::string& name, const std::string& port)
    : TvezCustomPrinter(name, port)
{
}

TvezPrinter::~TvezPrinter()
{
    if (FDocument)
        FDocument->Finish(FCanvas->GetCanvas(), {});
}

void TvezPrinter::Init()
{
    if (FInitialized)
        return;
    TPrinterDetails details;
    try {
        details = PrintSystem().Details(FName);
    } catch (const EPrintError& e) {
        // The printer stays usable for nothing but its name; printing on it
        // reports this.
        FInitError = e.Message();
        return;
    }
    const bool driverTells = details.ResolutionX > 0 && details.ResolutionY > 0;
    if (!driverTells && details.DeviceResolution <= 0) {
        // Nothing can be measured or drawn for it: the printer stays
        // uninitialised, and selecting or using it says so.
        FInitError = SPrinterNotValid;
        throw EPrintError(SPrinterNotValid);
    }
    FDPI = { details.ResolutionX > 0 ? details.ResolutionX : FallbackResolution,
        details.ResolutionY > 0 ? details.ResolutionY : FallbackResolution };

    int nextNumber = FirstOwnNumber;
    for (const TPrintPaper& spec : details.Papers) {
        int number = spec.WindowsId;
        if (number <= 0 || number == vezCustomPaper || PaperIndex(number) >= 0)
            number = nextNumber++;
        FPapers.push_back({ spec.Name, number });
        FPaperSpecs.push_back({ number, spec });
    }
    nextNumber = FirstOwnNumber;
    FBinKeys.push_back({});
    for (const TPrintBin& bin : details.Bins) {
        if (bin.WindowsId == SystemAutomaticBin)
            continue;
        int number = bin.WindowsId;
        if (number <= 0 || BinIndex(number) >= 0)
            number = nextNumber++;
        FBins.push_back({ bin.Name, number });
        FBinKeys.push_back(bin.Key);
    }

    const TPaper* start = nullptr;
    for (const TPaper& paper : FPaperSpecs)
        if (paper.Spec.Key == details.DefaultPaper)
            start = &paper;
    if (!start && !FPaperSpecs.empty())
        start = &FPaperSpecs.front();
    FDefOrientation = details.DefaultLandscape ? poLandscape : poPortrait;
    if (start) {
        ApplyPaper(*start, FDefOrientation);
        FPaper = start->Number;
    }
    FDefPaper = FPaper;
    FDefPaperWidth = FPaperWidth;
    FDefPaperHeight = FPaperHeight;
    FOrientation = FDefOrientation;
    FSelectedBin = -1;
    FInitialized = true;
    FCanvas->UpdateFont();
}

const TvezPrinter::TPaper* TvezPrinter::FindPaper(int number) const
{
    for (const TPaper& paper : FPaperSpecs)
        if (paper.Number == number)
            return &paper;
    return nullptr;
}

void TvezPrinter::ApplyPaper(const TPaper& paper, TPrinterOrientation orientation)
{
    const TPrintPaper& s = paper.Spec;
    // Turning the sheet for landscape brings its top edge to the left.
    if (orientation == poLandscape) {
        FPaperWidth = WholeMillimetres(s.Height);
        FPaperHeight = WholeMillimetres(s.Width);
        FLeftMargin = WholeMillimetres(s.Top);
        FTopMargin = WholeMillimetres(s.Right);
        FRightMargin = WholeMillimetres(s.Bottom);
        FBottomMargin = WholeMillimetres(s.Left);
    } else {
        FPaperWidth = WholeMillimetres(s.Width);
        FPaperHeight = WholeMillimetres(s.Height);
        FLeftMargin = WholeMillimetres(s.Left);
        FTopMargin = WholeMillimetres(s.Top);
        FRightMargin = WholeMillimetres(s.Right);
        FBottomMargin = WholeMillimetres(s.Bottom);
    }
}

void TvezPrinter::SetViewParams(int paperSize, double paperWidth, double paperHeight,
    TPrinterOrientation orientation)
{
    Init();
    const TPaper* paper = paperSize == vezCustomPaper ? nullptr : FindPaper(paperSize);
    if (paper) {
        ApplyPaper(*paper, orientation);
    } else {
        // A custom size, or a number the printer does not offer: the page
        // keeps its own size on the margins of A4 (or of the printer's own
        // paper when it has no A4).
        const TPaper* frame = FindPaper(vezDefaultPaper);
        if (!frame)
            frame = FindPaper(FDefPaper);
        if (frame)
            ApplyPaper(*frame, orientation);
        double width = paperWidth;
        double height = paperHeight;
        if (paperSize != vezCustomPaper && vezGetPaperDimensions(paperSize, width, height)
            && orientation == poLandscape)
            std::swap(width, height);
        FPaperWidth = width;
        FPaperHeight = height;
    }
    FPaper = paperSize;
    FOrientation = orientation;
}

std::string TvezPrinter::BinKey(int number) const
{
    int index = BinIndex(number);
    return index > 0 ? FBinKeys[static_cast<size_t>(index)] : std::string();
}

void TvezPrinter::SetPrintParams(int paperSize, double paperWidth, double paperHeight,
    TPrinterOrientation orientation, int bin, int duplex, int copies)
{
    SetViewParams(paperSize, paperWidth, paperHeight, orientation);
    // Only the first sheet of a job sets what the job asks as a whole.
    if (FPageStarted)
        return;
    const TPaper* paper = paperSize == vezCustomPaper ? nullptr : FindPaper(paperSize);
    FJobOptions.PaperKey = paper ? paper->Spec.Key : std::string();
    FJobOptions.PaperWidth = paper ? 0 : paperWidth;
    FJobOptions.PaperHeight = paper ? 0 : paperHeight;
    FJobOptions.Landscape = orientation == poLandscape;
    FJobOptions.Copies = copies > 0 ? copies : 1;
    int useBin = FSelectedBin != -1 ? FSelectedBin : bin;
    FJobOptions.BinKey = useBin == SystemAutomaticBin ? std::string() : BinKey(useBin);
    TPrintSides sides = SidesOf(duplex);
    if (sides != TPrintSides::Unchanged)
        FJobOptions.Sides = sides;
}

void TvezPrinter::RequireInitialized()
{
    Init();
    if (!FInitialized)
        throw EPrintError(FormatChecked(vezResources().Get("clPrinterNotStarted"),
            "Не удалось начать печать на принтере \"%s\": %s", { FName, FInitError }));
    if (FPrinting || FRawPrinting)
        throw EInvalidOperation(FormatChecked(
            vezResources().Get("clPrinterBusy"), "На принтере \"%s\" уже печатается документ", { FName }));
    if (!FFileName.empty() && FileKindOf(FolderOf(FFileName)) == TFileKind::Missing)
        throw EPrintError(FormatChecked(vezResources().Get("clPrintFolderMissing"),
            "Не удалось напечатать в файл \"%s\": его папка не существует", { FFileName }));
}

void TvezPrinter::BeginDoc()
{
    RequireInitialized();
    FDocument = std::make_unique<TPdfDocument>(FTitle, FDPI.Y);
    FPageStarted = false;
    FPrinting = true;
}

void TvezPrinter::BeginPage()
{
    if (!FDocument)
        return;
    TSheetLayout sheet;
    sheet.Landscape = FOrientation == poLandscape;
    // The sheet is given as it lies; the document holds it in portrait.
    sheet.Width = sheet.Landscape ? FPaperHeight : FPaperWidth;
    sheet.Height = sheet.Landscape ? FPaperWidth : FPaperHeight;
    sheet.Left = FLeftMargin;
    sheet.Top = FTopMargin;
    sheet.Right = FRightMargin;
    sheet.Bottom = FBottomMargin;
    FDocument->BeginPage(FCanvas->GetCanvas(), sheet);
    FPageStarted = true;
}

void TvezPrinter::EndPage() { }

std::string TvezPrinter::EndDocument()
{
    std::string document;
    if (FDocument) {
        document = FDocument->Finish(FCanvas->GetCanvas(), {});
        FDocument.reset();
    }
    FPrinting = false;
    FRawPrinting = false;
    FPageStarted = false;
    FSelectedBin = -1;
    FFileName.clear();
    // A job's copies, sides and source are its own; the next starts afresh.
    FJobOptions = {};
    return document;
}

void TvezPrinter::Deliver(const std::string& fileName, const char* format, const std::string& document,
    const TPrintJobOptions& options)
{
    if (!fileName.empty())
        WriteFileAtomic(fileName, document);
    else
        PrintSystem().Submit(FName, FTitle, format, document, options);
}

void TvezPrinter::EndDoc()
{
    if (!FPrinting)
        return;
    std::string fileName = FFileName;
    TPrintJobOptions options = FJobOptions;
    std::string document = EndDocument();
    Deliver(fileName, PrintFormatPdf, document, options);
}

void TvezPrinter::Abort()
{
    if (!FPrinting && !FRawPrinting)
        return;
    EndDocument();
    FRawData.clear();
}

void TvezPrinter::BeginRAWDoc()
{
    RequireInitialized();
    FRawData.clear();
    FRawPrinting = true;
}

void TvezPrinter::WriteRAWDoc(const std::string& text)
{
    if (FRawPrinting)
        FRawData += text;
}

void TvezPrinter::EndRAWDoc()
{
    if (!FRawPrinting)
        return;
    std::string fileName = FFileName;
    TPrintJobOptions options = FJobOptions;
    std::string data = std::move(FRawData);
    FRawData.clear();
    EndDocument();
    Deliver(fileName, PrintFormatRaw, data, options);
}

bool TvezPrinter::PropertiesDlg()
{
    Init();
    int bin = FSelectedBin != -1 ? FSelectedBin : SystemAutomaticBin;
    TPrintSides sides = FJobOptions.Sides;
    if (!PrinterPropertiesDialog().Execute(*this, bin, sides))
        return false;
    // Only the paper source is read back; the page's own settings hold the
    // rest.
    FSelectedBin = bin;
    return true;
}
