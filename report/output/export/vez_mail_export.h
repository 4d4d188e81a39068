#pragma once

#include "platform/core/string_list.h"
#include "report/core/model/vez_plugins.h"

#include <string>

// The e-mail export. It writes no file of its own: its dialog lets the user
// pick another registered export filter (or the prepared report itself),
// Start runs that filter into a scratch file of its own and mails the file
// as an attachment over SMTP. The driver calls ShowModal and Start; Start
// does all the work and answers false, so the driver hands this filter no
// pages. Account settings and the recipients and subjects used are kept in
// the report's settings store while UseIniFile is set.
class TvezMailExport final : public TvezCustomExportFilter {
public:
    explicit TvezMailExport(TComponent* AOwner);
    ~TvezMailExport() override;

    std::string GetDescription() const override;
    // The mail dialog's modal result.
    int ShowModal() override;
    // Exports and mails; always false.
    bool Start() override;
    void ExportObject(TvezComponent* object) override;

    // Sends one mail and gives what went wrong, empty on success. In text
    // every backslash followed by "n" becomes a line break.
    std::string Mail(const std::string& server, int port, const std::string& login, const std::string& password,
        const std::string& from, const std::string& to, const std::string& subject, const std::string& text,
        const std::string& fileName, const std::string& attachName);
    void SetMessage(const TStrings& lines) { FLines.Assign(lines); }
    void SetSignature(const TStrings& lines) { FSignature.Assign(lines); }

    // The recipient.
    const std::string& GetAddress() const { return FAddress; }
    void SetAddress(const std::string& value) { FAddress = value; }
    const std::string& GetSubject() const { return FSubject; }
    void SetSubject(const std::string& value) { FSubject = value; }
    // The message text.
    TStringList& GetLines() { return FLines; }
    // The chosen filter's own dialog is shown too.
    bool GetShowExportDialog() const { return FShowExportDialog; }
    void SetShowExportDialog(bool value) { FShowExportDialog = value; }
    const std::string& GetFromName() const { return FFromName; }
    void SetFromName(const std::string& value) { FFromName = value; }
    // The sender's address.
    const std::string& GetFromMail() const { return FFromMail; }
    void SetFromMail(const std::string& value) { FFromMail = value; }
    const std::string& GetFromCompany() const { return FFromCompany; }
    void SetFromCompany(const std::string& value) { FFromCompany = value; }
    TStringList& GetSignature() { return FSignature; }
    const std::string& GetSmtpHost() const { return FSmtpHost; }
    void SetSmtpHost(const std::string& value) { FSmtpHost = value; }
    int GetSmtpPort() const { return FSmtpPort; }
    void SetSmtpPort(int value) { FSmtpPort = value; }
    const std::string& GetLogin() const { return FLogin; }
    void SetLogin(const std::string& value) { FLogin = value; }
    const std::string& GetPassword() const { return FPassword; }
    void SetPassword(const std::string& value) { FPassword = value; }
    bool GetUseIniFile() const { return FUseIniFile; }
    void SetUseIniFile(bool value) { FUseIniFile = value; }
    // A file collecting the SMTP dialogue of every mail; empty keeps none.
    const std::string& GetLogFile() const { return FLogFile; }
    void SetLogFile(const std::string& value) { FLogFile = value; }
    // The filter whose output is mailed; null mails the prepared report.
    // Not owned: a filter freed meanwhile is forgotten.
    TvezCustomExportFilter* GetExportFilter() const { return FExportFilter; }
    void SetExportFilter(TvezCustomExportFilter* filter);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // The name the attachment is given before its extension is known.
    std::string AttachmentName() const;
    // Runs the chosen filter into a scratch file and mails it; the error
    // text, empty when the mail went.
    std::string MailFilterOutput(TvezCustomExportFilter& filter);
    std::string MailPreparedReport();
    std::string MailFile(const std::string& fileName, const std::string& attachName);
    void ReportError(const std::string& text);

    std::string FAddress;
    std::string FSubject;
    TStringList FLines;
    bool FShowExportDialog { true };
    std::string FFromName;
    std::string FFromMail;
    std::string FFromCompany;
    TStringList FSignature;
    std::string FSmtpHost;
    int FSmtpPort { 25 };
    std::string FLogin;
    std::string FPassword;
    bool FUseIniFile { true };
    std::string FLogFile;
    TvezCustomExportFilter* FExportFilter { nullptr };
};
