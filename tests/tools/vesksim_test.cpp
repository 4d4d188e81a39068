// The vesksim program as a user runs it: started with a memory file,
// answering on loopback, saving its memory when interrupted.
#include "tests/support/built_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vesk_frames.h"
#include "tests/tools/sim_clients.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

class TProgram {
public:
    // Starts vesksim with its output and error streams joined in one pipe, so tests find messages
    // whichever stream they went to. If the spawn fails, FPid stays -1 and nothing is killed or
    // waited for later.
    explicit TProgram(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), VesksimPath());
        // The pointers lead into the strings of args, so the program path has to be inserted first
        // and args left unchanged until the spawn.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&FPid, args.front().c_str(), &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read returns 0 once the program exits, and ReadUntil
        // ends at once instead of waiting out its poll.
        close(out[1]);
        FOut = out[0];
    }

    ~TProgram()
    {
        // Reached with a live process when a test gives up early; it is killed and reaped so that
        // none outlives the test.
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0)
            close(FOut);
    }

    // Output up to and including the first line holding text; waits at
    // most SimTestWaitMs for each piece.
    std::string ReadUntil(const std::string& text)
    {
        // FText keeps everything read so far, so text that came with an earlier piece is found
        // without reading again.
        while (FText.find(text) == std::string::npos) {
            pollfd p { FOut, POLLIN, 0 };
            if (poll(&p, 1, SimTestWaitMs) <= 0)
                break;
            char buf[512];
            ssize_t n = read(FOut, buf, sizeof buf);
            if (n <= 0)
                break;
            FText.append(buf, static_cast<size_t>(n));
        }
        return FText;
    }

    // Exit status after SIGINT (or on its own when signal is 0).
    int Stop(int signal)
    {
        if (signal)
            kill(FPid, signal);
        int status = 0;
        waitpid(FPid, &status, 0);
        // The process is reaped and its number may be reused, so the destructor must not signal
        // it.
        FPid = -1;
        // Death by the signal itself gives -1; a result of 0 after SIGINT therefore means the
        // program caught it and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t FPid { -1 };
    int FOut { -1 };
    std::string FText;
};

// One request and its reply on a plain blocking UDP socket.
TBytes Ask(int port, const TBytes& request)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // Whole seconds only, so SimTestWaitMs has to stay at 1000 or more: a zero limit means waiting
    // forever.
    timeval limit { SimTestWaitMs / 1000, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to = Loopback("127.0.0.1", port);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t buf[600];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    close(fd);
    return n > 0 ? TBytes(buf, buf + n) : TBytes();
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}

TEST(VeskSimProgram, StartsFromItsMemoryFileAndSavesItWhenInterrupted)
{
    TTempFolder folder("vesksim-program");
    std::string memory = folder.File("memory.txt");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(memory) << "config 3412040100000000000000FF\n";

    TProgram program({ "--udp", "127.0.0.1:0", "--memory", memory });
    std::string out = program.ReadUntil("Stop with Ctrl+C.");
    size_t at = out.find("UDP: 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << out;
    // The searched text is 15 characters long, so the number starts right after its colon; stoi
    // stops at the first character that is no digit.
    int port = std::stoi(out.substr(at + 15));
    EXPECT_NE(out.find("Controller address 1."), std::string::npos) << out;

    EXPECT_EQ(Ask(port, Request(1, 20)), ReplyLine(1, 10, Hex("34 12 04 01 00 00 00 00 00 00 00 FF")));
    // Command 21 replaces the twelve configuration bytes loaded from the file, so the saved line
    // can only come from memory changed while running.
    EXPECT_EQ(Ask(port, Request(1, 21, Hex("78 56 00 00 00 00 00 00 00 00 00 01")))[3], 10);

    EXPECT_EQ(program.Stop(SIGINT), 0);
    std::string saved = ReadFile(memory);
    EXPECT_NE(saved.find("config 785600000000000000000001\n"), std::string::npos) << saved;
}

TEST(VeskSimProgram, RefusesBadArgumentsWithItsUsage)
{
    // No arguments, an option without its value, an unknown option, then values out of range or
    // without a password. The serial cases name a usable transport, so only the other option is at
    // fault.
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "--udp" },
        { "--bogus" },
        { "--serial", "--address", "300" },
        { "--udp", "127.0.0.1:99999" },
        { "--serial", "--operator", "nopassword" },
    };
    for (const auto& args : cases) {
        TProgram program(args);
        std::string out = program.ReadUntil("--verbose");
        // Status 2 stands for bad arguments, against 1 for a bad memory file and 0 for a normal
        // stop.
        EXPECT_EQ(program.Stop(0), 2) << out;
        EXPECT_NE(out.find("usage: vesksim"), std::string::npos) << out;
    }
}

TEST(VeskSimProgram, ABadMemoryFileStopsItWithTheLineNamed)
{
    TTempFolder folder("vesksim-program");
    std::string memory = folder.File("memory.txt");
    std::ofstream(memory) << "reader 9 0000000000000000\n";
    TProgram program({ "--serial", "--memory", memory });
    std::string out = program.ReadUntil("\n");
    EXPECT_EQ(program.Stop(0), 1);
    EXPECT_NE(out.find(memory + ":1: bad reader index \"9\""), std::string::npos) << out;
    // Memory is saved on a normal stop only; a refused file must not be overwritten, or the user
    // would lose what needs correcting.
    EXPECT_EQ(ReadFile(memory), "reader 9 0000000000000000\n") << "left as it was";
}
