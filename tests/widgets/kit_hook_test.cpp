/*
 * Exercises window-message hooks by attaching them to a form or an edit, sending a close, a resize
 * or a private message, and checking which handlers ran, in what order and with what result.
 * Handlers append to a list or raise a counter, which the test compares once the message has been
 * delivered. Two window procedures placed under the hooks count what is passed down to them, and
 * also serve as the value that must come back when the last hook goes. Checks on the number of
 * control hooks pump the event loop, because that number may fall only after the loop has run.
 */
#include "widgets/kit_hook.h"

#include "platform/gui/forms.h"
#include "platform/gui/edit_controls.h"
#include "platform/loop/event_loop.h"
#include "tests/support/gui_support.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what each hook saw, in order.
struct TRecorder {
    // One list for all handlers made by this recorder, so its order is the order of calls across
    // hooks.
    std::vector<std::string> Calls;
    // The returned handler holds a pointer to this recorder, which must therefore be alive
    // whenever a recorded message arrives.
    THookMessageEvent Before(const std::string& name, bool swallow = false)
    {
        return [this, name, swallow](TObject*, TMessage& msg, bool& handled) {
            // Anything below WM_USER except a close is left out, so sizing and similar traffic
            // cannot upset the expected lists.
            if (msg.Msg == WM_CLOSE || msg.Msg >= WM_USER) {
                Calls.push_back(name + " before");
                // The flag is set but never cleared, so a handler made without swallow leaves it
                // as it found it.
                if (swallow)
                    handled = true;
            }
        };
    }
    THookMessageEvent After(const std::string& name)
    {
        return [this, name](TObject*, TMessage& msg, bool& handled) {
            // The suffix tells whether the message was marked handled by the time the after
            // handler ran.
            if (msg.Msg == WM_CLOSE || msg.Msg >= WM_USER)
                Calls.push_back(name + " after" + (handled ? " handled" : ""));
        };
    }
};

// sendEvent delivers synchronously: hooks and close query have finished when this returns, and no
// loop has to run.
void AskToClose(TForm& form)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(WidgetOf(form), &event);
}

// A procedure of somebody else's, put in place before the hooks.
class TForeignProc final : public TWindowProc {
public:
    explicit TForeignProc(TControl& control)
        : FControl(control)
    {
    }
    void WndProc(TMessage& message) override
    {
        Seen += message.Msg == WM_SIZE;
        // Passing the message on keeps the control's default handling working while the resizes
        // are counted.
        CallDefaultWindowProc(FControl, message);
    }
    int Seen { 0 }; // resizes

private:
    // Not owned; the control has to outlive every message passed through here.
    TControl& FControl;
};

} // namespace

namespace {

// The control hooks alive once the loop has run: one an earlier test left
// without window hooks is released from the loop, and counting before that
// would make the count this test waits for one too many.
int SettledControlHookCount()
{
    ProcessMessages();
    return ControlHookCount();
}

} // namespace

// The hook attached last runs first, for the before handlers and for the after handlers alike. A
// swallowed message skips the earlier hook, the form and even the after handler of the hook that
// swallowed it.
TEST(KitWindowHook, TheLaterHookSwallowingAMessageStopsTheEarlierOneAndTheForm)
{
    TForm form(nullptr);
    int closeQueries = 0;
    form.OnCloseQuery = [&](TObject*, bool&) { ++closeQueries; };
    TRecorder rec;
    auto* first = new TKitWindowHook(&form);
    first->BeforeMessage = rec.Before("first");
    first->AfterMessage = rec.After("first");
    first->SetWinControl(&form);
    auto* second = new TKitWindowHook(&form);
    second->BeforeMessage = rec.Before("second");
    second->AfterMessage = rec.After("second");
    second->SetWinControl(&form);

    AskToClose(form);
    EXPECT_EQ(rec.Calls, (std::vector<std::string> { "second before", "first before", "second after", "first after" }));
    EXPECT_EQ(closeQueries, 1);

    rec.Calls.clear();
    second->BeforeMessage = rec.Before("second", true);
    AskToClose(form);
    EXPECT_EQ(rec.Calls, (std::vector<std::string> { "second before" }));
    // The counter is not reset between the two requests, so a total still at 1 means the second
    // never reached the form.
    EXPECT_EQ(closeQueries, 1);
}

TEST(KitWindowHook, MessagesSentInCodeReachTheHooksWithTheirResult)
{
    TForm form(nullptr);
    TKitWindowHook hook(nullptr);
    hook.SetWinControl(&form);
    // Runs once the form has dealt with the message, so the value stored here is what the sender
    // gets back: 2 + 3 = 5.
    hook.AfterMessage = [](TObject*, TMessage& msg, bool&) {
        if (msg.Msg == WM_USER + 1)
            msg.Result = msg.WParam + msg.LParam;
    };
    EXPECT_EQ(Perform(form, WM_USER + 1, 2, 3), 5);
}

TEST(KitWindowHook, RemovingTheLastHookRestoresThePreviousProcedure)
{
    TForm form(nullptr);
    TForeignProc foreign(form);
    // Must be in place before the hook attaches, since the hook restores whatever procedure it
    // found.
    SetWindowProc(form, &foreign);
    int before = SettledControlHookCount();
    {
        // Leaving this block destroys the hook, and that is the removal being tested.
        TKitWindowHook hook(nullptr);
        int resized = 0;
        hook.BeforeMessage = [&](TObject*, TMessage& msg, bool&) { resized += msg.Msg == WM_SIZE; };
        hook.SetWinControl(&form);
        EXPECT_NE(GetWindowProc(form), &foreign);
        // Sending the event by hand leaves the widget's real geometry alone and yields exactly one
        // WM_SIZE.
        QResizeEvent event(QSize(200, 100), QSize(100, 100));
        QCoreApplication::sendEvent(WidgetOf(form), &event);
        EXPECT_EQ(resized, 1);
        EXPECT_EQ(foreign.Seen, 1); // passed on to the procedure it replaced
    }
    EXPECT_EQ(GetWindowProc(form), &foreign);
    // The procedure is back at once, but the control hook may be released later from the loop,
    // hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return ControlHookCount() == before; }));
    // foreign is destroyed before form, being declared after it, so the form must let go of the
    // pointer first.
    SetWindowProc(form, nullptr);
    EXPECT_EQ(GetWindowProc(form), nullptr);
}

TEST(KitWindowHook, AnInactiveHookInstallsNothingUntilActivated)
{
    TForm form(nullptr);
    TKitWindowHook hook(nullptr);
    hook.SetActive(false);
    // An inactive hook only remembers its control. The procedure appears on activation and returns
    // to null on deactivation, as the form had none before.
    hook.SetWinControl(&form);
    EXPECT_EQ(hook.GetWinControl(), &form);
    EXPECT_EQ(GetWindowProc(form), nullptr);
    hook.SetActive(true);
    EXPECT_NE(GetWindowProc(form), nullptr);
    hook.SetActive(false);
    EXPECT_EQ(GetWindowProc(form), nullptr);
    EXPECT_FALSE(hook.GetActive());
}

TEST(KitWindowHook, AnExceptionInAHandlerGoesToTheApplicationAndTheMessageGoesOn)
{
    TForm form(nullptr);
    std::vector<std::string> shown;
    // The handler refers to the local vector, so the previous one is put back before the checks
    // and before the vector dies.
    TExceptionHandler previous = SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
    int queries = 0;
    form.OnCloseQuery = [&](TObject*, bool&) { ++queries; };
    TKitWindowHook hook(nullptr);
    hook.BeforeMessage = [](TObject*, TMessage& msg, bool&) {
        // The throw leaves the message unhandled: the form still gets its close query, and the
        // error text reaches the handler above.
        if (msg.Msg == WM_CLOSE)
            throw Exception("hook failed");
    };
    hook.SetWinControl(&form);
    AskToClose(form);
    SetExceptionHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string> { "hook failed" });
    EXPECT_EQ(queries, 1);
}

TEST(KitWindowHook, RegressionAHookOutlivingItsControlWatchesNothing)
{
    TKitWindowHook hook(nullptr);
    {
        TForm form(nullptr);
        auto* edit = new TEdit(&form);
        hook.SetWinControl(edit);
        // The form takes the edit with it here while the hook lives on, so the hook has to drop
        // its pointer.
        EXPECT_NE(GetWindowProc(*edit), nullptr);
    }
    EXPECT_EQ(hook.GetWinControl(), nullptr);
    hook.SetActive(true);
    // Compares with zero instead of a base count, so hooks left by earlier tests must be gone too.
    EXPECT_TRUE(PumpUntil([] { return ControlHookCount() == 0; }));
}

TEST(KitWindowHook, RemovingTheWatchedControlFromTheSameOwnerClearsTheHook)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    auto* hook = new TKitWindowHook(&form);
    hook->SetWinControl(edit);
    // The form stays alive, so the hook has to learn of the edit's end on its own.
    delete edit;
    EXPECT_EQ(hook->GetWinControl(), nullptr);
}

namespace {

constexpr unsigned HookTestMessage = WM_USER + 7;

// The procedure under the hooks: counts the test message it is passed.
class TCountingProc final : public TWindowProc {
public:
    explicit TCountingProc(TControl& control)
        : FControl(control)
    {
    }
    void WndProc(TMessage& message) override
    {
        Seen += message.Msg == HookTestMessage;
        CallDefaultWindowProc(FControl, message);
    }
    int Seen { 0 };

private:
    TControl& FControl;
};

} // namespace

// Hooks A, B and C watch one form in that order, so the before handlers run
// C, B, A. B's before handler detaches or frees hooks; every hook still
// attached gets the message once, and nothing touches a freed hook (the
// sanitizers would say).
TEST(KitWindowHook, HandlersDetachingOrFreeingHooksDuringDispatchLeaveTheOthersTheirMessageOnce)
{
    enum TWhat { Detach, Free };
    struct TCase {
        const char* name;
        TWhat what;
        std::vector<int> victims; // 0 = A, 1 = B, 2 = C
        std::vector<std::string> calls;
    };
    // When B detaches A, C and B have already had their before calls, so only A drops out
    // entirely. When B detaches C, C has had its before call and loses just its after call.
    const TCase cases[] = {
        { "B detaches itself", Detach, { 1 }, { "C before", "B before", "A before", "C after", "A after" } },
        { "B frees itself", Free, { 1 }, { "C before", "B before", "A before", "C after", "A after" } },
        { "B detaches A", Detach, { 0 }, { "C before", "B before", "C after", "B after" } },
        { "B frees A", Free, { 0 }, { "C before", "B before", "C after", "B after" } },
        { "B detaches C", Detach, { 2 }, { "C before", "B before", "A before", "B after", "A after" } },
        { "B frees C", Free, { 2 }, { "C before", "B before", "A before", "B after", "A after" } },
        { "B detaches all", Detach, { 0, 1, 2 }, { "C before", "B before" } },
        { "B frees all", Free, { 0, 2, 1 }, { "C before", "B before" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        TCountingProc below(form);
        SetWindowProc(form, &below);
        int controlHooks = SettledControlHookCount();
        std::vector<std::string> calls;
        TKitWindowHook* hooks[3] {};
        const char* names[3] = { "A", "B", "C" };
        for (int i = 0; i < 3; ++i) {
            hooks[i] = new TKitWindowHook(nullptr);
            std::string name = names[i];
            // name and i are captured by value because they change with each turn of the loop;
            // hooks, calls and c outlive the handlers and are taken by reference.
            hooks[i]->BeforeMessage = [&, name, i](TObject*, TMessage& msg, bool&) {
                if (msg.Msg != HookTestMessage)
                    return;
                calls.push_back(name + " before");
                if (i != 1)
                    return;
                // Freeing B frees this handler too: only locals are used
                // from here on.
                TKitWindowHook** cells = hooks;
                TWhat what = c.what;
                std::vector<int> victims = c.victims;
                for (int victim : victims) {
                    if (what == Free) {
                        TKitWindowHook* gone = cells[victim];
                        // Emptying the cell first keeps the cleanup loop below from deleting the
                        // same hook twice.
                        cells[victim] = nullptr;
                        delete gone;
                    } else {
                        cells[victim]->SetWinControl(nullptr);
                    }
                }
            };
            hooks[i]->AfterMessage = [&calls, name](TObject*, TMessage& msg, bool&) {
                if (msg.Msg == HookTestMessage)
                    calls.push_back(name + " after");
            };
            hooks[i]->SetWinControl(&form);
        }
        Perform(form, HookTestMessage, 0, 0);
        EXPECT_EQ(calls, c.calls);
        // The procedure underneath gets the message once even when no hook is left to pass it on.
        EXPECT_EQ(below.Seen, 1);
        // Hooks freed by the handler are null here, and deleting null does nothing.
        for (TKitWindowHook*& hook : hooks) {
            delete hook;
            hook = nullptr;
        }
        EXPECT_EQ(GetWindowProc(form), &below);
        EXPECT_TRUE(PumpUntil([&] { return ControlHookCount() == controlHooks; }));
        // below goes out of scope before form, so it is taken off first.
        SetWindowProc(form, nullptr);
    }
}
