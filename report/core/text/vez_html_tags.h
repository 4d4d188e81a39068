#pragma once

#include "platform/gdi/graphics.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCanvas;

// How one character of a text object is drawn, and where it stood in the
// text as typed (tags and line ends counted).
struct TvezHTMLTag {
    // 1-based position in the tagged source text.
    int TextPos { 0 };
    // In points.
    int FontSize { 0 };
    // 1 for a subscript: drawn lower by ShiftDown × FontSize, scaled.
    int ShiftDown { 0 };
    TFontStyles FontStyle { 0 };
    TColor FontColor { 0 };
    // Drawn exactly like the character before it, so no new run starts here.
    bool NoChange { false };
    // Smaller than the base size (sub- or superscript): the measured advance
    // counts two thirds.
    bool Reduced { false };

    void Assign(const TvezHTMLTag& other) { *this = other; }
};

// The records of one laid-out line.
class TvezHTMLTags final {
public:
    TvezHTMLTag& Add();
    TvezHTMLTag& GetItems(int index) { return FItems[static_cast<size_t>(index)]; }
    const TvezHTMLTag& GetItems(int index) const { return FItems[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    friend class TvezHTMLTagsList;
    std::vector<TvezHTMLTag> FItems;
};

// The simple tags of a text object: <b> <i> <u> <strike> <sub> <sup> and
// <font color=...>, each with its closing form, matched without regard to
// case. They do not nest or pair: each sets or clears its attribute of the
// current style. Every other "<" is an ordinary character. The list keeps a
// line of records per laid-out line, in step as lines are wrapped.
class TvezHTMLTagsList final {
public:
    // Tags are read only while enabled (the default); otherwise every
    // character gets the base style.
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }

    // The base style; the current style becomes it, the source position 1,
    // and all lines are freed.
    void SetDefaults(TColor color, int size, TFontStyles style);
    // Starts a new line once a first one exists (the first Add makes it).
    void NewLine();
    TvezHTMLTag& Add();
    // The record before the last one added, on this line or the one
    // before; null when there is none.
    const TvezHTMLTag* GetPrevTag() const;
    // Removes the tags from text and records one entry per character left.
    // A text that held only tags becomes a single blank with one record.
    // A font tag's "#" value that is no hexadecimal number raises
    // EConvertError.
    void ExpandHTMLTags(std::u16string& text);
    // Splits the last line after count records. With hyphen the kept part
    // gets one more record, styled as its last, for the hyphen the wrapping
    // adds; without, a new line that starts without a change of style starts
    // in source terms at the kept part's last character (the blank the line
    // was cut at).
    void Wrap(int count, bool hyphen);
    // Splits the last line after count records as they are: a cut inside a
    // word, whose next line starts at its own first character.
    void SplitAt(int count);
    // The advance of every character of text, drawn with line lineIndex's
    // styles in canvas's font (each style change measured in one go),
    // spacing added to each; a reduced character's advance counts two
    // thirds. cumulative stores running totals instead. Returns the total.
    // The canvas font keeps the last style set.
    int64_t FillCharSpacingArray(std::vector<int64_t>& widths, std::u16string_view text, bool cumulative,
        int64_t spacing, int lineIndex, TCanvas& canvas);

    // The next position in the tagged source text.
    int GetSourcePos() const { return FSourcePos; }
    void SetSourcePos(int position) { FSourcePos = position; }

    int Count() const { return static_cast<int>(FLines.size()); }
    TvezHTMLTags& GetItems(int index) { return FLines[static_cast<size_t>(index)]; }
    const TvezHTMLTags& GetItems(int index) const { return FLines[static_cast<size_t>(index)]; }
    void Clear();

private:
    // The length of the tag at text[at] and its effect on the current
    // style; 0 when no tag starts there.
    size_t ApplyTag(const std::u16string& text, size_t at);
    // A record in the current style at the source position.
    TvezHTMLTag& AddCurrent();
    // An empty line at the end, with the storage of a line freed before.
    TvezHTMLTags& AppendLine();

    bool FEnabled { true };
    int FShift { 0 };
    TColor FColor { clBlack };
    TColor FBaseColor { clBlack };
    int FBaseSize { 0 };
    TFontStyles FBaseStyle { 0 };
    std::vector<TvezHTMLTags> FLines;
    // The storage of freed lines: a layout is set up for every cell of
    // every row, and its records would otherwise be allocated anew each
    // time.
    std::vector<std::vector<TvezHTMLTag>> FSpare;
    int FSourcePos { 1 };
    int FSize { 0 };
    TFontStyles FStyle { 0 };
    std::vector<int> FExtents;
};
