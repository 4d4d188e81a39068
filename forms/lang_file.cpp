/*
 * Turns the bytes of a language file into a list of sections with their entries, then answers
 * lookups from that list. The path constructor and FromBytes both set FExists and hand the bytes
 * to Parse, which converts names and values to UTF-8 and upper-cases the names. ReadString
 * upper-cases its arguments in the same way, so matching is a plain comparison.
 */
#include "forms/lang_file.h"

#include "platform/core/file_io.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"

TLangFile::TLangFile(const std::string& path)
{
    // A folder, a device or an oversized file under the language file's name
    // is no language file: it reads as missing, so the user is told.
    std::string bytes;
    if (!ReadWholeFile(path, bytes, MaxLangFileSize))
        return;
    FExists = true;
    Parse(bytes);
}

TLangFile TLangFile::FromBytes(std::string_view bytes)
{
    TLangFile file;
    file.FExists = true;
    file.Parse(bytes);
    return file;
}

void TLangFile::Parse(std::string_view bytes)
{
    TSection* current = nullptr;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? bytes.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string name = AnsiUpperCase(Cp1251ToUtf8(line.substr(1, line.size() - 2)));
            // Cleared before the search and taken again after push_back, which may move the
            // sections; entries are added through current, so it must not keep pointing at an old
            // place.
            current = nullptr;
            for (TSection& s : FSections)
                if (s.Name == name)
                    current = &s; // a repeated section adds nothing new: first keys win
            if (!current) {
                FSections.push_back(TSection { name, {} });
                current = &FSections.back();
            }
            continue;
        }
        if (!current)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // A later "=" stays in the value: "ok=A=B" gives the key OK and the value "A=B".
        std::string key = AnsiUpperCase(Cp1251ToUtf8(line.substr(0, eq)));
        bool seen = false;
        for (const TEntry& e : current->Entries)
            seen = seen || e.Key == key;
        if (!seen)
            current->Entries.push_back(TEntry { key, Cp1251ToUtf8(line.substr(eq + 1)) });
    }
}

std::string TLangFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    std::string s = AnsiUpperCase(section), k = AnsiUpperCase(key);
    for (const TSection& sec : FSections) {
        if (sec.Name != s)
            continue;
        for (const TEntry& e : sec.Entries)
            if (e.Key == k)
                return e.Value;
        // Parse keeps section names unique, so no later section can hold the key.
        break;
    }
    return std::string(defaultValue);
}
