#include "platform/core/text_case.h"

#include <cstddef>

namespace {

// The Cyrillic letters in UTF-8: А–П D0 90..9F, Р–Я D0 A0..AF, а–п D0 B0..BF,
// р–я D1 80..8F, Ё D0 81, ё D1 91.
enum class TCase { upper, lower };

// The character that starts at text[i], in the case asked for: writes its
// one or two bytes to out and returns how many. Mapping never changes a
// character's length, so texts compare and map without copies.
size_t MapAt(std::string_view text, size_t i, TCase to, char out[2])
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        if (to == TCase::upper && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        else if (to == TCase::lower && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (i + 1 >= text.size() || (c != 0xD0 && c != 0xD1)) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    unsigned char d = static_cast<unsigned char>(text[i + 1]);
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
    out[0] = static_cast<char>(mapped >> 8);
    out[1] = static_cast<char>(mapped & 0xFF);
    return 2;
}

std::string MapCase(std::string_view text, TCase to)
{
    std::string out;
    out.reserve(text.size());
    char bytes[2];
    for (size_t i = 0; i < text.size();) {
        size_t n = MapAt(text, i, to, bytes);
        out.append(bytes, n);
        i += n;
    }
    return out;
}

// The bytes of a text's upper case, one at a time; -1 after the last.
class TUpperBytes {
public:
    explicit TUpperBytes(std::string_view text) : FText(text) {}

    int Next()
    {
        if (FAt == FSize) {
            if (FNext >= FText.size())
                return -1;
            FSize = MapAt(FText, FNext, TCase::upper, FBytes);
            FNext += FSize;
            FAt = 0;
        }
        return static_cast<unsigned char>(FBytes[FAt++]);
    }

private:
    std::string_view FText;
    size_t FNext = 0;
    char FBytes[2] = {};
    size_t FSize = 0;
    size_t FAt = 0;
};

}

std::string AnsiUpperCase(std::string_view text) { return MapCase(text, TCase::upper); }
std::string AnsiLowerCase(std::string_view text) { return MapCase(text, TCase::lower); }

// Called for every lookup in case-blind sorted lists and maps, so it walks
// both texts' upper case in place rather than building copies of them.
int AnsiCompareText(std::string_view a, std::string_view b)
{
    // Field and property names are ASCII: their common part is compared
    // a byte at a time, and only the rest walks the mapping.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    for (; i < common; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    TUpperBytes x(a.substr(i)), y(b.substr(i));
    for (;;) {
        int cx = x.Next();
        int cy = y.Next();
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx < 0)
            return 0;
    }
}

bool SameText(std::string_view a, std::string_view b)
{
    // Case mapping keeps lengths, so texts of different lengths differ.
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}
