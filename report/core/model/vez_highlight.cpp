/*
 * Sets the starting look of a highlight and copies highlights and formats from objects of the same
 * type, leaving the target untouched for any other source.
 */
#include "report/core/model/vez_highlight.h"

#include "report/core/model/vez_component.h"

TvezHighlight::TvezHighlight()
    : FColor(clTransparent)
    , FFont(std::make_unique<TFont>())
{
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(clRed);
    FFont->SetCharset(vezCharset);
}

TvezHighlight::~TvezHighlight() = default;

void TvezHighlight::Assign(const TPersistent* source)
{
    auto* highlight = dynamic_cast<const TvezHighlight*>(source);
    if (!highlight || highlight == this)
        return;
    // The font's contents are copied, not the pointer, so each highlight keeps its own TFont and
    // references from GetFont stay valid.
    FFont->Assign(*highlight->FFont);
    FColor = highlight->FColor;
    FCondition = highlight->FCondition;
}

void TvezFormat::Assign(const TPersistent* source)
{
    auto* format = dynamic_cast<const TvezFormat*>(source);
    if (!format || format == this)
        return;
    FDecimalSeparator = format->FDecimalSeparator;
    FFormatStr = format->FFormatStr;
    FKind = format->FKind;
}
