/*
 * Stands for another report page as a framed box, drawn with its name over the usual view
 * background. Each change of the link goes through SetPage, which keeps the page's side in step,
 * except when the page itself goes and clears it through PageFreed.
 */
#include "report/core/model/vez_subreport.h"

#include "platform/gdi/canvas.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_page.h"
#include "report/core/text/engine_resources.h"

// The box's colour where the designer shows it: silver.
constexpr TColor SubreportColor = 0xC0C0C0;

TvezSubreport::TvezSubreport(TComponent* AOwner)
    : TvezView(AOwner)
{
    vezRegisterBandClasses();
    SetObjectStyle(GetObjectStyle() & ~csPreviewVisible);
    GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    GetFont().SetName("Tahoma");
    GetFont().SetSize(8);
    SetColor(SubreportColor);
}

// Unlinks first, so that the page is not left with a pointer to a freed box.
TvezSubreport::~TvezSubreport() { SetPage(nullptr); }

void TvezSubreport::SetPage(TvezReportPage* value)
{
    if (value == FPage)
        return;
    // The old page lets go before the new one is told. The test above keeps a repeated call from
    // registering the box twice.
    if (FPage)
        FPage->RemoveSubReport(this);
    FPage = value;
    if (FPage)
        FPage->AddSubReport(this);
}

void TvezSubreport::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    TvezView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    canvas.GetFont().Assign(GetFont());
    canvas.TextOut(GetX() + 2, GetY() + 2, GetName());
}

std::string TvezSubreport::GetDescription() const { return vezResources().Get("obSubRep"); }
