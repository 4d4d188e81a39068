#pragma once

#include "platform/core/date_time.h"
#include "protocol/vesk_frame_base.h"

// A request of either protocol generation: how a frame is written and when
// it is valid. Each generation adds its builders, one per command of its
// table.
class TVeskRequestFrame : public TVeskBase {
public:
    TVeskRequestFrame() { FPacked = false; }

    // On the unescaped view: six bytes at least, F1 first, intact check.
    // The length byte is not compared with the length.
    bool GetValid() const override;
    // Empties the request, unescaped.
    virtual void Clear();

    // Builders of a frame whose data is nothing, one byte or one word (low
    // byte first). Each clears the request, writes the unescaped frame with
    // its check and leaves it unescaped; addresses, codes and bytes are
    // taken modulo 256.
    void NoDataRequest(int addr, int code);
    void ByteDataRequest(int addr, int code, int value);
    void WordDataRequest(int addr, int code, int value);

protected:
    // The low and high byte of a value, as the wire takes them.
    static uint8_t Lo(int v) { return static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFF); }
    static uint8_t Hi(int v) { return static_cast<uint8_t>((static_cast<unsigned>(v) >> 8) & 0xFF); }

    // Starts a frame: clears the request and writes the header.
    void Begin(int addr, int code);
    // Appends data bytes.
    void Put(uint8_t b);
    void PutWord(int w);
    // Three bytes, low first: a memory address.
    void PutTriple(int v);
    // Day, month and year byte of a date.
    void PutDate(TDateTime t);
    // Day, month, year byte, hour, minute and second.
    void PutDateTime(TDateTime t);
    // Writes the length byte and appends the check.
    void Finish();
};
