/*
 * Builds a small report through the real page-building run, shows it in a preview on a form, and
 * checks outline, search, saving and loading against the built pages. SetUp works in a fixed
 * order: the report's components, the run that shows one band a page and adds its outline entry,
 * then the form with the preview, and last the report is given its preview. The tests act on the
 * preview but count pages in the report's own preview pages, so both sides have to agree. The
 * failure tests load unusable files and expect pages, outline and search to stay as they were.
 */
#include "report/output/preview/vez_preview.h"

#include "platform/gui/forms.h"
#include "platform/gui/tree_view.h"
#include "platform/core/file_io.h"
#include "report/output/pages/vez_gzip_compressor.h"
#include "report/output/preview/vez_preview_workspace.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A built report of three pages, one text line and one outline entry on
// each, shown in a preview.
class TPreviewReportTest : public testing::Test {
protected:
    // SetUp asks for this while it builds; the test framework calls SetUp after construction, so
    // an override in a derived fixture takes effect.
    virtual int PageCount() const { return 3; }
    void SetUp() override
    {
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        auto* page = new TvezReportPage(&Report);
        page->SetName("Page1");
        auto* band = new TvezMasterData(page);
        band->SetName("MasterData1");
        band->SetHeight(20);
        auto* memo = new TvezMemoView(band);
        memo->SetName("Memo1");
        memo->SetBounds(0, 0, 300, 18);
        TPagesRun run(Report);
        run.Start();
        TvezCustomOutline* outline = Report.GetPreviewPages()->GetOutline();
        for (int i = 1; i <= PageCount(); ++i) {
            run.NewPage(page);
            SetMemo(memo, "Line of page " + std::to_string(i));
            run.Show(band, 40);
            // Going back to the root before adding keeps the entries side by side, and the tests
            // read them as items 0 to 2 of the tree.
            outline->LevelRoot();
            outline->AddItem("Section " + std::to_string(i), 40);
        }
        run.End();
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 800, 600);
        Preview = new TvezPreview(Form.get());
        Preview->SetParent(Form.get());
        Preview->SetAlign(alClient);
        Form->Show();
        Report.SetPreview(Preview);
    }
    // The form owns the preview, so both go here while Report and Engine, which are members, still
    // live.
    void TearDown() override { Form.reset(); }
    int Count() const { return Report.GetPreviewPages()->GetCount(); }

    TStartedEngine Engine;
    TvezReport Report { nullptr };
    std::unique_ptr<TForm> Form;
    TvezPreview* Preview { nullptr };
    TTempFolder Folder;
};

TEST_F(TPreviewReportTest, OutlineLeadsToItsPages)
{
    TTreeView& tree = Preview->GetOutlineTree();
    ASSERT_EQ(tree.GetCount(), 3);
    EXPECT_EQ(tree.GetItem(2)->GetText(), "Section 3");
    // Item 2 is the third entry and page numbers count from 1, so it must lead to page 3.
    tree.ClickNode(tree.GetItem(2));
    EXPECT_EQ(Preview->GetPageNo(), 3);
    tree.ClickNode(tree.GetItem(0));
    EXPECT_EQ(Preview->GetPageNo(), 1);
}

TEST_F(TPreviewReportTest, FindsTheTextOfBuiltPages)
{
    ASSERT_TRUE(Preview->FindText("page 2", true, false));
    EXPECT_EQ(Preview->GetWorkspace().GetFindPageIndex(), 1);
    EXPECT_FALSE(Preview->FindText("page 4", true, false));
}

TEST_F(TPreviewReportTest, SavedPagesLoadBack)
{
    const std::string file = Folder.File("report.vp3");
    Preview->SaveToFile(file);
    ASSERT_TRUE(FileExists(file));
    // Taking one page away makes the reload visible: the count goes from 3 to 2 and back to 3.
    Preview->DeletePage();
    ASSERT_EQ(Count(), 2);
    Preview->LoadFromFile(file);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Preview->GetPageNo(), 1);
    EXPECT_EQ(Preview->GetOutlineTree().GetCount(), 3);
    EXPECT_FALSE(Preview->GetLocked());
}

TEST_F(TPreviewReportTest, AFileThatDoesNotLoadKeepsThePagesShown)
{
    const std::string broken = Folder.File("broken.vp3");
    // The text breaks off inside a page tag, so reading fails only after the list of pages has
    // begun.
    std::ofstream(broken, std::ios::binary) << "<?xml version=\"1.0\"?><preparedreport><previewpages><page";
    struct TCase {
        std::string File;
        std::string Says;
    };
    TNonRegularFiles others;
    std::vector<TCase> cases { { Folder.File("missing.vp3"), "файл не существует" }, { broken, "" } };
    for (const std::string& path : others.Paths())
        cases.push_back({ path, "это не обычный файл" });
    for (const TCase& c : cases) {
        // Made anew for each file, so the count of one box covers this load alone.
        TScriptedDialogs dialogs;
        EndsAtOnce(c.File, [&] { Preview->LoadFromFile(c.File); });
        EXPECT_EQ(Count(), 3) << c.File;
        EXPECT_EQ(Preview->GetOutlineTree().GetCount(), 3) << c.File;
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.File;
        EXPECT_NE(dialogs.Boxes[0].Text.find(c.File), std::string::npos);
        EXPECT_NE(dialogs.Boxes[0].Text.find(c.Says), std::string::npos) << dialogs.Boxes[0].Text;
        EXPECT_FALSE(Preview->GetBusy());
    }
    ASSERT_TRUE(Preview->FindText("page 3", true, false));
}

// The same report of ten pages.
class TPreviewOfTenPagesTest : public TPreviewReportTest {
protected:
    int PageCount() const override { return 10; }
};

// A prepared report that cannot be unpacked leaves the pages shown as they
// were, and the user is told once, however the report shows its errors.
TEST_F(TPreviewOfTenPagesTest, ACompressedFileThatCannotBeUnpackedKeepsThePagesShownAndSaysSoOnce)
{
    // Made, the compressor is the one every report uses.
    TvezGZipCompressor compressor(nullptr);
    Report.GetReportOptions().SetCompressed(true);
    const std::string file = Folder.File("damaged.vp3");
    Report.GetPreviewPages()->SaveToFile(file);
    std::string bytes = ReadFileBytes(file, 1 << 24);
    // These two bytes open a gzip stream; checking them first makes sure that the next step
    // damages compressed data and not plain text.
    ASSERT_EQ(bytes.substr(0, 2), "\x1F\x8B");
    // The container's check of what it holds no longer matches.
    bytes.back() ^= 1;
    // The last byte of a gzip stream is the top byte of the stored length, so flipping its lowest
    // bit puts that length off by 16777216.
    WriteFileAtomic(file, bytes);
    for (TvezSilentMode mode : { TvezSilentMode::simMessageBoxes, TvezSilentMode::simSilent,
             TvezSilentMode::simReThrow }) {
        SCOPED_TRACE(static_cast<int>(mode));
        // An exception that escaped LoadFromFile would fail the test, so even the rethrowing mode
        // has to end in one box.
        Report.GetEngineOptionsObject().SetNewSilentMode(mode);
        TScriptedDialogs dialogs;
        Preview->LoadFromFile(file);
        EXPECT_EQ(Count(), 10);
        EXPECT_EQ(Preview->GetOutlineTree().GetCount(), 10);
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_NE(dialogs.Boxes[0].Text.find("Ошибка распаковки данных"), std::string::npos) << dialogs.Boxes[0].Text;
        EXPECT_FALSE(Preview->GetBusy());
    }
    ASSERT_TRUE(Preview->FindText("page 10", true, false));
}

}
