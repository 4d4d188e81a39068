#pragma once

#include "platform/print/print_system.h"
#include "report/core/print/printer.h"

#include <memory>
#include <string>
#include <vector>

class TPdfDocument;

// A printer of the system's print service. Pages are drawn into a PDF held
// in memory and handed over whole when the document ends, so a refused job
// is reported to whoever ended it. Copies, duplex and the paper source are
// options of the whole job and come from the first sheet; paper size and
// orientation may change from sheet to sheet.
class TvezPrinter final : public TvezCustomPrinter {
public:
    TvezPrinter(const std::string& name, const std::string& port);
    ~TvezPrinter() override;

    // A printer the print system cannot read stays uninitialised; one
    // neither its driver nor a drawing device gives a resolution raises
    // EPrintError "Printer selected is not valid" (and again on each use).
    void Init() override;
    void Abort() override;
    void BeginDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void EndDoc() override;
    void BeginRAWDoc() override;
    void WriteRAWDoc(const std::string& text) override;
    void EndRAWDoc() override;
    void SetViewParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation) override;
    void SetPrintParams(int paperSize, double paperWidth, double paperHeight,
        TPrinterOrientation orientation, int bin, int duplex, int copies) override;
    bool PropertiesDlg() override;

    // Why Init could not read the printer; empty when it could.
    const std::string& GetInitError() const { return FInitError; }
    // What the next job asks of the printer as a whole.
    const TPrintJobOptions& GetJobOptions() const { return FJobOptions; }

private:
    // A paper of the printer with its number and the driver's margins.
    struct TPaper {
        int Number { 0 };
        TPrintPaper Spec;
    };

    const TPaper* FindPaper(int number) const;
    // Makes the paper the current sheet, turned as orientation says.
    void ApplyPaper(const TPaper& paper, TPrinterOrientation orientation);
    std::string BinKey(int number) const;
    // Ends whatever document is open and forgets the output file, whether
    // the document is printed or dropped.
    std::string EndDocument();
    // Refuses a document when the printer did not start, is printing
    // already, or the output file's folder is missing.
    void RequireInitialized();
    // Hands the finished document over: into the output file or to the printer.
    void Deliver(const std::string& fileName, const char* format, const std::string& document,
        const TPrintJobOptions& options);

    std::vector<TPaper> FPaperSpecs;
    std::vector<std::string> FBinKeys; // parallel to FBins
    std::string FInitError;
    TPrintJobOptions FJobOptions;
    std::unique_ptr<TPdfDocument> FDocument;
    bool FPageStarted { false };
    bool FRawPrinting { false };
    std::string FRawData;
};
