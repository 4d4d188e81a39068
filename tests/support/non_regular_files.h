#pragma once

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

// What a user may put where a file is expected: a FIFO (an open for reading
// waits for a writer), a device that never ends and a folder.
class TNonRegularFiles {
public:
    TNonRegularFiles()
        : FFolder("veskcfg-nonregular")
    {
        if (mkfifo(Fifo().c_str(), 0600) != 0 || mkdir(Folder().c_str(), 0700) != 0)
            throw std::runtime_error("cannot make the FIFO or the folder");
    }

    std::string Fifo() const { return FFolder.File("pipe.xml"); }
    std::string Folder() const { return FFolder.File("folder.xml"); }
    std::vector<std::string> Paths() const { return { Fifo(), std::string("/dev/zero"), Folder() }; }

private:
    TTempFolder FFolder;
};

// Runs work on this thread and tells whether it ended within a second,
// with a failure when not. A watchdog then opens and closes the FIFO at path
// for writing, so that an open or a read waiting on it ends, and ends the
// program when even that does not end the work (a device read without end):
// a loader that waits fails the suite instead of hanging it.
template <class TWork>
bool EndsAtOnce(const std::string& path, TWork work)
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (changed.wait_for(held, std::chrono::seconds(1), [&] { return done; }))
            return;
        late = true;
        int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            close(writer);
        if (!changed.wait_for(held, std::chrono::seconds(10), [&] { return done; })) {
            std::fprintf(stderr, "loading %s did not end: a loader waits on what is not a file\n", path.c_str());
            std::abort();
        }
    });
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        changed.notify_all();
        watchdog.join();
    };
    try {
        work();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    EXPECT_FALSE(late) << "loading " << path << " took more than a second";
    return !late;
}

// Runs load under that watchdog and returns the message of what it threw
// (empty, with a failure, when it threw nothing).
template <class TLoad>
std::string RefusalOf(const std::string& path, TLoad load)
{
    std::string message;
    bool threw = false;
    EndsAtOnce(path, [&] {
        try {
            load();
        } catch (const std::exception& e) {
            threw = true;
            message = e.what();
        }
    });
    EXPECT_TRUE(threw) << path << " was loaded";
    return message;
}

// Every loader of the table refuses a FIFO, /dev/zero and a folder at once,
// with a message naming the path and what it is not.
inline void ExpectEveryLoaderRefusesNonRegularFiles(
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>>& loaders)
{
    TNonRegularFiles others;
    for (const auto& [name, loader] : loaders) {
        // Named anew: a lambda may not capture a structured binding.
        const std::function<void(const std::string&)>& load = loader;
        for (const std::string& path : others.Paths()) {
            std::string message = RefusalOf(path, [&] { load(path); });
            EXPECT_NE(message.find(path), std::string::npos) << name << ": " << message;
            EXPECT_NE(message.find("это не обычный файл"), std::string::npos) << name << ": " << message;
        }
    }
}
