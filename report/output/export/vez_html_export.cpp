/*
 * Writes a prepared report as HTML tables, with pictures, a navigator and a frameset beside them
 * when asked. Start fixes the target name and makes the matrix, ExportObject fills it with views,
 * and FinishPage either records a page break or, with a file for each page, writes and clears the
 * matrix at once. Finish builds the single document where there is one, adds the navigator files
 * and commits. Files go through Stage into the staged store, so they appear together at the end,
 * while a stream receives its document directly. The matrix exists from Start to Finish, and the
 * steps between do nothing without it.
 */
#include "report/output/export/vez_html_export.h"

#include "platform/core/file_io.h"
#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/jpeg_encoder.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_paced_progress.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_image.h"
#include "report/output/export/vez_export_matrix.h"
#include "report/output/export/vez_export_output.h"
#include "report/output/export/vez_gif_writer.h"
#include "report/output/export/vez_html_frames.h"
#include "report/output/export/vez_html_text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The quality of the JPEG pictures: sharp enough for text drawn into them.
constexpr int JpegQuality = 90;
// Rows are drawn this much lower than the grid says, so that a page keeps
// its length in a browser, whose text lines run taller than the report's.
constexpr Extended RowHeightDivisor = 1.03;
// Rounded pixel values are kept within this, whatever a loaded prepared
// report holds.
constexpr Extended PixelLimit = 1e9;

// The document is handed to its file or stream in pieces of about this
// size: the document of a long report was held whole until its end, beside
// the grid it was made from, and grew by copies of itself (65,536 events:
// 19 MB of text, 48 MB while it last grew).
constexpr size_t HTMLFlushSize = 1 << 20;

// Round with halves to even, NaN as 0.
long long RoundPx(Extended value)
{
    if (std::isnan(value))
        return 0;
    // Clamped before the conversion, since llround has no defined result for a value its type
    // cannot hold; an infinity ends at the limit too.
    if (value > PixelLimit)
        value = PixelLimit;
    if (value < -PixelLimit)
        value = -PixelLimit;
    // In the default rounding mode nearbyint takes 2.5 to 2 and 3.5 to 4; llround then merely
    // converts a number that is already whole.
    return std::llround(std::nearbyint(value));
}

std::string Px(Extended value) { return std::to_string(RoundPx(value)); }

// The name part of a path (after the last "/" or "\").
std::string NamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part with its "/", empty for a bare name.
std::string FolderPart(const std::string& path)
{
    // Complements NamePart: "out/a.html" splits into "out/" and "a.html", which joined give the
    // path again.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot before the last slash belongs to a folder, so "a.b/c" with ".files" becomes "a.b/c.files".
// Passing "." as the extension turns "report.html" into "report.", the prefix used for files kept
// in the same folder.
std::string ChangeFileExt(const std::string& name, const std::string& extension)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + extension;
    return name.substr(0, dot) + extension;
}

void RegisterHTMLExport()
{
    // Each constructor comes through here, while the properties and the class may be registered
    // only once in a process.
    static std::once_flag once;
    std::call_once(once, [] {
        using H = TvezHTMLExport;
        auto flag = [](const char* name, bool (H::*get)() const, void (H::*set)(bool)) {
            return MakeProperty(name, BooleanTypeInfo(), get, set);
        };
        PublishProperty(flag("OpenAfterExport", &H::GetOpenAfterExport, &H::SetOpenAfterExport).WithDefault(0));
        PublishProperty(flag("FixedWidth", &H::GetFixedWidth, &H::SetFixedWidth).WithDefault(0));
        PublishProperty(flag("ExportPictures", &H::GetExportPictures, &H::SetExportPictures).WithDefault(1));
        PublishProperty(flag("PicsInSameFolder", &H::GetPicsInSameFolder, &H::SetPicsInSameFolder).WithDefault(0));
        PublishProperty(flag("ExportStyles", &H::GetExportStyles, &H::SetExportStyles).WithDefault(1));
        PublishProperty(flag("Navigator", &H::GetNavigator, &H::SetNavigator).WithDefault(0));
        PublishProperty(flag("Multipage", &H::GetMultipage, &H::SetMultipage).WithDefault(0));
        PublishProperty(flag("MozillaFrames", &H::GetMozillaFrames, &H::SetMozillaFrames).WithDefault(0));
        PublishProperty(flag("UseJpeg", &H::GetUseJpeg, &H::SetUseJpeg).WithDefault(1));
        PublishProperty(flag("UseGif", &H::GetUseGif, &H::SetUseGif).WithDefault(0));
        PublishProperty(flag("AbsLinks", &H::GetAbsLinks, &H::SetAbsLinks).WithDefault(0));
        PublishProperty(flag("Background", &H::GetBackground, &H::SetBackground));
        PublishProperty(flag("Centered", &H::GetCentered, &H::SetCentered));
        PublishProperty(flag("EmptyLines", &H::GetEmptyLines, &H::SetEmptyLines));
        RegisterClass(TClassRef::Of<TvezHTMLExport>());
    });
}

// The names are CSS keywords, which browsers read in any case. Left also answers for a value not
// listed.
const char* HAlignName(TvezHAlign align)
{
    switch (align) {
    case haRight:
        return "Right";
    case haCenter:
        return "Center";
    case haBlock:
        return "Justify";
    default:
        return "Left";
    }
}

const char* VAlignName(TvezVAlign align)
{
    switch (align) {
    case vaBottom:
        return "Bottom";
    case vaCenter:
        return "Middle";
    default:
        return "Top";
    }
}

}

// Percent-codes each byte except ASCII letters and digits, so "a.b" becomes "a%2Eb" and a UTF-8
// letter of two bytes becomes two codes.
std::string HTMLCodeStr(const std::string& text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Without the unsigned type a byte above 127 could be negative and index outside the
        // digits.
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            out += ch;
        } else {
            out += '%';
            out += Digits[byte >> 4];
            out += Digits[byte & 15];
        }
    }
    return out;
}

std::string ReverseSlash(std::string text)
{
    for (char& ch : text)
        if (ch == '\\')
            ch = '/';
    return text;
}

TvezHTMLExport::TvezHTMLExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezHTMLExport::TvezHTMLExport() { Init(); }

TvezHTMLExport::~TvezHTMLExport() = default;

void TvezHTMLExport::Init()
{
    RegisterHTMLExport();
    SetFilterDesc(vezResources().Get("8210"));
    SetDefaultExt(vezResources().Get("8211"));
}

// Turning one format on turns the other off, but turning it off does not bring the other back:
// with both off the pictures are bitmaps.
void TvezHTMLExport::SetUseJpeg(bool value)
{
    FUseJpeg = value;
    if (value)
        FUseGif = false;
}

void TvezHTMLExport::SetUseGif(bool value)
{
    FUseGif = value;
    if (value)
        FUseJpeg = false;
}

std::string TvezHTMLExport::GetDescription() const { return vezResources().Get("HTMLexport"); }

int TvezHTMLExport::ShowModal()
{
    // Filled by position, so the values must follow the order of the struct's fields.
    TvezHTMLExportOptions options { FExportPictures, FUseJpeg, FUseGif, FExportStyles, FPicsInSameFolder,
        FOpenAfterExport, FFixedWidth, FNavigator, FMultipage, FBackground };
    const int result = TvezHTMLExportDialog::Execute(*this, options);
    // Copied back whatever the dialog answered, straight into the fields and past the setters that
    // keep JPEG and GIF apart. Should both be set, ImageExtension and SavePicture agree, as each
    // asks for JPEG first.
    FExportPictures = options.ExportPictures;
    FUseJpeg = options.UseJpeg;
    FUseGif = options.UseGif;
    FExportStyles = options.ExportStyles;
    FPicsInSameFolder = options.PicsInSameFolder;
    FOpenAfterExport = options.OpenAfterExport;
    FFixedWidth = options.FixedWidth;
    FNavigator = options.Navigator;
    FMultipage = options.Multipage;
    FBackground = options.Background;
    return result;
}

// What comes back is a prefix to put before a file name, not always a folder. For
// "out/report.html" it is "out/report.files/", or "out/report." with the pictures in the same
// folder, giving "out/report.img0.jpg".
std::string TvezHTMLExport::PicturesFolder() const
{
    const std::string& fileName = GetFileName();
    const std::string name = NamePart(fileName);
    if (FPicsInSameFolder)
        return FolderPart(fileName) + ChangeFileExt(name, ".");
    return FolderPart(fileName) + ChangeFileExt(name, ".files") + "/";
}

// The same prefix as a link inside a document. It is empty where the document itself lies in the
// pictures folder, as the separate pages and the navigator's "main.html" do. The order of the
// tests matters: separate pages use bare names even when absolute links are asked for.
std::string TvezHTMLExport::RelativePicturesFolder() const
{
    const std::string& fileName = GetFileName();
    const std::string name = NamePart(fileName);
    const std::string absolute = FAbsLinks ? FolderPart(fileName) : std::string();
    if (FPicsInSameFolder)
        return absolute + ChangeFileExt(name, ".");
    if (FMultipage)
        return {};
    if (FAbsLinks)
        return absolute + ChangeFileExt(name, ".files") + "/";
    if (FNavigator)
        return {};
    return ChangeFileExt(name, ".files") + "/";
}

// The order must match SavePicture, or a file would carry the extension of another format.
std::string TvezHTMLExport::ImageExtension() const { return FUseJpeg ? ".jpg" : FUseGif ? ".gif" : ".bmp"; }

bool TvezHTMLExport::Start()
{
    if (GetSlaveExport()) {
        // Mailed as one file: nothing beside it to send.
        FOpenAfterExport = false;
        FExportPictures = false;
        FNavigator = false;
        FMultipage = false;
        FBackground = false;
        FPicsInSameFolder = true;
    }
    // Without a target the export ends here, before a matrix is made.
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    // The full path is stored back because the names of pictures, pages and links are derived from
    // it later. Resolving it again changes nothing, as a name that holds a slash is returned as it
    // is.
    SetFileName(vezExportFileName(*this));
    // A filter object can run more than once, so counters and staged files of an earlier run are
    // dropped here.
    FPageCounter = 0;
    FImageCounter = 0;
    FFolderMade = false;
    FStaged.Discard();
    FHasBackground = false;
    // Null when the owner is another kind of report; Title and Navigator allow for that.
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    TvezIEMatrixOptions options;
    options.Report = report;
    options.MergeDistance = 0.5;
    options.KeepEmptyRows = FEmptyLines;
    options.FrameOptimization = true;
    options.RecogniseRichText = true;
    options.RichAsPlainText = true;
    options.RotatedTextAsPicture = true;
    options.ExportBackground = FBackground;
    options.ExportNotPrintable = GetExportNotPrintable();
    FMatrix = std::make_unique<TvezIEMatrix>(options);
    // A stream takes one document and has no folder beside it, so whatever needs further files is
    // turned off.
    if (GetStream()) {
        FMultipage = false;
        FExportPictures = false;
        FNavigator = false;
    }
    return true;
}

void TvezHTMLExport::StartPage(TvezReportPage*, int)
{
    // Counts from 1, and the number names the file of a separate page.
    ++FPageCounter;
    // Dropped at each page, so a page without a background does not take over the one before. A
    // single document is built after the last page and therefore shows that page's background.
    FHasBackground = false;
    FBackgroundBitmap.reset();
}

void TvezHTMLExport::ExportObject(TvezComponent* object)
{
    auto* view = dynamic_cast<TvezView*>(object);
    if (!view || !FMatrix)
        return;
    // Text goes into the matrix in any case, other views only when pictures are exported, since
    // they have no other form here.
    if ((view->GetPrintable() || GetExportNotPrintable())
        && (dynamic_cast<TvezCustomMemoView*>(view) || FExportPictures))
        FMatrix->AddObject(view);
    if (view->GetName() != vezPageBackgroundName || !FExportPictures || !FBackground)
        return;
    const long long width = RoundPx(view->GetWidth());
    const long long height = RoundPx(view->GetHeight());
    // Checked while the sizes are still wide integers, before the casts to int and before memory
    // is taken. A size that is not a number has been rounded to 0 and is refused here as well.
    if (width < 1 || height < 1 || width > vezImageMaxSide || height > vezImageMaxSide) {
        vezReportExportError(GetReport(),
            "The page background of " + std::to_string(width) + " x " + std::to_string(height)
                + " pixels cannot be exported as a picture");
        return;
    }
    FBackgroundBitmap = std::make_unique<TBitmap>(static_cast<int>(width), static_cast<int>(height));
    FBackgroundBitmap->SetPixelFormat(pf24bit);
    // The negated position moves the view's corner to the corner of the bitmap: a view 40 from the
    // left is drawn shifted by -40.
    view->Draw(FBackgroundBitmap->GetCanvas(), 1, 1, -view->GetAbsLeft(), -view->GetAbsTop());
    FHasBackground = true;
}

void TvezHTMLExport::FinishPage(TvezReportPage* page, int)
{
    if (!FMatrix)
        return;
    if (!FMultipage) {
        // For a single document the matrix goes on collecting and only the end of the page is
        // noted, from which BuildDocument later takes its breaks. A null page still gets an entry,
        // so the count of pages holds.
        if (page)
            FMatrix->AddPage(page->GetOrientation(), page->GetWidth(), page->GetHeight(), page->GetLeftMargin(),
                page->GetTopMargin(), page->GetRightMargin(), page->GetBottomMargin());
        else
            FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0);
        return;
    }
    // Rows, columns and styles are read only after Prepare. Clearing afterwards lets the next page
    // start from an empty grid, so memory follows one page and not the report.
    FMatrix->Prepare();
    WriteDocument(PicturesFolder() + std::to_string(FPageCounter) + ".html");
    FMatrix->Clear();
}

void TvezHTMLExport::Finish()
{
    if (!FMatrix)
        return;
    // Stopped or failed before the last page: no document is made of part
    // of the report, and what the pages wrote beside it is taken back.
    if (GetAbandoned()) {
        DiscardWritten();
        FMatrix.reset();
        FProgress.reset();
        FBackgroundBitmap.reset();
        return;
    }
    bool cancelled = false;
    if (!FMultipage) {
        // Made before the document is built, because Cancelled reads it and answers false while
        // there is none.
        FProgress = std::make_unique<TvezPacedProgress>(dynamic_cast<TvezReport*>(GetReport()), GetShowProgress());
        FProgress->SetMessage(vezResources().Get("ProgressWait"));
        FMatrix->Prepare();
        cancelled = Cancelled();
        if (cancelled) {
            // Nothing half written, nothing opened.
        } else if (TStream* stream = GetStream()) {
            // What a cancel leaves in the stream the driver takes back.
            try {
                TvezExportText out(*stream, HTMLFlushSize);
                // BuildDocument answers false only for a cancel, so here the result can stand for
                // one directly.
                cancelled = !BuildDocument(out);
                if (!cancelled)
                    out.Flush();
            } catch (const Exception& e) {
                ReportError(e.Message());
            }
        } else {
            // WriteDocument answers false for a failed write too. Asking Cancelled as well
            // separates the two: a failure has been reported already and must not count as the
            // user's cancel. With a navigator the target name is left for the frameset, and the
            // document becomes "main.html".
            cancelled = !WriteDocument(FNavigator ? PicturesFolder() + "main.html" : GetFileName()) && Cancelled();
        }
        FMatrix->Clear();
    }
    if (!cancelled && FNavigator) {
        // Written after the document, and the frameset after the navigator, so the file that
        // refers to the others is the last to be put in place.
        WriteFile(PicturesFolder() + "nav.html", Navigator());
        WriteFile(GetFileName(), Frameset());
    }
    // The pages' files, the pictures and the document go in place together,
    // the document last.
    if (cancelled) {
        // Nothing written; the driver takes back what went into a stream.
        DiscardWritten();
        // Tells the driver, which asks for this state, that the export did not end whole.
        SetAbandoned(true);
    } else {
        try {
            FStaged.Commit();
        } catch (const Exception& e) {
            ReportError(e.Message());
        }
    }
    FMatrix.reset();
    FProgress.reset();
    FBackgroundBitmap.reset();
    // With separate pages and no navigator nothing is written under the target name itself, so the
    // first page is opened instead.
    if (!cancelled && FOpenAfterExport && !GetStream() && !GetOutputFailed())
        ShellOpen(FMultipage && !FNavigator ? PicturesFolder() + "1.html" : GetFileName());
}

void TvezHTMLExport::DiscardWritten()
{
    // Must come before the folder is removed: the staged files wait in a hidden folder inside it,
    // and a folder that holds something cannot be removed this way.
    FStaged.Discard();
    if (FFolderMade) {
        // Made by this export for its pictures: gone again unless it
        // holds something (removing a folder leaves a full one alone).
        std::error_code ignored;
        std::filesystem::remove(PicturesFolder(), ignored);
        FFolderMade = false;
    }
}

bool TvezHTMLExport::Cancelled() const { return FProgress && FProgress->GetTerminated(); }

void TvezHTMLExport::ReportError(const std::string& text) { vezReportExportError(*this, text); }

bool TvezHTMLExport::WriteFile(const std::string& fileName, const std::string& bytes)
{
    return Stage(fileName, [&] {
        FStaged.Write(fileName, bytes);
        return true;
    });
}

// Runs a write with the pictures folder in place and turns an exception into a report and false.
// Calls nest: while a document is being written its pictures come through here as well, and a
// picture that fails is reported in the inner call, so the document goes on without it.
bool TvezHTMLExport::Stage(const std::string& fileName, const std::function<bool()>& write)
{
    try {
        // rfind with position 0 compares the start of the name alone, so only files bound for the
        // pictures folder cause it to be made. The flag spares later files the attempt; after a
        // failure it stays false and the next file tries again.
        if (!FPicsInSameFolder && !FFolderMade && fileName.rfind(PicturesFolder(), 0) == 0) {
            // Only the folder of its own: the folder of FileName must exist.
            std::error_code error;
            std::filesystem::create_directory(PicturesFolder(), error);
            if (error) {
                ReportError(FormatChecked(vezResources().Get("ExpCannotMakeFolder"), "Не удалось создать папку \"%s\": %s",
                    { PicturesFolder(), error.message() }));
                return false;
            }
            FFolderMade = true;
        }
        return write();
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;
    }
}

// A false from BuildDocument passes through the staged store, which drops the partial file, and
// out through Stage to the caller.
bool TvezHTMLExport::WriteDocument(const std::string& fileName)
{
    return Stage(fileName, [&] {
        return FStaged.Write(fileName, [this](TStream& stream) {
            TvezExportText out(stream, HTMLFlushSize);
            if (!BuildDocument(out))
                return false;
            // Sends the last piece, which is below the flush size. It must happen before the
            // lambda returns, as the store commits the file right after.
            out.Flush();
            return true;
        });
    });
}

// Takes the name from the report's options, else its file name up to the last dot:
// "jobs/sales.rep" gives "sales". Without a report the title is empty.
std::string TvezHTMLExport::Title() const
{
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    if (!report)
        return {};
    const std::string& name = report->GetReportOptions().GetName();
    if (!name.empty())
        return name;
    const std::string file = NamePart(report->GetFileName());
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Answers the file name without its folder, for the caller to put the link prefix before it. An
// empty answer means the picture was not kept and the reason has been reported, so the caller
// leaves out the reference.
std::string TvezHTMLExport::SavePicture(TBitmap& bitmap, const std::string& name)
{
    const std::string fileName = name + ImageExtension();
    std::string bytes;
    try {
        if (FUseJpeg) {
            bytes = EncodeJpeg(bitmap.Image(), JpegQuality);
        } else {
            TMemoryStream stream;
            if (FUseGif)
                GIFSaveToStream(stream, bitmap);
            else
                bitmap.SaveToStream(stream);
            bytes = stream.Bytes();
        }
    } catch (const Exception& e) {
        ReportError(e.Message());
        return {};
    }
    return WriteFile(PicturesFolder() + fileName, bytes) ? fileName : std::string();
}

// Writes head, styles and one table per page. The matrix holds edges, not cells: n edges make n -
// 1 rows or columns, which is why the loops stop one short. False means cancelled, with part of
// the text possibly handed on already.
bool TvezHTMLExport::BuildDocument(TvezExportText& out)
{
    TvezIEMatrix& m = *FMatrix;
    auto line = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    line(vezHTMLDoctype);
    line("<html><head>");
    line(vezHTMLCharsetMeta);
    line(vezHTMLGeneratorMeta);
    line("<title>" + HTMLEscape(Title()) + "</title>");
    if (FExportStyles)
        WriteStyles(out);
    line("</head>");
    // The tag stays open, so that the background can be added as an attribute before the line that
    // closes it.
    line("<body");
    if (FHasBackground && FExportPictures && FBackgroundBitmap) {
        const std::string name = SavePicture(*FBackgroundBitmap, "backgrnd");
        if (!name.empty())
            line(" background=\"" + HTMLPathLink(ReverseSlash(RelativePicturesFolder() + name)) + "\"");
    }
    line(" bgcolor=\"#FFFFFF\" text=\"#000000\">");
    line("<a name=\"PageN1\"></a>");

    // Kept without its ">", because the tables after a page break add a class to the same start.
    FTableStart = "<table";
    // The content's width from its leftmost edge: an edge at 0 counts as
    // unset in FirstLeft, which would leave the table narrower than its
    // columns.
    if (FFixedWidth)
        FTableStart += " width=\"" + Px(m.GetMaxRight() - std::min(m.GetFirstLeft(), m.GetMinLeft())) + "\"";
    if (FCentered)
        FTableStart += " align=\"center\"";
    FTableStart += " border=\"0\" cellspacing=\"0\" cellpadding=\"0\"";
    // A row one pixel high that sets the column widths: edges at 0, 100 and 250 give cells of 100
    // and 150. Each page's table is separate and lays out its own columns, so the row is repeated
    // in each.
    FColumnRow = "<tr style=\"height: 1px\">";
    // Fewer than two edges enclose no column; one empty cell keeps the row from having none.
    if (m.GetWidth() < 2)
        FColumnRow += "<td/>";
    for (int i = 0; i + 1 < m.GetWidth(); ++i)
        FColumnRow += "<td width=\"" + Px(m.GetXPosById(i + 1) - m.GetXPosById(i)) + "\"/>";
    FColumnRow += "</tr>";
    line(FTableStart + ">");
    line(FColumnRow);

    // A table is open until the last page's break closes it; whatever the
    // breaks say, it is closed once at the end.
    bool tableOpen = true;
    int page = 0;
    for (int i = 0; i + 1 < m.GetHeight(); ++i) {
        if (Cancelled())
            return false;
        bool pageBreak = false;
        // A page ends with the row whose lower edge reaches its break. Both are rounded first, so
        // an edge at 999.8 meets a break at 1000 instead of missing it by a fraction. page is the
        // index of the next break and moves on by at most one for a row.
        if (page < m.GetPagesCount() && RoundPx(m.GetYPosById(i + 1)) >= RoundPx(m.GetPageBreak(page))) {
            ++page;
            pageBreak = true;
        }
        WriteRow(out, i);
        if (!pageBreak)
            continue;
        line("</table>");
        tableOpen = false;
        // After the last row no table is opened, which would print as an empty page. page has
        // already been raised, so the table after the first break gets the anchor "PageN2", the
        // form LinkOf points to.
        if (i != m.GetHeight() - 2) {
            line("<a name=\"PageN" + std::to_string(page + 1) + "\"></a>");
            line(FTableStart + " class=\"page_break\">");
            line(FColumnRow);
            tableOpen = true;
        }
    }
    if (tableOpen)
        line("</table>");
    line("</body></html>");
    return true;
}

// Class "s" plus the index is the name WriteRow gives a cell from its style index, so the two must
// keep the same numbering.
void TvezHTMLExport::WriteStyles(TvezExportText& out)
{
    TvezIEMatrix& m = *FMatrix;
    out += "<style type=\"text/css\"><!-- \r\n";
    out += ".page_break {page-break-before: always;}\r\n";
    for (int i = 0; i < m.GetStylesCount(); ++i) {
        const TvezIEMStyle& style = *m.GetStyleById(i);
        const TFont& font = *style.Font;
        const TFontStyles fontStyle = font.GetStyle();
        out += ".s" + std::to_string(i) + " {\r\n";
        out += " font-family: " + CSSFontFamily(font.GetName()) + ";\r\n";
        // 72 points make 96 pixels: a size of 9 becomes 12px, and 10 becomes 13px after rounding.
        out += " font-size: " + Px(static_cast<Extended>(font.GetSize()) * 96 / 72) + "px;\r\n";
        out += " color: " + HTMLRGBColor(font.GetColor()) + ";";
        if (fontStyle & fsBold)
            out += " font-weight: bold;";
        out += (fontStyle & fsItalic) ? " font-style: italic;" : " font-style: normal;";
        // Both decorations in one value: a value joined otherwise is
        // dropped whole by a browser, losing the underline as well.
        if (fontStyle & fsUnderline)
            out += (fontStyle & fsStrikeOut) ? " text-decoration: underline line-through;" : " text-decoration: underline;";
        else if (fontStyle & fsStrikeOut)
            out += " text-decoration: line-through;";
        out += "\r\n";
        if (style.Color == clTransparent)
            out += " background-color: transparent;\r\n";
        else
            out += " background-color: " + HTMLRGBColor(style.Color) + ";\r\n";
        // The border style applies to all four sides, and a side without a width would get the
        // browser's default one. Sides without a frame are therefore written as 0px.
        if (style.CellFrameSides != 0) {
            out += " border-color:" + HTMLRGBColor(style.CellFrameColor) + "; border-style: solid;\r\n";
            const std::string width = Px(style.CellFrameWidth) + "px;\r\n";
            const std::pair<TvezFrameTypes, const char*> sides[] = {
                { ftLeft, "left" }, { ftRight, "right" }, { ftTop, "top" }, { ftBottom, "bottom" } };
            for (const auto& [side, name] : sides)
                out += std::string(" border-") + name + "-width: " + ((style.CellFrameSides & side) ? width : "0px;\r\n");
        }
        out += std::string(" text-align: ") + HAlignName(style.HAlign) + "; vertical-align: " + VAlignName(style.VAlign)
            + ";\r\n";
        out += "}\r\n";
    }
    out += "--></style>\r\n";
}

// Text after "@" is a page of this report: "@3" becomes "#PageN3" in a single document and
// "3.html" with separate pages. With those in the same folder it is "report.3.html", the name
// FinishPage writes. Anything else passes as an ordinary address, escaped for the attribute.
std::string TvezHTMLExport::LinkOf(const std::string& url) const
{
    if (url.empty() || url[0] != '@')
        return HTMLEscape(url);
    std::string page = url.substr(1);
    while (!page.empty() && page.front() == ' ')
        page.erase(0, 1);
    while (!page.empty() && page.back() == ' ')
        page.pop_back();
    if (FMultipage)
        return HTMLPathLink(ReverseSlash(RelativePicturesFolder())) + HTMLPathLink(page) + ".html";
    return "#PageN" + HTMLPathLink(page);
}

std::string TvezHTMLExport::CellContent(TvezIEMObject& obj)
{
    if (obj.IsText)
        return HTMLCellText(obj.Memo.GetTextStr(), obj.HTMLTags);
    if (!obj.Image || obj.Image->Empty())
        return {};
    // The counter runs on through the whole export and rises even when saving fails, so the
    // pictures of separate pages do not overwrite each other.
    const std::string name = SavePicture(*obj.Image, "img" + std::to_string(FImageCounter));
    ++FImageCounter;
    if (name.empty())
        return {};
    return "<img src=\"" + HTMLPathLink(ReverseSlash(RelativePicturesFolder() + name)) + "\" width=\""
        + std::to_string(obj.Image->GetWidth()) + "\" height=\"" + std::to_string(obj.Image->GetHeight())
        + "\" alt=\"\">";
}

// Writes one row of the grid. An object that covers several cells is found in each of them, but is
// written only at the first one met, with its spans.
void TvezHTMLExport::WriteRow(TvezExportText& out, int row)
{
    TvezIEMatrix& m = *FMatrix;
    Extended height = m.GetYPosById(row + 1) - m.GetYPosById(row);
    // A row of 20 becomes 19 after the division. One that rounds to 0 is given 1 pixel, so that it
    // does not vanish.
    long long h = RoundPx(height / RowHeightDivisor);
    out += "<tr style=\"height:" + std::to_string(h == 0 ? 1 : h) + "px\">\r\n";
    for (int c = 0; c + 1 < m.GetWidth(); ++c) {
        const int id = m.GetCell(c, row);
        TvezIEMObject* obj = id < 0 ? nullptr : m.GetObjectById(id);
        if (!obj) {
            out += "<td/>";
            continue;
        }
        // Already written: its span covers this cell, and another td here would push the rest of
        // the row to the right. The tag is not set back, so a grid can be written once.
        if (obj->ExportTag != 0)
            continue;
        obj->ExportTag = 1;
        int col = 0, top = 0, colSpan = 1, rowSpan = 1;
        m.GetObjectPos(id, col, top, colSpan, rowSpan);
        out += "<td";
        if (colSpan >= 2)
            out += " colspan=\"" + std::to_string(colSpan) + "\"";
        if (rowSpan >= 2)
            out += " rowspan=\"" + std::to_string(rowSpan) + "\"";
        if (FExportStyles)
            out += " class=\"s" + std::to_string(obj->StyleIndex) + "\"";
        // A cell with nothing above a space in it gets a tiny font, since an empty line at the
        // normal size could stretch a low row. A no-break space counts as text.
        bool blank = true;
        for (int i = 0; i < obj->Memo.Count() && blank; ++i)
            for (char16_t ch : obj->Memo.Get(i))
                if (ch > u' ') {
                    blank = false;
                    break;
                }
        if (blank)
            out += " style=\"font-size:1px\"";
        out += ">";
        const bool link = !obj->URL.empty();
        if (link)
            out += "<a href=\"" + LinkOf(std::string(obj->URL)) + "\">";
        out += CellContent(*obj);
        if (link)
            out += "</a>";
        out += "</td>";
    }
    out += "\r\n</tr>\r\n";
}

std::string TvezHTMLExport::Navigator() const
{
    TvezHTMLNavigatorValues values;
    values.PageCount = FPageCounter;
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    // Percent-coded because the name becomes part of a query address in the refresh script.
    values.RepName = HTMLCodeStr(report ? report->GetFileName() : std::string());
    values.Multipage = FMultipage;
    // Needed only when the pages carry the "report." prefix; in a folder of their own they lie
    // beside the navigator under bare numbers.
    if (FPicsInSameFolder)
        values.Prefix = JSStringText(HTMLPathLink(ChangeFileExt(NamePart(GetFileName()), ".")));
    values.RefreshBody = "parent.location = \"result?report=\" + vzRepName + \"&multipage=\" + vzMultipage;";
    values.PrintBody = "parent.mainFrame.focus(); parent.mainFrame.print();";
    values.First = HTMLEscape(vezResources().Get("HTMLNavFirst"));
    values.Prev = HTMLEscape(vezResources().Get("HTMLNavPrev"));
    values.Next = HTMLEscape(vezResources().Get("HTMLNavNext"));
    values.Last = HTMLEscape(vezResources().Get("HTMLNavLast"));
    values.Total = HTMLEscape(vezResources().Get("HTMLNavTotal"));
    return vezHTMLNavigatorPage(values);
}

std::string TvezHTMLExport::Frameset() const
{
    const std::string name = NamePart(GetFileName());
    // Built here and not taken from RelativePicturesFolder, which answers from inside the pictures
    // folder and is then empty. The frameset lies outside, under the target name, and needs the
    // step into "report.files/".
    const std::string folder = FPicsInSameFolder ? ChangeFileExt(name, ".") : ChangeFileExt(name, ".files") + "/";
    return vezHTMLFrameset(HTMLEscape(Title()), HTMLPathLink(ReverseSlash(folder)), FMultipage);
}
