/*
 * Draws report pages into bitmaps and writes them out as BMP, TIFF, JPEG or GIF. Start clears the
 * state of the last run, StartPage sizes the picture, ExportObject draws into it and widens the
 * bounds used for cropping, and FinishPage either saves the page's own picture or moves the offset
 * down for the next page. Finish saves a joint picture and puts the staged files in place. Each
 * format overrides Save, which calls the base for the file suffix, encodes the bitmap in memory
 * and hands the bytes to WriteOutput.
 */
#include "report/output/export/vez_export_image.h"

#include "platform/core/file_io.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"
#include "platform/gdi/jpeg_encoder.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_view.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_output.h"
#include "report/output/export/vez_gif_writer.h"
#include "report/output/export/vez_image_export_dialog.h"
#include "report/output/export/vez_tiff_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace {

// A pixel position or size: rounded halves to even, NaN as 0, kept within
// lo and hi.
int Pixels(Extended value, int lo, int hi)
{
    // NaN would pass through the clamp below unchanged, and converting it to int is undefined. A
    // side still comes out as 1, since 0 is clamped too.
    if (std::isnan(value))
        return std::clamp(0, lo, hi);
    // The clamp has to come before the cast, because a value outside int's range has no defined
    // conversion. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    value = std::clamp(value, static_cast<Extended>(lo), static_cast<Extended>(hi));
    return static_cast<int>(std::nearbyint(value));
}

// A picture side: at least one pixel, at most the longest side.
int Side(Extended value) { return Pixels(value, 1, vezImageMaxSide); }

// Positions of drawn objects, far enough beyond any picture to be harmless.
constexpr int PositionLimit = 1 << 28;

int Position(Extended value) { return Pixels(value, -PositionLimit, PositionLimit); }

// Gives at least 1, also without a report or preview pages, so the height of a joint picture is
// not multiplied by zero.
int PreparedPageCount(TvezCustomExportFilter& filter)
{
    auto* report = dynamic_cast<TvezReport*>(filter.GetReport());
    TvezCustomPreviewPages* pages = report ? report->GetPreviewPages() : nullptr;
    return pages ? std::max(1, pages->GetCount()) : 1;
}

}

void vezRegisterImageExports()
{
    // Every constructor comes through here, so the flag keeps the properties and classes from
    // being registered again, also when filters are made on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        using C = TvezCustomImageExport;
        using J = TvezJPEGExport;
        PublishProperty(
            MakeProperty("CropImages", BooleanTypeInfo(), &C::GetCropImages, &C::SetCropImages).WithDefault(0));
        PublishProperty(
            MakeProperty("Monochrome", BooleanTypeInfo(), &C::GetMonochrome, &C::SetMonochrome).WithDefault(0));
        PublishProperty(MakeProperty<J, int, int>("JPEGQuality", IntegerTypeInfo(), &J::GetJPEGQuality,
            &J::SetJPEGQuality).WithDefault(90));
        RegisterClass(TClassRef::Of<TvezBMPExport>());
        RegisterClass(TClassRef::Of<TvezTIFFExport>());
        RegisterClass(TClassRef::Of<TvezJPEGExport>());
        RegisterClass(TClassRef::Of<TvezGIFExport>());
    });
}

TvezCustomImageExport::TvezCustomImageExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    vezRegisterImageExports();
}

TvezCustomImageExport::TvezCustomImageExport() { vezRegisterImageExports(); }

TvezCustomImageExport::~TvezCustomImageExport() = default;

int TvezCustomImageExport::ShowModal() { return TvezIMGExportDialog::Execute(*this); }

bool TvezCustomImageExport::Start()
{
    // A slave export gets one joint picture even when separate files are chosen. The rest of the
    // run reads FSeparate, not the option itself.
    FSeparate = FSeparateFiles && !GetSlaveExport();
    SetCurPage(false);
    FPageCounter = 0;
    FYOffset = 0;
    FPageLeftOut = false;
    FCutReported = false;
    FBitmap.reset();
    FStaged.Discard();
    // The clamped resolution over the screen resolution gives pixels per report unit: 192 over 96,
    // for example, doubles every coordinate. The cast keeps the fraction.
    FScaleFactor = static_cast<Extended>(std::clamp(FResolution, vezImageMinResolution, vezImageMaxResolution))
        / FScreenResolution;
    // A joint picture starts empty and gets its size from the first page. Separate pictures are
    // made page by page in StartPage.
    if (!FSeparate) {
        NewBitmap(0, 0);
        FMaxX = FMaxY = FMinX = FMinY = 0;
        FFirstPage = true;
    }
    SetFileName(vezExportFileName(*this));
    return TvezExportOutput::HasTarget(*this);
}

void TvezCustomImageExport::NewBitmap(int width, int height)
{
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetPixelFormat(FMonochrome ? pf1bit : pf24bit);
    FBitmap->SetSize(width, height);
    FBitmap->GetCanvas().GetBrush().SetColor(clWhite);
    FBitmap->GetCanvas().GetBrush().SetStyle(bsSolid);
}

void TvezCustomImageExport::StartPage(TvezReportPage* page, int index)
{
    ++FPageCounter;
    const Extended width = page ? page->GetWidth() * FScaleFactor : 1;
    const Extended height = page ? page->GetHeight() * FScaleFactor : 1;
    if (FSeparate) {
        // The bounds start inside out, minimum at the far edge and maximum at 0, so the first
        // object sets them. If none is drawn they stay that way, which FinishExport takes as
        // nothing to crop.
        NewBitmap(Side(width), Side(height));
        FMaxX = FMaxY = 0;
        FMinX = FBitmap->GetWidth();
        FMinY = FBitmap->GetHeight();
        FPageLeftOut = false;
        return;
    }
    if (!FBitmap)
        return;
    // The joint picture is sized once, from the first page: three prepared pages 1000 pixels high
    // give 3000, held to vezImageMaxSide. The bounds are set here too and then gather over all
    // pages.
    if (FFirstPage) {
        const int newWidth = std::max(FBitmap->GetWidth(), Side(width));
        FBitmap->SetSize(newWidth, Side(std::min<Extended>(vezImageMaxSide, PreparedPageCount(*this) * height)));
        FFirstPage = false;
        FMinX = FBitmap->GetWidth();
        FMinY = FBitmap->GetHeight();
    }
    // Pages below the tallest picture cannot be drawn: the first one cut
    // is named once, so nobody takes the picture for the whole report.
    const bool cut = FYOffset + Side(height) > FBitmap->GetHeight();
    // A page that starts inside the picture is still drawn as far as it fits. In a picture 2500
    // high with pages of 1000, the third starts at 2000 and is cut, while a fourth would start
    // past the edge and is left out.
    FPageLeftOut = FYOffset >= FBitmap->GetHeight();
    if (cut && !FCutReported && GetReport()) {
        FCutReported = true;
        GetReport()->GetErrors().Add(FormatChecked(vezResources().Get("ExpPictureTooHigh"),
            "Рисунок не выше %d точек: страница %d и следующие за ней в него не помещаются",
            { int64_t { vezImageMaxSide }, int64_t { index + 1 } }));
    }
}

void TvezCustomImageExport::ExportObject(TvezComponent* object)
{
    auto* view = dynamic_cast<TvezView*>(object);
    if (!view || !view->GetPrintable() || !FBitmap || FPageLeftOut)
        return;
    // The page background covers the whole page: it says nothing about
    // where objects stand.
    if (view->GetName() != vezPageBackgroundName) {
        // Bounds are in picture pixels, with the maximum one past the last pixel. At scale 2 an
        // object at 10 with width 50 spans 20 to 120, so FMaxX becomes at least 121. The vertical
        // bounds also take in the page's offset in a joint picture.
        const Extended left = view->GetAbsLeft() * FScaleFactor;
        const Extended top = view->GetAbsTop() * FScaleFactor;
        const Extended right = (view->GetAbsLeft() + view->GetWidth()) * FScaleFactor;
        const Extended bottom = (view->GetAbsTop() + view->GetHeight()) * FScaleFactor;
        FMinX = std::min(FMinX, Position(left));
        FMinY = std::min(FMinY, Position(top) + FYOffset);
        FMaxX = std::max(FMaxX, Position(right) + 1);
        FMaxY = std::max(FMaxY, Position(bottom) + FYOffset + 1);
    }
    view->Draw(FBitmap->GetCanvas(), FScaleFactor, FScaleFactor, 0, FYOffset);
}

void TvezCustomImageExport::FinishPage(TvezReportPage* page, int index)
{
    (void)index;
    if (FSeparate) {
        // The page's picture is saved at once, but its file is only staged, so Finish can still
        // drop it if the export is abandoned.
        FinishExport();
        return;
    }
    const Extended height = page ? page->GetHeight() * FScaleFactor : 1;
    // Past the picture's end the offset only has to stay past it.
    FYOffset = std::min(FYOffset + Side(height), vezImageMaxSide + 1);
}

void TvezCustomImageExport::Finish()
{
    // Stopped or failed before the last page: none of the pictures goes in
    // place, the files there stay as they were.
    if (GetAbandoned()) {
        FBitmap.reset();
        FStaged.Discard();
        return;
    }
    // The joint picture has to be saved before the commit below, since saving is what stages its
    // file.
    if (!FSeparate)
        FinishExport();
    // Either the exception of a failed commit goes on to the caller, or WriteReported turns it
    // into an export error.
    if (RaisesWriteErrors())
        FStaged.Commit();
    else
        WriteReported([this] { FStaged.Commit(); });
}

void TvezCustomImageExport::FinishExport()
{
    if (!FBitmap)
        return;
    // The picture is freed however saving ends.
    TScopeExit freed([this] { FBitmap.reset(); });
    if (FCropImages) {
        // Objects may reach beyond the page, so the bounds are cut to the bitmap before copying:
        // from -20 to 900 in a picture 800 wide becomes 0 to 800.
        const int minX = std::clamp(FMinX, 0, FBitmap->GetWidth());
        const int maxX = std::clamp(FMaxX, 0, FBitmap->GetWidth());
        const int minY = std::clamp(FMinY, 0, FBitmap->GetHeight());
        const int maxY = std::clamp(FMaxY, 0, FBitmap->GetHeight());
        // A page where nothing was drawn keeps all of itself.
        if (maxX > minX && maxY > minY) {
            auto cropped = std::make_unique<TBitmap>(maxX - minX, maxY - minY);
            // The copy takes over the pixel format, so a monochrome picture stays at one bit after
            // cropping.
            cropped->SetPixelFormat(FBitmap->GetPixelFormat());
            cropped->GetCanvas().CopyRect(Rect(0, 0, maxX - minX, maxY - minY), FBitmap->GetCanvas(),
                Rect(minX, minY, maxX, maxY));
            FBitmap = std::move(cropped);
        }
    }
    // Done after cropping and before Save, so it works on the final picture and the encoders get
    // its result.
    if (FMonochrome)
        ReduceToPixelFormat(*FBitmap);
    Save();
}

// Page 3 of a separate export gets the suffix ".3", a joint picture an empty one. Overrides call
// this before WriteOutput, which builds the file name from it.
void TvezCustomImageExport::Save() { FFileSuffix = FSeparate ? "." + std::to_string(FPageCounter) : std::string(); }

std::string TvezCustomImageExport::OutputFileName() const
{
    std::filesystem::path path(GetFileName());
    // Replaces the extension with suffix and default extension together: "out.jpg" becomes
    // "out.3.jpg" for page 3, or stays "out.jpg" for a joint picture.
    path.replace_extension(FFileSuffix + GetDefaultExt());
    return path.string();
}

void TvezCustomImageExport::WriteOutput(const std::string& bytes)
{
    // A stream gets the bytes straight away and no file name is used. Files wait in FStaged until
    // Finish commits or discards them.
    if (TStream* stream = GetStream())
        stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    else
        FStaged.Write(OutputFileName(), bytes);
}

void TvezCustomImageExport::WriteReported(const std::function<void()>& write)
{
    // Only Exception and its descendants are caught. In the rethrowing silent mode the handler
    // itself throws, so callers can still see an exception from here.
    try {
        write();
    } catch (const Exception& e) {
        // A picture not written makes the export fail.
        vezReportExportError(*this, e.Message());
    }
}

// BMP

TvezBMPExport::TvezBMPExport(TComponent* AOwner)
    : TvezCustomImageExport(AOwner)
{
    SetFilterDesc(vezResources().Get("BMPexportFilter"));
    // The extension carries its own dot, because OutputFileName joins it directly to the suffix.
    SetDefaultExt(".bmp");
}

TvezBMPExport::TvezBMPExport()
{
    SetFilterDesc(vezResources().Get("BMPexportFilter"));
    SetDefaultExt(".bmp");
}

std::string TvezBMPExport::GetDescription() const { return vezResources().Get("BMPexport"); }

void TvezBMPExport::Save()
{
    TvezCustomImageExport::Save();
    // The whole picture is built in memory first, so a failure while encoding leaves no partial
    // output.
    TMemoryStream bytes;
    GetBitmap()->SaveToStream(bytes);
    WriteOutput(bytes.Bytes());
}

// TIFF

TvezTIFFExport::TvezTIFFExport(TComponent* AOwner)
    : TvezCustomImageExport(AOwner)
{
    SetFilterDesc(vezResources().Get("TIFFexportFilter"));
    SetDefaultExt(".tif");
}

TvezTIFFExport::TvezTIFFExport()
{
    SetFilterDesc(vezResources().Get("TIFFexportFilter"));
    SetDefaultExt(".tif");
}

std::string TvezTIFFExport::GetDescription() const { return vezResources().Get("TIFFexport"); }

void TvezTIFFExport::Save()
{
    TvezCustomImageExport::Save();
    // Encoding runs inside the wrapper as well, so a failure there is reported just like a failed
    // write.
    WriteReported([this] {
        TMemoryStream bytes;
        // The same limits as in Start, so the resolution given to the TIFF writer matches the
        // scale the picture was drawn at.
        const int resolution = std::clamp(GetResolution(), vezImageMinResolution, vezImageMaxResolution);
        SaveTiffToStream(bytes, *GetBitmap(), resolution);
        WriteOutput(bytes.Bytes());
    });
}

// JPEG

TvezJPEGExport::TvezJPEGExport(TComponent* AOwner)
    : TvezCustomImageExport(AOwner)
{
    SetFilterDesc(vezResources().Get("JPEGexportFilter"));
    SetDefaultExt(".jpg");
}

TvezJPEGExport::TvezJPEGExport()
{
    SetFilterDesc(vezResources().Get("JPEGexportFilter"));
    SetDefaultExt(".jpg");
}

std::string TvezJPEGExport::GetDescription() const { return vezResources().Get("JPEGexport"); }

void TvezJPEGExport::Save()
{
    TvezCustomImageExport::Save();
    // The encoder runs as the argument of WriteOutput, within the wrapper, so its exceptions also
    // mark the export as failed. The quality is passed on as the property holds it, 90 being the
    // published default.
    WriteReported([this] { WriteOutput(EncodeJpeg(GetBitmap()->Image(), GetJPEGQuality())); });
}

// GIF

TvezGIFExport::TvezGIFExport(TComponent* AOwner)
    : TvezCustomImageExport(AOwner)
{
    SetFilterDesc(vezResources().Get("GifexportFilter"));
    SetDefaultExt(".gif");
}

TvezGIFExport::TvezGIFExport()
{
    SetFilterDesc(vezResources().Get("GifexportFilter"));
    SetDefaultExt(".gif");
}

std::string TvezGIFExport::GetDescription() const { return vezResources().Get("GIFexport"); }

void TvezGIFExport::Save()
{
    TvezCustomImageExport::Save();
    // As with TIFF, the bytes reach WriteOutput only after the encoder has finished, and errors
    // from either step are reported.
    WriteReported([this] {
        TMemoryStream bytes;
        GIFSaveToStream(bytes, *GetBitmap());
        WriteOutput(bytes.Bytes());
    });
}
