/*
 * Turns tagged text into plain text plus one record per remaining character, holding its style and
 * its place in the source. SetDefaults starts a text, ExpandHTMLTags appends records to the last
 * line, and Wrap or SplitAt cut that last line where the text is broken; FillCharSpacingArray then
 * reads a line's records to measure it. The current style and source position run on from one
 * expanded text to the next until SetDefaults resets them, so texts have to be expanded in reading
 * order.
 */
#include "report/core/text/vez_html_tags.h"

#include "platform/core/exception.h"
#include "platform/gdi/canvas.h"

#include <cmath>
#include <string>

namespace {

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Whether text continues at `at` with word (upper-case ASCII), compared
// without regard to case.
bool ContinuesWith(const std::u16string& text, size_t at, std::string_view word)
{
    // at must not exceed text.size(), or the unsigned subtraction wraps round. Once this test is
    // passed, text[at + i] stays in range.
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (UpperAscii(text[at + i]) != static_cast<char16_t>(word[i]))
            return false;
    return true;
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// "#RRGGBB" digits to a colour: the number with its red and blue bytes
// exchanged. Up to eight digits, as a 32-bit number holds.
TColor HexColor(std::u16string_view digits)
{
    uint32_t value = 0;
    bool valid = !digits.empty() && digits.size() <= 8;
    for (char16_t c : digits) {
        int digit = HexDigit(c);
        if (digit < 0)
            valid = false;
        else
            value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (!valid)
        throw EConvertError("'$" + Narrow(digits) + "' is not a valid integer value");
    // Green and the top byte stay while the outer two trade places: the digits FF8000 are read as
    // 0x00FF8000 and come out as 0x000080FF.
    uint32_t swapped = (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
    return static_cast<TColor>(swapped);
}

// A base of 10 gives 7 (6.67 rounded) and 12 gives 8.
int ReducedSize(int base) { return static_cast<int>(std::nearbyint(base / 1.5)); }

}

// The reference holds only until the next record is added to this line, since a growing vector
// moves its items.
TvezHTMLTag& TvezHTMLTags::Add() { return FItems.emplace_back(); }

void TvezHTMLTagsList::SetDefaults(TColor color, int size, TFontStyles style)
{
    FBaseColor = FColor = color;
    FBaseSize = FSize = size;
    FBaseStyle = FStyle = style;
    FShift = 0;
    FSourcePos = 1;
    Clear();
}

void TvezHTMLTagsList::Clear()
{
    // Only the storage of ordinary lines is kept, and only so much of it.
    constexpr size_t MaxSpare = 256;
    constexpr size_t MaxSpareRecords = 4096;
    for (TvezHTMLTags& line : FLines)
        if (FSpare.size() < MaxSpare && line.FItems.capacity() <= MaxSpareRecords) {
            // Clearing keeps the capacity, so a spare is empty yet ready to be filled. Lines that
            // fail the test above are freed with FLines below.
            line.FItems.clear();
            FSpare.push_back(std::move(line.FItems));
        }
    FLines.clear();
}

TvezHTMLTags& TvezHTMLTagsList::AppendLine()
{
    TvezHTMLTags& line = FLines.emplace_back();
    if (!FSpare.empty()) {
        line.FItems = std::move(FSpare.back());
        FSpare.pop_back();
    }
    return line;
}

void TvezHTMLTagsList::NewLine()
{
    if (!FLines.empty())
        AppendLine();
}

TvezHTMLTag& TvezHTMLTagsList::Add()
{
    if (FLines.empty())
        AppendLine();
    return FLines.back().Add();
}

// Counts on the newest record standing at the end of the last line. If it is alone there, the
// record before it is the last one of the line above; an empty line above ends the search with
// null.
const TvezHTMLTag* TvezHTMLTagsList::GetPrevTag() const
{
    if (FLines.empty())
        return nullptr;
    const auto& last = FLines.back().FItems;
    if (last.size() >= 2)
        return &last[last.size() - 2];
    if (FLines.size() >= 2 && !FLines[FLines.size() - 2].FItems.empty())
        return &FLines[FLines.size() - 2].FItems.back();
    return nullptr;
}

size_t TvezHTMLTagsList::ApplyTag(const std::u16string& text, size_t at)
{
    struct TSimpleTag {
        std::string_view Text;
        TFontStyles Add;
        TFontStyles Remove;
    };
    static constexpr TSimpleTag StyleTags[] = {
        { "<B>", fsBold, 0 }, { "<I>", fsItalic, 0 }, { "<U>", fsUnderline, 0 },
        { "</B>", 0, fsBold }, { "</I>", 0, fsItalic }, { "</U>", 0, fsUnderline },
        { "<STRIKE>", fsStrikeOut, 0 }, { "</STRIKE>", 0, fsStrikeOut },
    };
    // The patterns include the closing bracket, so the bold tag cannot match the start of a longer
    // tag and the order of the table does not matter.
    for (const TSimpleTag& tag : StyleTags)
        if (ContinuesWith(text, at, tag.Text)) {
            FStyle = (FStyle | tag.Add) & ~tag.Remove;
            return tag.Text.size();
        }
    if (ContinuesWith(text, at, "<SUB>") || ContinuesWith(text, at, "<SUP>")) {
        // The size comes from the base and not from the current size, so a second sub- or
        // superscript tag does not shrink the text again.
        FSize = ReducedSize(FBaseSize);
        // The fourth character tells the two apart, B or P. A superscript gets no shift and
        // differs from plain text by its size.
        FShift = UpperAscii(text[at + 3]) == u'B' ? 1 : 0;
        return 5;
    }
    if (ContinuesWith(text, at, "</SUB>") || ContinuesWith(text, at, "</SUP>")) {
        FSize = FBaseSize;
        FShift = 0;
        return 6;
    }
    if (ContinuesWith(text, at, "</FONT>")) {
        // The colour returns to the base, not to the one in force before the opening tag, as no
        // stack of colours is kept.
        FColor = FBaseColor;
        return 7;
    }
    if (!ContinuesWith(text, at, "<FONT COLOR"))
        return 0;
    size_t close = text.find(u'>', at);
    size_t equals = text.find(u'=', at);
    if (close == std::u16string::npos || equals == std::u16string::npos || equals > close)
        return 0;
    // Blanks after the equals sign are skipped. With no value the search stops at the closing
    // bracket itself, and the tag stays in the text.
    size_t start = text.find_first_not_of(u' ', equals + 1);
    if (start >= close)
        return 0;
    std::u16string_view value(text.data() + start, close - start);
    TColor color = 0;
    // A quoted number needs both quotes, the # and at least one digit. In a value of nine
    // characters such as "#FF0000" the six from index 2 are the digits. Anything else is looked up
    // as a colour name with cl in front, red as clred.
    if (value.size() > 3 && value[0] == u'"' && value[1] == u'#' && value.back() == u'"')
        color = HexColor(value.substr(2, value.size() - 3));
    else if (!IdentToColor("cl" + Narrow(value), color))
        return 0;
    FColor = color;
    return close + 1 - at;
}

TvezHTMLTag& TvezHTMLTagsList::AddCurrent()
{
    TvezHTMLTag& tag = Add();
    tag.TextPos = FSourcePos;
    tag.FontSize = FSize;
    tag.FontStyle = FStyle;
    tag.FontColor = FColor;
    tag.ShiftDown = FShift;
    tag.Reduced = FSize != FBaseSize;
    return tag;
}

void TvezHTMLTagsList::ExpandHTMLTags(std::u16string& text)
{
    if (text.empty())
        return;
    size_t i = 0;
    // i stays put after a tag is erased, because the next tag or character has moved to the same
    // index; only the source position advances. With a three-character tag between a and c, a is
    // recorded at position 1 and c at position 5.
    while (i < text.size()) {
        if (FEnabled && text[i] == u'<') {
            size_t length = ApplyTag(text, i);
            if (length > 0) {
                text.erase(i, length);
                FSourcePos += static_cast<int>(length);
                continue;
            }
        }
        // The record has to be added before GetPrevTag is called, which steps back from the newest
        // one.
        TvezHTMLTag& tag = AddCurrent();
        if (!FEnabled)
            tag.NoChange = true;
        else if (const TvezHTMLTag* prev = GetPrevTag())
            // The shift counts too: a superscript right after a subscript of
            // the same size is a new run, drawn at its own height.
            tag.NoChange = prev->FontStyle == FStyle && prev->FontColor == FColor && prev->FontSize == FSize
                && prev->ShiftDown == FShift;
        else
            tag.NoChange = FBaseStyle == FStyle && FBaseColor == FColor && FBaseSize == FSize && FShift == 0;
        ++FSourcePos;
        ++i;
    }
    if (text.empty()) {
        // The blank put in below needs a record to keep records and characters in step. Its
        // position is the one just after the removed tags.
        AddCurrent().NoChange = true;
        text.assign(1, u' ');
    }
}

void TvezHTMLTagsList::Wrap(int count, bool hyphen)
{
    // A count of 0 is refused here, unlike in SplitAt, because the code below copies the kept
    // part's last record.
    if (FLines.empty() || count <= 0 || FLines.back().Count() <= count)
        return;
    SplitAt(count);
    std::vector<TvezHTMLTag>& kept = FLines[FLines.size() - 2].FItems;
    std::vector<TvezHTMLTag>& moved = FLines.back().FItems;
    if (hyphen)
        kept.push_back(kept.back());
    else if (moved.front().NoChange)
        moved.front() = kept.back();
}

void TvezHTMLTagsList::SplitAt(int count)
{
    if (FLines.empty() || count < 0 || FLines.back().Count() <= count)
        return;
    // The new line comes first, as growing FLines may move the lines and leave earlier references
    // dangling.
    AppendLine();
    std::vector<TvezHTMLTag>& from = FLines[FLines.size() - 2].FItems;
    FLines.back().FItems.assign(from.begin() + count, from.end());
    from.resize(static_cast<size_t>(count));
}

int64_t TvezHTMLTagsList::FillCharSpacingArray(std::vector<int64_t>& widths, std::u16string_view text,
    bool cumulative, int64_t spacing, int lineIndex, TCanvas& canvas)
{
    const size_t n = text.size();
    widths.assign(n, 0);
    // An index outside the lines gives no records: the text is then measured as one run in the
    // style the canvas already has.
    const std::vector<TvezHTMLTag>* records
        = lineIndex >= 0 && lineIndex < Count() ? &FLines[static_cast<size_t>(lineIndex)].FItems : nullptr;
    auto record = [&](size_t i) -> const TvezHTMLTag* {
        return records && i < records->size() ? &(*records)[i] : nullptr;
    };
    // A line may be measured out of order: its first style is set whatever
    // the line before left on the canvas.
    if (const TvezHTMLTag* first = record(0))
        canvas.GetFont().SetStyle(first->FontStyle);
    int64_t total = 0;
    size_t start = 0;
    while (start < n) {
        size_t end = start + 1;
        // A run goes on until a record that changes something; characters beyond the last record
        // join the run before them.
        while (end < n && !(record(end) && !record(end)->NoChange))
            ++end;
        if (start > 0)
            if (const TvezHTMLTag* tag = record(start))
                canvas.GetFont().SetStyle(tag->FontStyle);
        // Advances are the face's own, unkerned: a run measured alone gives
        // what the whole line measured in its style would.
        canvas.PartialTextExtents(text.substr(start, end - start), FExtents);
        for (size_t i = start; i < end; ++i) {
            size_t k = i - start;
            // The extents are running totals within the run, so an advance is the difference of
            // two neighbours.
            int64_t advance = int64_t { FExtents[k] } - (k > 0 ? FExtents[k - 1] : 0) + spacing;
            if (const TvezHTMLTag* tag = record(i); tag && tag->Reduced)
                advance = static_cast<int64_t>(std::nearbyint(static_cast<double>(advance) / 1.5));
            total += advance;
            widths[i] = cumulative && i > 0 ? widths[i - 1] + advance : advance;
        }
        start = end;
    }
    return total;
}
