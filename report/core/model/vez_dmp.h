#pragma once

#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_view.h"

#include <cstdint>
#include <string>

// The style flags of a character printer: a set, bit n for element n, kept
// in 16 bits.
enum TvezDMPFontStyle : unsigned {
    fsxBold,
    fsxItalic,
    fsxUnderline,
    fsxSuperScript,
    fsxSubScript,
    fsxCondensed,
    fsxWide,
    fsx12cpi,
    fsx15cpi,
};
using TvezDMPFontStyles = uint16_t;
// The nine flags' bits.
constexpr TvezDMPFontStyles vezDMPFontStylesMask = 0x1FF;

constexpr TvezDMPFontStyles vezDMPStyle(TvezDMPFontStyle style) { return static_cast<TvezDMPFontStyles>(1u << style); }

// The fixed-pitch font a character printer's text is shown in, bold,
// italic and underlined as styles say.
void vezDMPResetFont(TFont& font, TvezDMPFontStyles styles);

// A sheet for a character printer: its size and margins are whole
// characters and lines, its objects keep to the character grid and take
// its FontStyle when they follow the page's font.
class TvezDMPPage final : public TvezReportPage {
public:
    explicit TvezDMPPage(TComponent* AOwner);
    ~TvezDMPPage() override;

    bool GetCharacterGrid() const override { return true; }
    // The report page's defaults, then margins of one character and one
    // line and the paper cut down to whole characters and lines.
    void SetDefaults() override;
    // The report page's behaviour, then the paper rounded to whole
    // characters and lines.
    void SetPaperSize(int value) override;
    void SetPaperWidth(Extended value) override;
    void SetPaperHeight(Extended value) override;

    TvezDMPFontStyles GetFontStyle() const { return FFontStyle; }
    // Every object of the page that follows the page's font takes it.
    void SetFontStyle(TvezDMPFontStyles value);

private:
    void RoundPaperToGrid();

    TvezDMPFontStyles FFontStyle { 0 };
};

// Text in the printer's own fixed-pitch font, its place and size whole
// characters and lines, its look the printer's style flags.
class TvezDMPMemoView final : public TvezCustomMemoView {
public:
    explicit TvezDMPMemoView(TComponent* AOwner);
    ~TvezDMPMemoView() override;

    // Courier New 12 with FontStyle's bold, italic and underline, no
    // spacing and no gaps.
    void ResetFontOptions();
    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    void SetWidth(Extended value) override;
    void SetHeight(Extended value) override;
    // Bounds as given, off the grid.
    using TvezComponent::SetBoundsDirect;
    // The text's size in whole lines and characters.
    Extended CalcHeight() override;
    Extended CalcWidth() override;
    // On a character page, following the page's font takes its FontStyle.
    void SetParentFont(bool value) override;
    TvezDMPFontStyles GetFontStyle() const { return FFontStyle; }
    void SetFontStyle(TvezDMPFontStyles value);
    // The frame runs between character cells: half a cell outside the
    // object on every side.
    void DrawFrame() override;
    std::string Diff(const TvezComponent* other) override;
    std::string GetDescription() const override;

protected:
    // The font is the printer's, whatever is done to it.
    void FontChanged() override { }

private:
    TvezDMPFontStyles FFontStyle { 0 };
};

// A line placed on the centres of character cells.
class TvezDMPLineView final : public TvezCustomLineView {
public:
    explicit TvezDMPLineView(TComponent* AOwner);
    ~TvezDMPLineView() override;

    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    void SetWidth(Extended value) override;
    // On a character page, following the page's font takes its FontStyle.
    void SetParentFont(bool value) override;
    TvezDMPFontStyles GetFontStyle() const { return FFontStyle; }
    void SetFontStyle(TvezDMPFontStyles value);
    std::string Diff(const TvezComponent* other) override;
    std::string GetDescription() const override;

private:
    TvezDMPFontStyles FFontStyle { 0 };
};

// Raw bytes for the printer, kept as text: "#27#64" (decimal codes) or
// "1B40" (hexadecimal pairs).
class TvezDMPCommand final : public TvezView {
public:
    explicit TvezDMPCommand(TComponent* AOwner);
    ~TvezDMPCommand() override;

    void SetLeft(Extended value) override;
    void SetTop(Extended value) override;
    const std::string& GetCommand() const { return FCommand; }
    void SetCommand(std::string value) { FCommand = std::move(value); }
    // The bytes the command stands for; EConvertError naming the code that
    // is no byte. A final unpaired hexadecimal digit is ignored.
    std::string ToChr() const;
    std::string Diff(const TvezComponent* other) override;
    std::string GetDescription() const override;

private:
    std::string FCommand;
};

// The FontStyle delta entry when the styles differ; empty otherwise.
std::string vezDMPFontStyleDiff(TvezDMPFontStyles styles, TvezDMPFontStyles other);
// The character page an object lies on, if it does.
TvezDMPPage* vezDMPPageOf(const TvezComponent& object);

// Publishes the character-printer classes' properties and enters them by
// name; once.
void vezRegisterDMPClasses();
// Lists the three character-printer objects among the objects a designer
// offers (category ctDMP).
void vezRegisterDMPObjects();
