/*
 * Writes each page of a report as lines of quoted fields, using a matrix that places the page's
 * objects in rows and columns. Start creates the matrix and opens the output; each page then
 * clears it, adds its views and is written as one block when it finishes. Finish frees the matrix
 * and closes the output. FMatrix also serves as the sign that an export is running: while it is
 * null, pages add and write nothing.
 */
#include "report/output/export/vez_csv_export.h"

#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_matrix.h"


TvezCSVExport::TvezCSVExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezCSVExport::TvezCSVExport() { Init(); }

// Defined here because the unique_ptr has to see the complete TvezIEMatrix to delete it, and the
// header only declares that class.
TvezCSVExport::~TvezCSVExport() = default;

void TvezCSVExport::Init()
{
    SetFilterDesc(vezResources().Get("8851"));
    SetDefaultExt(vezResources().Get("8852"));
}

std::string TvezCSVExport::GetDescription() const { return vezResources().Get("CSVExport"); }

int TvezCSVExport::ShowModal()
{
    // The values are matched by position, so their order has to follow the fields of
    // TvezCSVExportOptions.
    TvezCSVExportOptions options { FOEMCodepage, FSeparator, FOpenAfterExport };
    const int result = TvezCSVExportDialog::Execute(*this, options);
    FOEMCodepage = options.OEMCodepage;
    FSeparator = options.Separator;
    FOpenAfterExport = options.OpenAfterExport;
    return result;
}

bool TvezCSVExport::Start()
{
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    TvezIEMatrixOptions options = vezPlainTextMatrixOptions(GetExportNotPrintable());
    options.MergeDistance = 5.0;
    FMatrix = std::make_unique<TvezIEMatrix>(options);
    if (!FOutput.OpenReported(*this)) {
        // Without the matrix the page methods stay idle, so nothing is written to an output that
        // did not open.
        FMatrix.reset();
        return false;
    }
    return true;
}

void TvezCSVExport::StartPage(TvezReportPage*, int)
{
    if (FMatrix)
        FMatrix->Clear();
}

void TvezCSVExport::ExportObject(TvezComponent* object)
{
    if (auto* view = dynamic_cast<TvezView*>(object); view && FMatrix)
        FMatrix->AddObject(view);
}

void TvezCSVExport::FinishPage(TvezReportPage* page, int)
{
    FPage = page;
    if (FMatrix)
        ExportPage();
}

void TvezCSVExport::Write(const std::string& bytes)
{
    FOutput.Stream().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TvezCSVExport::ExportPage()
{
    TvezIEMatrix& m = *FMatrix;
    // Runs after the page's last object was added and before the size and cells are read.
    m.Prepare();
    std::string out;
    for (int r = 0; r < m.GetHeight() - 1; ++r) {
        for (int c = 0; c < m.GetWidth(); ++c) {
            TvezIEMObject* obj = m.GetObject(c, r);
            if (!obj)
                continue;
            // An object can fill several cells but gives its text once, in the first cell met
            // going row by row; its other cells get a bare separator. One spanning two columns and
            // two rows gives "A";; on the first line and ;; on the second.
            if (obj->ExportTag != 0) {
                out += FSeparator;
                continue;
            }
            // The lines run together: a line break inside a field would
            // split the record for most readers.
            std::string text;
            for (int i = 0; i < obj->Memo.Count(); ++i)
                text += Utf16ToUtf8(obj->Memo.Get(i));
            text = FOEMCodepage ? Utf8ToOem866(text) : Utf8ToCp1251(text);
            // Quoting follows the conversion and works on single bytes, as both code pages use one
            // byte per character. The text 5" pipe becomes "5"" pipe".
            std::string field = "\"";
            for (char ch : text) {
                field += ch;
                if (ch == '"')
                    field += '"';
            }
            field += '"';
            out += field;
            out += FSeparator;
            obj->ExportTag = 1;
        }
        out += "\r\n";
    }
    Write(out);
}

void TvezCSVExport::Finish()
{
    FMatrix.reset();
    // Close stands first in the condition so that it runs even when the file is not to be opened,
    // and before another program gets the file.
    if (FOutput.Close(GetAbandoned()) && FOpenAfterExport)
        ShellOpen(FOutput.FileName());
}
