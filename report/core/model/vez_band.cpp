/*
 * Implements the behaviour shared by the report's bands: their numbering, the chain of child
 * bands, snapping to a character grid, and the column and record handling of data bands. The order
 * of the table in vezBands fixes each band's number, which the layout code turns into a band kind.
 * Links to a child band or a data source are not owning; Notification clears them when the target
 * is removed.
 */
#include "report/core/model/vez_band.h"

#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_page.h"
#include "report/core/text/engine_resources.h"

#include <cmath>

namespace {

// A value snapped to a whole number of cells of size cell, halves to even.
Extended Snap(Extended value, Extended cell) { return std::nearbyint(value / cell) * cell; }

// Only the first occurrence goes, and a missing part leaves the text alone. GetBandName thus turns
// "TvezDataBand4" into "DataBand4" and then "Data4".
void RemoveFirst(std::string& text, const std::string& part)
{
    if (size_t at = text.find(part); at != std::string::npos)
        text.erase(at, part.size());
}

}

// vezBandKind casts an index of this table to TvezBandKind, and vezIsDataKind tests a range of it,
// so the order must match that enumeration and the six data bands must stay together.
const std::array<TClassRef, vezBandCount>& vezBands()
{
    static const std::array<TClassRef, vezBandCount> bands { TClassRef::Of<TvezReportTitle>(),
        TClassRef::Of<TvezReportSummary>(), TClassRef::Of<TvezPageHeader>(), TClassRef::Of<TvezPageFooter>(),
        TClassRef::Of<TvezHeader>(), TClassRef::Of<TvezFooter>(), TClassRef::Of<TvezMasterData>(),
        TClassRef::Of<TvezDetailData>(), TClassRef::Of<TvezSubdetailData>(), TClassRef::Of<TvezDataBand4>(),
        TClassRef::Of<TvezDataBand5>(), TClassRef::Of<TvezDataBand6>(), TClassRef::Of<TvezGroupHeader>(),
        TClassRef::Of<TvezGroupFooter>(), TClassRef::Of<TvezChild>(), TClassRef::Of<TvezColumnHeader>(),
        TClassRef::Of<TvezColumnFooter>(), TClassRef::Of<TvezOverlay>() };
    return bands;
}

TvezBand::TvezBand(TComponent* AOwner)
    : TvezReportComponent(AOwner)
{
    vezRegisterBandClasses();
}

// Takes back the notification request, so that the child keeps no pointer to a destroyed band.
TvezBand::~TvezBand() { SetChild(nullptr); }

std::string TvezBand::GetBandName() const
{
    std::string name = ClassNameOf(this);
    RemoveFirst(name, "Tvez");
    RemoveFirst(name, "Band");
    return name;
}

// The 0 returned for a class outside the table, such as TvezNullBand, is also the number of
// TvezReportTitle.
int TvezBand::BandNumber() const
{
    const auto& bands = vezBands();
    for (int i = vezBandCount - 1; i >= 0; --i)
        if (bands[i].IsInstance(this))
            return i;
    return 0;
}

void TvezBand::SetChild(TvezChild* value)
{
    if (value == FChild)
        return;
    // Walks down from the new child before anything is changed. If A has child B, B.SetChild(A)
    // visits A, then B, and throws; a band set as its own child is caught at the first step.
    for (const TvezBand* b = value; b; b = b->FChild)
        if (b == this)
            throw Exception("Circular child reference is not allowed");
    if (FChild)
        FChild->RemoveFreeNotification(this);
    FChild = value;
    if (FChild)
        FChild->FreeNotification(this);
}

void TvezBand::Notification(TComponent* component, TOperation operation)
{
    TvezReportComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component && component == FChild)
        FChild = nullptr;
}

// Only the direct parent counts: a band whose parent is not a report page does not snap.
bool TvezBand::OnCharacterGrid() const
{
    auto* page = ObjectCast<const TvezReportPage*>(GetParent());
    return page && page->GetCharacterGrid();
}

// With a cell of 10, a value of 24 or 25 becomes 20 and 35 becomes 40.
void TvezBand::SetLeft(Extended value)
{
    TvezReportComponent::SetLeft(OnCharacterGrid() ? Snap(value, vez1CharX) : value);
}

void TvezBand::SetTop(Extended value)
{
    TvezReportComponent::SetTop(OnCharacterGrid() ? Snap(value, vez1CharY) : value);
}

void TvezBand::SetHeight(Extended value)
{
    TvezReportComponent::SetHeight(OnCharacterGrid() ? Snap(value, vez1CharY) : value);
}

void TvezBand::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    (void)canvas;
    (void)scaleX;
    (void)scaleY;
    (void)offsetX;
    (void)offsetY;
}

std::string TvezBand::GetDescription() const { return vezResources().Get("obBand"); }

TvezDataBand::TvezDataBand(TComponent* AOwner)
    : TvezBand(AOwner)
    , FVirtualDataSet(std::make_unique<TvezUserDataSet>(nullptr))
{
    FVirtualDataSet->SetRangeEnd(reCount);
}

TvezDataBand::~TvezDataBand() = default;

std::string TvezDataBand::GetDescription() const { return vezResources().Get("obDataBand"); }

// With 3 columns of width 200 and gap 10, column 3 sits at 2 * 210 = 420, while 4 wraps to column
// 1 at 0 and clears FColumnMaxY. With Columns at 0, any positive value ends up as 1.
void TvezDataBand::SetCurColumn(int value)
{
    if (value > FColumns)
        value = 1;
    FCurColumn = value;
    if (value == 1)
        FColumnMaxY = 0;
    SetLeftDirect((value - 1) * (FColumnWidth + FColumnGap));
}

void TvezDataBand::SetDataSet(TvezDataSet* value) { FDataSet.Set(value); }

std::string TvezDataBand::GetDataSetName() const { return FDataSet.GetName(); }

void TvezDataBand::SetDataSetName(const std::string& value) { FDataSet.SetName(value, GetReport()); }

// Both counts have to change together, since the constructor made the virtual source end by count.
void TvezDataBand::SetRowCount(int value)
{
    FRowCount = value;
    FVirtualDataSet->SetRangeEndCount(value);
}

void TvezDataBand::Notification(TComponent* component, TOperation operation)
{
    // The base call clears the child link; without it a freed child would stay in FChild.
    TvezBand::Notification(component, operation);
    if (operation == TOperation::opRemove)
        FDataSet.Removed(component);
}

std::string TvezGroupHeader::Diff(const TvezComponent* other)
{
    std::string delta = InternalDiff(other);
    // The counter is written without a comparison, so it appears even when other is null.
    if (FDrillDown)
        vezDiffEntry(delta, "Tag", std::to_string(GroupCounter));
    return delta;
}
