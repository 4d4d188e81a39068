#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/registry/design_registries.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class DotMatrix : public testing::Test {
protected:
    DotMatrix()
    {
        RegisterTestReportClasses();
        vezRegisterDMPClasses();
        Page = new TvezDMPPage(&Report);
        Page->SetName("Page1");
        Band = new TvezMasterData(Page);
        Band->SetName("MasterData1");
    }

    TTestReport Report;
    TvezDMPPage* Page { nullptr };
    TvezBand* Band { nullptr };
};

}

TEST_F(DotMatrix, ObjectsSnapToTheCharacterGrid)
{
    auto* line = new TvezDMPLineView(Band);
    auto* command = new TvezDMPCommand(Band);
    const struct {
        const char* Name;
        std::function<void()> Set;
        std::function<Extended()> Get;
        Extended Expected;
    } rows[] = {
        { "band top 20", [&] { Band->SetTop(20); }, [&] { return Band->GetTop(); }, 17 },
        { "band top 30", [&] { Band->SetTop(30); }, [&] { return Band->GetTop(); }, 34 },
        // 25.5 lines is a half: to the even neighbour.
        { "band height 25.5", [&] { Band->SetHeight(25.5L); }, [&] { return Band->GetHeight(); }, 34 },
        { "band left 10", [&] { Band->SetLeft(10); }, [&] { return Band->GetLeft(); }, 9.6L },
        { "line left 10", [&] { line->SetLeft(10); }, [&] { return line->GetLeft(); }, 14.4L },
        { "line left -10", [&] { line->SetLeft(-10); }, [&] { return line->GetLeft(); }, -14.4L },
        { "line top 20", [&] { line->SetTop(20); }, [&] { return line->GetTop(); }, 25.5L },
        { "line width 100", [&] { line->SetWidth(100); }, [&] { return line->GetWidth(); }, 96 },
        { "line width 100, baWidth",
          [&] {
              line->SetAlign(TvezAlign::baWidth);
              line->SetWidth(105);
          },
          [&] { return line->GetWidth(); }, 96 },
        { "line left 10, baRight",
          [&] {
              line->SetAlign(TvezAlign::baRight);
              line->SetLeft(10);
          },
          [&] { return line->GetLeft(); }, 4.8L },
        { "command left 10", [&] { command->SetLeft(10); }, [&] { return command->GetLeft(); }, 9.6L },
        { "command top 25", [&] { command->SetTop(25); }, [&] { return command->GetTop(); }, 17 },
    };
    for (const auto& row : rows) {
        row.Set();
        EXPECT_NEAR(static_cast<double>(row.Get()), static_cast<double>(row.Expected), 1e-9) << row.Name;
    }
    TvezReportPage plain(nullptr);
    auto* free = new TvezMasterData(&plain);
    free->SetTop(20);
    EXPECT_EQ(free->GetTop(), 20) << "a band of an ordinary page keeps its place";
}

TEST_F(DotMatrix, PaperIsWholeCharactersAndLines)
{
    Page->SetDefaults();
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 82 * 9.6 / 3.77953, 1e-9) << "A4 as 82 characters";
    EXPECT_NEAR(static_cast<double>(Page->GetLeftMargin()), 9.6 / 3.77953, 1e-12);
    EXPECT_NEAR(static_cast<double>(Page->GetTopMargin()), 17 / 3.77953, 1e-12);
    EXPECT_NEAR(static_cast<double>(std::fmod(Page->GetPaperHeight() * vez01cm, 17.0L)), 0, 1e-9);
    Page->SetPaperWidth(210);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 83 * 9.6 / 3.77953, 1e-9) << "rounded, not cut";
    EXPECT_EQ(Page->GetPaperSize(), 256);
    Page->SetPaperSize(9);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperWidth()), 83 * 9.6 / 3.77953, 1e-9);
    EXPECT_NEAR(static_cast<double>(Page->GetPaperHeight()), 66 * 17 / 3.77953, 1e-9);
}

TEST_F(DotMatrix, CommandBytes)
{
    const struct {
        const char* Command;
        std::string Bytes;
    } rows[] = {
        { "#27#64", "\x1B\x40" },
        { "1B40", "\x1B\x40" },
        { "1b4", "\x1B" },
        { "#0", std::string(1, '\0') },
        { "", "" },
        { "#255#13#10", "\xFF\r\n" },
    };
    TvezDMPCommand command(nullptr);
    for (const auto& row : rows) {
        command.SetCommand(row.Command);
        EXPECT_EQ(command.ToChr(), row.Bytes) << row.Command;
    }
    for (const char* bad : { "#27#", "#256", "#-1", "#1B", "1G", "#27x" }) {
        command.SetCommand(bad);
        EXPECT_THROW(command.ToChr(), EConvertError) << bad;
    }
}

TEST_F(DotMatrix, PageStyleReachesObjectsThatFollowIt)
{
    auto* following = new TvezDMPLineView(Band);
    auto* own = new TvezDMPLineView(Band);
    own->SetFontStyle(vezDMPStyle(fsxItalic));
    EXPECT_FALSE(own->GetParentFont());
    Page->SetFontStyle(vezDMPStyle(fsxBold) | vezDMPStyle(fsxCondensed));
    EXPECT_EQ(following->GetFontStyle(), vezDMPStyle(fsxBold) | vezDMPStyle(fsxCondensed));
    EXPECT_EQ(own->GetFontStyle(), vezDMPStyle(fsxItalic));
    EXPECT_EQ(Page->GetFont().GetName(), "Courier New");
    EXPECT_EQ(Page->GetFont().GetSize(), 12);
    EXPECT_EQ(Page->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(following->GetFont().GetStyle(), fsBold);

    TvezDMPLineView twin(nullptr);
    EXPECT_EQ(following->Diff(&twin), " FontStyle=\"33\"");
    TvezDMPCommand command(nullptr);
    TvezDMPCommand other(nullptr);
    command.SetCommand("#27<");
    EXPECT_EQ(command.Diff(&other), " Command=\"#27&#60;\"");
}

TEST_F(DotMatrix, ObjectsAreOfferedUnderTheirCategory)
{
    vezRegisterDMPObjects();
    int found = 0;
    for (int i = 0; i < vezObjects().GetCount(); ++i) {
        TvezObjectItem* item = vezObjects().GetObjectItem(i);
        if (item->ObjectClass == TClassRef::Of<TvezDMPLineView>() || item->ObjectClass == TClassRef::Of<TvezDMPCommand>()) {
            EXPECT_TRUE(item->Categories.Contains(ctDMP));
            EXPECT_EQ(item->ImageIndex, item->ObjectClass == TClassRef::Of<TvezDMPLineView>() ? 5 : 21);
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
    EXPECT_FALSE(FindElementClass("TvezDMPPage").IsNull());
}

TEST_F(DotMatrix, TemplateKeepsACharacterPage)
{
    Page->SetFontStyle(vezDMPStyle(fsxWide));
    Band->SetBounds(0, 17, 700, 34);
    auto* line = new TvezDMPLineView(Band);
    line->SetName("Line1");
    line->SetFontStyle(vezDMPStyle(fsx15cpi));
    line->SetBounds(10, 20, 100, 0);
    auto* command = new TvezDMPCommand(Band);
    command->SetName("Command1");
    command->SetCommand("#27#64");
    TMemoryStream stream;
    Report.SaveToStream(stream);
    const std::string saved = stream.Bytes();
    EXPECT_NE(saved.find("<TvezDMPPage Name=\"Page1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("FontStyle=\"64\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("FontStyle=\"256\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Command=\"#27#64\""), std::string::npos) << saved;

    TTestReport copy;
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.GetErrors().Count(), 0) << copy.GetErrors().GetText();
    auto* page = dynamic_cast<TvezDMPPage*>(copy.FindObject("Page1"));
    auto* copied = dynamic_cast<TvezDMPCommand*>(copy.FindObject("Command1"));
    ASSERT_TRUE(page && copied);
    EXPECT_EQ(page->GetFontStyle(), vezDMPStyle(fsxWide));
    EXPECT_EQ(copied->ToChr(), "\x1B\x40");
    TMemoryStream again;
    copy.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), saved);
}
