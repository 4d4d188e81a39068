/*
 * Turns the views of prepared report pages into one grid of cells that can be read by column and
 * row. Each view is broken into simple blocks, and the edges of every block are collected in two
 * position lists, so the grid lines follow from the content. Prepare then sorts those lines,
 * paints the block ids into FCells, cuts partly covered blocks into rectangles, and drops doubled
 * borders and empty rows. AddPage has to come before the objects of its page, since it sets the
 * vertical offset they are placed at, and Prepare after the last object. Blocks refer to shared
 * styles and shared strings kept by the matrix, so those lists have to live as long as the blocks.
 */
#include "report/output/export/vez_export_matrix.h"

#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/font_substitutes.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_shape.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/unicode.h"

#include <algorithm>
#include <new>
#include <cmath>

namespace {

// No rich-text object is built into this system; one made elsewhere under
// this class name still has its text exported, as plain text or as its
// source.
constexpr char RichViewClassName[] = "TvezRichView";
// Duplicate boundaries are looked for only this far back; the merge step of
// the ordering removes whatever slips through.
constexpr int PosLookBack = 100;
// Gradients are left to the filters' cell colours.
constexpr char GradientViewClassName[] = "TvezGradientView";

// Where a view lies on its page.
struct TAbsBox {
    Extended Left;
    Extended Top;
    Extended Width;
    Extended Height;
};

// The sizes are passed on as the view has them: a line drawn backwards gives a negative width or
// height here, which Thicken or DrawPicture turns round later.
TAbsBox AbsBox(const TvezView* view)
{
    return { view->GetAbsLeft(), view->GetAbsTop(), view->GetWidth(), view->GetHeight() };
}

}

// With pictures off, a view that is neither memo, rich text nor line still takes its place in the
// grid, as a text block without text.
TvezIEMatrixOptions vezPlainTextMatrixOptions(bool exportNotPrintable)
{
    TvezIEMatrixOptions options;
    options.FillAtContentOrigin = true;
    options.FillEmptyCells = false;
    options.FrameOptimization = true;
    options.RecogniseRichText = true;
    options.RichAsPlainText = true;
    options.FlattenHTMLTags = true;
    options.WrapAllText = true;
    options.PicturesEnabled = false;
    options.PageBackgroundAsPicture = false;
    options.ExportBackground = false;
    options.ExportNotPrintable = exportNotPrintable;
    return options;
}

// A slot counts from the start of the first group, the unused slots before FHead included, so the
// block with a given id sits in slot id + FHead. With groups of 4, slot 6 is the third block of
// the second group. The storage is raw and filled by placement new, hence std::launder. The group
// must still exist, which Find checks first.
TvezIEMObjectList* TvezIEMBlockList::Slot(size_t slot) const
{
    return std::launder(reinterpret_cast<TvezIEMObjectList*>(FGroups[slot / GroupSize]->Storage)) + slot % GroupSize;
}

// Null for an id past the end and for a block whose group has been freed. A released block in a
// group that is still held is found, so callers who care look at its Released flag.
TvezIEMObjectList* TvezIEMBlockList::Find(size_t id) const
{
    if (id >= FCount || !FGroups[(id + FHead) / GroupSize])
        return nullptr;
    return Slot(id + FHead);
}

// Blocks are never moved once made: growing FGroups moves only the pointers to the groups.
// CutObject relies on this, as it holds a reference to one block while adding another and stores
// its address as Parent.
TvezIEMObjectList& TvezIEMBlockList::emplace_back()
{
    const size_t slot = FHead + FCount;
    // FHead + FCount is the slot after the last block, so a new group is needed just when that
    // slot is the first one beyond the groups held.
    if (slot / GroupSize == FGroups.size())
        FGroups.push_back(std::make_unique<TGroup>());
    auto* block = new (Slot(slot)) TvezIEMObjectList();
    ++FCount;
    return *block;
}

// Every id handed out before goes up by one, since ids count from FHead.
void TvezIEMBlockList::push_front(TvezIEMObjectList&& block)
{
    // No free slot in front: a whole group is added there and filled from its end. With groups of
    // 4, FHead goes from 0 to 4, the block lands in slot 3 and FHead ends at 3, which leaves room
    // for three more.
    if (FHead == 0) {
        FGroups.insert(FGroups.begin(), std::make_unique<TGroup>());
        FHead = GroupSize;
    }
    new (Slot(FHead - 1)) TvezIEMObjectList(std::move(block));
    --FHead;
    ++FCount;
}

// Counts the released blocks of a group and frees the group when all of them are, except the first
// group, which stays until clear. It must be called once for each block, as a second call would be
// counted again; ReleaseObject sees to that with the Released flag.
void TvezIEMBlockList::Release(size_t id)
{
    const size_t group = (id + FHead) / GroupSize;
    if (id >= FCount || !FGroups[group])
        return;
    TGroup& g = *FGroups[group];
    if (++g.Released == GroupSize && group > 0)
        FreeGroup(group);
}

// Placement new made the blocks, so their destructors are run by hand before the storage goes. The
// null pointer left in FGroups keeps the ids of the later groups unchanged.
void TvezIEMBlockList::FreeGroup(size_t group)
{
    for (size_t slot = FirstSlot(group); slot < EndSlot(group); ++slot)
        Slot(slot)->~TvezIEMObjectList();
    FGroups[group].reset();
}

// Groups that Release has freed are null already and are passed over.
void TvezIEMBlockList::clear()
{
    for (size_t group = 0; group < FGroups.size(); ++group)
        if (FGroups[group])
            FreeGroup(group);
    FGroups.clear();
    FHead = 0;
    FCount = 0;
}

// The lines lie joined in FText, with FEnds holding where each one ends: "ab", "" and "c" are
// stored as "abc" with the ends 2, 2 and 3. Without FEnds the text is a single line, or none when
// FText is empty.
int TvezIEMText::Count() const
{
    if (FEnds)
        return static_cast<int>(FEnds->size());
    return FText.empty() ? 0 : 1;
}

// The result points into FText, so it is good only until the text is changed or cleared. An index
// out of range gives an empty line.
std::u16string_view TvezIEMText::Get(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    if (!FEnds)
        return FText;
    const size_t start = index == 0 ? 0 : (*FEnds)[static_cast<size_t>(index) - 1];
    return std::u16string_view(FText).substr(start, (*FEnds)[static_cast<size_t>(index)] - start);
}

// Every line gets a line break, the last one too, so "ab" and "c" come out as 7 characters; the
// reserve counts two more per line for this.
std::u16string TvezIEMText::GetTextStr() const
{
    const int count = Count();
    std::u16string text;
    text.reserve(FText.size() + 2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        text += Get(i);
        text += u"\r\n";
    }
    return text;
}

void TvezIEMText::SetTextStr(const std::u16string& text)
{
    TWideStrings lines;
    lines.SetTextStr(text);
    Assign(lines);
}

void TvezIEMText::Assign(const TWideStrings& lines)
{
    Clear();
    const int count = lines.Count();
    // One line with text needs no list of ends, which saves an allocation for the commonest cell.
    // One empty line falls through and gets the list with a single 0, since Count would otherwise
    // take it for no line at all.
    if (count == 1) {
        FText = lines.Get(0);
        if (!FText.empty())
            return;
    }
    if (count == 0)
        return;
    FEnds = std::make_unique<std::vector<size_t>>();
    FEnds->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        FText += lines.Get(i);
        FEnds->push_back(FText.size());
    }
}

// The line ends are copied, not shared, so either text can be cleared without the other: CutObject
// clears its source right after copying it.
void TvezIEMText::Assign(const TvezIEMText& other)
{
    if (&other == this)
        return;
    FText = other.FText;
    FEnds = other.FEnds ? std::make_unique<std::vector<size_t>>(*other.FEnds) : nullptr;
}

// Clearing a string keeps its buffer, so the memory is asked back separately; ReleaseObject uses
// this to shed the text of blocks that are done with.
void TvezIEMText::Clear()
{
    FText.clear();
    FText.shrink_to_fit();
    FEnds.reset();
}

// Both objects are made here so that Assign and SameAs can follow the pointers without a check.
TvezIEMStyle::TvezIEMStyle()
    : Font(std::make_unique<TFont>())
    , DisplayFormat(std::make_unique<TvezFormat>())
{
}

TvezIEMStyle::~TvezIEMStyle() = default;

// Covers the same properties as SameAs. A property added to the style has to go into both: left
// out here, StyleCopy would lose it; left out there, AddStyleInternal would merge styles that
// differ in it.
void TvezIEMStyle::Assign(const TvezIEMStyle& source)
{
    Font->Assign(*source.Font);
    LineSpacing = source.LineSpacing;
    VAlign = source.VAlign;
    HAlign = source.HAlign;
    CellFrameSides = source.CellFrameSides;
    CellFrameWidth = source.CellFrameWidth;
    CellFrameColor = source.CellFrameColor;
    CellFrameStyle = source.CellFrameStyle;
    Color = source.Color;
    Rotation = source.Rotation;
    ParagraphGap = source.ParagraphGap;
    GapX = source.GapX;
    GapY = source.GapY;
    CharSpacing = source.CharSpacing;
    WordBreak = source.WordBreak;
    Charset = source.Charset;
    DisplayFormat->Assign(source.DisplayFormat.get());
}

void TvezIEMStyle::SetDisplayFormat(const TvezFormat& format) { DisplayFormat->Assign(&format); }

// Decides whether two blocks may share one entry of the style list. The font is compared by
// colour, name, size and style only; the character set counts through the style's own Charset.
bool TvezIEMStyle::SameAs(const TvezIEMStyle& o) const
{
    return Font->GetColor() == o.Font->GetColor() && Font->GetName() == o.Font->GetName()
        && Font->GetSize() == o.Font->GetSize() && Font->GetStyle() == o.Font->GetStyle()
        && DisplayFormat->GetKind() == o.DisplayFormat->GetKind()
        && DisplayFormat->GetDecimalSeparator() == o.DisplayFormat->GetDecimalSeparator()
        && DisplayFormat->GetFormatStr() == o.DisplayFormat->GetFormatStr() && LineSpacing == o.LineSpacing
        && GapX == o.GapX && GapY == o.GapY && ParagraphGap == o.ParagraphGap && CharSpacing == o.CharSpacing
        && Charset == o.Charset && WordBreak == o.WordBreak && HAlign == o.HAlign && VAlign == o.VAlign
        && CellFrameSides == o.CellFrameSides && CellFrameWidth == o.CellFrameWidth
        && CellFrameColor == o.CellFrameColor && CellFrameStyle == o.CellFrameStyle && Rotation == o.Rotation
        && Color == o.Color;
}

TvezIEMatrix::TvezIEMatrix(const TvezIEMatrixOptions& options)
    : FOptions(options)
{
}

TvezIEMatrix::~TvezIEMatrix() { Clear(); }

void TvezIEMatrix::Clear()
{
    // The blocks go first, as they hold views into FTexts and plain pointers to the entries of
    // FStyleList.
    FObjectList.clear();
    FTexts.clear();
    FStyleList.clear();
    FXPosList.clear();
    FYPosList.clear();
    FPageList.clear();
    FCells.clear();
    FPageOffset = 0;
}

// The new page begins at the lowest bottom of all blocks so far, not at the nominal page height,
// so unused space at the foot of a page leaves no gap. If the lowest block ends at 950, the page
// breaks at 950 and a view 40 below its top is placed at 990.
void TvezIEMatrix::AddPage(TPrinterOrientation orientation, Extended width, Extended height, Extended leftMargin,
    Extended topMargin, Extended rightMargin, Extended bottomMargin)
{
    FPageOffset = FMaxBottom;
    TvezIEMPage page;
    page.BreakPos = FMaxBottom;
    page.Orientation = orientation;
    page.Width = width;
    page.Height = height;
    page.LeftMargin = leftMargin;
    page.TopMargin = topMargin;
    page.RightMargin = rightMargin;
    page.BottomMargin = bottomMargin;
    FPageList.push_back(page);
}

// False also for a memo with a patterned fill or a rotation when the options want those as
// pictures. Place then goes on to the picture branch with it.
bool TvezIEMatrix::IsMemo(TvezView* view) const
{
    auto* memo = dynamic_cast<TvezCustomMemoView*>(view);
    if (!memo)
        return false;
    TBrushStyle brush = memo->GetBrushStyle();
    if (brush != bsSolid && brush != bsClear && FOptions.PatternFillAsPicture)
        return false;
    return !(memo->GetRotation() != 0 && FOptions.RotatedTextAsPicture);
}

// Only an exactly vertical or horizontal line counts, as it can be shown as the border of a cell;
// a slanting one is left to be drawn as a picture.
bool TvezIEMatrix::IsLine(TvezView* view) const
{
    return dynamic_cast<TvezCustomLineView*>(view) && (view->GetWidth() == 0 || view->GetHeight() == 0);
}

bool TvezIEMatrix::IsRect(TvezView* view) const
{
    auto* shape = dynamic_cast<TvezShapeView*>(view);
    return shape && shape->GetShape() == TvezShapeKind::skRectangle;
}

int TvezIEMatrix::GetFontCharset(const TFont& font) { return EncodingCharset(font.GetCharset()); }

// Takes ownership: the view is destroyed when AddObject returns or throws. This works because a
// block copies what it needs, the name and the link through Shared among them, and keeps no
// pointer to the view.
void TvezIEMatrix::AddTransient(TvezView* view)
{
    std::unique_ptr<TvezView> owned(view);
    AddObject(view);
}

void TvezIEMatrix::AddObject(TvezView* view)
{
    if (view->GetName() == vezPageBackgroundName
        && !(FOptions.ExportBackground || (!FOptions.ExportNotPrintable && !view->GetPrintable())))
        return;
    // The simpler views that Decompose makes come back through AddObject, so one view may pass
    // here several times before its parts reach Place.
    if (!Decompose(view))
        Place(view);
}

bool TvezIEMatrix::IsRichText(TvezView* view) const
{
    return FOptions.RecogniseRichText && ClassNameOf(view) == RichViewClassName;
}

// True means that simpler views have been added instead and nothing is left to place. The shadow
// comes first, because AddShadowed hands the same view back without it and the other rules can
// then apply to the body.
bool TvezIEMatrix::Decompose(TvezView* view)
{
    if (view->GetFrame().GetDropShadow() && dynamic_cast<TvezCustomMemoView*>(view)) {
        AddShadowed(view);
        return true;
    }
    if (IsRichText(view) && FOptions.RichAsPlainText) {
        AddRichAsPlain(view);
        return true;
    }
    if (IsRect(view)) {
        AddRectangle(view);
        return true;
    }
    return false;
}

// Splits the view into its body, a strip on the right and a strip below. A view at 10, 10 of 100
// by 50 with a shadow of 4 gives a body of 96 by 46, a strip of 4 by 46 at 106, 14 and one of 96
// by 4 at 14, 56. The strips overlap in the corner, where both have the same colour.
void TvezIEMatrix::AddShadowed(TvezView* view)
{
    TvezFrame& frame = view->GetFrame();
    const TAbsBox b = AbsBox(view);
    const Extended sw = frame.GetShadowWidth();
    {
        // The body without its shadow, the caller's view given back as it
        // was whatever happens on the way.
        view->SetWidth(b.Width - sw);
        view->SetHeight(b.Height - sw);
        // Without this the call of AddObject below would come straight back here and never end.
        frame.SetDropShadow(false);
        TScopeExit restore([&] {
            view->SetWidth(b.Width);
            view->SetHeight(b.Height);
            frame.SetDropShadow(true);
        });
        AddObject(view);
    }
    auto strip = [&](Extended l, Extended t, Extended w, Extended h) {
        auto* shadow = new TvezMemoView(nullptr);
        shadow->SetName("Shadow");
        shadow->SetBounds(l, t, w, h);
        shadow->GetFont().SetSize(1);
        shadow->SetColor(frame.GetShadowColor());
        AddTransient(shadow);
    };
    strip(b.Left + b.Width - sw, b.Top + sw, sw, b.Height - sw);
    strip(b.Left + sw, b.Top + b.Height - sw, b.Width - sw, sw);
}

// The new memo receives only the name, the place and the text, so the look of the rich text is not
// carried over. The view is in plain text mode only while its text is read, even if reading
// throws.
void TvezIEMatrix::AddRichAsPlain(TvezView* view)
{
    std::string text;
    {
        view->SetPlainTextMode(true);
        TScopeExit restore([&] { view->SetPlainTextMode(false); });
        text = view->GetComponentText();
    }
    auto* plain = new TvezMemoView(nullptr);
    plain->SetName(view->GetName());
    const TAbsBox b = AbsBox(view);
    plain->SetBounds(b.Left, b.Top, b.Width, b.Height);
    plain->SetText(Utf8ToUtf16(text));
    AddTransient(plain);
}

void TvezIEMatrix::AddRectangle(TvezView* view)
{
    TvezFrame& frame = view->GetFrame();
    const TAbsBox b = AbsBox(view);
    // Only the thin side blocks enter the grid, so whatever lies inside the rectangle stays
    // uncovered. A filled rectangle covers its whole area and becomes a memo with a colour.
    if (view->GetColor() == clTransparent) {
        // An empty rectangle is its four sides.
        auto line = [&](Extended l, Extended t, Extended w, Extended h) {
            auto* lineView = new TvezLineView(nullptr);
            lineView->SetName("Line");
            lineView->SetBounds(l, t, w, h);
            lineView->SetFrame(frame);
            AddTransient(lineView);
        };
        // Each side has a width or height of exactly 0, which is what IsLine asks for; Thicken
        // gives it a body later.
        line(b.Left, b.Top, b.Width, 0);
        line(b.Left, b.Top, 0, b.Height);
        line(b.Left, b.Top + b.Height, b.Width, 0);
        line(b.Left + b.Width, b.Top, 0, b.Height);
        return;
    }
    auto* rect = new TvezMemoView(nullptr);
    rect->SetName("Rect");
    rect->SetBounds(b.Left, b.Top, b.Width, b.Height);
    rect->SetFrame(frame);
    rect->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    rect->SetColor(view->GetColor());
    rect->GetFont().SetSize(1);
    AddTransient(rect);
}

// Builds one block from a view. The first kind that fits wins: memo text, rich text source,
// straight line, picture, and otherwise a block without text that only carries the style.
void TvezIEMatrix::Place(TvezView* view)
{
    auto* memoView = dynamic_cast<TvezCustomMemoView*>(view);
    const bool richText = IsRichText(view);
    const TAbsBox b = AbsBox(view);
    TvezIEMObject obj;
    obj.Name = Shared(view->GetName());
    obj.StyleIndex = AddStyle(view);
    obj.Style = obj.StyleIndex >= 0 ? FStyleList[obj.StyleIndex].get() : nullptr;
    std::string url = view->GetURL();
    // A link to an anchor becomes a link to its page: "#Intro" is looked up as "Intro" and turns
    // into "@3" if GetAnchorPage gives 3. Without preview pages the link stays as it is.
    if (FOptions.Report && !url.empty() && url[0] == '#') {
        TvezCustomPreviewPages* pages = FOptions.Report->GetPreviewPages();
        if (pages)
            url = "@" + std::to_string(pages->GetAnchorPage(url.substr(1)));
    }
    obj.URL = Shared(url);
    // A view that sticks out to the left or above the page is moved in, not cut: from -20 with a
    // width of 100 it becomes 0 to 100. The top is held at the page offset so that the block
    // cannot climb into the page before.
    obj.Left = b.Left < 0 ? 0 : b.Left;
    obj.Top = b.Top < 0 ? FPageOffset : b.Top + FPageOffset;
    obj.Width = b.Width;
    obj.Height = b.Height;

    if (memoView && IsMemo(view)) {
        TakeText(*memoView, obj);
    } else if (richText) {
        obj.IsText = true;
        obj.IsRichText = true;
        obj.Memo.SetTextStr(Utf8ToUtf16(view->GetComponentText()));
    } else if (IsLine(view)) {
        obj.IsText = true;
        Thicken(obj);
    } else if ((view->GetName() != vezPageBackgroundName || FOptions.PageBackgroundAsPicture)
        && FOptions.PicturesEnabled && ClassNameOf(view) != GradientViewClassName
        && DrawPicture(view, obj, b.Left, b.Top)) {
        obj.IsText = false;
    } else {
        // Also reached when DrawPicture refuses a view as too large. It changes nothing in the
        // block before it refuses, so the view keeps its place as an empty cell.
        obj.IsText = true;
    }

    // The parent has to be checked: when only one of the two bands is set the other is null, and a
    // view without a parent would compare equal to it.
    if ((FPageHeader || FPageFooter) && view->GetParent()) {
        obj.IsHeader = view->GetParent() == FPageHeader;
        obj.IsFooter = view->GetParent() == FPageFooter;
    }
    Settle(std::move(obj));
}

// Takes the wrapped lines when the options ask for them or when tags are to be flattened,
// otherwise the memo's own lines with a note whether they contain tags.
void TvezIEMatrix::TakeText(TvezCustomMemoView& memoView, TvezIEMObject& obj) const
{
    if ((FOptions.FlattenHTMLTags && memoView.GetAllowHTMLTags()) || FOptions.WrapAllText)
        obj.Memo.SetTextStr(memoView.WrapText(true));
    else
        obj.Memo.Assign(memoView.GetMemo());
    if (!FOptions.FlattenHTMLTags)
        obj.HTMLTags = memoView.GetAllowHTMLTags();
    const int charset = memoView.GetFont().GetCharset();
    // The text is turned into bytes of code page 1251 and those bytes are read in the font's
    // character set. With a Greek font the letter "б", byte E1, becomes "α".
    if (charset != FontCharsetDefault) {
        // Re-read in the font's own character set, as the text shows.
        std::string narrow = Utf8ToCp1251(Utf16ToUtf8(obj.Memo.GetTextStr()));
        obj.Memo.SetTextStr(AnsiToUnicode(narrow, charset));
    }
    obj.IsText = true;
    obj.IsRichText = false;
    obj.RTL = memoView.GetRTLReading();
}

void TvezIEMatrix::Thicken(TvezIEMObject& obj) const
{
    // A line drawn leftwards or upwards starts at its other end; a line of
    // no width or height gets the thinnest block the grid keeps.
    if (obj.Width < 0) {
        obj.Left += obj.Width;
        obj.Width = -obj.Width;
    }
    if (obj.Height < 0) {
        obj.Top += obj.Height;
        obj.Height = -obj.Height;
    }
    // OrderPosArray joins edges that are closer than MergeDistance, so a block exactly that thick
    // just keeps its two edges. With a distance of 5 the line becomes 5 thick, with 0.5 it becomes
    // 1.
    const Extended thin = FOptions.MergeDistance >= 1 ? FOptions.MergeDistance : 1.0;
    if (obj.Width == 0)
        obj.Width = thin;
    if (obj.Height == 0)
        obj.Height = thin;
}

// Gives the id of the new block, or -1 for a component that is no dialog control. No page offset
// is added, and the block keeps a plain pointer to the control, which has to outlive it.
int TvezIEMatrix::AddDialogObject(TvezReportComponent* component)
{
    auto* control = dynamic_cast<TvezDialogControl*>(component);
    if (!control)
        return -1;
    TvezIEMObject obj;
    obj.StyleIndex = 0;
    obj.Style = nullptr;
    obj.IsText = false;
    obj.Component = control;
    obj.Left = control->GetAbsLeft();
    obj.Top = control->GetAbsTop();
    obj.Width = control->GetWidth();
    obj.Height = control->GetHeight();
    return Settle(std::move(obj));
}

// Records the block's extent and its four edges, then stores it. The edges are read before the
// block is moved away. Column, row and spans are only placeholders until OrderByCells knows all
// the edges.
int TvezIEMatrix::Settle(TvezIEMObject&& obj)
{
    Bookkeep(obj);
    const Extended l = obj.Left, t = obj.Top, w = obj.Width, h = obj.Height;
    AddPos(FXPosList, l);
    AddPos(FXPosList, l + w);
    AddPos(FYPosList, t);
    AddPos(FYPosList, t + h);
    return AddInternalObject(std::move(obj), 0, 0, 1, 1);
}

// Draws the view into a 24-bit bitmap and fits the block to the bitmap, which may be larger than
// the view. On false the block is untouched.
bool TvezIEMatrix::DrawPicture(TvezView* view, TvezIEMObject& obj, Extended absLeft, Extended absTop)
{
    const TvezReportComponent::TRealBounds r = view->GetRealBounds();
    Extended dx = r.Right - r.Left;
    Extended dy = r.Bottom - r.Top;
    // Counted as the bitmap will be made: one pixel more each way, at least
    // one pixel drawn. A size that is no number counts as too large.
    const Extended pixels = (std::max<Extended>(1, std::nearbyint(std::fabs(dx))) + 1)
        * (std::max<Extended>(1, std::nearbyint(std::fabs(dy))) + 1);
    // Written as a negated comparison because every comparison with a NaN is false. The count is
    // made in floating point, so a huge size cannot overflow it.
    if (!(pixels <= vezMaxPicturePixels)) {
        // Rounding a value that is infinite or beyond the range of long long has no defined
        // result, so such a side is shown as a question mark.
        const auto side = [](Extended value) {
            return std::isfinite(value) && std::fabs(value) < 1e15 ? std::to_string(std::llround(std::fabs(value)))
                                                                    : std::string("?");
        };
        if (FOptions.Report)
            FOptions.Report->GetErrors().Add(FormatChecked(vezResources().Get("ExpPictureTooLarge"),
                "Рисунок объекта %s занял бы %s x %s точек, больше %d точек, допустимых для рисунка: он пропущен",
                { view->GetName(), side(dx), side(dy), int64_t { vezMaxPicturePixels } }));
        return false;
    }
    const Extended width = view->GetWidth();
    const Extended height = view->GetHeight();
    // Where the drawing sticks out of the object (a shadow, a thick frame),
    // the block moves so that the object keeps its place within it.
    const auto offset = [](Extended real, Extended size, Extended realStart, Extended start) -> Extended {
        // How far the drawing starts before the object. For an object from 10 to 110: drawn from
        // 10 to 114 gives 0, from 6 to 110 gives 4, and from 8 to 112 gives half the excess, 2.
        if (real == size || realStart == start)
            return 0;
        if (realStart + real == start + size)
            return real - size;
        return (real - size) / 2;
    };
    const Extended ox = offset(dx, width, r.Left, absLeft);
    const Extended oy = offset(dy, height, r.Top, absTop);
    obj.Left -= ox;
    obj.Top -= oy;
    // Kept apart from the block's position, which may have been moved to the page's edge and
    // includes the page offset. The view draws itself in page coordinates, so its negated origin
    // is what brings it to the bitmap's corner.
    Extended originX = absLeft - ox;
    Extended originY = absTop - oy;
    if (std::nearbyint(dx) == 0)
        dx = 1.0;
    if (dx < 0) {
        // A drawing of width -30 becomes 30 wide and starts 30 further left, both in the grid and
        // in the drawing origin.
        dx = -dx;
        obj.Left -= dx;
        originX -= dx;
    }
    if (std::nearbyint(dy) == 0)
        dy = 1.0;
    if (dy < 0) {
        dy = -dy;
        obj.Top -= dy;
        originY -= dy;
    }
    obj.Width = dx;
    obj.Height = dy;
    obj.IsRichText = false;
    obj.Image = std::make_unique<TBitmap>();
    obj.Image->SetPixelFormat(pf24bit);
    obj.Image->SetSize(static_cast<int>(std::nearbyint(dx)) + 1, static_cast<int>(std::nearbyint(dy)) + 1);
    TCanvas& canvas = obj.Image->GetCanvas();
    canvas.GetBrush().SetColor(clWhite);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.FillRect(Rect(0, 0, obj.Image->GetWidth(), obj.Image->GetHeight()));
    // The cells draw their own borders: the frame is left out of the
    // picture.
    TvezFrame& frame = view->GetFrame();
    const Extended frameWidth = frame.GetWidth();
    const bool framed = frame.GetTyp() != 0 && frameWidth > 0;
    if (framed)
        frame.SetWidth(0);
    TScopeExit restore([&] {
        if (framed)
            frame.SetWidth(frameWidth);
    });
    view->Draw(canvas, 1, 1, -originX, -originY);
    return true;
}

// Keeps the extent of everything placed. FMaxBottom sets where the next page begins, and Prepare
// sizes the background block by the largest right and bottom.
void TvezIEMatrix::Bookkeep(TvezIEMObject& obj)
{
    FMaxBottom = std::max(FMaxBottom, obj.Top + obj.Height);
    FMaxRight = std::max(FMaxRight, obj.Left + obj.Width);
    if (obj.Left < FMinLeft)
        FMinLeft = obj.Left;
    if (obj.Top < FMinTop)
        FMinTop = obj.Top;
    // A stored 0 is taken as nothing recorded yet and gives way to the next position.
    if (obj.Left < FFirstLeft || FFirstLeft == 0)
        FFirstLeft = obj.Left;
    if (obj.Top < FFirstTop || FFirstTop == 0)
        FFirstTop = obj.Top;
}

int TvezIEMatrix::AddStyle(TvezView* view)
{
    if (IsRect(view))
        return -1;
    auto style = std::make_unique<TvezIEMStyle>();
    TvezFrame& frame = view->GetFrame();
    style->CellFrameWidth = static_cast<float>(frame.GetWidth());
    style->CellFrameColor = frame.GetColor();
    style->CellFrameStyle = frame.GetStyle();
    if (auto* memo = dynamic_cast<TvezCustomMemoView*>(view)) {
        TvezHighlight& highlight = memo->GetHighlight();
        // While the highlight is active, its font and colour replace the memo's own; the other
        // properties still come from the memo.
        if (highlight.GetActive()) {
            style->Font->Assign(highlight.GetFont());
            style->Color = highlight.GetColor();
        } else {
            style->Font->Assign(memo->GetFont());
            style->Color = memo->GetColor();
        }
        style->SetDisplayFormat(memo->GetDisplayFormat());
        style->HAlign = memo->GetHAlign();
        style->VAlign = memo->GetVAlign();
        style->LineSpacing = memo->GetLineSpacing();
        style->GapX = memo->GetGapX();
        style->GapY = memo->GetGapY();
        style->CharSpacing = memo->GetCharSpacing();
        style->ParagraphGap = memo->GetParagraphGap();
        style->WordBreak = memo->GetWordBreak();
        style->Rotation = memo->GetRotation();
        const int charset = style->Font->GetCharset();
        style->Charset = charset == FontCharsetDefault ? GetFontCharset(*style->Font) : charset;
        style->CellFrameSides = frame.GetTyp();
    } else if (dynamic_cast<TvezCustomLineView*>(view)) {
        style->Color = view->GetColor();
        // A line is shown as one border of its thin cell: the left one for a vertical line, the
        // top one for a horizontal line.
        style->CellFrameSides = view->GetWidth() == 0 ? TvezFrameTypes { ftLeft }
                                                    : view->GetHeight() == 0 ? TvezFrameTypes { ftTop } : 0;
        // Lines hold no text. One fixed font lets lines of the same look share a style.
        style->Font->SetName("Arial");
        style->Font->SetSize(1);
    } else {
        style->Font->Assign(view->GetFont());
        style->Color = view->GetColor();
        style->CellFrameSides = frame.GetTyp();
    }
    return AddStyleInternal(std::move(style));
}

// Gives the index of an equal style if there is one and drops the new object, otherwise appends
// it. Entries are not removed before Clear, so indexes and pointers stay good. An entry may serve
// many blocks and so must not be edited in place.
int TvezIEMatrix::AddStyleInternal(std::unique_ptr<TvezIEMStyle> style)
{
    for (size_t i = 0; i < FStyleList.size(); ++i)
        if (FStyleList[i]->SameAs(*style))
            return static_cast<int>(i);
    FStyleList.push_back(std::move(style));
    return static_cast<int>(FStyleList.size()) - 1;
}

int TvezIEMatrix::AddInternalObject(TvezIEMObject&& obj, int col, int row, int colSpan, int rowSpan)
{
    TvezIEMObjectList& placement = FObjectList.emplace_back();
    static_cast<TvezIEMObject&>(placement) = std::move(obj);
    placement.Col = col;
    placement.Row = row;
    placement.ColSpan = colSpan;
    placement.RowSpan = rowSpan;
    return static_cast<int>(FObjectList.size()) - 1;
}

// Equal texts are stored once, and the view handed out is good until Clear empties FTexts. A block
// can thus keep the name of a view that is already destroyed.
std::string_view TvezIEMatrix::Shared(const std::string& text)
{
    if (text.empty())
        return {};
    return *FTexts.insert(text).first;
}

void TvezIEMatrix::AddPos(std::vector<TvezIEMPos>& list, Extended value)
{
    const int count = static_cast<int>(list.size());
    for (int i = count - 1; i >= std::max(0, count - PosLookBack); --i)
        if (list[i].Value == value)
            return;
    list.push_back({ value });
}

// Turns the collected edges into grid lines: sorts them, joins those that lie too close, and
// splits gaps wider than the limit. QuickFind needs the sorted order this leaves.
void TvezIEMatrix::OrderPosArray(std::vector<TvezIEMPos>& list, bool isRows)
{
    auto byValue = [](const TvezIEMPos& a, const TvezIEMPos& b) { return a.Value < b.Value; };
    std::sort(list.begin(), list.end(), byValue);
    for (size_t i = 0; i + 1 < list.size();) {
        // The lower of two close edges goes. With a distance of 5, the edges 100, 103 and 106 fold
        // into 106 one after the other, and a block that starts at 100 is then found at 106.
        if (FOptions.MergeDistance > list[i + 1].Value - list[i].Value)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    const Extended limit = isRows ? FOptions.RowHeightLimit : FOptions.ColumnWidthLimit;
    if (limit > 0) {
        const size_t before = list.size();
        // The loop runs over a copy, since AddPos appends to the list meanwhile. With a limit of
        // 50, a gap from 0 to 120 gets edges at 50 and 100.
        std::vector<TvezIEMPos> stood = list;
        for (size_t i = 0; i + 1 < stood.size(); ++i) {
            const Extended a = stood[i].Value, b = stood[i + 1].Value;
            if (b - a > limit) {
                const auto n = static_cast<long long>(std::trunc((b - a) / limit));
                for (long long k = 1; k <= n; ++k)
                    AddPos(list, a + static_cast<Extended>(k) * limit);
            }
        }
        if (list.size() != before)
            std::sort(list.begin(), list.end(), byValue);
    }
}

// Needs a sorted list. True sets the index to the exact match; false sets it to the first greater
// entry, or to the list's size when there is none.
bool TvezIEMatrix::QuickFind(const std::vector<TvezIEMPos>& list, Extended value, int& index)
{
    auto it = std::lower_bound(
        list.begin(), list.end(), value, [](const TvezIEMPos& p, Extended v) { return p.Value < v; });
    index = static_cast<int>(it - list.begin());
    if (it != list.end() && it->Value == value)
        return true;
    // The first entry greater than the value.
    while (index < static_cast<int>(list.size()) && list[index].Value <= value)
        ++index;
    return false;
}

// Turns the positions of each block into a column, a row and spans. Nothing may add edges after
// this, or the stored columns and rows would no longer fit.
void TvezIEMatrix::OrderByCells()
{
    OrderPosArray(FXPosList, false);
    OrderPosArray(FYPosList, true);
    auto place = [](const std::vector<TvezIEMPos>& list, Extended start, Extended size, int& first, int& span) {
        int i = 0;
        QuickFind(list, start, i);
        // Beyond the last edge the placeholders from Settle stay as they are.
        if (i >= static_cast<int>(list.size()))
            return;
        first = i;
        int steps = 0;
        const int last = static_cast<int>(list.size()) - 1;
        while (i < last && list[i].Value < start + size) {
            ++i;
            ++steps;
        }
        span = steps;
    };
    for (size_t id = 0; id < FObjectList.size(); ++id) {
        TvezIEMObjectList& p = FObjectList[id];
        const TvezIEMObject& o = p;
        place(FXPosList, o.Left, o.Width, p.Col, p.ColSpan);
        place(FYPosList, o.Top, o.Height, p.Row, p.RowSpan);
    }
}

// The cells lie row after row: in a grid 10 wide, column 3 of row 2 is entry 23. An empty cell and
// a place outside the grid both give -1.
int TvezIEMatrix::GetCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= FWidth || row >= FHeight)
        return -1;
    return FCells[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(FWidth)];
}

void TvezIEMatrix::SetCell(int col, int row, int id)
{
    if (col < 0 || row < 0 || col >= FWidth || row >= FHeight)
        return;
    FCells[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(FWidth)] = id;
}

// Blocks may share a style, so a changed look becomes an entry of its own, or an equal one that
// exists already. The index must name an entry of the list.
int TvezIEMatrix::StyleCopy(int styleIndex, TvezFrameTypes sides, TColor color)
{
    auto copy = std::make_unique<TvezIEMStyle>();
    copy->Assign(*FStyleList[styleIndex]);
    copy->CellFrameSides = sides;
    copy->Color = color;
    return AddStyleInternal(std::move(copy));
}

// Paints the blocks in their order in the list, so a later block covers an earlier one and a cell
// holds only the topmost id.
void TvezIEMatrix::Render()
{
    FCells.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), -1);
    for (size_t id = 0; id < FObjectList.size(); ++id) {
        TvezIEMObjectList& p = FObjectList[id];
        TvezIEMObject& o = p;
        // A transparent block takes the colour of what lies under its top left cell, since a cell
        // shows only one block. The block below was painted earlier and may have got its colour
        // the same way, so a colour passes up through a stack. It is not taken when it equals the
        // font's colour, which would make the text invisible.
        if (o.Style && o.Style->Color == clTransparent) {
            const int under = GetCell(p.Col, p.Row);
            if (under >= 0 && under != static_cast<int>(id)) {
                TvezIEMStyle* below = FObjectList[under].Style;
                if (below && below->Color != clTransparent && below->Color != o.Style->Font->GetColor()) {
                    o.StyleIndex = StyleCopy(o.StyleIndex, o.Style->CellFrameSides, below->Color);
                    o.Style = FStyleList[o.StyleIndex].get();
                }
            }
        }
        FillArea(p.Col, p.Row, p.ColSpan, p.RowSpan, static_cast<int>(id));
    }
}

void TvezIEMatrix::FillArea(int col, int row, int colSpan, int rowSpan, int id)
{
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
            SetCell(c, r, id);
}

void TvezIEMatrix::ReplaceArea(int oldId, int col, int row, int colSpan, int rowSpan, int newId)
{
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
            if (GetCell(c, r) == oldId)
                SetCell(c, r, newId);
}

// Finds the rectangle of one id that starts at the given cell: first the run to the right, then as
// many rows down as hold that whole run. For a block of 3 by 2 cells with its bottom right cell
// covered it gives 3 by 1; the other two cells are found as a rectangle of their own later.
void TvezIEMatrix::FindRectArea(int col, int row, int& colSpan, int& rowSpan) const
{
    const int id = GetCell(col, row);
    int w = 0;
    while (col + w < FWidth && GetCell(col + w, row) == id)
        ++w;
    int h = 1;
    for (int r = row + 1; r < FHeight; ++r) {
        int run = 0;
        while (run < w && GetCell(col + run, r) == id)
            ++run;
        if (run < w)
            break;
        ++h;
    }
    colSpan = w;
    rowSpan = h;
}

// Makes every block seen in the grid a full rectangle. A block that shows its whole area is
// settled as it is; otherwise the visible rectangle is cut off as a new, settled block. Cells that
// still carry the old id are met later in the walk and cut in turn.
void TvezIEMatrix::Analyse()
{
    for (int r = 0; r < FHeight; ++r)
        for (int c = 0; c < FWidth; ++c) {
            const int id = GetCell(c, r);
            if (id < 0 || FObjectList[id].Settled)
                continue;
            int w = 0, h = 0;
            FindRectArea(c, r, w, h);
            TvezIEMObjectList& p = FObjectList[id];
            if (p.Col == c && p.Row == r && p.ColSpan == w && p.RowSpan == h)
                p.Settled = true;
            else
                CutObject(id, c, r, w, h);
        }
}

void TvezIEMatrix::CutObject(int id, int col, int row, int colSpan, int rowSpan)
{
    TvezIEMObject& o = FObjectList[id];
    TvezIEMObject piece;
    piece.StyleIndex = o.StyleIndex;
    piece.Style = o.Style;
    piece.IsText = o.IsText;
    piece.IsRichText = o.IsRichText;
    piece.HTMLTags = o.HTMLTags;
    // The piece gets its place from the grid lines, as its edges may belong to the blocks that
    // cover the old one.
    piece.Left = GetXPosById(col);
    piece.Top = GetYPosById(row);
    piece.Width = GetXPosById(col + colSpan) - piece.Left;
    piece.Height = GetYPosById(row + rowSpan) - piece.Top;
    piece.Parent = &o;
    // The content goes to the piece that starts within the first two thirds
    // of the cut object both ways, where a reader looks for it.
    if (o.Top + o.Height - piece.Top > o.Height / 3 && o.Left + o.Width - piece.Left > o.Width / 3) {
        piece.IsText = o.IsText;
        // The content moves rather than being repeated: the first piece that qualifies takes it,
        // and later pieces find the cut block empty. For a block 90 high, a piece that starts 50
        // below the top still qualifies, one that starts at 60 does not.
        piece.Memo.Assign(o.Memo);
        piece.Image = std::move(o.Image);
        piece.Component = o.Component;
        o.Memo.Clear();
        // Later pieces copy this flag, so they become empty text cells and not pictures without an
        // image.
        o.IsText = true;
        o.Component = nullptr;
    }
    const int newId = AddInternalObject(std::move(piece), col, row, colSpan, rowSpan);
    ReplaceArea(id, col, row, colSpan, rowSpan, newId);
    CloneFrames(id, newId);
    FObjectList[newId].Settled = true;
}

// A piece keeps only those borders that lie on the edge of the cut block, so no border appears
// along the cut. A framed block from 0 to 100 cut at 60 gives a left piece without a right border
// and a right piece without a left one.
void TvezIEMatrix::CloneFrames(int oldId, int newId)
{
    TvezIEMObject& o = FObjectList[oldId];
    TvezIEMObject& n = FObjectList[newId];
    if (!o.Style)
        return;
    const TvezFrameTypes sides = o.Style->CellFrameSides;
    TvezFrameTypes kept = 0;
    if ((sides & ftTop) && o.Top == n.Top)
        kept |= ftTop;
    if ((sides & ftLeft) && o.Left == n.Left)
        kept |= ftLeft;
    if ((sides & ftBottom) && o.Top + o.Height == n.Top + n.Height)
        kept |= ftBottom;
    if ((sides & ftRight) && o.Left + o.Width == n.Left + n.Width)
        kept |= ftRight;
    if (!n.Style || kept != n.Style->CellFrameSides) {
        n.StyleIndex = StyleCopy(o.StyleIndex, kept, o.Style->Color);
        n.Style = FStyleList[n.StyleIndex].get();
    }
}

// Where two neighbours would both draw the line between them, the lower or right one gives up its
// top or left border. Bottom and right borders are never dropped here, so the line itself remains.
void TvezIEMatrix::OptimizeFrames()
{
    for (int r = 0; r < FHeight; ++r)
        for (int c = 0; c < FWidth; ++c) {
            const int id = GetCell(c, r);
            if (id < 0)
                continue;
            TvezIEMObject& p = FObjectList[id];
            if (!p.Style)
                continue;
            TvezFrameTypes t = p.Style->CellFrameSides;
            auto matches = [&](int other, TvezFrameTypes side) {
                if (other < 0 || other == id)
                    return false;
                const TvezIEMStyle* s = FObjectList[other].Style;
                // The line must have the same width and colour on both sides, or dropping one
                // would change what is seen.
                return s && (s->CellFrameSides & side) && s->CellFrameWidth == p.Style->CellFrameWidth
                    && s->CellFrameColor == p.Style->CellFrameColor;
            };
            if ((t & ftTop) && r > 0 && matches(GetCell(c, r - 1), ftBottom))
                t &= ~static_cast<TvezFrameTypes>(ftTop);
            if ((t & ftLeft) && c > 0 && matches(GetCell(c - 1, r), ftRight))
                t &= ~static_cast<TvezFrameTypes>(ftLeft);
            if (t != p.Style->CellFrameSides) {
                p.StyleIndex = StyleCopy(p.StyleIndex, t, p.Style->Color);
                p.Style = FStyleList[p.StyleIndex].get();
            }
        }
}

// Takes a row out of the cells and closes the gap in the positions; FYPosList, FCells and FHeight
// have to change together. With the edges 0, 20, 50 and 80, removing row 1 moves the later ones up
// by 30 to 20 and 50, and erasing the row's own entry leaves 0, 20 and 50. A page break at 50
// moves to 20.
void TvezIEMatrix::DeleteMatrixLine(int row)
{
    if (row < 0 || row >= FHeight)
        return;
    const Extended top = GetYPosById(row);
    const Extended h = row + 1 < static_cast<int>(FYPosList.size()) ? FYPosList[row + 1].Value - top : 0;
    for (size_t i = static_cast<size_t>(row) + 1; i < FYPosList.size(); ++i)
        FYPosList[i].Value -= h;
    FYPosList.erase(FYPosList.begin() + row);
    // A page that begins below the removed row begins higher by as much, and
    // never above the row's top, so its break stays on its own row.
    for (TvezIEMPage& page : FPageList)
        if (page.BreakPos > top)
            page.BreakPos = std::max(top, page.BreakPos - h);
    const auto w = static_cast<size_t>(FWidth);
    FCells.erase(FCells.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * w),
        FCells.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row + 1) * w));
    --FHeight;
}

// The order of the steps matters: the background block and its edges before the ordering, the
// grid's size after it, and the borders only once the blocks are cut, because pieces have borders
// of their own.
void TvezIEMatrix::Prepare()
{
    if (FOptions.FillEmptyCells) {
        auto style = std::make_unique<TvezIEMStyle>();
        style->Color = 0xFFFFFF;
        TvezIEMObjectList fill;
        fill.StyleIndex = AddStyleInternal(std::move(style));
        fill.Style = FStyleList[fill.StyleIndex].get();
        fill.Left = FOptions.FillAtContentOrigin ? FMinLeft : 0;
        fill.Top = FOptions.FillAtContentOrigin ? FMinTop : 0;
        // These may reach past the content when the block starts at its origin; the walk in
        // OrderByCells stops at the last grid line. No edges are added for the right and bottom,
        // as they are edges of blocks already placed.
        fill.Width = FMaxRight;
        fill.Height = FMaxBottom;
        // Put in front so that it is painted first and lies under everything. This raises the ids
        // of all other blocks by one.
        FObjectList.push_front(std::move(fill));
        AddPos(FXPosList, 0);
        AddPos(FYPosList, 0);
    }
    OrderByCells();
    // There is one column for each edge, one more than the gaps between them, so the last column
    // has no width and no block reaches into it. The same goes for the rows.
    FWidth = static_cast<int>(FXPosList.size());
    FHeight = static_cast<int>(FYPosList.size());
    Render();
    Analyse();
    if (FOptions.FrameOptimization)
        OptimizeFrames();
    if (!FOptions.KeepEmptyRows) {
        // The last row is left alone, as its position is the bottom edge of the row above. After a
        // removal the next row has moved to the same index, so r stays.
        for (int r = 0; r < FHeight - 1;) {
            bool empty = true;
            for (int c = 0; c < FWidth && empty; ++c)
                empty = GetCell(c, r) < 0;
            if (empty)
                DeleteMatrixLine(r);
            else
                ++r;
        }
    }
}

// Null for an empty cell, for a place outside the grid and for a block that has been released.
TvezIEMObject* TvezIEMatrix::GetObject(int col, int row) const
{
    const int id = GetCell(col, row);
    return id < 0 ? nullptr : GetObjectById(id);
}

TvezIEMObject* TvezIEMatrix::GetObjectById(int id) const
{
    TvezIEMObjectList* p = id < 0 ? nullptr : FObjectList.Find(static_cast<size_t>(id));
    return p && !p->Released ? p : nullptr;
}

// Frees the text and the picture of a block that is no longer needed, so that a long export need
// not hold them all to its end. Calling it again for the same id does nothing.
void TvezIEMatrix::ReleaseObject(int id)
{
    TvezIEMObjectList* p = id < 0 ? nullptr : FObjectList.Find(static_cast<size_t>(id));
    if (!p || p->Released)
        return;
    p->Memo.Clear();
    p->Image.reset();
    // Set before the list is told, as Release may destroy the block together with its group.
    p->Released = true;
    FObjectList.Release(static_cast<size_t>(id));
}

// For an unknown id, or one whose group has been freed, the four results are left as they were, so
// the caller should set them beforehand.
void TvezIEMatrix::GetObjectPos(int id, int& col, int& row, int& colSpan, int& rowSpan) const
{
    const TvezIEMObjectList* found = id < 0 ? nullptr : FObjectList.Find(static_cast<size_t>(id));
    if (!found)
        return;
    const TvezIEMObjectList& p = *found;
    col = p.Col;
    row = p.Row;
    colSpan = p.ColSpan;
    rowSpan = p.RowSpan;
}

TvezIEMStyle* TvezIEMatrix::GetStyle(int col, int row) const
{
    // A dialog control's block keeps the index 0 of its placement without a
    // style of its own: the index would name another block's look.
    TvezIEMObject* o = GetObject(col, row);
    return o ? o->Style : nullptr;
}

TvezIEMStyle* TvezIEMatrix::GetStyleById(int id) const
{
    if (id < 0 || id >= static_cast<int>(FStyleList.size()))
        return nullptr;
    return FStyleList[id].get();
}

// An index outside the list gives 0, which cannot be told from an edge that lies at 0.
Extended TvezIEMatrix::GetXPosById(int i) const
{
    return i >= 0 && i < static_cast<int>(FXPosList.size()) ? FXPosList[i].Value : 0;
}

Extended TvezIEMatrix::GetYPosById(int i) const
{
    return i >= 0 && i < static_cast<int>(FYPosList.size()) ? FYPosList[i].Value : 0;
}

// Each of these getters gives 0 for a page index that does not exist.
#define VEZ_PAGE_FIELD(getter, field)                                                                          \
    Extended TvezIEMatrix::getter(int i) const                                                                 \
    {                                                                                                          \
        return i >= 0 && i < static_cast<int>(FPageList.size()) ? FPageList[i].field : 0;                    \
    }
VEZ_PAGE_FIELD(GetPageBreak, BreakPos)
VEZ_PAGE_FIELD(GetPageWidth, Width)
VEZ_PAGE_FIELD(GetPageHeight, Height)
VEZ_PAGE_FIELD(GetPageLMargin, LeftMargin)
VEZ_PAGE_FIELD(GetPageTMargin, TopMargin)
VEZ_PAGE_FIELD(GetPageRMargin, RightMargin)
VEZ_PAGE_FIELD(GetPageBMargin, BottomMargin)
#undef VEZ_PAGE_FIELD

TPrinterOrientation TvezIEMatrix::GetPageOrientation(int i) const
{
    // An unknown page counts as portrait.
    return i >= 0 && i < static_cast<int>(FPageList.size()) ? FPageList[i].Orientation
                                                              : poPortrait;
}
