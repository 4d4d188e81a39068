#pragma once

// What of a text shown to the user is English: the Latin words left once
// file names and paths, the system's reasons (its own words for an error
// number, in the locale in use), the names the program writes in Latin
// letters and the fixed texts given are taken out.

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> EnglishWords(std::string text, std::vector<std::string> allowed = {})
{
    for (int error = 1; error < 134; ++error)
        allowed.push_back(std::strerror(error));
    // A longer text first, so that one holding another is taken whole.
    std::sort(allowed.begin(), allowed.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    for (const std::string& a : allowed)
        for (size_t at = a.empty() ? std::string::npos : text.find(a); at != std::string::npos; at = text.find(a, at))
            text.replace(at, a.size(), " ");
    // Paths: from a slash to the next blank, quote or bracket.
    text = std::regex_replace(text, std::regex(R"(/[^\s"'()]*)"), " ");
    // Names the program writes in Latin letters.
    text = std::regex_replace(text, std::regex(R"(\b(VESK|UDP|HTTP|IP|COM[0-9]+)\b)"), " ");
    std::vector<std::string> words;
    std::regex word(R"([A-Za-z]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(it->str());
    return words;
}

// The words, for a failure message.
inline std::string JoinWords(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}
