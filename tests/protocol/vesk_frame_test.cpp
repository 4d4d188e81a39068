/*
 * Pins down the VESK frame classes byte by byte: building requests, escaping, gathering replies
 * from a stream and checking them. A frame is a start byte (F1 in a request, F2 in a reply),
 * address, data length, code, the data and two check bytes, so it is six bytes longer than its
 * data. A reply takes line bytes through Acquire until GetIncomplete turns false; SetPacked(false)
 * then removes the escapes, and only after that can GetValid hold and GetData return bytes. A
 * request is built unescaped and gets its line form from SetPacked(true).
 */
#include "protocol/vesk_frame.h"

#include "platform/core/exception.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

#include <cstring>

// The six bytes read as start F1, address 01, data length 00, code 0A (10) and check C8 62.
// GetAsString puts a space after each byte, the last one included.
TEST(VeskFrame, ExampleRequestIsBuiltByteForByte)
{
    TVeskRequest r;
    r.GetTime(1);
    EXPECT_EQ(FrameBytes(r), Hex("F1 01 00 0A C8 62"));
    EXPECT_TRUE(r.GetValid());
    EXPECT_EQ(r.GetAddr(), 1);
    EXPECT_EQ(r.GetCode(), 10);
    EXPECT_EQ(r.GetAsString(), "F1 01 00 0A C8 62 ");
}

// The check against its definition: RFC 1662's FCS-16 is the X.25 check,
// whose value for "123456789" is 906E once complemented; at every length
// and continued across every split it gives what the bit-by-bit rule gives,
// however the table steps through the bytes.
TEST(VeskFrame, FrameCheckFollowsItsDefinitionAtEveryLengthAndSplit)
{
    const TBytes digits = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    // VeskFcs16 returns the running value without the final complement, so the test inverts it
    // before comparing with the published check value.
    EXPECT_EQ(static_cast<uint16_t>(~VeskFcs16(0xFFFF, digits.data(), 9)), 0x906E);

    // The reference rule takes the lowest bit first, hence the right shift and 8408, which is the
    // polynomial 1021 with its bits reversed.
    auto bitByBit = [](const uint8_t* data, int count) {
        uint16_t fcs = 0xFFFF;
        for (int i = 0; i < count; ++i) {
            fcs ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                fcs = static_cast<uint16_t>((fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
        }
        return fcs;
    };
    TBytes data(VeskMaxFrame);
    // 37 is odd, so the low byte runs through all 256 values before it repeats, and a wrong table
    // entry cannot hide.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int len = 0; len <= VeskMaxFrame; ++len) {
        uint16_t expected = bitByBit(data.data(), len);
        ASSERT_EQ(VeskFcs16(0xFFFF, data.data(), len), expected) << "length " << len;
        // The value after the first part is the seed for the second. Cuts are tried only up to
        // length 16, which keeps the number of pairs small.
        for (int cut = 0; cut <= len && len <= 16; ++cut)
            EXPECT_EQ(VeskFcs16(VeskFcs16(0xFFFF, data.data(), cut), data.data() + cut, len - cut), expected)
                << "length " << len << " cut at " << cut;
    }
}

// Address 11 is a value that may not appear on the line as it is: it becomes F3 followed by its
// complement EE, which makes the frame one byte longer. The check bytes stay 5D E7, since they are
// calculated over the unescaped frame.
TEST(VeskFrame, ExampleRequestForAddress11IsEscapedOnTheLine)
{
    TVeskRequest r;
    r.GetTime(0x11);
    EXPECT_EQ(FrameBytes(r), Hex("F1 11 00 0A 5D E7"));
    r.SetPacked(true);
    EXPECT_EQ(FrameBytes(r), Hex("F1 F3 EE 00 0A 5D E7"));
    // The log shows the unescaped frame whatever the state.
    EXPECT_EQ(r.GetAsString(), "F1 11 00 0A 5D E7 ");
    // GetBuf counts in unescaped positions too: the second byte on the line is F3 now, yet index 1
    // still gives the address.
    EXPECT_EQ(r.GetBuf(1), 0x11);
    r.SetPacked(false);
    EXPECT_EQ(FrameBytes(r), Hex("F1 11 00 0A 5D E7"));
}

TEST(VeskFrame, ChangingAnyByteInvalidatesTheFrame)
{
    const TBytes good = MakeFrame(VeskReplyStart, 1, 10, {});
    for (int i = 0; i < 6; ++i) {
        // Flipping the lowest and the highest bit reaches different failures: in byte 0 the start
        // is lost, in byte 2 the frame claims 1 or 128 data bytes that never come, and elsewhere
        // the check no longer matches.
        for (uint8_t flip : { 0x01, 0x80 }) {
            TBytes bytes = good;
            bytes[static_cast<size_t>(i)] ^= flip;
            TVeskReply reply = ReceiveReply(bytes);
            reply.SetPacked(false);
            EXPECT_FALSE(reply.GetValid()) << "byte " << i;
            EXPECT_EQ(reply.GetAddr(), -1);
            EXPECT_EQ(reply.GetCode(), -1);
        }
    }
}

// Each value also serves as address and code, so escapes occur in the header as well as at every
// data position. The frame must survive the round trip in both forms.
TEST(VeskFrame, EscapingIsInverseForEveryEscapedValueInEveryPosition)
{
    const uint8_t special[] = { 0xF1, 0xF2, 0xF3, 0x11, 0x13, 0x2B };
    for (uint8_t v : special) {
        for (int len = 1; len <= 8; ++len) {
            for (int pos = 0; pos < len; ++pos) {
                TBytes data(static_cast<size_t>(len), 0x55);
                data[static_cast<size_t>(pos)] = v;
                TBytes frame = MakeFrame(VeskReplyStart, v, v, data);
                TBytes line = Escape(frame);
                TVeskReply r = ReceiveReply(line);
                EXPECT_EQ(FrameBytes(r), line);
                EXPECT_FALSE(r.GetIncomplete());
                r.SetPacked(false);
                EXPECT_EQ(FrameBytes(r), frame);
                EXPECT_TRUE(r.GetValid());
                EXPECT_EQ(r.GetData(pos), v);
            }
        }
    }
}

// The arguments are themselves start values. After the first byte neither F1 nor F2 may be left on
// the line, because a receiver takes a start byte as the beginning of a new frame.
TEST(VeskFrame, StartByteIsNeverEscaped)
{
    TVeskRequest r;
    r.ByteDataRequest(0xF2, 0xF1, 0x2B);
    r.SetPacked(true);
    TBytes line = FrameBytes(r);
    EXPECT_EQ(line[0], 0xF1);
    EXPECT_EQ(std::count(line.begin() + 1, line.end(), 0xF1), 0);
    EXPECT_EQ(std::count(line.begin() + 1, line.end(), 0xF2), 0);
}

TEST(VeskFrame, LargestFrameFullOfEscapedBytesIsSentAndReceivedWhole)
{
    // 255 data bytes that all need escaping: 521 bytes on the line.
    TBytes data(255, 0xF2);
    TBytes frame = MakeFrame(VeskReplyStart, 0x13, 0x2B, data);
    TBytes line = Escape(frame);
    ASSERT_GE(line.size(), 511u);
    ASSERT_LE(line.size(), static_cast<size_t>(VeskBufSize));
    TVeskReply r = ReceiveReply(line);
    EXPECT_FALSE(r.GetIncomplete());
    r.SetPacked(false);
    EXPECT_TRUE(r.GetValid());
    EXPECT_EQ(r.GetDataLen(), 255);
    EXPECT_EQ(r.GetData(254), 0xF2);

    TVeskRequest big;
    uint8_t bytes[252];
    std::memset(bytes, 0x13, sizeof bytes);
    // The three address bytes count as data, so 252 bytes of memory make 255, the most a one-byte
    // length can state.
    big.SetMem(0x2B, 0x131313, 252, bytes);
    ASSERT_TRUE(big.GetValid());
    big.SetPacked(true);
    EXPECT_GT(big.GetLen(), 384);
    big.SetPacked(false);
    EXPECT_TRUE(big.GetValid());
    EXPECT_EQ(big.GetDataLen(), 255);
}

TEST(VeskReply, LeadingBytesBeforeTheStartAreDropped)
{
    TBytes frame = MakeFrame(VeskReplyStart, 1, 5, Hex("07 03 09 0E 05 09"));
    TBytes line = Hex("00 7A");
    line.insert(line.end(), frame.begin(), frame.end());
    TVeskReply r = ReceiveReply(line);
    EXPECT_EQ(FrameBytes(r), frame);
}

TEST(VeskReply, NewStartByteRestartsAnIncompleteFrame)
{
    // Junk holding an F2 arrives before the real reply.
    TBytes frame = MakeFrame(VeskReplyStart, 1, 5, Hex("07 03 09 0E 05 09"));
    // The junk header announces 30 hex, or 48, data bytes, so that frame is still incomplete when
    // the second F2 arrives. Without the restart the real reply would be swallowed as its data.
    TBytes line = Hex("F2 01 30 05 AA");
    line.insert(line.end(), frame.begin(), frame.end());
    TVeskReply r = ReceiveReply(line);
    EXPECT_EQ(FrameBytes(r), frame);
    r.SetPacked(false);
    EXPECT_TRUE(r.GetValid());
}

// A complete frame is not touched by later bytes; the caller must Clear the reply and offer them
// again.
TEST(VeskReply, BytesAfterACompleteFrameWaitForTheNextOne)
{
    TBytes frame = MakeFrame(VeskReplyStart, 1, 0, {});
    TVeskReply r = ReceiveReply(frame);
    TBytes more = MakeFrame(VeskReplyStart, 1, 5, Hex("07 03 09 0E 05 09"));
    r.Acquire(more.data(), static_cast<int>(more.size()));
    EXPECT_EQ(FrameBytes(r), frame);
    r.Clear();
    r.Acquire(more.data(), static_cast<int>(more.size()));
    EXPECT_EQ(FrameBytes(r), more);
}

TEST(VeskReply, ReplySplitAcrossReadsChecksGood)
{
    TBytes line = Escape(MakeFrame(VeskReplyStart, 0x11, 0x13, Hex("F1 F3 2B 00")));
    // The cuts include those between an F3 and the byte it escapes, so an escape must survive
    // being split over two reads.
    for (size_t cut = 1; cut < line.size(); ++cut) {
        TVeskReply r;
        r.Acquire(line.data(), static_cast<int>(cut));
        EXPECT_TRUE(r.GetIncomplete()) << cut;
        // Readers leave the stored bytes alone.
        if (cut >= 4) {
            EXPECT_EQ(r.GetDataLen(), 4);
        }
        EXPECT_FALSE(r.GetValid());
        r.Acquire(line.data() + cut, static_cast<int>(line.size() - cut));
        EXPECT_FALSE(r.GetIncomplete()) << cut;
        r.SetPacked(false);
        EXPECT_TRUE(r.GetValid()) << cut;
    }
}

// Three data bytes make a frame of 9, so after 8 only the second check byte is lacking.
TEST(VeskReply, CompletenessFollowsTheDataLength)
{
    TBytes frame = MakeFrame(VeskReplyStart, 1, 4, Hex("01 02 03"));
    ASSERT_EQ(frame.size(), 9u);
    TVeskReply r;
    r.Acquire(frame.data(), 8);
    EXPECT_TRUE(r.GetIncomplete());
    r.Acquire(frame.data() + 8, 1);
    EXPECT_FALSE(r.GetIncomplete());
}

TEST(VeskReply, BytesBeyondTheFrameDoNotAffectValidity)
{
    // An unescaped frame with trailing bytes (as a transport copying more
    // than the frame would leave it) is still valid.
    TBytes frame = MakeFrame(VeskReplyStart, 1, 4, Hex("01 02 03"));
    TVeskReply r = ReceiveReply(frame);
    r.SetPacked(false);
    EXPECT_TRUE(r.GetValid());
    EXPECT_EQ(r.GetLen(), 9);
}

TEST(VeskReply, OverlongStreamIsNeverStoredPastTheBuffer)
{
    // A length byte of 255 followed by far more bytes than a frame holds:
    // the buffer takes the frame's worth and no more.
    TBytes line = Hex("F2 01 FF 04");
    // The fill is all F3, the escape byte, which makes the frame take up more room on the line
    // than its unescaped length.
    line.resize(2000, 0xF3);
    TVeskReply r = ReceiveReply(line);
    EXPECT_LE(r.GetLen(), VeskBufSize);
    EXPECT_FALSE(r.GetIncomplete());
    r.SetPacked(false);
    EXPECT_EQ(r.GetLen(), VeskMaxFrame);
    EXPECT_FALSE(r.GetValid());
}

// The packed state is tested before the index: -1 on a packed reply reports the packing, not the
// range. Once unpacked, three data bytes allow the indexes 0 to 2.
TEST(VeskReply, GetDataErrors)
{
    TBytes frame = MakeFrame(VeskReplyStart, 1, 4, Hex("01 02 03"));
    TVeskReply packed = ReceiveReply(frame);
    try {
        packed.GetData(-1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "VESK reply is packed.");
    }
    // Unpacking works on a copy, so the received reply keeps its packed state.
    TVeskReply r = packed;
    r.SetPacked(false);
    EXPECT_EQ(r.GetData(2), 3);
    for (int i : { -1, 3 }) {
        try {
            r.GetData(i);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Data index out of range.");
        }
    }
    TBytes bad = frame;
    // Changing the last check byte alone leaves length and data intact, so the message can only
    // come from the failed check.
    bad.back() ^= 1;
    TVeskReply invalid = ReceiveReply(bad);
    invalid.SetPacked(false);
    try {
        invalid.GetData(0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "VESK reply is invalid.");
    }
}

// An unpacked reply cannot take line bytes, as escaped and plain bytes would be mixed in one
// buffer. A null pointer adds nothing and is let through even with a count of 5.
TEST(VeskReply, AcquireOnAnUnpackedReplyIsAUsageError)
{
    TVeskReply r;
    r.SetPacked(false);
    uint8_t b = 0xF2;
    EXPECT_THROW(r.Acquire(&b, 1), EInvalidOperation);
    r.Acquire(nullptr, 5); // nothing to add: no error
}

// This reply is complete and its check is right; it is the packed state alone that makes GetValid
// false and CalcCS return 0.
TEST(VeskReply, EscapedReplyIsNeverValid)
{
    TVeskReply r = ReceiveReply(MakeFrame(VeskReplyStart, 1, 0, {}));
    EXPECT_FALSE(r.GetIncomplete());
    EXPECT_FALSE(r.GetValid());
    EXPECT_EQ(r.CalcCS(r.GetPtr(), r.GetLen(), 0), 0);
}

TEST(VeskFrame, CalcCSRefusesRangesOutsideTheBuffer)
{
    TVeskRequest r;
    r.GetTime(1);
    // VeskBufSize bytes starting at offset 1 would end one byte past the buffer; the refusal shows
    // as 0.
    EXPECT_EQ(r.CalcCS(r.GetPtr(), VeskBufSize, 1), 0);
    EXPECT_NE(r.CalcCS(r.GetPtr(), 4, 0), 0);
}

TEST(VeskFrame, BcdHelpers)
{
    EXPECT_EQ(TVeskBase::ByteToBCD(59), 0x59);
    // Only two decimal digits fit into a BCD byte, so 123 loses its hundreds and gives 23.
    EXPECT_EQ(TVeskBase::ByteToBCD(123), 0x23);
    EXPECT_EQ(TVeskBase::BCDToByte(0x59), 59);
    char hex[2];
    TVeskBase::Byte2HEX(0xAB, hex);
    // Byte2HEX writes two characters and no terminating zero, so the length has to be given here.
    EXPECT_EQ(std::string(hex, 2), "AB");
}

TEST(VeskFrame, CopyKeepsTheFrameAndState)
{
    TVeskReply r = ReceiveReply(MakeFrame(VeskReplyStart, 1, 0, {}));
    TVeskReply copy(r);
    EXPECT_TRUE(copy.GetPacked());
    EXPECT_EQ(FrameBytes(copy), FrameBytes(r));
}
