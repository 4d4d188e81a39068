#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The HTTP form of the protocol. A frame goes out as
//
//   GET /ctl?cmd=<escaped frame, two upper-case hex digits a byte> HTTP/1.1
//   Connection:Keep-Alive / Cache-Control:no-cache / User-Agent:Vostrelian /
//   Host:<address>:<port> / Accept:*/*  and an empty line
//
// and its reply comes back as the body of a "200" response: the escaped
// reply frame as hexadecimal text, beginning with "F2", its length given by
// Content-Length.

// The receive area: what one connection may hold of responses not yet taken.
constexpr size_t HttpAreaSize = 65000;
// A header section longer than this is no controller's answer.
constexpr size_t HttpMaxHeader = 8192;

std::string HttpRequestText(const uint8_t* bytes, int count, const std::string& address, int port);

enum class THttpTake {
    NeedMore, // the front response is not complete yet
    Reply,    // a reply was decoded
    Dropped,  // the front bytes are no reply and were consumed
};

struct THttpResponse {
    THttpTake Result { THttpTake::NeedMore };
    size_t Consumed { 0 };          // bytes to remove from the front of the area
    std::vector<uint8_t> Bytes;     // the decoded reply
    std::string Reason;             // why bytes were dropped
};

// Looks at the front of the received bytes and takes one response: its own
// status line, headers and Content-Length bytes of body. A reply needs
// status 200 and a body beginning with "F2"; anything else that is complete
// is dropped alone, and bytes that are no response are dropped up to the
// next "HTTP/".
THttpResponse TakeHttpResponse(std::string_view area);

// Where the next response may begin at or after from: the next "HTTP/", or
// a trailing part of it that more bytes may complete, or the end.
size_t NextHttpStart(std::string_view area, size_t from);
