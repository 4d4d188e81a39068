#pragma once

#include "platform/core/component.h"
#include "platform/gdi/graphics_objects.h"

#include <memory>
#include <string>

enum class TvezFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };

// A text object's conditional look: while Condition holds, the text is
// drawn in Font over Color.
class TvezHighlight final : public TPersistent {
public:
    TvezHighlight();
    ~TvezHighlight() override;
    TvezHighlight(const TvezHighlight&) = delete;
    TvezHighlight& operator=(const TvezHighlight&) = delete;

    bool GetActive() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    const std::string& GetCondition() const { return FCondition; }
    void SetCondition(std::string value) { FCondition = std::move(value); }
    TFont& GetFont() const { return *FFont; }
    // Copies into the highlight's own font.
    void SetFont(const TFont& font) { FFont->Assign(font); }

    // Copies Font, Color and Condition of another highlight, not Active;
    // anything else is ignored.
    void Assign(const TPersistent* source) override;

private:
    bool FActive { false };
    TColor FColor;
    std::string FCondition;
    std::unique_ptr<TFont> FFont;
};

// How a text object turns its values into text.
class TvezFormat final : public TPersistent {
public:
    // Empty: the value's own decimal separator stays.
    const std::string& GetDecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(std::string value) { FDecimalSeparator = std::move(value); }
    const std::string& GetFormatStr() const { return FFormatStr; }
    void SetFormatStr(std::string value) { FFormatStr = std::move(value); }
    TvezFormatKind GetKind() const { return FKind; }
    void SetKind(TvezFormatKind value) { FKind = value; }

    // Copies all three from another format; anything else is ignored.
    void Assign(const TPersistent* source) override;

private:
    std::string FDecimalSeparator;
    std::string FFormatStr;
    TvezFormatKind FKind { TvezFormatKind::fkText };
};
