/*
 * Runs the mail client against a scripted server double on loopback and compares both ends of the
 * session: the commands and messages the double recorded, and the client's errors, log and state.
 * One call to Open carries the whole session, from connecting to QUIT, so each setter must come
 * before it. The double works while Open blocks, so Join comes before its records are read. Tests
 * in which the client must not connect use a bare listener instead and check that nothing reached
 * it.
 */
#include "report/output/export/vez_smtp.h"

#include "platform/core/text_codec.h"
#include "tests/report/output/export/mail_parse.h"
#include "tests/report/output/export/smtp_client_setup.h"
#include "tests/report/output/export/smtp_server_double.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

const TLines PlainDialogue { "HELO example.org", "MAIL FROM: <events@example.org>", "RCPT TO: <chief@example.org>",
    "DATA", "QUIT" };

}

TEST(SMTPClient, APlainMailGoesThroughTheDialogueAndEndsClean)
{
    TSmtpServerDouble server({});
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.Open();
    server.Join();
    EXPECT_FALSE(client.GetActive());
    EXPECT_EQ(Lines(client.Errors()), TLines {});
    EXPECT_EQ(server.Commands, PlainDialogue);
    ASSERT_EQ(server.Messages.size(), 1u);
    // After the session GetUserName holds the server's last reply, here the answer to QUIT.
    EXPECT_EQ(client.GetUserName(), "221 2.0.0 Bye");
    TLines log = Lines(client.Log());
    // In the log ">" marks what the client sent and "<" what it received. The message body is
    // replaced by a marker.
    EXPECT_NE(std::find(log.begin(), log.end(), ">message(skipped)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "<354 End data with <CR><LF>.<CR><LF>"), log.end());
}

// A client that took each line, or each chunk it received, for a whole reply would send its next
// command too early, and the session would no longer match the plain dialogue.
TEST(SMTPClient, RepliesInManyLinesOrDribbledAByteAtATimeDriveOneCommandEach)
{
    struct {
        bool MultiLine;
        bool Dribble;
    } cases[] = { { true, false }, { false, true }, { true, true } };
    for (const auto& c : cases) {
        TSmtpScript script;
        script.MultiLineReplies = c.MultiLine;
        script.Dribble = c.Dribble;
        TSmtpServerDouble server(script);
        TvezSMTPClient client(nullptr);
        Fill(client, server.Port());
        client.Open();
        server.Join();
        EXPECT_EQ(Lines(client.Errors()), TLines {}) << c.MultiLine << c.Dribble;
        EXPECT_EQ(server.Commands, PlainDialogue) << c.MultiLine << c.Dribble;
        EXPECT_EQ(server.Messages.size(), 1u);
    }
}

// The list of commands alone can't show this: a client that spoke too early could still send the
// same commands in the same order. So the double watches for early speech and reports it
// separately.
TEST(SMTPClient, TheClientWaitsForTheGreetingBeforeItSpeaks)
{
    TSmtpScript script;
    script.WatchEarlySpeech = true;
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.Open();
    server.Join();
    EXPECT_FALSE(server.SpokeBeforeGreeting);
    EXPECT_EQ(server.Commands, PlainDialogue);
    EXPECT_EQ(Lines(client.Errors()), TLines {});
}

// Setting a user changes the greeting from HELO to EHLO and puts AUTH LOGIN before the sender.
TEST(SMTPClient, ALoginGoesInBase64AfterEHLOAndIsLoggedAsStars)
{
    TSmtpScript script;
    script.RequireAuth = true;
    script.User = "reports";
    script.Password = "s3cret";
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetUser("reports");
    client.SetPassword("s3cret");
    client.Open();
    server.Join();
    EXPECT_EQ(Lines(client.Errors()), TLines {});
    // Name and password travel as separate Base64 lines: the 7 bytes of "reports" become 12
    // characters with two "=" of padding, the 6 bytes of the password become 8 with none.
    EXPECT_EQ(server.Commands,
        (TLines { "EHLO example.org", "AUTH LOGIN", "cmVwb3J0cw==", "czNjcmV0", "MAIL FROM: <events@example.org>",
            "RCPT TO: <chief@example.org>", "DATA", "QUIT" }));
    TLines log = Lines(client.Log());
    // One line of stars for the name and one for the password. The search below covers the whole
    // log, since the count alone would miss a copy of either on another line.
    EXPECT_EQ(std::count(log.begin(), log.end(), ">****"), 2);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("cmVwb3J0cw=="), std::string::npos) << line;
        EXPECT_EQ(line.find("czNjcmV0"), std::string::npos) << line;
    }
}

TEST(SMTPClient, EHLOFallsBackToHELOWhenTheServerDoesNotKnowIt)
{
    TSmtpScript script;
    script.OldServer = true;
    script.RequireAuth = true;
    script.User = "reports";
    script.Password = "s3cret";
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetUser("reports");
    client.SetPassword("s3cret");
    client.Open();
    server.Join();
    // The refused EHLO must leave no error behind, because the session goes on with HELO and the
    // login still follows.
    EXPECT_EQ(Lines(client.Errors()), TLines {});
    EXPECT_EQ(TLines(server.Commands.begin(), server.Commands.begin() + 3),
        (TLines { "EHLO example.org", "HELO example.org", "AUTH LOGIN" }));
    EXPECT_EQ(server.Messages.size(), 1u);
}

TEST(SMTPClient, ASenderWithoutAtGreetsWithTheWholeSender)
{
    TSmtpServerDouble server({});
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetMailFrom("reports");
    client.Open();
    server.Join();
    ASSERT_FALSE(server.Commands.empty());
    // With no "@" there is no domain to cut out, so the whole sender becomes the greeting name.
    EXPECT_EQ(server.Commands[0], "HELO reports");
}

TEST(SMTPClient, ARefusalEndsTheSessionAtOnceWithTheRefusalInTheErrors)
{
    TSmtpScript script;
    script.MailFromReply = "550 5.7.1 Sender refused\r\n";
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetTimeOut(60);
    auto start = std::chrono::steady_clock::now();
    client.Open();
    auto took = std::chrono::steady_clock::now() - start;
    server.Join();
    // Far from the 60 s the server's silence would have taken.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(Lines(client.Errors()), TLines { "550 5.7.1 Sender refused" });
    // After the refusal neither RCPT nor DATA follows, but the client still takes its leave with
    // QUIT.
    EXPECT_EQ(server.Commands, (TLines { "HELO example.org", "MAIL FROM: <events@example.org>", "QUIT" }));
    EXPECT_TRUE(server.Messages.empty());
}

// A 535 reply is handled like a refused sender: its text becomes the only error, QUIT is the last
// command and no message is sent.
TEST(SMTPClient, AFailedLoginIsARefusal)
{
    TSmtpScript script;
    script.RequireAuth = true;
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetUser("someone");
    client.SetPassword("wrong");
    client.Open();
    server.Join();
    EXPECT_EQ(Lines(client.Errors()), TLines { "535 5.7.8 Authentication failed" });
    EXPECT_EQ(server.Commands.back(), "QUIT");
    EXPECT_TRUE(server.Messages.empty());
}

// The code must stand at the start of the last reply. "500 221 is not here" and "queued as 221"
// both contain 221 further on, so a search through the whole text would wrongly take them for a
// clean close.
TEST(SMTPClient, ACleanCloseIsAReplyStartingWith221)
{
    struct {
        const char* QuitReply;
        TLines Errors;
    } cases[] = {
        { "221 2.0.0 Bye\r\n", {} },
        { "500 221 is not here\r\n", { "500 221 is not here" } },
        // No answer to QUIT: the last reply was the message's.
        { "", { "250 2.0.0 OK: queued as 221" } },
    };
    for (const auto& c : cases) {
        TSmtpScript script;
        script.QuitReply = c.QuitReply;
        script.DataEndReply = "250 2.0.0 OK: queued as 221\r\n";
        TSmtpServerDouble server(script);
        TvezSMTPClient client(nullptr);
        Fill(client, server.Port());
        client.Open();
        server.Join();
        EXPECT_EQ(Lines(client.Errors()), c.Errors) << c.QuitReply;
    }
}

TEST(SMTPClient, ASilentServerEndsInTheTimeOut)
{
    TSmtpScript script;
    // The connection itself succeeds; the time-out runs out while the client waits for the
    // greeting. It sends nothing afterwards, not even QUIT.
    script.Greeting.clear();
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetTimeOut(1);
    client.Open();
    server.Join();
    EXPECT_EQ(Lines(client.Errors()), TLines { "Время ожидания истекло (1 с)" });
    EXPECT_TRUE(server.Commands.empty());
}

// A reply line has to begin with a numeric code. Unlike silence, a greeting without one still gets
// a QUIT, and the error quotes the line without its CR LF.
TEST(SMTPClient, AGarbledServerEndsWithADataReceiveError)
{
    TSmtpScript script;
    script.Greeting = "Welcome, friend\r\n";
    TSmtpServerDouble server(script);
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.Open();
    server.Join();
    EXPECT_EQ(Lines(client.Errors()), TLines { "Ошибка приема данных: 'Welcome, friend' is not a reply line" });
    EXPECT_EQ(server.Commands, TLines { "QUIT" });
}

TEST(SMTPClient, ARefusedConnectionGivesTheSocketErrorText)
{
    TvezSMTPClient client(nullptr);
    Fill(client, UnusedTcpPort());
    client.Open();
    // 10061 is the Windows Sockets number for a refused connection.
    EXPECT_EQ(Lines(client.Errors()), TLines { "Connection refused.(10061)" });
    EXPECT_FALSE(client.GetActive());
}

TEST(SMTPClient, HeaderInjectionIsRefusedBeforeAnythingIsSent)
{
    struct {
        void (TvezSMTPClient::*Set)(const std::string&);
        const char* Error;
    } cases[] = {
        { &TvezSMTPClient::SetMailFrom, "Разрыв строки в поле MailFrom: письмо не отправлено" },
        { &TvezSMTPClient::SetMailTo, "Разрыв строки в поле MailTo: письмо не отправлено" },
        { &TvezSMTPClient::SetMailSubject, "Разрыв строки в поле MailSubject: письмо не отправлено" },
        { &TvezSMTPClient::SetAttachName, "Разрыв строки в поле AttachName: письмо не отправлено" },
    };
    // Each field is tried with a CR LF and with a bare LF, as either could start a new header or
    // command. The setter under test runs after Fill, so that Fill can't overwrite the bad value.
    for (const auto& c : cases)
        for (const char* value : { "x@example.org\r\nRCPT TO: <other@example.org>", "Subject\nBcc: all@example.org" }) {
            TTcpListener listener;
            TvezSMTPClient client(nullptr);
            Fill(client, listener.Port);
            (client.*c.Set)(value);
            client.Open();
            EXPECT_EQ(Lines(client.Errors()), TLines { c.Error });
            // Open has already returned, so a connection it had made would be waiting at the
            // listener; a negative result means there is none.
            EXPECT_LT(listener.Accept(0), 0) << "a connection was made";
        }
}

TEST(SMTPClient, AMissingAttachmentIsRefusedBeforeAnythingIsSent)
{
    TTempFolder folder;
    // A path that doesn't exist and a path that names a folder give the same error.
    for (const std::string& file : { folder.File("missing.pdf"), folder.Path() }) {
        TTcpListener listener;
        TvezSMTPClient client(nullptr);
        Fill(client, listener.Port);
        client.SetMailFile(file);
        client.Open();
        EXPECT_EQ(Lines(client.Errors()), TLines { "Файл вложения " + file + " не найден: письмо не отправлено" });
        EXPECT_LT(listener.Accept(0), 0) << "a connection was made";
    }
}

TEST(SMTPClient, TheAttachmentArrivesByteForByteUnderTheRussianName)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    TTempFolder folder;
    std::string file = folder.File("Отчет Журнал событий.pdf");
    std::string bytes;
    // 251 is prime, so the values run through 0 to 250 in a scattered order (0, 131, 11, 142 and
    // so on) before repeating. That brings in zero bytes, CR, LF, dots and bytes above 127, which
    // a text conversion would damage.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 131 % 251);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Open reads it.
    std::ofstream(file, std::ios::binary) << bytes;
    TSmtpServerDouble server({});
    TvezSMTPClient client(nullptr);
    Fill(client, server.Port());
    client.SetMailFile(file);
    client.SetMailText("Добрый день!\n.\nОтчет во вложении.");
    client.Open();
    server.Join();
    ASSERT_EQ(Lines(client.Errors()), TLines {});
    ASSERT_EQ(server.Messages.size(), 1u);
    TParsedMail mail = ParseMail(server.Messages[0]);
    ASSERT_TRUE(mail.Parsed);
    EXPECT_EQ(mail.Subject, "Журнал событий");
    // The lone "." would end the message early if it were sent as it is. The parsed text has one
    // line end more than the text that was set.
    EXPECT_EQ(mail.Text, "Добрый день!\n.\nОтчет во вложении.\n");
    EXPECT_EQ(mail.AttachName, "Отчет Журнал событий.pdf");
    EXPECT_EQ(mail.Attachment, bytes);
}

// Two clients in turn use the same log file. Each session greets once, so a second HELO in the
// file shows that the later client added to the log and did not overwrite it.
TEST(SMTPClient, LogsAccumulateInTheLogFile)
{
    TTempFolder folder;
    std::string logFile = folder.File("smtp.log");
    for (int session = 0; session < 2; ++session) {
        TSmtpServerDouble server({});
        TvezSMTPClient client(nullptr);
        Fill(client, server.Port());
        client.SetLogFile(logFile);
        client.Open();
        server.Join();
    }
    std::string log = ReadAll(logFile);
    size_t first = log.find(">HELO example.org");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(">HELO example.org", first + 1), std::string::npos);
}
