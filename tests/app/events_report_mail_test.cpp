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

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The mail server: aiosmtpd on a loopback port the system chooses, in a
// process of its own. It writes each message's envelope, subject and
// attachment into its folder before it answers the message's end, so they
// are there when the client has its answer.
const char* const SinkScript = R"(import asyncio, email, email.policy, sys
from aiosmtpd.smtp import SMTP
out = sys.argv[1]
class Sink:
    async def handle_DATA(self, server, session, envelope):
        m = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        open(out + '/envelope', 'w', encoding='utf-8').write(envelope.mail_from + '\n' + '\n'.join(envelope.rcpt_tos))
        open(out + '/subject', 'w', encoding='utf-8').write(str(m['subject']))
        for part in m.iter_attachments():
            open(out + '/name', 'w', encoding='utf-8').write(part.get_filename())
            open(out + '/attachment', 'wb').write(part.get_payload(decode=True))
        return '250 OK'
async def main():
    server = await asyncio.get_running_loop().create_server(lambda: SMTP(Sink()), '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
)";

class TSmtpSink final {
public:
    explicit TSmtpSink(const std::string& folder)
        : Folder(folder)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/sink.py") << SinkScript;
        int ends[2];
        if (pipe(ends) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execl("/usr/bin/python3", "python3", (folder + "/sink.py").c_str(), folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        // The port line comes once the server listens; an end of file
        // (no aiosmtpd) leaves Port at 0.
        std::string line;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(ends[0]);
        Port = std::atoi(line.c_str());
    }
    ~TSmtpSink()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }

    std::string Read(const char* name) const
    {
        std::ifstream in(Folder + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Folder;
    int Port { 0 };

private:
    pid_t FPid { -1 };
};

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
    std::ofstream(users, std::ios::binary) << "the user's own report";
    Form->vezPDFExport1->SetFileName(users);
    const std::set<std::string> before = Listing(Folder.Path() + "/exports");

    Form->vezMailExport1->SetUseIniFile(false);
    std::vector<std::string> formats;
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
    const size_t boxes = Rig.Dialogs.Boxes.size();
    Form->vezReport->Export(Form->vezMailExport1);
    ASSERT_EQ(Rig.Dialogs.Boxes.size(), boxes) << Rig.Dialogs.Boxes.back().Text;
    ASSERT_GE(Rig.Dialogs.Forms.size(), 2u);
    const std::vector<std::string> shown(Rig.Dialogs.Forms.end() - 2, Rig.Dialogs.Forms.end());
    EXPECT_EQ(shown, (std::vector<std::string> { "vezMailExportDialog", "vezPDFExportDialog" }));
    EXPECT_NE(std::find(formats.begin(), formats.end(), Form->vezPDFExport1->GetDescription()), formats.end());

    EXPECT_EQ(sink.Read("envelope"), "events@example.org\nchief@example.org");
    EXPECT_EQ(sink.Read("subject"), "Журнал событий");
    EXPECT_EQ(sink.Read("name"), "Отчет Журнал событий.pdf");
    const std::string attachment = sink.Folder + "/attachment";
    ASSERT_EQ(sink.Read("attachment").rfind("%PDF-", 0), 0u);
    EXPECT_EQ(RunShell("qpdf --check " + Quoted(attachment)), 0);
    std::smatch pages;
    const std::string info = Output("pdfinfo " + Quoted(attachment));
    ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
    EXPECT_EQ(std::stoi(pages[1]), Form->vezReport->GetPreviewPages()->GetCount());
    std::string text;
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
    EXPECT_EQ(Listing(Folder.Path() + "/exports"), before);
    EXPECT_EQ(Form->vezPDFExport1->GetFileName(), users);
}
