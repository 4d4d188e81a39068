/*
 * Sends a report by e-mail, either as the output of another export filter or as the prepared
 * pages. ShowModal fills the mail dialog from the settings store or the object's fields, and on OK
 * puts the answers into the fields and the store. Start then works from the fields alone: it
 * writes the attachment into a scratch file, and Mail hands that file to an SMTP client. Problems
 * travel up as text, where an empty string means success, and Start reports what arrives. Scratch
 * files and the borrowed filter's settings are put right by destructors, so every way out restores
 * them.
 */
#include "report/output/export/vez_mail_export.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/swap_file.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/memo.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_document.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_mail_export_dialog.h"
#include "report/output/export/vez_mail_settings.h"
#include "report/output/export/vez_net_utils.h"
#include "report/output/export/vez_smtp.h"

#include <filesystem>
#include <vector>

namespace {

// The properties section holds named values. In the two recent lists the address or subject is
// itself the key, with an empty value, so reading a section's keys gives the list back.
const char* const PropertiesSection = "EmailExport.Properties";
const char* const AddressesSection = "EmailExport.RecentAddresses";
const char* const SubjectsSection = "EmailExport.RecentSubjects";

// Accepts both kinds of separator. Without one, find_last_of gives npos, and adding 1 wraps to 0,
// so the whole path is returned.
std::string MailNamePart(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// A default extension with its dot, however the filter stores it.
std::string Extension(const std::string& defaultExt)
{
    // An empty extension stays empty, so that no lone dot is added to a file name.
    if (defaultExt.empty() || defaultExt.front() == '.')
        return defaultExt;
    return "." + defaultExt;
}

std::string WithLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound test comes before the look ahead, so a backslash at the very end of the text
        // is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Removes every closing break, so a text of breaks alone becomes empty and counts as success in
// Start.
std::string WithoutLastBreak(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The filters the format list offers: every registered one but the
// dot-matrix filter and e-mail exports.
std::vector<TvezCustomExportFilter*> MailableFilters()
{
    // The order of the registry is kept, because ShowModal stores the user's choice as a position
    // in this list.
    std::vector<TvezCustomExportFilter*> result;
    TvezExportFilterCollection& filters = vezExportFilters();
    for (int i = 0; i < filters.GetCount(); ++i) {
        TvezCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
        std::string name = ClassNameOf(filter);
        // The dot-matrix filter is excluded both as the known instance and by class name, which
        // also catches further instances. Leaving out mail exports keeps a mail export from being
        // run as its own attachment filter.
        if (!filter || filter == vezDotMatrixExport || name == "TvezDotMatrixExport" || name == "TvezMailExport")
            continue;
        result.push_back(filter);
    }
    return result;
}

// The chosen filter as the export found it, given back when the mail is
// done, and the scratch file removed, however the export and the mail end.
class TFilterRun final {
public:
    // Must be built before the caller changes the filter, since it records the settings at this
    // moment. It also takes over the duty to remove the scratch file.
    TFilterRun(TvezCustomExportFilter& filter, std::string scratch)
        : FFilter(filter)
        , FScratch(std::move(scratch))
        , FFileName(filter.GetFileName())
        , FSlave(filter.GetSlaveExport())
        , FShowDialog(filter.GetShowDialog())
        , FShowProgress(filter.GetShowProgress())
    {
    }
    // Runs on a normal return, an early return and an exception alike. The filter is held by
    // reference and must still exist here.
    ~TFilterRun()
    {
        RemoveSwapFile(FScratch);
        FFilter.SetFileName(FFileName);
        FFilter.SetSlaveExport(FSlave);
        FFilter.SetShowDialog(FShowDialog);
        FFilter.SetShowProgress(FShowProgress);
    }
    // A copy would remove the file and restore the settings a second time, perhaps while the first
    // object is still in use.
    TFilterRun(const TFilterRun&) = delete;
    TFilterRun& operator=(const TFilterRun&) = delete;

private:
    TvezCustomExportFilter& FFilter;
    std::string FScratch;
    std::string FFileName;
    bool FSlave;
    bool FShowDialog;
    bool FShowProgress;
};

// Owns a scratch file where no filter settings need restoring, as for the prepared report.
class TScratchFile final {
public:
    explicit TScratchFile(const std::string& extension)
        : Path(CreateSwapFile("", "vez", extension))
    {
    }
    ~TScratchFile() { RemoveSwapFile(Path); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Constant, so the file removed at the end is the one created at the start.
    const std::string Path;
};

}

TvezMailExport::TvezMailExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
}

TvezMailExport::~TvezMailExport() = default;

std::string TvezMailExport::GetDescription() const { return vezResources().Get("EmailExport"); }

void TvezMailExport::ExportObject(TvezComponent* object) { (void)object; }

// Keeps the free notification in step with the pointer: the old filter's is withdrawn before the
// new one's is requested. Assigning the same filter again changes nothing, and null only
// withdraws. Other code should set FExportFilter through here, or Notification may miss the
// filter's end.
void TvezMailExport::SetExportFilter(TvezCustomExportFilter* filter)
{
    if (filter == FExportFilter)
        return;
    if (FExportFilter)
        FExportFilter->RemoveFreeNotification(this);
    FExportFilter = filter;
    if (FExportFilter)
        FExportFilter->FreeNotification(this);
}

void TvezMailExport::Notification(TComponent* component, TOperation operation)
{
    TvezCustomExportFilter::Notification(component, operation);
    // The pointer is cleared directly, because SetExportFilter would first call into the component
    // that is just being removed.
    if (operation == TOperation::opRemove && component == FExportFilter)
        FExportFilter = nullptr;
}

// Nothing is changed on this object or in the store until the dialog returns mrOk; any other
// result is passed back at once. After OK the fields are always updated, while the store is
// written only if FUseIniFile is set.
int TvezMailExport::ShowModal()
{
    TvezMailExportDialog dialog;
    dialog.AttachGroup->SetVisible(!GetSlaveExport());
    std::vector<TvezCustomExportFilter*> formats = MailableFilters();
    for (TvezCustomExportFilter* filter : formats)
        dialog.ExportsCombo->GetItems().Add(filter->GetDescription());
    dialog.ExportsCombo->GetItems().Add(vezResources().Get("ZazoZavodoFile"));
    // The null entry stands for the prepared report and matches the item just added to the combo.
    // Both lists must grow together, since the chosen position is looked up in formats: with three
    // filters, positions 0 to 2 are filters and 3 is the report.
    formats.push_back(nullptr);
    dialog.SettingCB->SetChecked(FShowExportDialog);
    dialog.RememberCB->SetVisible(FUseIniFile);

    auto* report = dynamic_cast<TvezReport*>(GetReport());
    std::unique_ptr<TvezMailSettings> store;
    // Without a TvezReport behind the export, the settings go to the default store. A null store
    // from here on means that nothing is read or saved.
    if (FUseIniFile)
        store = std::make_unique<TvezMailSettings>(report ? report->GetIniFileName() : vezDefaultIniFile);

    int index = 0;
    // Stored settings win over the fields once the section exists. Before the first save, or
    // without a store, the values set in code are shown instead.
    if (store && store->SectionExists(PropertiesSection)) {
        dialog.FromNameE->SetText(store->ReadString(PropertiesSection, "FromName", ""));
        dialog.FromAddrE->SetText(store->ReadString(PropertiesSection, "FromAddress", ""));
        dialog.OrgE->SetText(store->ReadString(PropertiesSection, "Organization", ""));
        dialog.SignatureM->SetText(store->ReadString(PropertiesSection, "Signature", ""));
        dialog.HostE->SetText(store->ReadString(PropertiesSection, "SmtpHost", ""));
        dialog.PortE->SetText(store->ReadString(PropertiesSection, "SmtpPort", "25"));
        // Login and password are kept as Base64 text, so this must mirror the encoding used when
        // they are written below.
        dialog.LoginE->SetText(Base64Decode(store->ReadString(PropertiesSection, "Login", "")));
        dialog.PasswordE->SetText(Base64Decode(store->ReadString(PropertiesSection, "Password", "")));
        index = store->ReadInteger(PropertiesSection, "LastUsedExport", 0);
        for (const std::string& address : store->ReadSection(AddressesSection))
            dialog.AddressE->GetItems().Add(address);
        for (const std::string& subject : store->ReadSection(SubjectsSection))
            dialog.SubjectE->GetItems().Add(subject);
    } else {
        dialog.FromNameE->SetText(FFromName);
        dialog.FromAddrE->SetText(FFromMail);
        dialog.OrgE->SetText(FFromCompany);
        dialog.SignatureM->SetLines(FSignature);
        dialog.HostE->SetText(FSmtpHost);
        dialog.PortE->SetText(std::to_string(FSmtpPort));
        dialog.LoginE->SetText(FLogin);
        dialog.PasswordE->SetText(FPassword);
        for (size_t i = 0; i < formats.size(); ++i)
            if (FExportFilter && formats[i] == FExportFilter)
                index = static_cast<int>(i);
    }
    // A stored choice beyond the filters registered now selects the first.
    if (index < 0 || index >= static_cast<int>(formats.size()))
        index = 0;
    dialog.ExportsCombo->SetItemIndex(index);
    // Recipient, subject and message come from the fields in both cases; the store only supplies
    // the drop-down lists.
    dialog.AddressE->SetText(FAddress);
    dialog.SubjectE->SetText(FSubject);
    dialog.MessageM->SetLines(FLines);

    int result = ShowModalForm(dialog);
    if (result != mrOk)
        return result;
    FAddress = dialog.AddressE->GetText();
    FSubject = dialog.SubjectE->GetText();
    dialog.MessageM->GetLines(FLines);
    FFromName = dialog.FromNameE->GetText();
    FFromMail = dialog.FromAddrE->GetText();
    FFromCompany = dialog.OrgE->GetText();
    dialog.SignatureM->GetLines(FSignature);
    FSmtpHost = dialog.HostE->GetText();
    // A port that is no number ends the method before anything is stored, though the fields
    // assigned above already hold the new answers.
    if (!TryReadIntText(dialog.PortE->GetText(), FSmtpPort))
        throw EConvertError(
            FormatChecked(vezResources().Get("clNotNumber"), "'%s' не является числом", { dialog.PortE->GetText() }));
    FLogin = dialog.LoginE->GetText();
    FPassword = dialog.PasswordE->GetText();
    // The account data is saved only when the user asks for it. The last format and the recent
    // recipient and subject are saved further down whenever there is a store.
    if (store && dialog.RememberCB->GetChecked()) {
        store->WriteString(PropertiesSection, "FromName", FFromName);
        store->WriteString(PropertiesSection, "FromAddress", FFromMail);
        store->WriteString(PropertiesSection, "Organization", FFromCompany);
        store->WriteString(PropertiesSection, "Signature", dialog.SignatureM->GetText());
        store->WriteString(PropertiesSection, "SmtpHost", FSmtpHost);
        store->WriteString(PropertiesSection, "SmtpPort", std::to_string(FSmtpPort));
        store->WriteString(PropertiesSection, "Login", Base64Encode(FLogin));
        store->WriteString(PropertiesSection, "Password", Base64Encode(FPassword));
    }
    int chosen = dialog.ExportsCombo->GetItemIndex();
    if (store) {
        store->WriteInteger(PropertiesSection, "LastUsedExport", chosen);
        store->WriteString(AddressesSection, FAddress, "");
        store->WriteString(SubjectsSection, FSubject, "");
    }
    FShowExportDialog = dialog.SettingCB->GetChecked();
    // A position outside the list, such as -1 for no selection, gives null, which makes Start mail
    // the prepared report.
    SetExportFilter(chosen >= 0 && chosen < static_cast<int>(formats.size()) ? formats[static_cast<size_t>(chosen)]
                                                                           : nullptr);
    return result;
}

// Takes the first name it finds: the filter's file name, the name in the report options, then the
// report's file name without its extension. Only the first keeps an extension: "out/sales.pdf"
// gives "sales.pdf", while a report file "sales.old.fr" gives "sales.old". Without a report the
// result is empty.
std::string TvezMailExport::AttachmentName() const
{
    if (FExportFilter && !FExportFilter->GetFileName().empty())
        return MailNamePart(FExportFilter->GetFileName());
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    if (!report)
        return {};
    if (!report->GetReportOptions().GetName().empty())
        return report->GetReportOptions().GetName();
    return std::filesystem::path(MailNamePart(report->GetFileName())).replace_extension().string();
}

bool TvezMailExport::Start()
{
    std::string error;
    // An Exception thrown below and an error text returned from below end in the same string, so
    // both reach the user through ReportError.
    try {
        error = FExportFilter ? MailFilterOutput(*FExportFilter) : MailPreparedReport();
    } catch (const Exception& e) {
        error = e.Message();
    }
    if (!error.empty())
        ReportError(error);
    return false;
}

// The order matters: take the attachment's name, create the scratch file, save the filter's
// settings, change them, export, mail. Each early return leaves the filter as it was, because run
// restores it.
std::string TvezMailExport::MailFilterOutput(TvezCustomExportFilter& filter)
{
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    if (!report)
        return vezResources().Get("MailNoReport");
    // Must come before SetFileName below, or the attachment would be named after the scratch file.
    std::string attachName = AttachmentName();
    std::string extension = Extension(filter.GetDefaultExt());
    // A name taken from the filter already has its extension; one taken from the report does not.
    // With an empty filter name, report name "sales" and extension "pdf", the attachment becomes
    // "sales.pdf".
    if (filter.GetFileName().empty())
        attachName += extension;
    // The export writes into a new file of the mail's own, never into a
    // file the filter named before: that one may be the user's.
    std::string scratch = CreateSwapFile("", "vez", extension);
    TFilterRun run(filter, scratch);
    filter.SetSlaveExport(true);
    // The filter's dialog appears only if this export may show dialogs and the user left the
    // option on.
    filter.SetShowDialog(GetShowDialog() && FShowExportDialog);
    filter.SetShowProgress(GetShowProgress());
    filter.SetFileName(scratch);
    if (!report->Export(&filter))
        return FormatChecked(vezResources().Get("MailExportFailed"),
            "Экспорт в \"%s\" отменен или не выполнен; письмо не отправлено", { filter.GetDescription() });
    std::error_code failed;
    // On failure file_size gives the largest value rather than 0, so the error code has to be
    // tested as well.
    if (std::filesystem::file_size(scratch, failed) == 0 || failed)
        return FormatChecked(vezResources().Get("MailExportEmpty"),
            "Экспорт в \"%s\" ничего не записал; письмо не отправлено", { filter.GetDescription() });
    // The mail is sent before run goes out of scope, so the scratch file still exists while the
    // client needs it.
    return MailFile(scratch, attachName);
}

std::string TvezMailExport::MailPreparedReport()
{
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    if (!report || !report->GetPreviewPages())
        return vezResources().Get("MailNoPrepared");
    // Lives until MailFile has returned, and is removed even if saving or sending throws.
    TScratchFile scratch(".vp3");
    report->GetPreviewPages()->SaveToFile(scratch.Path);
    // Start comes here only without a filter, so AttachmentName gives a name taken from the report
    // and the extension can simply be added.
    return MailFile(scratch.Path, AttachmentName() + ".vp3");
}

// The signature follows the message directly, with nothing put between them. Everything else comes
// from the fields that ShowModal or the setters filled.
std::string TvezMailExport::MailFile(const std::string& fileName, const std::string& attachName)
{
    return Mail(FSmtpHost, FSmtpPort, FLogin, FPassword, FFromMail, FAddress, FSubject,
        FLines.GetText() + FSignature.GetText(), fileName, attachName);
}

// Apart from the progress setting, the log file and the report, it works from its arguments, so it
// can send a mail without the account fields being set. The client is local, so each mail has its
// own session and error list.
std::string TvezMailExport::Mail(const std::string& server, int port, const std::string& login,
    const std::string& password, const std::string& from, const std::string& to, const std::string& subject,
    const std::string& text, const std::string& fileName, const std::string& attachName)
{
    TvezSMTPClient client(nullptr);
    client.SetHost(server);
    client.SetPort(port);
    client.SetUser(login);
    client.SetPassword(password);
    client.SetMailFrom(from);
    client.SetMailTo(to);
    client.SetMailSubject(subject);
    client.SetMailText(WithLineBreaks(text));
    client.SetMailFile(fileName);
    client.SetAttachName(attachName);
    client.SetShowProgress(GetShowProgress());
    client.SetLogFile(FLogFile);
    // The session can take long on a slow link: the report's progress
    // window tells whom the mail goes to, and its cancel button ends the
    // session.
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    std::unique_ptr<TvezCustomProgress> progress;
    // Needs all three: progress wanted, a report to show it for and a registered factory.
    // Otherwise the session runs without a window and without a way to cancel.
    if (GetShowProgress() && report && vezProgressFactory())
        progress = vezProgressFactory()(*report);
    if (progress) {
        progress->SetMessage(vezResources().Get("8924") + " " + to);
        // The callback holds progress by reference, so it relies on Open being called while this
        // method's locals are alive.
        client.OnWait = [&progress](TvezSMTPClient& session) {
            if (progress->GetTerminated())
                session.Close();
        };
    }
    // Everything has to be set on the client before this call, and the error list is read only
    // after it.
    client.Open();
    return WithoutLastBreak(client.Errors().GetText());
}

// By the time Start calls this, the scratch file is gone and the filter has its own settings back.
void TvezMailExport::ReportError(const std::string& text)
{
    vezReportExportError(GetReport(), text);
}
