/*
 * Lays out text in a rectangle and draws it at any angle on a screen or printer canvas. Font,
 * options, gaps and dimensions are set first, because SetText measures with them while it wraps
 * the source into FLines; the tag records in FTags are looked up by the same line index. Sizes and
 * cuts can then be asked for, and DrawText places the lines and hands each to DrawTextLine.
 * Wrapping uses the fine units of a measuring canvas, so line breaks do not depend on the output
 * device, and in WYSIWYG mode drawing spreads the rounding differences over gaps and characters.
 * Syllable breaks cover Russian words.
 */
#include "report/core/text/vez_draw_text.h"

#include "platform/gdi/canvas.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

// Right-to-left reading, as the system's text output takes it.
constexpr unsigned ETO_RTLREADING = 0x0080;
// Report pixels times this give units of the measuring canvas, the units of the wrapping widths
// and of FWidths.
constexpr long double MeasureScale = TMeasureCanvas::ReportScale;
// The largest font the layout draws, in points, and the largest pixel
// height it asks a device for: far beyond any page, and a bound on what a
// forged template can make the glyph cache hold.
constexpr int MaxFontSize = 1600;
constexpr int MaxPixelHeight = 16384;
// Template values reach device coordinates through vezRound and these; a
// forged value (NaN, infinite, 1e300) gives a bounded whole number, never an
// out-of-range conversion.
constexpr long double MaxCoordinate = static_cast<long double>(int64_t { 1 } << 40);

// Rounded and widened, so that sums of device positions never overflow.
int64_t Round64(long double x) { return vezRound(x); }

// Cuts toward zero, so that FittingLines counts whole lines only.
int64_t Trunc64(long double x)
{
    // NaN is caught first: every comparison in clamp is false for it, so it would reach the cast
    // unchanged.
    if (std::isnan(x))
        return 0;
    return static_cast<int64_t>(std::clamp(x, -MaxCoordinate, MaxCoordinate));
}

int ToInt(int64_t x)
{
    // Half of the int range leaves room for two such coordinates to be added without overflow.
    return static_cast<int>(
        std::clamp<int64_t>(x, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

long double Radians(int degrees) { return degrees * std::numbers::pi_v<long double> / 180; }

// k units of sign added to entries first..last by halving, so that they
// land evenly spread. k never exceeds the entries.
void SpreadEvenly(std::vector<int64_t>& entries, int64_t first, int64_t last, int64_t k, int sign)
{
    if (k <= 0 || first > last)
        return;
    // The lower half of the units goes to the lower half of the entries. Two units over entries
    // 0..4 give m = 2, one unit for 0..1 and one for 2..4, and land on entries 0 and 2.
    int64_t m = (last - first + 1) / 2;
    // A single entry would give m = 0 and an index before first.
    if (m == 0)
        m = 1;
    if (k == 1) {
        entries[static_cast<size_t>(first + m - 1)] += sign;
        return;
    }
    SpreadEvenly(entries, first, first + m - 1, k / 2, sign);
    SpreadEvenly(entries, first + m, last, k - k / 2, sign);
}

// amount spread over entries first..last: as evenly as whole units go.
void Spread(std::vector<int64_t>& entries, int64_t first, int64_t last, int64_t amount)
{
    int64_t count = last - first + 1;
    if (count <= 0 || amount == 0)
        return;
    int sign = amount > 0 ? 1 : -1;
    int64_t units = amount > 0 ? amount : -amount;
    // Whole shares go to every entry, and the remainder, now smaller than count, meets
    // SpreadEvenly's condition. 7 over three entries gives 2 each and one more on the first: 3, 2,
    // 2; -7 gives the same with minus signs.
    if (units >= count) {
        for (int64_t i = first; i <= last; ++i)
            entries[static_cast<size_t>(i)] += sign * (units / count);
        units %= count;
    }
    SpreadEvenly(entries, first, last, units, sign);
}

char16_t UpperRussian(char16_t c)
{
    // Small letters а..я lie 0x20 above their capitals; ё is outside that run and needs its own
    // case. Other characters pass unchanged.
    if (c >= u'а' && c <= u'я')
        return static_cast<char16_t>(c - 0x20);
    if (c == u'ё')
        return u'Ё';
    return c;
}

// The upper-case letters А..Я are the 32 codes from U+0410 on; Ё stands
// apart. Each is a vowel or else a consonant (the signs counted with them);
// the vowels are a bit mask over the 32, as every character of a word asks.
constexpr char16_t kFirstUpper = u'А';
// Valid only for А..Я, since a shift outside 0..31 is undefined; IsVowel and IsConsonant therefore
// test IsUpperRussian first.
constexpr uint32_t VowelBit(char16_t c) { return uint32_t { 1 } << (c - kFirstUpper); }
constexpr uint32_t kVowels = VowelBit(u'А') | VowelBit(u'Е') | VowelBit(u'И') | VowelBit(u'О') | VowelBit(u'У')
    | VowelBit(u'Ы') | VowelBit(u'Э') | VowelBit(u'Ю') | VowelBit(u'Я');
static_assert(u'Я' - kFirstUpper == 31);

bool IsUpperRussian(char16_t c) { return c >= kFirstUpper && c <= u'Я'; }
bool IsVowel(char16_t c) { return c == u'Ё' || (IsUpperRussian(c) && (kVowels & VowelBit(c)) != 0); }
bool IsConsonant(char16_t c) { return IsUpperRussian(c) && (kVowels & VowelBit(c)) == 0; }
// The signs also count as consonants; this test lets vezSyllableBreaks refuse a break in front of
// one.
bool IsSign(char16_t c) { return c == u'Ь' || c == u'Ъ'; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The no-break space is stretched like a blank in justified lines, though WrapTextLine breaks only
// at the plain space.
bool IsBlank(char16_t c) { return c == u' ' || c == 0xA0; }

// Never destroyed: the printer list is a namespace-scope object built before
// this one, so at exit its canvases unregister after function statics are gone.
std::vector<const TCanvas*>& PrinterCanvases()
{
    static auto* canvases = new std::vector<const TCanvas*>;
    return *canvases;
}

}

// Returns, in ascending order, the numbers of leading characters after which a hyphen may stand.
// "молоко" gives 2 and 4; "масса" gives 3, between the doubled letters.
std::vector<int> vezSyllableBreaks(std::u16string_view word)
{
    std::vector<int> breaks;
    const int n = static_cast<int>(word.size());
    // A break needs two characters on each side, so a word of three or fewer has none.
    if (n <= 3)
        return breaks;
    std::u16string w(word);
    // The letter tests know capitals only. A character that is not a Russian letter is neither
    // vowel nor consonant, so no break follows it.
    for (char16_t& c : w)
        c = UpperRussian(c);
    // Vowels before and after each break.
    std::vector<int> vowelsBefore(static_cast<size_t>(n) + 1, 0);
    // Entry k holds the vowels among the first k characters, so the vowels on either side of a
    // break come from a lookup and a subtraction.
    for (int i = 0; i < n; ++i)
        vowelsBefore[static_cast<size_t>(i) + 1] = vowelsBefore[static_cast<size_t>(i)] + (IsVowel(w[i]) ? 1 : 0);
    for (int k = 1; k <= n; ++k) {
        char16_t letter = w[k - 1];
        bool hasNext = k < n;
        char16_t next = hasNext ? w[k] : 0;
        bool candidate = false;
        // A consonant closes a syllable unless a vowel or a sign follows, which must stay with it.
        if (IsConsonant(letter))
            candidate = !hasNext || (!IsVowel(next) && !IsSign(next));
        else if (IsVowel(letter)) {
            // A doubled consonant between vowels is split between its two
            // letters, never put whole on the next line.
            bool beforeDouble = k <= n - 3 && IsConsonant(next) && next == w[k + 1] && IsVowel(w[k + 2]);
            // Й belongs to the vowel before it and is not carried to the next line alone.
            candidate = (!hasNext || next != u'Й') && !beforeDouble;
        }
        if (!candidate || k < 2 || n - k < 2)
            continue;
        bool vowelBefore = vowelsBefore[static_cast<size_t>(k)] > 0;
        bool vowelAfter = vowelsBefore[static_cast<size_t>(n)] - vowelsBefore[static_cast<size_t>(k)] > 0;
        if (vowelBefore && vowelAfter)
            breaks.push_back(k);
    }
    return breaks;
}

// Only the address is kept, so a canvas has to be unregistered before it is destroyed; otherwise
// another canvas built at that address would pass for a printer's.
void vezRegisterPrinterCanvas(const TCanvas& canvas) { PrinterCanvases().push_back(&canvas); }

void vezUnregisterPrinterCanvas(const TCanvas& canvas)
{
    auto& canvases = PrinterCanvases();
    canvases.erase(std::remove(canvases.begin(), canvases.end(), &canvas), canvases.end());
}

TvezDrawText::TvezDrawText()
{
    // A default font gives FMeasure and FFontSize values before the first SetFont by a caller.
    TFont font;
    SetFont(font);
}

// Every Lock needs its Unlock before the next one, as a second Lock while the layout is busy
// raises.
void TvezDrawText::Lock()
{
    if (FBusy.Busy())
        TReentryGuard again(FBusy); // raises, naming the layout
    FGuard.emplace(FBusy);
}

void TvezDrawText::Unlock() { FGuard.reset(); }

bool TvezDrawText::IsPrinter(const TCanvas& canvas)
{
    const auto& canvases = PrinterCanvases();
    return std::find(canvases.begin(), canvases.end(), &canvas) != canvases.end();
}

void TvezDrawText::SetFont(const TFont& font)
{
    // A size outside 0..MaxFontSize is bounded in a copy, leaving the caller's font as it was.
    // Call this before SetText, which measures with the font set here.
    if (font.GetSize() >= 0 && font.GetSize() <= MaxFontSize) {
        FMeasure.SetFont(font);
    } else {
        TFont bounded;
        bounded.Assign(font);
        bounded.SetSize(std::clamp(font.GetSize(), 0, MaxFontSize));
        FMeasure.SetFont(bounded);
    }
    FFontSize = FMeasure.GetFontSize();
}

void TvezDrawText::SetOptions(bool wordWrap, bool htmlTags, bool rightToLeft, bool wordBreak, bool clipped,
    bool wysiwyg, int rotation)
{
    FWordWrap = wordWrap;
    FTags.SetEnabled(htmlTags);
    FRightToLeft = rightToLeft;
    FWordBreak = wordBreak;
    FWysiwyg = wysiwyg;
    // The remainder keeps the sign of the dividend, so -90 stays -90 and becomes 270 below.
    // DrawText's choice of quadrant relies on a value in 0..359.
    FRotation = rotation % 360;
    if (FRotation < 0)
        FRotation += 360;
    FOutputFlags = (clipped ? ETO_CLIPPED : 0) | (rightToLeft ? ETO_RTLREADING : 0);
}

void TvezDrawText::SetGaps(Extended paragraphGap, Extended charSpacing, Extended lineSpacing)
{
    // The gaps are in report pixels; each use scales them to measuring units or to device pixels.
    FParagraphGap = paragraphGap;
    FCharSpacing = charSpacing;
    FLineSpacing = lineSpacing;
}

void TvezDrawText::SetDimensions(Extended scaleX, Extended scaleY, Extended printScale, const TRect& layoutRect,
    const TRect& outputRect)
{
    // The layout rectangle governs wrapping and the count of fitting lines, the output rectangle
    // placement on the device. FPrintScale takes part only when the canvas is a registered
    // printer's.
    FScaleX = scaleX;
    FScaleY = scaleY;
    FPrintScale = printScale;
    FLayoutRect = layoutRect;
    FOutputRect = outputRect;
}

// Tells whether lines run more along the rectangle's height, from each upright quarter turn up to
// the next flat one; SetText then wraps to the height. 45 degrees wraps to the width, 135 to the
// height.
bool TvezDrawText::Turned() const { return (FRotation >= 90 && FRotation < 180) || FRotation >= 270; }

void TvezDrawText::SetText(const TWideStrings& lines)
{
    FText.clear();
    FLines.Clear();
    if (lines.Count() == 0)
        return;
    TFont& font = FMeasure.GetCanvas().GetFont();
    // Measuring hands this font's canvas to FTags, so the style is kept here and put back after
    // the last line.
    TFontStyles style = font.GetStyle();
    FTags.SetDefaults(font.GetColor(), FFontSize, style);
    int64_t wrapWidth = Turned() ? int64_t { FLayoutRect.Bottom } - FLayoutRect.Top
                                 : int64_t { FLayoutRect.Right } - FLayoutRect.Left;
    int64_t width = Round64(wrapWidth * MeasureScale);
    int64_t firstWidth = Round64((wrapWidth - FParagraphGap) * MeasureScale);
    int64_t spacing = Round64(FCharSpacing * MeasureScale);
    for (int i = 0; i < lines.Count(); ++i) {
        std::u16string line = lines.Get(i);
        // An empty line becomes one blank, so that it still takes up a line of the layout.
        if (line.empty())
            line.push_back(u' ');
        // FText keeps the source with its tags and two characters per line end. WrapTextLine steps
        // the source position by the same two, which keeps each record's TextPos pointing into
        // this text.
        FText += line;
        FText += u"\r\n";
        int before = FLines.Count();
        WrapTextLine(std::move(line), width, firstWidth, spacing);
        int after = FLines.Count();
        if (after == before)
            continue;
        // A paragraph that fits on one line is both its first and its last line.
        if (after - before == 1) {
            FLines.PutObject(before, vezFirstParaLine | vezLastParaLine);
        } else {
            FLines.PutObject(before, vezFirstParaLine);
            FLines.PutObject(after - 1, vezLastParaLine);
        }
    }
    font.SetStyle(style);
}

void TvezDrawText::SetParaBreaks(bool firstParaBreak, bool lastParaBreak)
{
    if (FLines.Count() == 0)
        return;
    // Without the first-line flag the line gets no indent, as suits text that continues a
    // paragraph. SetText sets the flags anew, so this call comes after it.
    if (firstParaBreak)
        FLines.PutObject(0, FLines.GetObject(0) & ~vezFirstParaLine);
    // Without the last-line flag a justified line is stretched to the full width, since its
    // paragraph goes on elsewhere.
    if (lastParaBreak)
        FLines.PutObject(FLines.Count() - 1, FLines.GetObject(FLines.Count() - 1) & ~vezLastParaLine);
}

size_t TvezDrawText::HyphenPart(const std::u16string& line, size_t start, size_t overflow) const
{
    // start is the number of characters before the word and overflow the number that fit; with no
    // character of the word fitting there is nothing to hyphenate.
    if (overflow <= start)
        return 0;
    size_t end = line.find_first_of(u" .,-;", overflow);
    if (end == std::u16string::npos)
        end = line.size();
    std::vector<int> breaks = vezSyllableBreaks(std::u16string_view(line).substr(start, end - start));
    size_t part = 0;
    // The largest break below the fitting count wins, which leaves one character's place for the
    // hyphen. For "молоко" with 5 characters fitting the result is 4, and with 4 fitting it is 2.
    for (int k : breaks)
        if (static_cast<size_t>(k) < overflow - start)
            part = static_cast<size_t>(k);
    return part;
}

void TvezDrawText::WrapTextLine(std::u16string line, int64_t width, int64_t firstWidth, int64_t charSpacing)
{
    FTags.NewLine();
    FTags.ExpandHTMLTags(line);
    FTags.SetSourcePos(FTags.GetSourcePos() + 2);
    const size_t n = line.size();
    if (n <= 1 || !FWordWrap) {
        FLines.Add(line);
        return;
    }
    // The widths are running totals here, so the width of a piece is a difference of two entries.
    // DrawTextLine and CalcWidth ask for single advances instead.
    int64_t total = FTags.FillCharSpacingArray(FWidths, line, true, charSpacing, FTags.Count() - 1,
        FMeasure.GetCanvas());
    if (total < firstWidth) {
        FLines.Add(line);
        return;
    }
    // Positions count from 1 as the pieces are described: s the piece's
    // start, b the last blank (or the last character placed), i the
    // character looked at, c the advance before the piece.
    auto advanceAt = [&](size_t i) { return i == 0 ? int64_t { 0 } : FWidths[i - 1]; };
    size_t s = 1;
    size_t b = 1;
    int64_t limit = firstWidth;
    int64_t consumed = 0;
    size_t i = 1;
    std::u16string piece;
    while (i <= n) {
        // The blank is noted before the width test, so a blank that itself overflows ends the
        // piece, and the whole word before it stays.
        if (line[i - 1] == u' ')
            b = i;
        // With advances of 10 and a limit of 45, "ab cd ef" overflows at d and yields "ab";
        // counting restarts at c, overflows at f and yields "cd", and "ef" is left for the end.
        if (advanceAt(i) - consumed <= limit) {
            ++i;
            continue;
        }
        if (s < b && b <= i) {
            // A blank inside the piece: the piece ends before it, or takes
            // the syllables of the next word that fit.
            size_t part = FWordBreak ? HyphenPart(line, b, i - 1) : 0;
            if (part > 0) {
                piece = line.substr(s - 1, b - s + 1 + part) + u"-";
                FTags.Wrap(static_cast<int>(b - s + 1 + part), true);
                b += part;
            } else {
                // The blank is left out of the piece but counted for FTags, as it is consumed from
                // the line all the same.
                piece = line.substr(s - 1, b - s);
                FTags.Wrap(static_cast<int>(b - s + 1), false);
            }
        } else if (i == s) {
            // Not even one character fits: it stands alone (with the other
            // half of its pair).
            size_t length = IsHighSurrogate(line[s - 1]) && s < n && IsLowSurrogate(line[s]) ? 2 : 1;
            // At least one character is taken even when the limit is zero or negative, so the loop
            // always moves forward.
            piece = line.substr(s - 1, length);
            FTags.SplitAt(static_cast<int>(length));
            b = s - 1 + length;
        } else {
            // A word longer than the line.
            size_t part = FWordBreak ? HyphenPart(line, s - 1, i - 1) : 0;
            if (part > 0) {
                piece = line.substr(s - 1, part) + u"-";
                FTags.Wrap(static_cast<int>(part), true);
                b = s - 1 + part;
            } else {
                // The cut must not part a surrogate pair: when the last fitting character is a
                // high half, it moves to the next piece, or takes its low half along if it would
                // be the whole piece.
                size_t last = i - 1;
                if (IsHighSurrogate(line[last - 1]) && last < n && IsLowSurrogate(line[last]))
                    last = last > s ? last - 1 : last + 1;
                piece = line.substr(s - 1, last - s + 1);
                FTags.SplitAt(static_cast<int>(last - s + 1));
                b = last;
            }
        }
        FLines.Add(piece);
        s = b + 1;
        // The advance up to b is taken off from now on, so the next piece is measured from zero.
        // The paragraph indent narrowed only the first piece, hence the full width below.
        consumed = advanceAt(b);
        i = b + 1;
        limit = width;
    }
    // The loop adds pieces only on overflow, so the fitting tail is added here; there is none when
    // the last piece took the rest.
    if (s <= n)
        FLines.Add(line.substr(s - 1));
}

Extended TvezDrawText::CalcHeight() const
{
    // In report pixels; the line spacing is counted after the last line too.
    return FLines.Count() > 0 ? (TextHeight() + FLineSpacing) * FLines.Count() : 0;
}

Extended TvezDrawText::CalcWidth()
{
    if (FLines.Count() == 0)
        return 0;
    TFont& font = FMeasure.GetCanvas().GetFont();
    TFontStyles style = font.GetStyle();
    int64_t widest = 0;
    int64_t indent = Round64(FParagraphGap * MeasureScale);
    for (int i = 0; i < FLines.Count(); ++i) {
        std::u16string line = FLines.Get(i);
        // Measured without spacing, which is then added for all characters at once and rounded
        // once instead of per character.
        int64_t width = FTags.FillCharSpacingArray(FWidths, line, false, 0, i, FMeasure.GetCanvas())
            + Round64(static_cast<long double>(line.size()) * FCharSpacing * MeasureScale);
        if (FLines.GetObject(i) & vezFirstParaLine)
            width += indent;
        widest = std::max(widest, width);
    }
    font.SetStyle(style);
    return widest / MeasureScale;
}

Extended TvezDrawText::LinePitch() const
{
    // A line is at least one report pixel high, whatever the spacing or
    // the font's size make of it.
    Extended pitch = LineHeight();
    // The lower bound also keeps the division in FittingLines away from zero and negative pitches.
    return pitch >= 1 ? pitch : 1;
}

int64_t TvezDrawText::FittingLines() const
{
    // The bottom row counts as part of the rectangle. Top 0, Bottom 99 and a pitch of 30 give 100
    // / 30, thus 3 lines; a negative height gives 0.
    Extended height = static_cast<Extended>(FLayoutRect.Bottom) - FLayoutRect.Top + 1;
    return std::max<int64_t>(Trunc64(height / LinePitch()), 0);
}

Extended TvezDrawText::UnusedSpace() const
{
    int64_t n = FittingLines();
    if (n == 0)
        return 0;
    Extended height = static_cast<Extended>(FLayoutRect.Bottom) - FLayoutRect.Top + 1;
    Extended unused = height - n * LinePitch();
    // An exact fit returns a tiny positive value, so that it stays distinct from 0, which means
    // that not one line fits.
    return unused == 0 ? 0.0001L : unused;
}

// Cuts the layout after the lines that fit and returns the remaining source text, tags included.
// FLines and FText are both shortened; when everything fits, the result is empty and nothing
// changes.
std::u16string TvezDrawText::GetOutBoundsText(bool& paraBreak)
{
    paraBreak = false;
    const int64_t n = std::min<int64_t>(FittingLines(), FLines.Count());
    if (n >= FLines.Count() || n >= FTags.Count())
        return {};
    const int kept = static_cast<int>(n);
    // The cut lies inside a paragraph when the last kept line does not close one; keeping no line
    // at all counts as such a cut too.
    paraBreak = kept == 0 || FLines.GetObject(kept - 1) < vezLastParaLine;
    const TvezHTMLTags& first = FTags.GetItems(kept);
    TvezHTMLTag style = first.Count() > 0 ? first.GetItems(0) : TvezHTMLTag {};
    while (FLines.Count() > kept)
        FLines.Delete(FLines.Count() - 1);
    // TextPos counts from 1, and a record without a position takes the text from its start.
    size_t from = style.TextPos > 0 ? static_cast<size_t>(style.TextPos - 1) : 0;
    std::u16string rest;
    if (from < FText.size()) {
        rest = FText.substr(from);
        FText.erase(from);
    }
    // The blank at which the line was wrapped would otherwise indent the continued text.
    if (paraBreak && !rest.empty() && rest[0] == u' ')
        rest.erase(0, 1);
    // The tags that set the style at the cut may lie in the kept part, so the rest opens with that
    // colour and style again. Red, for example, is written as #FF0000.
    if (FTags.GetEnabled()) {
        std::u16string prefix;
        if (style.FontStyle & fsUnderline)
            prefix += u"<u>";
        if (style.FontStyle & fsItalic)
            prefix += u"<i>";
        if (style.FontStyle & fsBold)
            prefix += u"<b>";
        TColor rgb = ColorToRGB(style.FontColor);
        char color[32];
        std::snprintf(color, sizeof color, "<font color=\"#%02X%02X%02X\">", GetRValue(rgb), GetGValue(rgb),
            GetBValue(rgb));
        rest = std::u16string(color, color + std::char_traits<char>::length(color)) + prefix + rest;
    }
    return rest;
}

std::u16string TvezDrawText::GetWrappedText() const
{
    std::u16string text;
    for (int i = 0; i < FLines.Count(); ++i) {
        if (i > 0)
            text += u"\r\n";
        text += FLines.Get(i);
    }
    return text;
}

std::u16string TvezDrawText::DeleteTags(const std::u16string& text)
{
    // A list of its own leaves the records of the current layout untouched.
    TvezHTMLTagsList tags;
    std::u16string plain = text;
    tags.ExpandHTMLTags(plain);
    return plain;
}

int TvezDrawText::TargetPixels(int size) const
{
    // Points to device pixels: 12 points at 600 pixels per inch and print scale 1 give 100; off
    // the printer they give 16 at FScaleY 1.
    long double pixels = FDevice.Printer ? static_cast<long double>(FDevice.PpiY) * size * FPrintScale / 72
                                         : size * FScaleY * 96 / 72;
    return static_cast<int>(std::clamp<int64_t>(Round64(pixels), 0, MaxPixelHeight));
}

void TvezDrawText::SetRunFont(TCanvas& canvas, const TvezHTMLTag& tag) const
{
    TFont& font = canvas.GetFont();
    font.SetStyle(tag.FontStyle);
    font.SetColor(tag.FontColor);
    // Heights are set negative throughout, and DrawText negates them again to get the line height.
    font.SetHeight(-TargetPixels(tag.FontSize));
}

void TvezDrawText::DrawText(TCanvas& canvas, TvezHAlign hAlign, TvezVAlign vAlign)
{
    const int n = FLines.Count();
    if (n == 0 || FTags.Count() == 0)
        return;
    TFont saved;
    saved.Assign(canvas.GetFont());
    // Reset for each drawing, because TargetPixels and DrawTextLine choose between printer and
    // screen scaling by it.
    FDevice = TDevice {};
    if (IsPrinter(canvas)) {
        // At least 1 in each direction, since the resolution is a divisor below.
        TSize ppi = canvas.GetPixelsPerInch();
        FDevice = TDevice { true, std::max(ppi.cx, 1), std::max(ppi.cy, 1) };
    }
    const TFont& measureFont = FMeasure.GetCanvas().GetFont();
    TFont& font = canvas.GetFont();
    font.SetName(measureFont.GetName());
    font.SetCharset(measureFont.GetCharset());
    font.SetStyle(FTags.GetItems(0).Count() > 0 ? FTags.GetItems(0).GetItems(0).FontStyle : measureFont.GetStyle());
    font.SetColor(measureFont.GetColor());
    font.SetHeight(-TargetPixels(FFontSize));
    if (FTags.GetItems(0).Count() > 0 && !FTags.GetItems(0).GetItems(0).NoChange)
        SetRunFont(canvas, FTags.GetItems(0).GetItems(0));
    // The font takes its orientation in tenths of a degree.
    font.SetOrientation(FRotation * 10);

    // The ideal height of the lines, from their 600-dpi measure; what the
    // device's whole pixels make differ from it is spread over the gaps.
    const int64_t fh = -font.GetHeight();
    const long double h = -measureFont.GetHeight();
    long double total;
    if (FDevice.Printer && FPrintScale > 0) {
        // f is the number of measuring units in one device pixel. At 300 pixels per inch and scale
        // 1 it is 2, so three lines of h = 100 without spacing have an ideal height of 150.
        long double f = 600.0L / FDevice.PpiY / FPrintScale;
        total = (FLineSpacing * FScaleY * f * n + h * n) / f;
    } else {
        total = (FLineSpacing * MeasureScale * n + h * n) / MeasureScale * FScaleY;
    }
    const int64_t idealHeight = Round64(total);
    const int64_t spacing = Round64(FLineSpacing * FScaleY);
    // In that example a device height fh of 49 makes 147, so 3 pixels are left over; Spread turns
    // the pitches into 51, 50 and 49.
    const int64_t surplus = FWysiwyg ? idealHeight - n * (fh + spacing) : 0;

    const long double angle = Radians(FRotation);
    const long double sn = std::sin(angle);
    const long double cs = std::cos(angle);
    const long double s = std::fabs(sn);
    const long double c = std::fabs(cs);
    const int64_t L = FOutputRect.Left, T = FOutputRect.Top, R = FOutputRect.Right, B = FOutputRect.Bottom;
    const long double H = static_cast<long double>(idealHeight);
    int64_t x = 0, y = 0, w = 0, A = 0;
    const int r = FRotation;
    // Solves w * c + H * s = R - L for the line length w, so that the turned block spans the
    // rectangle's width. It is called only between quarter turns, where c is not zero.
    auto obliqueWidth = [&] { return Round64((R - L - s * H) / c); };
    // x and y become the start of the first line, w the length of a line and A the room across the
    // lines that vertical alignment may use.
    if (r == 0) {
        x = L, y = T, w = R - L, A = B - T;
    } else if (r < 90) {
        w = obliqueWidth();
        x = L, y = T + Round64(s * w), A = idealHeight + B - y - Round64(c * H);
    } else if (r == 90) {
        x = L, y = B, w = B - T, A = R - L;
    } else if (r < 180) {
        w = obliqueWidth();
        x = L + Round64(c * w), y = B, A = idealHeight + B - T - Round64(c * H + s * w);
    } else if (r == 180) {
        x = R, y = B, w = R - L, A = B - T;
    } else if (r < 270) {
        w = obliqueWidth();
        x = R, y = B - Round64(s * w), A = idealHeight + y - T - Round64(c * H);
    } else if (r == 270) {
        x = R, y = T, w = B - T, A = R - L;
    } else {
        w = obliqueWidth();
        x = L + Round64(s * H), y = T, A = idealHeight + B - T - Round64(s * w + c * H);
    }
    if (vAlign != vaTop) {
        // The shift is the room left beside the block of lines: all of it for bottom alignment,
        // half for centring.
        int64_t shift = A - idealHeight;
        if (vAlign == vaCenter)
            shift /= 2;
        // At quarter turns the block moves across its lines, along one axis of the page; at other
        // angles it moves straight up or down.
        if (r % 90 == 0) {
            y += Round64(shift * cs);
            x += Round64(shift * sn);
        } else if (r < 90 || r > 270) {
            y += shift;
        } else {
            y -= shift;
        }
    }

    // Line pitches; the surplus goes to the gaps between lines.
    std::vector<int64_t> pitches(static_cast<size_t>(n), spacing + fh);
    // The last pitch is left out, as no line follows it.
    if (n >= 2)
        Spread(pitches, 0, n - 2, surplus);

    canvas.GetBrush().SetStyle(bsClear);
    const int64_t indent = Round64(FParagraphGap * FScaleX);
    for (int i = 0; i < n; ++i) {
        intptr_t flags = FLines.GetObject(i);
        int64_t lineIndent = (flags & vezFirstParaLine) && (hAlign == haLeft || hAlign == haBlock) ? indent : 0;
        TvezHAlign align = hAlign;
        // The end of a paragraph is not stretched but set to the side where reading starts.
        if (hAlign == haBlock && (flags & vezLastParaLine))
            align = FRightToLeft ? haRight : haLeft;
        // The indent runs along the line, whichever way it is turned.
        DrawTextLine(canvas, FLines.Get(i), x + Round64(lineIndent * cs), y - Round64(lineIndent * sn),
            w - lineIndent, i, align);
        // The step is at right angles to the text: down the page at 0 degrees, to the right at 90.
        y += Round64(pitches[static_cast<size_t>(i)] * cs);
        x += Round64(pitches[static_cast<size_t>(i)] * sn);
    }
    canvas.GetFont().Assign(saved);
}

void TvezDrawText::DrawTextLine(TCanvas& canvas, const std::u16string& line, int64_t x, int64_t y, int64_t width,
    int lineIndex, TvezHAlign align)
{
    const size_t n = line.size();
    if (n == 0)
        return;
    TFont& font = canvas.GetFont();
    // Both measures count every character at the base size; reduced ones
    // by the two-thirds rule.
    font.SetHeight(-TargetPixels(FFontSize));
    const int64_t spacing600 = Round64(FCharSpacing * MeasureScale);
    const int64_t spacingTarget = Round64(FCharSpacing * FScaleX);
    TMeasureCanvas& measure = FMeasure;
    TFontStyles measureStyle = measure.GetCanvas().GetFont().GetStyle();
    // Spacing follows every character, so the one after the last is taken off to get the visible
    // width.
    int64_t m600 = FTags.FillCharSpacingArray(FWidths, line, false, spacing600, lineIndex, measure.GetCanvas())
        - spacing600;
    measure.GetCanvas().GetFont().SetStyle(measureStyle);
    int64_t mt = FTags.FillCharSpacingArray(FTargetWidths, line, false, spacingTarget, lineIndex, canvas)
        - spacingTarget;
    int64_t wanted = mt;
    // The fine measure sets the width to reach. With m600 = 1250 on a 300 pixel per inch printer
    // at scale 1, wanted is 625; if the device's own advances make 620, the correction is 5.
    if (FWysiwyg)
        wanted = FDevice.Printer ? Round64(m600 * FPrintScale * FDevice.PpiX / 600.0L)
                                 : Round64(m600 / MeasureScale * FScaleX);
    int64_t correction = wanted - mt;
    const int64_t room = width - wanted;
    const long double angle = Radians(FRotation);
    const long double sn = std::sin(angle);
    const long double cs = std::cos(angle);
    bool spreadOverCharacters = true;
    switch (align) {
    case haLeft:
        break;
    case haRight:
        x += Round64((room + 1) * cs) - 1;
        y -= Round64((room + 1) * sn);
        if (FRotation == 0 && (font.GetStyle() & (fsBold | fsItalic)))
            x -= 1;
        break;
    case haCenter:
        x += Round64(room / 2.0L * cs);
        y -= Round64(room / 2.0L * sn);
        break;
    case haBlock: {
        int64_t blanks = std::count_if(line.begin(), line.end(), IsBlank);
        // With no blank to stretch, the line stays at its start and gets the character correction
        // like other alignments.
        if (blanks == 0)
            break;
        spreadOverCharacters = false;
        // The blanks fill the gap from the device's own width mt, so the correction must not be
        // spread as well. A width of 300 with mt = 290 and four blanks gives 3, 3, 2, 2.
        int64_t rest = (width < 0 ? -width : width) - mt;
        int sign = rest < 0 ? -1 : 1;
        int64_t units = rest < 0 ? -rest : rest;
        int64_t each = units / blanks;
        int64_t extra = units % blanks;
        for (size_t i = 0; i < n; ++i)
            if (IsBlank(line[i])) {
                FTargetWidths[i] += sign * (each + (extra > 0 ? 1 : 0));
                if (extra > 0)
                    --extra;
            }
        break;
    }
    }
    if (spreadOverCharacters)
        Spread(FTargetWidths, 0, static_cast<int64_t>(n) - 1, correction);

    // However absurd the spacing, a line's advances add up within the
    // device's integer range.
    const int64_t bound = std::numeric_limits<int>::max() / 4 / static_cast<int64_t>(n);
    FAdvances.resize(n);
    for (size_t i = 0; i < n; ++i)
        FAdvances[i] = static_cast<int>(std::clamp(FTargetWidths[i], -bound, bound));
    // A line without records is drawn as one run in the font already set.
    const TvezHTMLTags* records = lineIndex < FTags.Count() ? &FTags.GetItems(lineIndex) : nullptr;
    auto record = [&](size_t i) -> const TvezHTMLTag* {
        return records && i < static_cast<size_t>(records->Count()) ? &records->GetItems(static_cast<int>(i))
                                                                    : nullptr;
    };
    const long double perPoint = FDevice.Printer ? FDevice.PpiY * FPrintScale / 96 : FScaleY;
    size_t start = 0;
    while (start < n) {
        // A run extends to the next record that changes something, so each output call needs just
        // one font.
        size_t end = start + 1;
        while (end < n && !(record(end) && !record(end)->NoChange))
            ++end;
        int64_t shift = 0;
        if (const TvezHTMLTag* tag = record(start)) {
            if (FTags.GetEnabled())
                SetRunFont(canvas, *tag);
            // The offset grows with the run's font size; the sine and cosine below turn it to lie
            // across the line, as for the line pitches.
            shift = Round64(static_cast<long double>(tag->ShiftDown) * tag->FontSize * perPoint);
        }
        int64_t runWidth = 0;
        for (size_t i = start; i < end; ++i)
            runWidth += FTargetWidths[i];
        canvas.ExtTextOut(ToInt(x + Round64(shift * sn)), ToInt(y + Round64(shift * cs)), FOutputFlags,
            &FOutputRect, std::u16string_view(line).substr(start, end - start),
            std::span<const int>(FAdvances).subspan(start, end - start));
        // The next run starts where this one's advances end, measured along the turned line.
        x += Round64(runWidth * cs);
        y -= Round64(runWidth * sn);
        start = end;
    }
}

TvezDrawText& vezDrawText()
{
    // Built on the first call and shared by all callers, so settings and text stay from one use to
    // the next; Lock and Unlock bracket a use.
    static TvezDrawText layout;
    return layout;
}
