#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh folder under /tmp for one test, removed with everything in it
// when the test ends, even where the test took away the rights to list or
// change a folder in it.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix = "veskcfg")
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code failed;
        std::filesystem::remove_all(FPath, failed);
        if (failed) {
            // A folder made read-only or unreadable (to make a write fail)
            // keeps its entries from anyone but root: give the rights back.
            GiveBackRights(FPath);
            failed.clear();
            std::filesystem::remove_all(FPath, failed);
        }
        if (failed)
            std::fprintf(stderr, "cannot remove %s: %s\n", FPath.c_str(), failed.message().c_str());
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    // Lets the owner list and change folder and every folder below it;
    // links to folders are left alone, so nothing outside is touched.
    static void GiveBackRights(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored))
            if (it->symlink_status(ignored).type() == fs::file_type::directory)
                GiveBackRights(it->path());
    }

    std::string FPath;
};
