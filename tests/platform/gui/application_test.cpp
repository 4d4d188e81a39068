/*
 * Exercises the program-wide Application and Screen objects and the translation of Qt keys into
 * key codes, shift states and accelerator characters. The exception tests put a TScriptedDialogs
 * in place first, then let handlers throw from the event loop and read the resulting message boxes
 * from its Boxes list. PumpUntil runs the loop until a condition holds, which is how timers and
 * deferred calls get their turn. Application is shared by all these tests, so a title set in one
 * stays set.
 */
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/timer.h"
#include "platform/shell/shell.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>

TEST(Application, IsMadeOnceWithTheProgramsPathAndTitle)
{
    TApplication& app = InitApplication();
    EXPECT_EQ(&app, Application);
    // A second call hands back the existing object instead of making another.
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
    // The first tick throws and the second switches the timer off. Reaching two ticks therefore
    // proves that the timer outlived the exception.
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 1)
            throw Exception("Сбой таймера");
        timer.SetEnabled(false);
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    // A standard exception must be shown just like the library's own Exception, and from a
    // deferred call as well as from a timer.
    PostDeferred([] { throw std::runtime_error("deferred"); });
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Boxes.size() >= 2; }));
    EXPECT_EQ(dialogs.Boxes[0].Text, "Сбой таймера");
    // The application title serves as the caption of the error box.
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Конфигуратор");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialogs.Boxes[1].Text, "deferred");
}

TEST(Application, AnExceptionFromCodeConnectedToQtStopsAtTheApplication)
{
    TScriptedDialogs dialogs;
    bool after = false;
    QTimer::singleShot(0, [] { throw Exception("unguarded"); });
    // The later timer only fires if the loop survived the throw of the earlier one.
    QTimer::singleShot(1, [&] { after = true; });
    ASSERT_TRUE(PumpUntil([&] { return after; }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "unguarded");
}

TEST(Application, ProcessMessagesRunsWhatIsPending)
{
    bool ran = false;
    PostDeferred([&] { ran = true; });
    // One call must be enough to run a call that was already queued.
    Application->ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(Application, TheScreenHasASizeAndAColourDepth)
{
    EXPECT_GT(Screen->GetWidth(), 0);
    EXPECT_GT(Screen->GetHeight(), 0);
    EXPECT_GE(Screen->GetColorDepth(), 8);
    TRect desktop = Screen->GetDesktopRect();
    // The desktop can span several monitors, so it may be wider than the screen but not narrower.
    EXPECT_GE(desktop.Width(), Screen->GetWidth());
}

TEST(Application, KeyCodesOfQtKeys)
{
    struct Case {
        int qt;
        WORD vk;
    };
    // Letters and digits use their character as the code, both Enter keys share VK_RETURN, and a
    // key without a mapping here, such as Shift, gives 0.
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

// Alt with a key offers the character it types to the form, Cyrillic
// letters as much as Latin ones; where the event carries no text the key's
// own character stands in.
TEST(Application, AltWithAnyLetterIsOfferedToTheFormAsAnAccelerator)
{
    // Typed text wins over the key: key 0x416 is the capital Ж, yet text "ж" gives the small
    // letter, and empty text falls back to the capital. Space, function keys and control
    // characters give 0, meaning no accelerator.
    const struct {
        int Key;
        const char16_t* Text;
        char32_t Char;
    } keys[] = {
        { Qt::Key_N, u"n", U'n' },
        { 0x416, u"ж", U'ж' },
        { 0x416, u"Ж", U'Ж' },
        { 0x416, u"", U'Ж' },
        { Qt::Key_Space, u" ", 0 },
        { Qt::Key_F1, u"", 0 },
        { Qt::Key_Escape, u"\x1b", 0 },
    };
    for (const auto& k : keys) {
        QKeyEvent event(QEvent::KeyPress, k.Key, Qt::AltModifier, QString::fromUtf16(k.Text));
        EXPECT_EQ(AcceleratorCharOf(event), k.Char) << k.Key;
    }

    class TTaker final : public TPanel {
    public:
        using TPanel::TPanel;
        // Returning true tells the form that the character was taken; the log shows which ones got
        // this far.
        bool DialogChar(char32_t key) override
        {
            Offered.push_back(key);
            return true;
        }
        std::u32string Offered;
    };
    TForm form(nullptr);
    auto* taker = new TTaker(&form);
    taker->SetParent(&form);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return taker->IsShowing(); }));
    // Alt alone or with Shift offers the character. Adding Ctrl, leaving out Alt, or passing a
    // space or 0 is refused before the panel is asked, so just three characters are logged.
    EXPECT_TRUE(form.AcceleratorPressed(U'ж', ssAlt));
    EXPECT_TRUE(form.AcceleratorPressed(U'Ж', ssAlt | ssShift));
    EXPECT_TRUE(form.AcceleratorPressed(U'7', ssAlt));
    EXPECT_FALSE(form.AcceleratorPressed(U'ж', ssAlt | ssCtrl));
    EXPECT_FALSE(form.AcceleratorPressed(U'ж', 0));
    EXPECT_FALSE(form.AcceleratorPressed(U' ', ssAlt));
    EXPECT_FALSE(form.AcceleratorPressed(0, ssAlt));
    EXPECT_EQ(taker->Offered, U"жЖ7");
}
