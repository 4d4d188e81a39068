#include "platform/gui/forms.h"
#include "platform/loop/timer.h"
#include "platform/shell/shell.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QTest>
#include <QTimer>

TEST(Application, IsMadeOnceWithTheProgramsPathAndTitle)
{
    TApplication& app = InitApplication();
    EXPECT_EQ(&app, Application);
    EXPECT_EQ(&InitApplication(), Application);
    EXPECT_EQ(app.GetExeName(), ProgramFileName());
}

TEST(Application, ExceptionsEscapingHandlersAreShownAndTheProgramGoesOn)
{
    TScriptedDialogs dialogs;
    Application->SetTitle("Конфигуратор");
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(1);
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 1)
            throw Exception("Сбой таймера");
        timer.SetEnabled(false);
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    PostDeferred([] { throw std::runtime_error("deferred"); });
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Boxes.size() >= 2; }));
    EXPECT_EQ(dialogs.Boxes[0].Text, "Сбой таймера");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Конфигуратор");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialogs.Boxes[1].Text, "deferred");
}

TEST(Application, AnExceptionFromCodeConnectedToQtStopsAtTheApplication)
{
    TScriptedDialogs dialogs;
    bool after = false;
    QTimer::singleShot(0, [] { throw Exception("unguarded"); });
    QTimer::singleShot(1, [&] { after = true; });
    ASSERT_TRUE(PumpUntil([&] { return after; }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "unguarded");
}

TEST(Application, ProcessMessagesRunsWhatIsPending)
{
    bool ran = false;
    PostDeferred([&] { ran = true; });
    Application->ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(Application, TheScreenHasASizeAndAColourDepth)
{
    EXPECT_GT(Screen->GetWidth(), 0);
    EXPECT_GT(Screen->GetHeight(), 0);
    EXPECT_GE(Screen->GetColorDepth(), 8);
    TRect desktop = Screen->GetDesktopRect();
    EXPECT_GE(desktop.Width(), Screen->GetWidth());
}

TEST(Application, KeyCodesOfQtKeys)
{
    struct Case {
        int qt;
        WORD vk;
    };
    const Case cases[] = {
        { Qt::Key_Return, VK_RETURN }, { Qt::Key_Enter, VK_RETURN }, { Qt::Key_Escape, VK_ESCAPE },
        { Qt::Key_A, 'A' }, { Qt::Key_Z, 'Z' }, { Qt::Key_0, '0' }, { Qt::Key_F1, VK_F1 },
        { Qt::Key_F12, VK_F1 + 11 }, { Qt::Key_Delete, VK_DELETE }, { Qt::Key_PageDown, VK_NEXT },
        { Qt::Key_Shift, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.qt), c.vk) << c.qt;
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier), ssShift | ssCtrl);
}
