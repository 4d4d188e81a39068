#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_file_utils.h"

#include <functional>
#include <memory>
#include <string>

class TBitmap;

// Dots per inch a picture may be drawn at: 1200 makes an A4 page about
// 10,000 by 14,000 pixels, already more than any viewer shows at once.
constexpr int vezImageMinResolution = 1;
constexpr int vezImageMaxResolution = 1200;
// The longest side of a picture in pixels: also the height of the one tall
// picture of a whole report, whose later pages are left out beyond it.
constexpr int vezImageMaxSide = 30000;
// Pixels per inch of the surface the pages are drawn on, whatever the
// screen: report positions are pixels at this resolution.
constexpr int vezImageScreenResolution = 96;

// The export filters that draw prepared pages into pictures: one picture
// per page (SeparateFiles, the suffix "." + page number before the
// extension), or one tall picture of every page below each other. The
// export driver calls Start, then StartPage, ExportObject for each object
// and FinishPage for each page, then Finish; each picture is saved when
// it is finished, written into Stream when one is set, else in place at
// once, so a failed write keeps the file that was there.
class TvezCustomImageExport : public TvezCustomExportFilter {
public:
    explicit TvezCustomImageExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezCustomImageExport();
    ~TvezCustomImageExport() override;

    // The options dialog; OK when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream. A filter working for another
    // one (the e-mail export) makes one picture.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    // Draws a printable view; anything else is left out.
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    void Finish() override;

    // Cut each picture to the drawn objects (the page background aside).
    bool GetCropImages() const { return FCropImages; }
    void SetCropImages(bool value) { FCropImages = value; }
    bool GetMonochrome() const { return FMonochrome; }
    void SetMonochrome(bool value) { FMonochrome = value; }
    int GetJPEGQuality() const { return FJPEGQuality; }
    void SetJPEGQuality(int value) { FJPEGQuality = value; }
    // Dots per inch; a value outside 1 to 1200 is drawn at the nearer end.
    int GetResolution() const { return FResolution; }
    void SetResolution(int value) { FResolution = value; }
    bool GetSeparateFiles() const { return FSeparateFiles; }
    void SetSeparateFiles(bool value) { FSeparateFiles = value; }

    // The picture being drawn; null between pictures.
    TBitmap* GetBitmap() const { return FBitmap.get(); }
    int GetPageCounter() const { return FPageCounter; }
    int GetYOffset() const { return FYOffset; }
    const std::string& GetFileSuffix() const { return FFileSuffix; }
    Extended GetScaleFactor() const { return FScaleFactor; }
    // True when the value is beyond the tallest picture.
    static bool SizeOverflow(Extended value) { return value > vezImageMaxSide; }

protected:
    // Writes the finished picture: the base sets FileSuffix, each class then
    // encodes the picture and writes it.
    virtual void Save();
    // Writes bytes into Stream or into the file of the current picture
    // (FileName with its extension replaced by FileSuffix and the default
    // extension); the files go in place when the export ends whole.
    void WriteOutput(const std::string& bytes);
    // Runs a writer, reporting a failure as the report's NewSilentMode
    // says: a message box, a line of its error list, or the exception.
    void WriteReported(const std::function<void()>& write);
    // The file of the current picture.
    std::string OutputFileName() const;
    // A picture that cannot be put in place raises to the caller instead
    // of being reported as the silent mode says.
    virtual bool RaisesWriteErrors() const { return false; }

private:
    void NewBitmap(int width, int height);
    void FinishExport();

    std::unique_ptr<TBitmap> FBitmap;
    bool FCropImages { false };
    int FPageCounter { 0 };
    int FJPEGQuality { 90 };
    int FMaxX { 0 };
    int FMaxY { 0 };
    int FMinX { 0 };
    int FMinY { 0 };
    bool FMonochrome { false };
    int FResolution { vezImageScreenResolution };
    int FScreenResolution { vezImageScreenResolution };
    bool FSeparateFiles { true };
    int FYOffset { 0 };
    std::string FFileSuffix;
    bool FFirstPage { false };
    Extended FScaleFactor { 1 };
    // SeparateFiles as this export runs: never for a filter working for
    // another one.
    bool FSeparate { true };
    // The current page lies below the tall picture's end: nothing of it is
    // drawn.
    bool FPageLeftOut { false };
    // The tall picture's end has been reported for this export.
    bool FCutReported { false };
    // The pictures written, put in place when the export ends whole.
    TvezStagedFiles FStaged;
};

class TvezBMPExport final : public TvezCustomImageExport {
public:
    explicit TvezBMPExport(TComponent* AOwner);
    TvezBMPExport();
    std::string GetDescription() const override;

protected:
    // A write error is not caught here: the caller shows it.
    void Save() override;
    bool RaisesWriteErrors() const override { return true; }
};

class TvezTIFFExport final : public TvezCustomImageExport {
public:
    explicit TvezTIFFExport(TComponent* AOwner);
    TvezTIFFExport();
    std::string GetDescription() const override;

protected:
    void Save() override;
};

class TvezJPEGExport final : public TvezCustomImageExport {
public:
    explicit TvezJPEGExport(TComponent* AOwner);
    TvezJPEGExport();
    std::string GetDescription() const override;

protected:
    void Save() override;
};

class TvezGIFExport final : public TvezCustomImageExport {
public:
    explicit TvezGIFExport(TComponent* AOwner);
    TvezGIFExport();
    std::string GetDescription() const override;

protected:
    void Save() override;
};

// Publishes the filters' options (CropImages, Monochrome, and JPEGQuality of
// the JPEG export) and registers the four classes by name, once; making a
// filter does it.
void vezRegisterImageExports();
