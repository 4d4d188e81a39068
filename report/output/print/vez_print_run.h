#pragma once

#include "platform/core/exception.h"
#include "platform/core/extended.h"
#include "report/core/model/vez_options.h"
#include "report/core/print/printer.h"

#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TvezReport;
class TvezReportPage;

// What printing needs of prepared pages: the pages built one at a time,
// drawn onto the printer's canvas, and the two values text objects read
// while they are drawn (the copy being printed and the scale of the page).
class IvezPrintedPages {
public:
    virtual ~IvezPrintedPages() = default;
    virtual int GetCount() = 0;
    // Null for an index of no page.
    virtual std::shared_ptr<TvezReportPage> GetPage(int index) = 0;
    // Paints the page with the paper's top-left corner at (offsetX, offsetY).
    virtual void DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
        Extended offsetY) = 0;
    // Frees the built pages: printing builds each page once.
    virtual void ClearPageCache() = 0;
    virtual void SetCopyNo(int value) = 0;
    virtual void SetPrintScale(Extended value) = 0;
    // The page the preview shows, from 1.
    virtual int GetPreviewPageNo() = 0;
};

// Printing was refused before or while pages were sent: nothing of the run
// reached the printer.
class EvezPrintError : public Exception {
public:
    using Exception::Exception;
};

// How many pieces of length piece cover length: a remainder of less than
// vezPrintTolerance millimetres is left to the margins rather than given a
// piece of its own. Never less than one.
int vezPrintPieces(double length, double piece);
// How many cells of length cell fit along length: the whole ones, and one
// more when it would reach past the end by less than vezPrintTolerance
// millimetres. Never less than one.
int vezPrintCells(double length, double cell);

// A remainder or overhang this small (mm) is taken to fall into the
// printer's unprintable border.
constexpr double vezPrintTolerance = 11;
// How much adjacent tiles of a split page repeat (mm), so that they can be
// laid edge to edge.
constexpr double vezPrintTileOverlap = 3;

// One run of printing prepared pages on a printer, after the print dialog:
// the report's print options say which pages, how many copies, in which
// order and in which mode. The options are read as they are when Execute
// starts.
class TvezPrintRun final {
public:
    // duplex: the mode chosen in the print dialog (a TvezDuplexMode), 0 to
    // take each page's own.
    TvezPrintRun(TvezReport& report, IvezPrintedPages& pages, TvezCustomPrinter& printer, int duplex);

    // Prints; returns when the document is handed over or dropped. A user's
    // stop (the report's Terminated) drops the document and is no failure.
    // Raises EvezPrintError for a page selection naming no page, a sheet or
    // page without a size or a page that cannot be built, and passes the
    // printer's errors on; either
    // way the document under way is dropped and nothing of it is sent.
    void Execute();

private:
    // The paper last sent to the printer; a page that needs another sends
    // its own.
    struct TSentPaper {
        int Paper { 0 };
        long Width { 0 };
        long Height { 0 };
        int Bin { 0 };
        TPrinterOrientation Orientation { poPortrait };
        int Duplex { 0 };
    };

    void PrepareSheet();
    void SelectPages();
    void RunCopies();
    // The loop over the pages of one copy: false when it was stopped.
    bool PrintPages(int copyNo);
    bool PrintJoined();
    // A page as default and scale print it, or split into tiles: false
    // stops the run.
    bool PrintPage(int index, int copyNo);
    // The page built; raises EvezPrintError naming it, after adding that
    // to the report's errors, when it cannot be built.
    std::shared_ptr<TvezReportPage> BuiltPage(int index);
    bool Skipped(int index) const;
    bool Stopped();
    void BeginDoc();
    void CheckSize(double width, double height, const std::string& what) const;
    void PrintWhole(int index, const TvezReportPage& page, int bin, int duplex, int copies);
    void PrintTiles(int index, const TvezReportPage& page, int bin, int duplex, int copies);
    void PageDone();
    // The next page to join after index, -1 when none is left.
    int NextJoined(int index) const;
    void EmptySheet();

    TvezReport& FReport;
    IvezPrintedPages& FPages;
    TvezCustomPrinter& FPrinter;
    TvezPrintOptions& FOptions;
    TvezPrintMode FMode;
    int FDialogDuplex;

    // The page numbers of the run: FListed[i] says page index i was named;
    // empty names every page.
    std::vector<bool> FListed;
    int FSheetPaper { 0 };
    double FSheetWidth { 0 };
    double FSheetHeight { 0 };
    int FCopies { 1 };
    bool FCollate { true };
    bool FDocStarted { false };
    // Sheets of the current copy.
    int FSheetsPrinted { 0 };
    TSentPaper FSent;
    // The duplex mode the default and scale loops last sent; the empty
    // sheet between collated copies depends on it.
    int FLastDuplex { 0 };
};
