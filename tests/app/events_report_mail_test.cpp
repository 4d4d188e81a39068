// The events report mailed as PDF from the viewer's mail export, through
// its dialog, to a real SMTP server on loopback (aiosmtpd): the attachment
// is the report's PDF and the file the user exported before stays as it was.
#include "report/output/export/vez_mail_export.h"
#include "report/output/export/vez_mail_export_dialog.h"
#include "report/output/pages/vez_preview_pages.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/std_controls.h"
#include "tests/app/events_download.h"
#include "tests/support/shell_command.h"
#include "tests/support/smtp_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Names come back as a sorted set, so two listings compare equal whatever order the directory
// iterator gave. Only names directly inside the folder are taken; a change to a file's bytes does
// not show here.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

using EventsReportMail = EventsDownloadTest;

}

TEST_F(EventsReportMail, ThePdfChosenInTheMailDialogArrivesAsTheReportAndTheUsersExportStaysAsItWas)
{
    TSmtpSink sink(Folder.Path() + "/sink");
    ASSERT_GT(sink.Port, 0) << "the mail server did not start (aiosmtpd is installed by scripts/install-deps)";

    // The user exported the report to PDF before; the filter still names
    // that file.
    const std::string users = Folder.Path() + "/exports/" + Form->vezPDFExport1->GetFileName();
    std::filesystem::create_directories(Folder.Path() + "/exports");
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the folder is listed. The text is no PDF, so an export written over it would show in the
    // last checks.
    std::ofstream(users, std::ios::binary) << "the user's own report";
    Form->vezPDFExport1->SetFileName(users);
    const std::set<std::string> before = Listing(Folder.Path() + "/exports");

    Form->vezMailExport1->SetUseIniFile(false);
    std::vector<std::string> formats;
    // The answers are queued before Export runs and serve in the order given, mail dialog first
    // and PDF options second. The lambda holds locals by reference, so Export must call it while
    // this test is still running.
    Rig.Dialogs.AnswerForm([&](TForm& form) {
        auto& dialog = dynamic_cast<TvezMailExportDialog&>(form);
        for (int i = 0; i < dialog.ExportsCombo->GetItems().GetCount(); ++i) {
            formats.push_back(dialog.ExportsCombo->GetItems().GetString(i));
            if (formats.back() == Form->vezPDFExport1->GetDescription())
                dialog.ExportsCombo->SetItemIndex(i);
        }
        dialog.AddressE->SetText("chief@example.org");
        dialog.SubjectE->SetText("Журнал событий");
        dialog.FromAddrE->SetText("events@example.org");
        dialog.HostE->SetText("127.0.0.1");
        dialog.PortE->SetText(std::to_string(sink.Port));
        dialog.OkB->Click();
        return form.GetModalResult();
    });
    // The PDF filter's own options, shown as the mail dialog's box asks.
    Rig.Dialogs.AnswerForm([](TForm&) { return mrOk; });
    // Only boxes raised by this export count, so their number is taken just before it; on a
    // mismatch the last box's text tells why.
    const size_t boxes = Rig.Dialogs.Boxes.size();
    Form->vezReport->Export(Form->vezMailExport1);
    ASSERT_EQ(Rig.Dialogs.Boxes.size(), boxes) << Rig.Dialogs.Boxes.back().Text;
    // The iterators below step back two from the end, so at least two forms must be there.
    ASSERT_GE(Rig.Dialogs.Forms.size(), 2u);
    const std::vector<std::string> shown(Rig.Dialogs.Forms.end() - 2, Rig.Dialogs.Forms.end());
    EXPECT_EQ(shown, (std::vector<std::string> { "vezMailExportDialog", "vezPDFExportDialog" }));
    EXPECT_NE(std::find(formats.begin(), formats.end(), Form->vezPDFExport1->GetDescription()), formats.end());

    EXPECT_EQ(sink.Read("envelope"), "events@example.org\nchief@example.org");
    EXPECT_EQ(sink.Read("subject"), "Журнал событий");
    EXPECT_EQ(sink.Read("name"), "Отчет Журнал событий.pdf");
    const std::string attachment = sink.Folder + "/attachment";
    // With position 0, rfind can match only at the very start, so a result of 0 means the file
    // begins with the PDF signature.
    ASSERT_EQ(sink.Read("attachment").rfind("%PDF-", 0), 0u);
    EXPECT_EQ(RunShell("qpdf --check " + Quoted(attachment)), 0);
    std::smatch pages;
    const std::string info = Output("pdfinfo " + Quoted(attachment));
    // The matches point into info, so the output has to stay in a named string. A failed match
    // would leave pages[1] empty and make stoi throw, hence the ASSERT.
    ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
    EXPECT_EQ(std::stoi(pages[1]), Form->vezReport->GetPreviewPages()->GetCount());
    std::string text;
    // Spaces, line breaks and form feeds are dropped, so a title spaced out as "Ж У Р Н А Л" is
    // found as "ЖУРНАЛ". The holders' names below lose their spaces to match.
    for (char c : Output("pdftotext -enc UTF-8 " + Quoted(attachment) + " -"))
        if (c != ' ' && c != '\n' && c != '\f')
            text += c;
    EXPECT_NE(text.find("ЖУРНАЛ"), std::string::npos);
    for (const char* holder : DownloadedHolders) {
        std::string squeezed;
        for (const char* p = holder; *p; ++p)
            if (*p != ' ')
                squeezed += *p;
        EXPECT_NE(text.find(squeezed), std::string::npos) << holder;
    }

    // The user's file and folder are as they were, and the filter names
    // the user's file again.
    std::ifstream kept(users, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "the user's own report");
    // A file left behind in this folder by the mailing would appear as an extra name.
    EXPECT_EQ(Listing(Folder.Path() + "/exports"), before);
    EXPECT_EQ(Form->vezPDFExport1->GetFileName(), users);
}
