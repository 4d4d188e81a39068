// The mail client against a real mail server (aiosmtpd) on loopback: the
// login, the old server's HELO, a refused sender and the message text as the
// other side's mail library reads it.
#include "report/output/export/vez_smtp.h"

#include "tests/report/output/export/smtp_client_setup.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

TLines Errors(TvezSMTPClient& client) { return Lines(client.Errors()); }

const char* const NoServer = "the mail server did not start (aiosmtpd is installed by scripts/install-deps)";

}

TEST(SMTPClientRealServer, ALoginGoesThroughEHLOOrTheOldServersHELO)
{
    for (const char* mode : { "login", "old" }) {
        SCOPED_TRACE(mode);
        TTempFolder folder;
        TSmtpSink sink(folder.Path() + "/sink", mode);
        ASSERT_GT(sink.Port, 0) << NoServer;
        TvezSMTPClient client(nullptr);
        Fill(client, sink.Port);
        client.SetUser("reports");
        client.SetPassword("s3cret");
        client.Open();
        EXPECT_EQ(Errors(client), TLines {});
        EXPECT_FALSE(client.GetActive());
        EXPECT_EQ(sink.Read("login"), "LOGIN reports");
        EXPECT_EQ(sink.Read("envelope"), "events@example.org\nchief@example.org");
        EXPECT_EQ(sink.Read("subject"), "Журнал событий");
    }
}

TEST(SMTPClientRealServer, AWrongPasswordIsRefusedAndNothingIsSent)
{
    TTempFolder folder;
    TSmtpSink sink(folder.Path() + "/sink", "login");
    ASSERT_GT(sink.Port, 0) << NoServer;
    TvezSMTPClient client(nullptr);
    Fill(client, sink.Port);
    client.SetUser("reports");
    client.SetPassword("wrong");
    client.Open();
    TLines errors = Errors(client);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("535", 0), 0u) << testing::PrintToString(errors);
    EXPECT_EQ(sink.Read("envelope"), "");
}

TEST(SMTPClientRealServer, ARefusedSenderEndsTheSessionAtOnceWithTheRefusal)
{
    TTempFolder folder;
    TSmtpSink sink(folder.Path() + "/sink", "refuse");
    ASSERT_GT(sink.Port, 0) << NoServer;
    TvezSMTPClient client(nullptr);
    Fill(client, sink.Port);
    client.SetTimeOut(60);
    auto start = std::chrono::steady_clock::now();
    client.Open();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Errors(client), TLines { "550 5.7.1 Sender refused" });
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(client.GetActive());
    EXPECT_EQ(sink.Read("envelope"), "");
}

// A line of one "." must not end the message early, and a Russian text must
// read the same on the other side, with an attachment or without one.
TEST(SMTPClientRealServer, TheTextArrivesAsWrittenWithOrWithoutAnAttachment)
{
    const std::string text = "Добрый день!\n.\nОтчет за неделю: 12 событий.\n..\nКонец.";
    for (bool attach : { false, true }) {
        SCOPED_TRACE(attach);
        TTempFolder folder;
        TSmtpSink sink(folder.Path() + "/sink", "plain");
        ASSERT_GT(sink.Port, 0) << NoServer;
        TvezSMTPClient client(nullptr);
        Fill(client, sink.Port);
        client.SetMailText(text);
        std::string bytes = "%PDF-1.4\n.\r\n.\n";
        if (attach) {
            std::string file = folder.File("Отчет.pdf");
            std::ofstream(file, std::ios::binary) << bytes;
            client.SetMailFile(file);
        }
        client.Open();
        ASSERT_EQ(Errors(client), TLines {});
        // A text part's lines end in CR LF on the wire and in its decoded
        // content alike; the body ends with a line end of its own.
        std::string arrived;
        for (char c : sink.Read("text"))
            if (c != '\r')
                arrived += c;
        if (!arrived.empty() && arrived.back() == '\n')
            arrived.pop_back();
        EXPECT_EQ(arrived, text);
        EXPECT_EQ(sink.Read("subject"), "Журнал событий");
        EXPECT_EQ(sink.Read("attachment"), attach ? bytes : "");
        EXPECT_EQ(sink.Read("name"), attach ? "Отчет.pdf" : "");
    }
}
