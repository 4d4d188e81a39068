#include "platform/core/text_codec.h"

#include "platform/core/exception.h"

#include <cerrno>
#include <iconv.h>

namespace {

const char* IconvName(TCodePage page)
{
    return page == TCodePage::cp1251 ? "CP1251" : "CP866";
}

// One conversion descriptor per call keeps the codec free of shared state;
// the texts converted are short.
class TIconv final {
public:
    TIconv(const char* to, const char* from)
        : FHandle(iconv_open(to, from))
    {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("Text conversion from ") + from + " to " + to + " is not available");
    }
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts as much as it can; returns false at an unconvertible or
    // invalid sequence, leaving in/inLeft at it.
    bool Convert(char*& in, size_t& inLeft, std::string& out)
    {
        char buffer[256];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(FHandle, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, dst);
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            return false;
        }
        return true;
    }

private:
    iconv_t FHandle;
};

size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}

std::string CodePageToUtf8(std::string_view bytes, TCodePage page)
{
    TIconv conv("UTF-8", IconvName(page));
    std::string input(bytes);
    std::string out;
    char* in = input.data();
    size_t left = input.size();
    while (!conv.Convert(in, left, out)) {
        // A byte the code page leaves undefined (0x98 in 1251).
        out += '?';
        ++in;
        --left;
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view text, TCodePage page)
{
    TIconv conv(IconvName(page), "UTF-8");
    std::string input(text);
    std::string out;
    char* in = input.data();
    size_t left = input.size();
    while (!conv.Convert(in, left, out)) {
        out += '?';
        size_t skip = Utf8SequenceLength(static_cast<unsigned char>(*in));
        if (skip > left)
            skip = left;
        // Skip continuation bytes only when they really are continuation bytes.
        size_t n = 1;
        while (n < skip && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            ++n;
        in += n;
        left -= n;
    }
    return out;
}

std::string CharToUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}
