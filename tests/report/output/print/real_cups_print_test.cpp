// A three-page report printed through a print scheduler of the test's own
// onto its PDF queue, in each print mode: the sheets that come out are
// counted and looked at. The print system's client keeps the first
// scheduler it reached for the whole process, so each case needs a process
// of its own, as CTest runs them.
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/print/printers.h"
#include "report/output/print/vez_print.h"
#include "report/output/print/vez_print_run.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/private_cups.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

struct TModeCase {
    const char* Name;
    TvezPrintMode Mode;
    int Port;
    // The report's pages.
    int Paper;
    TPrinterOrientation Orientation;
    int Sheets;
};

[[maybe_unused]] void PrintTo(std::ostream& out, const TModeCase& c) { out << c.Name; }

std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    if (pclose(p) != 0)
        out.clear();
    return out;
}

std::string GrabFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

// Dark pixels in the part of the picture between the fractions given.
int Ink(const QImage& image, double x1, double y1, double x2, double y2)
{
    int ink = 0;
    for (int y = static_cast<int>(y1 * image.height()); y < static_cast<int>(y2 * image.height()); ++y)
        for (int x = static_cast<int>(x1 * image.width()); x < static_cast<int>(x2 * image.width()); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

class RealCupsPrintTest : public testing::TestWithParam<TModeCase> {
protected:
    void SetUp() override
    {
        Cups = std::make_unique<TPrivateCups>(GetParam().Port);
        if (!Cups->Available())
            GTEST_SKIP() << "no print scheduler can be started here (needs root and cupsd)";
        ASSERT_TRUE(Cups->Run("lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"));
        ASSERT_TRUE(Cups->Run("lpadmin -d PDF"));
        vezFreePrinters();
        ASSERT_EQ(vezPrinters().GetCurrentPrinter()->GetName(), "PDF") << "this scheduler's queue, not a stand-in";
    }
    void TearDown() override
    {
        Report.reset();
        vezFreePrinters();
    }

    // Three pages of the paper asked for, each framed along its margins
    // with its number in large type in the top left corner; with seam, a
    // bold upright line that far from the page's left edge (mm).
    void Build(int paper, TPrinterOrientation orientation, Extended seam = 0)
    {
        Report = std::make_unique<TvezReport>(nullptr);
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simReThrow);
        auto* page = new TvezReportPage(Report.get());
        page->SetName("Page1");
        page->SetOrientation(orientation);
        page->SetPaperSize(paper);
        page->SetLeftMargin(Margin);
        page->SetRightMargin(Margin);
        page->SetTopMargin(Margin);
        page->SetBottomMargin(Margin);
        auto* band = new TvezMasterData(page);
        band->SetName("MasterData1");
        const Extended width = (page->GetPaperWidth() - 2 * Margin) * vez01cm;
        const Extended height = (page->GetPaperHeight() - 2 * Margin) * vez01cm;
        band->SetHeight(height);
        auto* memo = new TvezMemoView(band);
        memo->SetName("Memo1");
        memo->SetBounds(0, 0, width, height);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        memo->GetFrame().SetWidth(4);
        memo->GetFont().SetHeight(-120);
        if (seam > 0) {
            auto* line = new TvezLineView(band);
            line->SetName("Seam");
            line->SetBounds((seam - Margin) * vez01cm, 0, 0, height);
            line->GetFrame().SetWidth(6);
        }
        TPagesRun run(*Report);
        run.Start();
        for (int p = 1; p <= 3; ++p) {
            run.NewPage(page);
            SetMemo(memo, std::to_string(p));
            run.Show(band, 0);
        }
        run.End();
    }

    // Prints the report and waits for the queue's PDF; empty when none came.
    std::string PrintAndFetch(const std::string& title)
    {
        Report->GetReportOptions().SetName(title);
        Report->GetPrintOptions().SetShowDialog(false);
        EXPECT_TRUE(Report->Print());
        std::string home = getenv("HOME") ? getenv("HOME") : "/root";
        std::string out;
        auto printed = [&] {
            std::error_code failed;
            for (const auto& entry : std::filesystem::directory_iterator(home + "/PDF", failed))
                if (entry.path().filename().string().starts_with(title))
                    out = entry.path().string();
            return !out.empty();
        };
        if (!TPrivateCups::WaitFor(printed))
            return {};
        // The file is there before cups-pdf has finished writing it.
        TPrivateCups::WaitFor([&] { return !Shell("pdfinfo '" + out + "' 2>/dev/null").empty(); });
        return out;
    }

    static constexpr Extended Margin = 10;
    TStartedEngine Engine;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TPrivateCups> Cups;
    std::unique_ptr<TvezReport> Report;
};

TEST_P(RealCupsPrintTest, TheSheetsComeOutOfTheQueue)
{
    const TModeCase& c = GetParam();
    // Adjacent tiles repeat 3 mm of the page: a line in the middle of those
    // 3 mm shows on both.
    TvezCustomPrinter& printer = *vezPrinters().GetCurrentPrinter();
    printer.SetViewParams(9, 210, 297, poPortrait);
    const double sheetWidth = printer.GetPaperWidth();
    const double left = printer.GetLeftMargin();
    const double right = printer.GetRightMargin();
    const double seam = sheetWidth - right - vezPrintTileOverlap / 2;
    Build(c.Paper, c.Orientation, c.Mode == TvezPrintMode::pmSplit ? seam : 0);
    Report->GetPrintOptions().SetPrintMode(c.Mode);
    Report->GetPrintOptions().SetPrintOnSheet(9);
    const std::string title = std::string("veskcfg-print-") + c.Name + "-" + std::to_string(getpid());
    const std::string pdf = PrintAndFetch(title);
    ASSERT_FALSE(pdf.empty()) << title;
    const std::string info = Shell("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+" + std::to_string(c.Sheets) + "\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:.*\(A4\))"))) << info;

    const std::string prefix = GrabFile(std::string("print-") + c.Name);
    ASSERT_FALSE(Shell("pdftoppm -r 30 -png '" + pdf + "' '" + prefix + "' && echo ok").empty());
    std::filesystem::remove(pdf);
    std::vector<QImage> sheets;
    for (int i = 1; i <= c.Sheets; ++i) {
        QImage sheet(QString::fromStdString(prefix + "-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(sheet.isNull()) << "sheet " << i;
        sheets.push_back(sheet);
    }
    switch (c.Mode) {
    case TvezPrintMode::pmJoin:
        for (QImage& sheet : sheets) {
            // The queue writes the turned sheet upright: turn it back.
            sheet = sheet.transformed(QTransform().rotate(90));
            EXPECT_GT(sheet.width(), sheet.height());
            EXPECT_EQ(Ink(sheet, 0, 0, 1, 0.03) + Ink(sheet, 0, 0.97, 1, 1) + Ink(sheet, 0, 0, 0.03, 1)
                    + Ink(sheet, 0.97, 0, 1, 1),
                0)
                << "the joined pages lie inside the sheet";
        }
        EXPECT_GT(Ink(sheets[0], 0, 0, 0.5, 1), 100) << "the first page on the left";
        EXPECT_GT(Ink(sheets[0], 0.5, 0, 1, 1), 100) << "the second on the right";
        EXPECT_GT(Ink(sheets[1], 0, 0, 0.5, 1), 100) << "the third on the next sheet";
        EXPECT_EQ(Ink(sheets[1], 0.5, 0, 1, 1), 0) << "and nothing beside it";
        break;
    case TvezPrintMode::pmSplit: {
        EXPECT_LT(sheets[0].width(), sheets[0].height()) << "the tiles print upright";
        // The left tile holds the page number, the right one does not.
        EXPECT_GT(Ink(sheets[0], 0.05, 0.05, 0.6, 0.4), Ink(sheets[1], 0.05, 0.05, 0.6, 0.4));
        const double leftEnd = (sheetWidth - right - vezPrintTileOverlap) / sheetWidth;
        const double rightStart = left / sheetWidth;
        const double overlap = vezPrintTileOverlap / sheetWidth;
        EXPECT_GT(Ink(sheets[0], leftEnd, 0.3, leftEnd + overlap, 0.7), 10) << "the seam ends the left tile";
        EXPECT_GT(Ink(sheets[1], rightStart, 0.3, rightStart + overlap, 0.7), 10) << "and starts the right one";
        break;
    }
    default:
        for (const QImage& sheet : sheets)
            EXPECT_GT(Ink(sheet, 0, 0, 1, 1), 100);
        break;
    }
}

const TModeCase ModeCases[] = {
    { "Default", TvezPrintMode::pmDefault, 16331, 9, poPortrait, 3 },
    { "Split", TvezPrintMode::pmSplit, 16332, 8, poLandscape, 6 },
    { "Join", TvezPrintMode::pmJoin, 16333, 11, poPortrait, 2 },
    { "Scale", TvezPrintMode::pmScale, 16334, 11, poPortrait, 3 },
};

INSTANTIATE_TEST_SUITE_P(Modes, RealCupsPrintTest, testing::ValuesIn(ModeCases),
    [](const testing::TestParamInfo<TModeCase>& info) { return std::string(info.param.Name); });

} // namespace
