#pragma once

#include "platform/core/object.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/graphics.h"

#include <memory>
#include <string>
#include <vector>

class TvezCustomPrinter;

enum TPrinterOrientation { poPortrait, poLandscape };

// A paper or bin offered by a printer: the name shown and its number.
struct TvezPrinterListEntry {
    std::string Name;
    int Number { 0 };
};

// The canvas of one printer. Between BeginDoc and EndDoc it draws on the
// printed sheet, its origin at the printable area's corner, in the
// printer's dots; at any time it measures text at the printer's resolution.
class TvezPrinterCanvas final : public TObject {
public:
    explicit TvezPrinterCanvas(TvezCustomPrinter& printer);
    ~TvezPrinterCanvas() override;
    TvezPrinterCanvas(const TvezPrinterCanvas&) = delete;
    TvezPrinterCanvas& operator=(const TvezPrinterCanvas&) = delete;

    TCanvas& GetCanvas() { return FCanvas; }
    TFont& GetFont() { return FCanvas.GetFont(); }
    TvezCustomPrinter& GetPrinter() { return FPrinter; }
    // Takes a font whose height counts screen pixels (as every font of a
    // report does) and sets it at the printer's resolution.
    void SetFont(const TFont& font);
    // The font keeps its point size while its pixels become the printer's:
    // nothing happens when they already are.
    void UpdateFont();

private:
    TvezCustomPrinter& FPrinter;
    TCanvas FCanvas;
    // The pixels per inch the canvas font's height counts.
    int FFontPixelsPerInch { TFont::PixelsPerInch };
};

// A printer as the report engine sees it: papers and bins with their
// numbers, the current sheet, its unprintable border, and the documents
// sent to it. Sizes and margins are millimetres, as the sheet lies.
class TvezCustomPrinter : public TObject {
public:
    TvezCustomPrinter(const std::string& name, const std::string& port);
    ~TvezCustomPrinter() override;

    // Reads the printer's settings once; later calls do nothing.
    virtual void Init() = 0;
    // Drops the document under way: nothing is printed or written. Does
    // nothing when no document was started.
    virtual void Abort() = 0;
    virtual void BeginDoc() = 0;
    virtual void BeginPage() = 0;
    virtual void EndPage() = 0;
    // Ends the document and hands it to the printer (or writes the output
    // file). A failure of the handing over is raised.
    virtual void EndDoc() = 0;
    // A document of bytes the printer takes as they stand.
    virtual void BeginRAWDoc() = 0;
    virtual void WriteRAWDoc(const std::string& text) = 0;
    virtual void EndRAWDoc() = 0;
    // Sets the sheet used to measure pages on the screen.
    virtual void SetViewParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation) = 0;
    // Sets the sheet of the next printed page. duplex is the page's duplex
    // mode plus one: 1 leaves the printer's setting, 2 long edge, 3 short
    // edge, 4 one-sided.
    virtual void SetPrintParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation, int bin, int duplex, int copies) = 0;
    // The printer's properties dialog; true when the user confirmed.
    virtual bool PropertiesDlg() = 0;

    // Position in the list of the entry with that number, -1 when none.
    int BinIndex(int binNumber) const;
    int PaperIndex(int paperNumber) const;
    // The number of the entry with that name; entry 0's (7, 256) when none.
    int BinNameToNumber(const std::string& name) const;
    int PaperNameToNumber(const std::string& name) const;

    const std::vector<TvezPrinterListEntry>& GetBins() const { return FBins; }
    const std::vector<TvezPrinterListEntry>& GetPapers() const { return FPapers; }
    TvezPrinterCanvas& GetCanvas() { return *FCanvas; }
    TPrinterOrientation GetDefOrientation() const { return FDefOrientation; }
    int GetDefPaper() const { return FDefPaper; }
    double GetDefPaperWidth() const { return FDefPaperWidth; }
    double GetDefPaperHeight() const { return FDefPaperHeight; }
    // Dots per inch across and down.
    TPoint GetDPI() const { return FDPI; }
    // When not empty the next document goes into this file instead of the
    // printer; it serves one document and is cleared when that ends.
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& fileName) { FFileName = fileName; }
    bool GetInitialized() const { return FInitialized; }
    const std::string& GetName() const { return FName; }
    const std::string& GetPort() const { return FPort; }
    int GetPaper() const { return FPaper; }
    double GetPaperWidth() const { return FPaperWidth; }
    double GetPaperHeight() const { return FPaperHeight; }
    double GetLeftMargin() const { return FLeftMargin; }
    double GetTopMargin() const { return FTopMargin; }
    double GetRightMargin() const { return FRightMargin; }
    double GetBottomMargin() const { return FBottomMargin; }
    TPrinterOrientation GetOrientation() const { return FOrientation; }
    bool GetPrinting() const { return FPrinting; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    // The bin chosen in the properties dialog, -1 when none; it wins over
    // the page's bin.
    int GetSelectedBin() const { return FSelectedBin; }

protected:
    int FSelectedBin { -1 };
    std::vector<TvezPrinterListEntry> FBins;
    std::unique_ptr<TvezPrinterCanvas> FCanvas;
    TPrinterOrientation FDefOrientation { poPortrait };
    int FDefPaper { 9 };
    double FDefPaperHeight { 297 };
    double FDefPaperWidth { 210 };
    TPoint FDPI;
    std::string FFileName;
    bool FInitialized { false };
    std::string FName;
    std::string FPort;
    int FPaper { 9 };
    std::vector<TvezPrinterListEntry> FPapers;
    double FPaperHeight { 297 };
    double FPaperWidth { 210 };
    double FLeftMargin { 0 };
    double FTopMargin { 0 };
    double FRightMargin { 0 };
    double FBottomMargin { 0 };
    TPrinterOrientation FOrientation { poPortrait };
    bool FPrinting { false };
    std::string FTitle;
};

// Stands in when the system has no printer: it knows the standard papers so
// that pages can still be measured, and prints nothing.
class TvezVirtualPrinter final : public TvezCustomPrinter {
public:
    static constexpr int Resolution = 600;
    static constexpr double Margin = 4;

    using TvezCustomPrinter::TvezCustomPrinter;

    void Init() override;
    void Abort() override { }
    void BeginDoc() override { }
    void BeginPage() override { }
    void EndPage() override { }
    void EndDoc() override { }
    void BeginRAWDoc() override { }
    void WriteRAWDoc(const std::string&) override { }
    void EndRAWDoc() override { }
    void SetViewParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation) override;
    void SetPrintParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation, int bin, int duplex, int copies) override;
    bool PropertiesDlg() override { return false; }
};
