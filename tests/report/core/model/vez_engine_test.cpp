// Builds of small reports laid out by hand: each test states the bands it
// expects on each page, at which position, and the texts their objects show.
#include "report/core/model/vez_engine.h"

#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/gui/application.h"
#include "platform/loop/event_loop.h"
#include "report/core/model/vez_aggregates.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_subreport.h"
#include "report/script/system/sys_functions.h"
#include "tests/support/fake_services.h"
#include "tests/support/recording_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stretchable object whose content is as high as the test says, laid out
// in rows of RowHeight when it is split over pages.
class TTallView final : public TvezStretcheable {
public:
    using TvezStretcheable::TvezStretcheable;
    Extended Content { 0 };
    Extended RowHeight { 10 };
    Extended CalcHeight() override { return Content; }
    void Draw(TCanvas&, Extended, Extended, Extended, Extended) override { }
    void InitPart() override { FRemaining = Content; }
    Extended DrawPart() override
    {
        Extended fits = std::floor(GetHeight() / RowHeight + 1e-9) * RowHeight;
        if (fits > FRemaining)
            fits = FRemaining;
        FRemaining -= fits;
        return GetHeight() - fits;
    }

private:
    Extended FRemaining { 0 };
};

// Makes the recording pages the prepared pages of every report of a test.
class TRecordingClasses final {
public:
    TRecordingClasses()
    {
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TRecordingPages>(&report); });
    }
    ~TRecordingClasses() { vezSetPreviewPagesClass(nullptr); }
    TRecordingClasses(const TRecordingClasses&) = delete;
    TRecordingClasses& operator=(const TRecordingClasses&) = delete;
};

// Page measures: 100 by 80 millimetres without margins.
const Extended kPageWidth = 100 * vez01cm;
const Extended kPageHeight = 80 * vez01cm;

class EngineTest : public testing::Test {
public:
    void SetUp() override
    {
        InitApplication();
        vezInitialize();
        vsRegisterSysFunctions();
        Classes = std::make_unique<TRecordingClasses>();
        Report = std::make_unique<TvezReport>(nullptr);
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report->GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Page = NewPage("Page1");
    }
    void TearDown() override
    {
        Report.reset();
        Sources.clear();
        Classes.reset();
        vezFinalize();
    }

    TvezReportPage* NewPage(const std::string& name)
    {
        auto* page = new TvezReportPage(Report.get());
        page->SetName(name);
        page->SetPaperWidth(100);
        page->SetPaperHeight(80);
        page->SetLeftMargin(0);
        page->SetRightMargin(0);
        page->SetTopMargin(0);
        page->SetBottomMargin(0);
        return page;
    }

    template<typename T>
    T* Band(const std::string& name, Extended top, Extended height, TvezReportPage* page = nullptr)
    {
        auto* band = new T(page ? page : Page);
        band->SetName(name);
        band->SetBounds(0, top, 300, height);
        return band;
    }

    TvezMemoView* Memo(TvezBand* band, const std::string& name, const std::u16string& text, Extended left = 0)
    {
        auto* memo = new TvezMemoView(band);
        memo->SetName(name);
        memo->SetBounds(left, 0, 50, band->GetHeight());
        memo->SetText(text);
        return memo;
    }

    // A source of count records whose field "N" is the record number from
    // 1 and whose other fields take their values from the table given.
    TvezUserDataSet* Source(const std::string& name, int count,
                            std::map<std::string, std::vector<std::string>> fields = {})
    {
        auto source = std::make_unique<TvezUserDataSet>(nullptr);
        TvezUserDataSet* ds = source.get();
        ds->SetName(name);
        ds->SetUserName(name);
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(count);
        ds->GetFields().Add("N");
        for (auto& [field, values] : fields)
            ds->GetFields().Add(field);
        ds->OnGetValue = [ds, fields](const std::string& field, TVariant& value) {
            if (field == "N") {
                value = int32_t { ds->GetRecNo() + 1 };
                return;
            }
            auto it = fields.find(field);
            if (it != fields.end() && ds->GetRecNo() < static_cast<int>(it->second.size()))
                value = it->second[static_cast<size_t>(ds->GetRecNo())];
        };
        Report->GetDataSets().Add(ds);
        Sources.push_back(std::move(source));
        return ds;
    }

    bool Build()
    {
        const bool built = Report->PrepareReport();
        Pages = dynamic_cast<TRecordingPages*>(Report->GetPreviewPages());
        return built;
    }

    // "Name@top" for each band of a page, tops rounded to hundredths.
    std::vector<std::string> Layout(int page) const
    {
        std::vector<std::string> result;
        for (const TRecordedBand& band : Pages->Pages.at(static_cast<size_t>(page)).Bands)
            result.push_back(band.Name + "@" + Number(band.Top));
        return result;
    }
    // The text of the object of that name on each band of a page that has
    // one.
    std::vector<std::string> Texts(int page, const std::string& object) const
    {
        std::vector<std::string> result;
        for (const TRecordedBand& band : Pages->Pages.at(static_cast<size_t>(page)).Bands)
            for (const TRecordedObject& o : band.Objects)
                if (o.Name == object) {
                    std::string text = o.Text;
                    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                        text.pop_back();
                    result.push_back(text);
                }
        return result;
    }
    // "N@left,top" for a record of the band "Master" (N its object N's
    // text), "Name@left,top" for any other band.
    static std::string Placement(const TRecordedBand& band)
    {
        std::string label = band.Name == "Master" ? band.TextOf("N") : band.Name;
        while (!label.empty() && (label.back() == '\n' || label.back() == '\r'))
            label.pop_back();
        return label + "@" + Number(band.Left) + "," + Number(band.Top);
    }
    static std::string Number(Extended value)
    {
        // With a point whatever the system's locale.
        const Extended rounded = std::nearbyint(value * 100) / 100;
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(rounded),
            std::chars_format::fixed, 2);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        return text == "-0" ? "0" : text;
    }

    std::unique_ptr<TRecordingClasses> Classes;
    std::unique_ptr<TvezReport> Report;
    std::vector<std::unique_ptr<TvezUserDataSet>> Sources;
    TvezReportPage* Page { nullptr };
    TRecordingPages* Pages { nullptr };
};

using Strings = std::vector<std::string>;

TEST_F(EngineTest, TitleHeaderMasterAndFooterShareOnePage)
{
    Band<TvezReportTitle>("Title", 0, 30);
    Band<TvezPageHeader>("PageHeader", 40, 20);
    auto* master = Band<TvezMasterData>("Master", 100, 25);
    master->SetDataSet(Source("DS", 3));
    Memo(master, "Line", u"[Line]");
    Band<TvezFooter>("Footer", 140, 15);
    Band<TvezPageFooter>("PageFooter", 200, 20);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 1u);
    // The title comes first and never again, the page header below it; the
    // records follow the header, the footer the last record, and the page
    // footer sits on the bottom edge.
    EXPECT_EQ(Layout(0), (Strings { "Title@0", "PageHeader@30", "Master@50", "Master@75", "Master@100", "Footer@125",
                                    "PageFooter@" + Number(kPageHeight - 20) }));
    EXPECT_EQ(Texts(0, "Line"), (Strings { "1", "2", "3" }));
    EXPECT_TRUE(Pages->Finished);
    EXPECT_FALSE(Report->GetEngine().GetRunning());
}

TEST_F(EngineTest, ManyRecordsRunOverPagesWithPageNumbersKnownInTheSecondPass)
{
    Report->GetEngineOptionsObject().SetDoublePass(true);
    Band<TvezPageHeader>("PageHeader", 0, 20);
    auto* master = Band<TvezMasterData>("Master", 40, 40);
    master->SetDataSet(Source("DS", 14));
    Memo(master, "N", u"[Line#]");
    auto* footer = Band<TvezPageFooter>("PageFooter", 200, 20);
    Memo(footer, "Number", u"[Page#]");
    // What the page footers see of the page count, pass by pass.
    std::vector<std::string> totals;
    Report->OnBeforePrint = [&](TvezReportComponent* component) {
        if (component == footer)
            totals.push_back(std::string(Report->GetEngine().GetFinalPass() ? "final " : "first ")
                             + VarToStr(Report->Calc("TotalPages#")));
    };

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Pages->Passes, 2);
    // 302.36 pixels a page: the header (20) and footer (20) leave room for
    // six records of 40, the seventh would end at 300 > 282.36.
    ASSERT_EQ(Pages->Pages.size(), 3u);
    const std::string bottom = "PageFooter@" + Number(kPageHeight - 20);
    EXPECT_EQ(Layout(0), (Strings { "PageHeader@0", "Master@20", "Master@60", "Master@100", "Master@140", "Master@180",
                                    "Master@220", bottom }));
    EXPECT_EQ(Layout(2), (Strings { "PageHeader@0", "Master@20", "Master@60", bottom }));
    EXPECT_EQ(Texts(1, "N"), (Strings { "7", "8", "9", "10", "11", "12" }));
    EXPECT_EQ(Texts(0, "Number"), (Strings { "1" }));
    EXPECT_EQ(Texts(1, "Number"), (Strings { "2" }));
    EXPECT_EQ(Texts(2, "Number"), (Strings { "3" }));
    EXPECT_EQ(totals, (Strings { "first 0", "first 0", "first 0", "final 3", "final 3", "final 3" }));
    EXPECT_EQ(Report->GetEngine().GetTotalPages(), 3);
}

TEST_F(EngineTest, AGrownObjectMovesTheObjectsBelowItByTheirShiftMode)
{
    auto* master = Band<TvezMasterData>("Master", 0, 40);
    master->SetStretched(true);
    master->SetDataSet(Source("DS", 1));
    auto tall = [&](const std::string& name, Extended left, Extended top, Extended width, Extended height,
                    TvezShiftMode mode) {
        auto* view = new TTallView(master);
        view->SetName(name);
        view->SetBounds(left, top, width, height);
        view->SetShiftMode(mode);
        return view;
    };
    TTallView* grows = tall("Grows", 0, 0, 300, 20, TvezShiftMode::smAlways);
    grows->SetStretchMode(TvezStretchMode::smActualHeight);
    grows->Content = 50;
    tall("Always", 0, 30, 50, 10, TvezShiftMode::smAlways);
    tall("DontShift", 100, 30, 50, 10, TvezShiftMode::smDontShift);
    tall("Overlapped", 200, 40, 50, 10, TvezShiftMode::smWhenOverlapped);
    tall("Clear", 260, 60, 30, 10, TvezShiftMode::smWhenOverlapped);
    Band<TvezFooter>("Footer", 100, 10);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    const TRecordedBand& band = Pages->Pages.at(0).Bands.at(0);
    std::map<std::string, std::string> tops;
    for (const TRecordedObject& o : band.Objects)
        tops[o.Name] = Number(o.Top) + "+" + Number(o.Height);
    // "Grows" grows by 30: smAlways follows it by 30, smDontShift stays,
    // smWhenOverlapped moves only as far as the grown bottom (50), and one
    // already below that stays; the stretched band ends at the lowest
    // bottom.
    EXPECT_EQ(tops, (std::map<std::string, std::string> { { "Grows", "0+50" }, { "Always", "60+10" },
                                                          { "DontShift", "30+10" }, { "Overlapped", "50+10" },
                                                          { "Clear", "60+10" } }));
    EXPECT_EQ(Number(band.Height), "70");
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Footer@70" }));
    EXPECT_EQ(Number(master->GetHeight()), "40") << "the template keeps its own height";
}

TEST_F(EngineTest, AGroupChangeShowsTheFooterOnTheLastRecordOfTheGroupAndRestartsTheLines)
{
    auto* header = Band<TvezGroupHeader>("GroupHeader", 0, 10);
    header->SetCondition("DS.\"G\"");
    Memo(header, "Group", u"[Line]");
    auto* master = Band<TvezMasterData>("Master", 20, 20);
    master->SetDataSet(Source("DS", 3, { { "G", { "a", "a", "b" } } }));
    Memo(master, "Line", u"[Line]/[Line#]");
    auto* footer = Band<TvezGroupFooter>("GroupFooter", 50, 10);
    Memo(footer, "Last", u"[DS.\"G\"]");
    footer->SetHideIfSingleDataRecord(true);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    // The group of two records ends with its footer, which sees the
    // group's last record; the group of one hides its footer.
    EXPECT_EQ(Layout(0),
              (Strings { "GroupHeader@0", "Master@10", "Master@30", "GroupFooter@50", "GroupHeader@60", "Master@70" }));
    EXPECT_EQ(Texts(0, "Line"), (Strings { "1/1", "2/2", "1/3" }));
    EXPECT_EQ(Texts(0, "Group"), (Strings { "1", "2" }));
    EXPECT_EQ(Texts(0, "Last"), (Strings { "a" }));

    footer->SetHideIfSingleDataRecord(false);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Texts(0, "Last"), (Strings { "a", "b" }));
    EXPECT_EQ(Layout(0).back(), "GroupFooter@90");
}

TEST_F(EngineTest, ThreeColumnsOfFiveRecordsMakeTwoRowsWithTheFooterBelowThem)
{
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetColumns(3);
    master->SetColumnWidth(60);
    master->SetColumnGap(5);
    master->SetDataSet(Source("DS", 5));
    Memo(master, "N", u"[Line]");
    Band<TvezFooter>("Footer", 40, 10);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    std::vector<std::string> placed;
    for (const TRecordedBand& band : Pages->Pages.at(0).Bands)
        placed.push_back(band.Name + "@" + Number(band.Left) + "," + Number(band.Top));
    EXPECT_EQ(placed, (Strings { "Master@0,0", "Master@65,0", "Master@130,0", "Master@0,20", "Master@65,20",
                                 "Footer@0,40" }));
}

// A data band in two columns of 40-pixel records on a page 302.36 pixels
// high, the room left by the footers R = 302.36 - footers: a row fits while
// its bottom stays within R, so 282.36 (a page footer of 20) or 302.36 hold
// seven rows, 262.36 (column and page footer) six. The row that does not
// fit goes whole to the next page column or page, whether the records keep
// together or not, and its records count in the footers where it lands.
TEST_F(EngineTest, ARowOfColumnsThatDoesNotFitMovesWholeAndCountsWhereItLands)
{
    struct TPage {
        Strings Bands;
        // The page footer's COUNT and SUM, then the column footers' COUNT.
        Strings Counts;
        Strings Sums;
        Strings ColumnCounts;
    };
    struct TCase {
        const char* Name;
        int Records;
        int PageColumns;
        Extended PageFooter;
        Extended ColumnFooter;
        std::vector<TPage> Pages;
    };
    // Two page columns are 50 millimetres apart, the band's columns 110
    // pixels.
    const Extended second = 50 * vez01cm;
    const Extended step = 110;
    // "record@left,top" for the records first to last from the top of a
    // column at x.
    auto grid = [&](int first, int last, Extended x) {
        Strings bands;
        for (int n = first; n <= last; ++n)
            bands.push_back(std::to_string(n) + "@" + Number(x + (n - first) % 2 * step) + ","
                            + Number((n - first) / 2 * 40));
        return bands;
    };
    auto join = [](std::initializer_list<Strings> parts) {
        Strings all;
        for (const Strings& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::string pageFooter = "PageFooter@0," + Number(kPageHeight - 20);
    const std::vector<TCase> cases {
        { "no footers", 18, 1, 0, 0, { { grid(1, 14, 0), {}, {}, {} }, { grid(15, 18, 0), {}, {}, {} } } },
        { "a page footer", 18, 1, 20, 0,
          { { join({ grid(1, 14, 0), { pageFooter } }), { "14" }, { "105" }, {} },
            { join({ grid(15, 18, 0), { pageFooter } }), { "4" }, { "66" }, {} } } },
        { "a last row of one", 15, 1, 20, 0,
          { { join({ grid(1, 14, 0), { pageFooter } }), { "14" }, { "105" }, {} },
            { join({ grid(15, 15, 0), { pageFooter } }), { "1" }, { "15" }, {} } } },
        { "a column and a page footer", 18, 1, 20, 20,
          { { join({ grid(1, 12, 0), { "ColumnFooter@0,240", pageFooter } }), { "12" }, { "78" }, { "12" } },
            { join({ grid(13, 18, 0), { "ColumnFooter@0,120", pageFooter } }), { "6" }, { "93" }, { "6" } } } },
        { "two page columns", 30, 2, 20, 20,
          { { join({ grid(1, 12, 0), { "ColumnFooter@0,240" }, grid(13, 24, second),
                     { "ColumnFooter@" + Number(second) + ",240", pageFooter } }),
              { "24" }, { "300" }, { "12", "12" } },
            { join({ grid(25, 30, 0), { "ColumnFooter@0,120", pageFooter } }), { "6" }, { "165" }, { "6" } } } },
    };
    for (const TCase& c : cases)
        for (const bool keep : { false, true }) {
            SCOPED_TRACE(std::string(c.Name) + (keep ? ", kept together" : ""));
            TearDown();
            SetUp();
            Page->SetColumns(c.PageColumns);
            auto* master = Band<TvezMasterData>("Master", 0, 40);
            master->SetColumns(2);
            master->SetColumnWidth(100);
            master->SetColumnGap(step - 100);
            master->SetKeepTogether(keep);
            master->SetOutlineText("Line");
            master->SetDataSet(Source("DS", c.Records));
            Memo(master, "N", u"[DS.\"N\"]");
            if (c.ColumnFooter > 0)
                Memo(Band<TvezColumnFooter>("ColumnFooter", 200, c.ColumnFooter), "ColumnCount", u"[COUNT(Master)]");
            if (c.PageFooter > 0) {
                auto* footer = Band<TvezPageFooter>("PageFooter", 300, c.PageFooter);
                Memo(footer, "Count", u"[COUNT(Master)]");
                Memo(footer, "Sum", u"[SUM(<DS.\"N\">)]", 50);
            }
            ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
            ASSERT_EQ(Pages->Pages.size(), c.Pages.size());
            for (size_t i = 0; i < c.Pages.size(); ++i) {
                SCOPED_TRACE("page " + std::to_string(i));
                const int page = static_cast<int>(i);
                Strings placed;
                for (const TRecordedBand& band : Pages->Pages[i].Bands) {
                    placed.push_back(Placement(band));
                    // Nothing but the page footer reaches below the room
                    // the footers leave, and nothing below the page.
                    Extended room = kPageHeight - c.PageFooter;
                    if (band.Name == "Master")
                        room -= c.ColumnFooter;
                    if (band.Name != "PageFooter") {
                        EXPECT_LE(band.Top + band.Height, room + 1e-6) << placed.back();
                    }
                }
                EXPECT_EQ(placed, c.Pages[i].Bands);
                EXPECT_EQ(Texts(page, "Count"), c.Pages[i].Counts);
                EXPECT_EQ(Texts(page, "Sum"), c.Pages[i].Sums);
                EXPECT_EQ(Texts(page, "ColumnCount"), c.Pages[i].ColumnCounts);
            }
            // Each record's outline entry gives its page and top. (An entry
            // has no column to tell a row moved to the next page column.)
            if (c.PageColumns > 1)
                continue;
            Strings expected;
            for (size_t i = 0; i < c.Pages.size(); ++i)
                for (const std::string& band : c.Pages[i].Bands)
                    if (std::isdigit(static_cast<unsigned char>(band[0])))
                        expected.push_back(band.substr(0, band.find('@')) + " p" + std::to_string(i) + " "
                                           + band.substr(band.find(',') + 1));
            Strings outline;
            for (const auto& entry : Pages->Outline().Entries())
                outline.push_back(entry.Text + " p" + std::to_string(entry.Page) + " " + std::to_string(entry.Top));
            EXPECT_EQ(outline, expected);
        }
}

// A title is content, not a repeated header: a record that does not fit
// below it goes to the next page, as below any other band. The page is
// 302.36 pixels high and its footer of 20 leaves R = 282.36; two records
// of 40 follow a title of height h, the footer counts the records on its
// page.
// - h = 242.36: the first record ends at 282.36 = R and stays; in one
//   column the second would end at 322.36 and starts page 2 at 0 (one
//   record a page); in two band columns (110 pixels apart) both records
//   make one row at 242.36 that ends at R (both on page 1).
// - h = 260, 262.36, 270: the first record would end at 300, 302.36 or
//   310, beyond R; h = 300: the title itself reaches below R (it is shown
//   whole, clipped by the page) and the record would end at 340. In each,
//   the first record, or the row of both, goes to the top of page 2: page
//   1 holds the title alone and its footer counts 0, page 2 holds records
//   1 and 2 (at 0 and 40, or side by side at 0) and its footer counts 2.
TEST_F(EngineTest, ARecordThatDoesNotFitBelowATallTitleGoesToTheNextPage)
{
    struct TPage {
        Strings Bands;
        std::string Count;
    };
    const std::string footer = "PageFooter@0," + Number(kPageHeight - 20);
    const std::vector<TPage> titleAlone { { { "Title@0,0", footer }, "0" } };
    struct TCase {
        Extended Title;
        int Columns;
        std::vector<TPage> Pages;
    };
    std::vector<TCase> cases {
        { kPageHeight - 60, 1,
          { { { "Title@0,0", "1@0,242.36", footer }, "1" }, { { "2@0,0", footer }, "1" } } },
        { kPageHeight - 60, 2, { { { "Title@0,0", "1@0,242.36", "2@110,242.36", footer }, "2" } } },
    };
    for (const Extended height : { Extended { 260 }, kPageHeight - 40, Extended { 270 }, Extended { 300 } }) {
        TCase one { height, 1, titleAlone };
        one.Pages.push_back({ { "1@0,0", "2@0,40", footer }, "2" });
        cases.push_back(one);
        TCase two { height, 2, titleAlone };
        two.Pages.push_back({ { "1@0,0", "2@110,0", footer }, "2" });
        cases.push_back(two);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE("title " + Number(c.Title) + ", " + std::to_string(c.Columns) + " column(s)");
        TearDown();
        SetUp();
        Band<TvezReportTitle>("Title", 0, c.Title);
        auto* master = Band<TvezMasterData>("Master", 400, 40);
        master->SetColumns(c.Columns);
        master->SetColumnWidth(100);
        master->SetColumnGap(10);
        master->SetDataSet(Source("DS", 2));
        Memo(master, "N", u"[DS.\"N\"]");
        Memo(Band<TvezPageFooter>("PageFooter", 500, 20), "Count", u"[COUNT(Master)]");
        ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages->Pages.size(), c.Pages.size());
        for (size_t i = 0; i < c.Pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            Strings placed;
            for (const TRecordedBand& band : Pages->Pages[i].Bands) {
                placed.push_back(Placement(band));
                // No record reaches into the page footer.
                if (band.Name == "Master") {
                    EXPECT_LE(band.Top + band.Height, kPageHeight - 20 + 1e-6) << placed.back();
                }
            }
            EXPECT_EQ(placed, c.Pages[i].Bands);
            EXPECT_EQ(Texts(static_cast<int>(i), "Count"), (Strings { c.Pages[i].Count }));
        }
    }
}

// A row taller than the page fits nowhere: it stays at the top of its page,
// clipped, and the next one starts the next page.
TEST_F(EngineTest, RowsOfColumnsTallerThanThePageGoOnePerPage)
{
    for (const bool keep : { false, true }) {
        SCOPED_TRACE(keep ? "kept together" : "not kept");
        TearDown();
        SetUp();
        auto* master = Band<TvezMasterData>("Master", 0, 400);
        master->SetColumns(2);
        master->SetColumnWidth(100);
        master->SetColumnGap(10);
        master->SetKeepTogether(keep);
        master->SetDataSet(Source("DS", 5));
        Memo(master, "N", u"[DS.\"N\"]");
        ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages->Pages.size(), 3u);
        for (int page = 0; page < 3; ++page) {
            EXPECT_EQ(Layout(page), page < 2 ? (Strings { "Master@0", "Master@0" }) : (Strings { "Master@0" }))
                << "page " << page;
            EXPECT_EQ(Texts(page, "N"),
                      page < 2 ? (Strings { std::to_string(2 * page + 1), std::to_string(2 * page + 2) })
                               : (Strings { "5" }))
                << "page " << page;
        }
    }
}

// Blocks kept together (a group, or the last records with their footer)
// holding records of a data band in one or two columns, on a page of one or
// two page columns (the sizes of the test above: records of 40, a group
// header of 20, a page footer of 20 and with a column footer of 20 a room
// of 262.36). A block moves whole to the next page and its records count
// in the page and column footers there. Only a page takes a block along: at
// a page column the block is split like any output and kept no longer, so
// the part that goes on begins at the top of a column; the column a block
// leaves ends where the block began.
TEST_F(EngineTest, ABlockKeptTogetherTakesTheRowsOfColumnsInItAlong)
{
    struct TPage {
        Strings Bands;
        // The page footer's COUNT and SUM, then each column footer's.
        std::string Count;
        std::string Sum;
        Strings ColumnCounts;
        Strings ColumnSums;
    };
    struct TCase {
        const char* Name;
        int Records;
        // Records 1 to Split form the first group, the rest the second.
        int Split;
        bool KeepGroups;
        bool KeepFooter;
        int BandColumns;
        int PageColumns;
        bool ColumnFooter;
        std::vector<TPage> Pages;
    };
    // Two page columns are 75 millimetres apart on a page 150 wide.
    const Extended second = 75 * vez01cm;
    // "record@left,top" for the records first to last in rows of columns
    // 110 pixels apart, from top in the page column at x.
    auto grid = [&](int first, int last, Extended top, int columns = 2, Extended x = 0) {
        Strings bands;
        for (int n = first; n <= last; ++n)
            bands.push_back(std::to_string(n) + "@" + Number(x + (n - first) % columns * 110) + ","
                            + Number(top + (n - first) / columns * 40));
        return bands;
    };
    auto join = [](std::initializer_list<Strings> parts) {
        Strings all;
        for (const Strings& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::string pageFooter = "PageFooter@0," + Number(kPageHeight - 20);
    auto columnFooter = [&](Extended x, Extended top) { return "ColumnFooter@" + Number(x) + "," + Number(top); };
    const std::vector<TCase> cases {
        // Seven rows end at 280; the footer of 40 does not fit below them
        // and takes the last row along.
        { "a footer kept with the last row", 14, 0, false, true, 2, 1, false,
          { { join({ grid(1, 12, 0), { pageFooter } }), "12", "78", {}, {} },
            { join({ grid(13, 14, 0), { "Footer@0,40", pageFooter } }), "2", "27", {}, {} } } },
        // Six rows end at 240 within the room of 262.36, the footer would
        // end at 280: the last row goes with it, the column ends at 200.
        { "a footer kept with the last row above a column footer", 12, 0, false, true, 2, 1, true,
          { { join({ grid(1, 10, 0), { columnFooter(0, 200), pageFooter } }), "10", "55", { "10" }, { "55" } },
            { join({ grid(11, 12, 0), { "Footer@0,40", columnFooter(0, 80), pageFooter } }), "2", "23", { "2" },
              { "23" } } } },
        // The second group begins at 220 below five rows of the first; its
        // second row would end at 320.
        { "a group kept together", 18, 10, true, false, 2, 1, false,
          { { join({ { "Group@0,0" }, grid(1, 10, 20), { pageFooter } }), "10", "55", {}, {} },
            { join({ { "Group@0,0" }, grid(11, 18, 20), { pageFooter } }), "8", "116", {}, {} } } },
        // The second group begins at 140; its third record would end at
        // 280. On the next page the group's sixth record ends at 260 and
        // the seventh starts the third page: the block moved once.
        { "a group kept together in one column", 15, 3, true, false, 1, 1, true,
          { { join({ { "Group@0,0" }, grid(1, 3, 20, 1), { columnFooter(0, 140), pageFooter } }), "3", "6", { "3" },
              { "6" } },
            { join({ { "Group@0,0" }, grid(4, 9, 20, 1), { columnFooter(0, 260), pageFooter } }), "6", "39", { "6" },
              { "39" } },
            { join({ grid(10, 15, 0, 1), { columnFooter(0, 240), pageFooter } }), "6", "75", { "6" }, { "75" } } } },
        // The second group begins at 180 in the first page column; its
        // second record would end at 280: the header and the first record
        // stay, the rest goes on in the second column, kept no longer, and
        // from the group's eighth record on the next page.
        { "a group kept together across page columns", 18, 4, true, false, 1, 2, true,
          { { join({ { "Group@0,0" }, grid(1, 4, 20, 1), { "Group@0,180" }, grid(5, 5, 200, 1),
                     { columnFooter(0, 240) }, grid(6, 11, 0, 1, second), { columnFooter(second, 240), pageFooter } }),
              "11", "66", { "5", "6" }, { "15", "51" } },
            { join({ grid(12, 17, 0, 1), { columnFooter(0, 240) }, grid(18, 18, 0, 1, second),
                     { columnFooter(second, 40), pageFooter } }),
              "7", "105", { "6", "1" }, { "87", "18" } } } },
        // The first group fills the first page column with six records
        // and goes on in the second; the second group begins there at 160
        // and its third record would end at 300: the group moves, and the
        // column it leaves ends at 160, whatever the first column holds.
        { "a group kept together in the last page column", 16, 10, true, false, 1, 2, true,
          { { join({ { "Group@0,0" }, grid(1, 6, 20, 1), { columnFooter(0, 260) }, grid(7, 10, 0, 1, second),
                     { columnFooter(second, 160), pageFooter } }),
              "10", "55", { "6", "4" }, { "21", "34" } },
            { join({ { "Group@0,0" }, grid(11, 16, 20, 1), { columnFooter(0, 260), pageFooter } }), "6", "81", { "6" },
              { "81" } } } },
        // Rows of two columns: the second group begins at 220 below five
        // rows; its first row would end at 280 and goes to the second page
        // column, the header staying, which six rows of the group fill; the
        // seventh row starts the next page, at its top.
        { "rows of a group kept together across page columns", 26, 10, true, false, 2, 2, true,
          { { join({ { "Group@0,0" }, grid(1, 10, 20), { "Group@0,220", columnFooter(0, 240) },
                     grid(11, 22, 0, 2, second), { columnFooter(second, 240), pageFooter } }),
              "22", "253", { "10", "12" }, { "55", "198" } },
            { join({ grid(23, 26, 0), { columnFooter(0, 80), pageFooter } }), "4", "98", { "4" }, { "98" } } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        if (c.PageColumns > 1) {
            Page->SetPaperWidth(150);
            Page->SetColumns(c.PageColumns);
        }
        std::vector<std::string> groups;
        for (int n = 1; n <= c.Records; ++n)
            groups.push_back(n <= c.Split ? "a" : "b");
        if (c.Split > 0) {
            auto* header = Band<TvezGroupHeader>("Group", 0, 20);
            header->SetCondition("DS.\"G\"");
            header->SetKeepTogether(c.KeepGroups);
        }
        auto* master = Band<TvezMasterData>("Master", 30, 40);
        master->SetColumns(c.BandColumns);
        master->SetColumnWidth(100);
        master->SetColumnGap(10);
        master->SetKeepFooter(c.KeepFooter);
        master->SetDataSet(Source("DS", c.Records, { { "G", groups } }));
        Memo(master, "N", u"[DS.\"N\"]");
        if (c.KeepFooter)
            Band<TvezFooter>("Footer", 80, 40);
        if (c.ColumnFooter) {
            auto* footer = Band<TvezColumnFooter>("ColumnFooter", 200, 20);
            Memo(footer, "ColumnCount", u"[COUNT(Master)]");
            Memo(footer, "ColumnSum", u"[SUM(<DS.\"N\">)]", 50);
        }
        auto* footer = Band<TvezPageFooter>("PageFooter", 300, 20);
        Memo(footer, "Count", u"[COUNT(Master)]");
        Memo(footer, "Sum", u"[SUM(<DS.\"N\">)]", 50);
        ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages->Pages.size(), c.Pages.size());
        for (size_t i = 0; i < c.Pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const int page = static_cast<int>(i);
            Strings placed;
            for (const TRecordedBand& band : Pages->Pages[i].Bands) {
                placed.push_back(Placement(band));
                // Everything lies on the page, and nothing but the footers
                // below the room they leave.
                EXPECT_GE(band.Top, 0) << placed.back();
                if (band.Name != "PageFooter" && band.Name != "ColumnFooter") {
                    EXPECT_LE(band.Top + band.Height, kPageHeight - 20 - (c.ColumnFooter ? 20 : 0) + 1e-6)
                        << placed.back();
                }
            }
            EXPECT_EQ(placed, c.Pages[i].Bands);
            EXPECT_EQ(Texts(page, "Count"), (Strings { c.Pages[i].Count }));
            EXPECT_EQ(Texts(page, "Sum"), (Strings { c.Pages[i].Sum }));
            EXPECT_EQ(Texts(page, "ColumnCount"), c.Pages[i].ColumnCounts);
            EXPECT_EQ(Texts(page, "ColumnSum"), c.Pages[i].ColumnSums);
        }
    }
}

TEST_F(EngineTest, AKeptBlockMovesWholeToTheNextPageWithItsOutlineEntries)
{
    auto* master = Band<TvezMasterData>("Master", 0, 40);
    master->SetDataSet(Source("DS", 2));
    master->SetKeepTogether(true);
    master->SetOutlineText("Line");
    auto* detail = Band<TvezDetailData>("Detail", 60, 40);
    detail->SetDataSet(Source("Details", 3));
    detail->SetOutlineText("Line");

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    // The first master (kept blocks never start on the first record of a
    // page) fills 160 pixels; the second block would need 320 > 302.36, so
    // it moves whole to the top of the next page.
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Detail@40", "Detail@80", "Detail@120" }));
    EXPECT_EQ(Layout(1), (Strings { "Master@0", "Detail@40", "Detail@80", "Detail@120" }));
    std::vector<std::string> outline;
    for (const auto& entry : Pages->Outline().Entries())
        outline.push_back(std::string(static_cast<size_t>(entry.Level), ' ') + entry.Text + " p"
                          + std::to_string(entry.Page) + " " + std::to_string(entry.Top));
    EXPECT_EQ(outline, (Strings { "1 p0 0", " 1 p0 40", " 2 p0 80", " 3 p0 120", "2 p1 0", " 1 p1 40", " 2 p1 80",
                                  " 3 p1 120" }));
}

TEST_F(EngineTest, AnEndlessPageIsAsHighAsItsContentAndFooters)
{
    Page->SetEndlessHeight(true);
    Page->SetTopMargin(10);
    auto* master = Band<TvezMasterData>("Master", 0, 40);
    master->SetDataSet(Source("DS", 20));
    Band<TvezPageFooter>("PageFooter", 100, 20);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 1u);
    EXPECT_EQ(Pages->Pages[0].Bands.size(), 21u);
    EXPECT_EQ(Layout(0).back(), "PageFooter@800");
    EXPECT_EQ(Number(Pages->Pages[0].Height), Number(10 * vez01cm + 820));
}

TEST_F(EngineTest, LayoutFaultsStopTheBuildWithOneLineEach)
{
    struct TCase {
        const char* Name;
        std::function<void(EngineTest&)> Make;
        bool Built;
        Strings Errors;
        Strings Layout;
    };
    const std::vector<TCase> cases {
        { "a header above no data band",
          [](EngineTest& t) {
              t.Band<TvezHeader>("Header", 0, 10);
              t.Band<TvezPageFooter>("PageFooter", 20, 10);
          },
          false, { "Не подключенный header/footer Header" }, {} },
        { "two bands at one top: the first takes part, the other is left alone",
          [](EngineTest& t) {
              t.Band<TvezMasterData>("First", 10, 10)->SetDataSet(t.Source("A", 1));
              t.Band<TvezMasterData>("Second", 10.001, 10)->SetDataSet(t.Source("B", 1));
          },
          true, {}, { "First@0" } },
        { "a group header without a data band",
          [](EngineTest& t) { t.Band<TvezGroupHeader>("Group", 0, 10); }, false,
          { "Нет дата-бэнда для группы Group" }, {} },
        { "a group footer without a header",
          [](EngineTest& t) { t.Band<TvezGroupFooter>("GroupFooter", 0, 10); }, false,
          { "Нет заголовка группы GroupFooter" }, {} },
        { "a detail band without its master",
          [](EngineTest& t) { t.Band<TvezDetailData>("Detail", 0, 10)->SetDataSet(t.Source("A", 1)); }, false,
          { "Неправильно расположен бэнд: Detail" }, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        c.Make(*this);
        EXPECT_EQ(Build(), c.Built);
        Strings errors;
        for (int i = 0; i < Report->GetErrors().Count(); ++i)
            errors.push_back(Report->GetErrors().Get(i));
        EXPECT_EQ(errors, c.Errors);
        if (c.Built)
            EXPECT_EQ(Layout(0), c.Layout);
        else
            EXPECT_EQ(Pages->Pages.size(), 0u);
    }
}

TEST_F(EngineTest, SubreportsSideBySideRunFromOneStartAndTheReportGoesOnBelowTheLonger)
{
    auto* master = Band<TvezMasterData>("Master", 0, 30);
    master->SetDataSet(Source("DS", 1));
    Band<TvezFooter>("Footer", 40, 10);
    auto subreport = [&](const std::string& name, Extended left, int records) {
        TvezReportPage* page = NewPage(name + "Page");
        auto* data = Band<TvezMasterData>(name + "Data", 0, 20, page);
        data->SetWidth(80);
        data->SetDataSet(Source(name + "DS", records));
        auto* box = new TvezSubreport(master);
        box->SetName(name);
        box->SetBounds(left, 5, 80, 20);
        box->SetPage(page);
    };
    subreport("Short", 0, 2);
    subreport("Long", 100, 4);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 1u);
    std::vector<std::string> placed;
    for (const TRecordedBand& band : Pages->Pages[0].Bands)
        placed.push_back(band.Name + "@" + Number(band.Left) + "," + Number(band.Top));
    EXPECT_EQ(placed, (Strings { "Master@0,0", "ShortData@0,5", "ShortData@0,25", "LongData@100,5", "LongData@100,25",
                                 "LongData@100,45", "LongData@100,65", "Footer@0,85" }));
}

TEST_F(EngineTest, ARowCountPrintsABandWithoutSourceThatManyTimes)
{
    auto* master = Band<TvezMasterData>("Master", 0, 10);
    master->SetRowCount(3);
    Memo(master, "N", u"[Line]");
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Master@10", "Master@20" }));
    EXPECT_EQ(Texts(0, "N"), (Strings { "1", "2", "3" }));
}

TEST_F(EngineTest, ACancelArrivingBetweenRecordsIsSeenOnceTheMessagesAreDue)
{
    // The cancel comes as a message while record 10 prints; every record
    // takes the time given. All records fit on one page, so only the data
    // bands can see the cancel before the build ends.
    const struct {
        int64_t RecordMs;
        int Printed;
    } cases[] = {
        { 0, 100 }, // no time passes: the messages are never due again
        { 1, 20 },  // due 20 ms after the run began, at record 20
        { 25, 10 }, // every record makes them due: seen at once
    };
    auto* master = Band<TvezMasterData>("Master", 0, 2);
    master->SetDataSet(Source("DS", 100));
    for (const auto& c : cases) {
        TFakeMonotonicClock clock;
        Report->SetTerminated(false);
        int printed = 0;
        Report->OnBeforePrint = [&](TvezReportComponent* component) {
            if (component != master)
                return;
            ++printed;
            clock.AdvanceMicroseconds(c.RecordMs * 1000);
            if (printed == 10)
                PostDeferred([this] { Report->SetTerminated(true); });
        };
        Build();
        ProcessMessages();
        EXPECT_EQ(printed, c.Printed) << c.RecordMs << " ms a record";
    }
}

TEST_F(EngineTest, ADataBandBeyondTheLastColumnStartsANewPageWithTheHeadersRepeated)
{
    Page->SetColumns(2);
    Band<TvezColumnHeader>("ColumnHeader", 0, 10);
    auto* header = Band<TvezHeader>("Header", 20, 10);
    header->SetReprintOnNewPage(true);
    auto* master = Band<TvezMasterData>("Master", 40, 100);
    master->SetDataSet(Source("DS", 7));

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    // Each column takes the column header, the repeated header and two
    // records (20 + 200 of 302.36); the fifth record opens the second page.
    const std::string second = Number(50 * vez01cm);
    std::vector<std::string> placed;
    for (const TRecordedBand& band : Pages->Pages.at(0).Bands)
        placed.push_back(band.Name + "@" + Number(band.Left) + "," + Number(band.Top));
    EXPECT_EQ(placed, (Strings { "ColumnHeader@0,0", "Header@0,10", "Master@0,20", "Master@0,120",
                                 "ColumnHeader@" + second + ",0", "Header@" + second + ",10",
                                 "Master@" + second + ",20", "Master@" + second + ",120" }));
    ASSERT_EQ(Pages->Pages.size(), 2u);
    EXPECT_EQ(Layout(1), (Strings { "ColumnHeader@0", "Header@10", "Master@20", "Master@120", "ColumnHeader@0",
                                    "Header@10", "Master@20" }));
}

TEST_F(EngineTest, APageFooterAfterTheFirstPageCountsTheRecordsOfTheFirstPageToo)
{
    auto* master = Band<TvezMasterData>("Master", 0, 100);
    master->SetDataSet(Source("DS", 4));
    auto* footer = Band<TvezPageFooter>("PageFooter", 200, 20);
    footer->SetPrintOnFirstPage(false);
    Memo(footer, "Count", u"[COUNT(Master)]");

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Master@100" }));
    EXPECT_EQ(Texts(1, "Count"), (Strings { "4" }));
}

// Layouts that would start page after page without end: each build ends,
// with its output.
TEST_F(EngineTest, HeadersTallerThanThePageAreOutputClippedInsteadOfBreakingForEver)
{
    struct TCase {
        const char* Name;
        bool PageHeader;
        std::vector<Strings> Layouts;
    };
    const std::vector<TCase> cases {
        { "a page header", true, { { "Tall@0", "Master@400" }, { "Tall@0", "Master@400" } } },
        { "a header repeated on every page", false, { { "Tall@0" }, { "Tall@0", "Master@400" }, { "Tall@0", "Master@400" } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        if (c.PageHeader)
            Band<TvezPageHeader>("Tall", 0, 400);
        else
            Band<TvezHeader>("Tall", 0, 400)->SetReprintOnNewPage(true);
        Band<TvezMasterData>("Master", 500, 40)->SetDataSet(Source("DS", 2));
        ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages->Pages.size(), c.Layouts.size());
        for (size_t i = 0; i < c.Layouts.size(); ++i)
            EXPECT_EQ(Layout(static_cast<int>(i)), c.Layouts[i]) << "page " << i;
    }
}

TEST_F(EngineTest, ASplitBandGoesOnInPiecesAndAPieceThatFitsNowhereIsForcedIn)
{
    struct TCase {
        const char* Name;
        // Content of the one object, its row height, and whether it
        // stretches at all.
        Extended Content;
        Extended Row;
        bool Stretches;
        Extended PageFooter;
        int Records;
        std::vector<Strings> Layouts;
    };
    const std::string footer = "PageFooter@" + Number(kPageHeight - 310);
    const std::vector<TCase> cases {
        { "a text three pages long", 700, 10, true, 0, 1,
          { { "Master@0+" + Number(kPageHeight) }, { "Master@0+" + Number(kPageHeight) }, { "Master@0+100" } } },
        { "a line taller than the page", 500, 400, true, 0, 1, { { "Master@0+500" } } },
        { "an object taller than the page", 500, 10, false, 0, 1, { { "Master@0+500" } } },
        { "footers filling the page", 10, 10, true, 310, 2, { { "Master@0+10", "Master@10+10", footer + "+310" } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        auto* master = Band<TvezMasterData>("Master", 0, 10);
        master->SetAllowSplit(true);
        master->SetStretched(true);
        master->SetDataSet(Source("DS", c.Records));
        if (c.Stretches) {
            auto* view = new TTallView(master);
            view->SetName("Text");
            view->SetBounds(0, 0, 100, 10);
            view->SetStretchMode(TvezStretchMode::smActualHeight);
            view->Content = c.Content;
            view->RowHeight = c.Row;
        } else {
            auto* shape = new TvezShapeView(master);
            shape->SetName("Shape");
            shape->SetBounds(0, 0, 100, c.Content);
        }
        if (c.PageFooter > 0)
            Band<TvezPageFooter>("PageFooter", 100, c.PageFooter);
        ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages->Pages.size(), c.Layouts.size());
        for (size_t i = 0; i < c.Layouts.size(); ++i) {
            Strings placed;
            for (const TRecordedBand& band : Pages->Pages[i].Bands)
                placed.push_back(band.Name + "@" + Number(band.Top) + "+" + Number(band.Height));
            EXPECT_EQ(placed, c.Layouts[i]) << "page " << i;
        }
        if (c.Stretches) {
            EXPECT_EQ(Number(master->FindObject("Text")->GetHeight()), "10") << "the template keeps its object";
        }
    }
}

TEST_F(EngineTest, ASplitBandsObjectsGoOnBelowACutTextAndOneAlignedToTheBottomEndsTheLastPiece)
{
    auto* master = Band<TvezMasterData>("Master", 0, 400);
    master->SetAllowSplit(true);
    master->SetStretched(true);
    master->SetDataSet(Source("DS", 1));
    auto* text = new TTallView(master);
    text->SetName("Text");
    text->SetBounds(0, 0, 100, 10);
    text->SetStretchMode(TvezStretchMode::smActualHeight);
    text->Content = 500;
    auto shape = [&](const std::string& name, Extended left, Extended top, Extended width, Extended height) {
        auto* view = new TvezShapeView(master);
        view->SetName(name);
        view->SetBounds(left, top, width, height);
        return view;
    };
    // Below the text: moves down by what each cut of the text leaves empty.
    shape("Below", 0, 20, 100, 20);
    // Beside the text, across the first page's end: goes on below it.
    shape("Beside", 150, 250, 50, 100);
    // Aligned to the band's bottom: goes to the last piece's bottom.
    shape("Bottom", 220, 0, 30, 10)->SetAlign(TvezAlign::baBottom);
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    std::vector<Strings> pieces;
    for (const TRecordedPage& page : Pages->Pages)
        for (const TRecordedBand& band : page.Bands) {
            Strings piece { band.Name + "@" + Number(band.Top) + "+" + Number(band.Height) };
            for (const TRecordedObject& object : band.Objects)
                piece.push_back(object.Name + "@" + Number(object.Top) + "+" + Number(object.Height));
            pieces.push_back(piece);
        }
    // The text takes its thirty whole rows on the first page; the 2.36
    // they leave empty move the object below it on, and the one beside it
    // goes on to the next page whole.
    EXPECT_EQ(pieces, (std::vector<Strings> {
                          { "Master@0+302.36", "Text@0+302.36" },
                          { "Master@0+230", "Text@0+200", "Below@210+20", "Beside@0+100", "Bottom@220+10" },
                      }));
    EXPECT_EQ(Number(text->GetHeight()), "10") << "the template keeps its objects";
    Strings names;
    for (TvezComponent* object : master->GetObjects())
        names.push_back(object->GetName());
    EXPECT_EQ(names, (Strings { "Text", "Below", "Beside", "Bottom" })) << "in their order";
}

TEST_F(EngineTest, ABandThatDoesNotFitWhereFootersFillThePageGoesOnePerPage)
{
    Band<TvezMasterData>("Master", 0, 10)->SetDataSet(Source("DS", 2));
    Band<TvezPageFooter>("PageFooter", 100, 310);
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    EXPECT_EQ(Pages->Names(0), (Strings { "Master", "PageFooter" }));
    EXPECT_EQ(Pages->Names(1), (Strings { "Master", "PageFooter" }));
}

TEST_F(EngineTest, ColumnsWithoutAPositionOfTheirOwnAreEvenlySpaced)
{
    Page->SetColumns(3);
    TStringList positions;
    positions.Add("0");
    Page->SetColumnPositions(positions);
    Band<TvezMasterData>("Master", 0, 100)->SetDataSet(Source("DS", 7));
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 1u);
    Strings lefts;
    for (const TRecordedBand& band : Pages->Pages[0].Bands)
        lefts.push_back(Number(band.Left));
    const std::string second = Number(Page->GetColumnWidth() * vez01cm);
    const std::string third = Number(2 * Page->GetColumnWidth() * vez01cm);
    EXPECT_EQ(lefts, (Strings { "0", "0", "0", second, second, second, third }));
}

TEST_F(EngineTest, ARecordKeptWithItsFooterCountsOnThePageItMovesTo)
{
    auto* master = Band<TvezMasterData>("Master", 0, 100);
    master->SetKeepFooter(true);
    master->SetDataSet(Source("DS", 2));
    Band<TvezFooter>("Footer", 120, 100);
    auto* pageFooter = Band<TvezPageFooter>("PageFooter", 300, 20);
    Memo(pageFooter, "Count", u"[COUNT(Master)]");

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    // The footer does not fit below the second record, which moves with
    // it: each page counts the one record it shows.
    const std::string bottom = "PageFooter@" + Number(kPageHeight - 20);
    EXPECT_EQ(Layout(0), (Strings { "Master@0", bottom }));
    EXPECT_EQ(Layout(1), (Strings { "Master@0", "Footer@100", bottom }));
    EXPECT_EQ(Texts(0, "Count"), (Strings { "1" }));
    EXPECT_EQ(Texts(1, "Count"), (Strings { "1" }));
}

// The block kept with the footer holds the last record with its details;
// the page footer counts every row of it on the page it moves to, whatever
// band the rows come from.
TEST_F(EngineTest, DetailsKeptWithTheirMastersFooterCountOnThePageTheyMoveTo)
{
    auto* master = Band<TvezMasterData>("Master", 0, 50);
    master->SetKeepFooter(true);
    master->SetDataSet(Source("DS", 2));
    // The footer follows the master in the design, so it is the master's.
    Memo(Band<TvezFooter>("Footer", 55, 100), "Total", u"[SUM(<DS.\"N\">)]");
    auto* detail = Band<TvezDetailData>("Detail", 160, 20);
    detail->SetDataSet(Source("Details", 3));
    auto* pageFooter = Band<TvezPageFooter>("PageFooter", 300, 20);
    Memo(pageFooter, "Masters", u"[COUNT(Master)]");
    Memo(pageFooter, "Details", u"[COUNT(Detail)]", 50);
    Memo(pageFooter, "Sum", u"[SUM(<Details.\"N\">, Detail)]", 100);
    Memo(pageFooter, "First", u"[MIN(<DS.\"N\">)]", 150);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    // The footer would end at 320, below the room of 282.36: the second
    // record and its details go with it.
    const std::string bottom = "PageFooter@" + Number(kPageHeight - 20);
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Detail@50", "Detail@70", "Detail@90", bottom }));
    EXPECT_EQ(Layout(1), (Strings { "Master@0", "Detail@50", "Detail@70", "Detail@90", "Footer@110", bottom }));
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Texts(page, "Masters"), (Strings { "1" }));
        EXPECT_EQ(Texts(page, "Details"), (Strings { "3" }));
        EXPECT_EQ(Texts(page, "Sum"), (Strings { "6" }));
        EXPECT_EQ(Texts(page, "First"), (Strings { std::to_string(page + 1) }));
    }
    EXPECT_EQ(Texts(1, "Total"), (Strings { "3" })) << "the footer's own total is not touched";
}

TEST_F(EngineTest, ASubreportShowingThePageItIsOnIsRunOnceWithOneErrorLine)
{
    auto* master = Band<TvezMasterData>("Master", 0, 30);
    master->SetDataSet(Source("DS", 1));
    TvezReportPage* inner = NewPage("Inner");
    auto* data = Band<TvezMasterData>("InnerData", 0, 20, inner);
    data->SetDataSet(Source("InnerDS", 2));
    auto* outer = new TvezSubreport(master);
    outer->SetName("Outer");
    outer->SetBounds(0, 0, 80, 20);
    outer->SetPage(inner);
    auto* again = new TvezSubreport(data);
    again->SetName("Again");
    again->SetBounds(0, 0, 80, 20);
    again->SetPage(inner);

    EXPECT_FALSE(Build());
    ASSERT_EQ(Report->GetErrors().Count(), 1);
    EXPECT_NE(Report->GetErrors().Get(0).find("Again"), std::string::npos) << Report->GetErrors().Get(0);
    EXPECT_EQ(Report->GetErrors().Get(0), "Подотчет Again показывает страницу, которая уже печатается (Inner)");
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "InnerData@0", "InnerData@20" }));
}

// Rows of a horizontal band crossed by a vertical band of six columns, 80
// pixels each, on pages 377.95 pixels wide: four columns fit a page, the
// other two go on the page to its right at the same heights.
TEST_F(EngineTest, VerticalColumnsCrossingRowsGoOnToThePageToTheRight)
{
    auto* rows = Band<TvezMasterData>("Rows", 0, 20);
    rows->SetWidth(kPageWidth);
    rows->SetDataSet(Source("DS", 2));
    Memo(rows, "Name", u"[Line]");
    Memo(rows, "Cell", u"[Line]", 100);
    auto* columns = Band<TvezMasterData>("Columns", 0, 20);
    columns->SetVertical(true);
    columns->SetBounds(100, 0, 80, 200);
    columns->SetRowCount(6);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    auto cells = [&](int page) {
        Strings result;
        for (const TRecordedBand& band : Pages->Pages.at(static_cast<size_t>(page)).Bands) {
            std::string row = band.Name + "@" + Number(band.Top) + ":";
            for (const TRecordedObject& o : band.Objects)
                row += " " + o.Name + "@" + Number(o.Left) + "=" + o.Text.substr(0, o.Text.find('\r'));
            result.push_back(row);
        }
        return result;
    };
    EXPECT_EQ(cells(0), (Strings { "Rows@0: Name@0=1 Cell@0=1 Cell@80=2 Cell@160=3 Cell@240=4",
                                   "Rows@20: Name@0=2 Cell@0=1 Cell@80=2 Cell@160=3 Cell@240=4" }));
    EXPECT_EQ(cells(1), (Strings { "Rows@0: Cell@0=5 Cell@80=6", "Rows@20: Cell@0=5 Cell@80=6" }));
    ASSERT_EQ(rows->GetObjects().size(), 2u) << "the moved object is back in its band";
    EXPECT_EQ(rows->GetObjects()[1]->GetName(), "Cell");
    EXPECT_EQ(Number(rows->GetObjects()[1]->GetLeft()), "100");
}

// The pages to the right of a page are ended with it: each gets its page
// header and footer once, the footer below the last row, counting the rows
// it shares with the page (a row that does not fit counts on the page it
// moves to), and numbered as the page it is.
TEST_F(EngineTest, RowsCrossingToThePageToTheRightLeaveItsFooterToTheEndOfThePage)
{
    Band<TvezPageHeader>("PageHeader", 0, 20);
    auto* rows = Band<TvezMasterData>("Rows", 40, 20);
    rows->SetWidth(kPageWidth);
    rows->SetDataSet(Source("DS", 16));
    Memo(rows, "Cell", u"[Line]", 100);
    auto* columns = Band<TvezMasterData>("Columns", 0, 20);
    columns->SetVertical(true);
    columns->SetBounds(100, 0, 80, 200);
    columns->SetRowCount(6);
    auto* footer = Band<TvezPageFooter>("PageFooter", 400, 20);
    Memo(footer, "Count", u"[COUNT(Rows)]");
    Memo(footer, "Number", u"[Page#]", 50);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    // 13 rows of 20 fit between header and footer (280 <= 282.36); rows 14
    // to 16 start the next page and the one to its right.
    ASSERT_EQ(Pages->Pages.size(), 4u);
    const std::string bottom = "PageFooter@" + Number(kPageHeight - 20);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const int count = page < 2 ? 13 : 3;
        Strings expected { "PageHeader@0" };
        for (int row = 0; row < count; ++row)
            expected.push_back("Rows@" + std::to_string(20 + row * 20));
        expected.push_back(bottom);
        EXPECT_EQ(Layout(page), expected);
        EXPECT_EQ(Texts(page, "Count"), (Strings { std::to_string(count) }));
        EXPECT_EQ(Texts(page, "Number"), (Strings { std::to_string(page + 1) }));
    }
}

TEST_F(EngineTest, VerticalHeadersWiderThanThePageAreShownAgainWithoutAnotherBreak)
{
    auto* rows = Band<TvezMasterData>("Rows", 0, 20);
    rows->SetWidth(kPageWidth);
    rows->SetDataSet(Source("DS", 1));
    Memo(rows, "Cell", u"[Line]", 600);
    auto* columns = Band<TvezMasterData>("Columns", 0, 20);
    columns->SetVertical(true);
    columns->SetBounds(600, 0, 80, 200);
    columns->SetRowCount(3);
    auto* header = Band<TvezHeader>("Wide", 0, 20);
    header->SetVertical(true);
    header->SetBounds(20, 0, 500, 200);
    header->SetReprintOnNewPage(true);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    // The header fills a page by itself: each column starts a page of its
    // own, right of the header shown again there.
    ASSERT_EQ(Pages->Pages.size(), 3u);
    for (size_t page = 0; page < 3; ++page) {
        ASSERT_EQ(Pages->Pages[page].Bands.at(0).Objects.size(), 1u);
        EXPECT_EQ(Number(Pages->Pages[page].Bands[0].Objects[0].Left), "500");
    }
}

TEST_F(EngineTest, SubreportsPrintedOnTheirBandGrowItByWhatTheyOutput)
{
    auto* master = Band<TvezMasterData>("Master", 0, 30);
    master->SetStretched(true);
    master->SetDataSet(Source("DS", 1));
    Band<TvezFooter>("Footer", 40, 10);
    TvezReportPage* page = NewPage("Inner");
    auto* data = Band<TvezMasterData>("InnerData", 0, 20, page);
    data->SetWidth(80);
    data->SetRowCount(3);
    Memo(data, "Line", u"[Line]");
    auto* box = new TvezSubreport(master);
    box->SetName("Box");
    box->SetBounds(10, 5, 80, 20);
    box->SetPrintOnParent(true);
    box->SetPage(page);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    // The three rows of the subreport become objects of the band, below
    // one another from the box's place; the band ends below the last.
    ASSERT_EQ(Layout(0), (Strings { "Master@0", "Footer@65" }));
    Strings objects;
    for (const TRecordedObject& o : Pages->Pages[0].Bands[0].Objects)
        if (o.Name == "Line")
            objects.push_back(Number(o.Left) + "," + Number(o.Top) + "=" + o.Text.substr(0, o.Text.find('\r')));
    EXPECT_EQ(objects, (Strings { "10,5=1", "10,25=2", "10,45=3" }));
    EXPECT_EQ(master->GetObjects().size(), 1u) << "the copies go with the build";
}

TEST_F(EngineTest, APageHeaderBeforeTheTitleStartsTheFirstPageAndTheTitleNeverRepeats)
{
    Page->SetTitleBeforeHeader(false);
    Band<TvezReportTitle>("Title", 0, 30);
    Band<TvezPageHeader>("PageHeader", 40, 20);
    Band<TvezMasterData>("Master", 80, 100)->SetDataSet(Source("DS", 4));
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 2u);
    EXPECT_EQ(Layout(0), (Strings { "PageHeader@0", "Title@20", "Master@50", "Master@150" }));
    EXPECT_EQ(Layout(1), (Strings { "PageHeader@0", "Master@20", "Master@120" }));
}

TEST_F(EngineTest, ABandStartingNewPagesBreaksBeforeEveryRecordButTheFirst)
{
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetStartNewPage(true);
    master->SetDataSet(Source("DS", 3));
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages->Pages.size(), 3u);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(Layout(page), (Strings { "Master@0" }));
}

TEST_F(EngineTest, AMasterRecordWithoutDetailsIsLeftOutUnlessItAsksToBePrinted)
{
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetDataSet(Source("DS", 2));
    auto* detail = Band<TvezDetailData>("Detail", 30, 10);
    detail->SetDataSet(Source("Details", 0));
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_TRUE(Pages->Pages.empty() || Pages->Pages[0].Bands.empty());

    master->SetPrintIfDetailEmpty(true);
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Master@20" }));
}

TEST_F(EngineTest, ACharacterPrinterTextFramedBelowTakesTheRowUnderIt)
{
    auto* master = Band<TvezMasterData>("Master", 0, 17);
    master->SetStretched(true);
    master->SetRowCount(1);
    auto* text = new TvezDMPMemoView(master);
    text->SetName("Text");
    text->SetBounds(0, 0, 96, 17);
    text->GetFrame().SetTyp(ftBottom);
    Band<TvezFooter>("Footer", 30, 17);
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Layout(0), (Strings { "Master@0", "Footer@34" }));
}

TEST_F(EngineTest, AScriptAnsweringTheDialogsWithFalseBuildsNothing)
{
    TStringList script;
    for (const char* line : { "procedure Dialogs(var Go: Boolean);", "begin", "  Go := False;", "end;", "",
                              "begin", "end." })
        script.Add(line);
    Report->SetScriptText(script);
    Report->OnRunDialogs = "Dialogs";
    Band<TvezMasterData>("Master", 0, 20)->SetRowCount(2);
    EXPECT_FALSE(Build());
    EXPECT_EQ(Report->GetErrors().Count(), 0) << Report->GetErrors().GetText();
    EXPECT_TRUE(Pages->Pages.empty());
    EXPECT_FALSE(Report->GetEngine().GetRunning());
}

// A group that drills down shows only its header until the preview user
// opens it; a group opened shows its records and footer.
TEST_F(EngineTest, AGroupThatDrillsDownShowsItsRecordsOnlyWhenOpened)
{
    auto* header = Band<TvezGroupHeader>("Group", 0, 10);
    header->SetCondition("DS.\"G\"");
    header->SetDrillDown(true);
    auto* master = Band<TvezMasterData>("Master", 20, 20);
    master->SetDataSet(Source("DS", 3, { { "G", { "a", "a", "b" } } }));
    Band<TvezGroupFooter>("GroupFooter", 50, 10);

    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Layout(0), (Strings { "Group@0", "Group@10" }));

    Report->GetDrillState().Add("Group.2");
    ASSERT_TRUE(Build()) << Report->GetErrors().GetText();
    EXPECT_EQ(Layout(0), (Strings { "Group@0", "Group@10", "Master@20", "GroupFooter@40" }));
}



}
