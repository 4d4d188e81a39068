/*
 * Attaches a recording window procedure to a form and checks the traffic both ways: Qt events
 * arrive as messages, and what the procedure answers or withholds changes the form.
 */
#include "platform/gui/window_proc.h"

#include "platform/gui/forms.h"
#include "tests/support/gui_support.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class TRecordingProc final : public TWindowProc {
public:
    explicit TRecordingProc(TControl& control)
        : FControl(&control)
    {
    }
    void WndProc(TMessage& message) override
    {
        Messages.push_back(message.Msg);
        if (message.Msg == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<TMinMaxInfo*>(message.LParam);
            info->ptMinTrackSize = TPoint { 120, 80 };
            info->ptMaxTrackSize = TPoint { 300, 200 };
        }
        if (message.Msg == WM_CLOSE && SwallowClose)
            return;
        // Passing the message on is what lets the form act on it; returning earlier, as for a
        // swallowed WM_CLOSE, means OnCloseQuery is not asked.
        if (FControl)
            CallDefaultWindowProc(*FControl, message);
    }
    void WindowGone() override
    {
        Gone = true;
        // The control is going away, so later messages must not be passed on to it.
        FControl = nullptr;
    }
    std::vector<unsigned> Messages;
    bool SwallowClose { false };
    bool Gone { false };

private:
    TControl* FControl;
};

} // namespace

TEST(WindowProc, EventsBecomeMessagesThatTheProcedureMayPassOnOrSwallow)
{
    TForm form(nullptr);
    int queries = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++queries;
        // Refusing keeps the form open for the second close event.
        canClose = false;
    };
    TRecordingProc proc(form);
    SetWindowProc(form, &proc);
    EXPECT_EQ(GetWindowProc(form), &proc);
    QCloseEvent close;
    QCoreApplication::sendEvent(WidgetOf(form), &close);
    EXPECT_EQ(queries, 1);
    proc.SwallowClose = true;
    QCoreApplication::sendEvent(WidgetOf(form), &close);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(std::count(proc.Messages.begin(), proc.Messages.end(), WM_CLOSE), 2);
    EXPECT_EQ(Perform(form, WM_USER, 0, 0), 0);
    EXPECT_EQ(proc.Messages.back(), WM_USER);
    // The procedure is declared after the form and so is destroyed first; detaching it keeps the
    // form from holding a dangling pointer.
    SetWindowProc(form, nullptr);
    EXPECT_EQ(GetWindowProc(form), nullptr);
}

TEST(WindowProc, TheProcedureSetsTheWindowsTrackSizes)
{
    TForm form(nullptr);
    TRecordingProc proc(form);
    SetWindowProc(form, &proc);
    // The limits apply as soon as the procedure is attached, with the form not yet shown.
    EXPECT_EQ(WidgetOf(form)->minimumSize(), QSize(120, 80));
    EXPECT_EQ(WidgetOf(form)->maximumSize(), QSize(300, 200));
    SetWindowProc(form, nullptr);
    EXPECT_EQ(WidgetOf(form)->minimumSize(), QSize(0, 0));
    EXPECT_EQ(WidgetOf(form)->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST(WindowProc, AProcedureHearsWhenItsControlGoes)
{
    // Made on the heap so that the form can go while the procedure is still there to hear of it.
    auto* form = new TForm(nullptr);
    TRecordingProc proc(*form);
    SetWindowProc(*form, &proc);
    delete form;
    EXPECT_TRUE(proc.Gone);
}
