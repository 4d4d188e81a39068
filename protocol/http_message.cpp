/*
 * Writes a request frame as the text of a GET request and cuts replies out of the bytes received
 * so far. TakeHttpResponse looks at the front of the area and has three outcomes: more bytes are
 * needed, a stretch is dropped with a reason, or a reply is decoded from hexadecimal. Consumed
 * tells how many bytes from the front are dealt with. After damaged input NextHttpStart finds
 * where to resume, so the response behind a bad one can still be read. No state is kept between
 * calls.
 */
#include "protocol/http_message.h"

#include "platform/core/ascii_case.h"
#include "platform/core/hex.h"

#include <algorithm>

namespace {

constexpr std::string_view ResponseStart = "HTTP/";
constexpr std::string_view HeaderEnd = "\r\n\r\n";
// Six digits are plenty: a body longer than the area can never be held.
constexpr size_t MaxLengthDigits = 6;

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

THttpResponse Drop(size_t consumed, std::string reason)
{
    THttpResponse r;
    r.Result = THttpTake::Dropped;
    r.Consumed = consumed;
    r.Reason = std::move(reason);
    return r;
}

// status-line -> "HTTP/" digit "." digit SP 3digit ...
int StatusCode(std::string_view line)
{
    size_t space = line.find(' ');
    // Three digits must follow the space: in "HTTP/1.1 200 OK" it is at index 8, so the line needs
    // at least 12 characters.
    if (space == std::string_view::npos || line.size() < space + 4)
        return -1;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        code = code * 10 + (line[i] - '0');
    }
    // Refuses a longer number such as "2000", but accepts a line that ends right after the code.
    if (line.size() > space + 4 && line[space + 4] != ' ')
        return -1;
    return code;
}

// The Content-Length of the header lines: -1 when missing, -2 when it is
// no plain decimal number of a sane size or appears twice with two values.
long ContentLength(std::string_view headers)
{
    long length = -1;
    size_t pos = 0;
    while (pos < headers.size()) {
        size_t end = headers.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = headers.size();
        std::string_view line = headers.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || !SameAsciiText(Trim(line.substr(0, colon)), "content-length"))
            continue;
        std::string_view value = Trim(line.substr(colon + 1));
        // The limit counts digits, not the value, so "0000012" is refused as well; it also keeps
        // the sum below from overflowing.
        if (value.empty() || value.size() > MaxLengthDigits
            || value.find_first_not_of("0123456789") != std::string_view::npos)
            return -2;
        long v = 0;
        for (char c : value)
            v = v * 10 + (c - '0');
        if (length >= 0 && v != length)
            return -2;
        length = v;
    }
    return length;
}

// These statuses never carry a body in HTTP, so the response ends with its headers and no
// Content-Length is looked for.
bool Bodiless(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

}

std::string HttpRequestText(const uint8_t* bytes, int count, const std::string& address, int port)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text = "GET /ctl?cmd=";
    for (int i = 0; i < count; ++i) {
        // High half first, two digits for each byte: 0x02 0x1F becomes "021F".
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    text += " HTTP/1.1\r\n"
            "Connection:Keep-Alive\r\n"
            "Cache-Control:no-cache\r\n"
            "User-Agent:Vostrelian\r\n"
            "Host:";
    text += address + ":" + std::to_string(port) + "\r\n";
    text += "Accept:*/*\r\n\r\n";
    return text;
}

size_t NextHttpStart(std::string_view area, size_t from)
{
    if (from >= area.size())
        return area.size();
    size_t pos = area.find(ResponseStart, from);
    if (pos != std::string_view::npos)
        return pos;
    // Keep a tail that may grow into "HTTP/" with the next chunk.
    size_t keep = std::min(area.size() - from, ResponseStart.size() - 1);
    // Tries the longest tail first: an area ending in "HTT" keeps those three characters. The tail
    // never reaches back before from, so the result is never below it.
    for (; keep > 0; --keep)
        if (ResponseStart.substr(0, keep) == area.substr(area.size() - keep))
            return area.size() - keep;
    return area.size();
}

THttpResponse TakeHttpResponse(std::string_view area)
{
    THttpResponse need;
    if (area.empty())
        return need;
    if (area.substr(0, ResponseStart.size()) != ResponseStart) {
        // A front such as "HT" may still become a response start, so it waits instead of being
        // dropped.
        if (ResponseStart.substr(0, area.size()) == area)
            return need;
        return Drop(NextHttpStart(area, 1), "no response start");
    }
    // The search starts at 1 to pass over this response's own start; every drop up to next
    // therefore removes at least one byte.
    size_t next = NextHttpStart(area, 1);
    size_t headerEnd = area.find(HeaderEnd);
    if (headerEnd == std::string_view::npos || headerEnd > next) {
        // A new response before this one's headers ended: this one was cut.
        if (next < area.size() && area.substr(next, ResponseStart.size()) == ResponseStart)
            return Drop(next, "response cut short");
        if (area.size() > HttpMaxHeader)
            return Drop(next, "header too long");
        return need;
    }
    if (headerEnd > HttpMaxHeader)
        return Drop(next, "header too long");
    size_t lineEnd = area.find("\r\n");
    int status = StatusCode(area.substr(0, lineEnd));
    if (status < 0)
        return Drop(next, "malformed status line");
    size_t bodyStart = headerEnd + HeaderEnd.size();
    if (Bodiless(status))
        return Drop(bodyStart, "status " + std::to_string(status));
    long length = ContentLength(area.substr(lineEnd + 2, headerEnd - lineEnd));
    if (length == -1)
        return Drop(next, "no Content-Length");
    // Also catches the -2 of ContentLength. A body larger than the area could never arrive whole,
    // and waiting for it would not end.
    if (length < 0 || static_cast<size_t>(length) > HttpAreaSize)
        return Drop(next, "bad Content-Length");
    size_t bodyLength = static_cast<size_t>(length);
    // Hexadecimal text never holds "HTTP/": one inside the body means the
    // body was cut short, and taking it would pair this response's length
    // with the next one's bytes.
    size_t cut = area.find(ResponseStart, bodyStart);
    // Tested before the wait for missing bytes: with a length of 10 and only "F201" before the
    // next "HTTP/", the response is dropped at once, and the area resumes at that start.
    if (cut != std::string_view::npos && cut < bodyStart + bodyLength)
        return Drop(cut, "body cut short");
    if (area.size() - bodyStart < bodyLength)
        return need;
    std::string_view body = area.substr(bodyStart, bodyLength);
    size_t consumed = bodyStart + bodyLength;
    // The status is judged only once the whole body is here, so an error response is removed
    // together with its text.
    if (status != 200)
        return Drop(consumed, "status " + std::to_string(status));
    if (body.size() < 2 || !SameAsciiText(body.substr(0, 2), "F2"))
        return Drop(consumed, "body is no reply");
    THttpResponse r;
    r.Result = THttpTake::Reply;
    r.Consumed = consumed;
    r.Bytes.reserve(body.size() / 2);
    // Two characters make one byte, so "F2010A" gives F2 01 0A; an odd last character is left out.
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        int hi = HexDigitValue(body[i]), lo = HexDigitValue(body[i + 1]);
        // A pair that is no hex digit gives 0; the frame check refuses it.
        r.Bytes.push_back(hi < 0 || lo < 0 ? 0 : static_cast<uint8_t>(hi * 16 + lo));
    }
    return r;
}
