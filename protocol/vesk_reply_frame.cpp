#include "protocol/vesk_reply_frame.h"

#include "platform/core/exception.h"

namespace {

// Whether the unescaped bytes hold as many as their length byte asks for.
bool Whole(const uint8_t* plain, int len)
{
    return len > 2 && len >= plain[2] + VeskOverhead;
}

}

void TVeskReplyFrame::Clear()
{
    TVeskBase::Clear();
    FPacked = true;
}

TVeskTake TVeskReplyFrame::Judge(const uint8_t* plain, int len) const
{
    if (FLen == 0)
        return TVeskTake::NotForUs;
    if (FLen < VeskOverhead || FBuf[0] != VeskReplyStart || !Whole(plain, len))
        return TVeskTake::NeedMore;
    // Bytes past the frame's end are not the check's business.
    bool good = VeskFcs16(VeskFcsStart, plain, plain[2] + VeskOverhead) == VeskGoodFcs;
    return good ? TVeskTake::Frame : TVeskTake::Malformed;
}

TVeskTake TVeskReplyFrame::Judge() const
{
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unescaped(scratch, len);
    return Judge(plain, len);
}

bool TVeskReplyFrame::GetIncomplete() const
{
    if (FLen < VeskOverhead || FBuf[0] != VeskReplyStart)
        return true;
    TBuffer scratch;
    int len = 0;
    const uint8_t* plain = Unescaped(scratch, len);
    return !Whole(plain, len);
}

TVeskTake TVeskReplyFrame::Acquire(const uint8_t* bytes, int count)
{
    if (!bytes || count < 0)
        count = 0;
    if (count > 0 && !FPacked)
        throw EInvalidOperation("VESK reply is unpacked: received bytes can only be added to a packed reply.");
    if (!FPacked)
        return Judge();
    // The unescaped view follows the bytes as they are stored, so that
    // completeness is known without unescaping the reply again for every
    // byte.
    TBuffer plain;
    bool pending = false;
    int plainLen = VeskUnescape(FBuf.data(), FLen, plain.data(), pending);
    for (int i = 0; i < count && !Whole(plain.data(), plainLen); ++i) {
        uint8_t b = bytes[i];
        if (b == VeskReplyStart) {
            TVeskBase::Clear();
            FBuf[static_cast<size_t>(FLen++)] = b;
            plain[0] = b;
            plainLen = 1;
            pending = false;
            continue;
        }
        // Two line bytes make at least one unescaped byte, so a reply of any
        // length byte is whole within the buffer; the guard keeps that so.
        if (FLen == 0 || FLen >= VeskBufSize)
            continue;
        FBuf[static_cast<size_t>(FLen++)] = b;
        if (pending) {
            pending = false;
            plain[static_cast<size_t>(plainLen++)] = static_cast<uint8_t>(~b);
        } else if (b == VeskEscape) {
            pending = true;
        } else {
            plain[static_cast<size_t>(plainLen++)] = b;
        }
    }
    return Judge(plain.data(), plainLen);
}

uint8_t TVeskReplyFrame::GetData(int i) const
{
    if (FPacked)
        throw Exception("VESK reply is packed.");
    if (!GetValid())
        throw Exception("VESK reply is invalid.");
    if (i < 0 || i >= GetDataLen())
        throw Exception("Data index out of range.");
    return FBuf[static_cast<size_t>(VeskHeaderSize + i)];
}

bool TVeskReplyFrame::Prepare(int code)
{
    SetPacked(false);
    return GetValid() && GetBuf(3) == code;
}

uint8_t TVeskReplyFrame::D(int i) const
{
    // The frame was validated once by Prepare; this read only keeps the
    // index inside the data.
    if (i < 0 || i >= FBuf[2])
        throw Exception("Data index out of range.");
    return FBuf[static_cast<size_t>(VeskHeaderSize + i)];
}

uint16_t TVeskReplyFrame::DataWord(int i) const
{
    return static_cast<uint16_t>(D(i) | (D(i + 1) << 8));
}

uint32_t TVeskReplyFrame::Data24(int i) const
{
    return static_cast<uint32_t>(D(i)) | (static_cast<uint32_t>(D(i + 1)) << 8)
        | (static_cast<uint32_t>(D(i + 2)) << 16);
}

uint32_t TVeskReplyFrame::DataLong(int i) const
{
    return Data24(i) | (static_cast<uint32_t>(D(i + 3)) << 24);
}

bool TVeskReplyFrame::DataDate(int i, TDateTime& date) const
{
    return TryEncodeDate(D(i + 2) + 2000, D(i + 1), D(i), date);
}

bool TVeskReplyFrame::DataDateTime(int i, TDateTime& t) const
{
    return TryEncodeDateTime(D(i + 2) + 2000, D(i + 1), D(i), D(i + 3), D(i + 4), D(i + 5), 0, t);
}
