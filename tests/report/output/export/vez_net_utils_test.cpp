/*
 * Checks the network text helpers against fixed strings: dates, padding, Base64, socket errors,
 * header fields and MIME types. The table-driven tests stream their input into the failure
 * message, so a failing row can be told from its neighbours. Only the local date test touches
 * process state: it changes TZ through a guard object that puts the old value back before the next
 * case.
 */
#include "report/output/export/vez_net_utils.h"

#include "platform/net/socket_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// Pins the process's time zone for one test.
class TTimeZoneGuard final {
public:
    explicit TTimeZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            // An unset TZ and an empty one are different states, so the guard notes whether there
            // was a value at all. The text is copied because setenv may invalidate the pointer
            // getenv returned.
            FHad = true;
            FOld = old;
        }
        setenv("TZ", zone, 1);
        // The C library keeps the zone it has read; without this call local time functions may go
        // on using the former one.
        tzset();
    }
    ~TTimeZoneGuard()
    {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool FHad { false };
    std::string FOld;
};

}

TEST(NetUtils, RFCDatesNameTheDayAndMonthWithTwoDigitFields)
{
    // The weekday is not passed in, so it has to be worked out from the date.
    EXPECT_EQ(GMTDateTimeToRFCDateTime(EncodeDateTime(2026, 12, 6, 4, 5, 9, 0)), "Sun, 06 Dec 2026 04:05:09 GMT");
    EXPECT_EQ(GMTDateTimeToRFCDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 0)), "Thu, 29 Feb 2024 23:59:59 GMT");
    EXPECT_EQ(GMTDateTimeToRFCDateTime(EncodeDateTime(2025, 1, 4, 12, 0, 0, 0)), "Sat, 04 Jan 2025 12:00:00 GMT");
}

TEST(NetUtils, LocalDatesTakeTheZoneOffsetInForceAtThatMoment)
{
    // Moscow is three hours ahead of GMT, so 02:30 on the 13th becomes 23:30 on the 12th and the
    // weekday changes too. Berlin stands twice because its offset is one hour in January and two
    // in July.
    struct {
        const char* Zone;
        TDateTime Local;
        const char* Expected;
    } cases[] = {
        { "Europe/Moscow", EncodeDateTime(2026, 12, 13, 2, 30, 0, 0), "Sat, 12 Dec 2026 23:30:00 GMT" },
        { "Europe/Berlin", EncodeDateTime(2026, 1, 15, 12, 0, 0, 0), "Thu, 15 Jan 2026 11:00:00 GMT" },
        { "Europe/Berlin", EncodeDateTime(2026, 7, 15, 12, 0, 0, 0), "Wed, 15 Jul 2026 10:00:00 GMT" },
        { "UTC", EncodeDateTime(2026, 7, 15, 12, 0, 0, 0), "Wed, 15 Jul 2026 12:00:00 GMT" },
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so TZ is restored before the next case sets it.
        TTimeZoneGuard zone(c.Zone);
        EXPECT_EQ(DateTimeToRFCDateTime(c.Local), c.Expected) << c.Zone;
    }
}

TEST(NetUtils, PaddingFillsCutsOrEmpties)
{
    // A text longer than the width keeps its first characters on both sides: "12345" at 3 is "123"
    // either way.
    struct {
        const char* Text;
        int Width;
        const char* Left;
        const char* Right;
    } cases[] = {
        { "7", 2, "07", "70" },
        { "12", 2, "12", "12" },
        { "12345", 3, "123", "123" },
        { "abc", 0, "", "" },
        { "abc", -4, "", "" },
        { "", 3, "000", "000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadLeft(c.Text, '0', c.Width), c.Left) << c.Text << " " << c.Width;
        EXPECT_EQ(PadRight(c.Text, '0', c.Width), c.Right) << c.Text << " " << c.Width;
    }
}

TEST(NetUtils, Base64EncodePadsToAMultipleOfFour)
{
    // The bytes are a std::string, as one case holds a zero byte and needs its explicit length of
    // 3.
    struct {
        std::string Bytes;
        const char* Text;
    } cases[] = {
        { "", "" },
        { "M", "TQ==" },
        { "Ma", "TWE=" },
        { "Man", "TWFu" },
        { std::string("\xFF\xFE\x00", 3), "//4A" },
        { "user", "dXNlcg==" },
        { "\xCE\xF2\xF7\xE5\xF2 \xC6\xF3\xF0\xED\xE0\xEB \xF1\xEE\xE1\xFB\xF2\xE8\xE9", "zvL35fIgxvPw7eDrIPHu4fvy6Ok=" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.Bytes), c.Text) << c.Bytes;
        EXPECT_EQ(Base64Decode(c.Text), c.Bytes) << c.Text;
    }
}

TEST(NetUtils, Base64DecodeOfOddInput)
{
    // In "TR" the letters stand for 19 and 17, the bits 010011 010001. The first eight make "M";
    // the remaining 0001 fills the high half of a second byte, 0x10, which is kept only without
    // padding.
    struct {
        const char* Text;
        std::string Bytes;
    } cases[] = {
        { "", "" },
        { "====", "" },
        { "=", "" },
        // Padding dropped: the partial byte is not kept.
        { "TQ=", "M" },
        { "TR==", "M" },
        // Unpadded: a non-zero partial last byte is kept, a zero one not.
        { "TQ", "M" },
        { "TR", "M\x10" },
        { "Q", "@" },
        { "A", "" },
        // Foreign characters count as 0 ("A").
        { "T!!!", std::string("L\x00\x00", 3) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Decode(c.Text), c.Bytes) << c.Text;
}

TEST(NetUtils, SocketErrorsCarryTheirTextAndCode)
{
    // The number in brackets is the mapped code, not the system's errno value.
    struct {
        int SystemCode;
        const char* Text;
    } cases[] = {
        { ECONNREFUSED, "Connection refused.(10061)" },
        { ETIMEDOUT, "Connection timed out.(10060)" },
        { SocketErrorHostNotFound, "Host not found.(11001)" },
        { ECONNRESET, "Connection reset by peer.(10054)" },
        { ENETUNREACH, "Network is unreachable.(10051)" },
        { EHOSTUNREACH, "No route to host.(10065)" },
        { EPIPE, "Can't send after socket shutdown.(10058)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSocketErrorText(SocketErrorCodeOf(c.SystemCode)), c.Text) << c.SystemCode;
    EXPECT_EQ(GetSocketErrorText(500), "Exception occured with astadataset(500)");
    EXPECT_EQ(GetSocketErrorText(11004), "Valid name, no data record (check DNSsetup).(11004)");
    EXPECT_EQ(GetSocketErrorText(12345), "Unknown error(12345)");
}

TEST(NetUtils, HeaderFieldsEndAtTheirLineEnd)
{
    // An unfinished field and a missing one both give an empty string, so a caller cannot tell
    // them apart.
    const char* header = "Subject: Hello\r\nContent-Type: text/plain\r\nX-Last: no end";
    EXPECT_EQ(ParseHeaderField("Subject: ", header), "Hello");
    EXPECT_EQ(ParseHeaderField("Content-Type: ", header), "text/plain");
    EXPECT_EQ(ParseHeaderField("X-Last: ", header), "");
    EXPECT_EQ(ParseHeaderField("From: ", header), "");
}

TEST(NetUtils, MIMETypesComeFromTheExtension)
{
    EXPECT_EQ(GetFileMIMEType("/tmp/Отчет Журнал событий.pdf"), "application/pdf");
    EXPECT_EQ(GetFileMIMEType("events.csv"), "text/csv");
    EXPECT_EQ(GetFileMIMEType("events.unknown-kind"), "application/octet-stream");
    EXPECT_EQ(GetFileMIMEType("no-extension"), "application/octet-stream");
}
