/*
 * Turns UTF-16 text into glyph indexes and whole-pixel advances, from which extents are measured
 * and glyph runs are built. MapGlyphs fills FUnits with one entry per unit; PartialExtents and Run
 * both start with it and then take widths from Advance. The caches and scratch vectors belong to
 * the object and change even while measuring, so one object must not be used by two threads at
 * once.
 */
#include "platform/gdi/glyph_text.h"

#include "platform/gdi/font_substitutes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

QFont ReportQFont(const TFont& font, int pixelSize)
{
    QFont f(QString::fromStdString(SubstituteFontFamily(font.GetName())));
    f.setPixelSize(std::max(1, pixelSize));
    f.setBold(font.GetStyle() & fsBold);
    f.setItalic(font.GetStyle() & fsItalic);
    f.setUnderline(font.GetStyle() & fsUnderline);
    f.setStrikeOut(font.GetStyle() & fsStrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Half-way cases go to the even neighbour, as everywhere in the report
// engine's arithmetic.
int RoundPixels(qreal v) { return static_cast<int>(std::nearbyint(v)); }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}

TGlyphFont::TGlyphFont(const TFont& font, int pixelSize)
    : FName(font.GetName())
    , FStyle(font.GetStyle())
    , FPixelSize(std::max(1, pixelSize))
{
    QFont qfont = ReportQFont(font, FPixelSize);
    FRaw = QRawFont::fromFont(qfont);
    FAscent = RoundPixels(FRaw.ascent());
    FDescent = RoundPixels(FRaw.descent());
    QFontMetricsF metrics(qfont);
    FLineThickness = std::max(1, RoundPixels(metrics.lineWidth()));
    // Both lines are centred on the face's positions.
    FUnderlinePosition = RoundPixels(metrics.underlinePos() - metrics.lineWidth() / 2);
    // Qt gives this position as a distance above the base line, while y grows downwards here, so
    // the sign is turned: position 4 with line width 1 gives 4.5, rounded to the even 4 and stored
    // as -4.
    FStrikeOutPosition = -RoundPixels(metrics.strikeOutPos() + metrics.lineWidth() / 2);
}

// The name is compared as requested, before substitution, and the size after the constructor's
// floor of 1, so sizes 0 and 1 match the same object.
bool TGlyphFont::SameFont(const TFont& font, int pixelSize) const
{
    return font.GetName() == FName && font.GetStyle() == FStyle && std::max(1, pixelSize) == FPixelSize;
}

void TGlyphFont::MapGlyphs(std::u16string_view text)
{
    FUnits.assign(text.size(), TUnitGlyph {});
    // The character map is looked up one character at a time, so a cached
    // character gives the glyph the face would; pairs and the rarer
    // characters go to the face with the whole text.
    bool cached = true;
    for (size_t i = 0; i < text.size() && cached; ++i) {
        char16_t c = text[i];
        // Surrogates lie above this limit, so no pair reaches the cache and Continues rightly
        // stays false on the fast path.
        if (c >= CachedChars) {
            cached = false;
            break;
        }
        if (c >= FCharGlyphs.size())
            FCharGlyphs.resize(static_cast<size_t>(c) + 1, NoGlyph);
        quint32& glyph = FCharGlyphs[c];
        if (glyph == NoGlyph) {
            QChar ch(c);
            int count = 1;
            quint32 found = 0;
            // A failed lookup is stored as glyph 0, the missing-glyph index, so the face is not
            // asked for that character again.
            if (!FRaw.glyphIndexesForChars(&ch, 1, &found, &count) || count != 1)
                found = 0;
            glyph = found;
        }
        FUnits[i].Glyph = glyph;
    }
    if (cached)
        return;
    // The loop above may have filled some entries before it met an uncached character; the whole
    // text is mapped afresh.
    FUnits.assign(text.size(), TUnitGlyph {});
    FGlyphs.resize(text.size());
    int count = static_cast<int>(FGlyphs.size());
    // One glyph comes back per character: a surrogate pair gives one.
    const auto* chars = reinterpret_cast<const QChar*>(text.data());
    if (!text.empty() && !FRaw.glyphIndexesForChars(chars, static_cast<int>(text.size()), FGlyphs.data(), &count))
        count = 0;
    size_t g = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // For A, a surrogate pair and B, the four units take results 0, 1, none and 2: g stands
        // still on the low half.
        if (i > 0 && IsLow(text[i]) && IsHigh(text[i - 1]) && !FUnits[i - 1].Continues) {
            FUnits[i].Continues = true;
            continue;
        }
        FUnits[i].Glyph = g < static_cast<size_t>(count) ? FGlyphs[g] : 0;
        ++g;
    }
}

int TGlyphFont::Advance(quint32 glyph)
{
    if (glyph >= FAdvances.size())
        FAdvances.resize(glyph + 1, -1);
    int& cached = FAdvances[glyph];
    if (cached < 0) {
        QPointF advance;
        // Design metrics: the face's width scaled to the pixel size, not a
        // width the hinter fitted to this screen's grid.
        FRaw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
        // Below zero means "not asked yet" in this cache, so a negative width stored here would be
        // looked up again on every call.
        cached = std::max(0, RoundPixels(advance.x()));
    }
    return cached;
}

// With advances of 7 for A and 9 for a surrogate pair, the three extents are 7, 16 and 16.
void TGlyphFont::PartialExtents(std::u16string_view text, std::vector<int>& extents)
{
    MapGlyphs(text);
    extents.resize(text.size());
    int total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!FUnits[i].Continues)
            total += Advance(FUnits[i].Glyph);
        extents[i] = total;
    }
}

QGlyphRun TGlyphFont::Run(std::u16string_view text, std::span<const int> advances, int& width)
{
    MapGlyphs(text);
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!FUnits[i].Continues) {
            glyphs.push_back(FUnits[i].Glyph);
            positions.push_back(QPointF(x, 0));
        }
        // Given advances 5 and 6 and an own advance of 7 for a third character, the glyphs stand
        // at 0, 5 and 11 and the width is 18.
        x += i < advances.size() ? advances[i] : (FUnits[i].Continues ? 0 : Advance(FUnits[i].Glyph));
    }
    width = x;
    QGlyphRun run;
    run.setRawFont(FRaw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}
