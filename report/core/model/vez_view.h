#pragma once

#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_frame.h"

#include <memory>
#include <string>

enum class TvezShiftMode { smDontShift, smAlways, smWhenOverlapped };
enum class TvezStretchMode { smDontStretch, smActualHeight, smMaxHeight };

// Device coordinates of a drawn object are kept within this many pixels of
// the origin: five metres of paper at 1200 dpi, far beyond an A0 sheet shown
// ten times its size (45,000), while a template's absurd size or scale gives
// a clamped drawing that costs at most a few megabytes of pixels a line.
constexpr int vezMaxDeviceCoordinate = 1 << 18;
// A report position converted to device pixels: rounded halves to even,
// NaN as 0, clamped as above.
int vezDeviceRound(Extended value);

// A printable object with a rectangle: a fill, a hatch, a frame with an
// optional drop shadow, a rule for shifting when objects above it grow, and
// texts (TagStr, URL) whose bracketed expressions are worked out while it is
// printed.
class TvezView : public TvezReportComponent {
public:
    explicit TvezView(TComponent* AOwner);
    ~TvezView() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkView; }
    TvezAlign GetAlign() const override { return FAlign; }
    void SetAlign(TvezAlign value) { FAlign = value; }
    TBrushStyle GetBrushStyle() const { return FBrushStyle; }
    void SetBrushStyle(TBrushStyle value) { FBrushStyle = value; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    int GetCursor() const { return FCursor; }
    void SetCursor(int value) { FCursor = static_cast<int16_t>(value); }
    const std::string& GetDataField() const { return FDataField; }
    void SetDataField(std::string value) { FDataField = std::move(value); }
    // The data source the object shows a field of, not owned: cleared when
    // the source is freed. Setting it stores its UserName as the name.
    TvezDataSet* GetDataSet() const { return FDataSet.Get(); }
    void SetDataSet(TvezDataSet* value);
    // The source's UserName, or the name stored while there is none.
    std::string GetDataSetName() const;
    // Stores the name and looks it up among the report's sources: an empty
    // name clears the source, one that no source of the report carries (or
    // any without a report) keeps it.
    void SetDataSetName(const std::string& value);
    // Bound to a field: a source and a field name.
    bool IsDataField() const { return FDataSet.Get() && !FDataField.empty(); }
    TvezFrame& GetFrame() const { return *FFrame; }
    // Copies frame into the view's own.
    void SetFrame(const TvezFrame& frame) { FFrame->Assign(&frame); }
    bool GetPrintable() const { return FPrintable; }
    void SetPrintable(bool value) { FPrintable = value; }
    TvezShiftMode GetShiftMode() const { return FShiftMode; }
    void SetShiftMode(TvezShiftMode value) { FShiftMode = value; }
    const std::string& GetTagStr() const { return FTagStr; }
    void SetTagStr(std::string value) { FTagStr = std::move(value); }
    const std::string& GetURL() const { return FURL; }
    void SetURL(std::string value) { FURL = std::move(value); }
    // Set by the export matrix while it asks the object for its text.
    bool GetPlainTextMode() const { return FPlainTextMode; }
    void SetPlainTextMode(bool value) { FPlainTextMode = value; }

    // Draws at offset + scale × position: background, then frame.
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    // Keeps TagStr and URL for AfterPrint, which puts them back.
    void BeforePrint() override;
    void AfterPrint() override;
    // Works out the bracketed expressions of TagStr and URL.
    void GetData() override;
    std::string Diff(const TvezComponent* other) override;

    // The drawing protocol of every view. BeginDraw works out the pixel
    // rectangle; the shadow takes its width off the right and bottom.
    virtual void BeginDraw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY);
    virtual void DrawBackground();
    virtual void DrawFrame();

    // The drawing state BeginDraw leaves.
    int GetX() const { return FX; }
    int GetY() const { return FY; }
    int GetX1() const { return FX1; }
    int GetY1() const { return FY1; }
    int GetDX() const { return FDX; }
    int GetDY() const { return FDY; }
    int GetDeviceFrameWidth() const { return FFrameWidth; }
    Extended GetScaleX() const { return FScaleX; }
    Extended GetScaleY() const { return FScaleY; }
    Extended GetOffsetX() const { return FOffsetX; }
    Extended GetOffsetY() const { return FOffsetY; }

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // The rectangle BeginDraw works out at this scale and offset (X, Y,
    // X1, Y1), without drawing anything; with the shadow's room when
    // withoutShadow is false.
    TRect DeviceRect(Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY,
        bool withoutShadow = true) const;
    // text with each "[expression]" replaced by the text of its value, as
    // the report works it out; without a report text stays as typed.
    std::string ExpandVariables(const std::string& text) const;
    // A line w pixels thick as w parallel one-pixel lines in the pen's
    // colour and pattern, offset across the line's main direction. w is
    // never more than the object's own size in pixels.
    void DrawLine(int x, int y, int x1, int y1, int w);
    TCanvas& Canvas() const { return *FCanvas; }
    // The view's frame drawn around rect (device pixels) instead of the
    // rectangle BeginDraw worked out, which stays as it was.
    void DrawFrameAround(const TRect& rect);

private:
    void DrawFrameSide(int x, int y, int x1, int y1, const TvezFrameLine& line, bool gap1, bool gap2, bool flip);

    TvezAlign FAlign { TvezAlign::baNone };
    TBrushStyle FBrushStyle { bsSolid };
    TColor FColor { clTransparent };
    int16_t FCursor { 0 };
    std::string FDataField;
    TvezDataSetRef FDataSet { *this };
    std::unique_ptr<TvezFrame> FFrame;
    bool FPrintable { true };
    TvezShiftMode FShiftMode { TvezShiftMode::smAlways };
    std::string FTagStr;
    std::string FSavedTagStr;
    std::string FSavedURL;
    std::string FURL;
    bool FPlainTextMode { false };

    TCanvas* FCanvas { nullptr };
    int FX { 0 };
    int FY { 0 };
    int FX1 { 0 };
    int FY1 { 0 };
    int FDX { 0 };
    int FDY { 0 };
    int FFrameWidth { 0 };
    // The object's larger side in pixels, the bound of DrawLine's width.
    int FMaxLineWidth { 1 };
    Extended FScaleX { 1 };
    Extended FScaleY { 1 };
    Extended FOffsetX { 0 };
    Extended FOffsetY { 0 };
};

// A view whose height may grow with its contents while a report is built.
class TvezStretcheable : public TvezView {
public:
    explicit TvezStretcheable(TComponent* AOwner);
    ~TvezStretcheable() override;

    TvezStretchMode GetStretchMode() const { return FStretchMode; }
    void SetStretchMode(TvezStretchMode value) { FStretchMode = value; }
    // The height the contents need; the base needs its own.
    virtual Extended CalcHeight() { return GetHeight(); }
    // Splitting over pages: the base has nothing to split.
    virtual Extended DrawPart() { return 0; }
    virtual void InitPart() { }

private:
    TvezStretchMode FStretchMode { TvezStretchMode::smDontStretch };
};

// Publishes the properties of the views, their frames, highlights and
// formats and enters their classes by name; once, before the first is made.
void vezRegisterViewClasses();
