#pragma once

#include "platform/core/extended.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/graphics.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_memo.h"
#include "report/core/print/printer.h"
#include "report/core/text/wide_strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TFont;
class TvezBand;
class TvezReportComponent;
class TvezReport;
class TvezView;


// One column or row boundary.
struct TvezIEMPos {
    Extended Value { 0 };
};

// One page of a stacked document.
struct TvezIEMPage {
    // Where the next page's content begins.
    Extended BreakPos { 0 };
    TPrinterOrientation Orientation { poPortrait };
    Extended Width { 0 };
    Extended Height { 0 };
    Extended LeftMargin { 0 };
    Extended TopMargin { 0 };
    Extended BottomMargin { 0 };
    Extended RightMargin { 0 };
};

// The look of a block of cells, shared by every block that looks the same.
class TvezIEMStyle {
public:
    TvezIEMStyle();
    ~TvezIEMStyle();
    void Assign(const TvezIEMStyle& source);
    void SetDisplayFormat(const TvezFormat& format);
    bool SameAs(const TvezIEMStyle& other) const;

    std::unique_ptr<TFont> Font;
    Extended LineSpacing { 0 };
    TvezVAlign VAlign { vaTop };
    TvezHAlign HAlign { haLeft };
    TvezFrameTypes CellFrameSides { 0 };
    float CellFrameWidth { 0 };
    TColor CellFrameColor { 0 };
    TvezFrameStyle CellFrameStyle { TvezFrameStyle::fsSolid };
    TColor Color { clTransparent };
    int Rotation { 0 };
    Extended ParagraphGap { 0 };
    Extended GapX { 0 };
    Extended GapY { 0 };
    Extended CharSpacing { 0 };
    bool WordBreak { false };
    int Charset { 0 };
    std::unique_ptr<TvezFormat> DisplayFormat;
};

// The lines of a block's text, kept as one text. A long report's grid
// holds hundreds of thousands of one-line texts: as a list of lines each
// cost a heap piece for the list besides its text.
class TvezIEMText final {
public:
    int Count() const;
    // The empty line for an index out of range.
    std::u16string_view Get(int index) const;
    // Every line followed by CR LF, the last one too.
    std::u16string GetTextStr() const;
    // Lines as TWideStrings::SetTextStr makes them.
    void SetTextStr(const std::u16string& text);
    void Assign(const TWideStrings& lines);
    void Assign(const TvezIEMText& other);
    void Clear();

private:
    // The lines one after another. With more than one line, or one empty
    // line, FEnds says where each ends; else there is one line when the
    // text is not empty, none when it is.
    std::u16string FText;
    std::unique_ptr<std::vector<size_t>> FEnds;
};

// The content of one block of cells. A long report's grid holds hundreds
// of thousands of these at once: the flags and numbers stand together, so
// that none is padded out to the width of its neighbour, and the name and
// the link are views of texts the matrix keeps once (see TvezIEMatrix::
// Shared).
struct TvezIEMObject {
    Extended Left { 0 };
    Extended Top { 0 };
    Extended Width { 0 };
    Extended Height { 0 };
    TvezIEMText Memo;
    std::string_view URL;
    std::string_view Name;
    TvezIEMStyle* Style { nullptr };
    // A picture block's drawing, one pixel wider and higher than the block;
    // null for every other block.
    std::unique_ptr<TBitmap> Image;
    TvezIEMObject* Parent { nullptr };
    // The dialog control a block added by AddDialogObject stands for; null
    // for every other block. Not owned: the report keeps its controls.
    TvezReportComponent* Component { nullptr };
    int StyleIndex { 0 };
    // Free for the filters while they walk the grid.
    int ExportTag { 0 };
    bool IsText { true };
    bool IsRichText { false };
    bool RTL { false };
    bool IsFooter { false };
    bool IsHeader { false };
    bool HTMLTags { false };
};

// A block as the grid keeps it: its content and where it lies on the grid,
// in one piece of the block list (the placement takes what would be the
// content's tail padding), not a list entry and a heap piece apart.
struct TvezIEMObjectList : TvezIEMObject {
    int Col { 0 };
    int Row { 0 };
    int ColSpan { 1 };
    int RowSpan { 1 };
    bool Settled { false };
    // The content was freed by ReleaseObject.
    bool Released { false };
};

// The grid's blocks by id, held in groups of GroupSize, each group one
// piece of memory. A group goes as soon as every block in it has been
// released: a long sheet written row by row gives the memory of what it
// has written back as it goes. Adding at the front (the fill under
// everything) moves no block. Blocks are added before any is released.
class TvezIEMBlockList final {
public:
    TvezIEMBlockList() = default;
    ~TvezIEMBlockList() { clear(); }
    TvezIEMBlockList(const TvezIEMBlockList&) = delete;
    TvezIEMBlockList& operator=(const TvezIEMBlockList&) = delete;

    size_t size() const { return FCount; }
    // The block must be there (see Find).
    TvezIEMObjectList& operator[](size_t id) const { return *Slot(id + FHead); }
    // Null for an id of no block or of one whose group has gone.
    TvezIEMObjectList* Find(size_t id) const;
    TvezIEMObjectList& emplace_back();
    void push_front(TvezIEMObjectList&& block);
    // Counts the block as released; its group goes with the last of its
    // blocks, unless it is the first group or not full.
    void Release(size_t id);
    void clear();

private:
    static constexpr size_t GroupSize = 256;
    struct TGroup {
        alignas(TvezIEMObjectList) unsigned char Storage[GroupSize * sizeof(TvezIEMObjectList)];
        size_t Released { 0 };
    };

    TvezIEMObjectList* Slot(size_t slot) const;
    // The slots of group g that hold blocks.
    size_t FirstSlot(size_t group) const { return std::max(group * GroupSize, FHead); }
    size_t EndSlot(size_t group) const { return std::min((group + 1) * GroupSize, FHead + FCount); }
    void FreeGroup(size_t group);

    std::vector<std::unique_ptr<TGroup>> FGroups;
    // The block of id i is in slot i + FHead.
    size_t FHead { 0 };
    size_t FCount { 0 };
};

// The most pixels an object's picture in the grid may have: a page-sized
// picture has about a million, while a size from a damaged or hostile
// prepared report (gigapixels) must not exhaust memory. 24-bit pixels: 48 MB.
constexpr int vezMaxPicturePixels = 16 * 1024 * 1024;

// How a filter wants its grid built, fixed when the matrix is made.
struct TvezIEMatrixOptions {
    // The report whose prepared pages resolve links to anchors, and whose
    // error list hears of a picture too large to draw; may be null.
    TvezReport* Report { nullptr };
    // Boundaries closer than this merge into one.
    Extended MergeDistance { 0 };
    // Rows taller and columns wider than these are split; 0: no limit.
    Extended RowHeightLimit { 0 };
    Extended ColumnWidthLimit { 0 };
    bool KeepEmptyRows { true };
    // A white block under everything, from the page origin or from where
    // the content begins.
    bool FillEmptyCells { false };
    bool FillAtContentOrigin { false };
    // A border shared by two neighbouring blocks is drawn once.
    bool FrameOptimization { false };
    // A rich-text object is known by its class; its text goes as plain text
    // or as its source.
    bool RecogniseRichText { false };
    bool RichAsPlainText { true };
    // Texts with HTML tags go as the text they show; every text wrapped as
    // the object shows it.
    bool FlattenHTMLTags { false };
    bool WrapAllText { false };
    // Which objects go as pictures: rotated text, a text with a patterned
    // fill, any other drawn object, the page background.
    bool RotatedTextAsPicture { false };
    bool PatternFillAsPicture { true };
    bool PicturesEnabled { true };
    bool PageBackgroundAsPicture { false };
    bool ExportBackground { false };
    bool ExportNotPrintable { true };
};

// The grid of the filters that write plain text (CSV, text): no pictures and
// no background, each text as it wraps on its object, a border shared by two
// blocks once, rich text as its plain text.
TvezIEMatrixOptions vezPlainTextMatrixOptions(bool exportNotPrintable);

// Turns free-floating report objects into a grid for the table-style
// exports: every distinct edge becomes a column or row boundary, every
// object a block of cells, overlapping objects are cut so that each cell
// belongs to one object, and looks are shared as de-duplicated styles.
// Pages are either stacked one below the other (AddPage) or the matrix is
// cleared per page.
class TvezIEMatrix {
public:
    explicit TvezIEMatrix(const TvezIEMatrixOptions& options = {});
    ~TvezIEMatrix();
    TvezIEMatrix(const TvezIEMatrix&) = delete;
    TvezIEMatrix& operator=(const TvezIEMatrix&) = delete;

    void AddObject(TvezView* view);
    // A control of a dialog page as an empty block of its absolute bounds
    // (no page offset) that carries the control itself: no style, no text,
    // no picture. Anything that is no dialog control adds nothing and
    // gives -1; else the new block's id.
    int AddDialogObject(TvezReportComponent* component);
    // Stacks the next page below what has been added so far.
    void AddPage(TPrinterOrientation orientation, Extended width, Extended height, Extended leftMargin,
        Extended topMargin, Extended rightMargin, Extended bottomMargin);
    void SetPageHeader(TvezBand* band) { FPageHeader = band; }
    void SetPageFooter(TvezBand* band) { FPageFooter = band; }
    // Drops objects, styles, boundaries and pages; the extents are kept.
    void Clear();
    // Builds the grid.
    void Prepare();

    // Out-of-range cells read as -1 and are not written.
    int GetCell(int col, int row) const;
    void SetCell(int col, int row, int id);
    TvezIEMObject* GetObject(int col, int row) const;
    TvezIEMObject* GetObjectById(int id) const;
    // Frees a block a filter has written, so that a long sheet does not
    // hold every block until its end: the block keeps its cells and place,
    // and GetObjectById gives null for it from then on.
    void ReleaseObject(int id);
    int GetObjectsCount() const { return static_cast<int>(FObjectList.size()); }
    void GetObjectPos(int id, int& col, int& row, int& colSpan, int& rowSpan) const;
    // The cell's block's own style; null for an empty cell and for a block
    // without one (a dialog control's).
    TvezIEMStyle* GetStyle(int col, int row) const;
    TvezIEMStyle* GetStyleById(int id) const;
    int GetStylesCount() const { return static_cast<int>(FStyleList.size()); }
    Extended GetCellXPos(int i) const { return GetXPosById(i); }
    Extended GetCellYPos(int i) const { return GetYPosById(i); }
    Extended GetXPosById(int i) const;
    Extended GetYPosById(int i) const;
    int GetPagesCount() const { return static_cast<int>(FPageList.size()); }
    Extended GetPageBreak(int i) const;
    Extended GetPageWidth(int i) const;
    Extended GetPageHeight(int i) const;
    Extended GetPageLMargin(int i) const;
    Extended GetPageTMargin(int i) const;
    Extended GetPageRMargin(int i) const;
    Extended GetPageBMargin(int i) const;
    TPrinterOrientation GetPageOrientation(int i) const;

    bool IsMemo(TvezView* view) const;
    bool IsLine(TvezView* view) const;
    bool IsRect(TvezView* view) const;
    // The character set the font really has: the default set is realised as
    // the Russian one.
    static int GetFontCharset(const TFont& font);

    // The steps of building, open for the filters and the tests.
    int AddInternalObject(TvezIEMObject&& obj, int col, int row, int colSpan, int rowSpan);
    // The text kept once for every block that names it, for Name and URL;
    // empty for the empty text. Valid until Clear.
    std::string_view Shared(const std::string& text);
    static void AddPos(std::vector<TvezIEMPos>& list, Extended value);
    int AddStyle(TvezView* view);
    int AddStyleInternal(std::unique_ptr<TvezIEMStyle> style);
    void OrderPosArray(std::vector<TvezIEMPos>& list, bool isRows);
    static bool QuickFind(const std::vector<TvezIEMPos>& list, Extended value, int& index);
    void OrderByCells();
    void Render();
    void Analyse();
    void FindRectArea(int col, int row, int& colSpan, int& rowSpan) const;
    void CutObject(int id, int col, int row, int colSpan, int rowSpan);
    void ReplaceArea(int oldId, int col, int row, int colSpan, int rowSpan, int newId);
    void FillArea(int col, int row, int colSpan, int rowSpan, int id);
    void CloneFrames(int oldId, int newId);
    void OptimizeFrames();
    void DeleteMatrixLine(int row);

    const TvezIEMatrixOptions& Options() const { return FOptions; }
    // The grid's columns and rows once prepared.
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // The extent of what has been added.
    Extended GetMaxRight() const { return FMaxRight; }
    Extended GetMaxBottom() const { return FMaxBottom; }
    Extended GetMinLeft() const { return FMinLeft; }
    Extended GetMinTop() const { return FMinTop; }
    // The leftmost and topmost edge not at 0.
    Extended GetFirstLeft() const { return FFirstLeft; }
    Extended GetFirstTop() const { return FFirstTop; }

    const std::vector<TvezIEMPos>& XPosList() const { return FXPosList; }
    const std::vector<TvezIEMPos>& YPosList() const { return FYPosList; }

private:
    // Adds the view as simpler objects where the grid cannot take it whole:
    // a text with a shadow as its body and two strips, rich text as its
    // plain text, a rectangle as its four sides or as a filled block. False
    // leaves the view to be placed as it is.
    bool Decompose(TvezView* view);
    void AddShadowed(TvezView* view);
    void AddRichAsPlain(TvezView* view);
    void AddRectangle(TvezView* view);
    // Makes the view one block of the grid, its text, line or picture.
    void Place(TvezView* view);
    void TakeText(TvezCustomMemoView& memoView, TvezIEMObject& obj) const;
    void Thicken(TvezIEMObject& obj) const;
    // Records the block's extent and boundaries and adds it; its id.
    int Settle(TvezIEMObject&& obj);
    bool IsRichText(TvezView* view) const;
    void AddTransient(TvezView* view);
    // Draws the view into the block's picture; false leaves the block an
    // empty text block. A picture of more than vezMaxPicturePixels is not
    // drawn, and says so in the report's error list.
    bool DrawPicture(TvezView* view, TvezIEMObject& obj, Extended absLeft, Extended absTop);
    void Bookkeep(TvezIEMObject& obj);
    int StyleCopy(int styleIndex, TvezFrameTypes sides, TColor color);

    const TvezIEMatrixOptions FOptions;
    int FWidth { 0 };
    int FHeight { 0 };
    Extended FMaxRight { 0 };
    Extended FMaxBottom { 0 };
    Extended FMinLeft { 99999.0 };
    Extended FMinTop { 99999.0 };
    Extended FFirstLeft { 0 };
    Extended FFirstTop { 0 };
    // Where the page being added begins in the stacked document.
    Extended FPageOffset { 0 };
    // Grown without moving what it holds: a vector of a long report's
    // blocks doubled its room by copying itself, three times its size at
    // once at the moment it grew.
    TvezIEMBlockList FObjectList;
    // The blocks' names and links, each held once.
    std::unordered_set<std::string> FTexts;
    std::vector<std::unique_ptr<TvezIEMStyle>> FStyleList;
    std::vector<TvezIEMPos> FXPosList;
    std::vector<TvezIEMPos> FYPosList;
    std::vector<TvezIEMPage> FPageList;
    std::vector<int> FCells;
    TvezBand* FPageHeader { nullptr };
    TvezBand* FPageFooter { nullptr };
};
