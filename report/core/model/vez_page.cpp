#include "report/core/model/vez_page.h"

#include "platform/gdi/picture.h"
#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/print/paper_table.h"
#include "report/core/print/printers.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

// Paper values keep 8 decimals: enough for a thousandth of a micrometre,
// few enough that a value read back from its text is the one written.
constexpr Extended PaperValueScale = 1e8L;
// 2^64: the extended type's mantissa holds no fraction from here on.
constexpr Extended WholeScaledValues = 18446744073709551616.0L;

// A sheet is a whole number of pixels; vezRound keeps a huge sheet within
// the range of int.
Extended SheetPixels(Extended millimetres) { return vezRound(millimetres * vez01cm); }

// The engine asks a page for its footers' classes several times a row, and
// the class test walks the runtime's class chain comparing names: whether
// an object is of a class depends only on its own class, so the last
// answers are kept per pair of classes (per thread), as ObjectCast keeps
// its own. A class is told by its type name's address, which is its own.
bool IsOfClass(const TClassRef& asked, const TObject* object)
{
    struct TSeen {
        const char* Asked { nullptr };
        const std::type_info* Class { nullptr };
        bool Is { false };
    };
    constexpr unsigned kSeen = 32;
    thread_local TSeen seen[kSeen];
    thread_local unsigned next = 0;
    const char* askedName = asked.GetTypeIndex().name();
    const std::type_info* objectClass = &typeid(*object);
    for (const TSeen& entry : seen)
        if (entry.Asked == askedName && entry.Class == objectClass)
            return entry.Is;
    const bool is = asked.IsInstance(object);
    seen[next++ % kSeen] = { askedName, objectClass, is };
    return is;
}

}

Extended vezRoundPaperValue(Extended value, const std::string& what)
{
    if (!std::isfinite(value))
        throw EvezPageError(what + " must be a finite number of millimetres");
    const Extended scaled = value * PaperValueScale;
    // Beyond this every scaled value is whole: the value has no decimals
    // left to round, and scaling back would only lose bits.
    if (std::fabs(scaled) >= WholeScaledValues)
        return value;
    return std::nearbyint(scaled) / PaperValueScale;
}

TvezPage::TvezPage(TComponent* AOwner)
    : TvezComponent(AOwner)
{
    vezRegisterPageClasses();
}

TvezPage::~TvezPage() = default;

TvezReportPage::TvezReportPage(TComponent* AOwner)
    : TvezPage(AOwner)
    , FBackground(std::make_unique<TvezPictureView>(nullptr))
    , FColumnPositions(std::make_unique<TStringList>())
    , FHGuides(std::make_unique<TStringList>())
    , FVGuides(std::make_unique<TStringList>())
{
    FBackground->SetColor(clTransparent);
    FBackground->SetKeepAspectRatio(false);
    SetNameStem("Page");
    SetPaperSize(vezDefaultPaper);
}

TvezReportPage::~TvezReportPage()
{
    for (TvezSubreport* subreport : FSubReports)
        subreport->PageFreed();
    FSubReports.clear();
}

std::string TvezReportPage::GetDescription() const { return vezResources().Get("obRepPage"); }

void TvezReportPage::Notification(TComponent* component, TOperation operation)
{
    TvezPage::Notification(component, operation);
    if (operation == TOperation::opRemove)
        FDataSet.Removed(component);
}

void TvezReportPage::AddSubReport(TvezSubreport* subreport)
{
    std::erase(FSubReports, subreport);
    FSubReports.push_back(subreport);
}

void TvezReportPage::RemoveSubReport(TvezSubreport* subreport) { std::erase(FSubReports, subreport); }

void TvezReportPage::StorePaper(int size, Extended width, Extended height)
{
    FPaperSize = size;
    FPaperWidth = width;
    FPaperHeight = height;
    UpdateDimensions();
}

void TvezReportPage::SetPaperSize(int value)
{
    FPaperSize = value;
    if (value >= vezCustomPaper)
        return;
    double width = 0;
    double height = 0;
    if (!vezGetPaperDimensions(value, width, height))
        return;
    if (FOrientation == poLandscape)
        std::swap(width, height);
    StorePaper(value, width, height);
}

void TvezReportPage::SetPaperWidth(Extended value)
{
    StorePaper(vezCustomPaper, vezRoundPaperValue(value, "PaperWidth"), FPaperHeight);
}

void TvezReportPage::SetPaperHeight(Extended value)
{
    StorePaper(vezCustomPaper, FPaperWidth, vezRoundPaperValue(value, "PaperHeight"));
}

void TvezReportPage::SetSizeAndDimensions(int size, Extended width, Extended height)
{
    StorePaper(size, vezRoundPaperValue(width, "PaperWidth"), vezRoundPaperValue(height, "PaperHeight"));
}

void TvezReportPage::UpdateDimensions()
{
    SetWidth(SheetPixels(FPaperWidth));
    SetHeight(SheetPixels(FPaperHeight));
}

void TvezReportPage::SetDefaults()
{
    FLeftMargin = 10;
    FRightMargin = 10;
    FTopMargin = 10;
    FBottomMargin = 10;
    // The print system offers the virtual printer when none is installed;
    // without even that the sheet is A4 portrait.
    const TvezCustomPrinter* printer = vezPrinters().GetCurrentPrinter();
    FOrientation = printer ? printer->GetDefOrientation() : poPortrait;
    if (printer)
        StorePaper(printer->GetDefPaper(), printer->GetDefPaperWidth(), printer->GetDefPaperHeight());
    else
        StorePaper(vezDefaultPaper, 210, 297);
}

void TvezReportPage::SetOrientation(TPrinterOrientation value)
{
    if (value != FOrientation) {
        std::swap(FPaperWidth, FPaperHeight);
        const Extended left = FLeftMargin;
        const Extended right = FRightMargin;
        const Extended top = FTopMargin;
        const Extended bottom = FBottomMargin;
        if (value == poLandscape) {
            FLeftMargin = top;
            FRightMargin = bottom;
            FTopMargin = right;
            FBottomMargin = left;
        } else {
            FLeftMargin = bottom;
            FRightMargin = top;
            FTopMargin = left;
            FBottomMargin = right;
        }
        UpdateDimensions();
    }
    FOrientation = value;
}

void TvezReportPage::SetColumns(int value)
{
    if (value < 0 || value > vezMaxPageColumns)
        throw EvezPageError("Columns of " + GetName() + " must lie between 0 and "
                            + std::to_string(vezMaxPageColumns) + ", not " + std::to_string(value));
    FColumns = value;
    FColumnPositions->Clear();
    if (value == 0)
        return;
    FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / value;
    for (int i = 0; i < value; ++i)
        FColumnPositions->Add(vezTemplateFloat(i * FColumnWidth));
}

void TvezReportPage::ClearGuides()
{
    FHGuides->Clear();
    FVGuides->Clear();
}

TColor TvezReportPage::GetColor() const { return FBackground->GetColor(); }

void TvezReportPage::SetColor(TColor value) { FBackground->SetColor(value); }

TPicture& TvezReportPage::GetBackPicture() const { return FBackground->GetPicture(); }

void TvezReportPage::SetBackPicture(const TPicture& value) { FBackground->SetPicture(value); }

TvezFrame& TvezReportPage::GetFrame() const { return FBackground->GetFrame(); }

void TvezReportPage::SetFrame(const TvezFrame& value) { FBackground->SetFrame(value); }

TvezBand* TvezReportPage::FindBand(const TClassRef& bandClass) const
{
    if (bandClass.IsNull())
        return nullptr;
    for (TvezComponent* child : GetObjects())
        if (IsOfClass(bandClass, child))
            if (auto* band = ObjectCast<TvezBand*>(child))
                return band;
    return nullptr;
}

Extended TvezReportPage::PrintableWidth() const { return (FPaperWidth - FLeftMargin - FRightMargin) * vez01cm; }

Extended TvezReportPage::PrintableHeight() const { return (FPaperHeight - FTopMargin - FBottomMargin) * vez01cm; }

void TvezReportPage::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    FBackground->SetBounds(0, 0, PrintableWidth(), PrintableHeight());
    FBackground->Draw(canvas, scaleX, scaleY, offsetX + scaleX * FLeftMargin * vez01cm,
                      offsetY + scaleY * FTopMargin * vez01cm);
}

void TvezReportPage::AlignChildren()
{
    SetWidth(PrintableWidth());
    SetHeight(PrintableHeight());
    TvezPage::AlignChildren();
    for (TvezComponent* child : std::vector<TvezComponent*>(GetObjects())) {
        auto* band = ObjectCast<TvezBand*>(child);
        if (!band)
            continue;
        if (band->GetVertical())
            band->SetHeight(GetHeight() - band->GetTop());
        else
            band->SetWidth(GetWidth() - band->GetLeft());
        band->AlignChildren();
    }
    UpdateDimensions();
}

TvezDataPage::TvezDataPage(TComponent* AOwner)
    : TvezPage(AOwner)
{
    SetWidth(1000);
    SetHeight(1000);
}

TvezDataPage::~TvezDataPage() = default;

std::string TvezDataPage::GetDescription() const { return vezResources().Get("obDataPage"); }
