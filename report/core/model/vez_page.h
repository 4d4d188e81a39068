#pragma once

#include "platform/core/string_list.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/print/printer.h"

#include <memory>
#include <string>
#include <vector>

class TPicture;
class TvezBand;
class TvezFrame;
class TvezPictureView;
class TvezSubreport;

// A page asks for at most this many columns: each is a position text, and
// a sheet wider than a metre holds no more than a thousand readable ones.
constexpr int vezMaxPageColumns = 1000;

enum TvezDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };

// Raised for a page value the page refuses (the value stays as it was).
class EvezPageError : public Exception {
public:
    using Exception::Exception;
};

// A direct child of a report: a sheet of paper, a dialog or a container of
// data components.
class TvezPage : public TvezComponent {
public:
    explicit TvezPage(TComponent* AOwner);
    ~TvezPage() override;
};

// A sheet of paper in millimetres with its margins, columns, background and
// bands. Its own bounds cover the whole sheet in whole pixels.
class TvezReportPage : public TvezPage {
public:
    explicit TvezReportPage(TComponent* AOwner);
    ~TvezReportPage() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkReportPage; }
    std::string GetDescription() const override;
    // Bands take the printable width (or height, vertical ones), then the
    // page's bounds return to the whole sheet.
    void AlignChildren() override;
    // Whether the page's objects keep to the character grid of a
    // dot-matrix printer.
    virtual bool GetCharacterGrid() const { return false; }

    // Paper: a number of the paper table, or vezCustomPaper for a size of
    // its own. An unknown number below vezCustomPaper keeps the size.
    int GetPaperSize() const { return FPaperSize; }
    virtual void SetPaperSize(int value);
    Extended GetPaperWidth() const { return FPaperWidth; }
    // Rounded to 8 decimals, making the paper custom; a value that is not a
    // finite number is refused.
    virtual void SetPaperWidth(Extended value);
    Extended GetPaperHeight() const { return FPaperHeight; }
    virtual void SetPaperHeight(Extended value);
    void SetSizeAndDimensions(int size, Extended width, Extended height);
    // Margins and paper of the current printer's defaults.
    virtual void SetDefaults();
    // Width and Height from the paper size.
    void UpdateDimensions();
    TPrinterOrientation GetOrientation() const { return FOrientation; }
    // Turning the sheet swaps its sides and turns the margins with it.
    void SetOrientation(TPrinterOrientation value);

    Extended GetLeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(Extended value) { FLeftMargin = value; }
    Extended GetRightMargin() const { return FRightMargin; }
    void SetRightMargin(Extended value) { FRightMargin = value; }
    Extended GetTopMargin() const { return FTopMargin; }
    void SetTopMargin(Extended value) { FTopMargin = value; }
    Extended GetBottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(Extended value) { FBottomMargin = value; }
    bool GetMirrorMargins() const { return FMirrorMargins; }
    void SetMirrorMargins(bool value) { FMirrorMargins = value; }

    int GetColumns() const { return FColumns; }
    // Splits the printable width into n equal columns; more than
    // vezMaxPageColumns (or fewer than none) is refused.
    void SetColumns(int value);
    Extended GetColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(Extended value) { FColumnWidth = value; }
    TStringList& GetColumnPositions() const { return *FColumnPositions; }
    void SetColumnPositions(const TStringList& value) { FColumnPositions->Assign(value); }
    TStringList& GetHGuides() const { return *FHGuides; }
    void SetHGuides(const TStringList& value) { FHGuides->Assign(value); }
    TStringList& GetVGuides() const { return *FVGuides; }
    void SetVGuides(const TStringList& value) { FVGuides->Assign(value); }
    void ClearGuides();

    int GetBin() const { return FBin; }
    void SetBin(int value) { FBin = value; }
    int GetBinOtherPages() const { return FBinOtherPages; }
    void SetBinOtherPages(int value) { FBinOtherPages = value; }
    TvezDuplexMode GetDuplex() const { return FDuplex; }
    void SetDuplex(TvezDuplexMode value) { FDuplex = value; }

    // The background: colour, picture and frame of the printable area.
    TColor GetColor() const;
    void SetColor(TColor value);
    TPicture& GetBackPicture() const;
    void SetBackPicture(const TPicture& value);
    TvezFrame& GetFrame() const;
    void SetFrame(const TvezFrame& value);
    TvezPictureView& GetBackgroundView() const { return *FBackground; }

    TvezDataSet* GetDataSet() const { return FDataSet.Get(); }
    void SetDataSet(TvezDataSet* value) { FDataSet.Set(value); }
    std::string GetDataSetName() const { return FDataSet.GetName(); }
    void SetDataSetName(const std::string& value) { FDataSet.SetName(value, GetReport()); }

    bool GetEndlessHeight() const { return FEndlessHeight; }
    void SetEndlessHeight(bool value) { FEndlessHeight = value; }
    bool GetEndlessWidth() const { return FEndlessWidth; }
    void SetEndlessWidth(bool value) { FEndlessWidth = value; }
    bool GetLargeDesignHeight() const { return FLargeDesignHeight; }
    void SetLargeDesignHeight(bool value) { FLargeDesignHeight = value; }
    const std::string& GetOutlineText() const { return FOutlineText; }
    void SetOutlineText(std::string value) { FOutlineText = std::move(value); }
    bool GetPrintIfEmpty() const { return FPrintIfEmpty; }
    void SetPrintIfEmpty(bool value) { FPrintIfEmpty = value; }
    bool GetPrintOnPreviousPage() const { return FPrintOnPreviousPage; }
    void SetPrintOnPreviousPage(bool value) { FPrintOnPreviousPage = value; }
    bool GetResetPageNumbers() const { return FResetPageNumbers; }
    void SetResetPageNumbers(bool value) { FResetPageNumbers = value; }
    bool GetTitleBeforeHeader() const { return FTitleBeforeHeader; }
    void SetTitleBeforeHeader(bool value) { FTitleBeforeHeader = value; }

    // The first direct child of that band class or one derived from it.
    TvezBand* FindBand(const TClassRef& bandClass) const;
    // The subreport that shows this page (the last one given it), if one
    // does.
    TvezSubreport* GetSubReport() const { return FSubReports.empty() ? nullptr : FSubReports.back(); }
    bool IsSubReport() const { return !FSubReports.empty(); }
    // Called by the subreports only. Every subreport showing the page is
    // listed, so that the page's going clears each one's Page and one's
    // going never leaves the page pointing at it.
    void AddSubReport(TvezSubreport* subreport);
    void RemoveSubReport(TvezSubreport* subreport);

    // The background at the printable area.
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY);

    // Script procedure names.
    std::string OnAfterPrint;
    std::string OnBeforePrint;
    std::string OnManualBuild;

    // The top-level master data bands, horizontal and vertical, as the band
    // engine lists them for a run.
    std::vector<TvezBand*> MasterBands;
    std::vector<TvezBand*> VerticalMasterBands;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // The printable area in pixels.
    Extended PrintableWidth() const;
    Extended PrintableHeight() const;
    // Stores a paper value without rounding it, for descendants that round
    // to their own grid.
    void StorePaper(int size, Extended width, Extended height);

private:
    std::unique_ptr<TvezPictureView> FBackground;
    int FBin { 7 };
    int FBinOtherPages { 7 };
    Extended FBottomMargin { 0 };
    int FColumns { 0 };
    Extended FColumnWidth { 0 };
    std::unique_ptr<TStringList> FColumnPositions;
    TvezDataSetRef FDataSet { *this };
    TvezDuplexMode FDuplex { dmNone };
    bool FEndlessHeight { false };
    bool FEndlessWidth { false };
    std::unique_ptr<TStringList> FHGuides;
    bool FLargeDesignHeight { false };
    Extended FLeftMargin { 0 };
    bool FMirrorMargins { false };
    TPrinterOrientation FOrientation { poPortrait };
    std::string FOutlineText;
    bool FPrintIfEmpty { true };
    bool FPrintOnPreviousPage { false };
    bool FResetPageNumbers { false };
    Extended FRightMargin { 0 };
    std::vector<TvezSubreport*> FSubReports;
    bool FTitleBeforeHeader { true };
    Extended FTopMargin { 0 };
    std::unique_ptr<TStringList> FVGuides;
    Extended FPaperHeight { 0 };
    int FPaperSize { 0 };
    Extended FPaperWidth { 0 };
};

// A large container for the report's data components.
class TvezDataPage final : public TvezPage {
public:
    explicit TvezDataPage(TComponent* AOwner);
    ~TvezDataPage() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDataPage; }
    std::string GetDescription() const override;
};

// A paper value rounded to 8 decimals (halves to even) in floating point;
// EvezPageError naming what for a value that is not a finite number.
Extended vezRoundPaperValue(Extended value, const std::string& what);

// Publishes the pages' properties and enters their classes by name; once.
void vezRegisterPageClasses();
