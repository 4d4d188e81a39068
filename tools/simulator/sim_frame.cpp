/*
 * Cuts request frames out of raw line bytes, builds and escapes frames for sending, and turns
 * bytes into hexadecimal text and back. The decoder keeps its partial frame and escape state
 * between calls of Feed, so a frame may arrive in pieces. A frame to send goes through
 * SimBuildFrame first and SimEscape second, because the check is computed over unescaped bytes.
 */
#include "tools/simulator/sim_frame.h"

#include "platform/core/exception.h"
#include "protocol/vesk_frame.h"

#include <algorithm>

namespace {

constexpr int FrameOverhead = 6; // start, addr, n, code, two check bytes

}

std::vector<TSimFrame> TSimFrameDecoder::Feed(const uint8_t* bytes, size_t count)
{
    std::vector<TSimFrame> frames;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // The start bytes are tested before a pending escape, so a raw F1 right after an F3 still
        // begins a new frame.
        if (b == SimRequestStart || b == SimReplyStart) {
            FFrame.clear();
            FPending = false;
            FCollecting = b == SimRequestStart;
            if (FCollecting)
                FFrame.push_back(b);
            continue;
        }
        if (!FCollecting)
            continue;
        if (FPending) {
            FPending = false;
            // The complement undoes the escape: F3 0E on the line gives F1 here, which is stored
            // as content and not taken for a start.
            FFrame.push_back(static_cast<uint8_t>(~b));
        } else if (b == SimEscapeByte) {
            FPending = true;
            continue;
        } else {
            FFrame.push_back(b);
        }
        // The length byte can be read only once three bytes are in. With n = 2 the frame is
        // complete at 2 + 6 = 8 bytes.
        if (FFrame.size() >= 3 && FFrame.size() == static_cast<size_t>(FFrame[2]) + FrameOverhead) {
            TSimFrame f;
            f.Bytes = std::move(FFrame);
            // Running the FCS on over its own complemented check bytes ends in a fixed value when
            // the frame is intact. A frame that fails is still returned, with CheckOk false.
            f.CheckOk = VeskFcs16(0xFFFF, f.Bytes.data(), static_cast<int>(f.Bytes.size())) == VeskGoodFcs;
            frames.push_back(std::move(f));
            Reset();
        }
    }
    return frames;
}

void TSimFrameDecoder::Reset()
{
    FFrame.clear();
    FCollecting = false;
    FPending = false;
}

TSimBytes SimBuildFrame(uint8_t start, uint8_t addr, uint8_t code, const TSimBytes& data)
{
    if (data.size() > 255)
        throw EInvalidOperation("Simulator: a frame carries at most 255 data bytes, not " + std::to_string(data.size()));
    TSimBytes f(data.size() + 4);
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

TSimBytes SimEscape(const TSimBytes& frame)
{
    TSimBytes out;
    out.reserve(frame.size() * 2);
    for (size_t i = 0; i < frame.size(); ++i) {
        if (i > 0 && VeskNeedsEscape(frame[i])) {
            out.push_back(SimEscapeByte);
            out.push_back(static_cast<uint8_t>(~frame[i]));
        } else {
            out.push_back(frame[i]);
        }
    }
    return out;
}

std::string SimHex(const TSimBytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 0x0F]);
    }
    return s;
}

bool SimParseHex(std::string_view text, TSimBytes& out)
{
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return false;
    TSimBytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]);
        int lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // out is replaced only after the whole text has parsed, so a failure leaves it as it was.
    out = std::move(bytes);
    return true;
}
