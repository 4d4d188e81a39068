#pragma once

#include "platform/core/object.h"
#include "platform/gdi/graphics.h"

#include <string>

// The drawing tools of a canvas or control. Each setter acts only on a
// changed value and then fires OnChange, which the owner uses to repaint.
class TGraphicsObject : public TObject {
public:
    TNotifyEvent OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
};

class TFont final : public TGraphicsObject {
public:
    // The pixels per inch the sizes are counted at, as on the screen the
    // windows were laid out for.
    static constexpr int PixelsPerInch = 96;

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& name);
    // In points at PixelsPerInch: the character height rounded to whole
    // points.
    int GetSize() const;
    void SetSize(int size);
    // The character height in pixels, negative as the other platform gives
    // it. It is what the font keeps, so a height set for a device of
    // another resolution (a printer page, the measuring canvas) reads back
    // exactly.
    int GetHeight() const { return FHeight; }
    void SetHeight(int height);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles style);
    // Kept for the windows that set it; text is Unicode here.
    int GetCharset() const { return FCharset; }
    void SetCharset(int charset);
    // The angle of the text's base line in tenths of a degree,
    // counter-clockwise; 0 is horizontal.
    int GetOrientation() const { return FOrientation; }
    void SetOrientation(int tenths);

    // Takes every property of source, firing OnChange once when any differs.
    void Assign(const TFont& source);
    bool SameAs(const TFont& other) const;

private:
    std::string FName { "MS Sans Serif" };
    int FHeight { -11 }; // 8 points
    TColor FColor { clWindowText };
    TFontStyles FStyle { 0 };
    int FCharset { 1 };
    int FOrientation { 0 };
};

class TPen final : public TGraphicsObject {
public:
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    int GetWidth() const { return FWidth; }
    void SetWidth(int width);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle style);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode mode);

private:
    TColor FColor { clBlack };
    int FWidth { 1 };
    TPenStyle FStyle { psSolid };
    TPenMode FMode { pmCopy };
};

class TBrush final : public TGraphicsObject {
public:
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle style);

private:
    TColor FColor { clWhite };
    TBrushStyle FStyle { bsSolid };
};
