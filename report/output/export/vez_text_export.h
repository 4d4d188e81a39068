#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_export_output.h"

#include <memory>
#include <string>

class TvezIEMatrix;

// The most characters a page's grid may hold: a page far larger than any
// paper would otherwise ask for gigabytes. Rows beyond it are left out and
// the report's error list says so.
constexpr int64_t vezTextMaxGridCells = int64_t { 1 } << 26;

// Writes a prepared report as plain text: each page is laid out on a grid,
// one character cell size is estimated for the page from its objects, every
// text is put into a grid of characters at its place (with "|" and "-"
// frames on request), runs of empty columns are squeezed to two, and the
// grid is written line by line with a form feed after each page.
class TvezSimpleTextExport final : public TvezCustomExportFilter {
public:
    explicit TvezSimpleTextExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezSimpleTextExport();
    ~TvezSimpleTextExport() override;

    std::string GetDescription() const override;
    // The options dialog; OK when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream, and when the file cannot be
    // created: that is reported as the report's NewSilentMode says.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    void Finish() override;

    // A form feed after every page.
    bool GetPageBreaks() const { return FPageBreaks; }
    void SetPageBreaks(bool value) { FPageBreaks = value; }
    // The frame sides of the blocks as "|" and "-".
    bool GetFrames() const { return FFrames; }
    void SetFrames(bool value) { FFrames = value; }
    // Lines holding only blanks are written too.
    bool GetEmptyLines() const { return FEmptyLines; }
    void SetEmptyLines(bool value) { FEmptyLines = value; }
    // Text in the OEM code page (866) instead of Windows-1251.
    bool GetOEMCodepage() const { return FOEMCodepage; }
    void SetOEMCodepage(bool value) { FOEMCodepage = value; }
    bool GetOpenAfterExport() const { return FOpenAfterExport; }
    void SetOpenAfterExport(bool value) { FOpenAfterExport = value; }

    // Pixels per character column and row of the page last written.
    Extended GetCharWidth() const { return FCharWidth; }
    Extended GetCharHeight() const { return FCharHeight; }

private:
    void Init();
    void EstimateCharSize();
    void ExportPage(int index);

    bool FPageBreaks { true };
    bool FFrames { false };
    bool FEmptyLines { false };
    bool FOEMCodepage { false };
    bool FOpenAfterExport { false };
    Extended FCharWidth { 65535.0 };
    Extended FCharHeight { 65535.0 };
    std::unique_ptr<TvezIEMatrix> FMatrix;
    TvezExportOutput FOutput;
    TvezReportPage* FPage { nullptr };
};

// Publishes the filter's options and registers its class by name, once;
// making a filter does it.
void vezRegisterSimpleTextExport();
