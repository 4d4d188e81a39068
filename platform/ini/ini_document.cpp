/*
 * Turns profile text into a list of lines and back, and answers lookups and edits on it. Parse
 * sorts each line into section, value or other and keeps its text, so that Text() can put out
 * untouched lines as they came. Lookups go through FIndex, which holds line numbers into FLines: a
 * change that adds or removes lines has to bring it up to date. Write shifts the index by hand and
 * AppendSection adds to it, while removals rebuild it with Reindex. TryReadIntText stands apart
 * and turns a value's text into a number.
 */
#include "platform/ini/ini_document.h"

#include "platform/core/ascii_case.h"
#include "platform/core/exception.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

std::string Trim(std::string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// A lone CR counts too: at the end of a line the constructor would take it for half of a CR LF and
// drop it.
bool Breaks(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Blanks at either end of a name are trimmed off on reading: a value
// written under such a name would go where no read of that name finds it.
bool Padded(std::string_view name)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !name.empty() && (blank(name.front()) || blank(name.back()));
}

// A header "[" section "]" reads back as that section.
bool ReadsBackAsSection(std::string_view section)
{
    // Parse ends the name at the first "]", so "a]b" would come back as "a".
    return !Breaks(section) && section.find(']') == std::string_view::npos && !Padded(section);
}

}

TIniDocument::TIniDocument(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') {
            // One such line is enough for Text() to end every line with CR LF.
            line.pop_back();
            FNewLine = "\r\n";
        }
        FLines.push_back(Parse(std::move(line)));
        start = end + 1;
    }
    Reindex();
}

// line -> "[" name "]" | key "=" value | anything else (comments, blanks)
TIniDocument::TLine TIniDocument::Parse(std::string line)
{
    TLine result;
    std::string trimmed = Trim(line);
    // A "[" without a "]" stays Other even when a "=" follows: "[a=b" is no key.
    if (!trimmed.empty() && trimmed.front() == '[') {
        auto close = trimmed.find(']');
        if (close != std::string::npos) {
            result.Kind = TLine::TKind::Section;
            result.Name = Trim(std::string_view(trimmed).substr(1, close - 1));
        }
    } else if (!trimmed.empty() && trimmed.front() != ';') {
        // The first "=" splits the line, so "path = a=b" gives the name "path" and the value
        // "a=b".
        auto eq = trimmed.find('=');
        if (eq != std::string::npos) {
            result.Kind = TLine::TKind::Value;
            result.Name = Trim(std::string_view(trimmed).substr(0, eq));
            result.Value = Trim(std::string_view(trimmed).substr(eq + 1));
        }
    }
    result.Text = std::move(line);
    return result;
}

std::string TIniDocument::Text() const
{
    std::string text;
    for (const auto& line : FLines) {
        text += line.Text;
        text += FNewLine;
    }
    return text;
}

std::string TIniDocument::Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = AsciiLowerCase(c);
    return folded;
}

void TIniDocument::Reindex()
{
    TIndex index;
    // Null before the first header and inside a repeated section, whose values are then passed
    // over. It points into the map while sections are added, which holds because unordered_map
    // does not move its elements when it grows.
    TSectionPlace* current = nullptr;
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.Kind == TLine::TKind::Section) {
            if (current)
                current->End = i;
            // A later section of the same name is read by nobody.
            auto [place, added] = index.Sections.try_emplace(Folded(line.Name));
            current = added ? &place->second : nullptr;
            // Until a value is met, a new key would go right below the header.
            if (current)
                *current = { i, i + 1, i + 1, {} };
        } else if (current && line.Kind == TLine::TKind::Value) {
            // try_emplace leaves an earlier entry alone, so the first of two equal keys wins,
            // while AfterValues still moves past the second.
            current->Keys.try_emplace(Folded(line.Name), i - current->Header);
            current->AfterValues = i + 1;
        }
    }
    if (current)
        current->End = FLines.size();
    FIndex = std::move(index);
}

const TIniDocument::TSectionPlace* TIniDocument::FindSection(std::string_view section) const
{
    auto found = FIndex.Sections.find(Folded(section));
    return found == FIndex.Sections.end() ? nullptr : &found->second;
}

long TIniDocument::FindKey(const TSectionPlace& place, std::string_view key) const
{
    auto found = place.Keys.find(Folded(key));
    return found == place.Keys.end() ? -1 : static_cast<long>(place.Header + found->second);
}

bool TIniDocument::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniDocument::ValueExists(std::string_view section, std::string_view key) const
{
    std::string ignored;
    return Find(section, key, ignored);
}

bool TIniDocument::Find(std::string_view section, std::string_view key, std::string& value) const
{
    const TSectionPlace* place = FindSection(section);
    if (!place)
        return false;
    long at = FindKey(*place, key);
    if (at < 0)
        return false;
    value = FLines[static_cast<size_t>(at)].Value;
    return true;
}

void TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value)
{
    // A key line beginning with ";" reads as a comment and one beginning
    // with "[" as a section header.
    auto misreads = [](std::string_view name) {
        return name.empty() || name.front() == ';' || name.front() == '[' || Padded(name);
    };
    if (!ReadsBackAsSection(section) || Breaks(key) || Breaks(value) || key.find('=') != std::string_view::npos
        || misreads(key))
        throw EInvalidOperation("Cannot write \"" + std::string(key) + "\" in [" + std::string(section)
            + "]: a name or value that would make other lines");
    std::string text = std::string(key) + "=" + std::string(value);
    const TSectionPlace* found = FindSection(section);
    if (!found) {
        AppendSection(section);
        found = FindSection(section);
    }
    const long at = FindKey(*found, key);
    if (at >= 0) {
        // The same name, so every place the index keeps stays right.
        FLines[static_cast<size_t>(at)] = Parse(std::move(text));
        return;
    }
    // After the section's last value, so that blank lines before the next
    // section stay where they were.
    const size_t insert = found->AfterValues;
    FLines.insert(FLines.begin() + static_cast<long>(insert), Parse(std::move(text)));
    for (auto& [name, place] : FIndex.Sections)
        if (place.Header >= insert) {
            // A later section moved down a line, its keys with it.
            ++place.Header;
            ++place.AfterValues;
            ++place.End;
        }
    // The section itself begins before insert, so the loop passed it by. In the example its new
    // key gets the offset 2, AfterValues becomes 3 and End goes from 3 to 4.
    TSectionPlace& place = FIndex.Sections.at(Folded(section));
    place.Keys.try_emplace(Folded(key), insert - place.Header);
    place.AfterValues = insert + 1;
    ++place.End;
}

void TIniDocument::AppendSection(std::string_view section)
{
    const size_t header = FLines.size();
    FLines.push_back(Parse("[" + std::string(section) + "]"));
    // The section that was last already ends at this line, so no other entry changes.
    FIndex.Sections.try_emplace(Folded(section), TSectionPlace { header, header + 1, header + 1, {} });
}

void TIniDocument::AddSection(std::string_view section)
{
    if (!ReadsBackAsSection(section))
        throw EInvalidOperation("Cannot add the section [" + std::string(section) + "]: a name that would make other lines");
    if (!FindSection(section))
        AppendSection(section);
}

// Walks the lines rather than the index, which knows only the first section of a name and the
// first line of a key.
void TIniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    bool erased = false;
    size_t i = 0;
    while (i < FLines.size()) {
        if (FLines[i].Kind != TLine::TKind::Section || !SameAsciiText(FLines[i].Name, section)) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < FLines.size() && FLines[end].Kind != TLine::TKind::Section)
            ++end;
        // Backwards, so that an erase moves only lines already looked at; end follows, to stay on
        // the next header.
        for (size_t j = end; j-- > i + 1;)
            if (FLines[j].Kind == TLine::TKind::Value && SameAsciiText(FLines[j].Name, key)) {
                FLines.erase(FLines.begin() + static_cast<long>(j));
                --end;
                erased = true;
            }
        i = end;
    }
    if (erased)
        Reindex();
}

void TIniDocument::EraseSection(std::string_view section)
{
    // Every line kept is moved once: erasing section by section would move
    // the rest of a long document for each.
    const size_t before = FLines.size();
    // Starts false, so lines above the first header are kept. The lambda takes it by reference,
    // which lets a header's answer carry on to the lines below it.
    bool inErased = false;
    std::erase_if(FLines, [&](const TLine& line) {
        if (line.Kind == TLine::TKind::Section)
            inErased = SameAsciiText(line.Name, section);
        return inErased;
    });
    if (FLines.size() != before)
        Reindex();
}

std::vector<std::string> TIniDocument::Sections() const
{
    // Taken from the lines, since the index is unordered and could not give the file's order.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& line : FLines)
        if (line.Kind == TLine::TKind::Section && seen.insert(Folded(line.Name)).second)
            names.push_back(line.Name);
    return names;
}

std::vector<std::string> TIniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> names;
    const TSectionPlace* place = FindSection(section);
    if (!place)
        return names;
    std::unordered_set<std::string> seen;
    // End stops the walk before a repeated section of the same name, so the keys listed are those
    // Find can reach.
    for (size_t i = place->Header + 1; i < place->End; ++i)
        if (FLines[i].Kind == TLine::TKind::Value && seen.insert(Folded(FLines[i].Name)).second)
            names.push_back(FLines[i].Name);
    return names;
}

// Reads an optional sign, then the mark of a hex number, then digits up to the end of the text.
// value is set only on success, so a caller's default survives a failure.
bool TryReadIntText(std::string_view text, int& value)
{
    std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    // Hex may spell every 32-bit pattern ("$FFFFFFFF" is -1); decimal must
    // stay within the signed range.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t magnitude = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && AsciiLowerCase(c) >= 'a' && AsciiLowerCase(c) <= 'f')
            digit = static_cast<unsigned>(AsciiLowerCase(c) - 'a' + 10);
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude fits in 32 bits before the next multiplication
        // and cannot overflow its 64. "2147483648" fails here at its last digit; with a "-" before
        // it, it passes.
        if (magnitude > limit)
            return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negated as unsigned, where wrapping is defined: "-2147483648" has the magnitude 0x80000000,
    // which negates to itself and becomes the lowest int. "-$FFFFFFFF" gives 1.
    if (negative)
        bits = 0u - bits;
    value = static_cast<int>(bits);
    return true;
}
