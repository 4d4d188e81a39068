#pragma once

#include "platform/gui/application.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <string>

// A folder of its own for the running test that the application takes for
// the program's folder, so that language files ("veskcfg.<term>") written
// there are the ones the translators read, and a missing one is missing for
// this test alone. Needs the application (tests/support/gui_support.h).
class TLangFolder final {
public:
    TLangFolder()
    {
        FPreviousExe = Application->GetExeName();
        Application->SetExeName(FFolder.File("veskcfg"));
    }
    ~TLangFolder() { Application->SetExeName(FPreviousExe); }
    TLangFolder(const TLangFolder&) = delete;
    TLangFolder& operator=(const TLangFolder&) = delete;

    // The language file of term: its path, and writing its bytes as they are.
    std::string PathOf(const std::string& term) const { return FFolder.File("veskcfg." + term); }
    void Write(const std::string& term, const std::string& bytes) const
    {
        std::ofstream(PathOf(term), std::ios::binary) << bytes;
    }

private:
    TTempFolder FFolder { "veskcfg-lang" };
    std::string FPreviousExe;
};
