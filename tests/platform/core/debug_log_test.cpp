/*
 * Checks that the log writes only where its file already exists, each line led by the time from a
 * fake clock, and how the protocol log's name is derived from the program's path.
 */
#include "platform/core/debug_log.h"

#include "tests/support/fake_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(DebugLog, AppendsOnlyToAnExistingFile)
{
    TFakeClock clock(EncodeDateTime(2026, 12, 12, 9, 5, 7, 42));
    // The process id keeps runs side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vesklog-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "vesk.log";
    fs::remove(file);

    TDebugLog log(file.string());
    log.Write("nobody asked for this");
    EXPECT_FALSE(fs::exists(file));

    // Creating the empty file is what switches the log on.
    std::ofstream(file).close();
    log.Write("F1 01 00 0A C8 62 ");
    log.Write("second");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "09:05:07:042: F1 01 00 0A C8 62 \n09:05:07:042: second\n");
    fs::remove_all(dir);
}

TEST(DebugLog, ProtocolLogNameFollowsTheProgramName)
{
    EXPECT_EQ(ProtocolLogFileName("/usr/bin/veskcfg"), "vesk.log");
    // The backslash path keeps its folder and swaps .exe for .log.
    EXPECT_EQ(ProtocolLogFileName("C:\\Vesk\\VeskCfg.exe"), "C:\\Vesk\\VeskCfg.log");
}
