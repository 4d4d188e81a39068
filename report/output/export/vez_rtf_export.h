#pragma once

#include "platform/gdi/graphics.h"
#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_export_dialogs.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TFont;
class TvezCustomProgress;
class TvezIEMatrix;
struct TvezIEMObject;
class TvezIEMStyle;

// Writes a whole prepared report as one RTF document of table rows: every
// page goes into one grid, stacked below the one before, and when all are
// collected the document is written with its font and colour tables, one
// table row per grid row and a section of the page's size and margins
// where each page begins. Page headers and footers are ordinary rows, the
// document's own header and footer, or left out.
class TvezRTFExport final : public TvezCustomExportFilter {
public:
    explicit TvezRTFExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezRTFExport();
    ~TvezRTFExport() override;

    std::string GetDescription() const override;
    // The options dialog; OK when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream; the file is made at Finish.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    // Writes the document, with the report's progress window when
    // ShowProgress is set. A failure (the file cannot be made or written)
    // is reported as the report's NewSilentMode says, the old file kept.
    // Cancelling the progress window ends the rows there: a stream gets
    // the document closed, a file is left as it was.
    void Finish() override;

    // A section break where each page ends.
    bool GetExportPageBreaks() const { return FExportPageBreaks; }
    void SetExportPageBreaks(bool value) { FExportPageBreaks = value; }
    bool GetExportPictures() const { return FExportPictures; }
    void SetExportPictures(bool value) { FExportPictures = value; }
    bool GetOpenAfterExport() const { return FOpenAfterExport; }
    void SetOpenAfterExport(bool value) { FOpenAfterExport = value; }
    // Edges closer than half a pixel share a column or row; otherwise
    // closer than ten.
    bool GetWysiwyg() const { return FWysiwyg; }
    void SetWysiwyg(bool value) { FWysiwyg = value; }
    // The document's author.
    const std::string& GetCreator() const { return FCreator; }
    void SetCreator(std::string value) { FCreator = std::move(value); }
    TvezHeaderFooterMode GetHeaderFooterMode() const { return FHeaderFooterMode; }
    void SetHeaderFooterMode(TvezHeaderFooterMode value) { FHeaderFooterMode = value; }

private:
    enum class TPass { Header, Footer, Body };

    void Init();
    void WriteDocument();
    void RegisterObjects();
    void RewriteRichText(TvezIEMObject& obj);
    void WriteHeader();
    void WriteTable(const char* start, const std::vector<std::string>& entries);
    void WriteSection(int page);
    void WritePass(TPass pass);
    bool TakesPart(const TvezIEMObject& obj, TPass pass) const;
    // A row holding only pieces of the white fill, or objects that this
    // pass leaves out.
    bool RowIsEmpty(int row, TPass pass) const;
    std::string BorderWords(const TvezIEMStyle& style);
    std::string CellContent(TvezIEMObject& obj, int rowHeight);
    std::string TextContent(const TvezIEMObject& obj, int rowHeight);
    std::string TaggedText(const TvezIEMObject& obj, const std::u16string& escaped);
    int ColorNumber(TColor color);
    int FontNumber(const std::string& name, int charset);
    bool Cancelled() const;
    void Line(const std::string& text);
    void Flush();

    bool FExportPageBreaks { true };
    bool FExportPictures { true };
    bool FOpenAfterExport { false };
    bool FWysiwyg { true };
    std::string FCreator { "ZazoZavodo" };
    TvezHeaderFooterMode FHeaderFooterMode { hfText };

    std::unique_ptr<TvezIEMatrix> FMatrix;
    // Colour entries; an entry's index + 1 is its colour number.
    std::vector<std::string> FColors;
    // Font names with their character sets; the index is the font number.
    std::vector<std::string> FFonts;
    std::vector<std::string> FCharsets;
    // The rewritten source of each rich-text block.
    std::unordered_map<const TvezIEMObject*, std::string> FRichTexts;
    std::unique_ptr<TvezCustomProgress> FProgress;
    TStream* FOutput { nullptr };
    std::string FBuffer;
};

// Publishes the filter's options and registers its class by name, once;
// making a filter does it.
void vezRegisterRTFExport();
