#pragma once

#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

// Counts the opens of one file, by anyone, from its creation on: the system
// reports each open of a name in the watched folder, so a file replaced by a
// rename is still counted under its name. The folder must exist. Closes are
// watched too, though not counted: the system folds a report into the one
// before it when the two are alike, and an open and a close between two
// opens keep them apart.
class TOpenCounter {
public:
    explicit TOpenCounter(const std::string& path)
        : FName(path.substr(path.rfind('/') + 1))
    {
        const std::string folder = path.substr(0, path.rfind('/'));
        FHandle = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FHandle < 0 || inotify_add_watch(FHandle, folder.c_str(), IN_OPEN | IN_CLOSE) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~TOpenCounter() { close(FHandle); }
    TOpenCounter(const TOpenCounter&) = delete;
    TOpenCounter& operator=(const TOpenCounter&) = delete;

    // The opens since the last call. An open is reported before it returns,
    // so everything opened so far is counted.
    int Opens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            ssize_t size = read(FHandle, buffer, sizeof buffer);
            if (size <= 0)
                return opens;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0 && FName == event->name)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    std::string FName;
    int FHandle { -1 };
};
