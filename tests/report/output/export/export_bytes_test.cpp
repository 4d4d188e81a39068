// The bytes each file-writing export makes of one small report, pinned: a
// change to how the filters or their grid are put together must leave every
// file as it was. The clock and chance are fixed, so each run writes the
// same bytes; a change that means to alter what a filter writes updates its
// figure here, and says so.
#include "platform/core/services.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_shape.h"
#include "report/output/export/vez_csv_export.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_export.h"
#include "report/output/export/vez_rtf_export.h"
#include "report/output/export/vez_text_export.h"
#include "report/output/export/vez_xls_export.h"
#include "report/output/export/vez_xml_export.h"
#include "report/output/pdf/vez_pdf_export.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/support/workbook_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Every file below the folder by its path from the folder, with its bytes; a
// workbook by its unpacked parts.
std::map<std::string, std::string> Written(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (entry.path().extension() == ".xlsx") {
            for (const auto& [part, content] : WorkbookParts(bytes.str()))
                files[name + ":" + part] = content;
            continue;
        }
        files[name] = bytes.str();
    }
    return files;
}

// The process's time zone set to UTC for the object's lifetime: the Excel XML
// file carries its moment in UTC, converted from the local clock.
class TUtcZone final {
public:
    TUtcZone()
    {
        if (const char* zone = std::getenv("TZ"))
            FPrevious = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~TUtcZone()
    {
        if (FPrevious)
            setenv("TZ", FPrevious->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TUtcZone(const TUtcZone&) = delete;
    TUtcZone& operator=(const TUtcZone&) = delete;

private:
    std::optional<std::string> FPrevious;
};

struct TBytesCase {
    const char* Name;
    std::function<std::unique_ptr<TvezCustomExportFilter>()> Make;
    // Each file written, by name, with the hash of its bytes.
    std::map<std::string, std::string> Expected;
};

[[maybe_unused]] void PrintTo(const TBytesCase& c, std::ostream* out) { *out << c.Name; }

template <class T> std::function<std::unique_ptr<TvezCustomExportFilter>()> MakeBytesFilter()
{
    return [] { return std::make_unique<T>(); };
}

const TBytesCase BytesCases[] = {
    { "Csv", MakeBytesFilter<TvezCSVExport>(), { { "events.csv", "275db5f44db9206f" } } },
    { "Text", MakeBytesFilter<TvezSimpleTextExport>(), { { "events.txt", "645276ec7574060d" } } },
    { "Rtf", MakeBytesFilter<TvezRTFExport>(), { { "events.rtf", "b6654dfab0190ca3" } } },
    { "Html", MakeBytesFilter<TvezHTMLExport>(), { { "events.html", "71b6086ef202d183" } } },
    { "ExcelXml", MakeBytesFilter<TvezXMLExport>(), { { "events.xls", "78f1a42205ed6f3b" } } },
    { "Workbook", MakeBytesFilter<TvezXLSExport>(),
        { { "events.xlsx:xl/_rels/workbook.xml.rels", "717cdb3c79e94d9c" },
            { "events.xlsx:xl/styles.xml", "c3d3a56bfa24099f" },
            { "events.xlsx:xl/theme/theme1.xml", "064abaf0c2df06b1" },
            { "events.xlsx:xl/workbook.xml", "6918401d55d78adf" },
            { "events.xlsx:xl/worksheets/sheet1.xml", "23713267cb805c06" } } },
    { "Pdf", MakeBytesFilter<TvezPDFExport>(), { { "events.pdf", "994af2afea87ad11" } } },
};

// Two pages of a report whose rows carry what the grid takes apart: a text
// with a frame and a shadow, an empty rectangle, a filled one, a line.
class ExportBytes : public testing::TestWithParam<TBytesCase> {
protected:
    ExportBytes()
    {
        vezExportInitialize();
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        page->SetPaperWidth(120);
        page->SetPaperHeight(80);
        auto* band = new TvezMasterData(page);
        band->SetName("Master");
        band->SetHeight(40);
        auto* memo = new TvezMemoView(band);
        memo->SetName("Event");
        memo->SetBounds(0, 0, 180, 18);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        memo->GetFrame().SetDropShadow(true);
        memo->GetFrame().SetShadowWidth(3);
        auto* number = new TvezMemoView(band);
        number->SetName("Number");
        number->SetBounds(190, 0, 60, 18);
        number->SetColor(0x00E0F0);
        auto* empty = new TvezShapeView(band);
        empty->SetName("Box");
        empty->SetBounds(260, 0, 40, 18);
        empty->SetColor(clTransparent);
        auto* filled = new TvezShapeView(band);
        filled->SetName("Filled");
        filled->SetBounds(310, 0, 40, 18);
        filled->SetColor(0x8080FF);
        auto* line = new TvezLineView(band);
        line->SetName("Rule");
        line->SetBounds(0, 24, 350, 0);
        TPagesRun run(Report);
        run.Start();
        for (int p = 0; p < 2; ++p) {
            run.NewPage(page);
            for (int r = 0; r < 3; ++r) {
                SetMemo(memo, "Событие " + std::to_string(p + 1) + "." + std::to_string(r + 1) + ", дверь 2");
                SetMemo(number, std::to_string(1000 + p * 3 + r) + ",5");
                run.Show(band, r * 40.0);
            }
        }
        run.End();
    }

    TStartedEngine Engine;
    TScriptedDialogs Dialogs;
    TRecordingShell Shell;
    TUtcZone Zone;
    TFakeClock Clock { EncodeDate(2026, 11, 1) + (13 * 3600 + 14 * 60 + 15) / 86400.0 };
    TScriptedRandom Chance { {}, 7 };
    TvezReport Report { nullptr };
};

TEST_P(ExportBytes, EveryFileKeepsItsBytes)
{
    const TBytesCase& c = GetParam();
    TTempFolder folder("vez-bytes");
    std::unique_ptr<TvezCustomExportFilter> filter = c.Make();
    filter->SetShowDialog(false);
    filter->SetFileName(folder.File("events" + filter->GetDefaultExt()));
    ASSERT_TRUE(Report.Export(filter.get())) << Report.GetErrors().GetText();

    std::map<std::string, std::string> hashes;
    for (const auto& [name, bytes] : Written(folder.Path()))
        hashes[name] = Hex(Fnv1a(bytes));
    std::string listed;
    for (const auto& [name, hash] : hashes)
        listed += "{ \"" + name + "\", \"" + hash + "\" }, ";
    EXPECT_EQ(hashes, c.Expected) << "written now: " << listed;
}

std::string BytesCaseName(const testing::TestParamInfo<TBytesCase>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(EveryFileFilter, ExportBytes, testing::ValuesIn(BytesCases), BytesCaseName);

} // namespace
