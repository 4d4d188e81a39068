#pragma once

#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/vez_draw_text.h"
#include "report/core/text/wide_strings.h"

#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>

class TClassRef;
class TvezStyleItem;

// A block of text that may hold bracketed expressions. While a report is
// built it takes its text from a data field or works out each expression
// through the report (with display formats), decides whether it is
// highlighted, drops a repeated value, measures itself and hands the text
// that does not fit to the next part or to the object it flows to. It is
// drawn inside its frame and gaps through the report's text layout.
class TvezCustomMemoView : public TvezStretcheable {
public:
    explicit TvezCustomMemoView(TComponent* AOwner);
    ~TvezCustomMemoView() override;

    bool GetAllowExpressions() const { return FAllowExpressions; }
    void SetAllowExpressions(bool value) { FAllowExpressions = value; }
    bool GetAllowHTMLTags() const { return FAllowHTMLTags; }
    void SetAllowHTMLTags(bool value) { FAllowHTMLTags = value; }
    bool GetAutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool value) { FAutoWidth = value; }
    Extended GetCharSpacing() const { return FCharSpacing; }
    void SetCharSpacing(Extended value) { FCharSpacing = value; }
    bool GetClipped() const { return FClipped; }
    void SetClipped(bool value) { FClipped = value; }
    TvezFormat& GetDisplayFormat() const { return *FDisplayFormat; }
    void SetDisplayFormat(const TvezFormat& value) { FDisplayFormat->Assign(&value); }
    // The opening and the closing delimiter of expressions, split at the
    // first comma: "[,]" by default.
    const std::string& GetExpressionDelimiters() const { return FExpressionDelimiters; }
    void SetExpressionDelimiters(std::string value) { FExpressionDelimiters = std::move(value); }
    // The text object that receives what does not fit this one, not owned:
    // cleared when it is freed.
    TvezCustomMemoView* GetFlowTo() const { return FFlowTo; }
    void SetFlowTo(TvezCustomMemoView* value);
    bool GetFirstParaBreak() const { return FFirstParaBreak; }
    void SetFirstParaBreak(bool value) { FFirstParaBreak = value; }
    bool GetLastParaBreak() const { return FLastParaBreak; }
    void SetLastParaBreak(bool value) { FLastParaBreak = value; }
    Extended GetGapX() const { return FGapX; }
    void SetGapX(Extended value) { FGapX = value; }
    Extended GetGapY() const { return FGapY; }
    void SetGapY(Extended value) { FGapY = value; }
    TvezHAlign GetHAlign() const { return FHAlign; }
    void SetHAlign(TvezHAlign value) { FHAlign = value; }
    TvezVAlign GetVAlign() const { return FVAlign; }
    void SetVAlign(TvezVAlign value) { FVAlign = value; }
    bool GetHideZeros() const { return FHideZeros; }
    void SetHideZeros(bool value) { FHideZeros = value; }
    TvezHighlight& GetHighlight() const { return *FHighlight; }
    void SetHighlight(const TvezHighlight& value) { FHighlight->Assign(&value); }
    Extended GetLineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(Extended value) { FLineSpacing = value; }
    TWideStrings& GetMemo() const { return *FMemo; }
    void SetMemo(const TWideStrings& value) { FMemo->Assign(&value); }
    Extended GetParagraphGap() const { return FParagraphGap; }
    void SetParagraphGap(Extended value) { FParagraphGap = value; }
    int GetRotation() const { return FRotation; }
    // Degrees modulo 360, keeping the sign: 450 gives 90, -30 stays.
    void SetRotation(int value) { FRotation = value % 360; }
    bool GetRTLReading() const { return FRTLReading; }
    void SetRTLReading(bool value) { FRTLReading = value; }
    // Stores the name and, in a report, takes the look of the report's
    // style of that name; a name the report lacks changes nothing else.
    bool HasStyle() const override { return true; }
    std::string GetStyle() const override { return FStyle; }
    void SetStyle(const std::string& name) override;
    // Colour, font and frame of style; nothing for none.
    void ApplyStyle(const TvezStyleItem* style);
    bool GetSuppressRepeated() const { return FSuppressRepeated; }
    void SetSuppressRepeated(bool value) { FSuppressRepeated = value; }
    bool GetUnderlines() const { return FUnderlines; }
    void SetUnderlines(bool value) { FUnderlines = value; }
    bool GetWordBreak() const { return FWordBreak; }
    void SetWordBreak(bool value) { FWordBreak = value; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    bool GetWysiwyg() const { return FWysiwyg; }
    void SetWysiwyg(bool value) { FWysiwyg = value; }

    // The memo's lines joined by CR LF, each line ended by one.
    std::u16string GetText() const { return FMemo->GetTextStr(); }
    void SetText(const std::u16string& text) { FMemo->SetTextStr(text); }
    bool HasMemoText() const override { return true; }
    std::u16string GetMemoText() const override { return GetText(); }
    void SetMemoText(const std::u16string& text) override { SetText(text); }
    bool OmitsWidthInDiff() const override { return FAutoWidth; }

    // The value last read from the field or worked out of an expression.
    const TVariant& GetCurrentValue() const { return FCurrentValue; }
    const std::u16string& GetPartText() const { return FPartText; }
    const TVariant& GetLastPrintedText() const { return FLastPrintedText; }
    // Set by the prepared pages before the object is drawn.
    int GetMacroTotalPages() const { return FMacroTotalPages; }
    void SetMacroTotalPages(int value) { FMacroTotalPages = value; }
    int GetMacroCopyNo() const { return FMacroCopyNo; }
    void SetMacroCopyNo(int value) { FMacroCopyNo = value; }
    Extended GetPrinterScale() const { return FPrinterScale; }
    void SetPrinterScale(Extended value) { FPrinterScale = value; }
    // The text area BeginDraw worked out last.
    const TRect& GetTextRect() const { return FTextRect; }

    std::string GetDescription() const override;
    void BeforePrint() override;
    void AfterPrint() override;
    // Data field, or every expression expanded; then the object's value for
    // the report, the highlight, the repeat check and the flow to FlowTo.
    void GetData() override;
    // The text in UTF-8, with the first "[TOTALPAGES]" (any case) made the
    // page count when expressions are allowed.
    std::string GetComponentText() const override;
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    // The view's rectangle, then the text area inside the frame and gaps.
    void BeginDraw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    std::string Diff(const TvezComponent* other) override;

    // Whole pixels the text needs with its gaps and frame.
    Extended CalcHeight() override;
    virtual Extended CalcWidth();
    // Starts splitting: all of the text is still to print.
    void InitPart() override;
    // Keeps what fits the object's height as its text and what does not as
    // PartText; the height left free, or Height when none is.
    Extended DrawPart() override;

    // The text of one bracketed expression: its value, formatted by what
    // follows " #" in it.
    std::u16string CalcAndFormat(const std::u16string& expression);
    // value as text by format (DisplayFormat when none); a format the value
    // does not fit gives the value as plain text.
    std::u16string FormatData(const TVariant& value, const TvezFormat* format = nullptr) const;
    // Forgets the text printed last, so a repeat prints again.
    void ResetSuppress() { FLastPrintedText = Null(); }
    // The text laid out as for drawing at scale 1: with the line breaks
    // wrapping made when wrapped, else without its tags.
    std::u16string WrapText(bool wrapped);
    // What the gaps, the frame and the shadow add to the text's size.
    Extended AdjustCalcHeight() const;
    Extended AdjustCalcWidth() const;

    // Puts the page count and the copy's name in place of their macros
    // (drawing does it; an export does it before handing the object on).
    void ExtractMacros();

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // The layout of the object's report, or the shared one.
    TvezDrawText& DrawTextEngine() const;

private:
    // Font, options and gaps of the layout; the fill of a highlight.
    void SetLayoutLook(TvezDrawText& engine);
    // Everything the layout needs for drawing at this scale (scale 1 when
    // splitting); an object of free width takes its text's width first.
    void SetDrawParams(TvezDrawText& engine, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY);
    // Twice the gap, the framed sides' halves (first side less half a
    // pixel) and the shadow, along one direction.
    Extended FrameAndGaps(Extended gap, unsigned first, unsigned second) const;
    TRect TextRectAt(Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) const;
    void ExpandExpressions();
    void DrawUnderlines(TvezDrawText& engine);
    bool IsZero(const TVariant& value) const;

    bool FAllowExpressions { true };
    bool FAllowHTMLTags { false };
    bool FAutoWidth { false };
    Extended FCharSpacing { 0 };
    bool FClipped { true };
    std::unique_ptr<TvezFormat> FDisplayFormat;
    std::string FExpressionDelimiters { "[,]" };
    TvezCustomMemoView* FFlowTo { nullptr };
    bool FFirstParaBreak { false };
    Extended FGapX { 2 };
    Extended FGapY { 1 };
    TvezHAlign FHAlign { haLeft };
    bool FHideZeros { false };
    std::unique_ptr<TvezHighlight> FHighlight;
    bool FLastParaBreak { false };
    Extended FLineSpacing { 2 };
    std::unique_ptr<TWideStrings> FMemo;
    Extended FParagraphGap { 0 };
    std::u16string FPartText;
    int FRotation { 0 };
    bool FRTLReading { false };
    std::string FStyle;
    bool FSuppressRepeated { false };
    std::u16string FSavedText;
    bool FUnderlines { false };
    TvezVAlign FVAlign { vaTop };
    TVariant FCurrentValue;
    bool FWordBreak { false };
    bool FWordWrap { true };
    bool FWysiwyg { true };
    TVariant FLastPrintedText { Null() };
    int FMacroTotalPages { 0 };
    int FMacroCopyNo { 0 };
    TRect FTextRect;
    Extended FPrinterScale { 1 };
};

// The ordinary text object.
class TvezMemoView : public TvezCustomMemoView {
public:
    explicit TvezMemoView(TComponent* AOwner);
};

// The text object for page numbers, dates and totals: fewer properties.
class TvezSysMemoView : public TvezCustomMemoView {
public:
    explicit TvezSysMemoView(TComponent* AOwner);
    std::string GetDescription() const override;
};

// Publishes the text objects' properties and enters their classes by name;
// once, before the first is made.
void vezRegisterMemoClasses();
// Publishes for owner, a kind of text object, the text object's properties
// of those names in that order (DataSet brings DataSetName along); a name
// that is no such property is a logic_error.
void vezPublishMemoProperties(const TClassRef& owner, std::initializer_list<std::string_view> names);
