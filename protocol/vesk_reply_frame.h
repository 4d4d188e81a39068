#pragma once

#include "platform/core/date_time.h"
#include "protocol/vesk_frame_base.h"

// What the bytes received so far make of a reply.
enum class TVeskTake {
    NotForUs,  // no reply has begun: every byte came before a start byte
    NeedMore,  // a reply has begun and its length asks for more bytes
    Malformed, // the reply is complete and fails its check
    Frame,     // the reply is complete and checks good
};

// Whether the reply is complete, good or not: the time to judge it.
constexpr bool VeskWhole(TVeskTake take)
{
    return take == TVeskTake::Malformed || take == TVeskTake::Frame;
}

// A reply of either protocol generation: how it is assembled from the line
// and read. Each generation adds its parsers, one per reply of its table.
class TVeskReplyFrame : public TVeskBase {
public:
    TVeskReplyFrame() { FPacked = true; }

    // Empties the reply, ready for escaped bytes from the line.
    virtual void Clear();

    // Appends bytes received from the line to an escaped reply and answers
    // what the reply now is. Bytes before the first F2 are dropped. While
    // the reply is incomplete a new F2 starts it again: escaping keeps raw
    // F2 out of every frame, so an F2 can only be a new start and junk
    // before it must not swallow the real reply. Once the reply is complete
    // later bytes are not stored: they wait for the next reply. A reply
    // split anywhere, between an escape and its follower included, is
    // assembled whole.
    // Throws EInvalidOperation when there are bytes and the reply is
    // unescaped: its buffer no longer holds line bytes, and the bytes would
    // be lost without a word.
    TVeskTake Acquire(const uint8_t* bytes, int count);

    // Fewer than 6 bytes or no F2 first, as they are stored, or fewer
    // unescaped bytes than data length + 6. Bytes past data length + 6 do
    // not count.
    bool GetIncomplete() const;

    // Data byte i; throws "VESK reply is packed.", "VESK reply is invalid."
    // or "Data index out of range.".
    uint8_t GetData(int i) const;

protected:
    // What the reply is now, on its unescaped view, escaped or not.
    TVeskTake Judge() const;

    // Unescapes the reply (it stays unescaped) and tells whether it is valid
    // and has the code.
    bool Prepare(int code);
    // Data byte i of a reply that Prepare accepted; an index outside the
    // data throws "Data index out of range." rather than read past it.
    uint8_t D(int i) const;
    // Little-endian values of two, three and four data bytes from i.
    uint16_t DataWord(int i) const;
    uint32_t Data24(int i) const;
    uint32_t DataLong(int i) const;
    // Day, month, year - 2000 from i: false when they are no calendar date.
    bool DataDate(int i, TDateTime& date) const;
    // The same followed by hour, minute and second.
    bool DataDateTime(int i, TDateTime& t) const;

private:
    // The same, given the unescaped view of the reply.
    TVeskTake Judge(const uint8_t* plain, int len) const;
};
