#include "report/output/export/vez_export_matrix.h"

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
#include "report/core/text/unicode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char MatrixPageBackgroundName[] = "_pagebackground";
// No rich-text object is built into this system; one made elsewhere under
// this class name still has its text exported, as plain text or as its
// source.
constexpr char RichViewClassName[] = "TvezRichView";
// Duplicate boundaries are looked for only this far back; the merge step of
// the ordering removes whatever slips through.
constexpr int PosLookBack = 100;
// Gradients are left to the filters' cell colours.
constexpr char GradientViewClassName[] = "TvezGradientView";

}

TvezIEMStyle::TvezIEMStyle()
    : Font(std::make_unique<TFont>())
    , DisplayFormat(std::make_unique<TvezFormat>())
{
}

TvezIEMStyle::~TvezIEMStyle() = default;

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

TvezIEMatrix::TvezIEMatrix(bool, const std::string&) { }

TvezIEMatrix::~TvezIEMatrix() { Clear(); }

void TvezIEMatrix::Clear()
{
    FObjectList.clear();
    FStyleList.clear();
    FXPosList.clear();
    FYPosList.clear();
    FPageList.clear();
    FCells.clear();
    PageOffset = 0;
}

void TvezIEMatrix::AddPage(TPrinterOrientation orientation, Extended width, Extended height, Extended leftMargin,
    Extended topMargin, Extended rightMargin, Extended bottomMargin)
{
    PageOffset = MaxBottom;
    TvezIEMPage page;
    page.BreakPos = MaxBottom;
    page.Orientation = orientation;
    page.Width = width;
    page.Height = height;
    page.LeftMargin = leftMargin;
    page.TopMargin = topMargin;
    page.RightMargin = rightMargin;
    page.BottomMargin = bottomMargin;
    FPageList.push_back(page);
}

bool TvezIEMatrix::IsMemo(TvezView* view) const
{
    auto* memo = dynamic_cast<TvezCustomMemoView*>(view);
    if (!memo)
        return false;
    TBrushStyle brush = memo->GetBrushStyle();
    if (brush != bsSolid && brush != bsClear && PatternFillAsPicture)
        return false;
    return !(memo->GetRotation() != 0 && RotatedTextAsPicture);
}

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

void TvezIEMatrix::AddTransient(TvezView* view)
{
    std::unique_ptr<TvezView> owned(view);
    AddObject(view);
}

void TvezIEMatrix::AddObject(TvezView* view)
{
    if (view->GetName() == MatrixPageBackgroundName && !(ExportBackground || (!ExportNotPrintable && !view->GetPrintable())))
        return;
    TvezFrame& frame = view->GetFrame();
    auto* memoView = dynamic_cast<TvezCustomMemoView*>(view);
    const Extended absLeft = view->GetAbsLeft();
    const Extended absTop = view->GetAbsTop();
    const Extended width = view->GetWidth();
    const Extended height = view->GetHeight();
    if (frame.GetDropShadow() && memoView) {
        const Extended sw = frame.GetShadowWidth();
        view->SetWidth(width - sw);
        view->SetHeight(height - sw);
        frame.SetDropShadow(false);
        AddObject(view);
        view->SetWidth(width);
        view->SetHeight(height);
        frame.SetDropShadow(true);
        auto strip = [&](Extended l, Extended t, Extended w, Extended h) {
            auto* shadow = new TvezMemoView(nullptr);
            shadow->SetName("Shadow");
            shadow->SetBounds(l, t, w, h);
            shadow->GetFont().SetSize(1);
            shadow->SetColor(frame.GetShadowColor());
            AddTransient(shadow);
        };
        strip(absLeft + width - sw, absTop + sw, sw, height - sw);
        strip(absLeft + sw, absTop + height - sw, width - sw, sw);
        return;
    }
    const bool richText = RecogniseRichText && ClassNameOf(view) == RichViewClassName;
    if (richText && RichAsPlainText) {
        view->SetPlainTextMode(true);
        const std::string text = view->GetComponentText();
        view->SetPlainTextMode(false);
        auto* plain = new TvezMemoView(nullptr);
        plain->SetName(view->GetName());
        plain->SetBounds(absLeft, absTop, width, height);
        plain->SetText(Utf8ToUtf16(text));
        AddTransient(plain);
        return;
    }
    if (IsRect(view)) {
        if (view->GetColor() == clTransparent) {
            auto line = [&](Extended l, Extended t, Extended w, Extended h) {
                auto* lineView = new TvezLineView(nullptr);
                lineView->SetName("Line");
                lineView->SetBounds(l, t, w, h);
                lineView->SetFrame(frame);
                AddTransient(lineView);
            };
            line(absLeft, absTop, width, 0);
            line(absLeft, absTop, 0, height);
            line(absLeft, absTop + height, width, 0);
            line(absLeft + width, absTop, 0, height);
        } else {
            auto* rect = new TvezMemoView(nullptr);
            rect->SetName("Rect");
            rect->SetBounds(absLeft, absTop, width, height);
            rect->SetFrame(frame);
            rect->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
            rect->SetColor(view->GetColor());
            rect->GetFont().SetSize(1);
            AddTransient(rect);
        }
        return;
    }

    auto obj = std::make_unique<TvezIEMObject>();
    obj->Name = view->GetName();
    obj->StyleIndex = AddStyle(view);
    obj->Style = obj->StyleIndex >= 0 ? FStyleList[obj->StyleIndex].get() : nullptr;
    obj->URL = view->GetURL();
    if (Report && !obj->URL.empty() && obj->URL[0] == '#') {
        TvezCustomPreviewPages* pages = Report->GetPreviewPages();
        if (pages)
            obj->URL = "@" + std::to_string(pages->GetAnchorPage(obj->URL.substr(1)));
    }
    obj->Left = absLeft < 0 ? 0 : absLeft;
    obj->Top = absTop < 0 ? PageOffset : absTop + PageOffset;
    obj->Width = width;
    obj->Height = height;

    if (memoView && IsMemo(view)) {
        if ((FlattenHTMLTags && memoView->GetAllowHTMLTags()) || WrapAllText)
            obj->Memo.SetTextStr(memoView->WrapText(true));
        else
            obj->Memo.Assign(&memoView->GetMemo());
        if (!FlattenHTMLTags)
            obj->HTMLTags = memoView->GetAllowHTMLTags();
        const int charset = memoView->GetFont().GetCharset();
        if (charset != FontCharsetDefault) {
            // Re-read in the font's own character set, as the text shows.
            std::string narrow = Utf8ToCp1251(Utf16ToUtf8(obj->Memo.GetTextStr()));
            obj->Memo.SetTextStr(AnsiToUnicode(narrow, charset));
        }
        obj->IsText = true;
        obj->IsRichText = false;
        obj->RTL = memoView->GetRTLReading();
    } else if (richText) {
        obj->IsText = true;
        obj->IsRichText = true;
        obj->Memo.SetTextStr(Utf8ToUtf16(view->GetComponentText()));
    } else if (IsLine(view)) {
        obj->IsText = true;
        if (obj->Width < 0) {
            obj->Left += obj->Width;
            obj->Width = -obj->Width;
        }
        if (obj->Height < 0) {
            obj->Top += obj->Height;
            obj->Height = -obj->Height;
        }
        const Extended thin = MergeDistance >= 1 ? MergeDistance : 1.0;
        if (obj->Width == 0)
            obj->Width = thin;
        if (obj->Height == 0)
            obj->Height = thin;
    } else if ((view->GetName() != MatrixPageBackgroundName || PageBackgroundAsPicture) && PicturesEnabled
        && ClassNameOf(view) != GradientViewClassName && DrawPicture(view, *obj, absLeft, absTop)) {
        obj->IsText = false;
    } else {
        obj->IsText = true;
    }

    if ((FPageHeader || FPageFooter) && view->GetParent()) {
        obj->IsHeader = view->GetParent() == FPageHeader;
        obj->IsFooter = view->GetParent() == FPageFooter;
    }
    Bookkeep(*obj);
    const Extended l = obj->Left, t = obj->Top, w = obj->Width, h = obj->Height;
    AddPos(FXPosList, l);
    AddPos(FXPosList, l + w);
    AddPos(FYPosList, t);
    AddPos(FYPosList, t + h);
    AddInternalObject(std::move(obj), 0, 0, 1, 1);
}

int TvezIEMatrix::AddDialogObject(TvezReportComponent* component)
{
    auto* control = dynamic_cast<TvezDialogControl*>(component);
    if (!control)
        return -1;
    auto obj = std::make_unique<TvezIEMObject>();
    obj->StyleIndex = 0;
    obj->Style = nullptr;
    obj->IsText = false;
    obj->Component = control;
    obj->Left = control->GetAbsLeft();
    obj->Top = control->GetAbsTop();
    obj->Width = control->GetWidth();
    obj->Height = control->GetHeight();
    Bookkeep(*obj);
    const Extended l = obj->Left, t = obj->Top, w = obj->Width, h = obj->Height;
    AddPos(FXPosList, l);
    AddPos(FXPosList, l + w);
    AddPos(FYPosList, t);
    AddPos(FYPosList, t + h);
    return AddInternalObject(std::move(obj), 0, 0, 1, 1);
}

bool TvezIEMatrix::DrawPicture(TvezView* view, TvezIEMObject& obj, Extended absLeft, Extended absTop)
{
    const TvezReportComponent::TRealBounds r = view->GetRealBounds();
    Extended dx = r.Right - r.Left;
    Extended dy = r.Bottom - r.Top;
    // Counted as the bitmap will be made: one pixel more each way, at least
    // one pixel drawn. A size that is no number counts as too large.
    const Extended pixels = (std::max<Extended>(1, std::nearbyint(std::fabs(dx))) + 1)
        * (std::max<Extended>(1, std::nearbyint(std::fabs(dy))) + 1);
    if (!(pixels <= vezMaxPicturePixels)) {
        const auto side = [](Extended value) {
            return std::isfinite(value) && std::fabs(value) < 1e15 ? std::to_string(std::llround(std::fabs(value)))
                                                                    : std::string("?");
        };
        if (Report)
            Report->GetErrors().Add("The picture of " + view->GetName() + " would be " + side(dx) + " x " + side(dy)
                + " pixels, more than the " + std::to_string(vezMaxPicturePixels)
                + " pixels a picture may have: it is left out");
        return false;
    }
    const Extended width = view->GetWidth();
    const Extended height = view->GetHeight();
    // Where the drawing sticks out of the object (a shadow, a thick frame),
    // the block moves so that the object keeps its place within it.
    const auto offset = [](Extended real, Extended size, Extended realStart, Extended start) -> Extended {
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
    Extended originX = absLeft - ox;
    Extended originY = absTop - oy;
    if (std::nearbyint(dx) == 0)
        dx = 1.0;
    if (dx < 0) {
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

void TvezIEMatrix::Bookkeep(TvezIEMObject& obj)
{
    MaxBottom = std::max(MaxBottom, obj.Top + obj.Height);
    MaxRight = std::max(MaxRight, obj.Left + obj.Width);
    if (obj.Left < MinLeft)
        MinLeft = obj.Left;
    if (obj.Top < MinTop)
        MinTop = obj.Top;
    if (obj.Left < FirstLeft || FirstLeft == 0)
        FirstLeft = obj.Left;
    if (obj.Top < FirstTop || FirstTop == 0)
        FirstTop = obj.Top;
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
        style->CellFrameSides = view->GetWidth() == 0 ? TvezFrameTypes { ftLeft }
                                                    : view->GetHeight() == 0 ? TvezFrameTypes { ftTop } : 0;
        style->Font->SetName("Arial");
        style->Font->SetSize(1);
    } else {
        style->Font->Assign(view->GetFont());
        style->Color = view->GetColor();
        style->CellFrameSides = frame.GetTyp();
    }
    return AddStyleInternal(std::move(style));
}

int TvezIEMatrix::AddStyleInternal(std::unique_ptr<TvezIEMStyle> style)
{
    for (size_t i = 0; i < FStyleList.size(); ++i)
        if (FStyleList[i]->SameAs(*style))
            return static_cast<int>(i);
    FStyleList.push_back(std::move(style));
    return static_cast<int>(FStyleList.size()) - 1;
}

int TvezIEMatrix::AddInternalObject(std::unique_ptr<TvezIEMObject> obj, int col, int row, int colSpan, int rowSpan)
{
    TvezIEMObjectList placement;
    placement.CellObject = std::move(obj);
    placement.Col = col;
    placement.Row = row;
    placement.ColSpan = colSpan;
    placement.RowSpan = rowSpan;
    FObjectList.push_back(std::move(placement));
    return static_cast<int>(FObjectList.size()) - 1;
}

void TvezIEMatrix::AddPos(std::vector<TvezIEMPos>& list, Extended value)
{
    const int count = static_cast<int>(list.size());
    for (int i = count - 1; i >= std::max(0, count - PosLookBack); --i)
        if (list[i].Value == value)
            return;
    list.push_back({ value });
}

void TvezIEMatrix::OrderPosArray(std::vector<TvezIEMPos>& list, bool isRows)
{
    auto byValue = [](const TvezIEMPos& a, const TvezIEMPos& b) { return a.Value < b.Value; };
    std::sort(list.begin(), list.end(), byValue);
    for (size_t i = 0; i + 1 < list.size();) {
        if (MergeDistance > list[i + 1].Value - list[i].Value)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    const Extended limit = isRows ? RowHeightLimit : ColumnWidthLimit;
    if (limit > 0) {
        const size_t before = list.size();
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

void TvezIEMatrix::OrderByCells()
{
    OrderPosArray(FXPosList, false);
    OrderPosArray(FYPosList, true);
    auto place = [](const std::vector<TvezIEMPos>& list, Extended start, Extended size, int& first, int& span) {
        int i = 0;
        QuickFind(list, start, i);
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
    for (auto& p : FObjectList) {
        const TvezIEMObject& o = *p.CellObject;
        place(FXPosList, o.Left, o.Width, p.Col, p.ColSpan);
        place(FYPosList, o.Top, o.Height, p.Row, p.RowSpan);
    }
}

int TvezIEMatrix::GetCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= Width || row >= Height)
        return -1;
    return FCells[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(Width)];
}

void TvezIEMatrix::SetCell(int col, int row, int id)
{
    if (col < 0 || row < 0 || col >= Width || row >= Height)
        return;
    FCells[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(Width)] = id;
}

int TvezIEMatrix::StyleCopy(int styleIndex, TvezFrameTypes sides, TColor color)
{
    auto copy = std::make_unique<TvezIEMStyle>();
    copy->Assign(*FStyleList[styleIndex]);
    copy->CellFrameSides = sides;
    copy->Color = color;
    return AddStyleInternal(std::move(copy));
}

void TvezIEMatrix::Render()
{
    FCells.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), -1);
    for (size_t id = 0; id < FObjectList.size(); ++id) {
        TvezIEMObjectList& p = FObjectList[id];
        TvezIEMObject& o = *p.CellObject;
        if (o.Style && o.Style->Color == clTransparent) {
            const int under = GetCell(p.Col, p.Row);
            if (under >= 0 && under != static_cast<int>(id)) {
                TvezIEMStyle* below = FObjectList[under].CellObject->Style;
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

void TvezIEMatrix::FindRectArea(int col, int row, int& colSpan, int& rowSpan) const
{
    const int id = GetCell(col, row);
    int w = 0;
    while (col + w < Width && GetCell(col + w, row) == id)
        ++w;
    int h = 1;
    for (int r = row + 1; r < Height; ++r) {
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

void TvezIEMatrix::Analyse()
{
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) {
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
    TvezIEMObject& o = *FObjectList[id].CellObject;
    auto piece = std::make_unique<TvezIEMObject>();
    piece->StyleIndex = o.StyleIndex;
    piece->Style = o.Style;
    piece->IsText = o.IsText;
    piece->IsRichText = o.IsRichText;
    piece->HTMLTags = o.HTMLTags;
    piece->Left = GetXPosById(col);
    piece->Top = GetYPosById(row);
    piece->Width = GetXPosById(col + colSpan) - piece->Left;
    piece->Height = GetYPosById(row + rowSpan) - piece->Top;
    piece->Parent = &o;
    // The content goes to the piece that starts within the first two thirds
    // of the cut object both ways, where a reader looks for it.
    if (o.Top + o.Height - piece->Top > o.Height / 3 && o.Left + o.Width - piece->Left > o.Width / 3) {
        piece->IsText = o.IsText;
        piece->Memo.Assign(&o.Memo);
        piece->Image = std::move(o.Image);
        piece->Component = o.Component;
        o.Memo.Clear();
        o.IsText = true;
        o.Component = nullptr;
    }
    const int newId = AddInternalObject(std::move(piece), col, row, colSpan, rowSpan);
    ReplaceArea(id, col, row, colSpan, rowSpan, newId);
    CloneFrames(id, newId);
    FObjectList[newId].Settled = true;
}

void TvezIEMatrix::CloneFrames(int oldId, int newId)
{
    TvezIEMObject& o = *FObjectList[oldId].CellObject;
    TvezIEMObject& n = *FObjectList[newId].CellObject;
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

void TvezIEMatrix::OptimizeFrames()
{
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) {
            const int id = GetCell(c, r);
            if (id < 0)
                continue;
            TvezIEMObject& p = *FObjectList[id].CellObject;
            if (!p.Style)
                continue;
            TvezFrameTypes t = p.Style->CellFrameSides;
            auto matches = [&](int other, TvezFrameTypes side) {
                if (other < 0 || other == id)
                    return false;
                const TvezIEMStyle* s = FObjectList[other].CellObject->Style;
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

void TvezIEMatrix::DeleteMatrixLine(int row)
{
    if (row < 0 || row >= Height)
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
    const auto w = static_cast<size_t>(Width);
    FCells.erase(FCells.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * w),
        FCells.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row + 1) * w));
    --Height;
}

void TvezIEMatrix::Prepare()
{
    if (FillEmptyCells) {
        auto style = std::make_unique<TvezIEMStyle>();
        style->Color = 0xFFFFFF;
        auto fill = std::make_unique<TvezIEMObject>();
        fill->StyleIndex = AddStyleInternal(std::move(style));
        fill->Style = FStyleList[fill->StyleIndex].get();
        fill->Left = FillAtContentOrigin ? MinLeft : 0;
        fill->Top = FillAtContentOrigin ? MinTop : 0;
        fill->Width = MaxRight;
        fill->Height = MaxBottom;
        TvezIEMObjectList placement;
        placement.CellObject = std::move(fill);
        FObjectList.insert(FObjectList.begin(), std::move(placement));
        AddPos(FXPosList, 0);
        AddPos(FYPosList, 0);
    }
    OrderByCells();
    Width = static_cast<int>(FXPosList.size());
    Height = static_cast<int>(FYPosList.size());
    Render();
    Analyse();
    if (FrameOptimization)
        OptimizeFrames();
    if (!KeepEmptyRows) {
        for (int r = 0; r < Height - 1;) {
            bool empty = true;
            for (int c = 0; c < Width && empty; ++c)
                empty = GetCell(c, r) < 0;
            if (empty)
                DeleteMatrixLine(r);
            else
                ++r;
        }
    }
}

TvezIEMObject* TvezIEMatrix::GetObject(int col, int row) const
{
    const int id = GetCell(col, row);
    return id < 0 ? nullptr : GetObjectById(id);
}

TvezIEMObject* TvezIEMatrix::GetObjectById(int id) const
{
    if (id < 0 || id >= static_cast<int>(FObjectList.size()))
        return nullptr;
    return FObjectList[id].CellObject.get();
}

void TvezIEMatrix::GetObjectPos(int id, int& col, int& row, int& colSpan, int& rowSpan) const
{
    if (id < 0 || id >= static_cast<int>(FObjectList.size()))
        return;
    const TvezIEMObjectList& p = FObjectList[id];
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

Extended TvezIEMatrix::GetXPosById(int i) const
{
    return i >= 0 && i < static_cast<int>(FXPosList.size()) ? FXPosList[i].Value : 0;
}

Extended TvezIEMatrix::GetYPosById(int i) const
{
    return i >= 0 && i < static_cast<int>(FYPosList.size()) ? FYPosList[i].Value : 0;
}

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
    return i >= 0 && i < static_cast<int>(FPageList.size()) ? FPageList[i].Orientation
                                                              : poPortrait;
}
