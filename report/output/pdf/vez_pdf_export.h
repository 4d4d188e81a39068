#pragma once

#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_export_dialogs.h"

#include <memory>
#include <string>

class TvezPDFExport;
class TvezPDFFile;
class TvezPDFPage;

// The PDF export's options dialog: the shared page range, the document's
// options and the box that opens the file afterwards.
class TvezPDFExportDialog final : public TvezExportDialog {
public:
    TvezPDFExportDialog();
    // The filter's options shown and, on OK, taken back with the range and
    // the file chosen; mrCancel when either dialog was cancelled.
    int Execute(TvezPDFExport& filter);

    TCheckBox* CompressedCB { nullptr };
    TCheckBox* EmbeddedCB { nullptr };
    TCheckBox* PrintOptCB { nullptr };
    TCheckBox* OutlineCB { nullptr };
    TCheckBox* BackgrCB { nullptr };
    TCheckBox* OpenCB { nullptr };

protected:
    void SetOwnTexts() override;
};

// Writes a prepared report as a PDF file. The export driver hands it the
// pages one after another (StartPage, ExportObject for each object,
// FinishPage) between Start and Finish; the document itself is made by
// TvezPDFFile. Made with an owner it is listed among the export filters,
// and the preview's quick PDF button finds it by its class name.
//
// What goes wrong is reported as the report's NewSilentMode says: a
// message box, a line of the report's error list, or an exception.
class TvezPDFExport final : public TvezCustomExportFilter {
public:
    explicit TvezPDFExport(TComponent* AOwner);
    TvezPDFExport();
    ~TvezPDFExport() override;

    // "PDF document" in the engine's language.
    std::string GetDescription() const override;
    // The options dialog; none when the filter writes into a stream. The
    // outline box is offered only when the report shows an outline.
    int ShowModal() override;
    // False, with nothing written, without a file or stream to write to,
    // and when the page range selects none of the report's pages.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    // Views are drawn into the current page; a view that is not printable
    // only with ExportNotPrintable; anything else is ignored. A view that
    // fails to draw is left out with a line among the omissions.
    void ExportObject(TvezComponent* object) override;
    // Writes the document. A file is written whole or not at all (an old
    // one is then kept), and opened afterwards (OpenAfterExport) only
    // when it was written.
    void Finish() override;

    // Set by Finish: the document was written.
    bool GetWritten() const { return FWritten; }

    bool GetCompressed() const { return FCompressed; }
    void SetCompressed(bool value) { FCompressed = value; }
    bool GetEmbeddedFonts() const { return FEmbeddedFonts; }
    void SetEmbeddedFonts(bool value) { FEmbeddedFonts = value; }
    bool GetOpenAfterExport() const { return FOpenAfterExport; }
    void SetOpenAfterExport(bool value) { FOpenAfterExport = value; }
    bool GetPrintOptimized() const { return FPrintOptimized; }
    void SetPrintOptimized(bool value) { FPrintOptimized = value; }
    bool GetOutline() const { return FOutline; }
    void SetOutline(bool value) { FOutline = value; }
    const std::u16string& GetAuthor() const { return FAuthor; }
    void SetAuthor(std::u16string value) { FAuthor = std::move(value); }
    const std::u16string& GetSubject() const { return FSubject; }
    void SetSubject(std::u16string value) { FSubject = std::move(value); }
    bool GetBackground() const { return FBackground; }
    void SetBackground(bool value) { FBackground = value; }
    const std::u16string& GetCreator() const { return FCreator; }
    void SetCreator(std::u16string value) { FCreator = std::move(value); }
    bool GetHTMLTags() const { return FHTMLTags; }
    void SetHTMLTags(bool value) { FHTMLTags = value; }

    // The document being written, from Start to Finish.
    TvezPDFFile* GetPDFFile() const { return FFile.get(); }

private:
    void Initialize();
    // Tells of an error as the report's silent mode says.
    void ReportError(const std::string& message);
    // Tells of what was left out of the document (pictures too large,
    // fonts not embedded): lines of the report's error list, shown once.
    void ReportOmissions(const std::vector<std::string>& lines);

    bool FCompressed { true };
    bool FEmbeddedFonts { false };
    bool FOpenAfterExport { false };
    bool FPrintOptimized { false };
    bool FOutline { false };
    std::u16string FAuthor;
    std::u16string FSubject;
    bool FBackground { false };
    std::u16string FCreator;
    bool FHTMLTags { true };

    std::unique_ptr<TvezPDFFile> FFile;
    TvezPDFPage* FPage { nullptr };
    bool FWritten { false };
};

// Publishes the PDF export's properties and enters its class by name, so
// that a window definition may hold one. Runs once; a filter's constructor
// calls it.
void vezRegisterPDFExport();
