/*
 * Drives the making of a PDF document from a prepared report, from the options dialog to the
 * finished file or stream. ShowModal lets the user change the filter's options, and Start checks
 * the target and page range and copies the options into a new TvezPDFFile. StartPage and
 * ExportObject then fill that document page by page, and Finish writes it out and releases it.
 * FFile and FPage are the state shared by these steps: without a document from Start the later
 * calls do nothing. Problems with single objects are gathered along the way and told at the end.
 */
#include "report/output/pdf/vez_pdf_export.h"

#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/utf16.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/object_cast.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_output.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "report/output/pdf/vez_pdf_page.h"

#include <mutex>

namespace {

// More prepared pages than this keep their content in a scratch file
// rather than in memory while the document is made.
constexpr int MemoryCachePages = 200;

// Null when the filter has no report or its report is not a TvezReport; callers test for it and
// fall back to defaults.
TvezReport* ReportOf(const TvezCustomExportFilter& filter) { return ObjectCast<TvezReport*>(filter.GetReport()); }

// Null as well when there is no report, which Start counts as 0 pages.
TvezCustomPreviewPages* PreparedPagesOf(const TvezCustomExportFilter& filter)
{
    TvezReport* report = ReportOf(filter);
    return report ? report->GetPreviewPages() : nullptr;
}

}

// Dialog

TvezPDFExportDialog::TvezPDFExportDialog()
    : TvezExportDialog("vezPDFExportDialog")
{
    // SetOwnTexts uses all six box pointers without a test, so each must be set before it runs.
    // The last box comes from FinishLayout, not AddCheckBox, and so is made after the other five.
    CompressedCB = AddCheckBox("CompressedCB");
    EmbeddedCB = AddCheckBox("EmbeddedCB");
    PrintOptCB = AddCheckBox("PrintOptCB");
    OutlineCB = AddCheckBox("OutlineCB");
    BackgrCB = AddCheckBox("BackgrCB");
    OpenCB = FinishLayout("OpenCB");
    FinishCreate();
}

void TvezPDFExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8700"));
    GroupQuality->SetCaption(vezGet(8));
    CompressedCB->SetCaption(vezText("8701"));
    EmbeddedCB->SetCaption(vezText("8702"));
    PrintOptCB->SetCaption(vezText("8703"));
    OutlineCB->SetCaption(vezText("8704"));
    BackgrCB->SetCaption(vezText("8705"));
    OpenCB->SetCaption(vezText("8706"));
    // The same two text ids give the filter its description and default extension in Initialize.
    SetSaveDialogTexts("8707", "8708");
}

int TvezPDFExportDialog::Execute(TvezPDFExport& filter)
{
    // This option goes through a local variable handed to Run, not through the two callbacks
    // below, and is stored back whatever Run answers.
    bool open = filter.GetOpenAfterExport();
    const int result = Run(
        filter, open,
        [&] {
            CompressedCB->SetChecked(filter.GetCompressed());
            EmbeddedCB->SetChecked(filter.GetEmbeddedFonts());
            PrintOptCB->SetChecked(filter.GetPrintOptimized());
            OutlineCB->SetChecked(filter.GetOutline());
            // Only a report with an outline to show offers one.
            OutlineCB->SetEnabled(filter.GetOutline());
            BackgrCB->SetChecked(filter.GetBackground());
        },
        [&] {
            filter.SetCompressed(CompressedCB->GetChecked());
            filter.SetEmbeddedFonts(EmbeddedCB->GetChecked());
            filter.SetPrintOptimized(PrintOptCB->GetChecked());
            // When the box was disabled it was also unchecked, so this puts back the false it was
            // filled with.
            filter.SetOutline(OutlineCB->GetChecked());
            filter.SetBackground(BackgrCB->GetChecked());
        });
    filter.SetOpenAfterExport(open);
    return result;
}

// Filter

TvezPDFExport::TvezPDFExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Initialize();
}

TvezPDFExport::TvezPDFExport()
{
    Initialize();
}

// Defined here, where TvezPDFFile is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
TvezPDFExport::~TvezPDFExport() = default;

void TvezPDFExport::Initialize()
{
    // Every construction calls this, but the registration itself runs once.
    vezRegisterPDFExport();
    FAuthor = u"ZazoZavodo";
    FSubject = u"ZazoZavodo PDF export";
    FCreator = u"ZazoZavodo";
    SetFilterDesc(vezText("8707"));
    SetDefaultExt(vezText("8708"));
}

std::string TvezPDFExport::GetDescription() const { return vezText("PDFexport"); }

int TvezPDFExport::ShowModal()
{
    // Returning here also leaves FOutline as the caller set it; the way through the dialog
    // overwrites it from the report's preview options, or with true without a report.
    if (GetStream())
        return mrOk;
    TvezReport* report = ReportOf(*this);
    FOutline = report ? report->GetPreviewOptions().GetOutlineVisible() : true;
    TvezPDFExportDialog dialog;
    return dialog.Execute(*this);
}

bool TvezPDFExport::Start()
{
    // Drops what an earlier run may have left. FPage comes from that document's AddPage, so it is
    // cleared with it, and a Start that fails further down leaves both null.
    FFile.reset();
    FPage = nullptr;
    FWritten = false;
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    if (!GetStream())
        SetFileName(vezExportFileName(*this));

    TvezCustomPreviewPages* pages = PreparedPagesOf(*this);
    const int total = pages ? pages->GetCount() : 0;
    std::string pageNumbers = GetPageNumbers();
    // The current page alone: the outline's entries aim at it by number.
    if (GetCurPage() && pages && pages->GetPreviewPageNo() > 0)
        pageNumbers = std::to_string(pages->GetPreviewPageNo());
    // Checks a typed range before any document is made. An empty range means no restriction and
    // passes even with 0 pages, while any typed range fails then. With 3 pages a selected 5 does
    // not count and a selected 2 does; one page within 1 to total is enough.
    if (!pageNumbers.empty() && !GetCurPage()) {
        TStringList selected;
        std::string problem;
        try {
            vezParsePageNumbers(pageNumbers, selected, total);
        } catch (const EConvertError& e) {
            // Kept rather than reported at once, so that a malformed range and one that misses all
            // pages end in the same message, with the parser's text in brackets.
            problem = e.what();
        }
        bool any = false;
        for (int i = 0; i < selected.Count() && !any; ++i) {
            const std::string number = selected.Get(i);
            const long long page = std::stoll(number);
            any = page >= 1 && page <= total;
        }
        if (!problem.empty() || !any) {
            ReportError(FormatChecked(vezResources().Get("ExpPdfNoPages"),
                "Файл PDF \"%s\" не записан: диапазон страниц \"%s\" не выбирает ни одной из %d страниц отчета%s",
                { GetFileName(), pageNumbers, int64_t { total }, problem.empty() ? std::string() : " (" + problem + ")" }));
            return false;
        }
    }

    TvezReport* report = ReportOf(*this);
    const std::string tempDir = report ? report->GetEngineOptionsObject().GetTempDir() : std::string();
    try {
        // The file cache needs both the option and the size: 200 pages stay in memory, 201 go to
        // the scratch file in tempDir.
        FFile = std::make_unique<TvezPDFFile>(GetUseFileCache() && total > MemoryCachePages, tempDir);
    } catch (const Exception& e) {
        ReportError(FormatChecked(
            vezText("ExpPdfCannotStart"), "Экспорт в PDF не удалось начать: %s", { std::string(e.what()) }));
        return false;
    }
    // The options are copied once. A setter called on the filter after this changes the filter's
    // field but not the document under way.
    FFile->SetCompressed(FCompressed);
    FFile->SetEmbeddedFonts(FEmbeddedFonts);
    FFile->SetPrintOptimized(FPrintOptimized);
    FFile->SetOutline(FOutline);
    FFile->SetBackground(FBackground);
    FFile->SetAuthor(Utf16ToUtf8(FAuthor));
    FFile->SetSubject(Utf16ToUtf8(FSubject));
    FFile->SetCreator(Utf16ToUtf8(FCreator));
    FFile->SetHTMLTags(FHTMLTags);
    // The local text, not the filter's own, since it may have been replaced by the current page's
    // number.
    FFile->SetPageNumbers(pageNumbers);
    FFile->SetTotalPages(total);
    if (FOutline && pages)
        FFile->SetOutlineSource(pages->GetOutline());
    return true;
}

void TvezPDFExport::StartPage(TvezReportPage* page, int index)
{
    (void)index;
    // Without a document FPage stays null, and ExportObject then passes over every object.
    if (FFile && page)
        FPage = FFile->AddPage(*page);
}

void TvezPDFExport::ExportObject(TvezComponent* object)
{
    auto* view = ObjectCast<TvezView*>(object);
    if (!FPage || !view)
        return;
    if (!GetExportNotPrintable() && !view->GetPrintable())
        return;
    try {
        FPage->AddObject(*view);
    } catch (const Exception& e) {
        // One object that cannot be drawn costs that object, not the
        // document.
        FFile->AddError(FormatChecked(vezText("ExpPdfObjectLeftOut"), "Объект %s не включен в файл PDF: %s",
            { view->GetName(), std::string(e.what()) }));
    }
}

void TvezPDFExport::Finish()
{
    // The document and its scratch file go whatever happens here.
    std::unique_ptr<TvezPDFFile> file = std::move(FFile);
    // The page belongs to the document just taken over, so it must not be used once that is gone.
    FPage = nullptr;
    FWritten = false;
    // Stopped or failed before the last page: no document of part of the
    // report, the file there stays as it was.
    if (!file || GetAbandoned())
        return;
    TvezReport* report = ReportOf(*this);
    // The title is the one document property set this late; the others were handed over in Start.
    file->SetTitle(report ? report->GetReportOptions().GetName() : std::string());
    std::string failure;
    try {
        if (TStream* stream = GetStream()) {
            // The caller's stream may already hold data, so the document starts at the current
            // position. If that is 100 and writing fails at 5100, the stream is cut back to 100.
            const int64_t start = stream->GetPosition();
            try {
                file->SaveToStream(*stream);
            } catch (...) {
                // Leave no half document behind in the caller's stream.
                try {
                    stream->SetSize(start);
                    stream->SetPosition(start);
                } catch (const std::exception&) {
                }
                // Passed on so that the outer handler keeps the message and FWritten stays false.
                throw;
            }
        } else {
            // Written aside and put in place whole: a failure keeps the
            // file that was there.
            TvezExportOutput out;
            out.Open(*this);
            file->SaveToStream(out.Stream());
            // Closing stands inside the try, so a failure here counts as a failed export too.
            out.Close(false);
        }
        FWritten = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Copied out first, because the document is released on the next line, before any message is
    // shown or the file is opened.
    const std::vector<std::string> omissions = file->GetErrors();
    file.reset();
    if (!omissions.empty())
        ReportOmissions(omissions);
    if (FWritten && FOpenAfterExport && !GetStream())
        ShellOpen(GetFileName());
    // Comes last because reporting may throw, depending on the silent mode; the omissions have
    // been told by then.
    if (!failure.empty())
        ReportError(GetStream() ? FormatChecked(vezResources().Get("ExpPdfStreamFailed"),
                                      "Документ PDF не удалось записать: %s", { failure })
                                : FormatChecked(vezResources().Get("ExpPdfFileFailed"),
                                      "Файл PDF \"%s\" не удалось записать: %s", { GetFileName(), failure }));
}

void TvezPDFExport::ReportError(const std::string& message)
{
    // The export then answers false.
    vezReportExportError(*this, message);
}

void TvezPDFExport::ReportOmissions(const std::vector<std::string>& lines)
{
    TvezReportLink* report = GetReport();
    if (report)
        for (const std::string& line : lines)
            report->GetErrors().Add(line);
    // One box for all lines, joined by line breaks. Without a report there is no error list to
    // hold them, so the box is shown then too.
    if (!report || report->GetNewSilentMode() == TvezSilentMode::simMessageBoxes) {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + line;
        vezErrorMsg(text);
    }
}

namespace {

// Publishes one boolean property. A byDefault of -1 means that no default is stated and info keeps
// what MakeProperty gave it; 0 and 1 state false and true.
void Flag(const std::string& name, bool (TvezPDFExport::*get)() const, void (TvezPDFExport::*set)(bool),
          int byDefault = -1)
{
    TPropInfo info = MakeProperty(name, BooleanTypeInfo(), get, set);
    if (byDefault >= 0)
        info.Default = byDefault;
    PublishProperty(std::move(info));
}

}

void vezRegisterPDFExport()
{
    // Filters made on several threads at once wait here until the first has finished registering.
    static std::once_flag once;
    std::call_once(once, [] {
        using P = TvezPDFExport;
        // The defaults stated here match the initial values of the fields in the class, and the
        // two must change together.
        Flag("Compressed", &P::GetCompressed, &P::SetCompressed, 1);
        Flag("EmbeddedFonts", &P::GetEmbeddedFonts, &P::SetEmbeddedFonts, 0);
        Flag("OpenAfterExport", &P::GetOpenAfterExport, &P::SetOpenAfterExport, 0);
        Flag("PrintOptimized", &P::GetPrintOptimized, &P::SetPrintOptimized);
        Flag("Outline", &P::GetOutline, &P::SetOutline);
        PublishProperty(MakeProperty("Author", WideStringTypeInfo(), &P::GetAuthor, &P::SetAuthor));
        PublishProperty(MakeProperty("Subject", WideStringTypeInfo(), &P::GetSubject, &P::SetSubject));
        Flag("Background", &P::GetBackground, &P::SetBackground);
        PublishProperty(MakeProperty("Creator", WideStringTypeInfo(), &P::GetCreator, &P::SetCreator));
        Flag("HTMLTags", &P::GetHTMLTags, &P::SetHTMLTags);
        RegisterClass(TClassRef::Of<TvezPDFExport>());
    });
}
