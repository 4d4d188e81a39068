// An export that does not go through every page, driven by the prepared
// pages and the report's progress window as the user sees them: Cancel
// pressed half way, or a page that fails, leaves every file in the folder
// as it was, a stream as it was, sends no mail, and the export says false.
#include "platform/core/stream.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_image.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_mail_export.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "report/output/preview/vez_progress.h"
#include "tests/report/output/export/smtp_server_double.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int PageCount = 10;
constexpr int RowsPerPage = 4;

// Every file below the folder, by its path from the folder, with its bytes;
// a folder is listed with a "/" and no bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            files[name + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[name] = bytes.str();
    }
    return files;
}

void WriteUsersFiles(const TTempFolder& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::filesystem::create_directories(std::filesystem::path(folder.File(name)).parent_path());
        std::ofstream(folder.File(name), std::ios::binary) << "the user's own " << name << "\n";
    }
}

TvezProgress* ShownProgress()
{
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* progress = dynamic_cast<TvezProgress*>(Screen->GetForm(i)))
            return progress;
    return nullptr;
}

// Ends the server double's wait for a client at once: a client that came
// before would have been served instead, and its commands recorded.
void KnockAndLeave(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

struct TFilterCase {
    const char* Name;
    std::function<std::unique_ptr<TvezCustomExportFilter>()> Make;
    // The files of the folder the export writes over, by name.
    std::vector<std::string> Written;
    // The filter can write into a stream instead of a file.
    bool Streams { true };
};

[[maybe_unused]] void PrintTo(const TFilterCase& c, std::ostream* out) { *out << c.Name; }

template <class T> std::function<std::unique_ptr<TvezCustomExportFilter>()> Make()
{
    return [] { return std::make_unique<T>(); };
}

std::vector<std::string> Pictures(const std::string& extension)
{
    return { "events.1" + extension, "events.2" + extension, "events.3" + extension };
}

const TFilterCase FilterCases[] = {
    { "Csv", Make<TvezCSVExport>(), { "events.csv" } },
    { "Text", Make<TvezSimpleTextExport>(), { "events.txt" } },
    { "Rtf", Make<TvezRTFExport>(), { "events.rtf" } },
    { "Html", Make<TvezHTMLExport>(), { "events.html" } },
    // Each page written into a folder of its own as it goes by.
    { "HtmlFilePerPage",
        [] {
            auto html = std::make_unique<TvezHTMLExport>();
            html->SetMultipage(true);
            return html;
        },
        { "events.files/1.html", "events.files/2.html", "events.files/3.html" }, false },
    { "ExcelXml", Make<TvezXMLExport>(), { "events.xls" } },
    { "Workbook", Make<TvezXLSExport>(), { "events.xlsx" }, false },
    { "Pdf", Make<TvezPDFExport>(), { "events.pdf" } },
    // A picture per page, written as each page is finished.
    { "Bmp", Make<TvezBMPExport>(), Pictures(".bmp") },
    { "Tiff", Make<TvezTIFFExport>(), Pictures(".tif") },
    { "Jpeg", Make<TvezJPEGExport>(), Pictures(".jpg") },
    { "Gif", Make<TvezGIFExport>(), Pictures(".gif") },
    // One picture of every page.
    { "BmpInOne",
        [] {
            auto bmp = std::make_unique<TvezBMPExport>();
            bmp->SetSeparateFiles(false);
            return bmp;
        },
        { "events.bmp" } },
};

// How the run ends early.
enum class TEnd { Cancel, Failure };

// A prepared report of ten pages of a few rows each, the engine's own
// progress window shown while it exports.
class ExportAbandon : public testing::TestWithParam<TFilterCase> {
protected:
    ExportAbandon()
    {
        vezExportInitialize();
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        page->SetPaperWidth(100);
        page->SetPaperHeight(60);
        Band = new TvezMasterData(page);
        Band->SetName("Master");
        Band->SetHeight(20);
        Memo = new TvezMemoView(Band);
        Memo->SetName("Line");
        Memo->SetBounds(0, 0, 200, 18);
        TPagesRun run(Report);
        run.Start();
        for (int p = 0; p < PageCount; ++p) {
            run.NewPage(page);
            for (int r = 0; r < RowsPerPage; ++r) {
                SetMemo(Memo, "Событие " + std::to_string(p + 1) + "." + std::to_string(r + 1));
                run.Show(Band, r * 20.0);
            }
        }
        run.End();
    }
    ~ExportAbandon() override { Report.OnProgress = nullptr; }

    // The export's progress window, as the user would press it: Cancel
    // when it shows page `at`, or a failure in the page loop there.
    void EndAt(TEnd end, int at)
    {
        Report.OnProgress = [this, end, at](TvezReport*, TvezProgressType type, int page) {
            if (type != TvezProgressType::ptExporting)
                return;
            TvezProgress* progress = ShownProgress();
            ProgressShown = ProgressShown || (progress && progress->GetVisible());
            Reached = page;
            if (page != at)
                return;
            if (end == TEnd::Failure)
                throw Exception("Страница 3 не может быть нарисована");
            ASSERT_NE(progress, nullptr) << "the window shows while the pages are exported";
            QTest::mouseClick(WidgetOf(*progress->CancelB), Qt::LeftButton);
        };
    }

    std::unique_ptr<TvezCustomExportFilter> Filter(const std::string& folder)
    {
        std::unique_ptr<TvezCustomExportFilter> filter = GetParam().Make();
        filter->SetShowDialog(false);
        filter->SetFileName(folder + "/events" + filter->GetDefaultExt());
        return filter;
    }

    TStartedEngine Engine;
    TScriptedDialogs Dialogs;
    TRecordingShell Shell;
    TvezReport Report { nullptr };
    TvezMasterData* Band { nullptr };
    TvezMemoView* Memo { nullptr };
    bool ProgressShown { false };
    int Reached { 0 };
};

TEST_P(ExportAbandon, AStoppedOrFailedExportLeavesTheFolderAsItWasAndSaysFalse)
{
    const TFilterCase& c = GetParam();
    struct TEndCase {
        const char* Name;
        TEnd End;
        int At;
    };
    for (const TEndCase& e : { TEndCase { "Cancel at page 2", TEnd::Cancel, 2 },
             TEndCase { "page 3 fails", TEnd::Failure, 3 } }) {
        SCOPED_TRACE(e.Name);
        TTempFolder folder("vez-abandon");
        WriteUsersFiles(folder, c.Written);
        const auto before = Snapshot(folder.Path());
        std::unique_ptr<TvezCustomExportFilter> filter = Filter(folder.Path());
        Report.GetErrors().Clear();
        ProgressShown = false;
        EndAt(e.End, e.At);

        EXPECT_FALSE(Report.Export(filter.get()));
        EXPECT_EQ(Reached, e.At) << "the pages after it are not exported";
        EXPECT_EQ(Snapshot(folder.Path()), before) << "no file changed, none left behind";
        EXPECT_TRUE(Shell.Opened.empty());
        EXPECT_EQ(ShownProgress(), nullptr);
        if (e.End == TEnd::Cancel) {
            EXPECT_TRUE(ProgressShown);
        } else {
            EXPECT_NE(Report.GetErrors().GetText().find("Страница 3 не может быть нарисована"), std::string::npos)
                << Report.GetErrors().GetText();
        }

        // The same export let run writes over the user's files.
        Report.OnProgress = nullptr;
        EXPECT_TRUE(Report.Export(filter.get())) << Report.GetErrors().GetText();
        const auto after = Snapshot(folder.Path());
        for (const std::string& name : c.Written) {
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_NE(after.at(name), before.at(name)) << name;
        }
    }
}

// The filters that can write into a stream.
class ExportAbandonIntoAStream : public ExportAbandon { };

TEST_P(ExportAbandonIntoAStream, IsCutBackToWhereTheExportBegan)
{
    TMemoryStream stream;
    const std::string earlier = "bytes of the caller's before the export";
    stream.WriteBuffer(earlier.data(), static_cast<int64_t>(earlier.size()));
    std::unique_ptr<TvezCustomExportFilter> filter = GetParam().Make();
    filter->SetShowDialog(false);
    filter->SetStream(&stream);
    for (const TEnd end : { TEnd::Cancel, TEnd::Failure }) {
        EndAt(end, end == TEnd::Cancel ? 2 : 3);
        EXPECT_FALSE(Report.Export(filter.get()));
        EXPECT_EQ(stream.Bytes(), earlier);
        EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(earlier.size()));
    }
    Report.OnProgress = nullptr;
    EXPECT_TRUE(Report.Export(filter.get()));
    EXPECT_GT(stream.Bytes().size(), earlier.size());
    EXPECT_EQ(stream.Bytes().substr(0, earlier.size()), earlier);
}

TEST_P(ExportAbandon, TheMailOfACancelledExportIsNeverSent)
{
    const TFilterCase& c = GetParam();
    TTempFolder folder("vez-abandon");
    WriteUsersFiles(folder, c.Written);
    const auto before = Snapshot(folder.Path());
    std::unique_ptr<TvezCustomExportFilter> inner = Filter(folder.Path());
    TSmtpServerDouble server({});
    TvezMailExport mail(nullptr);
    mail.SetShowDialog(false);
    mail.SetUseIniFile(false);
    mail.SetShowExportDialog(false);
    mail.SetExportFilter(inner.get());
    mail.SetSmtpHost("127.0.0.1");
    mail.SetSmtpPort(server.Port());
    mail.SetFromMail("events@example.org");
    mail.SetAddress("chief@example.org");
    mail.SetSubject("Журнал событий");
    EndAt(TEnd::Cancel, 2);

    EXPECT_FALSE(Report.Export(&mail));
    KnockAndLeave(server.Port());
    server.Join();
    EXPECT_TRUE(server.Commands.empty()) << "the mail client never spoke to the server";
    EXPECT_TRUE(server.Messages.empty());
    EXPECT_EQ(Reached, 2);
    EXPECT_NE(Report.GetErrors().GetText().find("no mail was sent"), std::string::npos)
        << Report.GetErrors().GetText();
    EXPECT_EQ(Snapshot(folder.Path()), before);
    mail.SetExportFilter(nullptr);
}

std::string CaseName(const testing::TestParamInfo<TFilterCase>& info) { return info.param.Name; }

std::vector<TFilterCase> StreamingCases()
{
    std::vector<TFilterCase> cases;
    for (const TFilterCase& c : FilterCases)
        if (c.Streams)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, ExportAbandon, testing::ValuesIn(FilterCases), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryFilter, ExportAbandonIntoAStream, testing::ValuesIn(StreamingCases()), CaseName);

} // namespace
