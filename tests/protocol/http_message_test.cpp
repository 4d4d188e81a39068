/*
 * Checks the text of an HTTP request that carries a frame as hex, and the parser that takes
 * responses off the front of a receive area. TakeHttpResponse reports how many bytes it used, and
 * its caller erases that many and calls again until it needs more. Damaged or unwanted input is
 * consumed too, with a reason, so one bad response does not block the good one behind it. The
 * table checks single steps, and the last test runs the whole loop.
 */
#include "protocol/http_message.h"

#include "tests/support/vesk_frames.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// A given lengthLine replaces the whole Content-Length header, which lets a row leave it out,
// repeat it or make it disagree with the body.
std::string Response(const std::string& body, const std::string& status = "200 OK",
                     const std::string& lengthLine = "")
{
    std::string length = lengthLine.empty() ? "Content-Length: " + std::to_string(body.size()) : lengthLine;
    return "HTTP/1.1 " + status + "\r\nServer: ctl\r\n" + length + "\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// TakeCases reads Good, NotFound and NoContent while it is initialised, so the three must stay
// defined above it in this file.
const std::string Good = Response("F20100050102");

struct TTakeCase {
    const char* Name;
    std::string Area;
    THttpTake Result;
    size_t Consumed;
    std::string Bytes; // hex of the decoded reply
};

// GoogleTest finds this by argument type and prints the name, where the raw bytes of the struct
// would be unreadable.
void PrintTo(const TTakeCase& c, std::ostream* os) { *os << c.Name; }

const std::string NotFound = Response("<h1>no</h1>", "404 Not Found");
const std::string NoContent = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n";

// Consumed shows where the parser stops. In garbageHTT the 7 bytes of garbage go and HTT stays, as
// it may begin a status line. The cut-off header is 17 + 10 = 27 bytes, so the following response
// is left whole. A body cut short likewise ends where the next response starts, although
// Content-Length asks for one more byte.
const TTakeCase TakeCases[] = {
    { "Empty", "", THttpTake::NeedMore, 0, "" },
    { "StartNotYetWhole", "HTT", THttpTake::NeedMore, 0, "" },
    { "HeadersNotYetWhole", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n", THttpTake::NeedMore, 0, "" },
    { "BodyNotYetWhole", Good.substr(0, Good.size() - 3), THttpTake::NeedMore, 0, "" },
    { "TheAnswerExample", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nF20100050102", THttpTake::Reply, 51,
      "F2 01 00 05 01 02" },
    { "OnlyItsOwnLengthIsTaken", Good + Good, THttpTake::Reply, Good.size(), "F2 01 00 05 01 02" },
    { "HeaderNamesIgnoreCase", Response("F2AB", "200 OK", "cOnTeNt-LeNgTh:4"), THttpTake::Reply,
      Response("F2AB", "200 OK", "cOnTeNt-LeNgTh:4").size(), "F2 AB" },
    { "HexInEitherCase", Response("f2aBcD"), THttpTake::Reply, Response("f2aBcD").size(), "F2 AB CD" },
    { "OddLastDigitIgnored", Response("F2010"), THttpTake::Reply, Response("F2010").size(), "F2 01" },
    { "NonHexPairGivesZero", Response("F2zz01"), THttpTake::Reply, Response("F2zz01").size(), "F2 00 01" },
    { "NoContentLength", Response("F201", "200 OK", "X-Other: 1") + Good, THttpTake::Dropped,
      Response("F201", "200 OK", "X-Other: 1").size(), "" },
    { "NegativeContentLength", Response("F201", "200 OK", "Content-Length: -4") + Good, THttpTake::Dropped,
      Response("F201", "200 OK", "Content-Length: -4").size(), "" },
    { "NonNumericContentLength", Response("F201", "200 OK", "Content-Length: 4x") + Good, THttpTake::Dropped,
      Response("F201", "200 OK", "Content-Length: 4x").size(), "" },
    { "AbsurdContentLength", Response("F201", "200 OK", "Content-Length: 99999999999999999999"), THttpTake::Dropped,
      Response("F201", "200 OK", "Content-Length: 99999999999999999999").size(), "" },
    { "LengthBeyondTheArea", Response("F201", "200 OK", "Content-Length: 65001"), THttpTake::Dropped,
      Response("F201", "200 OK", "Content-Length: 65001").size(), "" },
    { "TwoDifferentLengths", Response("F201", "200 OK", "Content-Length: 4\r\nContent-Length: 2"), THttpTake::Dropped,
      Response("F201", "200 OK", "Content-Length: 4\r\nContent-Length: 2").size(), "" },
    { "ErrorPageDroppedAlone", NotFound + Good, THttpTake::Dropped, NotFound.size(), "" },
    { "EmptyBodyDroppedAlone", Response("") + Good, THttpTake::Dropped, Response("").size(), "" },
    { "BodyThatIsNoReply", Response("F1010005") + Good, THttpTake::Dropped, Response("F1010005").size(), "" },
    { "NoContentDroppedAlone", NoContent + Good, THttpTake::Dropped, NoContent.size(), "" },
    { "JunkBeforeAResponse", "xx\r\n"s + Good, THttpTake::Dropped, 4, "" },
    { "JunkKeepsAPossibleStart", "garbageHTT", THttpTake::Dropped, 7, "" },
    { "BodyCutShortByTheNextResponse", Response("F2").substr(0, Response("F2").size() - 1) + Good,
      THttpTake::Dropped, Response("F2").size() - 1, "" },
    { "HeadersCutShortByTheNextResponse", "HTTP/1.1 200 OK\r\nContent-Le" + Good, THttpTake::Dropped, 27, "" },
    { "MalformedStatusLine", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nF2" + Good, THttpTake::Dropped,
      40, "" },
    { "NulBytesAreBytes", Response("a\0b"s, "404 Not Found") + Good, THttpTake::Dropped,
      Response("a\0b"s, "404 Not Found").size(), "" },
    { "HeaderWithoutEnd", "HTTP/1.1 200 OK\r\n" + std::string(9000, 'h'), THttpTake::Dropped, 9017, "" },
};

class HttpTake : public testing::TestWithParam<TTakeCase> {};

}

TEST(HttpRequest, TheFrameGoesAsUpperCaseHexInOneGet)
{
    const uint8_t frame[] = { 0xF1, 0x01, 0x00, 0x0A, 0xC8, 0x62 };
    std::string text = HttpRequestText(frame, 6, "192.168.0.10", 80);
    EXPECT_EQ(text, "GET /ctl?cmd=F101000AC862 HTTP/1.1\r\n"
                    "Connection:Keep-Alive\r\n"
                    "Cache-Control:no-cache\r\n"
                    "User-Agent:Vostrelian\r\n"
                    "Host:192.168.0.10:80\r\n"
                    "Accept:*/*\r\n"
                    "\r\n");
    EXPECT_EQ(text.size(), 142u);
    const uint8_t every[] = { 0x00, 0x0F, 0xA0, 0xFF };
    // The 22 characters are 13 up to the equals sign, 8 hex digits and the space that ends them.
    // 0x00 and 0x0F check that leading zeros are kept.
    EXPECT_EQ(HttpRequestText(every, 4, "h", 8080).substr(0, 22), "GET /ctl?cmd=000FA0FF ");
    EXPECT_NE(HttpRequestText(every, 4, "h", 8080).find("Host:h:8080\r\n"), std::string::npos);
}

TEST_P(HttpTake, TakesOneResponseFromTheFront)
{
    const TTakeCase& c = GetParam();
    THttpResponse r = TakeHttpResponse(c.Area);
    EXPECT_EQ(r.Result, c.Result) << r.Reason;
    EXPECT_EQ(r.Consumed, c.Consumed) << r.Reason;
    EXPECT_EQ(r.Bytes, Hex(c.Bytes));
    if (r.Result == THttpTake::Dropped) {
        EXPECT_FALSE(r.Reason.empty());
    }
}

// The row names become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, HttpTake, testing::ValuesIn(TakeCases),
                         [](const testing::TestParamInfo<TTakeCase>& i) { return i.param.Name; });

TEST(HttpTake, AStreamOfResponsesYieldsEachReplyInOrder)
{
    std::string area = NoContent + Response("F2010001AA") + NotFound + "junk" + Response("F2020001BB");
    std::vector<std::string> replies;
    // Five takes use up the area and a sixth reports NeedMore; the limit of 20 ends the loop if
    // the parser never does.
    for (int guard = 0; guard < 20; ++guard) {
        THttpResponse r = TakeHttpResponse(area);
        if (r.Result == THttpTake::NeedMore)
            break;
        // Taking nothing without asking for more would repeat the same step on the same bytes.
        ASSERT_GT(r.Consumed, 0u);
        area.erase(0, r.Consumed);
        if (r.Result == THttpTake::Reply)
            replies.push_back(std::string(r.Bytes.begin(), r.Bytes.end()));
    }
    EXPECT_TRUE(area.empty());
    // This one stops the test on failure, because the next lines index both replies.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(Hex("F2010001AA"), TBytes(replies[0].begin(), replies[0].end()));
    EXPECT_EQ(Hex("F2020001BB"), TBytes(replies[1].begin(), replies[1].end()));
}
