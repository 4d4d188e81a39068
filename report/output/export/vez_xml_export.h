#pragma once

#include "platform/core/extended.h"
#include "report/core/print/printer.h"
#include "report/core/model/vez_plugins.h"

#include <memory>
#include <string>

class TvezIEMatrix;

// Writes the whole prepared report as one worksheet of an XML spreadsheet:
// the pages are stacked on one grid, and when the export finishes the grid
// becomes styles, column widths, rows of cells (merged blocks, numbers,
// strings), the first page's page setup and a row break where each page
// ends. Pictures are left out. The file is complete before anything is
// asked to open it.
class TvezXMLExport final : public TvezCustomExportFilter {
public:
    explicit TvezXMLExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezXMLExport();
    ~TvezXMLExport() override;

    std::string GetDescription() const override;
    // The options dialog; OK at once when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    // Writes the document. A file that cannot be written keeps what it held
    // and is reported as the report's NewSilentMode says.
    void Finish() override;

    bool GetExportStyles() const { return FExportStyles; }
    void SetExportStyles(bool value) { FExportStyles = value; }
    // Only together with EmptyLines.
    bool GetExportPageBreaks() const { return FExportPageBreaks; }
    void SetExportPageBreaks(bool value) { FExportPageBreaks = value; }
    // The finished file is opened by the desktop's program for it.
    bool GetOpenExcelAfterExport() const { return FOpenExcelAfterExport; }
    void SetOpenExcelAfterExport(bool value) { FOpenExcelAfterExport = value; }
    // This filter's own: the grid's and the writing pass's progress.
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool value) { FShowProgress = value; }
    bool GetWysiwyg() const { return FWysiwyg; }
    void SetWysiwyg(bool value) { FWysiwyg = value; }
    // The page background, only together with EmptyLines.
    bool GetBackground() const { return FBackground; }
    void SetBackground(bool value) { FBackground = value; }
    const std::string& GetCreator() const { return FCreator; }
    void SetCreator(std::string value) { FCreator = std::move(value); }
    // Off drops the empty rows, and with them page breaks and background.
    bool GetEmptyLines() const { return FEmptyLines; }
    void SetEmptyLines(bool value) { FEmptyLines = value; }

    // A text without one trailing CR LF.
    static std::u16string TruncReturns(const std::u16string& text);
    // A text (UTF-8) for element content and attribute values: "&", "<",
    // ">" and the double quote as references, CR LF as one "&#10;", a lone
    // LF dropped, and the characters XML cannot hold dropped.
    static std::string ChangeReturns(const std::string& text);

private:
    void Init();
    // False, with the document unfinished, when the user cancelled it.
    bool WriteDocument(TStream& output);

    bool FExportStyles { true };
    bool FExportPageBreaks { true };
    bool FOpenExcelAfterExport { false };
    bool FShowProgress { true };
    bool FWysiwyg { true };
    bool FBackground { true };
    std::string FCreator { "ZazoZavodo" };
    bool FEmptyLines { true };

    std::unique_ptr<TvezIEMatrix> FMatrix;
    bool FFirstPage { false };
    Extended FLeftMargin { 0 };
    Extended FTopMargin { 0 };
    Extended FRightMargin { 0 };
    Extended FBottomMargin { 0 };
    TPrinterOrientation FOrientation { poPortrait };
};

// Publishes the filter's options and registers its class by name, once;
// making a filter does it.
void vezRegisterXMLExport();
