/*
 * Sends one mail, with an optional attachment, by holding an SMTP dialogue over a socket. Opening
 * the client blocks: Connect builds the message, opens the socket and runs the event loop until
 * the session ends, is closed or times out. Socket events drive the work: bytes received go to
 * FReader, each complete reply goes to Answer, and Answer sends the next command and moves FStep
 * on. Output queues in FOutput and leaves as the socket accepts it. Failures do not throw from the
 * reply handling but collect in FErrors, which the log takes in at the end.
 */
#include "report/output/export/vez_smtp.h"

#include "platform/core/file_io.h"
#include "platform/core/file_system.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/loop/event_loop.h"
#include "platform/net/client_socket.h"
#include "report/core/text/engine_resources.h"
#include "report/output/export/smtp_message.h"
#include "report/output/export/vez_net_utils.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// The longest pause of the waiting loop: the time-out is checked this often
// when nothing arrives.
constexpr int WaitSliceMs = 100;
// The most bytes offered to the socket in one call.
constexpr size_t SendChunk = size_t(1) << 20;
// No mail server takes a message anywhere near this size; a larger file is
// refused before it is read into memory.
constexpr size_t MaxAttachmentSize = size_t(256) << 20;

bool HasLineBreak(const std::string& text)
{
    // A lone CR or a lone LF counts as well as the pair; empty text has neither.
    return text.find_first_of("\r\n") != std::string::npos;
}

}

TvezSMTPClient::TvezSMTPClient(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TvezSMTPClient::~TvezSMTPClient()
{
    Close();
}

void TvezSMTPClient::Open()
{
    SetActive(true);
}

void TvezSMTPClient::Close()
{
    // The flag stays set after this call, and Connect clears it when the next session starts.
    FClosing = true;
    SetActive(false);
}

void TvezSMTPClient::SetActive(bool value)
{
    if (value)
        Connect();
    else
        Disconnect();
}

std::string TvezSMTPClient::DomainByEmail(const std::string& address)
{
    // Splits at the first "@": "user@host" gives "host", and text without one comes back whole.
    size_t at = address.find('@');
    return at == std::string::npos ? address : address.substr(at + 1);
}

void TvezSMTPClient::AddLogIn(const std::string& text)
{
    FLog.Add("<" + text);
}

void TvezSMTPClient::AddLogOut(const std::string& text)
{
    FLog.Add(">" + text);
}

void TvezSMTPClient::Connect()
{
    // A second Open during a session, for instance from OnWait, returns here instead of nesting
    // another loop.
    if (FActive)
        return;
    // StartLog empties FErrors, so it must run before PrepareMessage, whose errors would otherwise
    // be lost.
    StartLog();
    FClosing = false;
    FLoggedIn = false;
    if (!PrepareMessage()) {
        FinishLog();
        return;
    }
    FActive = true;
    FStep = TStep::Greeting;
    FReader.Clear();
    // An earlier session may have ended in the middle of a reply or of a send; its leftovers must
    // not mix with this one.
    FOutput.clear();
    FOutputSent = 0;
    FSocket = std::make_unique<TClientSocket>(nullptr);
    FSocket->SetHost(FHost);
    FSocket->SetPort(FPort);
    FSocket->OnConnect = [this](TObject*) { DoConnect(); };
    FSocket->OnRead = [this](TObject*) { DoRead(); };
    FSocket->OnWrite = [this](TObject*) { DoWrite(); };
    FSocket->OnDisconnect = [this](TObject*) { DoDisconnect(); };
    FSocket->OnError = [this](TObject*, TErrorEvent, int& code) {
        DoError(code);
        code = 0;
    };
    // Stamped before opening, so that the wait for the connection falls under the time-out too.
    FLastSend = MonotonicMilliseconds();
    FSocket->Open();
    // The handlers set above run while events are awaited; End, called from one of them or through
    // Close, clears FActive and so stops the loop.
    while (FActive && !FClosing) {
        WaitForEvents(WaitSliceMs);
        if (FActive && !FClosing && OnWait)
            OnWait(*this);
        // Time counts from the last sending progress, not from the last byte received: with
        // FTimeOut 60 the session ends once more than 60000 ms pass without any. FActive is tested
        // again because OnWait may have closed the session.
        if (FActive && MonotonicMilliseconds() - FLastSend > int64_t(FTimeOut) * 1000) {
            FErrors.Add(FormatChecked(vezResources().Get("SmtpTimeout"), "Время ожидания истекло (%d с)",
                { int64_t { FTimeOut } }));
            break;
        }
    }
    // After a time-out the session is still active and is ended here; after the other exits this
    // only repeats what was done.
    End();
    FSocket.reset();
    FMessage.clear();
    FinishLog();
}

void TvezSMTPClient::Disconnect()
{
    if (!FActive)
        return;
    // Closing in the middle of the dialogue leaves the mail unsent; the
    // error list must not read as a success then.
    if (FStep != TStep::Quit && FStep != TStep::Ended)
        FErrors.Add(vezResources().Get("SmtpClosedEarly"));
    End();
}

void TvezSMTPClient::End()
{
    // The step changes before the socket closes, so that a disconnect or error event raised by the
    // closing finds Ended and adds no error. The socket object is kept, as End can run inside one
    // of its events; Connect releases it after the loop.
    FStep = TStep::Ended;
    FActive = false;
    if (FSocket)
        FSocket->Close();
}

bool TvezSMTPClient::PrepareMessage()
{
    // A line break in a header field would let its text start headers or
    // commands of its own.
    const std::pair<const char*, const std::string*> fields[] = {
        { "MailFrom", &FMailFrom },
        { "MailTo", &FMailTo },
        { "MailSubject", &FMailSubject },
        { "AttachName", &FAttachName },
    };
    // Checked before anything is sent; the mail text is not among these fields, since it may have
    // several lines.
    for (const auto& [name, value] : fields)
        if (HasLineBreak(*value)) {
            FErrors.Add(FormatChecked(vezResources().Get("SmtpLineBreak"), "Разрыв строки в поле %s: письмо не отправлено",
                { std::string(name) }));
            return false;
        }
    TvezMailMessage m;
    m.Date = Now();
    m.From = FMailFrom;
    m.To = FMailTo;
    m.Subject = FMailSubject;
    m.Text = FMailText;
    if (!FMailFile.empty()) {
        if (FileKindOf(FMailFile) != TFileKind::Regular) {
            FErrors.Add(FormatChecked(vezResources().Get("SmtpNoAttachment"),
                "Файл вложения %s не найден: письмо не отправлено", { FMailFile }));
            return false;
        }
        if (!ReadWholeFile(FMailFile, m.Attachment, MaxAttachmentSize)) {
            FErrors.Add(FormatChecked(vezResources().Get("SmtpCannotReadAttachment"),
                "Не удалось прочитать файл вложения %s: %s: письмо не отправлено", { FMailFile, SystemErrorText(errno) }));
            return false;
        }
        m.HasAttachment = true;
        // Without a given name the file's own is used, less its folders: "out/report.pdf" becomes
        // "report.pdf".
        m.AttachName = FAttachName.empty() ? std::filesystem::path(FMailFile).filename().string() : FAttachName;
        m.AttachType = GetFileMIMEType(FMailFile);
    }
    FMessage = BuildMailMessage(m);
    return true;
}

void TvezSMTPClient::StartLog()
{
    FLog.Clear();
    // Earlier sessions are loaded first because FinishLog saves the whole list over the file; this
    // keeps them above the new entries.
    if (!FLogFile.empty() && FileExists(FLogFile)) {
        try {
            FLog.LoadFromFile(FLogFile);
        } catch (const Exception&) {
            // An unreadable log starts afresh; the mail does not depend on it.
            FLog.Clear();
        }
    }
    FLog.Add(DateTimeToStr(Now()));
    FErrors.Clear();
}

void TvezSMTPClient::FinishLog()
{
    FLog.Add("---" + DateTimeToStr(Now()));
    FLog.AddStrings(FErrors);
    if (FLogFile.empty())
        return;
    try {
        FLog.SaveToFile(FLogFile);
    } catch (const Exception&) {
        // The log is a diagnostic: failing to keep it does not make a sent
        // mail unsent, and the error list speaks only of the mail.
    }
}

void TvezSMTPClient::DoConnect()
{
    // The server speaks first: its greeting is awaited before any command.
    FStep = TStep::Greeting;
    FLastSend = MonotonicMilliseconds();
}

void TvezSMTPClient::DoRead()
{
    char buffer[4096];
    int n;
    // Drains the socket before parsing. A reply may arrive in pieces, or several at once, so the
    // reader gathers the bytes and hands out whole replies below.
    while (FSocket && (n = FSocket->ReceiveBuf(buffer, sizeof buffer)) > 0)
        FReader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    // Answer may end the session, after which replies still waiting in the reader are left alone.
    while (FActive && FStep != TStep::Ended) {
        TvezSMTPReply reply;
        std::string error;
        TvezSMTPTake take = FReader.Take(reply, error);
        if (take == TvezSMTPTake::NeedMore)
            break;
        if (take == TvezSMTPTake::Malformed) {
            Abandon(FormatChecked(vezResources().Get("SmtpBadReply"), "Ошибка приема данных: %s", { error }));
            break;
        }
        for (const std::string& line : reply.Lines) {
            // Holds the last line the server sent, which DoDisconnect and DoError report as the
            // likely reason.
            FUserName = line;
            AddLogIn(line);
        }
        Answer(reply);
    }
}

void TvezSMTPClient::DoWrite()
{
    Flush();
}

void TvezSMTPClient::DoDisconnect()
{
    if (FStep == TStep::Ended)
        return;
    // A last line starting with 221 is the server's goodbye and no error.
    if (FUserName.rfind("221", 0) != 0)
        FErrors.Add(FUserName.empty() ? vezResources().Get("SmtpClosedByServer") : FUserName);
    End();
}

void TvezSMTPClient::DoError(int code)
{
    if (FStep == TStep::Ended)
        return;
    if (!FUserName.empty())
        FErrors.Add(FUserName);
    FErrors.Add(GetSocketErrorText(SocketErrorCodeOf(code)));
    End();
}

void TvezSMTPClient::SendHello(bool extended)
{
    Send((extended ? "EHLO " : "HELO ") + DomainByEmail(FMailFrom) + "\r\n", {});
    FStep = extended ? TStep::Ehlo : TStep::Helo;
}

void TvezSMTPClient::SendMailFrom()
{
    Send("MAIL FROM: <" + FMailFrom + ">\r\n", {});
    FStep = TStep::MailFrom;
}

// One command per complete reply: the code must be the one the step
// expects, anything else ends the session.
void TvezSMTPClient::Answer(const TvezSMTPReply& reply)
{
    int code = reply.Code;
    // With a login the expected run is 220, EHLO, 250, AUTH LOGIN, 334, user, 334, password, 235,
    // MAIL FROM, 250, RCPT TO, 250, DATA, 354, message, 250, QUIT, 221. Without one, HELO replaces
    // EHLO and its 250 leads straight to MAIL FROM. A break leaves the switch for Refuse.
    switch (FStep) {
    case TStep::Greeting:
        if (code != 220)
            break;
        // AUTH belongs to the extended greeting; without a login the plain
        // one does.
        SendHello(!FUser.empty());
        return;
    case TStep::Ehlo:
        // The server does not know EHLO; the plain greeting is tried, and the login still follows
        // it if a user is set.
        if (code == 500 || code == 502) {
            SendHello(false);
            return;
        }
        [[fallthrough]];
    case TStep::Helo:
        if (code != 250)
            break;
        if (FUser.empty()) {
            SendMailFrom();
        } else {
            Send("AUTH LOGIN\r\n", {});
            FStep = TStep::AuthLogin;
        }
        return;
    case TStep::AuthLogin:
    case TStep::AuthUser:
        if (code != 334)
            break;
        // Both prompts carry code 334, so the step tells whether the user or the password is due.
        // The log gets the stars instead.
        Send(Base64Encode(FStep == TStep::AuthLogin ? FUser : FPassword) + "\r\n", "****");
        FStep = FStep == TStep::AuthLogin ? TStep::AuthUser : TStep::AuthPassword;
        return;
    case TStep::AuthPassword:
        if (code != 235)
            break;
        FLoggedIn = true;
        SendMailFrom();
        return;
    case TStep::MailFrom:
        if (code != 250)
            break;
        Send("RCPT TO: <" + FMailTo + ">\r\n", {});
        FStep = TStep::RcptTo;
        return;
    case TStep::RcptTo:
        // 251 also accepts the recipient: the server will forward the mail.
        if (code != 250 && code != 251)
            break;
        Send("DATA\r\n", {});
        FStep = TStep::Data;
        return;
    case TStep::Data:
        if (code != 354)
            break;
        // Nothing is added here, so FMessage must already end with the line of a single dot that
        // closes the data.
        Send(FMessage, "message(skipped)");
        FStep = TStep::Message;
        return;
    case TStep::Message:
        if (code != 250)
            break;
        Send("QUIT\r\n", {});
        FStep = TStep::Quit;
        return;
    case TStep::Quit:
        if (code != 221)
            break;
        End();
        return;
    case TStep::Ended:
        return;
    }
    Refuse(reply);
}

void TvezSMTPClient::Refuse(const TvezSMTPReply& reply)
{
    for (const std::string& line : reply.Lines)
        FErrors.Add(line);
    // The server's lines are already listed, so no further error is passed.
    Abandon({});
}

// Ends the session at once, saying goodbye unless the server already
// heard it; the bytes not yet sent are dropped.
void TvezSMTPClient::Abandon(const std::string& error)
{
    if (!error.empty())
        FErrors.Add(error);
    if (FStep != TStep::Quit && FSocket && FSocket->GetConnected()) {
        FOutput.clear();
        FOutputSent = 0;
        // The answer is not awaited, as End closes the socket right after.
        Send("QUIT\r\n", {});
    }
    End();
}

void TvezSMTPClient::Send(const std::string& text, const std::string& logged)
{
    AddLogOut(logged.empty() ? text : logged);
    // The buffer is emptied only once it has all gone; otherwise the new text queues behind the
    // unsent bytes.
    if (FOutputSent == FOutput.size()) {
        FOutput.clear();
        FOutputSent = 0;
    }
    FOutput += text;
    FLastSend = MonotonicMilliseconds();
    Flush();
}

void TvezSMTPClient::Flush()
{
    while (FSocket && FOutputSent < FOutput.size()) {
        // FOutputSent marks where the next offer starts: if the socket takes 300000 bytes of a
        // larger offer, the next begins at 300000. The cap also keeps the count within int.
        size_t count = std::min(SendChunk, FOutput.size() - FOutputSent);
        int n = FSocket->SendBuf(FOutput.data() + FOutputSent, static_cast<int>(count));
        if (n <= 0)
            return; // full: OnWrite comes back; failed: OnError ends it
        FOutputSent += static_cast<size_t>(n);
        // Each accepted part renews the time-out, so a large message may take longer than FTimeOut
        // in total.
        FLastSend = MonotonicMilliseconds();
    }
}
