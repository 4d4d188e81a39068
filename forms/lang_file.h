#pragma once

#include <string>
#include <string_view>
#include <vector>

// A language file, read whole and never written. The file is ini text in
// Windows-1251: a line "[name]" opens a section; empty lines and lines
// starting with ";" are skipped; in any other line the key is the text
// before the first "=" and the value all after it, nothing trimmed. Sections
// and keys match without regard to case (the fixed table), and the first
// occurrence of either wins. Lines end at LF; one CR before it is dropped so
// that files written with CR LF read the same.
//
// It is read here and not by the platform's ini reader on purpose: that one
// keeps settings: it trims blanks around names and values, takes a header
// up to its first "]" and matches names in ASCII case only. A translated
// text keeps the blanks it was written with, and section and key names
// match in the whole code page, so a language file read there would show
// other texts.
class TLangFile final {
public:
    // Far beyond the few hundred texts of the program in any language; a
    // larger file is not read into memory.
    static constexpr size_t MaxLangFileSize = size_t(16) << 20;

    TLangFile() = default;
    // Reads the file; a missing or unreadable file gives an empty reader and
    // GetExists() false.
    explicit TLangFile(const std::string& path);

    static TLangFile FromBytes(std::string_view bytes);

    bool GetExists() const { return FExists; }
    // The value as UTF-8, or defaultValue when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

private:
    struct TEntry {
        std::string Key; // upper case, for matching
        std::string Value;
    };
    struct TSection {
        std::string Name; // upper case
        std::vector<TEntry> Entries;
    };
    void Parse(std::string_view bytes);

    std::vector<TSection> FSections;
    bool FExists { false };
};
