#pragma once

#include "platform/core/critical_section.h"
#include "platform/core/extended.h"
#include "platform/core/object.h"
#include "platform/gdi/measure_canvas.h"
#include "report/core/text/vez_html_tags.h"
#include "report/core/text/wide_strings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCanvas;
class TFont;

enum TvezHAlign { haLeft, haRight, haCenter, haBlock };
enum TvezVAlign { vaTop, vaBottom, vaCenter };

// Flags a wrapped line carries as its object value.
constexpr intptr_t vezFirstParaLine = 1;
constexpr intptr_t vezLastParaLine = 2;

// Where a Russian word may be broken between syllables: k in the result
// allows a break after the word's k-th letter. Ascending; empty for words
// of up to three letters.
std::vector<int> vezSyllableBreaks(std::u16string_view word);

// The canvases of the engine's printers: text laid out on one of them is
// sized from the printer's resolution and the print scale.
void vezRegisterPrinterCanvas(const TCanvas& canvas);
void vezUnregisterPrinterCanvas(const TCanvas& canvas);

// Lays out and draws the text of text objects. Everything is measured on a
// private canvas at 600 dots per inch, whatever the output device; when
// drawing, each character is placed where that measure puts it, so a line
// is as wide on the screen and on paper as it was laid out (WYSIWYG).
//
// The text object sets it up (SetFont, SetOptions, SetGaps, SetDimensions,
// SetText, SetParaBreaks) and then draws or measures, between Lock and
// Unlock. Sizes are report pixels (96 per inch) unless said otherwise.
class TvezDrawText final : public TObject {
public:
    TvezDrawText();

    // Marks the layout busy until Unlock. The layout is shared by all text
    // objects of a report: entering it again while it is busy (from a
    // handler run in the middle of a drawing) raises EInvalidOperation
    // instead of overwriting the state halfway.
    void Lock();
    void Unlock();
    bool IsLocked() const { return FBusy.Busy(); }

    // The measuring font takes font's name, style, charset and colour at
    // its point size (kept within what a page can show).
    void SetFont(const TFont& font);
    // rotation is taken modulo 360 into 0..359.
    void SetOptions(bool wordWrap, bool htmlTags, bool rightToLeft, bool wordBreak, bool clipped, bool wysiwyg,
        int rotation);
    void SetGaps(Extended paragraphGap, Extended charSpacing, Extended lineSpacing);
    // scaleX and scaleY turn report pixels into a screen's pixels;
    // printScale is used on a printer. layoutRect (report pixels at scale
    // 1) gives the wrapping width and the height for lines; outputRect
    // (device pixels) the clip and the origin of drawing.
    void SetDimensions(Extended scaleX, Extended scaleY, Extended printScale, const TRect& layoutRect,
        const TRect& outputRect);
    // Wraps lines into the wrapped lines; an empty line is one blank.
    void SetText(const TWideStrings& lines);
    // firstParaBreak: the first line continues a paragraph from the page
    // before (no indent); lastParaBreak: the last line's paragraph goes on
    // on the next page (justified like an inner line).
    void SetParaBreaks(bool firstParaBreak, bool lastParaBreak);

    void DrawText(TCanvas& canvas, TvezHAlign hAlign, TvezVAlign vAlign);

    // (text height + line spacing) × lines; 0 without lines.
    Extended CalcHeight() const;
    // The widest wrapped line with its spacing and indent; 0 without lines.
    Extended CalcWidth();
    Extended LineHeight() const { return TextHeight() + FLineSpacing; }
    Extended TextHeight() const { return FMeasure.TextHeight(); }
    // The height left below the last whole line that fits the layout
    // rectangle; 0.0001 rather than 0 when the lines fill it exactly.
    Extended UnusedSpace() const;
    // Cuts off and returns the source text of the lines that do not fit the
    // layout rectangle, starting (with tags on) in the style its first
    // character had. paraBreak tells that the cut falls inside a paragraph.
    std::u16string GetOutBoundsText(bool& paraBreak);
    // The source text left after GetOutBoundsText.
    const std::u16string& GetInBoundsText() const { return FText; }
    // The wrapped lines joined by CR LF.
    std::u16string GetWrappedText() const;
    // text with its tags removed.
    static std::u16string DeleteTags(const std::u16string& text);
    static bool IsPrinter(const TCanvas& canvas);

    const TWideStrings& GetWrappedLines() const { return FLines; }
    TvezHTMLTagsList& GetTags() { return FTags; }
    int GetRotation() const { return FRotation; }
    TMeasureCanvas& GetMeasureCanvas() { return FMeasure; }

private:
    // How one drawing sizes things on its device.
    struct TDevice {
        bool Printer { false };
        int PpiX { 96 };
        int PpiY { 96 };
    };

    bool Turned() const;
    // Lines that fit the layout rectangle's height, at least one report
    // pixel apart.
    Extended LinePitch() const;
    int64_t FittingLines() const;
    void WrapTextLine(std::u16string line, int64_t width, int64_t firstWidth, int64_t charSpacing);
    // The length of the part of the word starting at start (0-based) that
    // may stand before a hyphen when character overflow does not fit; 0
    // when there is none.
    size_t HyphenPart(const std::u16string& line, size_t start, size_t overflow) const;
    void DrawTextLine(TCanvas& canvas, const std::u16string& line, int64_t x, int64_t y, int64_t width,
        int lineIndex, TvezHAlign align);
    int TargetPixels(int size) const;
    void SetRunFont(TCanvas& canvas, const TvezHTMLTag& tag) const;

    TMeasureCanvas FMeasure;
    // Per-character advances: at 600 dpi, and on the device drawn on.
    std::vector<int64_t> FWidths;
    std::vector<int64_t> FTargetWidths;
    std::vector<int> FAdvances;
    int FFontSize { 0 };
    TvezHTMLTagsList FTags;
    Extended FCharSpacing { 0 };
    Extended FLineSpacing { 0 };
    Extended FParagraphGap { 0 };
    unsigned FOutputFlags { 0 };
    TRect FLayoutRect;
    std::u16string FText;
    Extended FPrintScale { 1 };
    Extended FScaleX { 1 };
    Extended FScaleY { 1 };
    int FRotation { 0 };
    bool FRightToLeft { false };
    TRect FOutputRect;
    TWideStrings FLines;
    bool FWordBreak { false };
    bool FWordWrap { true };
    bool FWysiwyg { true };
    TDevice FDevice;
    TReentryFlag FBusy { "The text layout" };
    std::optional<TReentryGuard> FGuard;
};

// The layout of text objects that belong to no report, made on first use.
TvezDrawText& vezDrawText();
