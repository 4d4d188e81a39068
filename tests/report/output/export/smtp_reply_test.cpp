/*
 * Checks how TvezSMTPReplyReader turns a stream of bytes into whole SMTP replies. FeedAll passes
 * the pieces to one reader and gathers the replies until the input ends or a malformed line stops
 * it, and the tests compare the TTaken it returns with what they expect. They cover awkward cuts,
 * unfinished replies, garbled lines and the size limits.
 */
#include "report/output/export/smtp_reply.h"

#include <gtest/gtest.h>

namespace {

struct TTaken {
    std::vector<TvezSMTPReply> Replies;
    bool Malformed { false };
    std::string Error;
};

// Feeds the pieces one by one, taking every reply that completes.
TTaken FeedAll(const std::vector<std::string>& pieces)
{
    // One reader serves all the pieces, since a line cut between two of them has to be carried
    // over.
    TvezSMTPReplyReader reader;
    TTaken taken;
    for (const std::string& piece : pieces) {
        reader.Feed(piece);
        // A piece may complete several replies or none, so Take is repeated until it asks for
        // more.
        for (;;) {
            TvezSMTPReply reply;
            TvezSMTPTake t = reader.Take(reply, taken.Error);
            if (t == TvezSMTPTake::NeedMore)
                break;
            if (t == TvezSMTPTake::Malformed) {
                taken.Malformed = true;
                return taken;
            }
            taken.Replies.push_back(reply);
        }
    }
    return taken;
}

std::vector<std::string> Bytewise(const std::string& text)
{
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

}

TEST(SMTPReply, RepliesAreAssembledWhateverTheReadsSplit)
{
    // The 354 line ends in a bare LF and the 221 line has no text after its code; both still count
    // as replies.
    const std::string stream = "220 ready\r\n250-double\r\n250-AUTH LOGIN\r\n250 HELP\r\n354 go ahead\n221\r\n";
    for (const auto& pieces : { std::vector<std::string> { stream }, Bytewise(stream),
             std::vector<std::string> { "22", "0 ready\r", "\n250-double\r\n250-AU", "TH LOGIN\r\n250 HELP\r\n354 go",
                 " ahead\n221\r\n" } }) {
        TTaken t = FeedAll(pieces);
        ASSERT_FALSE(t.Malformed) << t.Error;
        ASSERT_EQ(t.Replies.size(), 4u);
        EXPECT_EQ(t.Replies[0].Code, 220);
        EXPECT_EQ(t.Replies[0].Lines, std::vector<std::string> { "220 ready" });
        EXPECT_EQ(t.Replies[1].Code, 250);
        EXPECT_EQ(t.Replies[1].Lines, (std::vector<std::string> { "250-double", "250-AUTH LOGIN", "250 HELP" }));
        EXPECT_EQ(t.Replies[2].Lines, std::vector<std::string> { "354 go ahead" });
        EXPECT_EQ(t.Replies[3].Code, 221);
    }
}

TEST(SMTPReply, AnUnfinishedReplyWaitsForMore)
{
    for (const char* text : { "220 rea", "250-first\r\n", "250-first\r\n250 last" }) {
        TTaken t = FeedAll({ text });
        EXPECT_FALSE(t.Malformed) << text;
        EXPECT_TRUE(t.Replies.empty()) << text;
    }
}

TEST(SMTPReply, GarbledLinesAreMalformed)
{
    // Control bytes show up as '?' in the error. The 5000 digits fail even without a line end, so
    // an overlong line is refused before its end arrives.
    struct {
        std::string Text;
        const char* Error;
    } cases[] = {
        { "hello there\r\n", "'hello there' is not a reply line" },
        { "22 short\r\n", "'22 short' is not a reply line" },
        { "2x0 ok\r\n", "'2x0 ok' is not a reply line" },
        { "220ready\r\n", "'220ready' is not a reply line" },
        { "\r\n", "'' is not a reply line" },
        { "250-one\r\n251 two\r\n", "reply line '251 two' continues a reply with code 250" },
        { std::string("2\x01\x02 x\r\n"), "'2?? x' is not a reply line" },
        { std::string(5000, '2') + "\r\n", "reply line longer than 4096 bytes" },
        { std::string(5000, '2'), "reply line longer than 4096 bytes" },
    };
    for (const auto& c : cases) {
        TTaken t = FeedAll({ c.Text });
        EXPECT_TRUE(t.Malformed) << c.Text;
        EXPECT_EQ(t.Error, c.Error) << c.Text;
    }
}

TEST(SMTPReply, EndlessMultiLineRepliesAreCut)
{
    std::string text;
    // The <= gives one line more than the limit, and the hyphen after each code means the reply
    // never ends by itself.
    for (size_t i = 0; i <= TvezSMTPReplyReader::MaxReplyLines; ++i)
        text += "250-more\r\n";
    TTaken t = FeedAll({ text });
    EXPECT_TRUE(t.Malformed);
    EXPECT_EQ(t.Error, "reply of more than 1000 lines");
}
