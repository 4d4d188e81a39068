/*
 * Cuts the bytes received from a mail server into whole replies. Fed bytes gather in FBuffer, are
 * split at LF and checked line by line; accepted lines wait in FPending until one without "-"
 * after its code completes the reply. Take hands out one reply per call, so it is called again for
 * further replies from the same read. A malformed line stays in the buffer, and further calls fail
 * on it again until Clear empties both.
 */
#include "report/output/export/smtp_reply.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Makes a server's line fit for an error text: control bytes become "?", and only the first 40
// bytes are shown.
std::string Printable(std::string_view line)
{
    constexpr size_t Shown = 40;
    std::string out;
    for (char c : line.substr(0, Shown))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    if (line.size() > Shown)
        out += "...";
    return out;
}

}

// reply-line -> 3DIGIT [ ("-" / SP) text ]
bool ParseSMTPReplyLine(std::string_view line, int& code, bool& more)
{
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return false;
    // "250" alone is accepted as a last line, while "2500" is refused for its fourth character.
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return false;
    code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    more = line.size() > 3 && line[3] == '-';
    return true;
}

TvezSMTPTake TvezSMTPReplyReader::Take(TvezSMTPReply& reply, std::string& error)
{
    // Lines of a multi-line reply move to FPending as they complete, so
    // bytes dribbling in are looked at once each.
    size_t start = 0;
    TvezSMTPTake result = TvezSMTPTake::NeedMore;
    for (;;) {
        size_t end = FBuffer.find('\n', start);
        if (end == std::string::npos) {
            // An unfinished line is limited too; without this, a server that sends no LF would
            // make the buffer grow without end.
            if (FBuffer.size() - start > MaxLineLength) {
                error = "reply line longer than " + std::to_string(MaxLineLength) + " bytes";
                result = TvezSMTPTake::Malformed;
            }
            break;
        }
        std::string_view line(FBuffer.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        int code = 0;
        bool more = false;
        if (line.size() > MaxLineLength) {
            error = "reply line longer than " + std::to_string(MaxLineLength) + " bytes";
            result = TvezSMTPTake::Malformed;
        } else if (!ParseSMTPReplyLine(line, code, more)) {
            error = "'" + Printable(line) + "' is not a reply line";
            result = TvezSMTPTake::Malformed;
        } else if (!FPending.Lines.empty() && code != FPending.Code) {
            error = "reply line '" + Printable(line) + "' continues a reply with code " + std::to_string(FPending.Code);
            result = TvezSMTPTake::Malformed;
        } else if (FPending.Lines.size() >= MaxReplyLines) {
            error = "reply of more than " + std::to_string(MaxReplyLines) + " lines";
            result = TvezSMTPTake::Malformed;
        }
        if (result == TvezSMTPTake::Malformed)
            break;
        FPending.Code = code;
        FPending.Lines.emplace_back(line);
        start = end + 1;
        if (!more) {
            reply = std::move(FPending);
            // Moving leaves the old Code in place and the vector's content unspecified; the reset
            // keeps them from being compared with the next reply.
            FPending = {};
            result = TvezSMTPTake::Reply;
            break;
        }
    }
    // Drops the accepted lines in one go; an unfinished line stays for the next call.
    FBuffer.erase(0, start);
    return result;
}

void TvezSMTPReplyReader::Clear()
{
    FBuffer.clear();
    FPending = {};
}
