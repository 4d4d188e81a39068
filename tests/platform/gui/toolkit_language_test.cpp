#include "platform/gui/toolkit_language.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ToolkitText(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text).toStdString();
}

struct LanguageCase {
    const char* Term;
    bool Loaded;
    const char* Cancel;
    const char* FileName;
};

class ToolkitLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ToolkitLanguage, StandardTextsFollowTheProgramsLanguage)
{
    const LanguageCase& c = GetParam();
    EXPECT_EQ(SetToolkitLanguage(c.Term), c.Loaded);
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), c.Cancel);
    EXPECT_EQ(ToolkitText("QFileDialog", "File &name:"), c.FileName);
    SetToolkitLanguage("");
}

INSTANTIATE_TEST_SUITE_P(Terms, ToolkitLanguage,
    testing::Values(LanguageCase { "ru", true, "Отмена", "&Имя файла:" },
        LanguageCase { "ru_RU", true, "Отмена", "&Имя файла:" },
        // A language file's term the toolkit has no translation for.
        LanguageCase { "klingon", false, "Cancel", "File &name:" },
        LanguageCase { "", false, "Cancel", "File &name:" }));

TEST(ToolkitLanguageSwitch, AnotherLanguageReplacesTheFirst)
{
    ASSERT_TRUE(SetToolkitLanguage("ru"));
    EXPECT_FALSE(SetToolkitLanguage("klingon"));
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), "Cancel");
}

TEST(ToolkitLanguageSwitch, AFolderWithoutTranslationsLeavesEnglishSilently)
{
    TTempFolder empty;
    EXPECT_FALSE(SetToolkitLanguage("ru", empty.Path()));
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), "Cancel");
}

}
