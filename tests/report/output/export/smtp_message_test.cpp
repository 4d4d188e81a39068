/*
 * Checks the wire form of a mail message: headers, MIME parts, base64 lines, doubled dots and the
 * closing dot line. Tests of whole messages start from one plain ASCII sample, change what they
 * need, build the message, cut it at CRLF and compare lines with literal text. The last test
 * instead passes the message through Python's email package and compares what comes back.
 */
#include "report/output/export/smtp_message.h"

#include "tests/report/output/export/mail_parse.h"

#include <gtest/gtest.h>

namespace {

TvezMailMessage Sample()
{
    TvezMailMessage m;
    m.Date = EncodeDateTime(2026, 12, 13, 10, 0, 0, 0);
    m.From = "from@example.org";
    m.To = "to@example.org";
    m.Subject = "Events";
    m.Text = "Hello";
    return m;
}

// Text after the last CRLF is dropped, so a line counts only when it is ended: "a\r\nb" gives just
// "a". A bare LF stays inside its line.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Gives up to count lines, beginning with the first one that starts with the given prefix. Fewer
// come back near the end of the message, and none when no line matches.
std::vector<std::string> LinesAfter(const std::vector<std::string>& lines, const std::string& first, size_t count)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(first, 0) == 0)
            return std::vector<std::string>(lines.begin() + static_cast<long>(i),
                lines.begin() + static_cast<long>(std::min(lines.size(), i + count)));
    return {};
}

}

TEST(MailMessage, APlainASCIIMessageHasNoMIMEHeaders)
{
    std::vector<std::string> lines = LinesOf(BuildMailMessage(Sample()));
    // Five headers, the empty line, the text and the closing dot make eight, so the exact count
    // leaves no room for a MIME header.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("Date: ", 0), 0u);
    EXPECT_EQ(lines[1], "Subject: Events");
    EXPECT_EQ(lines[2], "To: to@example.org");
    EXPECT_EQ(lines[3], "From: from@example.org");
    EXPECT_EQ(lines[4], "X-Mailer: ZazoZavodo");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Hello");
    EXPECT_EQ(lines[7], ".");
}

// A full chunk of 57 bytes gives 76 characters. A last, shorter chunk is expected even when it is
// empty, then one more empty line: 100 bytes split into 57 and 43 and give 76, 60, 0, while 114
// give 76, 76, 0, 0.
TEST(MailMessage, AttachmentLinesAreBase64ChunksOf57Bytes)
{
    struct {
        size_t Size;
        std::vector<size_t> LineLengths; // the lines after the empty line that opens the part
    } cases[] = {
        { 114, { 76, 76, 0, 0 } },
        { 100, { 76, 60, 0 } },
        { 57, { 76, 0, 0 } },
        { 0, { 0, 0 } },
    };
    for (const auto& c : cases) {
        TvezMailMessage m = Sample();
        m.HasAttachment = true;
        m.AttachName = "events.pdf";
        m.AttachType = "application/pdf";
        m.Attachment = std::string(c.Size, 'x');
        std::vector<std::string> lines = LinesOf(BuildMailMessage(m));
        // Two lines open the slice and two close it, the end boundary and the dot. A surplus data
        // line would push the boundary out of its place, and a missing one would leave the slice
        // short.
        std::vector<std::string> part = LinesAfter(lines, "Content-Disposition: attachment", 2 + c.LineLengths.size() + 2);
        ASSERT_EQ(part.size(), 2 + c.LineLengths.size() + 2) << c.Size;
        EXPECT_EQ(part[0], "Content-Disposition: attachment; filename=\"events.pdf\"");
        EXPECT_EQ(part[1], "");
        for (size_t i = 0; i < c.LineLengths.size(); ++i)
            EXPECT_EQ(part[2 + i].size(), c.LineLengths[i]) << c.Size << " line " << i;
        EXPECT_EQ(part[part.size() - 2], "------------ZazoZavodo--") << c.Size;
        EXPECT_EQ(part.back(), ".") << c.Size;
    }
}

TEST(MailMessage, ASCIIPartsStay7BitAndDeclareTheBoundary)
{
    TvezMailMessage m = Sample();
    m.HasAttachment = true;
    m.AttachName = "events.csv";
    m.AttachType = "text/csv";
    m.Attachment = "a;b\r\n";
    std::vector<std::string> lines = LinesOf(BuildMailMessage(m));
    std::vector<std::string> head = LinesAfter(lines, "MIME-Version", 12);
    EXPECT_EQ(head, (std::vector<std::string> { "MIME-Version: 1.0",
                        "Content-Type: multipart/mixed; boundary=\"----------ZazoZavodo\"", "", "------------ZazoZavodo",
                        "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "", "Hello",
                        "------------ZazoZavodo", "Content-Type: text/csv; name=\"events.csv\"",
                        "Content-Transfer-Encoding: base64", "Content-Disposition: attachment; filename=\"events.csv\"" }));
}

TEST(MailMessage, RussianTextsAreEncodedInWindows1251)
{
    TvezMailMessage m = Sample();
    m.Subject = "Отчет Журнал событий";
    m.Text = "Привет, мир!\n";
    std::vector<std::string> lines = LinesOf(BuildMailMessage(m));
    EXPECT_EQ(lines[1], "Subject: =?windows-1251?B?zvL35fIgxvPw7eDrIPHu4fvy6Ok=?=");
    // The coded text ends in DQo=, which is CR LF: the bare LF of the text must become CRLF before
    // it is encoded.
    EXPECT_EQ(LinesAfter(lines, "MIME-Version", 6),
        (std::vector<std::string> { "MIME-Version: 1.0", "Content-Type: text/plain; charset=windows-1251",
            "Content-Transfer-Encoding: base64", "", "z/Do4uXyLCDs6PAhDQo=", "." }));
}

TEST(MailMessage, LongSubjectsFoldIntoShortEncodedWords)
{
    std::string subject;
    for (int i = 0; i < 20; ++i)
        subject += "Журнал ";
    std::string encoded = EncodeMailHeaderText(subject);
    // The added CRLF ends the last word, which LinesOf would otherwise drop.
    std::vector<std::string> words = LinesOf(encoded + "\r\n");
    EXPECT_EQ(words.size(), 4u); // 140 bytes in words of 42
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = i == 0 ? words[i] : words[i].substr(1);
        // A word of 42 bytes has 56 base64 characters, with 17 before and 2 after them: exactly
        // 75, the most RFC 2047 allows.
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_EQ(word.rfind("=?windows-1251?B?", 0), 0u) << word;
        if (i > 0) {
            EXPECT_EQ(words[i][0], ' ');
        }
    }
}

TEST(MailMessage, ALineStartingWithADotGetsASecondOne)
{
    TvezMailMessage m = Sample();
    m.Text = "first\n.\n..two\r\n.QUIT";
    std::vector<std::string> lines = LinesOf(BuildMailMessage(m));
    // The body starts at index 6, after five headers and the empty line. LF and CRLF both end a
    // line of the text, and its unended last line gets a CRLF too.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
        (std::vector<std::string> { "first", "..", "...two", "..QUIT", "." }));
}

TEST(MailMessage, AStandardReaderDecodesTheRussianTextsAndTheAttachment)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    std::string bytes;
    // 37 is odd, so any 256 steps in a row pass through every byte value, zero, CR and LF
    // included.
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 37 % 256);
    struct {
        std::string Name;
        bool Attached;
    } cases[] = {
        { "Отчет Журнал событий.pdf", true },
        { "A very long report file name that needs continuation lines " + std::string(80, 'x') + ".pdf", true },
        { "quote\"and\\slash.pdf", true },
        { "", false },
    };
    for (const auto& c : cases) {
        TvezMailMessage m = Sample();
        m.Subject = "Отчет Журнал событий за декабрь";
        m.Text = "Добрый день!\n.\nОтчет во вложении.";
        // The type and bytes are set even when this is false, so the last case shows that the flag
        // keeps the attachment out.
        m.HasAttachment = c.Attached;
        m.AttachName = c.Name;
        m.AttachType = "application/pdf";
        m.Attachment = bytes;
        // The wire form without the terminating "." line.
        std::string wire = BuildMailMessage(m);
        TParsedMail parsed = ParseMail(wire.substr(0, wire.size() - 3));
        ASSERT_TRUE(parsed.Parsed) << c.Name;
        EXPECT_EQ(parsed.Subject, m.Subject) << c.Name;
        EXPECT_EQ(parsed.Text, "Добрый день!\n.\nОтчет во вложении.\n") << c.Name;
        EXPECT_EQ(parsed.HasAttachment, c.Attached) << c.Name;
        if (c.Attached) {
            EXPECT_EQ(parsed.AttachName, c.Name);
            EXPECT_EQ(parsed.Attachment, bytes) << c.Name;
        }
    }
}
