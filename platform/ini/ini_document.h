#pragma once

// Sections and keys compare through SameAsciiText, which the readers of
// such files use too.
#include "platform/core/ascii_case.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The text of a profile file kept as lines, so that writing one value leaves
// every other line, comment and duplicate as it was. Sections and keys are
// compared without regard to ASCII case and the first occurrence wins, as
// every reader of such files expects.
class TIniDocument final {
public:
    TIniDocument() = default;
    explicit TIniDocument(std::string_view text);

    std::string Text() const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The value of the first key of that name in the first section of that
    // name; false when there is none.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;

    // Replaces the first occurrence, or adds the key at the end of the first
    // section of that name, or adds the section at the end of the text. A
    // line break in any of the three, a "]" in the section, a "=" in the
    // key, a key beginning with ";" or "[", or blanks at either end of the
    // section or the key would write other lines than the one asked for:
    // EInvalidOperation, the text untouched.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    // Adds an empty section unless one of that name exists; a name Write
    // refuses as a section is refused the same way.
    void AddSection(std::string_view section);
    // Every occurrence goes, so that no later duplicate comes to light.
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // Section names in file order, each once (first spelling).
    std::vector<std::string> Sections() const;
    // Key names of the first section of that name, each once, in file order.
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct TLine {
        std::string Text;
        enum class TKind { Other, Section, Value } Kind { TKind::Other };
        std::string Name;  // section name or key, trimmed
        std::string Value; // value, trimmed
    };
    // Where the first section of a name stands: its header, one past its
    // last line, where a new key goes (after its last value), and the first
    // line of each key, counted from the header, so that lines inserted
    // before the section move only its header.
    struct TSectionPlace {
        size_t Header { 0 };
        size_t End { 0 };
        size_t AfterValues { 0 };
        std::unordered_map<std::string, size_t> Keys;
    };
    // The places of the sections by name (ASCII-lowered), found in one pass
    // over the lines when lines are removed. A key added to a section goes
    // after its values, where no key of it stands, so only the sections
    // after it move down a line. So a store of many values, written back
    // one by one as a long list is, takes time in proportion to its size
    // rather than to its square, whichever section the values go to; and a
    // document only read is never changed, so that threads may read one
    // together.
    struct TIndex {
        std::unordered_map<std::string, TSectionPlace> Sections;
    };
    static TLine Parse(std::string line);
    static std::string Folded(std::string_view name);
    void Reindex();
    // The first section of that name; null when there is none.
    const TSectionPlace* FindSection(std::string_view section) const;
    // The line of the first key of that name in the section, or -1.
    long FindKey(const TSectionPlace& place, std::string_view key) const;
    void AppendSection(std::string_view section);

    std::vector<TLine> FLines;
    // Files written by the other platform keep their CR LF line ends.
    std::string FNewLine { "\n" };
    TIndex FIndex;
};

// A 32-bit integer written in decimal with an optional sign, or in hex after
// "$" or "0x", blanks around allowed; false for anything else, out of range
// included.
bool TryReadIntText(std::string_view text, int& value);
