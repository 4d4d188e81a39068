#pragma once

#include <string>
#include <string_view>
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
    static TLine Parse(std::string line);
    // Index of the first section header of that name, or -1.
    long FindSection(std::string_view section) const;
    // One past the last line belonging to the section starting at header.
    size_t SectionEnd(size_t header) const;
    long FindKey(size_t header, std::string_view key) const;

    std::vector<TLine> FLines;
    // Files written by the other platform keep their CR LF line ends.
    std::string FNewLine { "\n" };
};

bool SameAsciiText(std::string_view a, std::string_view b);

// A 32-bit integer written in decimal with an optional sign, or in hex after
// "$" or "0x", blanks around allowed; false for anything else, out of range
// included.
bool TryReadIntText(std::string_view text, int& value);
