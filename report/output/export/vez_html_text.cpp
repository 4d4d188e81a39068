/*
 * Turns report texts, file names and font names into strings that can stand in an HTML page, its
 * links, scripts and styles. Each function builds a new string by walking its input byte by byte,
 * and no state is kept between calls. HTMLCellText first converts UTF-16 to UTF-8, while the
 * others take the bytes as given. IsDroppedControl and Hex hold the rules that several of them
 * share.
 */
#include "report/output/export/vez_html_text.h"

#include "platform/core/utf16.h"
#include "report/core/text/wide_strings.h"

#include <array>
#include <cstdio>

namespace {

// CR and LF count as dropped too, so a caller that wants line breaks must handle them first, as
// HTMLCellText does.
bool IsDroppedControl(unsigned char ch) { return (ch < 0x20 && ch != '\t') || ch == 0x7F; }

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The format must take exactly one unsigned value. The longest result here is four characters,
// such as "\x0A", so eight bytes leave room for the final zero.
std::string Hex(const char* format, unsigned char ch)
{
    std::array<char, 8> buffer {};
    std::snprintf(buffer.data(), buffer.size(), format, static_cast<unsigned>(ch));
    return buffer.data();
}

// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}

std::string HTMLCellText(const TWideStrings& memo, bool htmlTags) { return HTMLCellText(memo.GetTextStr(), htmlTags); }

std::string HTMLCellText(std::u16string_view lines, bool htmlTags)
{
    // Only one final CR LF goes, as it ends the last line and starts no new one: "a\r\n\r\n" still
    // gives "a<br>".
    if (lines.size() >= 2 && lines.substr(lines.size() - 2) == u"\r\n")
        lines.remove_suffix(2);
    // Working on UTF-8 bytes cannot split a character, since every byte tested below is ASCII and
    // longer sequences use only bytes from 0x80 up.
    const std::string text = Utf16ToUtf8(lines);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += htmlTags ? "<" : "&lt;";
            break;
        case '>':
            out += htmlTags ? ">" : "&gt;";
            break;
        case '\r':
            // A line break; a lone CR is dropped as a lone LF is.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                out += "<br>";
                ++i;
            }
            break;
        default:
            if (!IsDroppedControl(static_cast<unsigned char>(ch)))
                out += ch;
        }
    }
    // Trimming comes last and touches only the two ends, so blanks beside an inner "<br>" stay. A
    // text of blanks alone becomes "&nbsp;".
    const std::string_view trimmed = Trimmed(out);
    return trimmed.empty() ? std::string("&nbsp;") : std::string(trimmed);
}

// Unlike in a cell, line breaks vanish here, blanks stay and an empty text stays empty: "a\r\nb"
// gives "ab".
std::string HTMLEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (!IsDroppedControl(static_cast<unsigned char>(ch)))
                out += ch;
        }
    }
    return out;
}

// Must be applied once only, because "%" is encoded as well: "a b" gives "a%20b", and a second
// pass would give "a%2520b".
std::string HTMLPathLink(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || ch == '/' || ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (plain)
            out += ch;
        else
            out += Hex("%%%02X", byte);
    }
    return out;
}

std::string JSStringText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\' || ch == '\'')
            out += std::string("\\") + ch;
        else if (byte < 0x20 || byte == 0x7F || ch == '<' || ch == '>' || ch == '&')
            out += Hex("\\x%02X", byte);
        else
            out += ch;
    }
    return out;
}

std::string CSSFontFamily(std::string_view name)
{
    // Each blank-separated word must begin with a letter to stand
    // unquoted.
    bool plain = !name.empty();
    bool wordStart = true;
    for (char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
        const bool digit = byte >= '0' && byte <= '9';
        if (ch == ' ')
            wordStart = true;
        else if (letter || (!wordStart && (digit || ch == '-' || ch == '_')))
            wordStart = false;
        else
            plain = false;
    }
    // A blank at the end would be lost without quotes, so such a name is quoted. An empty name is
    // never plain, which keeps back() valid.
    if (plain && name.back() != ' ')
        return std::string(name);
    std::string out = "\"";
    for (char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\' || ch == '<' || ch == '>')
            out += Hex("\\%X ", byte);
        else if (!IsDroppedControl(byte))
            out += ch;
    }
    return out + "\"";
}
