#pragma once

// A virtual X server for the windows of one test process, and what a test
// reads back from it.

#include <QImage>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

// Starts Xvfb on the first free display and points the toolkit at it; the
// server ends with the process. Call before the application exists. Throws
// std::runtime_error when no server could be started.
void StartVirtualDisplay();

// The window's pixels as the X server holds them on the screen, read through
// the toolkit's own connection (so after everything it has drawn).
QImage GrabFromScreen(const QWidget& window);

// Whether the window is mapped and the server has told it so.
bool OnScreen(const QWidget* window);

// Pumps the event loop until find gives a window that is on the screen
// (null after timeoutMs).
QWidget* WaitOnScreen(const std::function<QWidget*()>& find, int timeoutMs = 20000);

// Runs look on the window find gives once it is on the screen, from inside
// whatever loop handles events then (a modal window's, or a long job's
// progress calls). Armed until then; Seen() tells whether it ran.
class TScreenWatch final {
public:
    TScreenWatch(std::function<QWidget*()> find, std::function<void(QWidget&)> look);
    ~TScreenWatch();
    TScreenWatch(const TScreenWatch&) = delete;
    TScreenWatch& operator=(const TScreenWatch&) = delete;

    bool Seen() const { return FSeen; }

private:
    std::function<QWidget*()> FFind;
    std::function<void(QWidget&)> FLook;
    bool FSeen { false };
    std::unique_ptr<QTimer> FTimer;
};
