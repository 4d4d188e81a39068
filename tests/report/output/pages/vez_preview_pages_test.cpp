/*
 * Checks prepared report pages from building to storing, saving and loading. The fixture makes a
 * small report, and RunRows or a TPagesRun drives the template's bands into Report's prepared
 * pages, where they are kept as XML deltas against source pages and a dictionary of short names.
 * The tests then read the same pages through GetPage, through the raw XML items and through the
 * saved bytes, and compare the texts before and after. Further tests cover paging out to a file,
 * the cache of built pages, anchors, the outline, double passes, pictures, compression and damaged
 * input. Sizes and counts in the assertions follow from the fixture's geometry, so a change in
 * SetUp or RunRows shifts many expected numbers.
 */
#include "report/output/pages/vez_preview_pages.h"

#include "platform/core/file_io.h"
#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gdi/picture.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "report/output/pages/vez_gzip_compressor.h"
#include "report/output/pages/vez_picture_cache.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives the whole content of a file, for byte by byte comparison. A file that cannot be opened
// reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, so two reads can be compared for an
    // unchanged file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The events report in small: a title, a data band of two text objects,
// a page footer whose text asks for the total of pages.
class PreviewPagesTest : public testing::Test {
protected:
    // The order of creation matters. Saved reports are expected to name the bands b1 to b3 and the
    // memos m1 to m4 in this order, so Memo1 is m2 and FooterMemo is m4. A new object in the
    // middle would renumber the ones after it.
    void SetUp() override
    {
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
        Title = new TvezReportTitle(Page);
        Title->SetName("ReportTitle1");
        // RunRows places the first row at 40, right under a title of this height.
        Title->SetHeight(40);
        TitleMemo = new TvezMemoView(Title);
        TitleMemo->SetName("TitleMemo");
        TitleMemo->SetBounds(0, 0, 300, 20);
        SetMemo(TitleMemo, "Events");
        Data = new TvezMasterData(Page);
        Data->SetName("MasterData1");
        // A row is 20 high and RunRows steps by 20, so rows touch without overlapping. Expected
        // values such as a last position of 240 rest on this.
        Data->SetHeight(20);
        Memo1 = new TvezMemoView(Data);
        Memo1->SetName("Memo1");
        Memo1->SetBounds(0, 0, 100, 18);
        Memo2 = new TvezMemoView(Data);
        Memo2->SetName("Memo2");
        // Memo2 starts where Memo1 ends, at 100; the left edge is checked again on the built page.
        Memo2->SetBounds(100, 0, 200, 18);
        Footer = new TvezPageFooter(Page);
        Footer->SetName("PageFooter1");
        Footer->SetHeight(20);
        FooterMemo = new TvezMemoView(Footer);
        FooterMemo->SetName("FooterMemo");
        FooterMemo->SetBounds(0, 0, 200, 18);
        SetMemo(FooterMemo, "Page [Page#] of [TotalPages#]");
    }

    // The cast to a reference throws std::bad_cast if the report holds another kind of prepared
    // pages, so a test stops at once instead of using a null pointer.
    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report.GetPreviewPages()); }

    // Rows of events, rowsPerPage on a page, with the footer on each.
    void RunRows(int rows, int rowsPerPage = 10)
    {
        // A full run of its own, so a test may call RunRows again to replace the earlier pages.
        TPagesRun run(Report);
        run.Start();
        run.NewPage(Page);
        run.Show(Title, 0);
        int onPage = 0;
        for (int row = 0; row < rows; ++row) {
            // The break comes before a row that no longer fits, not after the tenth one. Thus 10
            // rows make one page, 25 make three and 95 make ten, and no page is left without rows
            // after an exact multiple.
            if (onPage == rowsPerPage) {
                run.Show(Footer, 1000);
                run.NewPage(Page);
                onPage = 0;
            }
            // Row numbers in the texts count from 1 while row counts from 0. Event 2 is row 1,
            // which is odd and so has the Latin text; even rows have the Cyrillic one, so both
            // alphabets go through storage.
            SetMemo(Memo1, "Event " + std::to_string(row + 1));
            SetMemo(Memo2, row % 2 ? "Door opened" : "Дверь закрыта");
            // The position starts again at 40 on each page, also where no title is shown above the
            // rows.
            run.Show(Data, 40 + onPage * 20);
            ++onPage;
        }
        // The loop closes only the pages it breaks, so the last page gets its footer after it.
        // With no rows at all there would still be one page holding the title and a footer.
        run.Show(Footer, 1000);
        run.End();
    }

    // Saves into memory, giving the bytes a file would get. Tests search them as text, damage them
    // or load them back.
    std::string Saved()
    {
        TMemoryStream stream;
        Pages().SaveToStream(stream);
        return stream.Bytes();
    }

    // Asking for each page in turn also makes the pages load again if they had left memory, so
    // equal lists before and after show that nothing was lost on the way.
    std::vector<std::string> AllPageTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Pages().GetCount(); ++i)
            texts.push_back(PageText(Pages().GetPage(i).get()));
        return texts;
    }

    // Declared before Report, so it is constructed first and destroyed last, and outlives the
    // report that depends on it.
    TStartedEngine Engine;
    TvezReport Report { nullptr };
    // Pointers into the template tree that SetUp builds. Tests change these objects between two
    // calls of Show to vary what gets stored.
    TvezReportPage* Page {};
    TvezReportTitle* Title {};
    TvezMemoView* TitleMemo {};
    TvezMasterData* Data {};
    TvezMemoView* Memo1 {};
    TvezMemoView* Memo2 {};
    TvezPageFooter* Footer {};
    TvezMemoView* FooterMemo {};
};

TEST_F(PreviewPagesTest, EveryReportGetsRealPreparedPagesFromTheOutputStartUp)
{
    EXPECT_NE(dynamic_cast<TvezPreviewPages*>(Report.GetPreviewPages()), nullptr);
    // Before a run there is no current page, marked by -1, and asking for page 0 gives null
    // instead of throwing.
    EXPECT_EQ(Pages().GetCurrentPage(), -1);
    EXPECT_EQ(Pages().GetCount(), 0);
    EXPECT_EQ(Pages().GetPage(0), nullptr);
}

// Looks at the same page twice: first as stored XML, where an element holds what differs from its
// template object, then as built objects, where the template's values are filled in again.
TEST_F(PreviewPagesTest, OnePageStoresBandsAndTextsAsDeltasAgainstShortNames)
{
    RunRows(2);
    ASSERT_EQ(Pages().GetCount(), 1);
    TvezXMLItem* page = Pages().RootChild("previewpages")->GetItems(0);
    // The element's name points to source page 0; it is not the number of the prepared page, so
    // later pages made from the same template are called page0 too.
    EXPECT_EQ(page->GetName(), "page0");
    EXPECT_EQ(page->GetText(), "");
    // Title, two rows and the footer, in the order shown.
    ASSERT_EQ(page->GetCount(), 4);
    EXPECT_EQ(page->GetItems(0)->GetName(), "b1");
    EXPECT_EQ(page->GetItems(1)->GetName(), "b2");
    EXPECT_EQ(page->GetItems(2)->GetName(), "b2");
    EXPECT_EQ(page->GetItems(3)->GetName(), "b3");
    // The top is the single attribute a row's band needs: 40 for the first row and 40 + 20 = 60
    // for the second. The name, height and the rest come from the source band.
    EXPECT_EQ(page->GetItems(1)->GetText(), "t=\"40\"");
    EXPECT_EQ(page->GetItems(2)->GetText(), "t=\"60\"");
    ASSERT_EQ(page->GetItems(2)->GetCount(), 2);
    EXPECT_EQ(page->GetItems(2)->GetItems(0)->GetName(), "m2");
    EXPECT_EQ(page->GetItems(2)->GetItems(0)->GetProp("u", TvezXMLCodePage::Utf8), "Event 2");
    EXPECT_EQ(page->GetItems(2)->GetItems(1)->GetName(), "m3");
    // The footer's macro stays as the template has it, to be worked out
    // when the page is drawn.
    EXPECT_EQ(page->GetItems(3)->GetItems(0)->GetProp("u", TvezXMLCodePage::Utf8), "Page [Page#] of [TotalPages#]");

    auto built = Pages().GetPage(0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->GetObjects().size(), 4u);
    // Index 2 is the second row, as the title takes index 0 and the first row index 1.
    TvezComponent* secondRow = built->GetObjects()[2];
    EXPECT_EQ(secondRow->GetName(), "MasterData1");
    EXPECT_DOUBLE_EQ(secondRow->GetTop(), 60);
    ASSERT_EQ(secondRow->GetObjects().size(), 2u);
    EXPECT_EQ(MemoText(secondRow->GetObjects()[0]), "Event 2");
    EXPECT_EQ(MemoText(secondRow->GetObjects()[1]), "Door opened");
    // The left edge was not part of the shown change, so 100 has to come from the source memo.
    EXPECT_DOUBLE_EQ(secondRow->GetObjects()[1]->GetLeft(), 100);
    // A4 in pixels at 96 to the inch: 210 mm gives 793.7 and 297 mm gives 1122.5, rounded to 794
    // and 1123.
    EXPECT_EQ(Pages().GetPageSize(0).X, 794);
    EXPECT_EQ(Pages().GetPageSize(0).Y, 1123);
}

// Fixes the layout of the saved XML: the order of the parts, the order of attributes and the exact
// spelling of short elements. A change in the writer that still loads back can fail this test,
// since it compares text.
TEST_F(PreviewPagesTest, ASavedReportHasTheDocumentedParts)
{
    Report.GetReportOptions().SetName("Events");
    RunRows(25);
    const std::string saved = Saved();
    TvezXMLDocument document;
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    // Writing leaves the position at the end of the stream, so it is set back before loading. The
    // same step comes before the other loads from memory streams.
    stream.SetPosition(0);
    document.LoadFromStream(stream);
    TvezXMLItem* root = document.GetRoot();
    EXPECT_EQ(root->GetName(), "preparedreport");
    std::vector<std::string> children;
    for (int i = 0; i < root->GetCount(); ++i)
        children.push_back(root->GetItems(i)->GetName());
    // The order of the parts is checked as well as their names. This run made no anchors and no
    // outline entries, and no element for them is expected.
    EXPECT_EQ(children, (std::vector<std::string> { "previewpages", "logicalpagenumbers", "report", "sourcepages",
                            "dictionary", "picturecache" }));

    // Bands b, text objects m, sorted, one attribute each.
    EXPECT_NE(saved.find("<dictionary><b1 name=\"Page0.ReportTitle1\"/><b2 name=\"Page0.MasterData1\"/>"
                         "<b3 name=\"Page0.PageFooter1\"/><m1 name=\"Page0.TitleMemo\"/><m2 name=\"Page0.Memo1\"/>"
                         "<m3 name=\"Page0.Memo2\"/><m4 name=\"Page0.FooterMemo\"/></dictionary>"),
        std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<report><TvezReport DotMatrixReport=\"0\" PreviewOptions.OutlineVisible=\"0\" "
                         "PreviewOptions.OutlineWidth=\"120\" ReportOptions.Name=\"Events\"/></report>"),
        std::string::npos);
    EXPECT_NE(saved.find("<picturecache/>"), std::string::npos);
    EXPECT_NE(saved.find("<previewpages><page0>"), std::string::npos);
    EXPECT_NE(saved.find("</page0><page0>"), std::string::npos);
    EXPECT_NE(saved.find("</page0><page0 ld=\"0\">"), std::string::npos);
    // Three pages of ten rows: the third page onwards may leave memory.
    TvezXMLItem* pages = root->GetItems(0);
    ASSERT_EQ(pages->GetCount(), 3);
    // The first and the last match are the same place, so exactly one page carries the mark: pages
    // one and two are unmarked, and the third is the last.
    EXPECT_EQ(saved.find("<page0 ld=\"0\">"), saved.rfind("<page0 ld=\"0\">"));
    TvezXMLItem* numbers = root->GetItems(1);
    ASSERT_EQ(numbers->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(numbers->GetItems(i)->GetProp("n", TvezXMLCodePage::Cp1251), std::to_string(i + 1));
        // The total is 3 on each entry, also on those of the first pages, although it was not
        // known when these were begun.
        EXPECT_EQ(numbers->GetItems(i)->GetProp("t", TvezXMLCodePage::Cp1251), "3");
    }
}

TEST_F(PreviewPagesTest, EveryPageIsTheSameAfterSavingAndLoadingWholeOrPartially)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    // A limit of zero makes pages leave memory during the run; the swap file name checked below
    // proves that they did, so the comparison really covers pages read back.
    Report.GetEngineOptionsObject().SetMaxMemSize(0);
    RunRows(95);
    // 95 rows at ten a page: nine full pages and one of five.
    ASSERT_EQ(Pages().GetCount(), 10);
    EXPECT_FALSE(Pages().GetDocument().GetSwapFileName().empty());
    const std::vector<std::string> before = AllPageTexts();
    TTempFolder folder("vez-pages");
    const std::string file = folder.File("events.vp3");
    Pages().SaveToFile(file);

    for (bool partial : { false, true }) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        // A fresh report without the fixture's template, so the pages can only be built from what
        // the file itself carries.
        TvezReport other(nullptr);
        auto& pages = dynamic_cast<TvezPreviewPages&>(*other.GetPreviewPages());
        // The stream is handed over with its ownership, so a partial load can go on reading pages
        // from it after this call returns.
        pages.LoadFromStream(std::make_unique<TFileStream>(file, fmOpenRead), partial);
        ASSERT_EQ(pages.GetCount(), 10);
        for (int i = 0; i < pages.GetCount(); ++i)
            EXPECT_EQ(PageText(pages.GetPage(i).get()), before[static_cast<size_t>(i)]) << "page " << i;
        // A page could come back with the right text and still have reported trouble, so the error
        // list has to be empty too.
        EXPECT_EQ(other.GetErrors().Count(), 0) << other.GetErrors().GetText();
    }
}

TEST_F(PreviewPagesTest, PageEditingKeepsTheLastPage)
{
    RunRows(3);
    ASSERT_EQ(Pages().GetCount(), 1);
    // Deleting the sole page is ignored without an error, which keeps at least one page in the
    // report.
    Pages().DeletePage(0);
    EXPECT_EQ(Pages().GetCount(), 1);
    // The empty page goes in front of the old one, as the object counts below show: none on page 0
    // and five on page 1, a title, three rows and a footer.
    Pages().AddEmptyPage(0);
    ASSERT_EQ(Pages().GetCount(), 2);
    EXPECT_EQ(Pages().RootChild("previewpages")->GetItems(0)->GetName(), "page0");
    EXPECT_TRUE(Pages().GetPage(0)->GetObjects().empty());
    EXPECT_EQ(Pages().GetPage(1)->GetObjects().size(), 5u);
    // With two pages the deletion works, and the filled page moves back to index 0.
    Pages().DeletePage(0);
    EXPECT_EQ(Pages().GetCount(), 1);
    EXPECT_EQ(Pages().GetPage(0)->GetObjects().size(), 5u);

    // An edited page is stored whole and stays in memory.
    auto page = Pages().GetPage(0);
    page->GetObjects()[1]->SetTop(500);
    Pages().ModifyPage(0, page.get());
    TvezXMLItem* item = Pages().RootChild("previewpages")->GetItems(0);
    // The element is now named after the class instead of page0, because the page no longer
    // consists of deltas against a source page.
    EXPECT_EQ(item->GetName(), "TvezReportPage");
    EXPECT_FALSE(item->GetUnloadable());
    // GetPage is asked again after the edit, so this compares the stored form with the object that
    // was edited, not that object with itself.
    EXPECT_EQ(PageText(Pages().GetPage(0).get()), PageText(page.get()));
    EXPECT_DOUBLE_EQ(Pages().GetPage(0)->GetObjects()[1]->GetTop(), 500);
}

TEST_F(PreviewPagesTest, CutObjectsArePastedShiftedOnTheNextPage)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    run.Show(Title, 0);
    // The position after the title, which is 1. Objects shown from here on are the ones to move;
    // the title stays behind.
    const int from = Pages().GetCurPosition();
    // The two bands get different left edges, 10 and 0, so the test can tell a shift of the whole
    // block from setting each object to the target.
    Data->SetLeft(10);
    run.Show(Data, 900);
    Data->SetLeft(0);
    run.Show(Data, 920);
    Pages().CutObjects(from);
    // Back to the value of from: the cut objects no longer count on the old page.
    EXPECT_EQ(Pages().GetCurPosition(), 1);
    run.NewPage(Page);
    // The first object, at 900, lands at 40: everything went 860 up.
    EXPECT_DOUBLE_EQ(Pages().PasteObjects(0, 40), -860);
    // The cut objects wait in an element under the root, which has to be gone after pasting, or it
    // would be there still at the next cut.
    EXPECT_EQ(Pages().GetDocument().GetRoot()->Find("cutted"), -1);
    TvezXMLItem* page = Pages().CurXMLPage();
    ASSERT_EQ(page->GetCount(), 2);
    struct TCase {
        Extended Left, Top;
    };
    // The first object goes from (10, 900) to (0, 40), a shift of -10 and -860. The second follows
    // by the same amounts, from (0, 920) to (-10, 60), which keeps their distance.
    const TCase expected[] = { { 0, 40 }, { -10, 60 } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Read from the stored attributes and compared as text, so the number format of the XML is
        // checked along with the value.
        EXPECT_EQ(page->GetItems(i)->GetProp("l", TvezXMLCodePage::Cp1251),
            vezTemplateFloat(expected[i].Left));
        EXPECT_EQ(page->GetItems(i)->GetProp("t", TvezXMLCodePage::Cp1251), vezTemplateFloat(expected[i].Top));
    }
    // The lower edge of the second pasted band, 60 plus its height of 20.
    EXPECT_DOUBLE_EQ(Pages().GetLastY(), 80);
    run.End();
}

// During a run the current number is available but the total reads 0; End fills it in. Code that
// needs the total earlier has to use two passes.
TEST_F(PreviewPagesTest, LogicalPageNumbersAreKnownOnlyWhenTheRunEnds)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    run.NewPage(Page);
    EXPECT_EQ(Pages().GetLogicalPageNo(), 2);
    EXPECT_EQ(Pages().GetLogicalTotalPages(), 0);
    run.End();
    EXPECT_EQ(Pages().GetLogicalTotalPages(), 2);
}

TEST_F(PreviewPagesTest, OnlyOneBuiltPageIsKeptWithACacheOfOne)
{
    Report.GetPreviewOptions().SetPagesInCache(1);
    RunRows(25);
    auto first = Pages().GetPage(0);
    // The second request returns the very same object, so a page in the cache is not built again.
    EXPECT_EQ(Pages().GetPage(0), first);
    auto second = Pages().GetPage(1);
    EXPECT_EQ(Pages().GetPagesInCache(), 1);
    auto again = Pages().GetPage(0);
    // The pointers can be compared reliably because first is still held: its object is alive, so a
    // rebuilt page cannot have the same address.
    EXPECT_NE(again, first);
    EXPECT_EQ(PageText(again.get()), PageText(first.get()));
    // The pages handed out stay whole in their holders' hands.
    EXPECT_EQ(first->GetObjects().size(), 12u);
    EXPECT_EQ(second->GetObjects().size(), 11u);
}

// A missing file is found out before the present pages are dropped. Without the second argument
// the call returns false; with true the same case throws.
TEST_F(PreviewPagesTest, AMissingFileLeavesThePagesAsTheyWere)
{
    RunRows(3);
    TTempFolder folder("vez-pages");
    EXPECT_FALSE(Pages().LoadFromFile(folder.File("none.vp3")));
    EXPECT_EQ(Pages().GetCount(), 1);
    EXPECT_THROW(Pages().LoadFromFile(folder.File("none.vp3"), true), Exception);
}

TEST_F(PreviewPagesTest, WhatIsNotARegularFileIsRefusedAtOnceAndThePagesKept)
{
    RunRows(3);
    TNonRegularFiles others;
    for (const std::string& path : others.Paths()) {
        // Run first with the throwing form to check the message, which must give the path and say
        // in Russian that it is not a regular file.
        std::string message = RefusalOf(path, [&] { Pages().LoadFromFile(path, true); });
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("это не обычный файл"), std::string::npos) << message;
        // Preset to true, so only a real return of false can make the expectation below hold.
        bool loaded = true;
        EndsAtOnce(path, [&] { loaded = Pages().LoadFromFile(path); });
        EXPECT_FALSE(loaded) << path;
        EXPECT_EQ(Pages().GetCount(), 1) << path;
    }
}

TEST_F(PreviewPagesTest, AnchorsAreFoundFromTheLastAndShiftWithTheirBlock)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    run.Engine.SetCurY(100.5);
    Pages().AddAnchor("Alarm");
    run.Engine.SetCurY(200);
    Pages().AddAnchor("Door");
    run.NewPage(Page);
    run.Engine.SetCurY(300.4);
    Pages().AddAnchor("alarm");
    // The count of anchors less one: the position is the index of the last anchor, 2 for three
    // anchors.
    EXPECT_EQ(Pages().GetAnchorCurPosition(), 2);
    // Names match without regard to case and the last match wins, so this finds the third anchor.
    // The result counts pages from 1, whereas the stored attribute counts from 0.
    EXPECT_EQ(Pages().GetAnchorPage("ALARM"), 2);
    EXPECT_EQ(Pages().GetAnchorPage("Door"), 1);
    // An unknown anchor gives page 1, so a caller cannot tell it from an anchor that really is on
    // the first page.
    EXPECT_EQ(Pages().GetAnchorPage("Window"), 1);
    // Positions are stored as whole numbers: 300.4 becomes 300, as 100.5 becomes 100 for the first
    // anchor.
    EXPECT_EQ(Pages().FindAnchor("Alarm")->GetProp("top", TvezXMLCodePage::Cp1251), "300");
    // The block that began after the first anchor went 160 up, onto the
    // current page.
    Pages().ShiftAnchors(0, -160);
    TvezXMLItem* door = Pages().FindAnchor("Door");
    EXPECT_EQ(door->GetProp("page", TvezXMLCodePage::Cp1251), "1");
    EXPECT_EQ(door->GetProp("top", TvezXMLCodePage::Cp1251), "40");
    EXPECT_EQ(Pages().FindAnchor("alarm")->GetProp("top", TvezXMLCodePage::Cp1251), "140");
    EXPECT_EQ(Pages().FindAnchor("alarm")->GetProp("page", TvezXMLCodePage::Cp1251), "1");
    // The anchor before the block stays where it was.
    TvezXMLItem* first = Pages().RootChild("anchors")->GetItems(0);
    EXPECT_EQ(first->GetProp("page", TvezXMLCodePage::Cp1251), "0");
    EXPECT_EQ(first->GetProp("top", TvezXMLCodePage::Cp1251), "100");
    run.End();
}

// ----- faults -------------------------------------------------------------------

TEST_F(PreviewPagesTest, APageNamingNoSourcePageIsBlankA4WithOneError)
{
    // One page with five objects, so an empty object list below can only mean that the blank page
    // was shown instead.
    RunRows(3);
    TvezXMLItem* pages = Pages().RootChild("previewpages");
    // Four ways to miss a source page: a negative index, one past the end, one that is not a
    // number, and none at all.
    for (const char* name : { "page-1", "page7", "pageX", "page" }) {
        SCOPED_TRACE(name);
        pages->GetItems(0)->SetName(name);
        // Without this GetPage could return the page already built under the previous name and
        // never look at the new one.
        Pages().ClearPageCache();
        Report.GetErrors().Clear();
        auto page = Pages().GetPage(0);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->GetObjects().empty());
        EXPECT_EQ(static_cast<int>(std::lround(page->GetWidth())), 794);
        EXPECT_EQ(static_cast<int>(std::lround(page->GetHeight())), 1123);
        EXPECT_EQ(Pages().GetPageSize(0).X, 794);
        EXPECT_EQ(Pages().GetPageSize(0).Y, 1123);
        // One entry for the page, though both the page and its size were asked for; asking for the
        // size adds no second one.
        ASSERT_EQ(Report.GetErrors().Count(), 1);
        EXPECT_EQ(Report.GetErrors().Get(0),
            "Страница 1 построенного отчета не называет страницу шаблона (" + std::string(name) + "): она показана пустой");
    }
    // An index outside the list is no error: it gives null for the page and zero for the size.
    EXPECT_EQ(Pages().GetPage(1), nullptr);
    EXPECT_EQ(Pages().GetPage(-1), nullptr);
    EXPECT_EQ(Pages().GetPageSize(1).X, 0);
    EXPECT_EQ(Pages().GetPageSize(-1).Y, 0);
}

// Unlike a missing file, a broken stream costs the pages held before: loading throws and leaves an
// empty document that still has its usual root.
TEST_F(PreviewPagesTest, AFileCutBeforeItsSourcePagesLoadsNothing)
{
    RunRows(25);
    const std::string saved = Saved();
    const size_t cut = saved.find("<sourcepages>");
    ASSERT_NE(cut, std::string::npos);
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        { "cut before the source pages", saved.substr(0, cut) },
        { "cut in the pages", saved.substr(0, saved.size() / 3) },
        { "not a prepared report", "<?xml version=\"1.0\"?><TvezReport><TvezReportPage/></TvezReport>" },
        { "empty", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fills the pages again for each case, so the zero counts below show that the failed load
        // emptied them and not the case before.
        RunRows(5);
        TMemoryStream stream;
        stream.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        stream.SetPosition(0);
        EXPECT_THROW(Pages().LoadFromStream(stream), Exception);
        EXPECT_EQ(Pages().GetCount(), 0);
        // Source pages and dictionary must go together with the pages, or short names from the old
        // report would stay behind with nothing to describe.
        EXPECT_EQ(Pages().GetSourcePageCount(), 0);
        EXPECT_EQ(Pages().GetDictionary().GetCount(), 0);
        EXPECT_EQ(Pages().GetDocument().GetRoot()->GetName(), "preparedreport");
    }
}

TEST_F(PreviewPagesTest, AFileWithoutSourcePagesLoadsBlankPagesAndDropsTheDictionary)
{
    RunRows(5);
    std::string saved = Saved();
    const size_t from = saved.find("<sourcepages>");
    // The end is taken behind the closing tag, so the erased range leaves the rest of the XML well
    // formed.
    const size_t to = saved.find("</sourcepages>") + std::string("</sourcepages>").size();
    saved.erase(from, to - from);
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    stream.SetPosition(0);
    Report.GetErrors().Clear();
    // This load succeeds, as the document is complete XML with the right root; only the part the
    // short names refer to is absent.
    Pages().LoadFromStream(stream);
    ASSERT_EQ(Pages().GetCount(), 1);
    EXPECT_EQ(Pages().GetDictionary().GetCount(), 0);
    // One line per dropped short name.
    ASSERT_EQ(Report.GetErrors().Count(), 7);
    std::vector<std::string> lines;
    for (int i = 0; i < Report.GetErrors().Count(); ++i)
        lines.push_back(Report.GetErrors().Get(i));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                  "Объекта Page0.ReportTitle1 из словаря построенного отчета нет: имя b1 пропущено"),
        lines.end())
        << Report.GetErrors().GetText();
    auto page = Pages().GetPage(0);
    EXPECT_TRUE(page->GetObjects().empty());
    // The eighth entry comes from building the page, whose page0 has no source page to refer to
    // any more.
    EXPECT_EQ(Report.GetErrors().Count(), 8);
}

TEST_F(PreviewPagesTest, TheOutlineForgetsItsCurrentItemWhenItsEntriesGo)
{
    TvezCustomOutline* outline = Pages().GetOutline();
    TPagesRun run(Report);
    run.Start(false);
    run.NewPage(Page);
    outline->LevelRoot();
    outline->AddItem("Group", 10);
    // A new entry becomes the current one, so Row is put under Group and the current item lies
    // inside the part that is cleared next.
    outline->AddItem("Row", 20);
    Pages().ClearFirstPassPages();
    // The current item must be reset along with the entries, or it would point to an item that no
    // longer exists.
    EXPECT_EQ(outline->GetCurItem(), nullptr);
    EXPECT_EQ(outline->GetCount(), 0);
    // Without a current item the entry goes under the root.
    outline->AddItem("Again", 5);
    outline->LevelRoot();
    EXPECT_EQ(outline->GetCount(), 1);
    run.End();
    Pages().Clear();
    // Clear drops the entries as well and has to reset the current item in the same way.
    EXPECT_EQ(outline->GetCurItem(), nullptr);
}

// The first pass exists to learn the anchors and the page totals, so its pages and outline entries
// are thrown away while these are kept for the final pass.
TEST_F(PreviewPagesTest, ADoublePassKeepsAnchorsAndNumbersOfTheFirstPass)
{
    Report.GetEngineOptionsObject().SetDoublePass(true);
    TPagesRun run(Report);
    run.Start(false);
    run.NewPage(Page);
    Pages().AddAnchor("First");
    Pages().GetOutline()->LevelRoot();
    Pages().GetOutline()->AddItem("Entry", 0);
    run.NewPage(Page);
    Pages().ResetLogicalPageNumber();
    Pages().ClearFirstPassPages();
    EXPECT_EQ(Pages().GetCount(), 0);
    EXPECT_EQ(dynamic_cast<TvezOutline*>(Pages().GetOutline())->Root()->GetCount(), 0);
    EXPECT_EQ(Pages().RootChild("anchors")->GetCount(), 1);
    TvezXMLItem* numbers = Pages().RootChild("logicalpagenumbers");
    ASSERT_EQ(numbers->GetCount(), 2);
    // Both pages of the first pass belong to one logical group of two, so the last entry holds the
    // total 2.
    EXPECT_EQ(numbers->GetItems(1)->GetProp("t", TvezXMLCodePage::Cp1251), "2");

    // The final pass is set before BeginPass, and both come before the first new page. From then
    // on pages use the stored numbers.
    run.Engine.SetFinalPass(true);
    Pages().BeginPass();
    run.NewPage(Page);
    // The total is known on the first page already, where a single pass would still give 0.
    EXPECT_EQ(Pages().GetLogicalTotalPages(), 2);
    run.NewPage(Page);
    EXPECT_EQ(Pages().GetLogicalPageNo(), 2);
    run.End();
    // The final pass goes through the two entries again instead of adding two more; four would
    // mean that it counted anew.
    EXPECT_EQ(numbers->GetCount(), 2);
    EXPECT_EQ(Pages().GetCount(), 2);
}

TEST_F(PreviewPagesTest, WritingOverAnUnloadedPageAddsToItsObjects)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    // One megabyte. A page has ten texts of 60000 characters, 600000 in all, so two pages already
    // exceed the limit and the earlier ones have to leave memory.
    Report.GetEngineOptionsObject().SetMaxMemSize(1);
    TPagesRun run(Report);
    run.Start();
    for (int page = 0; page < 5; ++page) {
        run.NewPage(Page);
        for (int row = 0; row < 10; ++row) {
            // Long texts make a megabyte quickly.
            SetMemo(Memo1, std::string(60000, 'a' + static_cast<char>(page)));
            run.Show(Data, 40 + row * 20);
        }
    }
    TvezXMLItem* pages = Pages().RootChild("previewpages");
    // Makes sure the page to be written over is really out of memory; otherwise the test would not
    // reach the case it is for.
    EXPECT_FALSE(pages->GetItems(2)->GetLoaded());
    // The engine goes back to write beside the page before it.
    Pages().SetCurrentPage(1);
    // With page 1 current and page 2 present, NewPage steps onto the existing page and does not
    // append, so the count stays at five.
    run.NewPage(Page);
    EXPECT_EQ(Pages().GetCurrentPage(), 2);
    EXPECT_EQ(Pages().GetCount(), 5);
    // The last position is taken from the objects already stored on the page: the tenth row is at
    // 40 + 9 * 20 = 220 and is 20 high.
    EXPECT_DOUBLE_EQ(Pages().GetLastY(), 240);
    SetMemo(Memo1, "beside");
    run.Show(Data, 300);
    // Ten old objects and the new one. Had the page not been read back first, the count would
    // begin at zero.
    EXPECT_EQ(Pages().GetCurPosition(), 11);
    run.End();
    // Browsing with a cache of one evicts the page written over, which
    // keeps what the engine added.
    Report.GetPreviewOptions().SetPagesInCache(1);
    // Each round ends on page 4, so page 2 has been let go again by then. The second round reads
    // it back after its first eviction and evicts it once more.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < Pages().GetCount(); ++i)
            Pages().GetPage(i);
    EXPECT_FALSE(pages->GetItems(2)->GetLoaded());
    auto page = Pages().GetPage(2);
    ASSERT_EQ(page->GetObjects().size(), 11u);
    const std::string first = MemoText(page->GetObjects()[0]->GetObjects()[0]);
    EXPECT_EQ(first.size(), 60000u);
    // Page 2 was filled with the third letter, so any other character would mean that the text of
    // another page was read.
    EXPECT_EQ(first.find_first_not_of('c'), std::string::npos);
    EXPECT_EQ(MemoText(page->GetObjects()[10]->GetObjects()[0]), "beside");
}

// The limit is given in megabytes, and 4096 of them are 2 to the power of 32 bytes. In 32 bits
// that product wraps to 0, a limit that would send pages to the swap file at once.
TEST_F(PreviewPagesTest, ALargeMemoryLimitDoesNotOverflow)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    Report.GetEngineOptionsObject().SetMaxMemSize(4096);
    RunRows(60);
    // 4096 megabytes are never reached: nothing went to the swap file.
    EXPECT_TRUE(Pages().GetDocument().GetSwapFileName().empty());
    for (int i = 0; i < Pages().GetCount(); ++i)
        EXPECT_TRUE(Pages().RootChild("previewpages")->GetItems(i)->GetLoaded());
}

TEST_F(PreviewPagesTest, APartiallyLoadedFileIsNeverWrittenInto)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    Report.GetPreviewOptions().SetPagesInCache(1);
    RunRows(200);
    TTempFolder folder("vez-pages");
    Report.GetEngineOptionsObject().SetTempDir(folder.Path());
    const std::string file = folder.File("events.vp3");
    Pages().SaveToFile(file);
    const std::string bytes = ReadFile(file);
    // Read before the load, while the pages still come from the run, so the texts are independent
    // of the file tested below.
    const std::vector<std::string> before = AllPageTexts();

    Pages().LoadFromStream(std::make_unique<TFileStream>(file, fmOpenRead), true);
    Pages().Initialize();
    ASSERT_EQ(Pages().GetCount(), 20);
    // Going backwards and several times makes each page be evicted and read again with a cache of
    // one. Every page is compared in all three rounds.
    for (int round = 0; round < 3; ++round)
        for (int i = Pages().GetCount() - 1; i >= 0; --i)
            EXPECT_EQ(PageText(Pages().GetPage(i).get()), before[static_cast<size_t>(i)]);
    // The file is open as the source of the pages, so an eviction that wrote to it would change
    // these bytes.
    EXPECT_EQ(ReadFile(file), bytes);
    // The evicted pages were only let go: they read back from the file,
    // and no swap file was needed.
    EXPECT_FALSE(Pages().RootChild("previewpages")->GetItems(5)->GetLoaded());
    EXPECT_TRUE(Pages().GetDocument().GetSwapFileName().empty());

    // Saving over the file the pages came from leaves a whole file.
    Pages().SaveToFile(file);
    EXPECT_EQ(ReadFile(file), bytes);
    for (int i = 0; i < Pages().GetCount(); ++i)
        EXPECT_EQ(PageText(Pages().GetPage(i).get()), before[static_cast<size_t>(i)]);
}

TEST_F(PreviewPagesTest, APageHeldByACallerOutlivesItsEviction)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    Report.GetPreviewOptions().SetPagesInCache(1);
    RunRows(50);
    // The result shares ownership of the page, so it stays valid while this variable lives,
    // whatever the cache does.
    auto held = Pages().GetPage(3);
    const std::string text = PageText(held.get());
    for (int i = 0; i < Pages().GetCount(); ++i)
        Pages().GetPage(i);
    // Stores the held page over the one it came from, although the cache has meanwhile replaced
    // it; then Clear removes the document as well.
    Pages().ModifyPage(3, held.get());
    Pages().Clear();
    // Still whole: the cache and the edit let go of it, the holder did not.
    EXPECT_EQ(PageText(held.get()), text);
    // Page 3 counts from 0, so it starts with row 3 * 10 + 1. It has no title, hence the first
    // object is a row and its first child is Memo1.
    EXPECT_EQ(MemoText(held->GetObjects()[0]->GetObjects()[0]), "Event 31");
}

// An empty value that differs from the template has to be stored as a difference. If it were
// skipped as empty, the page would come back with the template's command.
TEST_F(PreviewPagesTest, AnObjectWithCompleteDeltasComesBackAtItsDefaults)
{
    vezRegisterDMPClasses();
    auto* dmpPage = new TvezDMPPage(&Report);
    dmpPage->SetName("DMPPage1");
    auto* band = new TvezMasterData(dmpPage);
    band->SetName("MasterData2");
    band->SetHeight(20);
    auto* command = new TvezDMPCommand(band);
    command->SetName("Command1");
    command->SetCommand("1B40");
    TPagesRun run(Report);
    run.Start();
    run.NewPage(dmpPage);
    // Emptied only after NewPage, so the object shown differs from the page it was started from.
    // Emptied earlier, there would be no difference to store.
    command->SetCommand("");
    run.Show(band, 0);
    run.End();
    auto commandOf = [](TvezReportPage* page) {
        return dynamic_cast<TvezDMPCommand*>(page->GetObjects()[0]->GetObjects()[0])->GetCommand();
    };
    EXPECT_EQ(commandOf(Pages().GetPage(0).get()), "");
    const std::string saved = Saved();
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    stream.SetPosition(0);
    Pages().LoadFromStream(stream);
    // The same check after saving and loading, as the empty value has to survive in the file too
    // and not just in memory.
    EXPECT_EQ(commandOf(Pages().GetPage(0).get()), "");
}

// ----- outline, dictionary, picture cache ------------------------------------------

// Every entry made since a block began moves with the block, by as much as
// the block moved, whichever of the block's bands it belongs to and however
// deep; the entries before it stay.
TEST_F(PreviewPagesTest, TheOutlineNestsEntriesAndMovesTheOnesMadeSinceABlockBegan)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    TvezCustomOutline* outline = Pages().GetOutline();
    outline->LevelRoot();
    // Going up from the root stays at the root, so the entry below still gets a valid parent.
    outline->LevelUp();
    EXPECT_EQ(outline->GetCurItem(), Pages().GetOutline()->GetCurItem());
    EXPECT_EQ(outline->GetCurItem(), dynamic_cast<TvezOutline*>(outline)->Root());
    outline->AddItem("Group 1", 10);
    // A position is the current item and the number of entries it has: Group 1 with none yet. A
    // later shift takes the entries of that parent from this count on.
    const TvezOutlinePosition before = outline->GetCurPosition();
    EXPECT_EQ(before.Parent, outline->GetCurItem());
    EXPECT_EQ(before.Count, 0);
    outline->AddItem("Row 1", 20);
    outline->LevelUp();
    // Taken back at the level of Group 1, after Row 1, so the count of 1 leaves Row 1 out of the
    // block.
    const TvezOutlinePosition from = outline->GetCurPosition();
    EXPECT_EQ(from.Count, 1);
    outline->AddItem("Row 2", 300);
    outline->AddItem("Detail", 310);
    // Twice up: from Detail to Row 2, then to Group 1, so that Row 3 becomes a sister of Row 2.
    outline->LevelUp();
    outline->LevelUp();
    outline->AddItem("Row 3", 400);
    outline->LevelUp();
    // The block of rows 2 and 3 went from 300 to 50 of the next page.
    run.NewPage(Page);
    // Row 2 goes from 300 to 50 and Row 3 from 400 to 150. The page number changes as well, to
    // that of the current page, 1.
    outline->ShiftItems(from, -250);
    struct TCase {
        int Index;
        const char* Text;
        int Page, Top;
    };
    // Goes from the root down to Group 1 and compares the listed entries by index. It leaves Group
    // 1 as the current item, which the calls of LevelDown(1) after it rely on.
    auto check = [&](std::initializer_list<TCase> cases) {
        outline->LevelRoot();
        ASSERT_EQ(outline->GetCount(), 1);
        outline->LevelDown(0);
        ASSERT_EQ(outline->GetCount(), 3);
        for (const TCase& c : cases) {
            std::string text;
            // Values no entry has, so one that GetItem did not write shows up in the comparison.
            int page = -5, top = -5;
            outline->GetItem(c.Index, text, page, top);
            EXPECT_EQ(text, c.Text);
            EXPECT_EQ(page, c.Page) << c.Text;
            EXPECT_EQ(top, c.Top) << c.Text;
        }
    };
    check({ { 0, "Row 1", 0, 20 }, { 1, "Row 2", 1, 50 }, { 2, "Row 3", 1, 150 } });
    outline->LevelDown(1);
    std::string text;
    int page = -5, top = -5;
    outline->GetItem(0, text, page, top);
    EXPECT_EQ(page, 1);
    // Detail lies a level deeper than the saved position and still moved: 310 - 250 = 60.
    EXPECT_EQ(top, 60);

    // A block that began before the group's first entry takes all of them.
    run.NewPage(Page);
    // The count of 0 includes Row 1 this time. Tops grow by 5, and all three entries go to page 2,
    // the current one.
    outline->ShiftItems(before, 5);
    check({ { 0, "Row 1", 2, 25 }, { 1, "Row 2", 2, 55 }, { 2, "Row 3", 2, 155 } });
    // Nothing moves without a position to move from.
    outline->ShiftItems({}, 100);
    check({ { 0, "Row 1", 2, 25 } });

    // An entry without "top" leaves the caller's value.
    outline->LevelDown(1);
    // The current item is Row 2, so this is Detail, its only entry.
    outline->GetCurItem()->GetItems(0)->DeleteProp("top");
    top = -7;
    outline->GetItem(0, text, page, top);
    EXPECT_EQ(top, -7);
    run.End();
}

// The next number comes from the highest one taken for that prefix, not from the number of
// entries: m10000 alone leads to m10001, and names with b do not count for m.
TEST(Dictionary, UniqueNamesContinueAfterTheHighestTaken)
{
    struct TCase {
        std::vector<std::string> Taken;
        std::string Expected;
    };
    const TCase cases[] = {
        { {}, "m1" },
        { { "m1", "m2", "m3" }, "m4" },
        { { "m1", "m2", "m3", "m4", "m5" }, "m6" },
        { { "m10000" }, "m10001" },
        { { "b1", "b2" }, "m1" },
    };
    for (const TCase& c : cases) {
        TvezDictionary dictionary;
        for (const std::string& name : c.Taken)
            dictionary.Add(name, "Page0." + name, nullptr);
        EXPECT_EQ(dictionary.CreateUniqueName("m"), c.Expected);
    }
    TvezDictionary dictionary;
    dictionary.Add("m10", "Page0.Memo10", nullptr);
    dictionary.Add("b1", "Page0.Band1", nullptr);
    dictionary.Add("m2", "Page1.Memo2", nullptr);
    // Names are sorted as text, so m10 comes before m2. Code that walks the dictionary must not
    // expect numeric order.
    EXPECT_EQ(dictionary.GetNames(), (std::vector<std::string> { "b1", "m10", "m2" }));
    // Short names are found without regard to case; an unknown one gives an empty name and a null
    // object, not an exception.
    EXPECT_EQ(dictionary.GetSourceName("M2"), "Page1.Memo2");
    EXPECT_EQ(dictionary.GetSourceName("x1"), "");
    EXPECT_EQ(dictionary.GetObject("x1"), nullptr);
}

TEST_F(PreviewPagesTest, PicturesAreStoredOnceAndComeBackByNumber)
{
    TvezPictureCache cache;
    auto* picture = new TvezPictureView(Data);
    picture->SetName("Picture1");
    cache.AddPicture(picture);
    // Index 0 stands for no picture. Stored pictures count from 1, so index 1 is the first item of
    // the cache.
    EXPECT_EQ(picture->GetImageIndex(), 0);
    EXPECT_EQ(cache.GetCount(), 0);

    // A 1x1 bitmap.
    const std::string bmp = std::string("BM") + std::string("\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 16)
        + std::string("\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 36)
        + std::string("\xff\0\0\0", 4);
    picture->GetPicture().LoadFromBytes(bmp, "test");
    cache.AddPicture(picture);
    EXPECT_EQ(picture->GetImageIndex(), 1);
    TvezXMLItem element;
    cache.SaveToXML(&element);
    ASSERT_EQ(element.GetCount(), 1);
    // The bytes are stored as upper case hexadecimal, two digits each, so eight digits cover the
    // first four bytes; B and M give 42 and 4D.
    EXPECT_EQ(element.GetItems(0)->GetProp("stream", TvezXMLCodePage::Cp1251).substr(0, 8), "424D3A00");

    TvezPictureCache loaded;
    loaded.LoadFromXML(&element);
    // Cleared first, so that the width found below must come from the loaded cache and not from
    // what the view still held.
    picture->GetPicture().Clear();
    loaded.GetPicture(picture);
    EXPECT_EQ(picture->GetPicture().GetWidth(), 1);
    // The view still shows the picture fetched before; index 0 has to empty it, not leave it as it
    // is.
    picture->SetImageIndex(0);
    loaded.GetPicture(picture);
    EXPECT_TRUE(picture->GetPicture().Empty());
    // One past the single stored picture: the index is out of range and the view stays empty,
    // without an exception.
    picture->SetImageIndex(2);
    loaded.GetPicture(picture);
    EXPECT_TRUE(picture->GetPicture().Empty());

    // Damaged bytes in a file: the picture keeps its number, empty.
    element.GetItems(0)->SetProp("stream", "XYZ", TvezXMLCodePage::Cp1251);
    TStringList errors;
    loaded.LoadFromXML(&element, &errors);
    // The damaged entry keeps its place in the cache. Dropping it would shift the numbers of the
    // pictures after it, and pages would show the wrong ones.
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(errors.Count(), 1);
    picture->SetImageIndex(1);
    loaded.GetPicture(picture, &errors);
    EXPECT_TRUE(picture->GetPicture().Empty());
}

// ----- the file as other programs read it ------------------------------------------

TEST_F(PreviewPagesTest, ASavedFileIsWellFormedXMLWithCyrillicTextsInTheirCodePages)
{
    Report.GetReportOptions().SetName("События");
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    Pages().GetOutline()->LevelRoot();
    Pages().GetOutline()->AddItem("Группа", 10);
    Pages().AddAnchor("Якорь");
    // Quotes, an ampersand and angle brackets would break an attribute if written as they are, so
    // the text tests escaping together with Cyrillic.
    SetMemo(Memo1, "Дверь \"1\" & <2>");
    run.Show(Data, 40);
    run.End();
    TTempFolder folder("vez-pages");
    const std::string file = folder.File("events.vp3");
    Pages().SaveToFile(file);
    const std::string bytes = ReadFile(file);
    // Windows-1251 bytes of the report name, the outline entry and the
    // anchor; UTF-8 for the memo text.
    EXPECT_NE(bytes.find("ReportOptions.Name=\"\xD1\xEE\xE1\xFB\xF2\xE8\xFF\""), std::string::npos);
    EXPECT_NE(bytes.find("text=\"\xC3\xF0\xF3\xEF\xEF\xE0\""), std::string::npos);
    EXPECT_NE(bytes.find("text=\"\xDF\xEA\xEE\xF0\xFC\""), std::string::npos);
    // The special characters are expected as decimal character references, the quote as number 34
    // and the ampersand as 38, while the Cyrillic letters stay as plain UTF-8 bytes.
    EXPECT_NE(bytes.find("\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8C &#34;1&#34; &#38; &#60;2&#62;"), std::string::npos);

    TvezReport other(nullptr);
    auto& pages = dynamic_cast<TvezPreviewPages&>(*other.GetPreviewPages());
    ASSERT_TRUE(pages.LoadFromFile(file));
    EXPECT_EQ(other.GetReportOptions().GetName(), "События");
    // The lookup ignores case for Cyrillic letters too: the anchor was added with a capital.
    EXPECT_EQ(pages.GetAnchorPage("якорь"), 1);
    pages.GetOutline()->LevelRoot();
    std::string text;
    int page = -1, top = -1;
    pages.GetOutline()->GetItem(0, text, page, top);
    EXPECT_EQ(text, "Группа");
    EXPECT_EQ(MemoText(pages.GetPage(0)->GetObjects()[0]->GetObjects()[0]), "Дверь \"1\" & <2>");
}

TEST_F(PreviewPagesTest, OtherXMLReadersAcceptASavedFile)
{
    Report.GetReportOptions().SetName("Events");
    RunRows(30);
    TTempFolder folder("vez-pages");
    const std::string file = folder.File("events.vp3");
    Pages().SaveToFile(file);
    // The memo texts are UTF-8 Cyrillic; every other attribute is ASCII,
    // which both readers take whatever the document's code page.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
    else
        ADD_FAILURE() << "xmllint (libxml2-utils) is not installed";
    // The script exits with a nonzero status if parsing fails or the root has another name, so one
    // comparison with 0 covers both.
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"import sys, xml.dom.minidom; "
                           "d = xml.dom.minidom.parse(sys.argv[1]); "
                           "assert d.documentElement.tagName == 'preparedreport'\" '"
                           + file + "'")
                              .c_str()),
        0);
}

}

namespace {

TEST_F(PreviewPagesTest, EachAppendedPageReportsTheNewCount)
{
    std::vector<int> progress;
    // Other kinds of progress are left out, so the list holds just the page counts: 25 rows append
    // three pages and report 1, 2 and 3.
    Report.OnProgress = [&](TvezReport*, TvezProgressType type, int n) {
        if (type == TvezProgressType::ptRunning)
            progress.push_back(n);
    };
    RunRows(25);
    EXPECT_EQ(progress, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(PreviewPagesTest, ObjectsMadeDuringTheBuildJoinTheLastSourcePage)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    TvezMemoView made(nullptr);
    made.SetBounds(5, 6, 70, 18);
    SetMemo(&made, "made by a script");
    Pages().AddToSourcePage(&made);
    // The template's four memos already use m1 to m4, so the new object gets the next free number.
    EXPECT_EQ(made.GetShortName(), "m5");
    ASSERT_NE(made.GetSourceObject(), nullptr);
    // The source page receives an object that stands for this one and lives in the page's tree. It
    // is what later deltas are compared with, so the dictionary names it and not the local object.
    EXPECT_EQ(made.GetSourceObject()->GetParent(), Pages().GetSourcePage(0));
    EXPECT_EQ(Pages().GetDictionary().GetSourceName("m5"), "Page0." + made.GetSourceObject()->GetName());
    // Changed between joining the source page and being added, so the stored page must carry the
    // new text while the left edge of 5 still comes from the source object.
    SetMemo(&made, "shown");
    Pages().AddObject(&made);
    run.End();
    auto page = Pages().GetPage(0);
    ASSERT_EQ(page->GetObjects().size(), 1u);
    EXPECT_EQ(MemoText(page->GetObjects()[0]), "shown");
    EXPECT_DOUBLE_EQ(page->GetObjects()[0]->GetLeft(), 5);
}

TEST_F(PreviewPagesTest, ABandIsKnownOnItsPageAndFootersByTheirKind)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    run.Show(Data, 40);
    EXPECT_TRUE(Pages().BandExists(Data));
    EXPECT_FALSE(Pages().BandExists(Title));
    EXPECT_FALSE(Pages().BandExists(Footer));
    run.Show(Footer, 1000);
    TvezPageFooter otherFooter(nullptr);
    // This footer was never shown. It counts as present because a page footer is matched by its
    // class, while a data band is matched as the object itself.
    EXPECT_TRUE(Pages().BandExists(&otherFooter));
    // The lower edge of the row, 40 + 20. The footer at 1000 does not count, or no room would seem
    // to be left on the page.
    EXPECT_DOUBLE_EQ(Pages().GetLastY(), 60);
    run.NewPage(Page);
    // Both the known bands and the last position belong to the current page, so a new page starts
    // with none and 0.
    EXPECT_FALSE(Pages().BandExists(Data));
    EXPECT_DOUBLE_EQ(Pages().GetLastY(), 0);
    run.End();
}

TEST_F(PreviewPagesTest, APageOfANewSizeChangesItsSourcePage)
{
    TPagesRun run(Report);
    run.Start();
    run.NewPage(Page);
    Pages().UpdatePageDimensions(Page, 400, 300);
    TvezReportPage* source = Pages().GetSourcePage(0);
    EXPECT_EQ(source->GetPaperSize(), 256);
    // Paper sizes are kept in the unit that vez01cm converts from pixels. The division is not
    // exact, hence the tolerance, while the page size below is back in whole pixels.
    EXPECT_NEAR(source->GetPaperWidth(), 400 / vez01cm, 1e-6);
    EXPECT_NEAR(source->GetPaperHeight(), 300 / vez01cm, 1e-6);
    EXPECT_EQ(Pages().GetPageSize(0).X, 400);
    EXPECT_EQ(Pages().GetPageSize(0).Y, 300);
    // Another template page changes nothing.
    TvezReportPage other(nullptr);
    Pages().UpdatePageDimensions(&other, 100, 100);
    EXPECT_EQ(Pages().GetPageSize(0).X, 400);
    run.End();
}

TEST_F(PreviewPagesTest, ACompressedReportLoadsBackAndADamagedOneLoadsNothing)
{
    TvezGZipCompressor compressor(nullptr);
    Report.GetReportOptions().SetCompressed(true);
    RunRows(25);
    const std::vector<std::string> before = AllPageTexts();
    const std::string saved = Saved();
    // The two bytes that begin gzip data, so the test goes on only if the save was really
    // compressed.
    ASSERT_EQ(saved.substr(0, 2), "\x1f\x8b");
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    stream.SetPosition(0);
    // A partial load is asked for, and compressed data still gives all pages with the same texts.
    EXPECT_TRUE(Pages().LoadFromStream(stream, true));
    EXPECT_EQ(AllPageTexts(), before);

    std::string damaged = saved;
    // Two neighbouring bytes in the middle are changed and the length is kept, so the beginning
    // still looks like gzip and the damage shows up only while unpacking.
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    TMemoryStream bad;
    bad.WriteBuffer(damaged.data(), static_cast<int64_t>(damaged.size()));
    bad.SetPosition(0);
    Report.GetErrors().Clear();
    // Failing to unpack returns false with one error in the report, unlike a stream that is no
    // prepared report, for which loading throws. The old pages are gone in both cases.
    EXPECT_FALSE(Pages().LoadFromStream(bad));
    EXPECT_EQ(Pages().GetCount(), 0);
    EXPECT_EQ(Report.GetErrors().Count(), 1);

    // A file that cannot be unpacked is no file loaded.
    TTempFolder folder("vez-pages");
    const std::string file = folder.File("damaged.vp3");
    WriteFileAtomic(file, damaged);
    Report.GetErrors().Clear();
    EXPECT_FALSE(Pages().LoadFromFile(file));
    // Even with the second argument, which makes a missing file throw, data that cannot be
    // unpacked gives false.
    EXPECT_FALSE(Pages().LoadFromFile(file, true));
    EXPECT_EQ(Pages().GetCount(), 0);
    EXPECT_NE(Report.GetErrors().GetText().find("Ошибка распаковки данных"), std::string::npos);
}

TEST_F(PreviewPagesTest, APartialLoadFromTheCallersStreamOutlivesThatStream)
{
    Report.GetEngineOptionsObject().SetUseFileCache(true);
    Report.GetPreviewOptions().SetPagesInCache(2);
    RunRows(60);
    const std::vector<std::string> before = AllPageTexts();
    {
        // The bytes and the stream both end with this block, while pages marked for later are
        // still unread. The load therefore has to keep what it needs by itself.
        const std::string saved = Saved();
        TMemoryStream stream;
        stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
        stream.SetPosition(0);
        Pages().LoadFromStream(stream, true);
    }
    // Page 5 is among the marked ones and nobody has asked for it yet, so the comparison below has
    // to fetch it after the stream is gone.
    EXPECT_FALSE(Pages().RootChild("previewpages")->GetItems(5)->GetLoaded());
    EXPECT_EQ(AllPageTexts(), before);
}

// The writer marks only pages from the third on as left in the file; a
// file that marks other elements (edited by hand, or forged) gives the same
// pages loaded partially as loaded whole, and saving them changes nothing.
TEST_F(PreviewPagesTest, AMarkInsideAPageOrOutsideThePagesIsReadAtOnce)
{
    RunRows(25);
    const std::string saved = Saved();
    const std::vector<std::string> pages = AllPageTexts();
    const size_t thirdPage = saved.find(" ld=\"0\"");
    ASSERT_NE(thirdPage, std::string::npos);
    // Marks the first element of that name from the given place on.
    auto marked = [&saved](const std::string& name, size_t from = 0) {
        const size_t at = saved.find("<" + name, from);
        EXPECT_NE(at, std::string::npos) << name;
        std::string text = saved;
        // Inserted right behind the element's name, before its other attributes, which keeps the
        // element well formed.
        text.insert(at + 1 + name.size(), " ld=\"0\"");
        return text;
    };
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    // The second case starts its search at the mark of the third page, so it finds a band inside a
    // page that is itself left in the file, one mark within another.
    const TCase cases[] = {
        { "a band on the first page", marked("b2") },
        { "a band on a page left in the file", marked("b2", thirdPage) },
        { "the pages", marked("previewpages") },
        { "the source pages", marked("sourcepages") },
        { "a source page's band", marked("TvezMasterData") },
        { "the dictionary", marked("dictionary") },
        { "the logical page numbers", marked("logicalpagenumbers") },
        { "the root", marked("preparedreport") },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool partial : { false, true }) {
            SCOPED_TRACE(partial ? "partial" : "whole");
            auto stream = std::make_unique<TMemoryStream>();
            stream->WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
            stream->SetPosition(0);
            Pages().LoadFromStream(std::move(stream), partial);
            // One source page and seven names show that the marked parts were read in full; an
            // element passed over would give smaller counts or blank pages.
            EXPECT_EQ(Pages().GetSourcePageCount(), 1);
            EXPECT_EQ(Pages().GetDictionary().GetCount(), 7);
            EXPECT_EQ(AllPageTexts(), pages);
            // Saving again shows whether the added mark leads to an element being written without
            // its content, which the pages in memory alone would not reveal.
            const std::string again = Saved();
            TMemoryStream reread;
            reread.WriteBuffer(again.data(), static_cast<int64_t>(again.size()));
            reread.SetPosition(0);
            Pages().LoadFromStream(reread);
            EXPECT_EQ(AllPageTexts(), pages);
        }
    }
}

TEST_F(PreviewPagesTest, DictionaryNamesAreReadAsAttributeValues)
{
    RunRows(2);
    std::string saved = Saved();
    // An entity in the name reads as its character.
    const std::string plain = "<m2 name=\"Page0.Memo1\"/>";
    const size_t at = saved.find(plain);
    ASSERT_NE(at, std::string::npos);
    // The reference to character 49 is the digit 1, so the name is the same as before once read.
    // Taken literally it would match no object, and the short name would be dropped with an error.
    saved.replace(at, plain.size(), "<m2 name=\"Page0.Memo&#49;\"/>");
    TMemoryStream stream;
    stream.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    stream.SetPosition(0);
    Report.GetErrors().Clear();
    Pages().LoadFromStream(stream);
    EXPECT_EQ(Report.GetErrors().Count(), 0) << Report.GetErrors().GetText();
    EXPECT_EQ(Pages().GetDictionary().GetSourceName("m2"), "Page0.Memo1");
    // Object 1 is the first row, after the title; its text is found only if m2 led to the right
    // source memo.
    EXPECT_EQ(MemoText(Pages().GetPage(0)->GetObjects()[1]->GetObjects()[0]), "Event 1");
}

}

namespace {

TEST_F(PreviewPagesTest, AForeignFileLoadsNothingAndNamesTheFile)
{
    RunRows(3);
    TTempFolder folder("vez-pages");
    const std::string file = folder.File("foreign.vp3");
    {
        // The block closes the file before it is loaded, so that its whole content is on disk.
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\"?><TvezReport><TvezReportPage Name=\"Page1\"/></TvezReport>";
    }
    const std::string bytes = ReadFile(file);
    Report.GetErrors().Clear();
    // It throws even without the second argument: the file exists and can be read, but its root is
    // not that of a prepared report. The three rows held before are lost, as with a broken stream.
    EXPECT_THROW(Pages().LoadFromFile(file), Exception);
    EXPECT_EQ(Pages().GetCount(), 0);
    ASSERT_EQ(Report.GetErrors().Count(), 1);
    // The error has to name the path, as the message alone would not tell a user which file was
    // refused.
    EXPECT_NE(Report.GetErrors().Get(0).find(file), std::string::npos);
    EXPECT_EQ(ReadFile(file), bytes);
}

}
