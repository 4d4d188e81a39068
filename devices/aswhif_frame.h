#pragma once

#include "platform/core/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The framed text protocol of a device's host interface. A frame is STX,
// the text (Windows-1251 bytes), ETB, the check value (low byte first) and
// ETX; acknowledgements are the single bytes ACK and NAK.
constexpr uint8_t HifStx = 0x02;
constexpr uint8_t HifEtx = 0x03;
constexpr uint8_t HifAck = 0x06;
constexpr uint8_t HifNak = 0x15;
constexpr uint8_t HifEtb = 0x17;

// The CRC-16 of X.25 over the text bytes: reflected polynomial 0x8408,
// initial value 0xFFFF, final complement ("123456789" gives 0x906E).
uint16_t HifCheck(std::string_view text);
// The frame of a text, as bytes.
std::string HifFrame(std::string_view text);

// An event message of the device.
struct THifEvent {
    TDateTime DateTime { 0 };
    int EvType { -1 };
    int Port { -1 };
    int Unit { -1 };
    int Parm1 { -1 };
    int Parm2 { -1 };
    int Sn { -1 };
    std::string Comment; // UTF-8
};

// A decimal integer field (an optional sign, then digits only) within the
// 32-bit range; -1 for anything else, an empty field included.
int HifNumber(std::string_view field);
// The date-time field, fixed columns: day 5-6, month name 8-10 ("JAN" to
// "DEC", any other name counts as January), year 12-15, hour 17-18, minute
// 20-21. 0 when the field is too short, a number is no number or the date
// or time does not exist.
TDateTime HifDateTime(std::string_view field);
// The text of an event message (bytes as received, starting with "E"):
// without its last character and at most 251 characters, split at "|",
// each field trimmed.
THifEvent HifDecodeEvent(std::string_view text);

// What the receiver tells the side that owns the line.
class THifReceiverSink {
public:
    virtual ~THifReceiverSink() = default;
    // ACK or NAK goes back to the device.
    virtual void SendReply(uint8_t reply) = 0;
    // A frame with a good check value; text as received.
    virtual void GoodFrame(std::string_view text) = 0;
    // More than MaxRepeats bad frames in a row; told once until a good
    // frame arrives.
    virtual void RecvError() = 0;
};

// The receive buffer of the host interface and the framing of what the
// device sends. Every frame handled, good or bad, leaves the buffer whole;
// one that can never complete is bad at once; one cut short is dropped once
// its line has been quiet too long or the buffer is full.
class THifReceiver {
public:
    static constexpr int BufferSize = 32000;

    explicit THifReceiver(THifReceiverSink& sink)
        : FSink(sink)
    {
    }

    // Appends as much as fits; the count taken.
    int Append(const uint8_t* bytes, int count);
    int Room() const { return BufferSize - static_cast<int>(FBuffer.size()); }
    bool Empty() const { return FBuffer.empty(); }
    const std::vector<uint8_t>& Buffer() const { return FBuffer; }
    void EraseFront(size_t count);
    void Clear() { FBuffer.clear(); }

    // Handles every complete frame in the buffer. quiet: the line has been
    // quiet long enough that a frame still incomplete never will be.
    void HandleAcc(bool quiet);

    void SetMaxRepeats(int n) { FMaxRepeats = n; }
    int GetBadCount() const { return FBad; }
    int GetBadFrames() const { return FBadTotal; }
    void ResetCounts();

private:
    void Good(std::string_view text);
    void Bad();

    THifReceiverSink& FSink;
    std::vector<uint8_t> FBuffer;
    int FMaxRepeats { 4 };
    int FBad { 0 };
    int FBadTotal { 0 };
    bool FReported { false };
};
