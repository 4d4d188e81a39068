#pragma once

// Tests that need the program's fixed ports (UDP 2048 to 2063, HTTP 80) run
// in a network namespace of their own when the machine allows one (root,
// and the unshare program): the test binary starts itself again under
// "unshare -n" for the running test alone, so that port 80 can be bound and
// test runs side by side on one machine never meet on a fixed port.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace privnet {

constexpr const char* InsideVariable = "VESK_TEST_PRIVATE_NET";
constexpr const char* Unshare = "/usr/bin/unshare";

inline int Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e)
        envText.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new namespace has its loopback interface down.
inline bool LoopbackUp()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq r {};
    std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &r) == 0;
    r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ioctl(fd, SIOCSIFFLAGS, &r) == 0;
    close(fd);
    return up;
}

}

enum class TPrivateNet {
    Inside,      // this process is the copy in the namespace: run the test
    Ran,         // the copy ran; its result is reported by the caller
    Unavailable, // no namespace on this machine
};

// In the test's own process: runs the current test in a copy of the test
// binary inside a fresh network namespace and gives its exit status in
// exitCode (Ran), or says that none can be made (Unavailable). In the copy:
// Inside, with loopback up.
inline TPrivateNet RunInPrivateNet(int& exitCode)
{
    if (std::getenv(privnet::InsideVariable)) {
        EXPECT_TRUE(privnet::LoopbackUp()) << "loopback of the private network namespace: " << std::strerror(errno);
        return TPrivateNet::Inside;
    }
    if (geteuid() != 0 || access(privnet::Unshare, X_OK) != 0)
        return TPrivateNet::Unavailable;
    if (privnet::Spawn({ privnet::Unshare, "-n", "/bin/true" }, {}) != 0)
        return TPrivateNet::Unavailable;
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return TPrivateNet::Unavailable;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    exitCode = privnet::Spawn({ privnet::Unshare, "-n", "--", std::string(self, static_cast<size_t>(n)), filter },
        { std::string(privnet::InsideVariable) + "=1" });
    return TPrivateNet::Ran;
}
