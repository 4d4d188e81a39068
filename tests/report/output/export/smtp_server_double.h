#pragma once

#include "tests/support/loopback_peer.h"

#include <netinet/tcp.h>

#include <string>
#include <thread>
#include <vector>

// What the scripted mail server does. It answers one connection on a
// loopback port from a thread of its own, the way a small real server
// would: it greets, answers each command line, reads the message after
// DATA up to its "." line, and closes after QUIT.
struct TSmtpScript {
    // Empty: the server never speaks.
    std::string Greeting { "220 double ESMTP ready\r\n" };
    // Holds the greeting back for a moment and notes a client that speaks
    // before it; such a client is dropped.
    bool WatchEarlySpeech { false };
    // MAIL FROM only after a login with these credentials.
    bool RequireAuth { false };
    std::string User;
    std::string Password;
    // An old server: EHLO is unknown (500) and AUTH follows HELO. A modern
    // one refuses AUTH after HELO, as AUTH belongs to EHLO.
    bool OldServer { false };
    bool MultiLineReplies { false };
    // Every reply goes out a byte per packet.
    bool Dribble { false };
    std::string MailFromReply { "250 2.1.0 OK\r\n" };
    std::string DataEndReply { "250 2.0.0 OK: queued\r\n" };
    // Empty: the server closes without answering QUIT.
    std::string QuitReply { "221 2.0.0 Bye\r\n" };
};

class TSmtpServerDouble {
public:
    explicit TSmtpServerDouble(TSmtpScript script)
        : FScript(std::move(script))
        , FThread([this] { Run(); })
    {
    }
    ~TSmtpServerDouble() { Join(); }
    TSmtpServerDouble(const TSmtpServerDouble&) = delete;
    TSmtpServerDouble& operator=(const TSmtpServerDouble&) = delete;

    int Port() const { return FListener.Port; }
    // Waits for the session's end on the server's side; the results below
    // are read after it.
    void Join()
    {
        if (FThread.joinable())
            FThread.join();
    }

    bool Connected { false };
    bool SpokeBeforeGreeting { false };
    // The command lines received, without line ends.
    std::vector<std::string> Commands;
    // Each message as it came after DATA, its "." line left out.
    std::vector<std::string> Messages;

private:
    // The longest the server waits for the client at any point; the tests'
    // sessions end far earlier.
    static constexpr int PatienceMs = 10000;
    // How long a client has to show that it would speak first.
    static constexpr int EarlySpeechMs = 200;

    void Run()
    {
        int fd = FListener.Accept(PatienceMs);
        if (fd < 0)
            return;
        Connected = true;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Serve(fd);
        close(fd);
    }

    void Serve(int fd)
    {
        if (FScript.WatchEarlySpeech && WaitReadable(fd, EarlySpeechMs)) {
            SpokeBeforeGreeting = true;
            return;
        }
        if (!FScript.Greeting.empty())
            Reply(fd, FScript.Greeting);
        bool extended = false, authed = false;
        std::string line;
        while (ReadUntil(fd, "\r\n", line)) {
            Commands.push_back(line);
            std::string verb = line.substr(0, line.find(' '));
            if (verb == "EHLO") {
                extended = true;
                Reply(fd, FScript.OldServer ? "500 Error: command \"EHLO\" not recognized\r\n"
                                            : "250-double\r\n250-AUTH LOGIN\r\n250 HELP\r\n");
            } else if (verb == "HELO") {
                Reply(fd, FScript.MultiLineReplies ? "250-double\r\n250-greets you\r\n250 OK\r\n" : "250 double\r\n");
            } else if (line == "AUTH LOGIN") {
                if (!extended && !FScript.OldServer) {
                    Reply(fd, "500 Error: command \"AUTH\" not recognized\r\n");
                    continue;
                }
                Reply(fd, "334 VXNlcm5hbWU6\r\n");
                std::string user, password;
                if (!ReadUntil(fd, "\r\n", user))
                    return;
                Commands.push_back(user);
                Reply(fd, "334 UGFzc3dvcmQ6\r\n");
                if (!ReadUntil(fd, "\r\n", password))
                    return;
                Commands.push_back(password);
                authed = user == Base64(FScript.User) && password == Base64(FScript.Password);
                Reply(fd, authed ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Authentication failed\r\n");
            } else if (verb == "MAIL") {
                Reply(fd, FScript.RequireAuth && !authed ? "530 5.7.0 Authentication required\r\n"
                                                         : FScript.MailFromReply);
            } else if (verb == "RCPT") {
                Reply(fd, FScript.MultiLineReplies ? "250-recipient\r\n250 OK\r\n" : "250 OK\r\n");
            } else if (verb == "DATA") {
                Reply(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
                std::string message;
                if (!ReadUntil(fd, "\r\n.\r\n", message))
                    return;
                Messages.push_back(message + "\r\n");
                Reply(fd, FScript.DataEndReply);
            } else if (verb == "QUIT") {
                if (!FScript.QuitReply.empty())
                    Reply(fd, FScript.QuitReply);
                return;
            } else {
                Reply(fd, "500 Error: command not recognized\r\n");
            }
        }
    }

    void Reply(int fd, const std::string& text)
    {
        if (!FScript.Dribble) {
            SendAll(fd, text);
            return;
        }
        for (char c : text)
            SendAll(fd, std::string(1, c));
    }

    // The bytes up to the mark (left out); false when the client closed or
    // went silent first.
    bool ReadUntil(int fd, const std::string& mark, std::string& got)
    {
        for (;;) {
            size_t at = FPending.find(mark);
            if (at != std::string::npos) {
                got = FPending.substr(0, at);
                FPending.erase(0, at + mark.size());
                return true;
            }
            if (!WaitReadable(fd, PatienceMs))
                return false;
            char buf[65536];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            FPending.append(buf, static_cast<size_t>(n));
        }
    }

    static std::string Base64(const std::string& bytes)
    {
        static const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        for (; i + 2 < bytes.size(); i += 3) {
            unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8
                | static_cast<unsigned char>(bytes[i + 2]);
            for (int s = 18; s >= 0; s -= 6)
                out += Alphabet[v >> s & 63];
        }
        if (i < bytes.size()) {
            unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            out += Alphabet[v >> 18 & 63];
            out += Alphabet[v >> 12 & 63];
            out += i + 1 < bytes.size() ? Alphabet[v >> 6 & 63] : '=';
            out += '=';
        }
        return out;
    }

    TSmtpScript FScript;
    TTcpListener FListener;
    std::string FPending;
    std::thread FThread;
};
