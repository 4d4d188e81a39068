#include "report/output/pages/output_startup.h"

#include "report/core/model/vez_report.h"
#include "platform/rtti/class_ref.h"
#include "report/core/text/engine_resources.h"
#include "report/output/pages/vez_gzip.h"
#include "report/output/pages/vez_preview_pages.h"
#include "report/output/preview/preview_buttons.h"
#include "report/output/preview/vez_page_settings.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_form.h"
#include "report/output/preview/vez_progress.h"
#include "report/output/preview/vez_search_dialog.h"

void vezOutputInitialize()
{
    // The engine's image lists are kept in the compressed container; a
    // damaged one gives no bytes, which the engine reports as its own
    // decompression error.
    vezSetResourceDecompressor([](const std::string& packed) -> std::string {
        try {
            return vezDecompressBytes(packed);
        } catch (const EZDecompressionError&) {
            return {};
        }
    });
    vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TvezPreviewPages>(&report); });
    vezSetProgressFactory(vezMakeReportProgress);
    vezSetFindDialog(vezSearchDialog);
    vezSetPageSettingsDialog(vezPageSettingsDialog);
    // The program's own pictures the engine asks for by name.
    vezSetResourceFinder([](const std::string& name, std::string& bytes) {
        if (name != "PreviewButtons")
            return false;
        bytes = std::string(PreviewButtonsResource());
        return true;
    });
    vezSetPreviewFormClass(vezNewPreviewForm);
    // Scripts reach the outline of these pages by its class's name.
    RegisterClass(TClassRef::Of<TvezOutline>());
}

void vezOutputFinalize()
{
    vezSetPreviewFormClass(nullptr);
    vezSetResourceFinder(nullptr);
    UnRegisterClass(TClassRef::Of<TvezOutline>());
    vezSetPageSettingsDialog(nullptr);
    vezSetFindDialog(nullptr);
    vezSetProgressFactory(nullptr);
    vezSetPreviewPagesClass(nullptr);
    vezSetResourceDecompressor(nullptr);
}
