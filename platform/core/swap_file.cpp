/*
 * Creates uniquely named files on disk and keeps their paths in one mutex-guarded set. Creating a
 * file adds its path, removing it takes the path out, and a handler run at exit unlinks what is
 * left.
 */
#include "platform/core/swap_file.h"

#include "platform/core/file_errors.h"
#include "platform/core/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// The swap files alive, removed at exit. The list is never destroyed, so
// it outlives every static object that might still remove a file.
struct TLiveFiles {
    std::mutex Lock;
    std::set<std::string> Paths;
};

TLiveFiles& LiveFiles()
{
    static TLiveFiles* files = [] {
        auto* created = new TLiveFiles;
        std::atexit([] {
            TLiveFiles& live = LiveFiles();
            std::lock_guard<std::mutex> guard(live.Lock);
            for (const std::string& path : live.Paths)
                unlink(path.c_str());
            live.Paths.clear();
        });
        return created;
    }();
    return *files;
}

}

std::string CreateSwapFile(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    std::string base = folder.empty() ? TempFolder() : folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::string path = base + prefix + "XXXXXX" + suffix;
    TLiveFiles& live = LiveFiles();
    // mkstemps overwrites the six X's in path itself; the suffix length tells it where they end, 4
    // for ".tmp".
    int handle = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (handle < 0)
        throw EFCreateError("Cannot create a swap file in \"" + base + "\". " + std::strerror(errno));
    close(handle);
    std::lock_guard<std::mutex> guard(live.Lock);
    live.Paths.insert(path);
    return path;
}

bool RemoveSwapFile(const std::string& path)
{
    TLiveFiles& live = LiveFiles();
    {
        std::lock_guard<std::mutex> guard(live.Lock);
        // Forgotten before the unlink: once the name is free on disk, another thread could create
        // and list the same one, and a later erase would drop that new entry.
        live.Paths.erase(path);
    }
    return unlink(path.c_str()) == 0;
}
