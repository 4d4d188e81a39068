/*
 * Keeps the pages, memos, lines and printer commands of a character printer on a grid of cells
 * vez1CharX wide and vez1CharY high. The overridden setters snap the value they are given and hand
 * the result to the base class, so stored positions are already on the grid. Style flags travel
 * from page to object: the page's SetFontStyle calls SetParentFont(true) again on each object that
 * follows it, and memos and lines then read the page's flags. Each constructor registers the
 * classes first, and Diff adds an object's own fields to the base class's delta.
 */
#include "report/core/model/vez_dmp.h"

#include "platform/core/hex.h"
#include "platform/core/float_text.h"
#include "platform/gdi/graphics_objects.h"
#include "report/core/text/engine_resources.h"
#include "report/core/xml/xml_text.h"

#include <cmath>

namespace {

// Whole cells of the grid, halves to the even neighbour, or cut toward zero.
Extended RoundTo(Extended value, Extended cell) { return std::nearbyint(value / cell) * cell; }
// With a cell of 10, 27 gives 20 here and 30 from RoundTo. Negative values move toward zero as
// well, so -27 gives -20.
Extended TruncTo(Extended value, Extended cell) { return std::trunc(value / cell) * cell; }

// Paper millimetres cut (or rounded) to whole cells.
Extended PaperTo(Extended millimetres, Extended cell, bool cut)
{
    // The cell is measured in pixels, so the millimetres become pixels for the snapping and are
    // divided back afterwards.
    const Extended pixels = millimetres * vez01cm;
    return (cut ? TruncTo(pixels, cell) : RoundTo(pixels, cell)) / vez01cm;
}

}

// Just three of the nine flags have a counterpart in TFont; the others leave the font as it is.
// The style is replaced as a whole, so a flag missing from styles also clears what the font had
// before: 5 (bits 0 and 2) gives bold and underline without italic.
void vezDMPResetFont(TFont& font, TvezDMPFontStyles styles)
{
    font.SetName("Courier New");
    font.SetSize(12);
    TFontStyles fontStyles = 0;
    if (styles & vezDMPStyle(fsxBold))
        fontStyles |= fsBold;
    if (styles & vezDMPStyle(fsxItalic))
        fontStyles |= fsItalic;
    if (styles & vezDMPStyle(fsxUnderline))
        fontStyles |= fsUnderline;
    font.SetStyle(fontStyles);
}

// Writes the first argument's flags as a decimal number, so bold with underline against none gives
// 5. Bits outside the mask are dropped on both sides and cause no entry by themselves.
std::string vezDMPFontStyleDiff(TvezDMPFontStyles styles, TvezDMPFontStyles other)
{
    std::string delta;
    if ((styles & vezDMPFontStylesMask) != (other & vezDMPFontStylesMask))
        vezDiffEntry(delta, "FontStyle", std::to_string(styles & vezDMPFontStylesMask));
    return delta;
}

TvezDMPPage* vezDMPPageOf(const TvezComponent& object) { return dynamic_cast<TvezDMPPage*>(object.GetPage()); }

TvezDMPPage::TvezDMPPage(TComponent* AOwner)
    : TvezReportPage(AOwner)
{
    vezRegisterDMPClasses();
    vezDMPResetFont(GetFont(), FFontStyle);
    // The sheet the report page starts with, already on the grid, so that
    // a new page reads back as it was written.
    RoundPaperToGrid();
}

TvezDMPPage::~TvezDMPPage() = default;

void TvezDMPPage::SetDefaults()
{
    TvezReportPage::SetDefaults();
    SetLeftMargin(vez1CharX / vez01cm);
    SetRightMargin(vez1CharX / vez01cm);
    SetTopMargin(vez1CharY / vez01cm);
    SetBottomMargin(vez1CharY / vez01cm);
    // Cutting instead of rounding means the default sheet does not grow past the size the report
    // page chose.
    StorePaper(GetPaperSize(), PaperTo(GetPaperWidth(), vez1CharX, true), PaperTo(GetPaperHeight(), vez1CharY, true));
}

void TvezDMPPage::RoundPaperToGrid()
{
    // Stores through StorePaper because the overridden SetPaperWidth and SetPaperHeight call this
    // method again and would recurse without end.
    StorePaper(GetPaperSize(), PaperTo(GetPaperWidth(), vez1CharX, false),
               PaperTo(GetPaperHeight(), vez1CharY, false));
}

void TvezDMPPage::SetPaperSize(int value)
{
    TvezReportPage::SetPaperSize(value);
    RoundPaperToGrid();
}

void TvezDMPPage::SetPaperWidth(Extended value)
{
    TvezReportPage::SetPaperWidth(value);
    RoundPaperToGrid();
}

void TvezDMPPage::SetPaperHeight(Extended value)
{
    TvezReportPage::SetPaperHeight(value);
    RoundPaperToGrid();
}

// The new flags must be stored before the loop, since the objects read them back through
// GetFontStyle.
void TvezDMPPage::SetFontStyle(TvezDMPFontStyles value)
{
    FFontStyle = value & vezDMPFontStylesMask;
    vezDMPResetFont(GetFont(), FFontStyle);
    // Setting ParentFont to true again looks idle but is what makes a memo or line fetch the new
    // flags. Objects with a style of their own are passed over.
    for (TvezComponent* object : GetAllObjects())
        if (object->GetParentFont())
            object->SetParentFont(true);
}

TvezDMPMemoView::TvezDMPMemoView(TComponent* AOwner)
    : TvezCustomMemoView(AOwner)
{
    vezRegisterDMPClasses();
    ResetFontOptions();
}

TvezDMPMemoView::~TvezDMPMemoView() = default;

void TvezDMPMemoView::ResetFontOptions()
{
    vezDMPResetFont(GetFont(), FFontStyle);
    SetCharSpacing(0);
    SetLineSpacing(1);
    SetGapX(0);
    SetGapY(0);
}

// A right-aligned memo is cut, so a positive position does not move further right than asked: with
// a cell of 10, 27 becomes 20 there and 30 otherwise.
void TvezDMPMemoView::SetLeft(Extended value)
{
    TvezCustomMemoView::SetLeft(GetAlign() == TvezAlign::baRight ? TruncTo(value, vez1CharX)
                                                                  : RoundTo(value, vez1CharX));
}

void TvezDMPMemoView::SetTop(Extended value) { TvezCustomMemoView::SetTop(RoundTo(value, vez1CharY)); }

void TvezDMPMemoView::SetWidth(Extended value) { TvezCustomMemoView::SetWidth(RoundTo(value, vez1CharX)); }

void TvezDMPMemoView::SetHeight(Extended value) { TvezCustomMemoView::SetHeight(RoundTo(value, vez1CharY)); }

Extended TvezDMPMemoView::CalcHeight() { return RoundTo(TvezCustomMemoView::CalcHeight(), vez1CharY); }

Extended TvezDMPMemoView::CalcWidth() { return RoundTo(TvezCustomMemoView::CalcWidth(), vez1CharX); }

// The flags are copied only when following is switched on and the object lies on a character page.
// Otherwise the memo keeps its present FFontStyle.
void TvezDMPMemoView::SetParentFont(bool value)
{
    TvezCustomMemoView::SetParentFont(value);
    if (TvezDMPPage* page = vezDMPPageOf(*this); value && page) {
        FFontStyle = page->GetFontStyle();
        ResetFontOptions();
    }
}

// A style set directly ends the following of the page's font; otherwise the page's next
// SetFontStyle would overwrite it.
void TvezDMPMemoView::SetFontStyle(TvezDMPFontStyles value)
{
    FFontStyle = value & vezDMPFontStylesMask;
    TvezCustomMemoView::SetParentFont(false);
    ResetFontOptions();
}

void TvezDMPMemoView::DrawFrame()
{
    // With cells 10 wide, a memo at 20 with width 30 gets a frame from 15 to 55. The casts keep
    // the halving of vez1CharY a floating-point division, so half a pixel is not lost.
    const Extended left = GetAbsLeft() - vez1CharX / 2;
    const Extended top = GetAbsTop() - static_cast<Extended>(vez1CharY) / 2;
    const Extended right = GetAbsLeft() + GetWidth() + vez1CharX / 2;
    const Extended bottom = GetAbsTop() + GetHeight() + static_cast<Extended>(vez1CharY) / 2;
    const Extended x = GetOffsetX();
    const Extended y = GetOffsetY();
    // Each edge is scaled and offset before it is rounded to the device, so frames that share an
    // edge position round to the same pixel.
    DrawFrameAround(Rect(vezDeviceRound(x + GetScaleX() * left), vezDeviceRound(y + GetScaleY() * top),
                         vezDeviceRound(x + GetScaleX() * right), vezDeviceRound(y + GetScaleY() * bottom)));
}

std::string TvezDMPMemoView::Diff(const TvezComponent* other)
{
    std::string delta = TvezCustomMemoView::Diff(other);
    if (auto* memo = dynamic_cast<const TvezDMPMemoView*>(other))
        delta += vezDMPFontStyleDiff(FFontStyle, memo->FFontStyle);
    return delta;
}

std::string TvezDMPMemoView::GetDescription() const { return vezResources().Get("obDMPText"); }

TvezDMPLineView::TvezDMPLineView(TComponent* AOwner)
    : TvezCustomLineView(AOwner)
{
    vezRegisterDMPClasses();
}

TvezDMPLineView::~TvezDMPLineView() = default;

// Each branch ends on the centre of a cell. With a cell of 10, -27 becomes -20 - 5 = -25, 23
// becomes 20 + 5 = 25, and a right-aligned 23 becomes 20 - 5 = 15.
void TvezDMPLineView::SetLeft(Extended value)
{
    Extended snapped;
    if (value < 0)
        snapped = TruncTo(value, vez1CharX) - vez1CharX / 2;
    else if (GetAlign() == TvezAlign::baRight)
        snapped = RoundTo(value, vez1CharX) - vez1CharX / 2;
    else
        snapped = TruncTo(value, vez1CharX) + vez1CharX / 2;
    TvezCustomLineView::SetLeft(snapped);
}

void TvezDMPLineView::SetTop(Extended value)
{
    TvezCustomLineView::SetTop(TruncTo(value, vez1CharY) + static_cast<Extended>(vez1CharY) / 2);
}

// A line aligned to the full width is cut, so that snapping does not make it longer than the width
// it was given.
void TvezDMPLineView::SetWidth(Extended value)
{
    TvezCustomLineView::SetWidth(GetAlign() == TvezAlign::baWidth ? TruncTo(value, vez1CharX)
                                                                   : RoundTo(value, vez1CharX));
}

// A line has no text font to rebuild, so unlike the memo it takes over just the flags.
void TvezDMPLineView::SetParentFont(bool value)
{
    TvezCustomLineView::SetParentFont(value);
    if (TvezDMPPage* page = vezDMPPageOf(*this); value && page)
        FFontStyle = page->GetFontStyle();
}

void TvezDMPLineView::SetFontStyle(TvezDMPFontStyles value)
{
    FFontStyle = value & vezDMPFontStylesMask;
    TvezCustomLineView::SetParentFont(false);
}

std::string TvezDMPLineView::Diff(const TvezComponent* other)
{
    std::string delta = TvezCustomLineView::Diff(other);
    if (auto* line = dynamic_cast<const TvezDMPLineView*>(other))
        delta += vezDMPFontStyleDiff(FFontStyle, line->FFontStyle);
    return delta;
}

std::string TvezDMPLineView::GetDescription() const { return vezResources().Get("obDMPLine"); }

TvezDMPCommand::TvezDMPCommand(TComponent* AOwner)
    : TvezView(AOwner)
{
    vezRegisterDMPClasses();
}

TvezDMPCommand::~TvezDMPCommand() = default;

void TvezDMPCommand::SetLeft(Extended value) { TvezView::SetLeft(RoundTo(value, vez1CharX)); }

void TvezDMPCommand::SetTop(Extended value) { TvezView::SetTop(RoundTo(value, vez1CharY)); }

// The first character decides the notation: "#" means decimal codes, anything else hexadecimal
// pairs. An empty command gives no bytes.
std::string TvezDMPCommand::ToChr() const
{
    std::string bytes;
    auto add = [&](int code, const std::string& text) {
        // The range check serves both notations; the text is passed along so that the error can
        // name the code at fault.
        if (code < 0 || code > 0xFF)
            throw EConvertError("'" + text + "' of the printer command is not a byte");
        bytes += static_cast<char>(code);
    };
    if (!FCommand.empty() && FCommand.front() == '#') {
        // "#27#64": each code introduced by "#".
        size_t at = 1;
        // For "#27#64" the first round takes "27" from position 1 and goes on at 4, the second
        // takes "64" and sets the position past the end. The comparison includes the size so that
        // an empty code after a final "#" still reaches StrToInt.
        while (at <= FCommand.size()) {
            size_t next = FCommand.find('#', at);
            if (next == std::string::npos)
                next = FCommand.size();
            const std::string code = FCommand.substr(at, next - at);
            add(StrToInt(code), code);
            at = next + 1;
        }
        return bytes;
    }
    for (size_t at = 0; at + 1 < FCommand.size(); at += 2) {
        const int high = HexDigitValue(FCommand[at]);
        const int low = HexDigitValue(FCommand[at + 1]);
        // A character that is no hexadecimal digit turns the pair into -1, which add rejects. "1B"
        // gives 1 * 16 + 11 = 27.
        add(high < 0 || low < 0 ? -1 : high * 16 + low, FCommand.substr(at, 2));
    }
    return bytes;
}

std::string TvezDMPCommand::Diff(const TvezComponent* other)
{
    std::string delta = TvezView::Diff(other);
    auto* command = dynamic_cast<const TvezDMPCommand*>(other);
    // The command is escaped for XML since it is free text. Against an object of another class the
    // cast gives null and no entry is added.
    if (command && command->FCommand != FCommand)
        vezDiffEntry(delta, "Command", vezStrToXML(FCommand));
    return delta;
}

std::string TvezDMPCommand::GetDescription() const { return vezResources().Get("obDMPCmd"); }
