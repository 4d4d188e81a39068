#pragma once

#include "platform/gui/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A folder of its own for the running test that the application takes for
// the program's folder, so that language files ("veskcfg.<term>") written
// there are the ones the translators read, and a missing one is missing for
// this test alone. Needs the application (tests/support/gui_support.h).
class TLangFolder final {
public:
    TLangFolder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        FDir = std::filesystem::temp_directory_path()
            / ("veskcfg-lang-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::create_directories(FDir);
        FPreviousExe = Application->GetExeName();
        Application->SetExeName((FDir / "veskcfg").string());
    }
    ~TLangFolder()
    {
        Application->SetExeName(FPreviousExe);
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }
    TLangFolder(const TLangFolder&) = delete;
    TLangFolder& operator=(const TLangFolder&) = delete;

    // The language file of term: its path, and writing its bytes as they are.
    std::string PathOf(const std::string& term) const { return (FDir / ("veskcfg." + term)).string(); }
    void Write(const std::string& term, const std::string& bytes) const
    {
        std::ofstream(PathOf(term), std::ios::binary) << bytes;
    }

private:
    std::filesystem::path FDir;
    std::string FPreviousExe;
};
