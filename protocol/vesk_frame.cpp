#include "protocol/vesk_frame.h"

#include "platform/core/exception.h"

#include <algorithm>

namespace {

// The FCS-16 tables of the reflected polynomial 0x8408: Fcs[0][b] is one
// step for the byte b, Fcs[k][b] the same followed by k steps of zero
// bytes. With them four bytes take one step (slicing by four): the check
// runs over every reply several times (assembly, validity, each parser), and
// one table lookup a byte made it a third of a reply's cost.
using TFcsTables = std::array<std::array<uint16_t, 256>, 4>;

constexpr TFcsTables MakeFcsTables()
{
    TFcsTables t {};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i)
            v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
        t[0][b] = static_cast<uint16_t>(v);
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (unsigned b = 0; b < 256; ++b)
            t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr TFcsTables Fcs = MakeFcsTables();

}

bool VeskNeedsEscape(uint8_t b)
{
    return b == 0xF1 || b == 0xF2 || b == 0xF3 || b == 0x11 || b == 0x13 || b == 0x2B;
}

uint16_t VeskFcs16(uint16_t fcs, const uint8_t* data, int count)
{
    int i = 0;
    // The first two bytes of each four go into the 16-bit register, the
    // other two are looked up on their own.
    for (; i + 4 <= count; i += 4) {
        unsigned x = fcs ^ (data[i] | (data[i + 1] << 8));
        fcs = static_cast<uint16_t>(Fcs[3][x & 0xFF] ^ Fcs[2][x >> 8] ^ Fcs[1][data[i + 2]] ^ Fcs[0][data[i + 3]]);
    }
    for (; i < count; ++i)
        fcs = static_cast<uint16_t>((fcs >> 8) ^ Fcs[0][(fcs ^ data[i]) & 0xFF]);
    return fcs;
}

int VeskEscapeFrame(const uint8_t* frame, int count, uint8_t* out, int room)
{
    if (count <= 0)
        return 0;
    if (room < 1)
        return -1;
    int o = 0;
    out[o++] = frame[0];
    for (int j = 1; j < count; ++j) {
        uint8_t b = frame[j];
        int need = VeskNeedsEscape(b) ? 2 : 1;
        if (o + need > room)
            return -1;
        if (need == 2) {
            out[o++] = VeskEscape;
            out[o++] = static_cast<uint8_t>(~b);
        } else {
            out[o++] = b;
        }
    }
    return o;
}

int VeskUnescape(const uint8_t* line, int count, uint8_t* out)
{
    int o = 0;
    bool pending = false;
    for (int i = 0; i < count; ++i) {
        uint8_t b = line[i];
        if (pending) {
            pending = false;
            out[o++] = static_cast<uint8_t>(~b);
        } else if (b == VeskEscape) {
            pending = true;
        } else {
            out[o++] = b;
        }
    }
    return o;
}

TVeskBase::TVeskBase(const TVeskBase& other)
    : FBuf(other.FBuf)
    , FLen(other.FLen)
    , FPacked(other.FPacked)
{
}

TVeskBase& TVeskBase::operator=(const TVeskBase& other)
{
    FBuf = other.FBuf;
    FLen = other.FLen;
    FPacked = other.FPacked;
    FCrc = 0xFFFF;
    return *this;
}

void TVeskBase::ClearBuffer()
{
    FBuf.fill(0);
    FLen = 0;
}

int TVeskBase::Unescaped(TBuffer& out) const
{
    if (!FPacked) {
        out = FBuf;
        return FLen;
    }
    out.fill(0);
    return VeskUnescape(FBuf.data(), FLen, out.data());
}

uint8_t TVeskBase::GetBuf(int i) const
{
    if (i < 0)
        return 0;
    if (!FPacked)
        return i < FLen ? FBuf[i] : 0;
    TBuffer plain;
    int len = Unescaped(plain);
    return i < len ? plain[i] : 0;
}

int TVeskBase::GetAddr() const
{
    return GetValid() ? GetBuf(1) : -1;
}

int TVeskBase::GetCode() const
{
    return GetValid() ? GetBuf(3) : -1;
}

int TVeskBase::GetDataLen() const
{
    return GetBuf(2);
}

uint16_t TVeskBase::CalcCS(const uint8_t* data, int count, int offset) const
{
    FCrc = 0xFFFF;
    if (FPacked || count < 0 || offset < 0 || count + offset > VeskBufSize)
        return 0;
    FCrc = VeskFcs16(FCrc, data + offset, count);
    return FCrc;
}

void TVeskBase::SetPacked(bool packed)
{
    if (packed == FPacked)
        return;
    if (packed) {
        EncodeData();
        FPacked = true;
    } else {
        DecodeData();
        FPacked = false;
    }
}

void TVeskBase::EncodeData()
{
    if (FPacked || !GetValid())
        return;
    // A valid frame is at most 261 bytes and so always fits escaped; the
    // bound is checked anyway so that no byte is ever written past the
    // buffer and no frame goes out half-escaped.
    TBuffer work {};
    int o = VeskEscapeFrame(FBuf.data(), FLen, work.data(), VeskBufSize);
    if (o < 0)
        return;
    FBuf = work;
    FLen = o;
}

void TVeskBase::DecodeData()
{
    if (!FPacked)
        return;
    TBuffer work {};
    int len = VeskUnescape(FBuf.data(), FLen, work.data());
    FBuf = work;
    FLen = len;
}

void TVeskBase::Byte2HEX(uint8_t b, char out[2])
{
    static const char digits[] = "0123456789ABCDEF";
    out[0] = digits[b >> 4];
    out[1] = digits[b & 0x0F];
}

std::string TVeskBase::GetAsString() const
{
    TBuffer plain;
    int len = Unescaped(plain);
    std::string text;
    text.reserve(static_cast<size_t>(len) * 3);
    for (int i = 0; i < len; ++i) {
        char hex[2];
        Byte2HEX(plain[i], hex);
        text.append(hex, 2);
        text += ' ';
    }
    return text;
}

uint8_t TVeskBase::ByteToBCD(uint8_t b)
{
    return static_cast<uint8_t>(((b / 10) % 10) * 16 + b % 10);
}

uint8_t TVeskBase::BCDToByte(uint8_t b)
{
    return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F));
}

// ---- TVeskRequest

bool TVeskRequest::GetValid() const
{
    TBuffer plain;
    int len = Unescaped(plain);
    if (len < VeskOverhead || plain[0] != VeskRequestStart)
        return false;
    return VeskFcs16(0xFFFF, plain.data(), len) == VeskGoodFcs;
}

void TVeskRequest::Clear()
{
    ClearBuffer();
    FPacked = false;
}

// ---- TVeskReply

void TVeskReply::Clear()
{
    ClearBuffer();
    FPacked = true;
}

bool TVeskReply::GetIncomplete() const
{
    if (FLen < VeskOverhead || FBuf[0] != VeskReplyStart)
        return true;
    TBuffer plain;
    int len = Unescaped(plain);
    return len < plain[2] + VeskOverhead;
}

bool TVeskReply::GetValid() const
{
    if (GetIncomplete())
        return false;
    if (FPacked)
        return false;
    int frameLen = FBuf[2] + VeskOverhead;
    return CalcCS(FBuf.data(), frameLen, 0) == VeskGoodFcs;
}

void TVeskReply::Acquire(const uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    if (!FPacked)
        throw EInvalidOperation("VESK reply is unpacked: received bytes can only be added to a packed reply.");

    // Follow the unescaped length as bytes arrive, so that completeness is
    // known without decoding the frame again for every byte.
    TBuffer plain;
    int plainLen = FLen > 0 ? Unescaped(plain) : 0;
    bool pending = FLen > 0 && FBuf[FLen - 1] == VeskEscape;
    auto complete = [&] { return plainLen >= 3 && plainLen >= plain[2] + VeskOverhead; };

    for (int i = 0; i < count; ++i) {
        if (FLen > 0 && complete())
            return;
        uint8_t b = bytes[i];
        if (b == VeskReplyStart) {
            ClearBuffer();
            FBuf[FLen++] = b;
            plain[0] = b;
            plainLen = 1;
            pending = false;
            continue;
        }
        if (FLen == 0)
            continue;
        if (FLen >= VeskBufSize)
            continue; // past any legal frame: the reply will fail its check
        FBuf[FLen++] = b;
        if (pending) {
            pending = false;
            plain[plainLen++] = static_cast<uint8_t>(~b);
        } else if (b == VeskEscape) {
            pending = true;
        } else {
            plain[plainLen++] = b;
        }
    }
}

uint8_t TVeskReply::GetData(int i) const
{
    if (FPacked)
        throw Exception("VESK reply is packed.");
    if (!GetValid())
        throw Exception("VESK reply is invalid.");
    if (i < 0 || i >= GetDataLen())
        throw Exception("Data index out of range.");
    return FBuf[VeskHeaderSize + i];
}
