/*
 * Resolves system colours and colour names, and implements the setters of fonts, pens and brushes.
 * A name becomes a colour value in IdentToColor, and a system colour among these becomes plain
 * only when ColorToRGB is called on it. The setters store the new value before calling Changed, so
 * an OnChange handler reads the new state, and a handler that sets the same value again does not
 * set off another round.
 */
#include "platform/gdi/graphics.h"

#include "platform/core/ascii_case.h"
#include "platform/gdi/graphics_objects.h"

#include <cstdlib>

namespace {

// The classic desktop scheme, by system colour index.
constexpr TColor SystemColors[] = {
    RGB(192, 192, 192), // 0 scroll bar
    RGB(0, 128, 128), // 1 desktop background
    RGB(0, 0, 128), // 2 active caption
    RGB(128, 128, 128), // 3 inactive caption
    RGB(192, 192, 192), // 4 menu
    RGB(255, 255, 255), // 5 window
    RGB(0, 0, 0), // 6 window frame
    RGB(0, 0, 0), // 7 menu text
    RGB(0, 0, 0), // 8 window text
    RGB(255, 255, 255), // 9 caption text
    RGB(192, 192, 192), // 10 active border
    RGB(192, 192, 192), // 11 inactive border
    RGB(128, 128, 128), // 12 application workspace
    RGB(0, 0, 128), // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(192, 192, 192), // 15 button face
    RGB(128, 128, 128), // 16 button shadow
    RGB(128, 128, 128), // 17 grey text
    RGB(0, 0, 0), // 18 button text
    RGB(192, 192, 192), // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(0, 0, 0), // 21 3-D dark shadow
    RGB(192, 192, 192), // 22 3-D light
    RGB(0, 0, 0), // 23 tooltip text
    RGB(255, 255, 225), // 24 tooltip background
    RGB(0, 0, 0), // 25 unused
    RGB(0, 0, 255), // 26 hot-tracked item
    RGB(16, 132, 208), // 27 active caption gradient
    RGB(181, 181, 181), // 28 inactive caption gradient
};

}

// The top bit makes a system colour negative, so the sign alone tells the two kinds apart.
// clBtnFace is 0x8000000F: its low byte, 15, picks RGB(192, 192, 192). The table ends at index 28,
// so 29 to 255 give black.
TColor ColorToRGB(TColor c)
{
    if (c >= 0)
        return c;
    auto index = static_cast<size_t>(static_cast<uint32_t>(c) & 0xFFu);
    return index < std::size(SystemColors) ? SystemColors[index] : clBlack;
}

namespace {

struct TColorIdent {
    std::string_view Name;
    TColor Color;
};

// System colours are listed by their symbolic value, not their RGB, so clBtnFace found here still
// needs ColorToRGB before its channels are read.
constexpr TColorIdent ColorIdents[] = {
    { "clBlack", clBlack }, { "clMaroon", clMaroon }, { "clGreen", clGreen }, { "clOlive", clOlive },
    { "clNavy", clNavy }, { "clPurple", clPurple }, { "clTeal", clTeal }, { "clGray", clGray },
    { "clSilver", clSilver }, { "clRed", clRed }, { "clLime", clLime }, { "clYellow", clYellow },
    { "clBlue", clBlue }, { "clFuchsia", clFuchsia }, { "clAqua", clAqua }, { "clWhite", clWhite },
    { "clScrollBar", clScrollBar }, { "clBackground", clBackground }, { "clActiveCaption", clActiveCaption },
    { "clInactiveCaption", clInactiveCaption }, { "clMenu", clMenu }, { "clWindow", clWindow },
    { "clWindowFrame", clWindowFrame }, { "clMenuText", clMenuText }, { "clWindowText", clWindowText },
    { "clCaptionText", clCaptionText }, { "clActiveBorder", clActiveBorder },
    { "clInactiveBorder", clInactiveBorder }, { "clAppWorkSpace", clAppWorkSpace },
    { "clHighlight", clHighlight }, { "clHighlightText", clHighlightText }, { "clBtnFace", clBtnFace },
    { "clBtnShadow", clBtnShadow }, { "clGrayText", clGrayText }, { "clBtnText", clBtnText },
    { "clInactiveCaptionText", clInactiveCaptionText }, { "clBtnHighlight", clBtnHighlight },
    { "cl3DDkShadow", cl3DDkShadow }, { "cl3DLight", cl3DLight }, { "clInfoText", clInfoText },
    { "clInfoBk", clInfoBk }, { "clNone", clNone },
};

}

// color is written only on a match, so a caller can preset a default and keep it when the result
// is false.
bool IdentToColor(std::string_view ident, TColor& color)
{
    for (const TColorIdent& entry : ColorIdents)
        if (SameAsciiText(entry.Name, ident)) {
            color = entry.Color;
            return true;
        }
    return false;
}

// The comparison is exact: a name differing only in case counts as a change and fires OnChange.
void TFont::SetName(const std::string& name)
{
    if (name == FName)
        return;
    FName = name;
    Changed();
}

// FHeight is negative, so the negation makes the sum positive and the added half divisor rounds to
// nearest: height -11 gives (792 + 48) / 96, which is 8 points.
int TFont::GetSize() const { return (-FHeight * 72 + PixelsPerInch / 2) / PixelsPerInch; }

// The added 36 is half of 72 and rounds to the nearest pixel: 8 points give 804 / 72, so the
// height becomes -11, and GetSize reads 8 again.
void TFont::SetSize(int size) { SetHeight(-(size * PixelsPerInch + 36) / 72); }

void TFont::SetHeight(int height)
{
    // The sign is settled before the comparison, so 11 and -11 are the same height and switching
    // between them fires nothing.
    height = -std::abs(height);
    if (height == FHeight)
        return;
    FHeight = height;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

void TFont::SetCharset(int charset)
{
    if (charset == FCharset)
        return;
    FCharset = charset;
    Changed();
}

void TFont::SetOrientation(int tenths)
{
    // Whole turns drop out before the comparison: 4500 is kept as 900, and 3600 on a horizontal
    // font changes nothing.
    tenths %= 3600;
    if (tenths == FOrientation)
        return;
    FOrientation = tenths;
    Changed();
}

// Assign relies on this test to skip equal fonts, so a property added to TFont must be compared
// here too, or a difference in it alone would not be copied.
bool TFont::SameAs(const TFont& other) const
{
    return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor && FStyle == other.FStyle
        && FCharset == other.FCharset && FOrientation == other.FOrientation;
}

// The fields are written directly rather than through the setters, which would fire once per
// property and show a handler a half-copied font. OnChange itself is not copied, so the target
// keeps its own owner's handler.
void TFont::Assign(const TFont& source)
{
    if (SameAs(source))
        return;
    FName = source.FName;
    FHeight = source.FHeight;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FCharset = source.FCharset;
    FOrientation = source.FOrientation;
    Changed();
}

void TPen::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

// The width is stored as given, with no lower bound, so code reading GetWidth may meet zero or a
// negative number.
void TPen::SetWidth(int width)
{
    if (width == FWidth)
        return;
    FWidth = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

void TPen::SetMode(TPenMode mode)
{
    if (mode == FMode)
        return;
    FMode = mode;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

// Style and colour are independent: a brush set to bsClear keeps its colour and has it again when
// made solid.
void TBrush::SetStyle(TBrushStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}
