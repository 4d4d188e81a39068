// An export that does not go through every page, driven by the prepared
// pages and the report's progress window as the user sees them: Cancel
// pressed half way, or a page that fails, leaves every file in the folder
// as it was, a stream as it was, sends no mail, and the export says false.
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"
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
#include "tests/support/fake_services.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
template <class TParam> class TTenPagesExport : public testing::TestWithParam<TParam> {
protected:
    TTenPagesExport()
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
    ~TTenPagesExport() override { Report.OnProgress = nullptr; }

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
        std::unique_ptr<TvezCustomExportFilter> filter = this->GetParam().Make();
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

class ExportAbandon : public TTenPagesExport<TFilterCase> { };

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
    EXPECT_NE(Report.GetErrors().GetText().find("письмо не отправлено"), std::string::npos)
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

namespace {

struct TFinishCase {
    const char* Name;
    std::function<std::unique_ptr<TvezCustomExportFilter>()> Make;
    const char* File;
    // What the window says when the user presses Cancel, after the pages.
    const char* CancelAt;
};

[[maybe_unused]] void PrintTo(const TFinishCase& c, std::ostream* out) { *out << c.Name; }

const TFinishCase FinishCases[] = {
    { "Workbook", Make<TvezXLSExport>(), "events.xlsx", "Сохранение файла..." },
    { "WorkbookStyles", Make<TvezXLSExport>(), "events.xlsx", "Настройка стилей" },
    { "ExcelXml", Make<TvezXMLExport>(), "events.xls", "Exporting pages" },
    { "Rtf", Make<TvezRTFExport>(), "events.rtf", "Подождите, пожалуйста" },
    { "Html", Make<TvezHTMLExport>(), "events.html", "Подождите, пожалуйста" },
};

class ExportCancelAfterThePages : public TTenPagesExport<TFinishCase> {
protected:
    // The engine's own window, its Cancel pressed when it shows the text.
    void PressCancelAt(const std::string& text)
    {
        vezSetProgressFactory([this, text](TvezReport& report) {
            std::unique_ptr<TvezCustomProgress> made = vezMakeReportProgress(report);
            auto* window = dynamic_cast<TvezProgress*>(made.get());
            return std::unique_ptr<TvezCustomProgress>(new TPressingProgress(std::move(made), window, text, *this));
        });
    }
    ~ExportCancelAfterThePages() override { vezSetProgressFactory(vezMakeReportProgress); }

    // Passes the work's messages to the window and presses its Cancel at
    // the text; the messages seen are kept.
    class TPressingProgress final : public TvezCustomProgress {
    public:
        TPressingProgress(std::unique_ptr<TvezCustomProgress> window, TvezProgress* shown, std::string text,
            ExportCancelAfterThePages& test)
            : FWindow(std::move(window))
            , FShown(shown)
            , FText(std::move(text))
            , FTest(test)
        {
        }
        void SetMessage(const std::string& message) override
        {
            FWindow->SetMessage(message);
            FTest.Messages.push_back(message);
            if (message.rfind("Экспорт страницы", 0) == 0)
                return;
            // Whether the window answers the user while the work runs: a
            // call left for the loop runs before the next message.
            if (!FTest.Answered.empty() && !FTest.Answered.back())
                FTest.Missed = true;
            FTest.Answered.push_back(false);
            PostDeferred([&test = FTest, at = FTest.Answered.size() - 1] { test.Answered[at] = true; });
            if (message == FText && FShown && FShown->GetVisible())
                QTest::mouseClick(WidgetOf(*FShown->CancelB), Qt::LeftButton);
        }
        bool GetTerminated() const override { return FWindow->GetTerminated(); }
        void SetBar(int maxValue) override { FWindow->SetBar(maxValue); }
        void StepBar() override { FWindow->StepBar(); }

    private:
        std::unique_ptr<TvezCustomProgress> FWindow;
        TvezProgress* FShown;
        std::string FText;
        ExportCancelAfterThePages& FTest;
    };

    TTickingMonotonicClock Clock { 60 };
    std::vector<std::string> Messages;
    std::vector<bool> Answered;
    bool Missed { false };
};

}

// The workbook of a long report took seconds after its pages with no window
// that answered, and a Cancel there still saved the part: the engine's
// window shows and answers while the filter writes after the pages, and
// its Cancel leaves the file as it was and the export false, with no error.
TEST_P(ExportCancelAfterThePages, LeavesTheFileAsItWasAndSaysFalse)
{
    const TFinishCase& c = GetParam();
    TTempFolder folder("vez-abandon");
    WriteUsersFiles(folder, { c.File });
    const auto before = Snapshot(folder.Path());
    std::unique_ptr<TvezCustomExportFilter> filter = c.Make();
    filter->SetShowDialog(false);
    filter->SetFileName(folder.File(c.File));
    Report.GetErrors().Clear();
    PressCancelAt(c.CancelAt);

    EXPECT_FALSE(Report.Export(filter.get()));
    EXPECT_NE(std::find(Messages.begin(), Messages.end(), "Экспорт страницы " + std::to_string(PageCount)),
        Messages.end())
        << "every page went by";
    EXPECT_NE(std::find(Messages.begin(), Messages.end(), c.CancelAt), Messages.end());
    EXPECT_FALSE(Missed) << "the window answered the user between the steps";
    EXPECT_EQ(Snapshot(folder.Path()), before) << "no file changed, none left behind";
    EXPECT_TRUE(Shell.Opened.empty());
    EXPECT_EQ(Report.GetErrors().Count(), 0) << Report.GetErrors().GetText();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(ShownProgress(), nullptr);
    // Every text the windows showed is the user's language, but the
    // workbook's page pass, whose words stand as they always were.
    for (const std::string& message : Messages)
        for (char ch : message == "Exporting pages" ? std::string() : message)
            EXPECT_FALSE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) << message;

    // Let run, the same export writes the file.
    vezSetProgressFactory(vezMakeReportProgress);
    EXPECT_TRUE(Report.Export(filter.get())) << Report.GetErrors().GetText();
    EXPECT_NE(Snapshot(folder.Path()).at(c.File), before.at(c.File));
}

INSTANTIATE_TEST_SUITE_P(EveryFilterWritingAfterItsPages, ExportCancelAfterThePages, testing::ValuesIn(FinishCases),
    [](const testing::TestParamInfo<TFinishCase>& info) { return std::string(info.param.Name); });

// An export into a folder that is a plain file said "Cannot create file …
// (Not a directory)" in English, and a picture written as each page ends
// took the program down with it: every filter says it in the user's
// language, names the file, and gives the system's reason after it.
TEST_P(ExportAbandon, AFolderThatIsAFileIsSaidInRussianWithTheSystemsReason)
{
    TTempFolder folder("vez-abandon");
    WriteUsersFiles(folder, { "blocker" });
    std::unique_ptr<TvezCustomExportFilter> filter = Filter(folder.File("blocker"));
    Report.GetErrors().Clear();
    EXPECT_FALSE(Report.Export(filter.get()));
    const std::string errors = Report.GetErrors().GetText();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.find(folder.File("blocker")), std::string::npos) << errors;
    const std::string reason = std::strerror(ENOTDIR);
    ASSERT_NE(errors.find(reason), std::string::npos) << errors;
    // What is left without the paths and the reason is the program's own
    // words; a format's name (PDF) is written as it stands.
    std::string words = errors;
    for (size_t at; (at = words.find(reason)) != std::string::npos;)
        words.erase(at, reason.size());
    std::istringstream tokens(words);
    for (std::string token; tokens >> token;) {
        if (token.find('/') != std::string::npos)
            continue;
        if (token.size() <= 5 && std::all_of(token.begin(), token.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
            continue;
        for (char ch : token)
            EXPECT_FALSE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) << token << " in " << errors;
    }
    EXPECT_EQ(Snapshot(folder.Path()).at("blocker"), "the user's own blocker\n");
}

namespace {

// The user's Cancel as the document's writing sees it, pressed once the
// export has made the folder for its pictures.
class TCancelOnceMade final : public TvezCustomProgress {
public:
    explicit TCancelOnceMade(std::string path)
        : FPath(std::move(path))
    {
    }
    void SetMessage(const std::string&) override { }
    bool GetTerminated() const override { return std::filesystem::exists(FPath); }

private:
    std::string FPath;
};

class HtmlCancelledInItsDocument : public TTenPagesExport<int> {
protected:
    ~HtmlCancelledInItsDocument() override { vezSetProgressFactory(vezMakeReportProgress); }
};

}

// A Cancel while the document was written after the pages dropped the
// pictures, but the folder made for them stayed behind, where a stopped
// export removed it.
TEST_F(HtmlCancelledInItsDocument, LeavesNoFolderOfItsPicturesBehind)
{
    TTempFolder folder("vez-abandon");
    WriteUsersFiles(folder, { "events.html" });
    const auto before = Snapshot(folder.Path());
    TvezHTMLExport html;
    html.SetShowDialog(false);
    html.SetBackground(true);
    html.SetFileName(folder.File("events.html"));
    const std::string pictures = folder.File("events.files");
    vezSetProgressFactory(
        [pictures](TvezReport&) { return std::unique_ptr<TvezCustomProgress>(new TCancelOnceMade(pictures)); });
    Report.GetErrors().Clear();

    EXPECT_FALSE(Report.Export(&html));
    EXPECT_EQ(Snapshot(folder.Path()), before) << "no file changed, none left behind";
    EXPECT_EQ(Report.GetErrors().Count(), 0) << Report.GetErrors().GetText();

    // Let run, the same export writes the document and its pictures.
    vezSetProgressFactory(vezMakeReportProgress);
    EXPECT_TRUE(Report.Export(&html)) << Report.GetErrors().GetText();
    EXPECT_NE(Snapshot(folder.Path()).at("events.html"), before.at("events.html"));
    EXPECT_TRUE(std::filesystem::is_directory(pictures));
}
