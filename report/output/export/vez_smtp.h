#pragma once

#include "platform/core/component.h"
#include "platform/core/string_list.h"
#include "report/output/export/smtp_reply.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TClientSocket;

// Sends one mail, with at most one file attached, to an SMTP server. Open
// runs the whole session and returns when it has ended; what went wrong is
// then in Errors() (empty after a clean close). The session runs on the
// calling thread: the client pumps the event loop while it waits, and the
// socket's notifications drive the dialogue one command per complete reply.
class TvezSMTPClient final : public TComponent {
public:
    explicit TvezSMTPClient(TComponent* AOwner);
    ~TvezSMTPClient() override;

    void Open();
    void Close();
    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    // A whole session; returns after it.
    void Connect();
    void Disconnect();

    const std::string& GetHost() const { return FHost; }
    void SetHost(const std::string& value) { FHost = value; }
    int GetPort() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    // Seconds the server may stay silent after a command.
    int GetTimeOut() const { return FTimeOut; }
    void SetTimeOut(int value) { FTimeOut = value; }
    // The login; empty: no authentication.
    const std::string& GetUser() const { return FUser; }
    void SetUser(const std::string& value) { FUser = value; }
    const std::string& GetPassword() const { return FPassword; }
    void SetPassword(const std::string& value) { FPassword = value; }
    const std::string& GetMailFrom() const { return FMailFrom; }
    void SetMailFrom(const std::string& value) { FMailFrom = value; }
    const std::string& GetMailTo() const { return FMailTo; }
    void SetMailTo(const std::string& value) { FMailTo = value; }
    const std::string& GetMailSubject() const { return FMailSubject; }
    void SetMailSubject(const std::string& value) { FMailSubject = value; }
    const std::string& GetMailText() const { return FMailText; }
    void SetMailText(const std::string& value) { FMailText = value; }
    // The file to attach; empty: a plain message.
    const std::string& GetMailFile() const { return FMailFile; }
    void SetMailFile(const std::string& value) { FMailFile = value; }
    // The name the file is attached under; empty: the file's own name.
    const std::string& GetAttachName() const { return FAttachName; }
    void SetAttachName(const std::string& value) { FAttachName = value; }
    bool GetShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool value) { FShowProgress = value; }
    // The last reply line the server sent.
    const std::string& GetUserName() const { return FUserName; }
    void SetUserName(const std::string& value) { FUserName = value; }

    // The session's errors: refusals, socket errors, the time-out.
    const TStringList& Errors() const { return FErrors; }
    // The dialogue, received lines after "<", sent ones after ">";
    // credentials and the message are logged as placeholders.
    const TStringList& Log() const { return FLog; }
    // Called after each pass of the session's waiting loop, between socket
    // notifications: a progress window is ticked there, and may Close the
    // session when the user cancels it.
    std::function<void(TvezSMTPClient& client)> OnWait;

    // A named log file collects the logs of every session.
    const std::string& GetLogFile() const { return FLogFile; }
    void SetLogFile(const std::string& value) { FLogFile = value; }

    // The domain part of an address, the whole address when it has no "@".
    static std::string DomainByEmail(const std::string& address);
    void AddLogIn(const std::string& text);
    void AddLogOut(const std::string& text);

private:
    // Where the dialogue stands: the reply the client waits for.
    enum class TStep { Greeting, Ehlo, Helo, AuthLogin, AuthUser, AuthPassword, MailFrom, RcptTo, Data,
        Message, Quit, Ended };

    bool PrepareMessage();
    void StartLog();
    void FinishLog();
    void DoConnect();
    void DoRead();
    void DoWrite();
    void DoDisconnect();
    void DoError(int code);
    void Answer(const TvezSMTPReply& reply);
    void SendHello(bool extended);
    void SendMailFrom();
    void Refuse(const TvezSMTPReply& reply);
    void Abandon(const std::string& error);
    void Send(const std::string& text, const std::string& logged);
    void Flush();
    void End();


    std::string FHost { "127.0.0.1" };
    int FPort { 25 };
    int FTimeOut { 60 };
    std::string FUser;
    std::string FPassword;
    std::string FMailFrom;
    std::string FMailTo;
    std::string FMailSubject;
    std::string FMailText;
    std::string FMailFile;
    std::string FAttachName;
    bool FShowProgress { false };
    std::string FUserName;
    std::string FLogFile;

    bool FActive { false };
    bool FClosing { false };
    bool FLoggedIn { false };
    TStep FStep { TStep::Ended };
    TStringList FErrors;
    TStringList FLog;
    std::unique_ptr<TClientSocket> FSocket;
    TvezSMTPReplyReader FReader;
    // The message after DATA, built before the connection is opened.
    std::string FMessage;
    // Bytes handed to the client that the socket has not yet taken.
    std::string FOutput;
    size_t FOutputSent { 0 };
    // When the last bytes went to the socket: the server's silence counts
    // from there.
    int64_t FLastSend { 0 };
};
