#include "protocol/vesk_frame_base.h"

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

constexpr char HexDigits[] = "0123456789ABCDEF";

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
    bool pending = false;
    return VeskUnescape(line, count, out, pending);
}

int VeskUnescape(const uint8_t* line, int count, uint8_t* out, bool& pending)
{
    int o = 0;
    pending = false;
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
    FCrc = VeskFcsStart;
    return *this;
}

void TVeskBase::Clear()
{
    // Bytes past FLen are always zero (every writer appends at FLen, and
    // unescaping zeroes what it frees), so this zeroes the whole buffer.
    std::fill_n(FBuf.begin(), FLen, 0);
    FLen = 0;
}

const uint8_t* TVeskBase::Unescaped(TBuffer& scratch, int& len) const
{
    if (!FPacked) {
        len = FLen;
        return FBuf.data();
    }
    len = VeskUnescape(FBuf.data(), FLen, scratch.data());
    return scratch.data();
}

uint8_t TVeskBase::GetBuf(int i) const
{
    if (i < 0)
        return 0;
    if (!FPacked)
        return i < FLen ? FBuf[static_cast<size_t>(i)] : 0;
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unescaped(scratch, len);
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

uint16_t TVeskBase::CalcCS(const uint8_t* data, int count, int offset) const
{
    FCrc = VeskFcsStart;
    if (FPacked || !data || count < 0 || offset < 0 || count + offset > VeskBufSize)
        return 0;
    FCrc = VeskFcs16(FCrc, data + offset, count);
    return FCrc;
}

void TVeskBase::SetPacked(bool packed)
{
    if (packed == FPacked)
        return;
    if (packed)
        EncodeData();
    else
        DecodeData();
    FPacked = packed;
}

void TVeskBase::EncodeData()
{
    if (FPacked || !GetValid())
        return;
    // A valid frame is at most 261 bytes and so always fits escaped; the
    // bound is checked anyway so that no byte is ever written past the
    // buffer and no frame goes out half-escaped.
    TBuffer work;
    int o = VeskEscapeFrame(FBuf.data(), FLen, work.data(), VeskBufSize);
    if (o < 0)
        return;
    // Escaping only lengthens the frame: what lies past it stays zero.
    std::copy_n(work.begin(), o, FBuf.begin());
    FLen = o;
}

void TVeskBase::DecodeData()
{
    if (!FPacked)
        return;
    int len = VeskUnescape(FBuf.data(), FLen, FBuf.data());
    std::fill(FBuf.begin() + len, FBuf.begin() + FLen, 0);
    FLen = len;
}

void TVeskBase::Byte2HEX(uint8_t b, char out[2])
{
    out[0] = HexDigits[b >> 4];
    out[1] = HexDigits[b & 0x0F];
}

std::string TVeskBase::Byte2HEX(uint8_t b)
{
    return { HexDigits[b >> 4], HexDigits[b & 0x0F] };
}

std::string TVeskBase::GetAsString() const
{
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unescaped(scratch, len);
    std::string text(static_cast<size_t>(len) * 3, ' ');
    for (int i = 0; i < len; ++i)
        Byte2HEX(plain[i], &text[static_cast<size_t>(3 * i)]);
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
