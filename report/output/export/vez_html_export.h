#pragma once

#include "report/core/model/vez_plugins.h"
#include "report/output/export/vez_file_utils.h"

#include <functional>
#include <memory>
#include <string>

class TBitmap;
class TFileStream;
class TvezCustomProgress;
class TvezExportText;
class TvezIEMatrix;
struct TvezIEMObject;

// Letters and digits stay; every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string HTMLCodeStr(const std::string& text);
// Every backslash turned into "/".
std::string ReverseSlash(std::string text);

// Writes a prepared report as HTML 4.01 in table layout: the export matrix
// turns the pages into table rows and cells, each of its styles becomes a
// CSS class, pictures are written as image files beside the document and
// links become anchors. The report becomes one document (a table per page,
// the tables separated by CSS page breaks) or one document per page, then
// optionally with a navigator: a frameset whose top frame turns the pages.
//
// Every file is written beside FileName (its folder, not the current one),
// through a temporary file that replaces the target only when complete.
// Texts show as typed: markup in data is escaped unless the object allows
// HTML tags, and names taken from FileName are escaped where they are used.
class TvezHTMLExport final : public TvezCustomExportFilter {
public:
    explicit TvezHTMLExport(TComponent* AOwner);
    // Never listed among the registered filters.
    TvezHTMLExport();
    ~TvezHTMLExport() override;

    std::string GetDescription() const override;
    // The options dialog; OK when a stream is set.
    int ShowModal() override;
    // False without a file name or a stream.
    bool Start() override;
    void StartPage(TvezReportPage* page, int index) override;
    void ExportObject(TvezComponent* object) override;
    void FinishPage(TvezReportPage* page, int index) override;
    // Writes the document (or the last page's), the navigator and the
    // frameset; a file that cannot be written is reported as the report's
    // NewSilentMode says and makes the export fail, the others are still
    // written.
    void Finish() override;

    bool GetOpenAfterExport() const { return FOpenAfterExport; }
    void SetOpenAfterExport(bool value) { FOpenAfterExport = value; }
    // The table gets a width attribute.
    bool GetFixedWidth() const { return FFixedWidth; }
    void SetFixedWidth(bool value) { FFixedWidth = value; }
    // Picture objects are passed and written as image files.
    bool GetExportPictures() const { return FExportPictures; }
    void SetExportPictures(bool value) { FExportPictures = value; }
    // Images and page files beside the main file, their names beginning
    // with its name and a point, instead of in a folder "name.files".
    bool GetPicsInSameFolder() const { return FPicsInSameFolder; }
    void SetPicsInSameFolder(bool value) { FPicsInSameFolder = value; }
    bool GetExportStyles() const { return FExportStyles; }
    void SetExportStyles(bool value) { FExportStyles = value; }
    bool GetNavigator() const { return FNavigator; }
    void SetNavigator(bool value) { FNavigator = value; }
    // One file per page.
    bool GetMultipage() const { return FMultipage; }
    void SetMultipage(bool value) { FMultipage = value; }
    // Kept and stored; it changes nothing in the output.
    bool GetMozillaFrames() const { return FMozillaFrames; }
    void SetMozillaFrames(bool value) { FMozillaFrames = value; }
    // Images as JPEG; setting it clears UseGif. With neither they are BMP.
    bool GetUseJpeg() const { return FUseJpeg; }
    void SetUseJpeg(bool value);
    // Images as GIF; setting it clears UseJpeg.
    bool GetUseGif() const { return FUseGif; }
    void SetUseGif(bool value);
    // Image and folder links include the output folder.
    bool GetAbsLinks() const { return FAbsLinks; }
    void SetAbsLinks(bool value) { FAbsLinks = value; }
    // The page background is exported (as the document's background
    // picture when pictures are).
    bool GetBackground() const { return FBackground; }
    void SetBackground(bool value) { FBackground = value; }
    // The table gets align="center".
    bool GetCentered() const { return FCentered; }
    void SetCentered(bool value) { FCentered = value; }
    // Empty rows of the grid are kept.
    bool GetEmptyLines() const { return FEmptyLines; }
    void SetEmptyLines(bool value) { FEmptyLines = value; }

    // The folder files are written into, ending in "/" (or the main file's
    // name and a point with PicsInSameFolder); valid after Start.
    std::string PicturesFolder() const;
    // The same as written in links, relative to the document that holds
    // them unless AbsLinks.
    std::string RelativePicturesFolder() const;

private:
    void Init();
    std::string Title() const;
    std::string ImageExtension() const;
    // The document of the matrix as it is, written into out; false when
    // the progress window was cancelled.
    bool BuildDocument(TvezExportText& out);
    void WriteStyles(TvezExportText& out);
    void WriteRow(TvezExportText& out, int row);
    // The document of the matrix written into fileName as it is built;
    // false when the progress window was cancelled (nothing is written) or
    // the file could not be written (reported).
    bool WriteDocument(const std::string& fileName);
    std::string CellContent(TvezIEMObject& obj);
    std::string LinkOf(const std::string& url) const;
    // Writes a picture into the pictures folder; its name there, or empty
    // when it could not be written (reported).
    std::string SavePicture(TBitmap& bitmap, const std::string& name);
    std::string Navigator() const;
    std::string Frameset() const;
    // Writes a whole file through a temporary one; a failure is reported
    // and makes the export fail.
    bool WriteFile(const std::string& fileName, const std::string& bytes);
    // Runs write, which puts fileName among the files of the export, after
    // making the pictures folder when fileName goes into it; false when
    // write answers false or fails (reported).
    bool Stage(const std::string& fileName, const std::function<bool()>& write);
    void ReportError(const std::string& text);
    // Drops what the export has written and the pictures' folder it made.
    void DiscardWritten();
    bool Cancelled() const;

    bool FOpenAfterExport { false };
    bool FFixedWidth { true };
    bool FExportPictures { true };
    bool FPicsInSameFolder { false };
    bool FExportStyles { true };
    bool FNavigator { false };
    bool FMultipage { false };
    bool FMozillaFrames { false };
    bool FUseJpeg { true };
    bool FUseGif { false };
    bool FAbsLinks { false };
    bool FBackground { false };
    bool FCentered { false };
    bool FEmptyLines { true };

    std::unique_ptr<TvezIEMatrix> FMatrix;
    std::unique_ptr<TvezCustomProgress> FProgress;
    std::unique_ptr<TBitmap> FBackgroundBitmap;
    // Pages started, from 1.
    int FPageCounter { 0 };
    int FImageCounter { 0 };
    bool FHasBackground { false };
    // The pictures folder exists (made when the first file goes in it).
    bool FFolderMade { false };
    // Every file of the export, put in place when it ends whole.
    TvezStagedFiles FStaged;
    // The table start of the document being written, and its column row.
    std::string FTableStart;
    std::string FColumnRow;
};
