/*
 * Reads decimals out of display formats and brings formatted numbers into file notation.
 * vezExcelNumberText only rewrites the text, so its result still has to pass vezIsFileNumber
 * before it counts as a number.
 */
#include "report/output/export/vez_excel_values.h"

#include "platform/core/format_settings.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_matrix.h"

namespace {

void RemoveAll(std::string& text, const std::string& what)
{
    if (what.empty())
        return;
    // Each search starts again at the front, so a match formed by an erase goes too.
    for (size_t at; (at = text.find(what)) != std::string::npos;)
        text.erase(at, what.size());
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    // The search resumes after the inserted text; otherwise replacing "." by "." would not end.
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

bool IsExcelDigit(char ch) { return ch >= '0' && ch <= '9'; }

}

int vezExcelDecimals(const std::string& formatStr)
{
    const size_t dot = formatStr.find('.');
    if (dot == std::string::npos || formatStr.size() < 2 || dot + 1 >= formatStr.size() - 1)
        return 0;
    // Leaves out the final letter: "%2.3f" has its dot at 2 and size 5, so one character, "3", is
    // taken.
    const std::string digits = formatStr.substr(dot + 1, formatStr.size() - 2 - dot);
    int count = 0;
    for (char ch : digits) {
        if (!IsExcelDigit(ch))
            return 0;
        // Counted without overflow: anything past the cap is the cap.
        count = std::min(vezExcelMaxDecimals + 1, count * 10 + (ch - '0'));
    }
    return std::min(count, vezExcelMaxDecimals);
}

bool vezIsFileNumber(const std::string& text)
{
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    bool digits = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (IsExcelDigit(text[i]))
            digits = true;
        else if (text[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

std::string vezExcelNumberText(const std::string& text, const TvezIEMStyle& style)
{
    const TFormatSettings& settings = FormatSettings();
    std::string result = text;
    // Must precede the decimal step: with "." for thousands, "1.234,50" becomes "1234,50", then
    // "1234.50".
    RemoveAll(result, settings.ThousandSeparator);
    RemoveAll(result, settings.CurrencyString);
    const std::string& own = style.DisplayFormat->GetDecimalSeparator();
    ReplaceAll(result, own.empty() ? settings.DecimalSeparator : own, ".");
    return vezTrim(result);
}
