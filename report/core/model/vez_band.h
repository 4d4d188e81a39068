#pragma once

#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TvezChild;

// A horizontal (or, with Vertical, vertical) strip of a report page that the
// band engine prints as data and pages demand. The band draws nothing
// itself; its objects print. On a page with a character grid its position
// and height snap to whole characters and lines.
class TvezBand : public TvezReportComponent {
public:
    explicit TvezBand(TComponent* AOwner);
    ~TvezBand() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkBand; }

    // The class name without its first "Tvez" and "Band" ("MasterData").
    std::string GetBandName() const;
    // The band's number in vezBands: the last entry whose class it is, 0
    // when none is.
    int BandNumber() const;

    TvezChild* GetChild() const { return FChild; }
    // Refuses (with "Circular child reference is not allowed", Child
    // unchanged) a band that would make the chain of children a loop.
    void SetChild(TvezChild* value);

    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    void SetHeight(Extended value) override;
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    std::string GetDescription() const override;

    bool GetAllowSplit() const { return FAllowSplit; }
    void SetAllowSplit(bool value) { FAllowSplit = value; }
    bool GetKeepChild() const { return FKeepChild; }
    void SetKeepChild(bool value) { FKeepChild = value; }
    const std::string& GetOutlineText() const { return FOutlineText; }
    void SetOutlineText(std::string value) { FOutlineText = std::move(value); }
    // Set while the engine prints the band again because a page or a column
    // began.
    bool GetOverflow() const { return FOverflow; }
    void SetOverflow(bool value) { FOverflow = value; }
    bool GetStartNewPage() const { return FStartNewPage; }
    void SetStartNewPage(bool value) { FStartNewPage = value; }
    bool GetStretched() const { return FStretched; }
    void SetStretched(bool value) { FStretched = value; }
    bool GetPrintChildIfInvisible() const { return FPrintChildIfInvisible; }
    void SetPrintChildIfInvisible(bool value) { FPrintChildIfInvisible = value; }
    bool GetVertical() const { return FVertical; }
    void SetVertical(bool value) { FVertical = value; }

    // Script procedure name.
    std::string OnAfterCalcHeight;

    // Counters of the band engine, rewritten by every build; none of them
    // belongs to the template.
    int RunningLineNo { 0 };
    Extended PrintedHeight { 0 };

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // Whether the band lies on a page whose objects keep to a character grid.
    bool OnCharacterGrid() const;

private:
    bool FAllowSplit { false };
    TvezChild* FChild { nullptr };
    bool FKeepChild { false };
    std::string FOutlineText;
    bool FOverflow { false };
    bool FStartNewPage { false };
    bool FStretched { false };
    bool FPrintChildIfInvisible { false };
    bool FVertical { false };
};

// A band printed once for each record of its data source (or RowCount times
// without one), in Columns columns across the page.
class TvezDataBand : public TvezBand {
public:
    explicit TvezDataBand(TComponent* AOwner);
    ~TvezDataBand() override;

    std::string GetDescription() const override;

    Extended GetColumnGap() const { return FColumnGap; }
    void SetColumnGap(Extended value) { FColumnGap = value; }
    Extended GetColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(Extended value) { FColumnWidth = value; }
    int GetColumns() const { return FColumns; }
    void SetColumns(int value) { FColumns = value; }
    int GetCurColumn() const { return FCurColumn; }
    // Moves the band to column n (1 past the last one); starting a row
    // forgets the row's lowest point.
    void SetCurColumn(int value);
    Extended GetColumnMaxY() const { return FColumnMaxY; }
    void SetColumnMaxY(Extended value) { FColumnMaxY = value; }
    // The data source, not owned: cleared when the source is freed.
    TvezDataSet* GetDataSet() const { return FDataSet.Get(); }
    void SetDataSet(TvezDataSet* value);
    std::string GetDataSetName() const;
    void SetDataSetName(const std::string& value);
    bool GetFooterAfterEach() const { return FFooterAfterEach; }
    void SetFooterAfterEach(bool value) { FFooterAfterEach = value; }
    bool GetKeepFooter() const { return FKeepFooter; }
    void SetKeepFooter(bool value) { FKeepFooter = value; }
    bool GetKeepHeader() const { return FKeepHeader; }
    void SetKeepHeader(bool value) { FKeepHeader = value; }
    bool GetKeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool value) { FKeepTogether = value; }
    bool GetPrintIfDetailEmpty() const { return FPrintIfDetailEmpty; }
    void SetPrintIfDetailEmpty(bool value) { FPrintIfDetailEmpty = value; }
    int GetRowCount() const { return FRowCount; }
    // Also the count of records the band's own source yields.
    void SetRowCount(int value);
    // The source the engine binds when the band has none but a RowCount.
    TvezUserDataSet& GetVirtualDataSet() const { return *FVirtualDataSet; }

    // Script procedure name.
    std::string OnMasterDetail;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    Extended FColumnGap { 0 };
    Extended FColumnWidth { 0 };
    int FColumns { 0 };
    int FCurColumn { 1 };
    TvezDataSetRef FDataSet { *this };
    bool FFooterAfterEach { false };
    bool FKeepFooter { false };
    bool FKeepHeader { false };
    bool FKeepTogether { false };
    bool FPrintIfDetailEmpty { false };
    int FRowCount { 0 };
    std::unique_ptr<TvezUserDataSet> FVirtualDataSet;
    Extended FColumnMaxY { 0 };
};

class TvezHeader final : public TvezBand {
public:
    using TvezBand::TvezBand;
    bool GetReprintOnNewPage() const { return FReprintOnNewPage; }
    void SetReprintOnNewPage(bool value) { FReprintOnNewPage = value; }

private:
    bool FReprintOnNewPage { false };
};

class TvezPageHeader final : public TvezBand {
public:
    using TvezBand::TvezBand;
    bool GetPrintOnFirstPage() const { return FPrintOnFirstPage; }
    void SetPrintOnFirstPage(bool value) { FPrintOnFirstPage = value; }

private:
    bool FPrintOnFirstPage { true };
};

class TvezPageFooter final : public TvezBand {
public:
    using TvezBand::TvezBand;
    bool GetPrintOnFirstPage() const { return FPrintOnFirstPage; }
    void SetPrintOnFirstPage(bool value) { FPrintOnFirstPage = value; }
    bool GetPrintOnLastPage() const { return FPrintOnLastPage; }
    void SetPrintOnLastPage(bool value) { FPrintOnLastPage = value; }

private:
    bool FPrintOnFirstPage { true };
    bool FPrintOnLastPage { true };
};

class TvezGroupHeader final : public TvezBand {
public:
    using TvezBand::TvezBand;
    const std::string& GetCondition() const { return FCondition; }
    void SetCondition(std::string value) { FCondition = std::move(value); }
    bool GetDrillDown() const { return FDrillDown; }
    void SetDrillDown(bool value) { FDrillDown = value; }
    bool GetExpandDrillDown() const { return FExpandDrillDown; }
    void SetExpandDrillDown(bool value) { FExpandDrillDown = value; }
    bool GetShowFooterIfDrillDown() const { return FShowFooterIfDrillDown; }
    void SetShowFooterIfDrillDown(bool value) { FShowFooterIfDrillDown = value; }
    bool GetKeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool value) { FKeepTogether = value; }
    bool GetReprintOnNewPage() const { return FReprintOnNewPage; }
    void SetReprintOnNewPage(bool value) { FReprintOnNewPage = value; }
    bool GetResetPageNumbers() const { return FResetPageNumbers; }
    void SetResetPageNumbers(bool value) { FResetPageNumbers = value; }
    // Kept by the band engine: the group's last value and, for a group that
    // drills down, the number of the group being printed.
    TVariant LastValue;
    int GroupCounter { 0 };

    // A group that drills down carries its counter as the Tag of what it
    // prints, so that the preview finds the group again.
    std::string Diff(const TvezComponent* other) override;

private:
    std::string FCondition;
    bool FDrillDown { false };
    bool FExpandDrillDown { false };
    bool FShowFooterIfDrillDown { false };
    bool FKeepTogether { false };
    bool FReprintOnNewPage { false };
    bool FResetPageNumbers { false };
};

class TvezGroupFooter final : public TvezBand {
public:
    using TvezBand::TvezBand;
    bool GetHideIfSingleDataRecord() const { return FHideIfSingleDataRecord; }
    void SetHideIfSingleDataRecord(bool value) { FHideIfSingleDataRecord = value; }

private:
    bool FHideIfSingleDataRecord { false };
};

class TvezOverlay final : public TvezBand {
public:
    using TvezBand::TvezBand;
    bool GetPrintOnTop() const { return FPrintOnTop; }
    void SetPrintOnTop(bool value) { FPrintOnTop = value; }

private:
    bool FPrintOnTop { false };
};

// The band classes whose class is their meaning.
class TvezMasterData final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezDetailData final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezSubdetailData final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezDataBand4 final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezDataBand5 final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezDataBand6 final : public TvezDataBand {
public:
    using TvezDataBand::TvezDataBand;
};
class TvezFooter final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezColumnHeader final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezColumnFooter final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezReportTitle final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezReportSummary final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezChild final : public TvezBand {
public:
    using TvezBand::TvezBand;
};
class TvezNullBand final : public TvezBand {
public:
    using TvezBand::TvezBand;
};

// The band classes in the order that gives each its BandNumber.
constexpr int vezBandCount = 18;
const std::array<TClassRef, vezBandCount>& vezBands();

// Publishes the bands' and the subreport's properties and enters their
// classes by name; once.
void vezRegisterBandClasses();
