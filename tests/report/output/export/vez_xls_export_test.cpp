#include "report/output/export/vez_xls_export.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

class XLSExport : public testing::Test {
protected:
    XLSExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~XLSExport() override { vezFinalize(); }
};

TEST_F(XLSExport, AWorkbookIsSavedToAFileOnlyAndNamedXlsx)
{
    TvezXLSExport filter;
    EXPECT_EQ(filter.GetDescription(), "Документ Excel (OLE)");
    EXPECT_EQ(filter.GetFilterDesc(), "Файл Excel (*.xlsx)|*.xlsx");
    EXPECT_EQ(filter.GetDefaultExt(), ".xlsx");
    TMemoryStream stream;
    filter.SetStream(&stream);
    EXPECT_FALSE(filter.Start());
    filter.SetFileName("events.xlsx");
    filter.SetDefaultPath("/tmp/reports");
    EXPECT_EQ(filter.OutputFileName(), "/tmp/reports/events.xlsx");
}

TEST_F(XLSExport, TheSavedWorkbookIsOpenedOnRequest)
{
    TTempFolder folder;
    TRecordingShell shell;
    TvezXLSExport filter;
    filter.SetDefaultPath(folder.Path());
    filter.SetFileName("list.xlsx");
    filter.SetOpenExcelAfterExport(true);
    ASSERT_TRUE(filter.Start());
    TvezMemoView view(nullptr);
    view.SetBounds(0, 0, 100, 30);
    view.SetText(u"A");
    filter.ExportObject(&view);
    filter.FinishPage(nullptr, 0);
    filter.Finish();
    EXPECT_FALSE(filter.GetOutputFailed());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder.File("list.xlsx"), bytes));
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File("list.xlsx") });
}
