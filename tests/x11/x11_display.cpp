/*
 * Starts an X server for the test process, then waits for windows on it and reads their pixels
 * back. StartVirtualDisplay forks the server, learns its display number through a pipe and leaves
 * it in the environment, which Qt reads when the application is created. WaitOnScreen and
 * TScreenWatch both judge a window by OnScreen: the first pumps events itself, the second polls by
 * timer from whatever loop is running.
 */
#include "tests/x11/x11_display.h"

#include "tests/support/pump_loop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// How long the server may take to start on a loaded machine.
constexpr int ServerStartMs = 30000;

}

void StartVirtualDisplay()
{
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("no pipe for the X server");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("the X server could not be started");
    if (pid == 0) {
        // The server goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; a changed parent id
        // shows it.
        if (getppid() != parent)
            _exit(1);
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a server that exits early gives end of file at once
    // instead of a full timeout.
    close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd p { ready[0], POLLIN, 0 };
    for (;;) {
        int n = poll(&p, 1, ServerStartMs);
        if (n < 0 && errno == EINTR)
            continue;
        char buffer[16];
        ssize_t got = n > 0 ? read(ready[0], buffer, sizeof buffer) : 0;
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
        // The number may arrive in pieces; the newline ends it, so "99\n" becomes ":99" below.
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(ready[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty())
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

QImage GrabFromScreen(const QWidget& window)
{
    const QRect r = window.frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool OnScreen(const QWidget* window)
{
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

QWidget* WaitOnScreen(const std::function<QWidget*()>& find, int timeoutMs)
{
    QWidget* found = nullptr;
    PumpUntil(
        [&] {
            found = find();
            return OnScreen(found);
        },
        timeoutMs);
    // After a timeout found may still hold a window that is not on the screen, so it is checked
    // again.
    return OnScreen(found) ? found : nullptr;
}

TScreenWatch::TScreenWatch(std::function<QWidget*()> find, std::function<void(QWidget&)> look)
    : FFind(std::move(find))
    , FLook(std::move(look))
    , FTimer(std::make_unique<QTimer>())
{
    // Each watch has a timer of its own: a look may open a window whose own
    // loop must go on serving the next watch.
    FTimer->setInterval(5);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
        QWidget* window = FFind();
        if (!OnScreen(window))
            return;
        // Stopped before the look, which may run a nested event loop where another tick would
        // start it again.
        FTimer->stop();
        FSeen = true;
        FLook(*window);
    });
    FTimer->start();
}

TScreenWatch::~TScreenWatch() = default;
