/*
 * Checks the simulator's own framing: building and escaping frames, cutting them out of a byte
 * stream, and reading hex text. Expected bytes are mostly written out by hand, so an error shared
 * by builder and decoder would still show. The decoder is fed in chosen pieces, because a partial
 * frame or a lone escape must survive from one Feed to the next.
 */
#include "tools/simulator/sim_frame.h"

#include "platform/core/exception.h"
#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

namespace {

// The cuts are rising offsets into the stream, not lengths: a cut at 2 in 7 bytes feeds 2 and then
// 5. The end of the stream is added as the last cut, so an empty list feeds everything at once.
std::vector<TSimFrame> FeedInPieces(TSimFrameDecoder& d, const TBytes& bytes, const std::vector<size_t>& cuts)
{
    std::vector<TSimFrame> all;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t to : ends) {
        auto got = d.Feed(bytes.data() + from, to - from);
        all.insert(all.end(), got.begin(), got.end());
        from = to;
    }
    return all;
}

}

TEST(SimFrame, BuildsTheExampleFramesOfTheProtocol)
{
    // Address 0x11 goes as F3 and its inverse EE. The check 5D E7 is that of the unescaped frame.
    EXPECT_EQ(SimBuildFrame(SimRequestStart, 1, 10, {}), Hex("F1 01 00 0A C8 62"));
    EXPECT_EQ(SimEscape(SimBuildFrame(SimRequestStart, 0x11, 10, {})), Hex("F1 F3 EE 00 0A 5D E7"));
    EXPECT_EQ(SimHex(Hex("F1 01 00 0A C8 62")), "F101000AC862");
}

// Frames come out unescaped. One with a wrong check is still handed over, marked by CheckOk,
// rather than dropped.
TEST(SimFrame, DecoderCutsRequestsOutOfTheStream)
{
    struct TCase {
        const char* Name;
        TBytes Stream;
        std::vector<size_t> Cuts;
        std::vector<TBytes> Frames; // unescaped
        std::vector<bool> Good;
    };
    TBytes clock = Hex("F1 01 00 0A C8 62");
    TBytes escaped = Hex("F1 F3 EE 00 0A 5D E7");
    TBytes clock11 = Hex("F1 11 00 0A 5D E7");
    TBytes bad = Hex("F1 01 00 0A C8 63");
    TBytes twoFrames = clock;
    twoFrames.insert(twoFrames.end(), escaped.begin(), escaped.end());
    TBytes noise = Hex("00 7A 55");
    noise.insert(noise.end(), clock.begin(), clock.end());
    // The length byte promises five data bytes but only one comes before the next F1.
    TBytes abandoned = Hex("F1 01 05 0A 11");
    abandoned.insert(abandoned.end(), clock.begin(), clock.end());
    // A reply start inside a request ends that request, and the reply itself gives no frame.
    TBytes reply = Hex("F1 01 00 F2 01 00 05 33 44");
    reply.insert(reply.end(), clock.begin(), clock.end());
    const TCase cases[] = {
        { "whole", clock, {}, { clock }, { true } },
        { "byte by byte", clock, { 1, 2, 3, 4, 5 }, { clock }, { true } },
        { "escaped", escaped, {}, { clock11 }, { true } },
        { "split between F3 and its byte", escaped, { 2 }, { clock11 }, { true } },
        { "two in one read", twoFrames, {}, { clock, clock11 }, { true, true } },
        { "noise before", noise, { 1 }, { clock }, { true } },
        { "a new F1 abandons a partial frame", abandoned, {}, { clock }, { true } },
        { "an F2 abandons a partial frame", reply, {}, { clock }, { true } },
        { "wrong check", bad, {}, { bad }, { false } },
    };
    for (const TCase& c : cases) {
        TSimFrameDecoder d;
        auto frames = FeedInPieces(d, c.Stream, c.Cuts);
        ASSERT_EQ(frames.size(), c.Frames.size()) << c.Name;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].Bytes, c.Frames[i]) << c.Name;
            EXPECT_EQ(frames[i].CheckOk, c.Good[i]) << c.Name;
        }
    }
}

TEST(SimFrame, ParsesHexOfEitherCaseAndRefusesTheRest)
{
    TSimBytes out;
    EXPECT_TRUE(SimParseHex("F101000ac862", out));
    EXPECT_EQ(out, Hex("F1 01 00 0A C8 62"));
    for (const char* bad : { "F1010", "F1 01", "G1", "0x" }) {
        // A known value beforehand shows that a refused text leaves the output untouched.
        out = { 7 };
        EXPECT_FALSE(SimParseHex(bad, out)) << bad;
        EXPECT_EQ(out, TSimBytes { 7 }) << bad;
    }
}

TEST(SimFrame, RefusesMoreDataThanOneLengthByteCounts)
{
    // 255 data bytes and six more: start, address, length, code and two check bytes.
    EXPECT_EQ(SimBuildFrame(SimReplyStart, 1, 4, TSimBytes(255, 0)).size(), 261u);
    EXPECT_THROW(SimBuildFrame(SimReplyStart, 1, 4, TSimBytes(256, 0)), Exception);
}
