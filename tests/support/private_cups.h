#pragma once

#include "tests/support/temp_folder.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A print scheduler of the test's own: a scratch server folder, a loopback
// port and a local socket that the program's print service is pointed at
// (CUPS_SERVER). Queues are added through the local socket, where the
// scheduler trusts the caller. Needs root and the scheduler installed;
// Available() says whether it came up.
class TPrivateCups final {
public:
    explicit TPrivateCups(int port)
        : FFolder("veskcfg-cups")
    {
        if (geteuid() != 0 || access("/usr/sbin/cupsd", X_OK) != 0 || access("/usr/sbin/lpadmin", X_OK) != 0)
            return;
        const std::string& d = FFolder.Path();
        chmod(d.c_str(), 0755);
        for (const char* sub : { "/spool", "/cache", "/state", "/log", "/out" })
            mkdir((d + sub).c_str(), 0755);
        Socket = d + "/cups.sock";
        std::ofstream(d + "/cupsd.conf") << "Listen " << Socket << "\nListen 127.0.0.1:" << port
                                         << "\nLogLevel warn\nWebInterface No\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(d + "/cups-files.conf") << "ServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d
                                              << "/spool\nCacheDir " << d << "/cache\nStateDir " << d
                                              << "/state\nErrorLog " << d << "/log/error_log\nAccessLog " << d
                                              << "/log/access_log\nPageLog " << d
                                              << "/log/page_log\nFileDevice Yes\nServerBin /usr/lib/cups\n"
                                                 "DataDir /usr/share/cups\n";
        FPid = fork();
        if (FPid == 0) {
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d + "/cupsd.conf").c_str(), "-s",
                (d + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The print library reads CUPS_SERVER once and keeps its connection to
        // that server, so a second scheduler in the same process is named to
        // it directly (which also closes the connection to the previous one).
        setenv("CUPS_SERVER", Socket.c_str(), 1);
        cupsSetServer(Socket.c_str());
        FUp = WaitFor([this] { return Accepts(); });
    }
    ~TPrivateCups()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

    bool Available() const { return FUp; }
    const std::string& Folder() const { return FFolder.Path(); }
    // Runs a command of the print system's tools against this scheduler.
    bool Run(const std::string& command) const
    {
        return std::system(("CUPS_SERVER='" + Socket + "' " + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Polls done (a cheap check of the scheduler's visible state) until it
    // holds, for at most the time limit; the scheduler works on its own.
    static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string Socket;

private:
    bool Accepts() const
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        Socket.copy(addr.sun_path, sizeof addr.sun_path - 1);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    TTempFolder FFolder;
    pid_t FPid { -1 };
    bool FUp { false };
};
