#pragma once

// The built vesksim program run as a separate process, as a user starts it
// from a shell: its standard output and error are read by the test, its
// standard input written by it.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class TSimProgram {
public:
    // How long ReadUntil waits for each piece of output.
    static constexpr int OutputWaitMs = 10000;

    TSimProgram(const std::string& path, std::vector<std::string> args)
    {
        int out[2];
        int in[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        if (pipe2(in, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&FPid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        FOut = out[0];
        FIn = in[1];
    }

    ~TSimProgram()
    {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0)
            close(FOut);
        if (FIn >= 0)
            close(FIn);
    }
    TSimProgram(const TSimProgram&) = delete;
    TSimProgram& operator=(const TSimProgram&) = delete;

    bool Started() const { return FPid > 0; }

    // All output up to the first that holds text (or all there is when the
    // program goes quiet for OutputWaitMs or ends first).
    std::string ReadUntil(const std::string& text)
    {
        while (FOut >= 0 && FText.find(text, FSeen) == std::string::npos) {
            pollfd p { FOut, POLLIN, 0 };
            int ready = poll(&p, 1, OutputWaitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buf[512];
            ssize_t n = read(FOut, buf, sizeof buf);
            if (n <= 0)
                break;
            FText.append(buf, static_cast<size_t>(n));
        }
        size_t at = FText.find(text, FSeen);
        if (at != std::string::npos)
            FSeen = at + text.size();
        return FText;
    }

    // All output so far, taking what has arrived without waiting.
    const std::string& ReadNow()
    {
        for (;;) {
            pollfd p { FOut, POLLIN, 0 };
            if (FOut < 0 || poll(&p, 1, 0) <= 0)
                break;
            char buf[512];
            ssize_t n = read(FOut, buf, sizeof buf);
            if (n <= 0)
                break;
            FText.append(buf, static_cast<size_t>(n));
        }
        return FText;
    }

    // The rest of the line after the first "prefix" of the output, waiting
    // for it; empty when it never comes.
    std::string ValueAfter(const std::string& prefix)
    {
        std::string out = ReadUntil(prefix);
        size_t at = out.find(prefix);
        if (at == std::string::npos)
            return "";
        ReadUntil("\n");
        size_t end = FText.find('\n', at);
        return FText.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
    }

    // Writes a line to the program's standard input.
    bool WriteLine(const std::string& line)
    {
        std::string text = line + "\n";
        return FIn >= 0 && write(FIn, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Exit status after the signal (or on its own when signal is 0).
    int Stop(int signal)
    {
        if (FPid <= 0)
            return -1;
        if (signal)
            kill(FPid, signal);
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& Output() const { return FText; }

private:
    pid_t FPid { -1 };
    int FOut { -1 };
    int FIn { -1 };
    std::string FText;
    size_t FSeen { 0 };
};
