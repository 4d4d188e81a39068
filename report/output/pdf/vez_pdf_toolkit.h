#pragma once

#include "platform/core/extended.h"
#include "platform/core/object.h"
#include "platform/gdi/graphics.h"
#include "report/core/text/vez_draw_text.h"

#include <string>
#include <string_view>

class TFont;
class TvezCustomMemoView;

// What the pages of one PDF document share while their content is made:
// the text measures that place the lines of text objects, and the last
// colour written, whose text is reused while the colour repeats.
//
// Positions and widths are in report pixels (96 per inch); the text is
// measured through the shared text layout, which is locked while it is.
class TvezPDFToolkit final : public TObject {
public:
    explicit TvezPDFToolkit(TvezDrawText& layout = vezDrawText());

    // The colour as the operands of "rg" and "RG": red, green and blue from
    // 0 to 1 with two decimals at most; clNone counts as white.
    std::string ColorText(TColor color);
    // Takes the memo's font (the highlight's when it is active) and line
    // spacing for the measures that follow.
    void SetMemo(const TvezCustomMemoView& memo);
    // Where a line of text starts: left for haLeft and haBlock, else the
    // room left beside it halved (haCenter) or whole (haRight).
    Extended GetHTextPos(Extended left, Extended width, Extended charSpacing, std::u16string_view text,
        TvezHAlign align);
    // The baseline of line (0-based) of count lines in a box of that top
    // and height.
    Extended GetVTextPos(Extended top, Extended height, TvezVAlign align, int line, int count) const;
    // The width of a line with charSpacing after each character.
    Extended GetLineWidth(std::u16string_view text, Extended charSpacing);
    // The text height and line spacing of the memo last set.
    Extended GetLineHeight() const { return FLineHeight; }
    // Measuring pixels in one report pixel.
    Extended GetDivider() const { return FDivider; }

private:
    TvezDrawText& FLayout;
    Extended FDivider { 1 };
    Extended FLineHeight { 0 };
    Extended FTextHeight { 0 };
    TColor FLastColor { 0 };
    std::string FLastColorText { "0 0 0" };
};

// A line of text of a right-to-left object in the order it is written
// left to right: the whole line reversed, brackets turned back to face
// their words, and each run of codes 33 to 121 (numbers, Latin words) put
// back in reading order.
std::string vezPDFReverseRTL(std::string_view line);
