/*
 * Builds outgoing frames, cuts incoming bytes back into checked texts and decodes event texts into
 * fields. Received bytes enter through Append; HandleAcc then works from the front of the buffer,
 * answers frames with ACK or NAK through the sink and passes on the good texts. Sending and
 * receiving share HifCheck, so a change there alters both. Number and date decoding keep no state
 * and report unusable input as -1 or 0.
 */
#include "devices/aswhif_frame.h"

#include "platform/core/text_codec.h"

#include <algorithm>
#include <climits>

uint16_t HifCheck(std::string_view text)
{
    uint16_t crc = 0xFFFF;
    for (char ch : text) {
        // Bits go in lowest first, so the register shifts right. An empty text leaves 0xFFFF,
        // whose complement is 0.
        crc ^= static_cast<uint8_t>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>(~crc);
}

std::string HifFrame(std::string_view text)
{
    uint16_t check = HifCheck(text);
    std::string frame;
    // Five bytes surround the text. For "123456789" the check value 0x906E goes out as 6E 90. The
    // text is not searched for framing bytes here; the caller keeps them out.
    frame.reserve(text.size() + 5);
    frame += static_cast<char>(HifStx);
    frame += text;
    frame += static_cast<char>(HifEtb);
    frame += static_cast<char>(check & 0xFF);
    frame += static_cast<char>(check >> 8);
    frame += static_cast<char>(HifEtx);
    return frame;
}

int HifNumber(std::string_view field)
{
    size_t i = 0;
    bool negative = false;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        i = 1;
    }
    if (i == field.size())
        return -1;
    long long value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return -1;
        value = value * 10 + (field[i] - '0');
        // One above INT_MAX must pass here so that "-2147483648" is accepted; without the sign the
        // range test below refuses it. Stopping inside the loop also keeps a long digit string
        // from overflowing value.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return -1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return -1;
    return static_cast<int>(value);
}

namespace {

bool Digits(std::string_view field, size_t from, size_t count, int& value)
{
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        value = value * 10 + (field[i] - '0');
    }
    return true;
}

std::string_view Trimmed(std::string_view s)
{
    // Compared unsigned: Windows-1251 letters lie above 0x7F and, as negative chars, would be
    // trimmed like blanks.
    while (!s.empty() && static_cast<uint8_t>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<uint8_t>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

}

TDateTime HifDateTime(std::string_view field)
{
    static const char* const months[] = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT",
        "NOV", "DEC" };
    // Index 20, the last minute digit, must exist. Separators are not looked at: "xxxx05-MAR-2024
    // 14:30" gives 5 March 2024, 14:30.
    if (field.size() < 21)
        return 0;
    int day, year, hour, minute;
    if (!Digits(field, 4, 2, day) || !Digits(field, 11, 4, year) || !Digits(field, 16, 2, hour)
        || !Digits(field, 19, 2, minute))
        return 0;
    int month = 1;
    for (int m = 0; m < 12; ++m)
        if (field.substr(7, 3) == months[m])
            month = m + 1;
    TDateTime result;
    if (hour > 23 || minute > 59 || !TryEncodeDateTime(year, month, day, hour, minute, 0, 0, result))
        return 0;
    return result;
}

THifEvent HifDecodeEvent(std::string_view text)
{
    if (!text.empty())
        text.remove_suffix(1);
    text = text.substr(0, 251);
    std::vector<std::string_view> fields;
    for (;;) {
        size_t bar = text.find('|');
        fields.push_back(Trimmed(text.substr(0, bar)));
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    // n counts from 1. A message that ends early yields empty fields, so its missing numbers
    // become -1 and a missing date 0.
    auto field = [&](size_t n) { return n <= fields.size() ? fields[n - 1] : std::string_view(); };
    THifEvent e;
    e.EvType = HifNumber(field(2));
    e.Port = HifNumber(field(3));
    e.Unit = HifNumber(field(4));
    e.Parm1 = HifNumber(field(5));
    // All bits set stands for "no value".
    e.Parm2 = field(6) == "4294967295" ? 0 : HifNumber(field(6));
    e.Sn = HifNumber(field(7));
    e.DateTime = HifDateTime(field(8));
    if (!field(11).empty())
        e.Comment = Cp1251ToUtf8(field(11));
    return e;
}

int THifReceiver::Append(const uint8_t* bytes, int count)
{
    // The caller must look at the result: with room for 10 bytes and 25 offered, 10 are taken.
    int n = std::clamp(count, 0, Room());
    FBuffer.insert(FBuffer.end(), bytes, bytes + n);
    return n;
}

void THifReceiver::EraseFront(size_t count)
{
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(std::min(count, FBuffer.size())));
}

void THifReceiver::ResetCounts()
{
    // FBadTotal is left alone, so it goes on counting across good frames.
    FBad = 0;
    FReported = false;
}

void THifReceiver::Good(std::string_view text)
{
    FSink.SendReply(HifAck);
    ResetCounts();
    FSink.GoodFrame(text);
}

void THifReceiver::Bad()
{
    FSink.SendReply(HifNak);
    ++FBadTotal;
    // The count stops one above the limit. With FMaxRepeats 4 the fifth bad frame in a row reports
    // the error, and FReported holds back repeats until ResetCounts.
    if (FBad <= FMaxRepeats)
        ++FBad;
    if (FBad > FMaxRepeats && !FReported) {
        FReported = true;
        FSink.RecvError();
    }
}

void THifReceiver::HandleAcc(bool quiet)
{
    // A full buffer counts like a quiet line: a frame without room to grow cannot complete.
    const bool stuck = quiet || Room() == 0;
    for (;;) {
        // Bytes ahead of an STX are dropped without a reply, ACK and NAK among them, so the owner
        // has to take those out before calling.
        EraseFront(static_cast<size_t>(std::find(FBuffer.begin(), FBuffer.end(), HifStx) - FBuffer.begin()));
        if (FBuffer.empty())
            return;
        const size_t n = FBuffer.size();
        const auto at = [&](uint8_t b) {
            return static_cast<size_t>(std::find(FBuffer.begin() + 1, FBuffer.end(), b) - FBuffer.begin());
        };
        // A byte that is absent gives n, so next < etb holds only for an STX really found.
        const size_t etb = at(HifEtb);
        const size_t next = at(HifStx);
        if (next < etb) {
            // A text never holds STX: the frame was cut and another began.
            Bad();
            EraseFront(next);
            continue;
        }
        if (etb == n) {
            if (stuck) {
                Bad();
                FBuffer.clear();
            }
            return;
        }
        if (etb == 1) {
            // An empty text is no message whatever follows.
            Bad();
            // 02 17 xx xx 03 goes as five bytes; otherwise only the STX and ETB go and the search
            // resumes behind them.
            EraseFront(etb + 3 < n && FBuffer[etb + 3] == HifEtx ? etb + 4 : etb + 1);
            continue;
        }
        if (etb + 3 >= n) {
            // Everything here belongs to the frame: its text and at most
            // two bytes after the ETB.
            if (stuck) {
                Bad();
                FBuffer.clear();
            }
            return;
        }
        if (FBuffer[etb + 3] != HifEtx) {
            // A byte of the frame got lost: it can never complete. When its
            // ETX came early, drop through it so that no check byte is
            // taken for the start of a frame.
            Bad();
            // In 02 41 17 6E 03 02 a check byte is missing: etb is 2, the ETX is at index 4, end
            // becomes 5 and the next frame's STX stays.
            size_t end = etb + 1;
            for (size_t i = etb + 1; i < etb + 3; ++i)
                if (FBuffer[i] == HifEtx) {
                    end = i + 1;
                    break;
                }
            EraseFront(end);
            continue;
        }
        std::string_view text(reinterpret_cast<const char*>(FBuffer.data()) + 1, etb - 1);
        uint16_t check = static_cast<uint16_t>(FBuffer[etb + 1] | (FBuffer[etb + 2] << 8));
        if (check == HifCheck(text)) {
            // Erasing moves the bytes text points at, so Good needs a copy. The frame is gone from
            // the buffer before the sink is called.
            std::string copy(text);
            EraseFront(etb + 4);
            Good(copy);
        } else {
            Bad();
            EraseFront(etb + 4);
        }
    }
}
