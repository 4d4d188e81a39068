/*
 * Turns a mask string into a list of positions, then fits, checks, edits and extracts text against
 * that list. The constructor does the parsing; the other methods only read its result, so one mask
 * can serve many texts. Text is handled as code points, and index i of an edit text belongs to
 * entry i of FPositions, so callers must keep an edit text at exactly Size() characters. Both
 * filling from a stored value and typing ask Accepted what a position takes, so the two follow the
 * same character and case rules.
 */
#include "platform/gui/edit_mask.h"

#include "platform/core/format_settings.h"

#include <QChar>
#include <QString>

#include <algorithm>

namespace {

// The settings' separator as one character; the fallback when it is empty.
char32_t FirstChar(const std::string& text, char32_t fallback)
{
    std::u32string chars = MaskChars(text);
    return chars.empty() ? fallback : chars.front();
}

bool IsLetter(char32_t ch) { return QChar::isLetter(ch); }
// ASCII digits only, while IsLetter takes letters of any script.
bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

}

std::u32string MaskChars(const std::string& text) { return QString::fromStdString(text).toStdU32String(); }

std::string MaskUtf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }

TEditMask::TEditMask(const std::string& editMask)
{
    std::u32string mask = MaskChars(editMask);
    // The mask part ends at the first ";" that no "\" escapes.
    size_t end = 0;
    while (end < mask.size() && mask[end] != U';')
        end += mask[end] == U'\\' ? 2 : 1;
    // A mask ending in a lone "\" steps past the end: "0\" has 2 characters but leaves end at 3.
    // Unclamped, the loop below would take the string's terminator as a literal.
    end = std::min(end, mask.size());
    if (end < mask.size()) {
        std::u32string fields = mask.substr(end + 1);
        // With "00/00;0;*" fields is "0;*": save becomes "0" and the blank "*". Only the first
        // character of the blank field counts.
        size_t sep = fields.find(U';');
        std::u32string save = fields.substr(0, sep);
        FSaveLiterals = save != U"0";
        if (sep != std::u32string::npos && sep + 1 < fields.size())
            FBlank = fields[sep + 1];
    }
    // Read once, here: a mask already built keeps its separators when the settings change later.
    const char32_t dateSep = FirstChar(FormatSettings().DateSeparator, U'.');
    const char32_t timeSep = FirstChar(FormatSettings().TimeSeparator, U':');
    int caseMode = 0;
    for (size_t i = 0; i < end; ++i) {
        char32_t c = mask[i];
        TMaskPos pos;
        pos.Case = caseMode;
        // A case that continues goes on with the for loop and adds no position; one that breaks
        // reaches push_back.
        switch (c) {
        case U'!': FReverse = true; continue;
        case U'>': caseMode = 1; continue;
        case U'<':
            // Both characters are taken together, or the ">" would be read next on its own and
            // turn capitals on.
            if (i + 1 < end && mask[i + 1] == U'>') {
                ++i;
                caseMode = 0;
            } else {
                caseMode = -1;
            }
            continue;
        case U'\\':
            if (++i >= end)
                continue;
            pos.Literal = mask[i];
            break;
        case U'0': pos.Kind = pkDigit; pos.Required = true; break;
        case U'9': pos.Kind = pkDigit; break;
        case U'#': pos.Kind = pkDigitSign; break;
        case U'L': pos.Kind = pkLetter; pos.Required = true; break;
        case U'l': pos.Kind = pkLetter; break;
        case U'A': pos.Kind = pkAlnum; pos.Required = true; break;
        case U'a': pos.Kind = pkAlnum; break;
        case U'C': pos.Kind = pkAny; pos.Required = true; break;
        case U'c': pos.Kind = pkAny; break;
        case U':': pos.Literal = timeSep; break;
        case U'/': pos.Literal = dateSep; break;
        case U'_': pos.Literal = U' '; break;
        default: pos.Literal = c; break;
        }
        FPositions.push_back(pos);
    }
}

bool TEditMask::IsLiteral(int pos) const
{
    // False also for a pos out of range, so false alone does not mean the position can be typed
    // in.
    return pos >= 0 && pos < Size() && FPositions[static_cast<size_t>(pos)].Kind == pkLiteral;
}

std::u32string TEditMask::EmptyText() const
{
    std::u32string text;
    for (const TMaskPos& p : FPositions)
        text += p.Kind == pkLiteral ? p.Literal : FBlank;
    return text;
}

char32_t TEditMask::Accepted(int pos, char32_t ch) const
{
    // pos is not checked here; callers pass one within 0..Size()-1.
    const TMaskPos& p = FPositions[static_cast<size_t>(pos)];
    bool ok = false;
    switch (p.Kind) {
    case pkLiteral: return 0;
    case pkDigit: ok = IsDigit(ch); break;
    case pkDigitSign: ok = IsDigit(ch) || ch == U'+' || ch == U'-'; break;
    case pkLetter: ok = IsLetter(ch); break;
    case pkAlnum: ok = IsLetter(ch) || IsDigit(ch); break;
    case pkAny: ok = ch >= U' '; break;
    }
    if (!ok)
        return 0;
    if (p.Case > 0)
        return QChar::toUpper(ch);
    if (p.Case < 0)
        return QChar::toLower(ch);
    return ch;
}

int TEditMask::LiteralFrom(int pos) const
{
    for (int i = pos; i < Size(); ++i)
        if (IsLiteral(i))
            return i;
    return -1;
}

// i moves on every turn, j only when a character of the value is used up. With "00.00", "1205"
// gives "12.05" and "1.5" gives "1_.5_"; with "!00.00", "1.5" gives "_1._5". Characters left over
// once the positions run out are dropped.
std::u32string TEditMask::Fill(const std::u32string& value) const
{
    std::u32string text = EmptyText();
    const int n = Size();
    const int len = static_cast<int>(value.size());
    // Walks the positions and the value together, from the left or (with
    // "!") from the right.
    const int step = FReverse ? -1 : 1;
    int i = FReverse ? n - 1 : 0;
    int j = FReverse ? len - 1 : 0;
    auto inValue = [&] { return j >= 0 && j < len; };
    for (; i >= 0 && i < n; i += step) {
        const TMaskPos& p = FPositions[static_cast<size_t>(i)];
        if (p.Kind == pkLiteral) {
            if (inValue() && value[static_cast<size_t>(j)] == p.Literal)
                j += step;
            continue;
        }
        if (!inValue())
            continue;
        char32_t ch = value[static_cast<size_t>(j)];
        char32_t taken = ch == FBlank ? 0 : Accepted(i, ch);
        // Blanks and spaces stand for an empty position, so they are never held back as an early
        // literal. With "(000) 000", the space in "(12 ) 345" uses up the third digit instead of
        // waiting for the literal space, and ")" still lines up.
        if (taken == 0 && ch != FBlank && ch != U' ') {
            // A literal of the mask met early ends this field: the
            // position stays empty and the literal waits for its place.
            bool literalAhead = false;
            for (int k = i + step; k >= 0 && k < n && !literalAhead; k += step)
                literalAhead = IsLiteral(k) && FPositions[static_cast<size_t>(k)].Literal == ch;
            if (literalAhead)
                continue;
        }
        // A refused character is used up too: "x205" in "00.00" gives "_2.05".
        j += step;
        if (taken != 0)
            text[static_cast<size_t>(i)] = taken;
    }
    return text;
}

bool TEditMask::IsEmptyAt(const std::u32string& editText, int pos) const
{
    char32_t ch = editText[static_cast<size_t>(pos)];
    // A space is real content where any character is allowed, and an empty position elsewhere.
    return ch == FBlank || (ch == U' ' && FPositions[static_cast<size_t>(pos)].Kind != pkAny);
}

std::u32string TEditMask::TextOf(const std::u32string& editText) const
{
    std::u32string text;
    for (int i = 0; i < Size() && i < static_cast<int>(editText.size()); ++i) {
        if (IsLiteral(i)) {
            if (FSaveLiterals)
                text += editText[static_cast<size_t>(i)];
        } else {
            // An empty position still yields one character, so "_2.05" becomes " 2.05", or " 205"
            // without literals, and Fill can line it up again.
            text += editText[static_cast<size_t>(i)] == FBlank ? U' ' : editText[static_cast<size_t>(i)];
        }
    }
    return text;
}

int TEditMask::FirstMissing(const std::u32string& editText) const
{
    for (int i = 0; i < Size(); ++i)
        if (FPositions[static_cast<size_t>(i)].Required && IsEmptyAt(editText, i))
            return i;
    return -1;
}

bool TEditMask::IsCaretStop(int caret) const { return caret == Size() || (caret >= 0 && caret < Size() && !IsLiteral(caret)); }

int TEditMask::StopAtOrAfter(int caret) const
{
    int c = std::max(0, caret);
    while (c < Size() && IsLiteral(c))
        ++c;
    return std::min(c, Size());
}

int TEditMask::EditableBefore(int caret) const
{
    for (int i = std::min(caret, Size()) - 1; i >= 0; --i)
        if (!IsLiteral(i))
            return i;
    return -1;
}

int TEditMask::Type(std::u32string& editText, int caret, char32_t ch) const
{
    int p = std::max(0, caret);
    // Typing the literal at the caret steps over it.
    while (p < Size() && IsLiteral(p)) {
        if (FPositions[static_cast<size_t>(p)].Literal == ch)
            return StopAtOrAfter(p + 1);
        ++p;
    }
    if (p >= Size())
        return -1;
    // Tried before the separator rules, so with "##-##" a "-" typed in the first field is entered
    // as a sign and does not jump ahead.
    if (char32_t taken = Accepted(p, ch)) {
        editText[static_cast<size_t>(p)] = taken;
        return StopAtOrAfter(p + 1);
    }
    // A literal just stepped over, typed again, changes nothing (the user
    // types "12.05" and the caret already skipped the "."); the separator
    // that closes this field moves on to the next.
    for (int k = p - 1; k >= 0 && IsLiteral(k); --k)
        if (FPositions[static_cast<size_t>(k)].Literal == ch)
            return p;
    // Only the nearest literal counts. With "00.00", "." typed at caret 1 returns 3 and leaves
    // position 1 as it was. The check above must come first: with "00.00.00", "." typed at caret 3
    // would otherwise jump to 6.
    int literal = LiteralFrom(p);
    if (literal >= 0 && FPositions[static_cast<size_t>(literal)].Literal == ch)
        return StopAtOrAfter(literal + 1);
    return -1;
}

void TEditMask::Clear(std::u32string& editText, int from, int to) const
{
    // Positions are overwritten, not removed, so the text keeps its length and later characters do
    // not shift.
    for (int i = std::max(0, from); i < to && i < Size(); ++i)
        if (!IsLiteral(i))
            editText[static_cast<size_t>(i)] = FBlank;
}
