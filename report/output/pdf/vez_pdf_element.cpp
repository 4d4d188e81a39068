#include "report/output/pdf/vez_pdf_element.h"

#include "platform/core/stream.h"
#include "platform/core/utf16.h"
#include "report/core/text/vez_utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

void TvezPDFElement::SaveToStream(TStream& stream) { FOffset = stream.GetPosition(); }

void TvezPDFElement::Flush(TStream& stream)
{
    stream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

std::string vezPDFString(const std::string& value)
{
    bool literal = true;
    for (unsigned char c : value)
        if (c < 32 || c > 'z')
            literal = false;
    if (literal) {
        std::string text = "(";
        for (char c : value) {
            if (c == '\\' || c == '(' || c == ')')
                text += '\\';
            text += c;
        }
        return text + ")";
    }
    std::string text = "<FEFF";
    for (char16_t unit : Utf8ToUtf16(value)) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
        text += digits;
    }
    return text + ">";
}

void vezPDFAppendNumber(std::string& text, double value)
{
    // Fixed notation of the largest double takes 309 digits and two
    // decimals.
    char digits[320];
    std::to_chars_result end;
    if (!std::isfinite(value)) {
        end = std::to_chars(digits, digits + sizeof digits, 0);
    } else if (value == std::floor(value) && std::fabs(value) < 1e18) {
        end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
    } else {
        // Hundredths in integers, which is many times quicker than the
        // library's fixed notation. The product is off by far less than
        // 1/4096 of a hundredth below 10^10: only a value that nearly
        // lies halfway between two hundredths is left to the library,
        // which rounds the exact value and a true half to the even digit.
        const double scaled = value * 100;
        const double below = std::floor(scaled);
        const double above = scaled - below;
        if (std::fabs(scaled) < 1e12 && std::fabs(above - 0.5) > 1.0 / 4096) {
            const auto hundredths = static_cast<int64_t>(above > 0.5 ? below + 1 : below);
            const uint64_t magnitude = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths)
                                                      : static_cast<uint64_t>(hundredths);
            char* at = digits;
            // A value just below 0 is "-0.00", as the library writes it.
            if (std::signbit(value))
                *at++ = '-';
            at = std::to_chars(at, digits + sizeof digits, magnitude / 100).ptr;
            *at++ = '.';
            *at++ = static_cast<char>('0' + magnitude / 10 % 10);
            *at++ = static_cast<char>('0' + magnitude % 10);
            text.append(digits, at);
            return;
        }
        end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    }
    text.append(digits, end.ptr);
}

std::string vezPDFNumber(double value)
{
    std::string text;
    vezPDFAppendNumber(text, value);
    return text;
}
