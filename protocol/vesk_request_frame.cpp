/*
 * Writes and checks request frames in the buffer inherited from TVeskBase. Begin, the Put family
 * and Finish must run in that order: Begin leaves the length byte at 0, the Puts advance FLen, and
 * Finish derives the length from FLen and appends the check.
 */
#include "protocol/vesk_request_frame.h"

#include <algorithm>

namespace {

// The year byte counts from 2000 in eight bits; years outside 2000..2255 are
// clamped so that 2300 never goes out as 2044.
uint8_t YearByte(int year)
{
    return static_cast<uint8_t>(std::clamp(year - 2000, 0, 255));
}

}

bool TVeskRequestFrame::GetValid() const
{
    // Unescaping goes to a scratch buffer, so the request keeps its form. The length test guards
    // the read of plain[0].
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unescaped(scratch, len);
    return len >= VeskOverhead && plain[0] == VeskRequestStart
        && VeskFcs16(VeskFcsStart, plain, len) == VeskGoodFcs;
}

void TVeskRequestFrame::Clear()
{
    TVeskBase::Clear();
    FPacked = false;
}

void TVeskRequestFrame::Begin(int addr, int code)
{
    Clear();
    FBuf[0] = VeskRequestStart;
    FBuf[1] = Lo(addr);
    FBuf[2] = 0;
    FBuf[3] = Lo(code);
    FLen = VeskHeaderSize;
}

// The limit leaves two bytes free so that Finish can still append the check; a byte beyond it is
// dropped silently.
void TVeskRequestFrame::Put(uint8_t b)
{
    // Builders never pass 255 data bytes; the guard keeps a mistake from
    // writing past the frame.
    if (FLen < VeskMaxFrame - 2)
        FBuf[static_cast<size_t>(FLen++)] = b;
}

void TVeskRequestFrame::PutWord(int w)
{
    Put(Lo(w));
    Put(Hi(w));
}

void TVeskRequestFrame::PutTriple(int v)
{
    // 0x012345 is sent as 45 23 01.
    Put(Lo(v));
    Put(Hi(v));
    Put(Lo(v >> 16));
}

void TVeskRequestFrame::PutDate(TDateTime t)
{
    TDateTimeParts p = DecodeDateTime(t);
    Put(static_cast<uint8_t>(p.Day));
    Put(static_cast<uint8_t>(p.Month));
    Put(YearByte(p.Year));
}

void TVeskRequestFrame::PutDateTime(TDateTime t)
{
    TDateTimeParts p = DecodeDateTime(t);
    Put(static_cast<uint8_t>(p.Day));
    Put(static_cast<uint8_t>(p.Month));
    Put(YearByte(p.Year));
    Put(static_cast<uint8_t>(p.Hour));
    Put(static_cast<uint8_t>(p.Minute));
    Put(static_cast<uint8_t>(p.Second));
}

void TVeskRequestFrame::Finish()
{
    // The length must be in place before CalcCS runs, because the check covers it. A check of
    // 0x1234 is appended as 34 12.
    FBuf[2] = static_cast<uint8_t>(FLen - VeskHeaderSize);
    uint16_t fcs = static_cast<uint16_t>(~CalcCS(FBuf.data(), FLen, 0));
    FBuf[static_cast<size_t>(FLen++)] = static_cast<uint8_t>(fcs & 0xFF);
    FBuf[static_cast<size_t>(FLen++)] = static_cast<uint8_t>(fcs >> 8);
}

void TVeskRequestFrame::NoDataRequest(int addr, int code)
{
    Begin(addr, code);
    Finish();
}

void TVeskRequestFrame::ByteDataRequest(int addr, int code, int value)
{
    Begin(addr, code);
    Put(Lo(value));
    Finish();
}

void TVeskRequestFrame::WordDataRequest(int addr, int code, int value)
{
    Begin(addr, code);
    PutWord(value);
    Finish();
}
