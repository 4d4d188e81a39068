#pragma once

#include "platform/gdi/bitmap.h"

#include <array>
#include <cstdint>

// Pixel-exact raster operations on bitmaps, for the drawing code that masks,
// embosses and hatches pictures bit by bit. A raster operation is the
// ternary code of the other platform: its third byte is the truth table of
// pattern (P), source (S) and destination (D), evaluated on every bit of the
// 24-bit colour.

// a × b / c with a 64-bit product, rounded to nearest, halves away from
// zero; -1 when c is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
// Pattern AND destination.
constexpr uint32_t ROP_PDa = 0x00A000C9;
// The brush where the source is white, the destination where it is black.
constexpr uint32_t ROP_DSPDxax = 0x00E20746;

// A canvas's copy mode: the raster operation its Draw, StretchDraw and
// CopyRect combine the picture with what is drawn already, the brush as the
// pattern.
using TCopyMode = uint32_t;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

// rop applied to one pixel of pattern, source and destination, each
// 0xRRGGBB; the result is 0xRRGGBB too.
uint32_t RasterOp(uint32_t rop, uint32_t p, uint32_t s, uint32_t d);

// The brush of a raster operation: a solid colour, or an 8 × 8 monochrome
// pattern (one byte a row, the leftmost pixel in the top bit) whose clear
// bits take the text colour and set bits the background colour. The pattern
// is aligned to the destination's (0, 0).
struct TRasterBrush {
    TColor Color { clBlack };
    bool HasPattern { false };
    std::array<uint8_t, 8> Pattern {};
    TColor TextColor { clBlack };
    TColor BkColor { clWhite };

    static TRasterBrush Solid(TColor color);
    static TRasterBrush Mono(const std::array<uint8_t, 8>& pattern, TColor textColor, TColor bkColor);
    // The plain colour the brush puts at (x, y).
    TColor At(int x, int y) const;
};

// How a monochrome source (pixel format pf1bit) is coloured on a colour
// destination: black bits in the text colour, white ones in the background.
struct TRasterColors {
    TColor TextColor { clBlack };
    TColor BkColor { clWhite };
};

// Pixels of bkColor become white, all others black; the pixel format becomes
// pf1bit.
void MakeMonochrome(TBitmap& bitmap, TColor bkColor);
bool IsMonochrome(const TBitmap& bitmap);

// Combines the source rectangle, stretched to the destination rectangle by
// nearest pixels (whole rows and columns dropped or repeated), with the
// destination through rop. source may be null for operations without S,
// and may be the destination itself. Pixels outside either bitmap are
// neither read nor written.
void StretchBlt(TBitmap& dest, const TRect& destRect, TBitmap* source, const TRect& sourceRect, uint32_t rop,
    const TRasterBrush& brush = {}, const TRasterColors& colors = {});
void BitBlt(TBitmap& dest, int x, int y, int width, int height, TBitmap* source, int sourceX, int sourceY, uint32_t rop,
    const TRasterBrush& brush = {}, const TRasterColors& colors = {});

void SetPixel(TBitmap& bitmap, int x, int y, TColor color);
