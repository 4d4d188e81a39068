#include "platform/loop/event_loop.h"

#include "platform/core/exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

TExceptionHandler& Handler()
{
    static TExceptionHandler handler = [](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
    };
    return handler;
}

// A loop made for programs without windows lives until the process ends: Qt
// cannot take it down from the static destructors, after its own state.
QCoreApplication* ownLoop = nullptr;
int argcStore = 1;
char argv0[] = "veskcfg";
char* argvStore[] = { argv0, nullptr };

}

void EnsureEventLoop()
{
    if (QCoreApplication::instance())
        return;
    ownLoop = new QCoreApplication(argcStore, argvStore);
}

void ProcessMessages()
{
    EnsureEventLoop();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEvents(int timeoutMs)
{
    EnsureEventLoop();
    // A one-shot timer bounds the wait: it is an event of its own. One timer
    // serves every wait, since waits run many times a second during an
    // exchange; it goes with the loop.
    static QPointer<QTimer> bound;
    if (!bound) {
        bound = new QTimer(QCoreApplication::instance());
        bound->setSingleShot(true);
        bound->setTimerType(Qt::PreciseTimer);
    }
    bound->start(timeoutMs > 0 ? timeoutMs : 0);
    // A wait inside a handler restarts and stops the same timer; the outer
    // wait is handling that handler's event then and returns after it.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bound->stop();
}

namespace {

TPauseService& Pause()
{
    static TPauseService pause;
    return pause;
}

}

void SleepMs(int ms)
{
    if (Pause()) {
        Pause()(ms);
        return;
    }
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

TPauseService SetPauseService(TPauseService pause)
{
    TPauseService old = std::move(Pause());
    Pause() = std::move(pause);
    return old;
}

void PostDeferred(std::function<void()> fn)
{
    EnsureEventLoop();
    QTimer::singleShot(0, QCoreApplication::instance(), [fn = std::move(fn)] { CallGuarded(fn); });
}

void CallGuarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EAbort&) {
        // The silent end of an operation: nothing to tell.
    } catch (const std::exception& e) {
        Handler()(e.what());
    } catch (...) {
        Handler()("Unknown error");
    }
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    TExceptionHandler old = Handler();
    Handler() = std::move(handler);
    return old;
}
