#pragma once

#include "protocol/vesk_frame.h"

#include <algorithm>
#include <string>
#include <vector>

// Frame helpers for tests: hex text to bytes, and replies made from a code
// and data with a correct check, as a controller would send them.

using TBytes = std::vector<uint8_t>;

inline TBytes Hex(const std::string& text)
{
    TBytes out;
    int nibble = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

// The unescaped frame start, addr, length, code, data, check.
inline TBytes MakeFrame(uint8_t start, uint8_t addr, uint8_t code, const TBytes& data)
{
    TBytes f(data.size() + 4);
    f[0] = start;
    f[1] = addr;
    f[2] = static_cast<uint8_t>(data.size());
    f[3] = code;
    std::copy(data.begin(), data.end(), f.begin() + 4);
    uint16_t fcs = static_cast<uint16_t>(~VeskFcs16(0xFFFF, f.data(), static_cast<int>(f.size())));
    f.push_back(static_cast<uint8_t>(fcs & 0xFF));
    f.push_back(static_cast<uint8_t>(fcs >> 8));
    return f;
}

inline TBytes Escape(const TBytes& frame)
{
    TBytes out;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (i > 0 && VeskNeedsEscape(frame[i])) {
            out.push_back(VeskEscape);
            out.push_back(static_cast<uint8_t>(~frame[i]));
        } else {
            out.push_back(frame[i]);
        }
    }
    return out;
}

// A reply as received from the line: escaped bytes fed through Acquire.
inline TVeskReply ReceiveReply(const TBytes& lineBytes)
{
    TVeskReply r;
    r.Acquire(lineBytes.data(), static_cast<int>(lineBytes.size()));
    return r;
}

inline TVeskReply MakeReply(uint8_t code, const TBytes& data, uint8_t addr = 1)
{
    return ReceiveReply(Escape(MakeFrame(VeskReplyStart, addr, code, data)));
}

inline TBytes FrameBytes(const TVeskBase& f)
{
    return TBytes(f.GetPtr(), f.GetPtr() + f.GetLen());
}

// The data bytes of an unescaped request.
inline TBytes RequestData(const TVeskRequest& r)
{
    TBytes out;
    for (int i = 0; i < r.GetDataLen(); ++i)
        out.push_back(r.GetBuf(4 + i));
    return out;
}

// A request turned into the reply that echoes its data with another code.
inline TVeskReply EchoAsReply(const TVeskRequest& r, uint8_t code)
{
    return MakeReply(code, RequestData(r), r.GetBuf(1));
}
