/*
 * Checks that opening a target goes through the installed shell service, that the program can name
 * its own file and version, and that file patterns are matched within one folder. Recording shells
 * stand in for the real service during their lifetime, and the file search runs in a temporary
 * folder.
 */
#include "platform/shell/shell.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

TEST(Shell, OpeningGoesThroughTheInstalledServiceOnly)
{
    IShellService* real = &ShellService();
    {
        TRecordingShell shell;
        EXPECT_TRUE(ShellOpen("http://www.example.test/?from=configurator"));
        EXPECT_EQ(shell.Opened, (std::vector<std::string> { "http://www.example.test/?from=configurator" }));
        // Takes over from the first recorder while it lives. It refuses, yet still records the
        // request.
        TRecordingShell refusing(false);
        EXPECT_FALSE(ShellOpen("/nowhere"));
        EXPECT_EQ(refusing.Opened.size(), 1u);
    }
    EXPECT_EQ(&ShellService(), real);
}

TEST(Shell, ProgramFileAndVersion)
{
    std::string self = ProgramFileName();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("test_platform_shell"), std::string::npos);
    std::string version = ProgramFileVersion();
    // Three dots mean a version of four parts.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

TEST(Shell, FindFilesMatchesTheNamePatternInItsFolder)
{
    TTempFolder folder("veskcfg-find");
    const std::string& dir = folder.Path();
    for (const char* name : { "veskcfg", "veskcfg.en", "veskcfg.ru", "other.en", "veskcfg.de.bak" })
        std::ofstream(dir + "/" + name) << "x";
    ASSERT_EQ(mkdir((dir + "/veskcfg.dir").c_str(), 0700), 0);
    struct Case {
        std::string pattern;
        std::vector<std::string> expected;
    };
    // Results are bare names in sorted order, folders included. A question mark stands for one
    // character, and a missing folder gives an empty list, not an error.
    const Case cases[] = {
        { dir + "/veskcfg.*", { "veskcfg.de.bak", "veskcfg.dir", "veskcfg.en", "veskcfg.ru" } },
        { dir + "/*.en", { "other.en", "veskcfg.en" } },
        { dir + "/veskcfg.?u", { "veskcfg.ru" } },
        { dir + "/none.*", {} },
        { dir + "/missing/*", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFiles(c.pattern), c.expected) << c.pattern;
}
