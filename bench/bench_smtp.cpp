// A report mailed as an attachment: the message built from the file, and
// the whole session with a mail server on loopback. The attachment is of
// the size the events report's 10,000 rows give as PDF.
#include "report/output/export/smtp_message.h"
#include "report/output/export/vez_smtp.h"
#include "tests/report/output/export/smtp_server_double.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// 3 * 2^20 = 3,145,728 bytes.
constexpr size_t AttachmentSize = size_t(3) << 20;

// Fills the attachment with the same bytes on every call, so runs are comparable. As 251 is prime,
// the pattern takes each value from 0 to 250 once before it repeats: 0, 131, 11 (262 - 251), 142
// and so on.
std::string AttachmentBytes()
{
    std::string bytes(AttachmentSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    return bytes;
}

// The message is filled in once, outside the loop, so neither making the attachment nor setting
// the fields is timed.
void BM_BuildMessage(benchmark::State& state)
{
    TvezMailMessage m;
    m.From = "events@example.org";
    m.To = "chief@example.org";
    m.Subject = "Отчет Журнал событий";
    m.Text = "Отчет во вложении.";
    m.HasAttachment = true;
    m.AttachName = "Отчет Журнал событий.pdf";
    m.AttachType = "application/pdf";
    m.Attachment = AttachmentBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildMailMessage(m));
    // Counts the attachment's own bytes, not the length of the built message.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * AttachmentSize));
}
BENCHMARK(BM_BuildMessage)->Unit(benchmark::kMillisecond);

// Each pass has a new server and a new client, so their set-up and the wait in Join are timed with
// the session.
void BM_MailSession(benchmark::State& state)
{
    TTempFolder folder;
    std::string file = folder.File("Отчет Журнал событий.pdf");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // client opens it.
    std::ofstream(file, std::ios::binary) << AttachmentBytes();
    for (auto _ : state) {
        TSmtpServerDouble server({});
        TvezSMTPClient client(nullptr);
        // The port is known only once this pass's server exists.
        client.SetPort(server.Port());
        client.SetMailFrom("events@example.org");
        client.SetMailTo("chief@example.org");
        client.SetMailSubject("Отчет Журнал событий");
        client.SetMailFile(file);
        client.Open();
        server.Join();
        // A failed session shows in the client's error list, read after both sides are done.
        if (client.Errors().Count() != 0)
            state.SkipWithError(client.Errors().Get(0).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * AttachmentSize));
}
BENCHMARK(BM_MailSession)->Unit(benchmark::kMillisecond);

}
