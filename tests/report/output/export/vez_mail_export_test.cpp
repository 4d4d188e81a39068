/*
 * Tests the mail export from its settings dialog to the message that arrives at a local SMTP
 * double. The fixture joins a report, a mail export and scripted dialogs, and replaces the
 * prepared pages with a small driver that calls the inner filter much as a real export would.
 * Sending tests start a server, point the mail at its port, call Start or Mail, and join the
 * server before looking at its messages. Dialog tests queue a callback and call ShowModal, then
 * check the properties or the stored settings. Since the preview pages class and the progress
 * factory are global hooks, whoever sets one also resets it.
 */
#include "report/output/export/vez_mail_export.h"

#include "platform/core/string_list.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/memo.h"
#include "platform/gui/page_control.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_image.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_mail_export_dialog.h"
#include "report/output/export/vez_mail_settings.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "tests/report/output/export/mail_parse.h"
#include "tests/report/output/export/smtp_server_double.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

// A lone dot ends an SMTP message and a leading dot is doubled on the way, so these lines show
// whether the attachment arrives byte for byte.
const std::string PdfBytes = "%PDF-1.4\n% a test export\n.\n..line after dots\n%%EOF\n";

// A registered export filter of the test's own: its options dialog answers
// as told, and its Start writes its bytes into the file it was given (or
// declines).
class TTestFilter final : public TvezCustomExportFilter {
public:
    explicit TTestFilter(TComponent* AOwner)
        : TvezCustomExportFilter(AOwner)
    {
        SetDefaultExt(".pdf");
    }
    std::string GetDescription() const override { return "Test PDF"; }
    int ShowModal() override
    {
        DialogShown = true;
        // The flag is noted while the dialog is up, because the mail export has taken it back by
        // the time the test can look.
        SlaveInDialog = GetSlaveExport();
        return Answer;
    }
    bool Start() override
    {
        // The path is noted before the filter may decline, so a test can check that the scratch
        // file is gone in that case too.
        Written = GetFileName();
        if (!Accept)
            return false;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before Start returns.
        std::ofstream(GetFileName(), std::ios::binary) << Contents;
        return true;
    }
    void ExportObject(TvezComponent*) override { }

    int Answer { mrOk };
    bool Accept { true };
    std::string Contents { PdfBytes };
    bool DialogShown { false };
    bool SlaveInDialog { false };
    std::string Written;
};

// A filter that has no place in the format list.
class TvezMailExportTwin final : public TvezCustomExportFilter {
public:
    using TvezCustomExportFilter::TvezCustomExportFilter;
    std::string GetDescription() const override { return "another mail"; }
};

// The prepared pages as far as exporting and saving go. The driver asks the
// filter's dialog when it shows one, then Start, hands it the report's own
// pages with their objects, and answers whether the export ran.
class TTestPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // One page is reported whatever the report holds, so tests without any page of their own can
    // still export.
    int GetCount() override { return 1; }
    bool Export(TvezCustomExportFilter* filter) override
    {
        auto* report = dynamic_cast<TvezReport*>(GetReport());
        filter->SetReport(report);
        // A cancelled dialog ends the export before Start, which leaves the test filter's Written
        // empty.
        if (filter->GetShowDialog() && filter->ShowModal() != mrOk)
            return false;
        if (!filter->Start())
            return false;
        for (int i = 0; i < report->GetPagesCount(); ++i) {
            // Pages of other classes are skipped, but the index handed to the filter remains the
            // position in the report's list, so it can have gaps.
            auto* page = dynamic_cast<TvezReportPage*>(report->GetPages(i));
            if (!page)
                continue;
            filter->StartPage(page, i);
            for (TvezComponent* object : page->GetAllObjects())
                filter->ExportObject(object);
            filter->FinishPage(page, i);
        }
        filter->Finish();
        return true;
    }
    void SaveToFile(const std::string& fileName) override
    {
        // The fixed text lets a test recognise the prepared report when it comes back as an
        // attachment.
        std::ofstream(fileName, std::ios::binary) << "<preparedreport/>";
    }
};

class MailExport : public testing::Test {
protected:
    MailExport()
    {
        vezInitialize();
        vezExportInitialize();
        vezSetPreviewPagesClass([](TvezReport& r) { return std::make_unique<TTestPages>(&r); });
        report = std::make_unique<TvezReport>(nullptr);
        report->GetReportOptions().SetName("Отчет Журнал событий");
        // In silent mode a failure lands in the report's error list, where Errors() reads it, and
        // no box or exception interrupts the test.
        report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        mail.SetReport(report.get());
        // Stored settings stay out of play unless a test turns them on, so one test's choices
        // cannot leak into another's dialog.
        mail.SetUseIniFile(false);
    }
    // The hook is global and would otherwise outlive the fixture.
    ~MailExport() override { vezSetPreviewPagesClass(nullptr); }

    // Fills in what a mail needs to be sent to a server on this machine, without a login. The
    // message has a line with a single dot, which has to survive the SMTP transfer.
    void Account(int port)
    {
        mail.SetSmtpHost("127.0.0.1");
        mail.SetSmtpPort(port);
        mail.SetFromMail("events@example.org");
        mail.SetAddress("chief@example.org");
        mail.SetSubject("Журнал событий");
        TStringList lines;
        lines.SetText("Отчет во вложении.\r\n.\r\n");
        mail.SetMessage(lines);
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < report->GetErrors().Count(); ++i)
            lines.push_back(report->GetErrors().Get(i));
        return lines;
    }

    // Members are destroyed in reverse order, so the mail export goes before the report it points
    // to, and the scripted dialogs outlast both.
    TScriptedDialogs dialogs;
    std::unique_ptr<TvezReport> report;
    TvezMailExport mail { nullptr };
};

}

TEST_F(MailExport, TheChosenFiltersOutputIsMailedUnderTheReportNameAndTheFilterIsGivenBackAsItWas)
{
    TSmtpServerDouble server({});
    TTestFilter pdf(nullptr);
    // Both flags are raised so that the checks at the end can tell they were given back; in
    // between the dialog must stay shut all the same.
    pdf.SetShowDialog(true);
    pdf.SetShowProgress(true);
    mail.SetExportFilter(&pdf);
    mail.SetShowExportDialog(false);
    Account(server.Port());
    // Start returns false even when the mail has gone out, so success is read from the empty error
    // list and the received message.
    EXPECT_FALSE(mail.Start());
    server.Join();
    EXPECT_EQ(Errors(), std::vector<std::string> {});
    ASSERT_EQ(server.Messages.size(), 1u);
    EXPECT_FALSE(pdf.DialogShown) << "the mail's settings box was off";
    EXPECT_FALSE(pdf.Written.empty());
    EXPECT_EQ(std::filesystem::path(pdf.Written).extension(), ".pdf");
    // The path was shown above to be non-empty, so this really speaks of the file the filter
    // wrote.
    EXPECT_FALSE(std::filesystem::exists(pdf.Written)) << "the scratch file is removed";
    EXPECT_EQ(pdf.GetFileName(), "");
    EXPECT_FALSE(pdf.GetSlaveExport());
    EXPECT_TRUE(pdf.GetShowDialog());
    EXPECT_TRUE(pdf.GetShowProgress());
    // Delivery and clean-up have been checked by now; only the decoding of the mail depends on
    // Python.
    if (!HavePython())
        GTEST_SKIP() << "python3 is needed to read the mail back";
    TParsedMail parsed = ParseMail(server.Messages[0]);
    ASSERT_TRUE(parsed.Parsed);
    EXPECT_EQ(parsed.Subject, "Журнал событий");
    EXPECT_EQ(parsed.AttachName, "Отчет Журнал событий.pdf");
    EXPECT_EQ(parsed.Attachment, PdfBytes);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that lets other text follow the message.
    EXPECT_EQ(parsed.Text.rfind("Отчет во вложении.\n.\n", 0), 0u) << parsed.Text;
}

TEST_F(MailExport, UsersFileInTheFolderIsUntouchedWithAndWithoutTheInnerDialogAndAfterACancelledOne)
{
    TTempFolder folder("mailexport");
    const std::string users = folder.File("Отчет Журнал событий.pdf");
    const std::string kept = "the user's own report";
    struct TCase {
        const char* Name;
        bool InnerDialog;
        int Answer;
        bool Sent;
    };
    const TCase cases[] = { { "without the dialog", false, mrOk, true }, { "with the dialog", true, mrOk, true },
        { "dialog cancelled", true, mrCancel, false } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The user's file is written anew in each round, so damage done in one cannot hide or
        // cause a failure in the next.
        std::ofstream(users, std::ios::binary) << kept;
        report->GetErrors().Clear();
        // Where nothing is sent no server listens: a mail tried anyway would
        // end in "Connection refused".
        std::optional<TSmtpServerDouble> server;
        if (c.Sent)
            server.emplace(TSmtpScript {});
        TTestFilter pdf(nullptr);
        // The filter starts out pointing at the user's own file, which has the very name the
        // attachment will get; an export straight to it would overwrite the report.
        pdf.SetFileName(users);
        pdf.Answer = c.Answer;
        mail.SetExportFilter(&pdf);
        mail.SetShowExportDialog(c.InnerDialog);
        Account(server ? server->Port() : 1);
        mail.Start();
        EXPECT_EQ(pdf.DialogShown, c.InnerDialog);
        if (c.InnerDialog) {
            EXPECT_TRUE(pdf.SlaveInDialog) << "the dialog knows it works for the mail";
        }
        EXPECT_NE(pdf.Written, users) << "the export never writes into the user's file";
        EXPECT_EQ(ReadAll(users), kept);
        EXPECT_EQ(pdf.GetFileName(), users) << "the filter's file name is given back";
        if (c.Sent) {
            server->Join();
            ASSERT_EQ(server->Messages.size(), 1u);
            EXPECT_EQ(Errors(), std::vector<std::string> {});
            EXPECT_NE(server->Messages[0].find("Content-Disposition: attachment"), std::string::npos);
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_NE(Errors()[0].find("отменен или не выполнен"), std::string::npos);
        }
        // The filter dies at the end of the round, so the mail lets go of it first.
        mail.SetExportFilter(nullptr);
    }
}

TEST_F(MailExport, ADecliningInnerFilterSendsNothingAndSaysWhy)
{
    TTestFilter pdf(nullptr);
    pdf.Accept = false;
    mail.SetExportFilter(&pdf);
    Account(1);
    EXPECT_FALSE(mail.Start());
    ASSERT_EQ(Errors().size(), 1u);
    // The quoted name is the filter's GetDescription, not its class or extension.
    EXPECT_EQ(Errors()[0], "Экспорт в \"Test PDF\" отменен или не выполнен; письмо не отправлено");
    // Without a recorded path the check for the removed scratch file would prove nothing.
    ASSERT_FALSE(pdf.Written.empty());
    EXPECT_FALSE(std::filesystem::exists(pdf.Written)) << "the scratch file is removed";
    EXPECT_EQ(pdf.GetFileName(), "");
}

TEST_F(MailExport, ThePreparedReportGoesAsVp3UnderTheReportsName)
{
    struct TCase {
        std::string ReportName;
        std::string Expected;
    };
    // With no report name the attachment is named after the report's file: events.vzr becomes
    // events.vp3.
    const TCase cases[] = { { "Отчет Журнал событий", "Отчет Журнал событий.vp3" }, { "", "events.vp3" } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        report->GetReportOptions().SetName(c.ReportName);
        if (c.ReportName.empty()) {
            TTempFolder folder("mailreport");
            // Saving and loading again gives the report a file name to fall back on. Only the name
            // matters afterwards, as the folder goes out of scope with this block.
            report->SaveToFile(folder.File("events.vzr"));
            report->LoadFromFile(folder.File("events.vzr"));
        }
        TSmtpServerDouble server({});
        Account(server.Port());
        // No filter means that the prepared report itself is attached, here the fixed text from
        // TTestPages::SaveToFile.
        mail.SetExportFilter(nullptr);
        mail.Start();
        server.Join();
        EXPECT_EQ(Errors(), std::vector<std::string> {});
        ASSERT_EQ(server.Messages.size(), 1u);
        if (!HavePython())
            continue;
        TParsedMail parsed = ParseMail(server.Messages[0]);
        EXPECT_EQ(parsed.AttachName, c.Expected);
        EXPECT_EQ(parsed.Attachment, "<preparedreport/>");
    }
}

TEST_F(MailExport, MailTurnsBackslashNIntoALineBreakAndSendsAPlainMessageWithoutAFile)
{
    TSmtpServerDouble server({});
    // The message holds a backslash and the letter n, two characters, not a line break. Mail hands
    // back the error text itself, and an empty string means that the letter was sent.
    std::string errors = mail.Mail("127.0.0.1", server.Port(), "", "", "events@example.org", "chief@example.org",
        "Report", "first\\nsecond", "", "");
    server.Join();
    EXPECT_EQ(errors, "");
    ASSERT_EQ(server.Messages.size(), 1u);
    // The blank line ends the headers, so finding the text right behind it shows that no MIME part
    // headers come in between.
    EXPECT_NE(server.Messages[0].find("\r\n\r\nfirst\r\nsecond\r\n"), std::string::npos) << server.Messages[0];
    EXPECT_EQ(server.Messages[0].find("multipart"), std::string::npos);
}

TEST_F(MailExport, ARefusalIsReportedAsTheReportsSilentModeSays)
{
    for (TvezSilentMode mode :
        { TvezSilentMode::simSilent, TvezSilentMode::simMessageBoxes, TvezSilentMode::simReThrow }) {
        SCOPED_TRACE(static_cast<int>(mode));
        report->GetErrors().Clear();
        report->GetEngineOptionsObject().SetNewSilentMode(mode);
        TSmtpScript script;
        // The server turns the sender down before any message data is due, hence the empty
        // Messages below.
        script.MailFromReply = "550 5.7.1 Sender refused\r\n";
        TSmtpServerDouble server(script);
        TTestFilter pdf(nullptr);
        mail.SetExportFilter(&pdf);
        Account(server.Port());
        // The recorded boxes are not cleared between the modes, so the new one is counted against
        // this number.
        size_t boxes = dialogs.Boxes.size();
        auto start = std::chrono::steady_clock::now();
        if (mode == TvezSilentMode::simReThrow)
            EXPECT_THROW(mail.Start(), Exception);
        else
            EXPECT_FALSE(mail.Start());
        server.Join();
        // The bound catches a client that keeps waiting for a server that has already refused it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(server.Messages.empty());
        if (mode == TvezSilentMode::simSilent) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0], "550 5.7.1 Sender refused");
        } else {
            // A refusal is reported in one way only: a message box or an exception leaves the
            // error list empty.
            EXPECT_TRUE(Errors().empty());
        }
        if (mode == TvezSilentMode::simMessageBoxes) {
            ASSERT_EQ(dialogs.Boxes.size(), boxes + 1);
            EXPECT_EQ(dialogs.Boxes.back().Text, "550 5.7.1 Sender refused");
        }
        // The borrowed filter gets its file name back in all three modes, even when Start leaves
        // by an exception.
        EXPECT_EQ(pdf.GetFileName(), "");
        mail.SetExportFilter(nullptr);
    }
}

namespace {

// Throws on a form of another class, which fails the test instead of letting it read the wrong
// controls.
TvezMailExportDialog& Dialog(TForm& form) { return dynamic_cast<TvezMailExportDialog&>(form); }

std::vector<std::string> Items(TComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->GetItems().GetCount(); ++i)
        items.push_back(box->GetItems().GetString(i));
    return items;
}

// Types text into the box key by key, each key carrying its character.
void Type(TWinControl* control, const QString& text)
{
    // The key code says nothing here, so a filter on the input has to go by the character in the
    // event's text.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, WidgetOf(control), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Fills the five fields without which OK is refused. Nothing connects to this host: the tests
// either stop at the dialog or replace the host and port before sending.
void FillRequired(TvezMailExportDialog& dialog)
{
    dialog.AddressE->SetText("chief@example.org");
    dialog.SubjectE->SetText("Журнал событий");
    dialog.FromAddrE->SetText("events@example.org");
    dialog.HostE->SetText("mail.example.org");
    dialog.PortE->SetText("25");
}

// Bold as set, and as the window shows it.
bool Bold(TLabel* label)
{
    bool bold = (label->GetFont().GetStyle() & fsBold) != 0;
    // Compares the label's own style with its Qt widget, so a style that was set but never reached
    // the screen is caught.
    EXPECT_EQ(WidgetOf(label)->font().bold(), bold) << label->GetName();
    return bold;
}

}

TEST_F(MailExport, TheFormatListHoldsTheRegisteredFiltersButMailAndDotMatrixAndThenThePreparedReport)
{
    TTestFilter pdf(nullptr);
    // A second mail export exists while the list is built, and its absence from the list is what
    // the test looks for.
    TvezMailExport another(nullptr);
    std::vector<std::string> shown;
    dialogs.AnswerForm([&](TForm& form) {
        shown = Items(Dialog(form).ExportsCombo);
        EXPECT_EQ(Dialog(form).ExportsCombo->GetStyle(), csDropDownList);
        EXPECT_EQ(Dialog(form).ExportsCombo->GetItemIndex(), 0);
        return mrCancel;
    });
    EXPECT_EQ(mail.ShowModal(), mrCancel);
    EXPECT_EQ(shown, (std::vector<std::string> { "Test PDF", "ZazoZavodo файл" }));

    // Without stored settings the list starts at the chosen filter; a chosen
    // filter freed meanwhile is forgotten.
    auto second = std::make_unique<TTestFilter>(nullptr);
    mail.SetExportFilter(second.get());
    // -1 can remain only if the callback never ran. The expected 1 is the second filter, after the
    // one at 0 and before the prepared report at 2.
    int index = -1;
    dialogs.AnswerForm([&](TForm& form) {
        index = Dialog(form).ExportsCombo->GetItemIndex();
        return mrCancel;
    });
    mail.ShowModal();
    EXPECT_EQ(index, 1);
    second.reset();
    EXPECT_EQ(mail.GetExportFilter(), nullptr);
}

TEST_F(MailExport, OkKeepsTheDialogOpenWithBoldLabelsUntilTheRequiredFieldsAreFilled)
{
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        form.Show();
        // The port is emptied by hand so that all five required fields are missing at once.
        dialog.PortE->SetText("");
        dialog.OkB->Click();
        EXPECT_EQ(form.GetModalResult(), mrNone);
        EXPECT_TRUE(dialog.ReqLB->GetVisible());
        for (TLabel* label : { dialog.AddressLB, dialog.SubjectLB, dialog.FromAddrLB, dialog.HostLB, dialog.PortLB })
            EXPECT_TRUE(Bold(label)) << label->GetName();
        for (TLabel* label : { dialog.MessageLB, dialog.FromNameLB, dialog.OrgLB, dialog.LoginLB, dialog.PasswordLB })
            EXPECT_FALSE(Bold(label)) << label->GetName();
        EXPECT_EQ(dialog.PageControl1->GetActivePage(), dialog.AccountSheet);
        GrabToPng(form, testing::TempDir() + "mail_export_required.png");

        FillRequired(dialog);
        // A TCP port goes up to 65535, so 99999 is all digits and still refused. Only the port's
        // label may stay bold, as the other fields are now filled.
        dialog.PortE->SetText("99999");
        // Clearing the result first means that the mrNone checked below comes from this click.
        form.SetModalResult(mrNone);
        dialog.OkB->Click();
        EXPECT_EQ(form.GetModalResult(), mrNone) << "no such port";
        EXPECT_TRUE(Bold(dialog.PortLB));
        EXPECT_FALSE(Bold(dialog.AddressLB));

        dialog.PortE->SetText("2525");
        dialog.OkB->Click();
        EXPECT_EQ(form.GetModalResult(), mrOk);
        EXPECT_FALSE(dialog.ReqLB->GetVisible());
        EXPECT_FALSE(Bold(dialog.PortLB));
        form.Hide();
        return mrOk;
    });
    EXPECT_EQ(mail.ShowModal(), mrOk);
    EXPECT_EQ(mail.GetSmtpPort(), 2525);
    EXPECT_EQ(mail.GetAddress(), "chief@example.org");
    // With no filter registered, index 0 is the prepared report, which is stored as a null filter.
    EXPECT_EQ(mail.GetExportFilter(), nullptr) << "the prepared report was the only entry";
}

TEST_F(MailExport, ThePortTakesDigitsOnlyAndTheSignatureIsBuiltFromTheSender)
{
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        form.Show();
        dialog.PageControl1->SetActivePage(dialog.AccountSheet);
        dialog.PortE->SetText("");
        // The letter, the hyphen and the space are dropped one by one, leaving 2525. Backspace
        // must still get through the same check, giving 252.
        Type(dialog.PortE, "2a5-2 5");
        EXPECT_EQ(dialog.PortE->GetText(), "2525");
        QTest::keyClick(WidgetOf(dialog.PortE), Qt::Key_Backspace);
        EXPECT_EQ(dialog.PortE->GetText(), "252");

        dialog.FromNameE->SetText("Иван Петров");
        // An empty address leaves out its whole line and no gap. Once it is filled, the mailto
        // line appears between the name and the organisation, and the second click replaces the
        // text instead of adding to it.
        dialog.FromAddrE->SetText("");
        dialog.OrgE->SetText("Завод");
        dialog.SignBuildBtn->Click();
        EXPECT_EQ(dialog.SignatureM->GetText(), "--\r\nС уважением,\r\n  Иван Петров\r\n  Завод");
        dialog.FromAddrE->SetText("ivan@example.org");
        dialog.SignBuildBtn->Click();
        EXPECT_EQ(dialog.SignatureM->GetText(),
            "--\r\nС уважением,\r\n  Иван Петров\r\n  mailto: ivan@example.org\r\n  Завод");
        EXPECT_EQ(dialog.PasswordE->GetPasswordChar(), U'*');
        GrabToPng(form, testing::TempDir() + "mail_export_account.png");
        dialog.PageControl1->SetActivePage(dialog.ExportSheet);
        GrabToPng(form, testing::TempDir() + "mail_export_message.png");
        form.Hide();
        return mrCancel;
    });
    mail.ShowModal();
}

TEST_F(MailExport, SettingsAreRememberedAndReadBackWithTheRecentRecipientsAndSubjects)
{
    TTestFilter pdf(nullptr);
    mail.SetUseIniFile(true);
    // The equals sign, brackets, semicolon and trailing space are all things an ini file could
    // misread or trim; the subject has to come back exactly as it was.
    const std::string subject = "Отчет = [за] ; неделю ";
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        EXPECT_TRUE(dialog.RememberCB->GetVisible());
        FillRequired(dialog);
        dialog.SubjectE->SetText(subject);
        dialog.FromNameE->SetText("Иван");
        dialog.OrgE->SetText("Завод");
        dialog.SignatureM->SetText("--\r\nИван");
        dialog.LoginE->SetText("ivan");
        dialog.PasswordE->SetText("secret");
        dialog.RememberCB->SetChecked(true);
        // The registered filter is at 0 and the prepared report at 1, so this choice yields a null
        // filter and a stored LastUsedExport of 1.
        dialog.ExportsCombo->SetItemIndex(1);
        dialog.SettingCB->SetChecked(false);
        form.Show();
        dialog.PageControl1->SetActivePage(dialog.AccountSheet);
        GrabToPng(form, testing::TempDir() + "mail_export_remember.png");
        form.Hide();
        return mrOk;
    });
    ASSERT_EQ(mail.ShowModal(), mrOk);
    EXPECT_EQ(mail.GetExportFilter(), nullptr);
    EXPECT_FALSE(mail.GetShowExportDialog());

    TvezMailSettings store(vezDefaultIniFile);
    // The login and password are stored encoded, not as typed; the second dialog below must show
    // them as typed again.
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "Login", ""), "aXZhbg==");
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "Password", ""), "c2VjcmV0");
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "SmtpPort", ""), "25");
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "LastUsedExport", ""), "1");
    // The recent subjects come back as the entry names of their section, which is why an equals
    // sign in one matters.
    EXPECT_EQ(store.ReadSection("EmailExport.RecentSubjects"), std::vector<std::string> { subject });

    TvezMailExport again(nullptr);
    // The new export is not told to use the store, so the test also relies on that being the
    // default.
    again.SetReport(report.get());
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        EXPECT_EQ(dialog.FromNameE->GetText(), "Иван");
        EXPECT_EQ(dialog.FromAddrE->GetText(), "events@example.org");
        EXPECT_EQ(dialog.OrgE->GetText(), "Завод");
        EXPECT_EQ(dialog.SignatureM->GetText(), "--\r\nИван");
        EXPECT_EQ(dialog.HostE->GetText(), "mail.example.org");
        EXPECT_EQ(dialog.PortE->GetText(), "25");
        EXPECT_EQ(dialog.LoginE->GetText(), "ivan");
        EXPECT_EQ(dialog.PasswordE->GetText(), "secret");
        EXPECT_EQ(dialog.ExportsCombo->GetItemIndex(), 1);
        EXPECT_EQ(Items(dialog.AddressE), std::vector<std::string> { "chief@example.org" });
        EXPECT_EQ(Items(dialog.SubjectE), std::vector<std::string> { subject });
        return mrCancel;
    });
    again.ShowModal();

    // A choice stored when more filters were registered selects the first.
    store.WriteInteger("EmailExport.Properties", "LastUsedExport", 7);
    dialogs.AnswerForm([&](TForm& form) {
        // The list has only the entries 0 and 1, so the stored 7 falls back to 0.
        EXPECT_EQ(Dialog(form).ExportsCombo->GetItemIndex(), 0);
        return mrCancel;
    });
    again.ShowModal();
}

TEST_F(MailExport, WithoutTheSettingsStoreNothingIsReadOrWrittenAndTheRememberBoxIsHidden)
{
    TvezMailSettings store(vezDefaultIniFile);
    store.WriteString("EmailExport.Properties", "FromName", "stored");
    // The snapshot is taken after the test's own write, so any difference at the end would come
    // from the dialog.
    std::string before = ReadAll(TRegistryStore::FileName());
    mail.SetFromName("property");
    mail.SetSmtpPort(587);
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        EXPECT_FALSE(dialog.RememberCB->GetVisible());
        EXPECT_EQ(dialog.FromNameE->GetText(), "property");
        EXPECT_EQ(dialog.PortE->GetText(), "587");
        FillRequired(dialog);
        // The box is ticked although hidden, to show that even then nothing is written while the
        // store is off.
        dialog.RememberCB->SetChecked(true);
        return mrOk;
    });
    ASSERT_EQ(mail.ShowModal(), mrOk);
    EXPECT_EQ(ReadAll(TRegistryStore::FileName()), before);
}

TEST_F(MailExport, WithTheRealPdfFilterTheFormatListOffersItAndTheMailCarriesItsDocument)
{
    // The page is created under the report and the memo under the page; the test deletes neither.
    auto* page = new TvezReportPage(report.get());
    page->SetName("Page1");
    page->SetDefaults();
    auto* memo = new TvezMemoView(page);
    memo->SetName("Memo1");
    memo->SetBounds(40, 40, 400, 30);
    memo->SetText(u"Журнал событий");
    TvezPDFExport pdf(nullptr);
    std::vector<std::string> shown;
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        shown = Items(dialog.ExportsCombo);
        FillRequired(dialog);
        dialog.HostE->SetText("127.0.0.1");
        dialog.ExportsCombo->SetItemIndex(0);
        dialog.SettingCB->SetChecked(false);
        return mrOk;
    });
    ASSERT_EQ(mail.ShowModal(), mrOk);
    EXPECT_EQ(shown, (std::vector<std::string> { "Документ PDF", "ZazoZavodo файл" }));
    ASSERT_EQ(mail.GetExportFilter(), &pdf);

    TSmtpServerDouble server({});
    // The dialog left port 25 behind. The server starts only now, and its own port takes over
    // before sending.
    mail.SetSmtpPort(server.Port());
    mail.Start();
    server.Join();
    EXPECT_EQ(Errors(), std::vector<std::string> {});
    ASSERT_EQ(server.Messages.size(), 1u);
    EXPECT_EQ(pdf.GetFileName(), "");
    EXPECT_FALSE(pdf.GetSlaveExport());
    EXPECT_TRUE(pdf.GetShowDialog());
    if (!HavePython())
        GTEST_SKIP() << "python3 is needed to read the mail back";
    TParsedMail parsed = ParseMail(server.Messages[0]);
    EXPECT_EQ(parsed.AttachName, "Отчет Журнал событий.pdf");
    // The PDF header and end marker show that a whole document was attached, without tying the
    // test to its exact bytes.
    EXPECT_EQ(parsed.Attachment.rfind("%PDF-", 0), 0u);
    EXPECT_NE(parsed.Attachment.find("%%EOF"), std::string::npos);
}

TEST_F(MailExport, WorkingForAnotherFilterTheAttachmentGroupIsHidden)
{
    for (bool slave : { false, true }) {
        mail.SetSlaveExport(slave);
        // It starts with the wrong answer on purpose: for slave false it is false and must turn
        // true, so a callback that never runs fails the test.
        bool visible = slave;
        dialogs.AnswerForm([&](TForm& form) {
            visible = Dialog(form).AttachGroup->GetVisible();
            return mrCancel;
        });
        mail.ShowModal();
        EXPECT_EQ(visible, !slave);
    }
}

TEST_F(MailExport, AnIniFileStoreIsPrivateAndKeepsNamesAndLinesThatWouldBreakItsLines)
{
    TTempFolder folder("mailini");
    const std::string path = folder.File("report.ini");
    std::ofstream(path) << "[Other]\nKept=yes\n";
    // The file starts out readable by everyone, and saving must narrow it to its owner, 0600,
    // while keeping the foreign section.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    // Naming an ini file on the report sends the settings there instead of to the default store.
    report->SetIniFileName(path);
    mail.SetUseIniFile(true);
    // Written as it is, this would split into an entry "a=b" and a section header "[c]".
    const std::string subject = "a=b\n[c]";
    dialogs.AnswerForm([&](TForm& form) {
        TvezMailExportDialog& dialog = Dialog(form);
        FillRequired(dialog);
        dialog.SubjectE->SetText(subject);
        dialog.SignatureM->SetText("--\r\nИван");
        dialog.PasswordE->SetText("secret");
        dialog.RememberCB->SetChecked(true);
        return mrOk;
    });
    ASSERT_EQ(mail.ShowModal(), mrOk);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
    TvezMailSettings store(path);
    EXPECT_EQ(store.ReadString("Other", "Kept", ""), "yes");
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "Signature", ""), "--\r\nИван");
    EXPECT_EQ(store.ReadString("EmailExport.Properties", "Password", ""), "c2VjcmV0");
    EXPECT_EQ(store.ReadSection("EmailExport.RecentSubjects"), std::vector<std::string> { subject });
    EXPECT_EQ(store.ReadSection("EmailExport.RecentAddresses"), std::vector<std::string> { "chief@example.org" });
}

TEST_F(MailExport, TheProgressWindowNamesTheRecipientAndItsCancelEndsTheSession)
{
    struct TProgress final : TvezCustomProgress {
        void SetMessage(const std::string& text) override { Messages->push_back(text); }
        // Cancelled from the first time it is asked, so the session should end without any server
        // reply.
        bool GetTerminated() const override { return true; }
        std::vector<std::string>* Messages { nullptr };
    };
    std::vector<std::string> messages;
    vezSetProgressFactory([&](TvezReport&) {
        auto progress = std::make_unique<TProgress>();
        progress->Messages = &messages;
        return progress;
    });
    TSmtpScript silent;
    // A server that never greets keeps the client waiting, so only the cancel can end the session
    // within the ten seconds.
    silent.Greeting.clear();
    TSmtpServerDouble server(silent);
    mail.SetShowProgress(true);
    auto start = std::chrono::steady_clock::now();
    std::string errors = mail.Mail("127.0.0.1", server.Port(), "", "", "events@example.org", "chief@example.org",
        "Report", "text", "", "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The factory holds a reference to the local messages, so it is removed before they go out of
    // scope.
    vezSetProgressFactory(nullptr);
    server.Join();
    EXPECT_EQ(messages, std::vector<std::string> { "Отправка письма на chief@example.org" });
    EXPECT_EQ(errors, "Сеанс закрыт до отправки письма");
    EXPECT_TRUE(server.Messages.empty());
}

TEST_F(MailExport, ThroughARealPictureFilterTheMailCarriesOnePicture)
{
    auto* page = new TvezReportPage(report.get());
    page->SetName("Page1");
    page->SetDefaults();
    auto* memo = new TvezMemoView(page);
    memo->SetName("Memo1");
    memo->SetBounds(40, 40, 400, 30);
    memo->SetText(u"Журнал событий");
    TvezBMPExport bmp(nullptr);
    // A low resolution keeps the rendered page, and so the mail, small.
    bmp.SetResolution(24);
    mail.SetExportFilter(&bmp);
    mail.SetShowExportDialog(false);
    TSmtpServerDouble server({});
    Account(server.Port());
    mail.Start();
    server.Join();
    EXPECT_EQ(Errors(), std::vector<std::string> {});
    ASSERT_EQ(server.Messages.size(), 1u);
    EXPECT_EQ(bmp.GetFileName(), "");
    if (!HavePython())
        GTEST_SKIP() << "python3 is needed to read the mail back";
    TParsedMail parsed = ParseMail(server.Messages[0]);
    EXPECT_EQ(parsed.AttachName, "Отчет Журнал событий.bmp");
    // A BMP file begins with the letters BM, so this shows a real picture was attached; the name
    // above carries no page number.
    EXPECT_EQ(parsed.Attachment.rfind("BM", 0), 0u);
}
