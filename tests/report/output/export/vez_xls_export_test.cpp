#include "report/output/export/vez_xls_export.h"

#include "platform/core/stream.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"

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
