#include "report/output/pdf/vez_pdf_element.h"

#include "platform/core/stream.h"
#include "platform/core/utf16.h"
#include "report/core/text/vez_utils.h"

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

std::string vezPDFNumber(double value) { return vezFloat2Str(value, 2); }
