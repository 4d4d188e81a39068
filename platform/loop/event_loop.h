#pragma once

#include <functional>
#include <string>

// The program's one event loop. Timers, socket and UDP notifications and
// window messages all arrive through it, on the one thread that runs it.
// Every notification runs inside the exception barrier: an exception that
// escapes a handler goes to the exception handler (the application shows it
// in a box) and the loop goes on.

// Makes sure the loop exists; a program without windows (tests of the
// protocol, the simulator) gets a loop of its own.
void EnsureEventLoop();

// Handles the events that are pending and returns: the message pumping of
// long operations inside dialogs.
void ProcessMessages();

// Waits for events up to timeoutMs and handles those that arrive; returns at
// the first batch handled or at the time-out.
void WaitForEvents(int timeoutMs);

// Blocks the thread for ms milliseconds without handling events: the pause
// between the passes of a long operation's pumping loop.
void SleepMs(int ms);

// Replaces what SleepMs does and returns the previous replacement (null:
// the real pause). Tests make the pause wait for events instead, so that a
// long transfer runs at the speed of its replies rather than of the clock.
using TPauseService = std::function<void(int ms)>;
TPauseService SetPauseService(TPauseService pause);

// Runs fn from the loop once the notification being handled has returned,
// so that a handler may ask to close, deactivate or free the object whose
// notification called it.
void PostDeferred(std::function<void()> fn);

// Runs fn inside the exception barrier.
void CallGuarded(const std::function<void()>& fn);

using TExceptionHandler = std::function<void(const std::string& message)>;
// Installs the handler of escaped exceptions and returns the previous one;
// the default writes the message to standard error.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
