#pragma once

#include "platform/gdi/graphics_objects.h"

#include <QGlyphRun>
#include <QRawFont>

#include <span>
#include <string>
#include <string_view>
#include <vector>

// A report font at one pixel size, seen as its glyphs. Report text is
// measured and drawn glyph by glyph from the face's own advance widths,
// unhinted and unkerned, each rounded to whole pixels: a line then has the
// same width at a given pixel size on every machine and every device, and
// the drawing can place each character where the measuring said.
class TGlyphFont final {
public:
    // font's name goes through the substitution table; its height is
    // replaced by pixelSize.
    TGlyphFont(const TFont& font, int pixelSize);

    bool SameFont(const TFont& font, int pixelSize) const;

    // extents[i]: the advance of text's first i + 1 UTF-16 units. The second
    // half of a surrogate pair adds nothing: its character's advance is
    // counted at the first half.
    void PartialExtents(std::u16string_view text, std::vector<int>& extents);

    // The glyphs of text on a base line through y = 0, the first starting
    // at x = 0 and each next one advances[i] further than the unit before
    // it (past the end of advances, the font's own advance). width becomes
    // the line's width: the sum of those advances.
    QGlyphRun Run(std::u16string_view text, std::span<const int> advances, int& width);

    // From the top of the text cell to the base line, and below it.
    int GetAscent() const { return FAscent; }
    int GetDescent() const { return FDescent; }
    int GetPixelSize() const { return FPixelSize; }
    // Where underline and strike-out lines start below the base line (the
    // strike-out's is negative: above it), and how thick both are.
    int GetUnderlinePosition() const { return FUnderlinePosition; }
    int GetStrikeOutPosition() const { return FStrikeOutPosition; }
    int GetLineThickness() const { return FLineThickness; }
    TFontStyles GetStyle() const { return FStyle; }
    const QRawFont& GetRawFont() const { return FRaw; }

private:
    struct TUnitGlyph {
        quint32 Glyph { 0 };
        bool Continues { false }; // the low half of a surrogate pair
    };
    void MapGlyphs(std::u16string_view text);
    int Advance(quint32 glyph);

    std::string FName;
    TFontStyles FStyle { 0 };
    int FPixelSize { 0 };
    QRawFont FRaw;
    int FAscent { 0 };
    int FDescent { 0 };
    int FUnderlinePosition { 0 };
    int FStrikeOutPosition { 0 };
    int FLineThickness { 1 };
    // Whole-pixel advances by glyph index, -1 until first asked for.
    std::vector<int> FAdvances;
    // Glyph indexes of the characters below CachedChars met so far
    // (NoGlyph until then): text is measured far more often than the face's
    // character map needs to be asked.
    static constexpr char16_t CachedChars = 0x3000;
    static constexpr quint32 NoGlyph = 0xFFFFFFFF;
    std::vector<quint32> FCharGlyphs;
    // Scratch of the last text mapped, one entry per UTF-16 unit.
    std::vector<TUnitGlyph> FUnits;
    std::vector<quint32> FGlyphs;
};
