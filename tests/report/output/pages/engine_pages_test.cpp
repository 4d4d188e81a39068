// Small reports built by the band engine into real prepared pages, the
// page elements compared with what the engine output and the pages read
// back as object trees, before and after a prepared-report file.
#include "platform/core/stream.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_shape.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "report/script/system/sys_functions.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/object_snapshot.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class EnginePagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        vsRegisterSysFunctions();
        Report = std::make_unique<TvezReport>(nullptr);
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report->GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Page = new TvezReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetPaperWidth(100);
        Page->SetPaperHeight(80);
        Page->SetLeftMargin(0);
        Page->SetRightMargin(0);
        Page->SetTopMargin(0);
        Page->SetBottomMargin(0);
    }
    void TearDown() override
    {
        Report.reset();
        Sources.clear();
    }

    template<typename T>
    T* Band(const std::string& name, Extended top, Extended height)
    {
        auto* band = new T(Page);
        band->SetName(name);
        band->SetBounds(0, top, 300, height);
        return band;
    }
    TvezMemoView* Memo(TvezComponent* parent, const std::string& name, const std::string& text, Extended height = 18)
    {
        auto* memo = new TvezMemoView(parent);
        memo->SetName(name);
        memo->SetBounds(0, 0, 50, height);
        SetMemo(memo, text);
        return memo;
    }
    // count records; field "N" is the record number from 1, field "G"
    // takes its values from groups.
    TvezUserDataSet* Source(const std::string& name, int count, std::vector<std::string> groups = {})
    {
        auto source = std::make_unique<TvezUserDataSet>(nullptr);
        TvezUserDataSet* ds = source.get();
        ds->SetName(name);
        ds->SetUserName(name);
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(count);
        ds->GetFields().Add("G");
        ds->GetFields().Add("N");
        ds->OnGetValue = [ds, groups](const std::string& field, TVariant& value) {
            if (field == "N")
                value = int32_t { ds->GetRecNo() + 1 };
            else if (field == "G" && ds->GetRecNo() < static_cast<int>(groups.size()))
                value = groups[static_cast<size_t>(ds->GetRecNo())];
        };
        Report->GetDataSets().Add(ds);
        Sources.push_back(std::move(source));
        return ds;
    }
    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report->GetPreviewPages()); }
    TvezXMLItem* PageElement(int index) { return Pages().RootChild("previewpages")->GetItems(index); }
    // "element name:text" of a page element's children.
    std::vector<std::string> Children(TvezXMLItem* element)
    {
        std::vector<std::string> names;
        for (int i = 0; i < element->GetCount(); ++i)
            names.push_back(element->GetItems(i)->GetName());
        return names;
    }
    std::vector<std::string> TextsOn(int page, const std::string& object) { return TextsOn(Pages(), page, object); }
    static std::vector<std::string> TextsOn(TvezPreviewPages& pages, int page, const std::string& object)
    {
        std::vector<std::string> texts;
        auto built = pages.GetPage(page);
        for (TvezComponent* o : built->GetAllObjects())
            if (o->GetName() == object)
                texts.push_back(MemoText(o));
        return texts;
    }

    TStartedEngine Engine;
    std::unique_ptr<TvezReport> Report;
    std::vector<std::unique_ptr<TvezUserDataSet>> Sources;
    TvezReportPage* Page {};
};

using Strings = std::vector<std::string>;

TEST_F(EnginePagesTest, OnePageHoldsItsBandsAndTextsAsShortNames)
{
    Memo(Band<TvezReportTitle>("Title", 0, 20), "TitleText", "Events");
    auto* master = Band<TvezMasterData>("Master", 30, 20);
    master->SetDataSet(Source("Src", 3));
    Memo(master, "Line", "[Line]");
    Memo(Band<TvezPageFooter>("Footer", 250, 20), "Number", "[Page#] of [TotalPages#]");
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    ASSERT_EQ(Pages().GetCount(), 1);
    TvezXMLItem* page = PageElement(0);
    EXPECT_EQ(page->GetName(), "page0");
    EXPECT_EQ(Children(page), (Strings { "b1", "b2", "b2", "b2", "b3" }));
    EXPECT_EQ(page->GetItems(1)->GetItems(0)->GetName(), "m2");
    EXPECT_EQ(page->GetItems(3)->GetItems(0)->GetProp("u", TvezXMLCodePage::Utf8), "3");
    EXPECT_EQ(TextsOn(0, "Line"), (Strings { "1", "2", "3" }));
    EXPECT_EQ(TextsOn(0, "TitleText"), (Strings { "Events" }));
    EXPECT_EQ(Pages().GetDictionary().GetSourceName("b2"), "Page0.Master");
    EXPECT_EQ(Pages().GetDictionary().GetSourceName("m3"), "Page0.Number");
}

TEST_F(EnginePagesTest, ADoublePassReportKeepsItsNumbersAndReadsBackTheSame)
{
    Report->GetEngineOptionsObject().SetDoublePass(true);
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetDataSet(Source("Src", 40));
    Memo(master, "Line", "[Line]");
    Memo(Band<TvezPageFooter>("Footer", 250, 20), "Number", "[Page#] of [TotalPages#]");
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    const int count = Pages().GetCount();
    ASSERT_GT(count, 2);
    TvezXMLItem* numbers = Pages().RootChild("logicalpagenumbers");
    ASSERT_EQ(numbers->GetCount(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(numbers->GetItems(i)->GetProp("n", TvezXMLCodePage::Cp1251), std::to_string(i + 1));
        EXPECT_EQ(numbers->GetItems(i)->GetProp("t", TvezXMLCodePage::Cp1251), std::to_string(count));
    }
    // The total stays a macro in the stored text, worked out when the page
    // is drawn.
    EXPECT_EQ(TextsOn(count - 1, "Number"), (Strings { std::to_string(count) + " of [TotalPages#]" }));
    for (int i = 2; i < count; ++i)
        EXPECT_TRUE(PageElement(i)->GetUnloadable());

    std::vector<std::string> before;
    for (int i = 0; i < count; ++i)
        before.push_back(PageText(Pages().GetPage(i).get()));
    TMemoryStream stream;
    Pages().SaveToStream(stream);
    stream.SetPosition(0);
    TvezReport other(nullptr);
    auto& loaded = dynamic_cast<TvezPreviewPages&>(*other.GetPreviewPages());
    loaded.LoadFromStream(stream, true);
    ASSERT_EQ(loaded.GetCount(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(PageText(loaded.GetPage(i).get()), before[static_cast<size_t>(i)]) << "page " << i;
}

// "Name@left,top" of each band of a built page.
std::vector<std::string> Placed(TvezReportPage* page)
{
    std::vector<std::string> placed;
    for (TvezComponent* band : page->GetObjects())
        placed.push_back(band->GetName() + "@" + std::to_string(static_cast<int>(std::lround(band->GetLeft()))) + ","
            + std::to_string(static_cast<int>(std::lround(band->GetTop()))));
    return placed;
}

TEST_F(EnginePagesTest, GroupsComeBackAsTheEngineLaidThemOut)
{
    auto* header = Band<TvezGroupHeader>("GroupHeader", 0, 10);
    header->SetCondition("DS.\"G\"");
    Memo(header, "Group", "[Line]", 10);
    auto* master = Band<TvezMasterData>("Master", 20, 20);
    master->SetDataSet(Source("DS", 3, { "a", "a", "b" }));
    Memo(master, "Line", "[Line]/[Line#]");
    Band<TvezGroupFooter>("GroupFooter", 50, 10);
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    EXPECT_EQ(Placed(Pages().GetPage(0).get()), (Strings { "GroupHeader@0,0", "Master@0,10", "Master@0,30",
                                                    "GroupFooter@0,50", "GroupHeader@0,60", "Master@0,70",
                                                    "GroupFooter@0,90" }));
    EXPECT_EQ(TextsOn(0, "Line"), (Strings { "1/1", "2/2", "1/3" }));
    EXPECT_EQ(TextsOn(0, "Group"), (Strings { "1", "2" }));
}

TEST_F(EnginePagesTest, ColumnsComeBackWhereTheEnginePutThem)
{
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetColumns(3);
    master->SetColumnWidth(60);
    master->SetColumnGap(5);
    master->SetDataSet(Source("DS", 5));
    Memo(master, "N", "[Line]");
    Band<TvezFooter>("Footer", 40, 10);
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    EXPECT_EQ(Placed(Pages().GetPage(0).get()), (Strings { "Master@0,0", "Master@65,0", "Master@130,0",
                                                    "Master@0,20", "Master@65,20", "Footer@0,40" }));
    EXPECT_EQ(TextsOn(0, "N"), (Strings { "1", "2", "3", "4", "5" }));
}

// Records of 40 pixels on pages 302.36 pixels high, built into the real
// prepared pages: in memory, in the file cache (which takes the third page
// once two pages have passed its megabyte), and read back from a file.
// Each page holds its own records where the engine put them, and its page
// and column footers count and add up just those.
// - A data band in two columns: seven rows (14 records) end at 280, within
//   the 282.36 that a page footer of 20 leaves as within the whole page;
//   the eighth row would end at 320 and starts the next page, whether the
//   records keep together or not. Sixty records fill four pages and four
//   on a fifth.
// - Groups of four records kept together, a column and a page footer of 20
//   leaving 262.36: a group ends at 180, the next one's header and first
//   record at 240, its second record would end at 280, so each group moves
//   with its first record to the next page, one group a page.
// - Groups of ten records in two columns kept together, on pages of two
//   page columns: the first column holds a group's five rows (to 220) and
//   the next group's header, whose first row goes on in the second column
//   (a page column does not take a kept block along); there five rows end
//   at 200, the third group's header and first row at 260, and its second
//   row would end at 300: the group moves to the next page, and the column
//   it leaves ends at 200. Twenty records a page.
TEST_F(EnginePagesTest, RowsOfColumnsMovedToTheNextPageComeBackWithTheirTotals)
{
    struct TPage {
        Strings Bands;
        // The page footer's COUNT and SUM, then each column footer's.
        Strings Counts;
        Strings Sums;
        Strings ColumnCounts;
        Strings ColumnSums;
    };
    struct TCase {
        std::string Name;
        int Records;
        // Groups of that many records, kept together; 0 for none.
        int GroupSize;
        bool KeepRecords;
        int BandColumns;
        int PageColumns;
        bool PageFooter;
        bool ColumnFooter;
        std::vector<TPage> Pages;
    };
    auto sum = [](int first, int last) { return std::to_string((first + last) * (last - first + 1) / 2); };
    // "record@left,top" for the records first to last in rows of columns
    // 110 pixels apart, from top in the page column at x.
    auto grid = [](int first, int last, int top, int columns, int x = 0) {
        Strings placed;
        for (int n = first; n <= last; ++n)
            placed.push_back(std::to_string(n) + "@" + std::to_string(x + (n - first) % columns * 110) + ","
                             + std::to_string(top + (n - first) / columns * 40));
        return placed;
    };
    auto join = [](std::initializer_list<Strings> parts) {
        Strings all;
        for (const Strings& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::string pageFooter = "PageFooter@0,282";
    std::vector<TCase> cases;
    const std::vector<std::pair<int, int>> records { { 1, 14 }, { 15, 28 }, { 29, 42 }, { 43, 56 }, { 57, 60 } };
    const Strings counts { "14", "14", "14", "14", "4" };
    const Strings sums { "105", "301", "497", "693", "234" };
    for (const bool withFooter : { true, false })
        for (const bool keep : { false, true }) {
            TCase c { std::string(withFooter ? "page footer" : "no page footer") + (keep ? ", kept together" : ""),
                      60, 0, keep, 2, 1, withFooter, false, {} };
            for (size_t i = 0; i < records.size(); ++i) {
                TPage page { grid(records[i].first, records[i].second, 0, 2), {}, {}, {}, {} };
                if (withFooter) {
                    page.Bands.push_back(pageFooter);
                    page.Counts = { counts[i] };
                    page.Sums = { sums[i] };
                }
                c.Pages.push_back(page);
            }
            cases.push_back(c);
        }
    {
        TCase c { "groups kept together in one column", 60, 4, false, 1, 1, true, true, {} };
        for (int first = 1; first <= 60; first += 4) {
            const int last = first + 3;
            c.Pages.push_back({ join({ { "Group@0,0" }, grid(first, last, 20, 1),
                                       { "ColumnFooter@0,180", pageFooter } }),
                                { "4" }, { sum(first, last) }, { "4" }, { sum(first, last) } });
        }
        cases.push_back(c);
    }
    {
        // The second page column begins 75 millimetres to the right.
        const int second = static_cast<int>(std::lround(75 * vez01cm));
        TCase c { "rows of groups kept together across page columns", 100, 10, false, 2, 2, true, true, {} };
        for (int first = 1; first <= 100; first += 20) {
            const int middle = first + 10;
            const int last = first + 19;
            c.Pages.push_back({ join({ { "Group@0,0" }, grid(first, middle - 1, 20, 2),
                                       { "Group@0,220", "ColumnFooter@0,240" }, grid(middle, last, 0, 2, second),
                                       { "ColumnFooter@" + std::to_string(second) + ",200", pageFooter } }),
                                { "20" }, { sum(first, last) }, { "10", "10" },
                                { sum(first, middle - 1), sum(middle, last) } });
        }
        cases.push_back(c);
    }
    auto check = [&](TvezPreviewPages& pages, const TCase& c) {
        ASSERT_EQ(pages.GetCount(), static_cast<int>(c.Pages.size()));
        const Extended room = 80 * vez01cm - (c.PageFooter ? 20 : 0) - (c.ColumnFooter ? 20 : 0);
        for (size_t i = 0; i < c.Pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const int page = static_cast<int>(i);
            const auto built = pages.GetPage(page);
            Strings placed;
            for (TvezComponent* band : built->GetObjects()) {
                std::string label = band->GetName();
                if (label == "Master")
                    for (TvezComponent* o : band->GetObjects())
                        if (o->GetName() == "N")
                            label = MemoText(o);
                placed.push_back(label + "@" + std::to_string(static_cast<int>(std::lround(band->GetLeft()))) + ","
                                 + std::to_string(static_cast<int>(std::lround(band->GetTop()))));
                EXPECT_GE(band->GetTop(), 0) << placed.back();
                if (band->GetName() != "PageFooter" && band->GetName() != "ColumnFooter") {
                    EXPECT_LE(band->GetTop() + band->GetHeight(), room + 1e-6) << placed.back();
                }
            }
            EXPECT_EQ(placed, c.Pages[i].Bands);
            EXPECT_EQ(TextsOn(pages, page, "Count"), c.Pages[i].Counts);
            EXPECT_EQ(TextsOn(pages, page, "Sum"), c.Pages[i].Sums);
            EXPECT_EQ(TextsOn(pages, page, "ColumnCount"), c.Pages[i].ColumnCounts);
            EXPECT_EQ(TextsOn(pages, page, "ColumnSum"), c.Pages[i].ColumnSums);
        }
    };
    for (const TCase& c : cases)
        for (const bool fileCache : { false, true }) {
            SCOPED_TRACE(c.Name + (fileCache ? ", file cache" : ""));
            TearDown();
            SetUp();
            TTempFolder folder("vez-rows");
            Report->GetEngineOptionsObject().SetTempDir(folder.Path());
            if (fileCache) {
                Report->GetEngineOptionsObject().SetUseFileCache(true);
                Report->GetEngineOptionsObject().SetMaxMemSize(1);
            }
            if (c.PageColumns > 1) {
                Page->SetPaperWidth(150);
                Page->SetColumns(c.PageColumns);
            }
            std::vector<std::string> groups;
            for (int n = 0; c.GroupSize > 0 && n < c.Records; ++n)
                groups.push_back("g" + std::to_string(n / c.GroupSize));
            if (c.GroupSize > 0) {
                auto* header = Band<TvezGroupHeader>("Group", 0, 20);
                header->SetCondition("DS.\"G\"");
                header->SetKeepTogether(true);
            }
            auto* master = Band<TvezMasterData>("Master", 30, 40);
            master->SetColumns(c.BandColumns);
            master->SetColumnWidth(100);
            master->SetColumnGap(10);
            master->SetKeepTogether(c.KeepRecords);
            master->SetDataSet(Source("DS", c.Records, groups));
            Memo(master, "N", "[DS.\"N\"]");
            // Long enough for two pages to pass a megabyte.
            Memo(master, "Pad", std::string(40000, 'x'))->SetLeft(50);
            if (c.ColumnFooter) {
                auto* footer = Band<TvezColumnFooter>("ColumnFooter", 200, 20);
                Memo(footer, "ColumnCount", "[COUNT(Master)]");
                Memo(footer, "ColumnSum", "[SUM(<DS.\"N\">)]")->SetLeft(50);
            }
            if (c.PageFooter) {
                auto* footer = Band<TvezPageFooter>("PageFooter", 250, 20);
                Memo(footer, "Count", "[COUNT(Master)]");
                Memo(footer, "Sum", "[SUM(<DS.\"N\">)]")->SetLeft(50);
            }
            ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
            EXPECT_EQ(Pages().GetDocument().GetSwapFileName().empty(), !fileCache);
            {
                SCOPED_TRACE("as built");
                check(Pages(), c);
            }
            const std::string file = folder.File("rows.vp3");
            Pages().SaveToFile(file);
            TvezReport other(nullptr);
            auto& loaded = dynamic_cast<TvezPreviewPages&>(*other.GetPreviewPages());
            ASSERT_TRUE(loaded.LoadFromFile(file));
            SCOPED_TRACE("read back from a file");
            check(loaded, c);
        }
}

// "text/page/top" of every outline entry, depth first, or of every anchor.
Strings EntriesOf(TvezXMLItem* element)
{
    Strings entries;
    for (int i = 0; i < element->GetCount(); ++i) {
        TvezXMLItem* item = element->GetItems(i);
        entries.push_back(item->GetProp("text", TvezXMLCodePage::Cp1251) + "/"
                          + item->GetProp("page", TvezXMLCodePage::Cp1251) + "/"
                          + item->GetProp("top", TvezXMLCodePage::Cp1251));
        for (const std::string& below : EntriesOf(item))
            entries.push_back(below);
    }
    return entries;
}

// Records of a data band with the outline text "Line#" move to the next
// page in a block; each record's outline entry, and the anchor set as the
// record is shown, point at where the record ended up. Pages 302.36 pixels
// high, no page header:
// - Groups of three records of 40 under a group header of 20 kept
//   together, with a group footer of 20: the first group ends at 160, the
//   second's header stands at 160 and its records at 180, 220 and 260
//   (to 300), and its footer would end at 320. The group moves to the
//   next page, 160 up: header at 0, records at 20, 60 and 100, footer at
//   140.
// - Three band columns of records 100 high (65 pixels apart) over a page
//   footer of 20 (room 282.36): rows at 0 and 100; the third row, at 200,
//   would end at 300 and goes whole to the top of the next page.
// - A footer of 40 kept with the last record: seven records end at 280,
//   the footer would end at 320, so record 7 moves with it to the top of
//   the next page.
TEST_F(EnginePagesTest, OutlineEntriesAndAnchorsMoveWithTheBlockOfTheirRecord)
{
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        std::vector<Strings> Pages;
        Strings Outline;
    };
    const std::vector<TCase> cases {
        { "a group kept together",
          [this] {
              auto* header = Band<TvezGroupHeader>("Group", 0, 20);
              header->SetCondition("DS.\"G\"");
              header->SetKeepTogether(true);
              auto* master = Band<TvezMasterData>("Master", 30, 40);
              master->SetDataSet(Source("DS", 6, { "a", "a", "a", "b", "b", "b" }));
              Band<TvezGroupFooter>("GroupFooter", 80, 20);
          },
          { { "Group@0,0", "Master@0,20", "Master@0,60", "Master@0,100", "GroupFooter@0,140" },
            { "Group@0,0", "Master@0,20", "Master@0,60", "Master@0,100", "GroupFooter@0,140" } },
          { "1/0/20", "2/0/60", "3/0/100", "4/1/20", "5/1/60", "6/1/100" } },
        { "a row of three band columns",
          [this] {
              auto* master = Band<TvezMasterData>("Master", 0, 100);
              master->SetColumns(3);
              master->SetColumnWidth(60);
              master->SetColumnGap(5);
              master->SetDataSet(Source("DS", 9));
              Band<TvezPageFooter>("PageFooter", 150, 20);
          },
          { { "Master@0,0", "Master@65,0", "Master@130,0", "Master@0,100", "Master@65,100", "Master@130,100",
              "PageFooter@0,282" },
            { "Master@0,0", "Master@65,0", "Master@130,0", "PageFooter@0,282" } },
          { "1/0/0", "2/0/0", "3/0/0", "4/0/100", "5/0/100", "6/0/100", "7/1/0", "8/1/0", "9/1/0" } },
        { "a footer kept with the last record",
          [this] {
              auto* master = Band<TvezMasterData>("Master", 0, 40);
              master->SetKeepFooter(true);
              master->SetDataSet(Source("DS", 7));
              Band<TvezFooter>("Footer", 50, 40);
          },
          { { "Master@0,0", "Master@0,40", "Master@0,80", "Master@0,120", "Master@0,160", "Master@0,200" },
            { "Master@0,0", "Footer@0,40" } },
          { "1/0/0", "2/0/40", "3/0/80", "4/0/120", "5/0/160", "6/0/200", "7/1/0" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        c.Make();
        auto* master = dynamic_cast<TvezMasterData*>(Report->FindObject("Master"));
        ASSERT_NE(master, nullptr);
        master->SetOutlineText("Line#");
        // An anchor for each record as it is shown, where it is about to
        // be placed.
        Report->OnBeforePrint = [this, master](TvezReportComponent* component) {
            if (component == master)
                Pages().AddAnchor(VarToStr(Report->Calc("Line#")));
        };
        ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
        ASSERT_EQ(Pages().GetCount(), static_cast<int>(c.Pages.size()));
        for (size_t i = 0; i < c.Pages.size(); ++i)
            EXPECT_EQ(Placed(Pages().GetPage(static_cast<int>(i)).get()), c.Pages[i]) << "page " << i;
        EXPECT_EQ(EntriesOf(Pages().RootChild("outline")), c.Outline);
        EXPECT_EQ(EntriesOf(Pages().RootChild("anchors")), c.Outline);
    }
}

TEST_F(EnginePagesTest, FreeObjectsOfThePageAndAStretchedBandComeBack)
{
    auto* free = Memo(Page, "Free", "On the page");
    free->SetBounds(10, 200, 80, 18);
    auto* master = Band<TvezMasterData>("Master", 0, 20);
    master->SetDataSet(Source("DS", 1));
    master->SetStretched(true);
    auto* text = Memo(master, "Long", "one\ntwo\nthree\nfour");
    text->SetStretchMode(TvezStretchMode::smMaxHeight);
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    auto page = Pages().GetPage(0);
    TvezXMLItem* element = PageElement(0);
    ASSERT_EQ(Children(element).size(), 2u);
    // The stretched band is taller than in the template; the free object
    // is held by a band of its own.
    TvezComponent* band = nullptr;
    TvezComponent* holder = nullptr;
    for (TvezComponent* o : page->GetObjects()) {
        if (o->GetName() == "Master")
            band = o;
        else
            holder = o;
    }
    ASSERT_NE(band, nullptr);
    ASSERT_NE(holder, nullptr);
    EXPECT_GT(band->GetHeight(), 20);
    EXPECT_EQ(TextsOn(0, "Free"), (Strings { "On the page" }));
    EXPECT_EQ(TextsOn(0, "Long"), (Strings { "one\r\ntwo\r\nthree\r\nfour" }));
}


// Sets an object's attributes from template text, as a template read does.
template<typename T>
T* Made(TvezComponent* parent, const std::string& name, const std::string& attributes)
{
    auto* object = new T(parent);
    object->SetName(name);
    TvezXMLSerializer serializer(nullptr);
    serializer.XMLToObj(attributes, object);
    EXPECT_EQ(serializer.GetErrorList().Count(), 0) << name << ": " << serializer.GetErrorList().GetText();
    return object;
}

// The events report's shape and the other bands and views a report shows:
// each page rebuilt through the attribute plans of its source objects
// holds, object by object, what reading every attribute as text gives.
TEST_F(EnginePagesTest, PagesRebuiltThroughAttributePlansHoldWhatReadingTheTextGives)
{
    const std::string font = " Font.Color=\"-2147483640\" Font.Height=\"-13\" Font.Name=\"Arial\" ParentFont=\"False\"";
    auto* header = Made<TvezPageHeader>(Page, "PageHeader1", "Left=\"0\" Top=\"0\" Width=\"370\" Height=\"26\"");
    Made<TvezMemoView>(header, "Memo13", "Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18\"" + font
        + " Text=\"Система контроля доступа\"");
    Made<TvezSysMemoView>(header, "SysMemo2", "Left=\"200\" Top=\"0\" Width=\"170\" Height=\"18\"" + font
        + " HAlign=\"haRight\" Text=\"[DATE #ddd.mm.yyyy] [TIME #dhh:mm]\"");
    Made<TvezLineView>(header, "Line1", "Left=\"0\" Top=\"22\" Width=\"370\" Height=\"0\"");
    auto* title = Made<TvezReportTitle>(Page, "ReportTitle1", "Left=\"0\" Top=\"30\" Width=\"370\" Height=\"30\"");
    Made<TvezMemoView>(title, "Memo1", "Left=\"0\" Top=\"4\" Width=\"370\" Height=\"24\" Font.Color=\"-2147483640\""
        " Font.Height=\"-16\" Font.Name=\"Arial\" Font.Style=\"1\" HAlign=\"haCenter\" ParentFont=\"False\""
        " Text=\"Ж У Р Н А Л     С О Б Ы Т И Й\"");
    auto* columns = Made<TvezColumnHeader>(Page, "ColumnHeader1", "Left=\"0\" Top=\"70\" Width=\"370\" Height=\"22\"");
    Made<TvezMemoView>(columns, "Memo3", "Left=\"0\" Top=\"0\" Width=\"140\" Height=\"22\"" + font
        + " Font.Style=\"1\" Frame.Typ=\"15\" HAlign=\"haCenter\" VAlign=\"vaCenter\" Text=\"Дата и Время\"");
    Made<TvezColumnFooter>(Page, "ColumnFooter1", "Left=\"0\" Top=\"270\" Width=\"370\" Height=\"4\"");
    auto* group = Made<TvezGroupHeader>(Page, "GroupHeader1",
        "Left=\"0\" Top=\"100\" Width=\"370\" Height=\"18\" Condition=\"DS.&#34;G&#34;\"");
    Made<TvezMemoView>(group, "Group", "Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18\" Frame.Typ=\"4\""
        " Frame.Width=\"2\" Color=\"16777164\" Text=\"[DS.&#34;G&#34;]\"");
    auto* master = Made<TvezMasterData>(Page, "MasterData1", "Left=\"0\" Top=\"130\" Width=\"370\" Height=\"18\"");
    master->SetDataSet(Source("DS", 40, std::vector<std::string>(40, "a")));
    Made<TvezMemoView>(master, "Memo8", "Left=\"0\" Top=\"0\" Width=\"140\" Height=\"18\" StretchMode=\"smMaxHeight\""
        " DisplayFormat.FormatStr=\"dd.mm.yyyy hh:mm:ss\" DisplayFormat.Kind=\"fkDateTime\"" + font
        + " Frame.Typ=\"15\" Text=\"[Date]\"");
    Made<TvezMemoView>(master, "Memo9", "Left=\"140\" Top=\"0\" Width=\"120\" Height=\"18\" StretchMode=\"smMaxHeight\""
        + font + " Frame.Typ=\"15\" HAlign=\"haCenter\" Highlight.Condition=\"1 = 1\""
        " Highlight.Color=\"255\" Highlight.Font.Style=\"2\" Text=\"[Line] &#34;строка&#34;\"");
    Made<TvezMemoView>(master, "Memo10", "Left=\"260\" Top=\"0\" Width=\"80\" Height=\"18\" StretchMode=\"smMaxHeight\""
        " WordWrap=\"True\" GapX=\"3\" Rotation=\"0\" Text=\"one two three four five six seven eight\"");
    Made<TvezShapeView>(master, "Shape1", "Left=\"345\" Top=\"2\" Width=\"14\" Height=\"14\" Shape=\"skEllipse\"");
    Made<TvezGroupFooter>(Page, "GroupFooter1", "Left=\"0\" Top=\"160\" Width=\"370\" Height=\"10\"");
    auto* footer = Made<TvezFooter>(Page, "Footer1", "Left=\"0\" Top=\"175\" Width=\"370\" Height=\"20\"");
    Made<TvezMemoView>(footer, "Total", "Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18\" Text=\"[COUNT(MasterData1)]\"");
    Made<TvezReportSummary>(Page, "ReportSummary1", "Left=\"0\" Top=\"200\" Width=\"370\" Height=\"20\"");
    auto* pageFooter = Made<TvezPageFooter>(Page, "PageFooter1", "Left=\"0\" Top=\"230\" Width=\"370\" Height=\"26\"");
    Made<TvezLineView>(pageFooter, "Line2", "Left=\"0\" Top=\"2\" Width=\"370\" Height=\"0\" Frame.Width=\"2\"");
    Made<TvezSysMemoView>(pageFooter, "SysMemo1", "Left=\"200\" Top=\"6\" Width=\"170\" Height=\"18\"" + font
        + " HAlign=\"haRight\" Text=\"Страница [PAGE#] из [TOTALPAGES#]\"");
    auto* overlay = Made<TvezOverlay>(Page, "Overlay1", "Left=\"0\" Top=\"280\" Width=\"370\" Height=\"10\"");
    Made<TvezMemoView>(overlay, "Mark", "Left=\"300\" Top=\"0\" Width=\"60\" Height=\"10\" Text=\"копия\"");
    ASSERT_TRUE(Report->PrepareReport()) << Report->GetErrors().GetText();
    const int count = Pages().GetCount();
    ASSERT_GT(count, 2);

    std::set<std::string> classes;
    for (int i = 0; i < count; ++i) {
        std::vector<std::vector<std::string>> built[2];
        for (int way = 0; way < 2; ++way) {
            Pages().ClearPageCache();
            Pages().SetAttributePlans(way == 0);
            const auto page = Pages().GetPage(i);
            ASSERT_NE(page, nullptr);
            built[way].push_back(ObjectSnapshot(*page));
            for (TvezComponent* object : page->GetAllObjects()) {
                std::vector<std::string> lines = ObjectSnapshot(*object);
                lines.push_back("parent " + object->GetParent()->GetName());
                built[way].push_back(std::move(lines));
                classes.insert(ClassNameOf(object));
            }
        }
        EXPECT_EQ(built[0], built[1]) << "page " << i;
    }
    Pages().SetAttributePlans(true);
    EXPECT_EQ(Report->GetErrors().Count(), 0) << Report->GetErrors().GetText();
    EXPECT_EQ(classes, (std::set<std::string> { "TvezColumnFooter", "TvezColumnHeader", "TvezFooter",
                           "TvezGroupFooter", "TvezGroupHeader", "TvezLineView", "TvezMasterData", "TvezMemoView",
                           "TvezOverlay", "TvezPageFooter", "TvezPageHeader", "TvezReportSummary", "TvezReportTitle",
                           "TvezShapeView", "TvezSysMemoView" }));
}

}
