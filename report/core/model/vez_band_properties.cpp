/*
 * Publishes the properties and events of the band classes and the subreport through the RTTI
 * layer, then registers the classes by name. The accessors behind the widely shared properties sit
 * on TvezBand, but each band class publishes for itself the ones it shows. Small helpers build one
 * property record each and put it under the right owner; the Publish functions call them class by
 * class. vezRegisterBandClasses runs the whole sequence a single time, after the view and data set
 * classes that some of these properties and classes rest on.
 */
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_publish.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/model/vez_page.h"

#include <mutex>

namespace {

using vezPublish::As;

// A property of a base class's accessors that owner publishes.
TPropInfo On(const TClassRef& owner, TPropInfo info)
{
    // The owner is overwritten after the record is built, because accessors taken from TvezBand
    // say nothing of the class that is to show the property. Without this, AllowSplit of a group
    // footer could not be told from that of a page header, which must not have it.
    info.Owner = owner;
    return info;
}

using B = TvezBand;

// The Boolean of B (or of a band class) that owner publishes, with its
// default.
template<typename T>
void Flag(const TClassRef& owner, const std::string& name, bool (T::*get)() const, void (T::*set)(bool),
          bool byDefault = false)
{
    // The default is given as an ordinal, 1 or 0. It describes the property and sets nothing on an
    // object, so it has to agree with the value a new band starts with.
    PublishProperty(On(owner, MakeProperty(name, BooleanTypeInfo(), get, set)).WithDefault(byDefault ? 1 : 0));
}

void Child(const TClassRef& owner)
{
    PublishProperty(On(owner, MakeProperty("Child", ClassTypeInfo<TvezChild>(), &B::GetChild, &B::SetChild)));
}

// Holds what a band of whatever kind shows. AllowSplit, Child and the other four of BandFlags are
// left out on purpose: published here, they would belong to TvezBand itself and so to the page
// footer and overlay too, which publish none of them.
void PublishBand()
{
    const TClassRef band = TClassRef::Of<B>();
    vezPublish::Bounds(band);
    vezPublish::Font(band);
    vezPublish::Restrictions(band);
    Flag(band, "Vertical", &B::GetVertical, &B::SetVertical);
    vezPublish::Visible(band);
    vezPublish::Event(band, "OnAfterCalcHeight", &B::OnAfterCalcHeight);
    vezPublish::Event(band, "OnAfterPrint", &TvezReportComponent::OnAfterPrint);
    vezPublish::Event(band, "OnBeforePrint", &TvezReportComponent::OnBeforePrint);
}

// AllowSplit, Child, KeepChild, PrintChildIfInvisible, StartNewPage and
// Stretched, which most bands show; each as flags says.
enum BandFlags : unsigned {
    // One bit for each property, so that a set of them is a sum: bfAllowSplit | bfChild is 3, and
    // the six together make 63, which is bfCommon. A seventh flag would need the value 64, a test
    // in Common and a new bfCommon of 127.
    bfAllowSplit = 1,
    bfChild = 2,
    bfKeepChild = 4,
    bfPrintChild = 8,
    bfStartNewPage = 16,
    bfStretched = 32,
    bfCommon = 63,
};

// Tests the flags in a fixed order, whatever order the caller joins them in. A class that needs
// one of its own properties between two shared ones calls this several times; no flag may be given
// twice for the same owner, or that property is published twice.
void Common(const TClassRef& owner, unsigned flags)
{
    if (flags & bfAllowSplit)
        Flag(owner, "AllowSplit", &B::GetAllowSplit, &B::SetAllowSplit);
    if (flags & bfChild)
        Child(owner);
    if (flags & bfKeepChild)
        Flag(owner, "KeepChild", &B::GetKeepChild, &B::SetKeepChild);
    if (flags & bfPrintChild)
        Flag(owner, "PrintChildIfInvisible", &B::GetPrintChildIfInvisible, &B::SetPrintChildIfInvisible);
    if (flags & bfStartNewPage)
        Flag(owner, "StartNewPage", &B::GetStartNewPage, &B::SetStartNewPage);
    if (flags & bfStretched)
        Flag(owner, "Stretched", &B::GetStretched, &B::SetStretched);
}

void OutlineText(const TClassRef& owner)
{
    PublishProperty(On(owner, MakeProperty("OutlineText", StringTypeInfo(), &B::GetOutlineText, &B::SetOutlineText)));
}

void PublishDataBand()
{
    using D = TvezDataBand;
    const TClassRef data = TClassRef::Of<D>();
    // The shared properties are spread over four calls with 3, 4, 8 and 48, which add up to 63: a
    // data band shows all six, each once, with its own properties between them in nearly
    // alphabetical order.
    Common(data, bfAllowSplit | bfChild);
    // The accessors from here on that are TvezDataBand's own go without On, since class and owner
    // are the same.
    PublishProperty(MakeProperty("Columns", IntegerTypeInfo(), &D::GetColumns, &D::SetColumns).WithDefault(0));
    PublishProperty(MakeProperty("ColumnWidth", ExtendedTypeInfo(), &D::GetColumnWidth, &D::SetColumnWidth));
    PublishProperty(MakeProperty("ColumnGap", ExtendedTypeInfo(), &D::GetColumnGap, &D::SetColumnGap));
    PublishProperty(MakeProperty("DataSet", ClassTypeInfo<TvezDataSet>(), &D::GetDataSet, &D::SetDataSet));
    PublishProperty(MakeProperty("DataSetName", StringTypeInfo(), &D::GetDataSetName, &D::SetDataSetName));
    Flag(data, "FooterAfterEach", &D::GetFooterAfterEach, &D::SetFooterAfterEach);
    Common(data, bfKeepChild);
    Flag(data, "KeepFooter", &D::GetKeepFooter, &D::SetKeepFooter);
    Flag(data, "KeepHeader", &D::GetKeepHeader, &D::SetKeepHeader);
    Flag(data, "KeepTogether", &D::GetKeepTogether, &D::SetKeepTogether);
    OutlineText(data);
    Common(data, bfPrintChild);
    Flag(data, "PrintIfDetailEmpty", &D::GetPrintIfDetailEmpty, &D::SetPrintIfDetailEmpty);
    PublishProperty(MakeProperty("RowCount", IntegerTypeInfo(), &D::GetRowCount, &D::SetRowCount));
    Common(data, bfStartNewPage | bfStretched);
    vezPublish::Event(data, "OnMasterDetail", &D::OnMasterDetail);
}

void PublishGroups()
{
    using H = TvezGroupHeader;
    const TClassRef header = TClassRef::Of<H>();
    Common(header, bfAllowSplit | bfChild);
    PublishProperty(MakeProperty("Condition", StringTypeInfo(), &H::GetCondition, &H::SetCondition));
    Flag(header, "DrillDown", &H::GetDrillDown, &H::SetDrillDown);
    Flag(header, "ExpandDrillDown", &H::GetExpandDrillDown, &H::SetExpandDrillDown);
    Common(header, bfKeepChild);
    Flag(header, "KeepTogether", &H::GetKeepTogether, &H::SetKeepTogether);
    Flag(header, "ReprintOnNewPage", &H::GetReprintOnNewPage, &H::SetReprintOnNewPage);
    OutlineText(header);
    Common(header, bfPrintChild);
    Flag(header, "ResetPageNumbers", &H::GetResetPageNumbers, &H::SetResetPageNumbers);
    Flag(header, "ShowFooterIfDrillDown", &H::GetShowFooterIfDrillDown, &H::SetShowFooterIfDrillDown);
    Common(header, bfStartNewPage | bfStretched);

    using F = TvezGroupFooter;
    const TClassRef footer = TClassRef::Of<F>();
    Common(footer, bfAllowSplit | bfChild);
    Flag(footer, "HideIfSingleDataRecord", &F::GetHideIfSingleDataRecord, &F::SetHideIfSingleDataRecord);
    // Together with the call above this gives 3 + 44 = 47, that is all but the 16 of
    // bfStartNewPage: a group footer does not offer to start a page.
    Common(footer, bfKeepChild | bfPrintChild | bfStretched);
}

void PublishOtherBands()
{
    const TClassRef header = TClassRef::Of<TvezHeader>();
    Common(header, bfAllowSplit | bfChild | bfKeepChild | bfPrintChild);
    Flag(header, "ReprintOnNewPage", &TvezHeader::GetReprintOnNewPage, &TvezHeader::SetReprintOnNewPage);
    Common(header, bfStartNewPage | bfStretched);
    Common(TClassRef::Of<TvezFooter>(), bfAllowSplit | bfChild | bfKeepChild | bfPrintChild | bfStretched);

    using PH = TvezPageHeader;
    const TClassRef pageHeader = TClassRef::Of<PH>();
    Common(pageHeader, bfChild | bfPrintChild);
    Flag(pageHeader, "PrintOnFirstPage", &PH::GetPrintOnFirstPage, &PH::SetPrintOnFirstPage, true);
    Common(pageHeader, bfStretched);

    using PF = TvezPageFooter;
    const TClassRef pageFooter = TClassRef::Of<PF>();
    // The page footer gets no shared flags at all, only its two page switches. Both have the
    // default true, unlike the other flags here, whose default is false.
    Flag(pageFooter, "PrintOnFirstPage", &PF::GetPrintOnFirstPage, &PF::SetPrintOnFirstPage, true);
    Flag(pageFooter, "PrintOnLastPage", &PF::GetPrintOnLastPage, &PF::SetPrintOnLastPage, true);

    Common(TClassRef::Of<TvezColumnHeader>(), bfChild | bfStretched);
    for (const TClassRef& c :
         { TClassRef::Of<TvezReportTitle>(), TClassRef::Of<TvezReportSummary>(), TClassRef::Of<TvezChild>() })
        Common(c, bfCommon);
    Flag(TClassRef::Of<TvezOverlay>(), "PrintOnTop", &TvezOverlay::GetPrintOnTop, &TvezOverlay::SetPrintOnTop);
}

void PublishSubreport()
{
    using S = TvezSubreport;
    PublishProperty(MakeProperty("Page", ClassTypeInfo<TvezReportPage>(), &S::GetPage, &S::SetPage));
    PublishProperty(
        MakeProperty("PrintOnParent", BooleanTypeInfo(), &S::GetPrintOnParent, &S::SetPrintOnParent).WithDefault(0));
}

}

// May be called from several places and threads: the first call does the work and the others wait
// until it is done. The steps inside must not call this function again, since entering the same
// once_flag from within would block. If a step throws, the flag stays open and the next call
// starts again from the first step.
void vezRegisterBandClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterViewClasses();
        vezRegisterDataSetClasses();
        PublishBand();
        PublishDataBand();
        PublishGroups();
        PublishOtherBands();
        PublishSubreport();
        // Classes are entered by name only after their properties are published, so that a class
        // found by name already has its full property list.
        for (const TClassRef& c : vezBands())
            RegisterClass(c);
        for (const TClassRef& c : { TClassRef::Of<TvezNullBand>(), TClassRef::Of<TvezSubreport>() })
            RegisterClass(c);
    });
}
