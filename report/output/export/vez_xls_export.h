#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/print/printer.h"

#include <memory>
#include <set>
#include <string>

class TvezExcel;
class TvezIEMatrix;
struct TvezIEMatrixOptions;
class TvezCustomProgress;

// Exports the whole prepared report into a workbook through the spreadsheet
// application: the pages are stacked on one grid, and when the export
// finishes each grid style becomes a named cell style, the cells are
// filled, blocks merged and pictures pasted, the sheet's rows and columns
// are sized from the grid and the workbook is saved. The fast way enters
// the values in arrays of a batch of rows and formats cells in groups; the
// plain way formats cell by cell.
class TvezXLSExport final : public TvezCustomExportFilter {
public:
    explicit TvezXLSExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezXLSExport();
    ~TvezXLSExport() override;

    std::string GetDescription() const override;
    // The options dialog, shown also when a stream is set.
    int ShowModal() override;
    // False without a file name: a workbook is saved to a file only.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    // Builds and saves the workbook. One that cannot be saved is reported
    // as the report's NewSilentMode says, the file left as it was.
    void Finish() override;

    bool GetExportStyles() const { return FExportStyles; }
    void SetExportStyles(bool value) { FExportStyles = value; }
    bool GetExportPictures() const { return FExportPictures; }
    void SetExportPictures(bool value) { FExportPictures = value; }
    bool GetMergeCells() const { return FMergeCells; }
    void SetMergeCells(bool value) { FMergeCells = value; }
    // The saved workbook is opened by the desktop's program for it.
    bool GetOpenExcelAfterExport() const { return FOpenExcelAfterExport; }
    void SetOpenExcelAfterExport(bool value) { FOpenExcelAfterExport = value; }
    bool GetWysiwyg() const { return FWysiwyg; }
    void SetWysiwyg(bool value) { FWysiwyg = value; }
    // Fast way only: every value entered as text.
    bool GetAsText() const { return FAsText; }
    void SetAsText(bool value) { FAsText = value; }
    bool GetBackground() const { return FBackground; }
    void SetBackground(bool value) { FBackground = value; }
    bool GetFastExport() const { return FFastExport; }
    void SetFastExport(bool value) { FFastExport = value; }
    bool GetPageBreaks() const { return FPageBreaks; }
    void SetPageBreaks(bool value) { FPageBreaks = value; }
    bool GetEmptyLines() const { return FEmptyLines; }
    void SetEmptyLines(bool value) { FEmptyLines = value; }

    // The file saved, with DefaultPath before a bare name.
    std::string OutputFileName() const;

private:
    void Init();
    // The grid as this export builds it; a report printed as one table keeps
    // neither empty rows nor the background.
    TvezIEMatrixOptions MatrixOptions(bool oneTable) const;
    void Rows(bool fast, TvezCustomProgress* progress);
    void Columns(TvezCustomProgress* progress);
    void Styles(bool fast, TvezCustomProgress* progress);
    void PlainObjects(TvezCustomProgress* progress);
    void FastObjects(TvezCustomProgress* progress);
    void Paste(int col, int row, int colSpan, int rowSpan, TBitmap& image, bool fast);
    // Sets the sheet's print layout from the first page and the captions.
    void PageSetup();
    // The largest whole percentage, at most 100, at which the sheet's
    // columns print within the paper's width less the margins.
    int PrintScale() const;

    bool FExportStyles { true };
    bool FExportPictures { true };
    bool FMergeCells { true };
    bool FOpenExcelAfterExport { false };
    bool FWysiwyg { true };
    bool FAsText { false };
    bool FBackground { true };
    bool FFastExport { true };
    bool FPageBreaks { true };
    bool FEmptyLines { true };

    std::unique_ptr<TvezExcel> FExcel;
    std::unique_ptr<TvezIEMatrix> FMatrix;
    bool FFirstPage { false };
    Extended FLeftMargin { 0 };
    Extended FRightMargin { 0 };
    Extended FTopMargin { 0 };
    Extended FBottomMargin { 0 };
    TPrinterOrientation FOrientation { poPortrait };
    // The application's paper number of the first page's paper, 0 for one
    // it has no number for.
    int FPaperSize { 0 };
    // Millimetres across the paper as the report's first page lies.
    Extended FPaperWidth { 0 };
    // The page being exported (from 0).
    int FPageIndex { 0 };
    // The report has a page header: the bands at the top of every page are
    // written once, on the first page, and their column captions repeat on
    // every printed page as its title rows. The captions are the column
    // header's objects, or the page header's without one; their names on
    // the first page find their rows in the grid.
    bool FRepeatTitles { false };
    bool FCaptionsOfColumnHeader { false };
    std::set<std::string, std::less<>> FCaptionNames;
    int FPictureCount { 0 };
    bool FCancelled { false };
};

// Publishes the filter's options and registers its class by name, once;
// making a filter does it.
void vezRegisterXLSExport();
