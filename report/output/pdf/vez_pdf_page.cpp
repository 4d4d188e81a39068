/*
 * Translates report objects into PDF drawing operators for one page and later writes that page as
 * two PDF objects. AddObject picks the form: text, lines and simple shapes become operators,
 * everything else a JPEG embedded in the content. The operators gather in a buffer and go to a
 * content stream shared through the file, where the page remembers its starting position. FState
 * mirrors the reader's graphics state, so that the setters write only changes. SaveToStream reads
 * the page's stretch of that stream back through Content, after the fonts have their object
 * numbers.
 */
#include "report/output/pdf/vez_pdf_page.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/jpeg_encoder.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_shape.h"
#include "report/core/text/engine_resources.h"
#include "report/output/pages/vez_zlib.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "report/output/pdf/vez_pdf_font.h"
#include "report/output/pdf/vez_pdf_toolkit.h"

#include <algorithm>
#include <cmath>

namespace {

// Screen pixels (96 per inch) to points (72 per inch).
constexpr Extended PagePointsPerPixel = 0.75;

// JPEG quality of sharp-edged drawings (bar codes, figures) and of the rest.
constexpr int SharpQuality = 85;
constexpr int PictureQuality = 80;

// Text in a page has no underline attribute: an underlined font's line is
// stroked below the baseline, its drop and its thickness these shares of
// the font size (about where and how thick a font's own underline is).
constexpr Extended UnderlineDrop = 0.12;
constexpr Extended UnderlineThickness = 0.08;

std::string Num(Extended value) { return vezPDFNumber(static_cast<double>(value)); }

std::string Pair(Extended a, Extended b) { return Num(a) + " " + Num(b); }

bool IsBarCode(const TvezView& view) { return ClassNameOf(&view) == "TvezBarCodeView"; }

// Text objects whose text PDF cannot show as text: turned, hatched, or
// with tags the file is to show.
bool TextAsPicture(const TvezCustomMemoView& memo, bool htmlTags)
{
    if (memo.GetRotation() != 0)
        return true;
    if (memo.GetBrushStyle() != bsSolid && memo.GetBrushStyle() != bsClear)
        return true;
    if (!memo.GetAllowHTMLTags() || !htmlTags)
        return false;
    const std::u16string text = memo.GetText();
    // The order of the two characters does not matter: a text such as "a > b < c" counts as tagged
    // too.
    return text.find(u'<') != std::u16string::npos && text.find(u'>') != std::u16string::npos;
}

// Wrapped text split at its line breaks; no line for an empty text.
std::vector<std::u16string> SplitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    // Empty lines inside the text are kept, a closing break adds none: "a", break, break, "b",
    // break gives "a", "" and "b". A lone line feed does not split.
    while (start < text.size()) {
        const size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// An empty string counts as blank. The unsigned cast matters: where char is signed, bytes from
// 0x80 up, such as Cyrillic letters, would be negative and pass for blanks.
bool IsBlank(const std::string& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// bytes as a literal string, "(", ")" and "\\" escaped.
void AppendLiteral(std::string& text, const std::string& bytes)
{
    text += '(';
    for (char c : bytes) {
        // Escaping works on converted bytes, not on characters, because in double-byte code pages
        // the second byte of a character can equal a backslash, and a PDF reader looks at single
        // bytes.
        if (c == '\\' || c == '(' || c == ')')
            text += '\\';
        text += c;
    }
    text += ')';
}

// A line's bytes in the code page. Every Windows code page keeps the ASCII
// characters as they are, and most cells of a report (dates, numbers)
// hold nothing else.
std::string ToCodePage(const std::u16string& line, unsigned codePage)
{
    std::string bytes(line.size(), '\0');
    for (size_t i = 0; i < line.size(); ++i) {
        // The first character beyond ASCII drops the bytes made so far and converts the whole
        // line, whose length may then differ from the number of characters.
        if (line[i] >= 0x80)
            return Utf16ToWindowsCodePage(line, codePage);
        bytes[i] = static_cast<char>(line[i]);
    }
    return bytes;
}

// The code page a font's text is written in: that of its character set,
// the system's for a set without one.
unsigned TextCodePage(int charset)
{
    try {
        return CodePageOfCharset(charset);
    } catch (const EConvertError&) {
        return CodePageOfCharset(1);
    }
}

}

// The content is read back as one run from the position noted here, so a page must be created only
// when the content of the page before it is complete.
TvezPDFPage::TvezPDFPage(TvezPDFFile& file, Extended width, Extended height, Extended marginLeft,
                         Extended marginTop)
    : FContentStart(file.GetContentStream().GetPosition())
    , FFile(file)
    , FWidth(width)
    , FHeight(height)
    , FMarginLeft(marginLeft)
    , FMarginTop(marginTop)
    , FStream(file.GetContentStream())
{
}

Extended TvezPDFPage::X(Extended v) const { return v * PagePointsPerPixel + FMarginLeft; }

// Report coordinates grow downwards, PDF's upwards. With a height of 842, a top margin of 20 and v
// = 100 the result is 842 - (75 + 20) = 747, so an object's bottom edge has the smaller y.
Extended TvezPDFPage::Y(Extended v) const { return FHeight - (v * PagePointsPerPixel + FMarginTop); }

// Like the other setters, this writes nothing when the value is already in force. That holds only
// while every change of the state goes through the setters or through Save and Restore; an
// operator written past them would leave FState wrong for the objects that follow.
void TvezPDFPage::SetStrokeColor(TColor color)
{
    if (FState.Stroke == color)
        return;
    FState.Stroke = color;
    WriteLn(FFile.GetToolkit().ColorText(color) + " RG");
}

void TvezPDFPage::SetFillColor(TColor color)
{
    if (FState.Fill == color)
        return;
    FState.Fill = color;
    WriteLn(FFile.GetToolkit().ColorText(color) + " rg");
}

void TvezPDFPage::SetLineWidth(Extended width)
{
    if (FState.LineWidth == width)
        return;
    FState.LineWidth = width;
    Op(width, "w");
}

// The name made from the index must be one that SaveToStream lists among the page's font
// resources.
void TvezPDFPage::SetFont(int index, int size)
{
    if (FState.Font == index && FState.FontSize == size)
        return;
    FState.Font = index;
    FState.FontSize = size;
    WriteLn("/F" + std::to_string(index) + " " + std::to_string(size) + " Tf");
}

void TvezPDFPage::SetCharSpacing(Extended spacing)
{
    if (FState.CharSpacing == spacing)
        return;
    FState.CharSpacing = spacing;
    Op(spacing, "Tc");
}

// There is room for one saved state only, so a Save must be followed by its Restore before the
// next one.
void TvezPDFPage::Save()
{
    WriteLn("q");
    FSaved = FState;
}

// "Q" brings back the reader's earlier colours, widths and font, so FState has to go back as well.
// Otherwise a setter could take a value for set that the reader has just dropped, and leave out
// the operator.
void TvezPDFPage::Restore()
{
    WriteLn("Q");
    FState = FSaved;
}

void TvezPDFPage::Op(Extended a, const char* op)
{
    vezPDFAppendNumber(FBuffer, static_cast<double>(a));
    FBuffer += ' ';
    FBuffer += op;
    FBuffer += "\r\n";
}

// PDF puts operands before the operator, so the longer forms append their leading numbers and pass
// the rest on to the shorter ones.
void TvezPDFPage::Op(Extended a, Extended b, const char* op)
{
    vezPDFAppendNumber(FBuffer, static_cast<double>(a));
    FBuffer += ' ';
    Op(b, op);
}

void TvezPDFPage::Op(Extended a, Extended b, Extended c, Extended d, const char* op)
{
    vezPDFAppendNumber(FBuffer, static_cast<double>(a));
    FBuffer += ' ';
    vezPDFAppendNumber(FBuffer, static_cast<double>(b));
    FBuffer += ' ';
    Op(c, d, op);
}

void TvezPDFPage::AddObject(TvezView& view)
{
    const TState state = FState;
    try {
        // A text object that cannot be shown as text drops through this chain to AddPicture, as do
        // shapes other than the rectangle and the two diagonals.
        auto* memo = ObjectCast<TvezCustomMemoView*>(&view);
        if (memo && !TextAsPicture(*memo, FFile.GetHTMLTags()))
            AddMemo(*memo);
        else if (auto* line = ObjectCast<TvezCustomLineView*>(&view))
            AddLine(*line);
        else if (auto* shape = ObjectCast<TvezShapeView*>(&view); shape
                 && (shape->GetShape() == TvezShapeKind::skRectangle
                     || shape->GetShape() == TvezShapeKind::skDiagonal1
                     || shape->GetShape() == TvezShapeKind::skDiagonal2))
            AddShape(*shape);
        else
            AddPicture(view);
    } catch (...) {
        // Half an object's operators (a "q" without its "Q") would spoil
        // the page: the object is left out whole, and the state its
        // operators would have set is not taken for set.
        FBuffer.clear();
        FState = state;
        throw;
    }
    Flush(FStream);
}

void TvezPDFPage::AddLine(TvezCustomLineView& line)
{
    const TvezFrame& frame = line.GetFrame();
    if (frame.GetColor() == clTransparent)
        return;
    const Extended left = line.GetAbsLeft();
    const Extended top = line.GetAbsTop();
    Extended x = X(left);
    Extended y = Y(top);
    Extended x2 = X(left + line.GetWidth());
    Extended y2 = Y(top + line.GetHeight());
    // A line that is not diagonal runs along the left or the top edge, as
    // it is drawn on the screen.
    if (!line.GetDiagonal()) {
        // The longer side decides the direction: 200 wide and 3 high is horizontal along the top
        // edge. With equal sides the line is vertical.
        if (line.GetWidth() <= line.GetHeight())
            x2 = x;
        else
            y2 = y;
    }
    // A width of 0 has to be skipped rather than written, since PDF takes it as the thinnest line
    // the device can draw, not as no line.
    if (frame.GetWidth() > 0) {
        SetStrokeColor(frame.GetColor());
        SetLineWidth(frame.GetWidth() * PagePointsPerPixel);
        Op(x, y, "m");
        Op(x2, y2, "l");
        WriteLn("S");
    }
    // AddArrow takes the tip as its second point, so the arrow at the start gets the ends in
    // reverse.
    if (line.GetArrowStart())
        AddArrow(x2, y2, x, y, line);
    if (line.GetArrowEnd())
        AddArrow(x, y, x2, y2, line);
}

void TvezPDFPage::AddArrow(Extended fromX, Extended fromY, Extended tipX, Extended tipY,
                           const TvezCustomLineView& line)
{
    // Both ends in one point give no direction and would divide by zero below. The negated test
    // also turns away a length that is not a number.
    const Extended length = std::hypot(tipX - fromX, tipY - fromY);
    if (!(length > 0))
        return;
    // Along the line towards the tip, and across it.
    const Extended ux = (tipX - fromX) / length;
    const Extended uy = (tipY - fromY) / length;
    // For a line from (0, 50) to a tip at (100, 50), an arrow length of 20 and a width of 10, the
    // base lies at (85, 50) and the wings at (85, 57.5) and (85, 42.5). The arrow width is thus
    // the reach to each side, not the whole spread.
    const Extended baseX = tipX - ux * line.GetArrowLength() * PagePointsPerPixel;
    const Extended baseY = tipY - uy * line.GetArrowLength() * PagePointsPerPixel;
    const Extended half = line.GetArrowWidth() * PagePointsPerPixel;
    const std::string wing1 = Pair(baseX - uy * half, baseY + ux * half);
    const std::string wing2 = Pair(baseX + uy * half, baseY - ux * half);
    // A solid head is a triangle painted in the fill colour; "f" closes the path itself. The open
    // head below is a stroked line from wing to tip to wing, so it needs the stroke colour and the
    // line width instead.
    if (line.GetArrowSolid()) {
        SetFillColor(line.GetFrame().GetColor());
        Op(tipX, tipY, "m");
        WriteLn(wing1 + " l");
        WriteLn(wing2 + " l");
        WriteLn("f");
        return;
    }
    SetStrokeColor(line.GetFrame().GetColor());
    SetLineWidth(line.GetFrame().GetWidth() * PagePointsPerPixel);
    WriteLn(wing1 + " m");
    Op(tipX, tipY, "l");
    WriteLn(wing2 + " l");
    WriteLn("S");
}

void TvezPDFPage::AddShape(TvezShapeView& shape)
{
    const TvezFrame& frame = shape.GetFrame();
    const Extended left = shape.GetAbsLeft();
    const Extended top = shape.GetAbsTop();
    const Extended x = X(left);
    const Extended y = Y(top);
    const Extended x2 = X(left + shape.GetWidth());
    const Extended y2 = Y(top + shape.GetHeight());
    const bool stroked = frame.GetColor() != clTransparent;
    if (stroked) {
        SetStrokeColor(frame.GetColor());
        SetLineWidth(frame.GetWidth() * PagePointsPerPixel);
    }
    switch (shape.GetShape()) {
    case TvezShapeKind::skRectangle: {
        // A transparent rectangle leaves what lies beneath it showing.
        const bool filled = shape.GetColor() != clTransparent;
        if (!stroked && !filled)
            return;
        if (filled)
            SetFillColor(shape.GetColor());
        // "re" starts at the lower left corner, which is why y2, the bottom edge, is given with a
        // positive height.
        WriteLn(Pair(x, y2) + " " + Pair(shape.GetWidth() * PagePointsPerPixel, shape.GetHeight() * PagePointsPerPixel)
                + " re");
        // "B" fills and strokes, "f" only fills, "S" only strokes. The case with neither has
        // already returned.
        WriteLn(filled && stroked ? "B" : filled ? "f" : "S");
        return;
    }
    case TvezShapeKind::skDiagonal1:
        if (!stroked)
            return;
        // This diagonal rises from the lower left to the upper right corner. The default branch,
        // reached from AddObject only by skDiagonal2, falls from the upper left to the lower
        // right.
        Op(x, y2, "m");
        Op(x2, y, "l");
        WriteLn("S");
        return;
    default:
        if (!stroked)
            return;
        Op(x, y, "m");
        Op(x2, y2, "l");
        WriteLn("S");
        return;
    }
}

void TvezPDFPage::AddPicture(TvezView& view)
{
    // The page's background is left out unless the file asks for it.
    if (view.GetName() == vezPageBackgroundName && !FFile.GetBackground())
        return;
    if (!(view.GetWidth() > 0) || !(view.GetHeight() > 0))
        return;
    const Extended left = view.GetAbsLeft();
    const Extended top = view.GetAbsTop();
    const Extended width = view.GetWidth();
    const Extended height = view.GetHeight();
    const TvezReportComponent::TRealBounds r = view.GetRealBounds();
    const Extended dx = r.Right - r.Left;
    const Extended dy = r.Bottom - r.Top;
    // An object that draws beyond its rectangle (turned text) is placed by
    // its real bounds: centred on the rectangle, or reaching out on the
    // side it does.
    Extended offX = 0;
    // Take an object at 50 with a width of 100. Real bounds of 40 to 160 overhang on both sides
    // and give (120 - 100) / 2 = 10; bounds of 30 to 150 overhang on the left only and give the
    // full 20. When the left edges agree, the offset stays 0 and the excess lies to the right.
    if (dx != width && left != r.Left)
        offX = r.Right != left + width ? (dx - width) / 2 : dx - width;
    Extended offY = 0;
    if (dy != height && top != r.Top)
        offY = r.Bottom != top + height ? (dy - height) / 2 : dy - height;

    const bool barCode = IsBarCode(view);
    auto* memo = ObjectCast<TvezCustomMemoView*>(&view);
    const bool plainBrush = view.GetBrushStyle() == bsSolid || view.GetBrushStyle() == bsClear;
    // Text and print-optimized files get three bitmap pixels for each screen pixel, but only with
    // a solid or clear brush; a patterned one is drawn at screen size. Bar codes in files that are
    // not print-optimized get their own scale below, whatever their brush.
    int scale = (FFile.GetPrintOptimized() || memo) && plainBrush ? 3 : 1;
    int extra = 0;
    if (barCode && !FFile.GetPrintOptimized()) {
        scale = 2;
        extra = 2;
    }
    // One more screen pixel is added on each axis for edges drawn on the far border: a width of
    // 100 at scale 3 gives 303 pixels.
    const int64_t pixelsX = vezDeviceRound(scale * dx) + scale;
    const int64_t pixelsY = vezDeviceRound(scale * dy) + scale;
    if (pixelsX <= 0 || pixelsY <= 0)
        return;
    // The product is taken in 64 bits, as 50000 x 50000 would already overflow an int. The test
    // comes before the bitmap is made, and an object that is too large is reported and skipped
    // while the rest of the page goes on.
    if (pixelsX * pixelsY > vezPDFMaxImagePixels) {
        FFile.AddError(FormatChecked(vezResources().Get("ExpPdfObjectTooLarge"),
            "Объект %s не включен в файл PDF: нарисованный, он занял бы %d x %d точек, больше %d",
            { view.GetName(), pixelsX, pixelsY, int64_t { vezPDFMaxImagePixels } }));
        return;
    }

    std::string jpeg;
    {
        // The frame is drawn as a path afterwards, sharper than pixels.
        TvezFrame saved;
        saved.Assign(&view.GetFrame());
        // The frame's width is put back at the end of this block, also when drawing or encoding
        // throws. AddFrame at the end of the method depends on it: with the width still 0 it would
        // draw nothing.
        TScopeExit restore([&] { view.GetFrame().Assign(&saved); });
        if (view.GetFrame().GetWidth() > 0)
            view.GetFrame().SetWidth(0);
        TBitmap bitmap(static_cast<int>(pixelsX), static_cast<int>(pixelsY));
        bitmap.SetPixelFormat(pf24bit);
        // The negative offsets move the upper left corner of the real bounds to the bitmap's
        // origin, so that parts beyond the object's own rectangle are drawn too. For bar codes
        // extra shifts the drawing two pixels to the right.
        view.Draw(bitmap.GetCanvas(), scale, scale, extra - vezDeviceRound((left - offX) * scale),
                  -vezDeviceRound((top - offY) * scale));
        const bool sharp = barCode || ObjectCast<TvezCustomLineView*>(&view) || ObjectCast<TvezShapeView*>(&view);
        jpeg = EncodeJpeg(bitmap.Image(), sharp ? SharpQuality : PictureQuality);
    }

    // "cm" changes the coordinate system for all that follows, so the picture is enclosed in "q"
    // and "Q".
    Save();
    // PDF draws an image into a square of side 1; this matrix stretches it to the real bounds in
    // points and moves it to their lower left corner. A zero extent is replaced by 1, because a
    // matrix with a zero scale cannot be inverted.
    WriteLn((dx != 0 ? Num(dx * PagePointsPerPixel) : std::string("1")) + " 0 0 "
            + (dy != 0 ? Num(dy * PagePointsPerPixel) : std::string("1")) + " " + Pair(X(left - offX), Y(top - offY + dy))
            + " cm");
    WriteLn("BI");
    WriteLn("/W " + std::to_string(pixelsX));
    WriteLn("/H " + std::to_string(pixelsY));
    WriteLn("/CS /RGB");
    WriteLn("/BPC 8");
    WriteLn("/I true");
    WriteLn("/F [/DCT]");
    // One white-space character after ID: the data starts right after it.
    Write("ID ");
    // The JPEG bytes go straight to the stream, past the buffer, so the operators gathered so far
    // must be written out ahead of them.
    Flush(FStream);
    FStream.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    WriteLn("");
    WriteLn("EI");
    Restore();
    // The frame follows the object's own rectangle, not the larger real bounds, and is drawn after
    // Restore because its coordinates are in page points again.
    AddFrame(view, X(left), Y(top), X(left + width), Y(top + height));
}

void TvezPDFPage::AddFrame(const TvezView& view, Extended x, Extended y, Extended x2, Extended y2)
{
    const TvezFrame& frame = view.GetFrame();
    const TvezFrameTypes typ = frame.GetTyp();
    // A frame of no width shows nowhere else either.
    if (typ == 0 || frame.GetColor() == clTransparent || !(frame.GetWidth() > 0))
        return;
    SetStrokeColor(frame.GetColor());
    SetLineWidth(frame.GetWidth() * PagePointsPerPixel);
    // Four sides make one closed path, whose corners are joined; separately stroked sides would
    // each end on their own. Since y grows upwards, y - y2 is a positive height.
    if (typ == (ftLeft | ftRight | ftTop | ftBottom)) {
        Op(x, y2, x2 - x, y - y2, "re");
        WriteLn("S");
        return;
    }
    auto side = [&](Extended ax, Extended ay, Extended bx, Extended by) {
        Op(ax, ay, "m");
        Op(bx, by, "l");
        WriteLn("S");
    };
    if (typ & ftTop)
        side(x, y, x2, y);
    if (typ & ftRight)
        side(x2, y, x2, y2);
    if (typ & ftBottom)
        side(x, y2, x2, y2);
    if (typ & ftLeft)
        side(x, y, x, y2);
}

void TvezPDFPage::AddMemo(TvezCustomMemoView& memo)
{
    const TvezFrame& frame = memo.GetFrame();
    const TvezHighlight& highlight = memo.GetHighlight();
    const Extended left = memo.GetAbsLeft();
    const Extended top = memo.GetAbsTop();
    // The shadow takes its room off these for the drawing only: the object
    // itself keeps its size.
    Extended width = memo.GetWidth();
    Extended height = memo.GetHeight();
    // The clip rectangle grows by the frame's width on every side: 100 pixels with a frame of 2
    // become 104, or 78 points. It is computed before the shadow reduces width and height, and so
    // covers the whole object.
    const Extended fw = frame.GetWidth();
    // The text keeps within the object and its frame. The fill, the frame
    // and the shadow lie within that rectangle anyway, so only the text
    // is drawn clipped, and the state they set holds for the objects that
    // follow.
    const Extended clip[4] = { X(left - fw), Y(top + height + fw), (2 * fw + width) * PagePointsPerPixel,
                               (2 * fw + height) * PagePointsPerPixel };
    // The shadow is two strips, offset from the upper left. For an object of 100 x 40 with a
    // shadow of 4 the body shrinks to 96 x 36; the right strip covers 96 to 100 across and 4 to 40
    // down, the bottom one 4 to 100 across and 36 to 40 down.
    if (frame.GetDropShadow()) {
        const Extended shadow = frame.GetShadowWidth();
        width -= shadow;
        height -= shadow;
        SetFillColor(frame.GetShadowColor());
        SetStrokeColor(frame.GetShadowColor());
        Op(X(left + width), Y(top + height + shadow), shadow * PagePointsPerPixel, height * PagePointsPerPixel, "re");
        WriteLn("B");
        Op(X(left + shadow), Y(top + height + shadow), width * PagePointsPerPixel, shadow * PagePointsPerPixel, "re");
        WriteLn("B");
    }
    const Extended x = X(left);
    const Extended y = Y(top);
    const Extended x2 = X(left + width);
    const Extended y2 = Y(top + height);
    // An active highlight replaces the object's own colour, and in AddTextLines its font as well.
    const TColor fill = highlight.GetActive() ? highlight.GetColor() : memo.GetColor();
    if (fill != clTransparent) {
        SetFillColor(fill);
        // A frame round all four sides is the filled rectangle's outline:
        // one path fills and strokes it.
        const bool outlined = frame.GetTyp() == (ftLeft | ftRight | ftTop | ftBottom)
            && frame.GetColor() != clTransparent && fw > 0;
        if (outlined) {
            SetStrokeColor(frame.GetColor());
            SetLineWidth(fw * PagePointsPerPixel);
        }
        Op(x, y2, width * PagePointsPerPixel, height * PagePointsPerPixel, "re");
        WriteLn(outlined ? "B" : "f");
        // A partial frame is drawn after the fill, which would otherwise cover the inner half of
        // its lines.
        if (!outlined)
            AddFrame(memo, x, y, x2, y2);
    } else {
        AddFrame(memo, x, y, x2, y2);
    }
    AddTextLines(memo, width, height, x, x2, clip);
}

// Draws ruled lines across the object, not the underline of a font. The toolkit works on the memo
// it was last given, so SetMemo must come first, as in AddTextLines.
void TvezPDFPage::AddUnderlines(const TvezCustomMemoView& memo, Extended height, Extended x, Extended x2)
{
    TvezPDFToolkit& kit = FFile.GetToolkit();
    const Extended lineHeight = kit.GetLineHeight();
    // A zero or infinite line height or object height would make the division, or the conversion
    // of its result to int, meaningless.
    if (!(lineHeight > 0) || !std::isfinite(lineHeight) || !(height > 0) || !std::isfinite(height))
        return;
    // Lines closer than a pixel would draw the same pixels again: never
    // more lines than the object has pixel rows.
    const auto count = static_cast<int>(std::min(std::trunc(height / lineHeight), std::trunc(height)));
    const TvezFrame& frame = memo.GetFrame();
    SetStrokeColor(frame.GetColor());
    SetLineWidth(frame.GetWidth() * PagePointsPerPixel);
    // Both ends are included: a height of 100 with a line height of 16 gives a count of 6 and
    // rules 0 to 6.
    for (int i = 0; i <= count; ++i) {
        const Extended yu = Y(kit.GetVTextPos(memo.GetAbsTop() + memo.GetGapY() + 1, height - 2 * memo.GetGapY(),
                                              memo.GetVAlign(), i, count));
        Op(x, yu, "m");
        Op(x2, yu, "l");
        WriteLn("S");
    }
}

void TvezPDFPage::AddTextLines(TvezCustomMemoView& memo, Extended width, Extended height, Extended x, Extended x2,
                               const Extended (&clip)[4])
{
    std::vector<std::u16string> lines = SplitLines(memo.WrapText(true));
    if (lines.empty())
        return;
    TvezPDFToolkit& kit = FFile.GetToolkit();
    const TvezHighlight& highlight = memo.GetHighlight();
    const TFont& font = highlight.GetActive() ? highlight.GetFont() : memo.GetFont();
    const int index = FFile.AddFont(font);
    // The bytes are those of the character set the font is entered with,
    // which its encoding follows.
    const unsigned codePage = TextCodePage(FFile.GetFontList()[static_cast<size_t>(index)]->GetFont().GetCharset());
    const int count = static_cast<int>(lines.size());
    // The lines as the font's bytes; a blank one shows nothing.
    std::vector<std::string> shown(lines.size());
    bool any = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The \x01 marks are taken out of the line itself, so neither the bytes shown nor the
        // widths measured from the line later include them.
        std::erase(lines[i], u'\x01');
        std::string bytes = ToCodePage(lines[i], codePage);
        // A blank line leaves an empty entry instead of being removed, because the line's index
        // and the full count determine the height at which the others stand.
        if (IsBlank(bytes))
            continue;
        // Only the bytes to be shown are reversed for right-to-left reading; the line in its
        // original order is still used for measuring.
        shown[i] = memo.GetRTLReading() ? vezPDFReverseRTL(bytes) : std::move(bytes);
        any = true;
    }
    // Ruled lines are drawn even where there is no text, so an object with them goes on.
    if (!any && !memo.GetUnderlines())
        return;

    const int size = font.GetSize();
    const TColor fontColor = font.GetColor() == clTransparent ? clBlack : font.GetColor();
    const Extended spacing = memo.GetCharSpacing();
    // These are set before Save, so they are still in force after Restore, and a following object
    // with the same font and colour need not write them again.
    if (any) {
        SetFont(index, size);
        SetFillColor(fontColor);
        SetCharSpacing(spacing * PagePointsPerPixel);
    }
    // The toolkit measures by the memo it holds, so this precedes the calls for line heights and
    // text positions.
    kit.SetMemo(memo);
    Save();
    Op(clip[0], clip[1], clip[2], clip[3], "re");
    // "W" makes the rectangle the clipping area and "n" ends the path without painting it. A clip
    // can only be lifted by "Q", hence the Save before it.
    WriteLn("W");
    WriteLn("n");
    if (memo.GetUnderlines())
        AddUnderlines(memo, height, x, x2);

    const Extended gapX = memo.GetGapX();
    const Extended gapY = memo.GetGapY();
    for (int i = 0; i < count; ++i) {
        const std::string& bytes = shown[static_cast<size_t>(i)];
        if (bytes.empty())
            continue;
        const std::u16string& raw = lines[static_cast<size_t>(i)];
        // The paragraph gap indents the first line only, and is also taken off the width in which
        // that line is aligned.
        const Extended gap = i == 0 ? memo.GetParagraphGap() : 0;
        Extended xt = X(kit.GetHTextPos(memo.GetAbsLeft() + gapX + gap, width - 2 * gapX - gap, spacing, raw,
                                        memo.GetHAlign()));
        // PDF adds the character spacing after the last character too, which would leave a
        // right-aligned line short of its edge by that much.
        if (memo.GetHAlign() == haRight)
            xt += spacing * PagePointsPerPixel;
        const Extended yt
            = Y(kit.GetVTextPos(memo.GetAbsTop() + gapY - 1, height - 2 * gapY, memo.GetVAlign(), i, count));
        // "BT" resets the text position, so each "Td" counts from the page's origin and not from
        // the line before.
        WriteLn("BT");
        Op(xt, yt, "Td");
        AppendLiteral(FBuffer, bytes);
        WriteLn(" Tj");
        WriteLn("ET");
        if (font.GetStyle() & fsUnderline) {
            // At a font size of 10 the stroke lies 1.2 points below the baseline and is 0.8 points
            // thick. Its length comes from the toolkit in pixels and is converted to points.
            const Extended yl = yt - size * UnderlineDrop;
            SetStrokeColor(fontColor);
            SetLineWidth(size * UnderlineThickness);
            Op(xt, yl, "m");
            Op(kit.GetLineWidth(raw, spacing) * PagePointsPerPixel + xt, yl, "l");
            WriteLn("S");
        }
    }
    Restore();
}

// Returns the page's bytes as they are to be stored, and in dictionary the entries that describe
// them together with the closing ">>"; the caller writes the opening "<<".
std::string TvezPDFPage::Content(std::string& dictionary) const
{
    std::string raw(static_cast<size_t>(std::max<int64_t>(FContentLength, 0)), '\0');
    if (!raw.empty()) {
        // The content stream is shared, so its position is put back after reading; otherwise a
        // later write would land in the middle of the content.
        const int64_t saved = FStream.GetPosition();
        FStream.SetPosition(FContentStart);
        FStream.ReadBuffer(raw.data(), static_cast<int64_t>(raw.size()));
        FStream.SetPosition(saved);
    }
    if (!FFile.GetCompressed()) {
        dictionary = "/Length " + std::to_string(raw.size()) + " >>";
        return raw;
    }
    std::string packed = ZCompress(raw, TZCompressionLevel::zcFastest);
    // "/Length" must be the number of bytes stored, here the packed ones; the size before packing
    // goes into "/Length1".
    dictionary = "/Filter /FlateDecode /Length " + std::to_string(packed.size()) + " /Length1 "
        + std::to_string(raw.size()) + " >>";
    return packed;
}

void TvezPDFPage::SaveToStream(TStream& stream)
{
    TvezPDFElement::SaveToStream(stream);
    // FIndex counts from 1 and each page takes two numbers: the first page gets the first number
    // of the page range, the third lies 4 further on. The contents follow directly at number + 1.
    const int number = FFile.GetFontBase() + FFile.GetPageObjectOffset() + 2 * (FIndex - 1);
    FFile.OpenObject(*this, stream, number);
    WriteLn("<<");
    WriteLn("/Type /Page");
    WriteLn("/Parent " + std::to_string(FFile.GetPagesObject()) + " 0 R");
    WriteLn("/MediaBox [0 0 " + vezPDFNumber(static_cast<double>(FWidth)) + " "
            + vezPDFNumber(static_cast<double>(FHeight)) + " ]");
    WriteLn("/Resources <<");
    WriteLn("/Font <<");
    // Every font of the file is listed, whether this page uses it or not. The names must match
    // those SetFont writes into the content.
    for (const auto& font : FFile.GetFontList())
        WriteLn("/F" + std::to_string(font->GetIndex() - 1) + " " + std::to_string(font->GetObjectNumber())
                + " 0 R");
    WriteLn(">>");
    WriteLn("/XObject <<");
    WriteLn(">>");
    WriteLn("/ProcSet [/PDF /Text /ImageC ]");
    WriteLn(">>");
    WriteLn("/Contents " + std::to_string(number + 1) + " 0 R");
    WriteLn(">>");
    WriteLn("endobj");

    FFile.OpenObject(*this, stream, number + 1);
    std::string dictionary;
    // The content is prepared before its dictionary is written, since the length is known only
    // after packing.
    const std::string data = Content(dictionary);
    WriteLn("<< " + dictionary);
    WriteLn("stream");
    Flush(stream);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    // Packed data can end in any byte, so a line break separates it from "endstream"; "/Length"
    // does not count that break.
    if (FFile.GetCompressed())
        WriteLn("");
    WriteLn("endstream");
    WriteLn("endobj");
    Flush(stream);
}
