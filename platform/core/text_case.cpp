#include "platform/core/text_case.h"

namespace {

// The Cyrillic letters in UTF-8: А–П D0 90..9F, Р–Я D0 A0..AF, а–п D0 B0..BF,
// р–я D1 80..8F, Ё D0 81, ё D1 91.
enum class TCase { upper, lower };

std::string MapCase(std::string_view text, TCase to)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (to == TCase::upper && c >= 'a' && c <= 'z')
                out[i] = static_cast<char>(c - 32);
            else if (to == TCase::lower && c >= 'A' && c <= 'Z')
                out[i] = static_cast<char>(c + 32);
            continue;
        }
        if (i + 1 >= out.size() || (c != 0xD0 && c != 0xD1))
            continue;
        unsigned char d = static_cast<unsigned char>(out[i + 1]);
        unsigned code = (c << 8) | d;
        unsigned mapped = code;
        if (to == TCase::upper) {
            if (code >= 0xD0B0 && code <= 0xD0BF) mapped = code - 0x20;          // а–п
            else if (code >= 0xD180 && code <= 0xD18F) mapped = code - 0xE0;     // р–я to D0 A0..AF
            else if (code == 0xD191) mapped = 0xD081;                            // ё
        } else {
            if (code >= 0xD090 && code <= 0xD09F) mapped = code + 0x20;          // А–П
            else if (code >= 0xD0A0 && code <= 0xD0AF) mapped = code + 0xE0;     // Р–Я to D1 80..8F
            else if (code == 0xD081) mapped = 0xD191;                            // Ё
        }
        out[i] = static_cast<char>(mapped >> 8);
        out[i + 1] = static_cast<char>(mapped & 0xFF);
        ++i;
    }
    return out;
}

}

std::string AnsiUpperCase(std::string_view text) { return MapCase(text, TCase::upper); }
std::string AnsiLowerCase(std::string_view text) { return MapCase(text, TCase::lower); }

int AnsiCompareText(std::string_view a, std::string_view b)
{
    int c = AnsiUpperCase(a).compare(AnsiUpperCase(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) == 0;
}
