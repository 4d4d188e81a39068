#pragma once

#include "platform/core/extended.h"
#include "report/output/pdf/vez_pdf_element.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TFont;
class TStream;
class TvezCustomOutline;
class TvezPDFFont;
class TvezPDFOutline;
class TvezPDFPage;
class TvezPDFToolkit;
class TvezReportPage;

// A PDF 1.3 document assembled from the pages an export feeds it. Each
// page's content goes to one scratch stream as it is made and each distinct
// font is remembered; SaveToStream then writes everything in one pass.
//
// Object numbers. Without an outline: 1 catalog, 2 document information,
// 3 page tree, the fonts from 4 on (two or three objects each, one more
// with the font program embedded), then per page its dictionary and its
// content stream. With an outline of T listed entries: 3 is the outline
// root, the entries take 4 .. T + 3 depth first, the page tree is T + 4
// and the fonts follow it. In the file the objects stand in the order
// catalog, information, outline, fonts, pages, page tree.
class TvezPDFFile final : public TvezPDFElement {
public:
    // useFileCache keeps the scratch stream in a new temporary file in
    // tempDir (removed with the file object) rather than in memory.
    TvezPDFFile(bool useFileCache, const std::string& tempDir);
    ~TvezPDFFile() override;
    TvezPDFFile(const TvezPDFFile&) = delete;
    TvezPDFFile& operator=(const TvezPDFFile&) = delete;

    // Forgets every page and font.
    void Clear();
    // A new page of that size in screen pixels with those margins in
    // millimetres; its content starts where the scratch stream stands.
    TvezPDFPage* AddPage(Extended width, Extended height, Extended leftMargin, Extended topMargin);
    // A new page of the report page's size and margins.
    TvezPDFPage* AddPage(const TvezReportPage& page);
    // The 0-based index of the font entry for font: one entry per name,
    // style set and character set (the default set taken for the one its
    // text is encoded in), whatever the size and colour.
    int AddFont(const TFont& font);
    // A cross-reference entry for object number at stream's position.
    void XRefAdd(TStream& stream, int objectNumber);
    // Flushes element, enters the next object with that number in the
    // cross-reference table and writes its header line.
    void OpenObject(TvezPDFElement& element, TStream& stream, int number);
    // The whole document. Raises when there is no page to write (an
    // export range that selects none) and passes on write and font errors.
    void SaveToStream(TStream& stream) override;

    const std::vector<std::unique_ptr<TvezPDFPage>>& GetPages() const { return FPages; }
    const std::vector<std::unique_ptr<TvezPDFFont>>& GetFontList() const { return FFontList; }
    TStream& GetContentStream() { return *FContentStream; }
    // The text measures and colour cache the pages share.
    TvezPDFToolkit& GetToolkit() { return *FToolkit; }
    const std::string& GetTempFileName() const { return FTempFileName; }
    int GetFontBase() const { return FFontBase; }
    int GetPagesObject() const { return FPagesObject; }
    int GetFirstPageObject() const { return FFirstPageObject; }
    int GetPageObjectOffset() const { return FPageObjectOffset; }
    // The next font or page object number is taken.
    void NextPageObjectOffset() { ++FPageObjectOffset; }
    // Lines for the report's error list: fonts that could not be embedded.
    const std::vector<std::string>& GetErrors() const { return FErrors; }
    void AddError(const std::string& line) { FErrors.push_back(line); }

    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    bool GetCompressed() const { return FCompressed; }
    void SetCompressed(bool value) { FCompressed = value; }
    bool GetPrintOptimized() const { return FPrintOptimized; }
    void SetPrintOptimized(bool value) { FPrintOptimized = value; }
    bool GetOutline() const { return FOutline; }
    void SetOutline(bool value) { FOutline = value; }
    TvezCustomOutline* GetOutlineSource() const { return FOutlineSource; }
    void SetOutlineSource(TvezCustomOutline* value) { FOutlineSource = value; }
    const std::string& GetSubject() const { return FSubject; }
    void SetSubject(const std::string& value) { FSubject = value; }
    const std::string& GetAuthor() const { return FAuthor; }
    void SetAuthor(const std::string& value) { FAuthor = value; }
    bool GetBackground() const { return FBackground; }
    void SetBackground(bool value) { FBackground = value; }
    const std::string& GetCreator() const { return FCreator; }
    void SetCreator(const std::string& value) { FCreator = value; }
    bool GetHTMLTags() const { return FHTMLTags; }
    void SetHTMLTags(bool value) { FHTMLTags = value; }
    const std::string& GetPageNumbers() const { return FPageNumbers; }
    void SetPageNumbers(const std::string& value) { FPageNumbers = value; }
    int GetTotalPages() const { return FTotalPages; }
    void SetTotalPages(int value) { FTotalPages = value; }
    bool GetEmbeddedFonts() const { return FEmbeddedFonts; }
    void SetEmbeddedFonts(bool value) { FEmbeddedFonts = value; }

private:
    void WriteCatalog(TStream& stream, const TvezPDFOutline* outline);
    void WriteInformation(TStream& stream);
    void WritePageTree(TStream& stream);
    void WriteXRef(TStream& stream);

    std::vector<std::unique_ptr<TvezPDFPage>> FPages;
    std::vector<std::unique_ptr<TvezPDFFont>> FFontList;
    // Offsets from the start of the file, by object number.
    std::vector<std::pair<int, int64_t>> FXRef;
    int FObjectCount { 0 };
    std::string FTitle;
    int64_t FStartXRef { 0 };
    int FFontBase { 0 };
    int FFirstPageObject { 0 };
    int FPagesObject { 0 };
    bool FCompressed { true };
    bool FPrintOptimized { false };
    bool FOutline { false };
    TvezCustomOutline* FOutlineSource { nullptr };
    std::string FSubject;
    std::string FAuthor;
    bool FBackground { false };
    std::string FCreator;
    bool FHTMLTags { false };
    std::string FPageNumbers;
    int FTotalPages { 0 };
    std::unique_ptr<TStream> FContentStream;
    std::string FTempFileName;
    bool FEmbeddedFonts { false };
    int FPageObjectOffset { 2 };
    std::vector<std::string> FErrors;
    std::unique_ptr<TvezPDFToolkit> FToolkit;
};
