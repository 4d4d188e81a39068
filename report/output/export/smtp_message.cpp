#include "report/output/export/smtp_message.h"

#include "platform/core/text_codec.h"
#include "report/output/export/vez_net_utils.h"

#include <algorithm>
#include <string_view>

namespace {

// The parts of a message with an attachment are separated by this
// boundary; the delimiter lines put two more dashes in front of it.
constexpr std::string_view Boundary = "----------ZazoZavodo";
constexpr std::string_view Mailer = "ZazoZavodo";
constexpr std::string_view Charset = "windows-1251";
// 57 bytes make one Base64 line of 76 characters, the longest MIME allows.
constexpr size_t Base64LineBytes = 57;
// An encoded word is at most 75 characters: "=?windows-1251?B?" and "?="
// take 19 of them, leaving 56 Base64 characters for 42 bytes.
constexpr size_t EncodedWordBytes = 42;
// Characters of a percent-encoded parameter value per continuation line.
constexpr size_t ParameterPieceLength = 60;
// A quoted ASCII file name longer than this goes the encoded way, so that
// its header line stays short.
constexpr size_t PlainNameLength = 60;

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void AddLine(std::string& out, std::string_view line)
{
    out += line;
    out += "\r\n";
}

// Each chunk of the bytes on a line of its own. A size that is a multiple
// of the chunk (nothing, too) ends in an empty line.
void AddBase64Lines(std::string& out, std::string_view bytes)
{
    // Every chunk but the last is whole, so its line is exactly the
    // matching slice of the whole encoding.
    constexpr size_t LineLength = Base64LineBytes / 3 * 4;
    std::string encoded = Base64Encode(bytes);
    out.reserve(out.size() + encoded.size() + encoded.size() / LineLength * 2 + 4);
    size_t at = 0;
    for (; at < encoded.size(); at += LineLength)
        AddLine(out, std::string_view(encoded).substr(at, LineLength));
    if (bytes.size() % Base64LineBytes == 0)
        AddLine(out, "");
}

// The text's own line ends become CR LF; the text ends with one.
void AddTextLines(std::string& out, std::string_view text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            AddLine(out, line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty() || text.empty() || (text.back() != '\n' && text.back() != '\r'))
        AddLine(out, line);
}

void AddTextPart(std::string& out, const std::string& text, bool withinMultipart)
{
    if (IsAscii(text)) {
        if (withinMultipart) {
            AddLine(out, "Content-Type: text/plain");
            AddLine(out, "Content-Transfer-Encoding: 7bit");
        }
        AddLine(out, "");
        AddTextLines(out, text);
        return;
    }
    if (!withinMultipart)
        AddLine(out, "MIME-Version: 1.0");
    AddLine(out, "Content-Type: text/plain; charset=" + std::string(Charset));
    AddLine(out, "Content-Transfer-Encoding: base64");
    AddLine(out, "");
    std::string crlf;
    AddTextLines(crlf, text);
    AddBase64Lines(out, Utf8ToCp1251(crlf));
}

bool IsAttributeChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string PercentEncoded(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (IsAttributeChar(c)) {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

bool IsPlainName(std::string_view name)
{
    return IsAscii(name) && name.size() <= PlainNameLength && name.find_first_of("\"\\") == std::string_view::npos;
}

// ; name*0*=windows-1251''%CE%F2...; name*1*=... with each piece on a line
// of its own, never splitting a %XX.
std::string ContinuedParameter(std::string_view parameter, std::string_view bytes)
{
    std::string encoded = PercentEncoded(bytes);
    std::string out;
    size_t at = 0;
    for (int piece = 0; at < encoded.size() || piece == 0; ++piece) {
        size_t end = std::min(at + ParameterPieceLength, encoded.size());
        if (end < encoded.size() && end >= 1 && encoded[end - 1] == '%')
            end -= 1;
        else if (end < encoded.size() && end >= 2 && encoded[end - 2] == '%')
            end -= 2;
        out += ";\r\n " + std::string(parameter) + "*" + std::to_string(piece) + "*=";
        if (piece == 0)
            out += std::string(Charset) + "''";
        out += encoded.substr(at, end - at);
        at = end;
    }
    return out;
}

void AddAttachmentPart(std::string& out, const TvezMailMessage& m)
{
    if (IsPlainName(m.AttachName)) {
        std::string quoted = "\"" + m.AttachName + "\"";
        AddLine(out, "Content-Type: " + m.AttachType + "; name=" + quoted);
        AddLine(out, "Content-Transfer-Encoding: base64");
        AddLine(out, "Content-Disposition: attachment; filename=" + quoted);
    } else {
        // Readers that know parameter continuations (RFC 2231) take
        // filename*; older ones show the encoded word of name.
        AddLine(out, "Content-Type: " + m.AttachType + ";\r\n name=\"" + EncodeMailHeaderText(m.AttachName) + "\"");
        AddLine(out, "Content-Transfer-Encoding: base64");
        AddLine(out, "Content-Disposition: attachment" + ContinuedParameter("filename", Utf8ToCp1251(m.AttachName)));
    }
    AddLine(out, "");
    AddBase64Lines(out, m.Attachment);
}

// A line of the message that begins with "." gets a second one, so that
// no line of the text can end the message early.
std::string DotStuffed(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    size_t at = 0;
    if (!text.empty() && text[0] == '.')
        out += '.';
    for (size_t next; (next = text.find("\n.", at)) != std::string::npos; at = next + 1) {
        out.append(text, at, next + 1 - at);
        out += '.';
    }
    out.append(text, at);
    return out;
}

}

std::string EncodeMailHeaderText(const std::string& text)
{
    if (IsAscii(text))
        return text;
    std::string bytes = Utf8ToCp1251(text);
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += EncodedWordBytes) {
        if (at > 0)
            out += "\r\n ";
        out += "=?" + std::string(Charset) + "?B?" + Base64Encode(std::string_view(bytes).substr(at, EncodedWordBytes))
            + "?=";
    }
    return out;
}

std::string BuildMailMessage(const TvezMailMessage& m)
{
    std::string out;
    AddLine(out, "Date: " + DateTimeToRFCDateTime(m.Date));
    AddLine(out, "Subject: " + EncodeMailHeaderText(m.Subject));
    AddLine(out, "To: " + m.To);
    AddLine(out, "From: " + m.From);
    AddLine(out, "X-Mailer: " + std::string(Mailer));
    if (m.HasAttachment) {
        std::string delimiter = "--" + std::string(Boundary);
        AddLine(out, "MIME-Version: 1.0");
        AddLine(out, "Content-Type: multipart/mixed; boundary=\"" + std::string(Boundary) + "\"");
        AddLine(out, "");
        AddLine(out, delimiter);
        AddTextPart(out, m.Text, true);
        AddLine(out, delimiter);
        AddAttachmentPart(out, m);
        AddLine(out, "");
        AddLine(out, delimiter + "--");
    } else {
        AddTextPart(out, m.Text, false);
    }
    out = DotStuffed(out);
    AddLine(out, ".");
    return out;
}
