#include "report/output/print/vez_print.h"

#include "platform/core/scope_exit.h"
#include "platform/gui/forms.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/print/printers.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/print/vez_print_dialog.h"
#include "report/output/print/vez_print_run.h"

namespace {

// The printer current before the run comes back unless the run printed:
// a cancelled dialog or a failed run leaves the user's printer as it was.
void RestorePrinter(int index)
{
    TvezPrinters& printers = vezPrinters();
    if (printers.GetPrinterIndex() == index || !printers.GetItem(index))
        return;
    try {
        printers.SetPrinterIndex(index);
    } catch (const Exception&) {
        // Called while unwinding: the printer that was current stays
        // listed, and its settings were read before; nothing is left to do.
    }
}

} // namespace

bool vezPrintPreparedPages(TvezReport& report, IvezPrintedPages& pages)
{
    TvezPrinters& printers = vezPrinters();
    if (!printers.GetHasPhysicalPrinters()) {
        vezErrorMsg(vezResources().Get("clNoPrinters"));
        return false;
    }
    pages.SetPrintScale(1);
    TvezPrintOptions& options = report.GetPrintOptions();
    if (report.GetDotMatrixReport() && vezDotMatrixExport) {
        report.SelectPrinter();
        vezDotMatrixExport->SetShowDialog(options.GetShowDialog());
        return report.Export(vezDotMatrixExport);
    }

    TvezPrintOptions saved;
    saved.Assign(&options);
    const int printerAtStart = printers.GetPrinterIndex();
    bool printed = false;
    TScopeExit restore([&] {
        options.Assign(&saved);
        pages.SetCopyNo(0);
        // Text objects drawn on the screen again keep their own size.
        pages.SetPrintScale(1);
        if (!printed)
            RestorePrinter(printerAtStart);
    });

    std::string failure;
    try {
        report.SelectPrinter();
        int duplex = 0;
        if (options.GetShowDialog()) {
            TvezPrintDialog dialog(report, pages.GetPreviewPageNo());
            if (dialog.Execute() != mrOk)
                return false;
            duplex = dialog.GetDuplex();
        }
        TvezCustomPrinter* printer = printers.GetCurrentPrinter();
        if (report.OnPrintReport)
            report.OnPrintReport(&report);
        TvezCustomPreview* preview = report.GetPreview();
        if (preview)
            preview->Lock();
        try {
            TvezPrintRun run(report, pages, *printer, duplex);
            run.Execute();
            printed = true;
        } catch (const Exception& e) {
            failure = e.Message();
        }
        if (preview)
            preview->Unlock();
        if (report.OnAfterPrintReport)
            report.OnAfterPrintReport(&report);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    if (!printed) {
        vezCommonErrorHandler(&report, failure);
        return false;
    }
    return true;
}
