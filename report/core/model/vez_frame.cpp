/*
 * Holds a border as frame-wide values plus four side lines, and writes the differences between two
 * borders as text. The frame-wide setters overwrite the sides, so a side's own value has to be set
 * after the frame's. The rest follows from this: a side's attribute that equals its frame's need
 * not be stored, and Diff lists the frame's entries before those of the sides.
 */
#include "report/core/model/vez_frame.h"

#include "report/core/model/vez_component.h"
#include "report/core/model/vez_serializer.h"

TvezFrameLine::TvezFrameLine(TvezFrame* frame)
    : FFrame(frame)
{
}

// A line without a frame has nothing to be compared with, so its attributes count as stored
// whatever their value.
bool TvezFrameLine::IsColorStored() const { return !FFrame || FColor != FFrame->GetColor(); }

bool TvezFrameLine::IsStyleStored() const { return !FFrame || FStyle != FFrame->GetStyle(); }

// Widths are compared exactly: a line's own width survives a save however
// close it is to its frame's.
bool TvezFrameLine::IsWidthStored() const { return !FFrame || FWidth != FFrame->GetWidth(); }

// FFrame stays as it is, so the copied values are from then on compared with this line's own
// frame, not the source's.
void TvezFrameLine::Assign(const TPersistent* source)
{
    auto* line = dynamic_cast<const TvezFrameLine*>(source);
    if (!line)
        return;
    FColor = line->FColor;
    FStyle = line->FStyle;
    FWidth = line->FWidth;
}

TvezFrame::TvezFrame()
    : FLeftLine(std::make_unique<TvezFrameLine>(this))
    , FTopLine(std::make_unique<TvezFrameLine>(this))
    , FRightLine(std::make_unique<TvezFrameLine>(this))
    , FBottomLine(std::make_unique<TvezFrameLine>(this))
{
}

TvezFrame::~TvezFrame() = default;

// Colours given to single sides earlier are lost here, even when value equals the present frame
// colour, as there is no early return.
void TvezFrame::SetColor(TColor value)
{
    FColor = value;
    for (TvezFrameLine* line : { FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get() })
        line->SetColor(value);
}

void TvezFrame::SetStyle(TvezFrameStyle value)
{
    FStyle = value;
    for (TvezFrameLine* line : { FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get() })
        line->SetStyle(value);
}

void TvezFrame::SetWidth(Extended value)
{
    FWidth = value;
    for (TvezFrameLine* line : { FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get() })
        line->SetWidth(value);
}

void TvezFrame::Assign(const TPersistent* source)
{
    auto* frame = dynamic_cast<const TvezFrame*>(source);
    if (!frame || frame == this)
        return;
    // Copied field by field rather than through the setters, which would first level the sides.
    // Each line then takes its counterpart's values and keeps pointing at this frame.
    FColor = frame->FColor;
    FDropShadow = frame->FDropShadow;
    FShadowWidth = frame->FShadowWidth;
    FShadowColor = frame->FShadowColor;
    FStyle = frame->FStyle;
    FTyp = frame->FTyp;
    FWidth = frame->FWidth;
    FLeftLine->Assign(frame->FLeftLine.get());
    FTopLine->Assign(frame->FTopLine.get());
    FRightLine->Assign(frame->FRightLine.get());
    FBottomLine->Assign(frame->FBottomLine.get());
}

namespace {

void Entry(std::string& delta, const std::string& key, const std::string& value)
{
    vezDiffEntry(delta, "Frame." + key, value);
}

std::string Ordinal(TvezFrameStyle style) { return std::to_string(static_cast<int>(style)); }

}

std::string TvezFrame::Diff(const TvezFrame& other) const
{
    std::string delta;
    // Kept for the loop below, where they decide what each side is compared with.
    const bool color = FColor != other.FColor;
    const bool style = FStyle != other.FStyle;
    const bool width = vezDiffers(FWidth, other.FWidth);
    if (color)
        Entry(delta, "Color", std::to_string(FColor));
    if (FDropShadow != other.FDropShadow)
        Entry(delta, "DropShadow", FDropShadow ? "1" : "0");
    if (FShadowColor != other.FShadowColor)
        Entry(delta, "ShadowColor", std::to_string(FShadowColor));
    if (vezDiffers(FShadowWidth, other.FShadowWidth))
        Entry(delta, "ShadowWidth", vezTemplateFloat(FShadowWidth));
    if (style)
        Entry(delta, "Style", Ordinal(FStyle));
    if (FTyp != other.FTyp)
        Entry(delta, "Typ", std::to_string(FTyp));
    if (width)
        Entry(delta, "Width", vezTemplateFloat(FWidth));
    // A side's attribute is written against the frame's own value when the
    // frame's changed (the reader sets the frame first, which sets every
    // side), else against the twin's side.
    const std::pair<const char*, std::pair<const TvezFrameLine*, const TvezFrameLine*>> lines[] = {
        { "LeftLine", { FLeftLine.get(), other.FLeftLine.get() } },
        { "TopLine", { FTopLine.get(), other.FTopLine.get() } },
        { "RightLine", { FRightLine.get(), other.FRightLine.get() } },
        { "BottomLine", { FBottomLine.get(), other.FBottomLine.get() } },
    };
    // Say the frame's width went from 1 to 2 and the left side is still 1. LeftLine.Width is
    // written although the twin's side is 1 too, because reading Frame.Width sets that side to 2.
    // Had the frame's width not changed, the same side would give no entry.
    for (const auto& [name, pair] : lines) {
        const TvezFrameLine& mine = *pair.first;
        const TvezFrameLine& twin = *pair.second;
        const std::string key = std::string(name) + ".";
        if (color ? mine.GetColor() != FColor : mine.GetColor() != twin.GetColor())
            Entry(delta, key + "Color", std::to_string(mine.GetColor()));
        if (style ? mine.GetStyle() != FStyle : mine.GetStyle() != twin.GetStyle())
            Entry(delta, key + "Style", Ordinal(mine.GetStyle()));
        if (width ? vezDiffers(mine.GetWidth(), FWidth) : vezDiffers(mine.GetWidth(), twin.GetWidth()))
            Entry(delta, key + "Width", vezTemplateFloat(mine.GetWidth()));
    }
    return delta;
}
