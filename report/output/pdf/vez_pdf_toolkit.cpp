/*
 * Makes the colour operands of a PDF page and works out where each line of a text object starts.
 * SetMemo comes before the measures: it loads the font into the shared layout, which GetLineWidth
 * and through it GetHTextPos measure with, and it keeps the two heights that GetVTextPos uses
 * without going back to the layout. The right-to-left reversal at the end uses none of this state.
 */
#include "report/output/pdf/vez_pdf_toolkit.h"

#include "platform/core/scope_exit.h"
#include "platform/gdi/measure_canvas.h"
#include "report/core/model/vez_memo.h"
#include "report/output/pdf/vez_pdf_element.h"

#include <algorithm>

TvezPDFToolkit::TvezPDFToolkit(TvezDrawText& layout)
    : FLayout(layout)
    , FDivider(TMeasureCanvas::ReportScale)
{
}

std::string TvezPDFToolkit::ColorText(TColor color)
{
    if (color == clBlack)
        return "0 0 0";
    if (color == clWhite)
        return "1 1 1";
    // The colour is compared as passed in, before system colours are resolved. Black and white
    // have returned earlier and leave the remembered colour alone.
    if (color == FLastColor)
        return FLastColorText;
    const TColor rgb = ColorToRGB(color);
    FLastColor = color;
    FLastColorText = vezPDFNumber(GetRValue(rgb) / 255.0) + " " + vezPDFNumber(GetGValue(rgb) / 255.0) + " "
        + vezPDFNumber(GetBValue(rgb) / 255.0);
    return FLastColorText;
}

void TvezPDFToolkit::SetMemo(const TvezCustomMemoView& memo)
{
    FLayout.Lock();
    TScopeExit unlock([&] { FLayout.Unlock(); });
    const TvezHighlight& highlight = memo.GetHighlight();
    FLayout.SetFont(highlight.GetActive() ? highlight.GetFont() : memo.GetFont());
    FLayout.SetGaps(0, 0, memo.GetLineSpacing());
    FLineHeight = FLayout.LineHeight();
    FTextHeight = FLayout.TextHeight();
}

Extended TvezPDFToolkit::GetLineWidth(std::u16string_view text, Extended charSpacing)
{
    if (text.empty())
        return 0;
    FLayout.Lock();
    TScopeExit unlock([&] { FLayout.Unlock(); });
    const std::vector<int> extents = FLayout.GetMeasureCanvas().PartialTextExtents(text);
    const Extended measured = extents.empty() ? 0 : extents.back();
    // The last extent is the width of the whole text in measuring pixels. Spacing counts once per
    // UTF-16 unit, the last one included: 5 units at 2 add 10.
    return measured / FDivider + charSpacing * static_cast<Extended>(text.size());
}

Extended TvezPDFToolkit::GetHTextPos(Extended left, Extended width, Extended charSpacing, std::u16string_view text,
    TvezHAlign align)
{
    if (align == haLeft || align == haBlock)
        return left;
    const Extended lineWidth = GetLineWidth(text, charSpacing);
    // A line of 40 in a width of 100 starts at left + 30 here and at left + 60 for haRight; one
    // wider than the box starts before left.
    if (align == haCenter)
        return left + (width - lineWidth) / 2;
    return left + width - lineWidth;
}

Extended TvezPDFToolkit::GetVTextPos(Extended top, Extended height, TvezVAlign align, int line, int count) const
{
    if (count < line)
        line = 0;
    switch (align) {
    case vaBottom:
        return top + height - (count - line - 1) * FLineHeight;
    case vaCenter:
        return top + (height - count * FLineHeight) / 2 + (line + 1) * FLineHeight;
    case vaTop:
    default:
        return FTextHeight + top + line * FLineHeight;
    }
}

namespace {

bool InReadingRun(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 33 && code <= 121;
}

}

std::string vezPDFReverseRTL(std::string_view line)
{
    std::string text(line.rbegin(), line.rend());
    for (char& c : text) {
        switch (c) {
        case '(': c = ')'; break;
        case ')': c = '('; break;
        case '[': c = ']'; break;
        case ']': c = '['; break;
        default: break;
        }
    }
    // Every run goes back, also one that ends the line: a number or word
    // there reads as written too.
    size_t i = 0;
    // "abc 12" has become "21 cba" by now; turning each run back gives "12 abc".
    while (i < text.size()) {
        if (!InReadingRun(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && InReadingRun(text[end]))
            ++end;
        std::reverse(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return text;
}
