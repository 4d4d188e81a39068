#pragma once

#include "platform/core/component.h"
#include "platform/core/extended.h"
#include "platform/gdi/graphics.h"

#include <memory>
#include <string>

// The line styles of a frame; the first five are the pen styles of the
// same number.
enum class TvezFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };

// The sides of a frame (a set, bit n for the n-th name).
enum TvezFrameType : unsigned {
    ftLeft = 1u << 0,
    ftRight = 1u << 1,
    ftTop = 1u << 2,
    ftBottom = 1u << 3,
};
using TvezFrameTypes = unsigned;

class TvezFrame;

// One side of a frame. A template stores an attribute only where it
// differs from its frame's.
class TvezFrameLine final : public TPersistent {
public:
    explicit TvezFrameLine(TvezFrame* frame);

    TvezFrame* GetFrame() const { return FFrame; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    TvezFrameStyle GetStyle() const { return FStyle; }
    void SetStyle(TvezFrameStyle value) { FStyle = value; }
    Extended GetWidth() const { return FWidth; }
    void SetWidth(Extended value) { FWidth = value; }

    bool IsColorStored() const;
    bool IsStyleStored() const;
    bool IsWidthStored() const;

    // Copies Color, Style and Width of another line; anything else is
    // ignored.
    void Assign(const TPersistent* source) override;

private:
    TvezFrame* FFrame { nullptr };
    TColor FColor { 0 };
    TvezFrameStyle FStyle { TvezFrameStyle::fsSolid };
    Extended FWidth { 1 };
};

// The border of a view: four sides that may each differ, which of them are
// drawn, and a drop shadow drawn inside the view's rectangle.
class TvezFrame final : public TPersistent {
public:
    TvezFrame();
    ~TvezFrame() override;
    TvezFrame(const TvezFrame&) = delete;
    TvezFrame& operator=(const TvezFrame&) = delete;

    TvezFrameLine& GetLeftLine() const { return *FLeftLine; }
    TvezFrameLine& GetTopLine() const { return *FTopLine; }
    TvezFrameLine& GetRightLine() const { return *FRightLine; }
    TvezFrameLine& GetBottomLine() const { return *FBottomLine; }
    // Setting a side copies into the frame's own line.
    void SetLeftLine(const TvezFrameLine& line) { FLeftLine->Assign(&line); }
    void SetTopLine(const TvezFrameLine& line) { FTopLine->Assign(&line); }
    void SetRightLine(const TvezFrameLine& line) { FRightLine->Assign(&line); }
    void SetBottomLine(const TvezFrameLine& line) { FBottomLine->Assign(&line); }

    // Setting the colour, style or width sets that of all four sides.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TvezFrameStyle GetStyle() const { return FStyle; }
    void SetStyle(TvezFrameStyle value);
    Extended GetWidth() const { return FWidth; }
    void SetWidth(Extended value);
    bool GetDropShadow() const { return FDropShadow; }
    void SetDropShadow(bool value) { FDropShadow = value; }
    Extended GetShadowWidth() const { return FShadowWidth; }
    void SetShadowWidth(Extended value) { FShadowWidth = value; }
    TColor GetShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor value) { FShadowColor = value; }
    TvezFrameTypes GetTyp() const { return FTyp; }
    void SetTyp(TvezFrameTypes value) { FTyp = value & (ftLeft | ftRight | ftTop | ftBottom); }

    // Copies every field and then each side from another frame; anything
    // else is ignored.
    void Assign(const TPersistent* source) override;

    // The delta entries (' Frame.Color="..."' and so on) of what differs
    // from other, the twin object's frame.
    std::string Diff(const TvezFrame& other) const;

private:
    std::unique_ptr<TvezFrameLine> FLeftLine;
    std::unique_ptr<TvezFrameLine> FTopLine;
    std::unique_ptr<TvezFrameLine> FRightLine;
    std::unique_ptr<TvezFrameLine> FBottomLine;
    TColor FColor { 0 };
    bool FDropShadow { false };
    Extended FShadowWidth { 4 };
    TColor FShadowColor { 0 };
    TvezFrameStyle FStyle { TvezFrameStyle::fsSolid };
    TvezFrameTypes FTyp { 0 };
    Extended FWidth { 1 };
};
