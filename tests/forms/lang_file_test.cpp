#include "forms/lang_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A language file as a translator writes it: Windows-1251, CR LF.
const std::string Fixture = "; comment line\r\n"
                            "ignored=before any section\r\n"
                            "[MainForm]\r\n"
                            "0=VESK.41 configurator\r\n"
                            "5=Two\\nlines\r\n"
                            "key =with blank\r\n"
                            "Eq=a=b\r\n"
                            "0=second occurrence\r\n"
                            "\r\n"
                            "[Global]\r\n"
                            "msg1=\xC7\xE0\xE2\xE5\xF0\xF8\xE8\xF2\xFC \x96 \xE4\xE0?\r\n"
                            "[mainform]\r\n"
                            "6=from the repeated section\r\n"
                            "0=not this\r\n"
                            "[]\r\n"
                            "1=splash text\n";

}

TEST(LangFile, LookupRules)
{
    TLangFile file = TLangFile::FromBytes(Fixture);
    struct {
        const char* Section;
        const char* Key;
        std::string Expected;
    } table[] = {
        { "MainForm", "0", "VESK.41 configurator" }, // first occurrence wins
        { "MAINFORM", "0", "VESK.41 configurator" }, // sections ignore case
        { "MainForm", "EQ", "a=b" },                 // keys ignore case; value after the first "="
        { "MainForm", "key", "default" },            // "key " is another key
        { "MainForm", "key ", "with blank" },
        { "MainForm", "5", "Two\\nlines" },          // "\n" is the caller's to turn into a break
        { "MainForm", "6", "from the repeated section" },
        { "Global", "msg1", "Завершить – да?" },     // Cyrillic and an en dash from Windows-1251
        { "", "1", "splash text" },                  // the ownerless section, LF-only line
        { "Other", "0", "default" },
        { "MainForm", "ignored", "default" },
    };
    for (auto& row : table)
        EXPECT_EQ(file.ReadString(row.Section, row.Key, "default"), row.Expected) << row.Section << "/" << row.Key;
}

TEST(LangFile, MissingFileReadsAsDefaults)
{
    TLangFile file("/nonexistent/veskcfg.xx");
    EXPECT_FALSE(file.GetExists());
    EXPECT_EQ(file.ReadString("MainForm", "0", "Конфигуратор"), "Конфигуратор");
}

TEST(LangFile, ReadsAFileFromDisk)
{
    auto path = std::filesystem::temp_directory_path() / ("veskcfg-lang-" + std::to_string(::getpid()) + ".en");
    std::ofstream(path, std::ios::binary) << Fixture;
    TLangFile file(path.string());
    EXPECT_TRUE(file.GetExists());
    EXPECT_EQ(file.ReadString("global", "MSG1", ""), "Завершить – да?");
    std::filesystem::remove(path);
}
