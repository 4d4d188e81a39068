/*
 * Exercises forms as real windows: keyboard handling, modal loops, closing, docking, placement and
 * size limits, and the application's choice of a main form. Most tests build the same small
 * dialog, whose buttons record their clicks in order. ShowModal does not return until the dialog
 * ends, so the simulated user input is queued beforehand with PostDeferred and runs inside the
 * modal loop; steps that depend on one another are queued from within the previous step. Tests
 * that change the application's main form put the old one back, as the application object is
 * shared by the whole process.
 */
#include "platform/gui/forms.h"
#include "platform/loop/timer.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <climits>
#include <memory>

namespace {

// A dialog with OK (Default, mrOk), Cancel (Cancel, mrCancel) and another
// button, built the way the program's forms are.
class TTestDialog final : public TForm {
public:
    // Without a Cancel button butCancel stays null, so code that walks the buttons has to test for
    // it.
    explicit TTestDialog(TComponent* AOwner, bool withCancel = true)
        : TForm(AOwner)
    {
        SetName("frmTest");
        SetCaption("Тест");
        SetBounds(0, 0, 300, 120);
        butOk = AddButton("butOk", "OK", 10);
        butOk->SetDefault(true);
        butOk->SetModalResult(mrOk);
        if (withCancel) {
            butCancel = AddButton("butCancel", "Отмена", 100);
            butCancel->SetCancel(true);
            butCancel->SetModalResult(mrCancel);
        }
        butOther = AddButton("butOther", "Другая", 190);
        for (TButton* b : { butOk, butCancel, butOther })
            if (b)
                b->OnClick = [this](TObject* sender) { Clicked.push_back(static_cast<TButton*>(sender)); };
        // Must be assigned before FinishCreate, which is the call that raises OnCreate.
        OnCreate = [this](TObject*) { ++Created; };
        FinishCreate();
    }

    // The form is both owner and parent: it finds the button by name and shows it. All buttons
    // share one row and differ in their left edge alone.
    TButton* AddButton(const char* name, const char* caption, int left)
    {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetParent(this);
        b->SetBounds(left, 80, 80, 25);
        return b;
    }

    TButton* butOk { nullptr };
    TButton* butCancel { nullptr };
    TButton* butOther { nullptr };
    // In click order; tests that assign another OnClick to a button take it out of this record.
    std::vector<TButton*> Clicked;
    int Created { 0 };
};

// Sends the key straight to the target's widget, so the target need not have the focus.
void Key(TControl& target, Qt::Key key) { QTest::keyClick(WidgetOf(target), key); }

}

TEST(Form, OnCreateRunsOnceAndControlsAreFoundByName)
{
    TTestDialog form(nullptr);
    EXPECT_EQ(form.Created, 1);
    EXPECT_EQ(WidgetOf(form)->objectName(), "frmTest");
    // The component's name is also the Qt object name, which makes the widget findable from Qt's
    // side.
    EXPECT_EQ(WidgetOf(form)->findChild<QWidget*>("butCancel"), WidgetOf(form.butCancel));
    // Lookup by name ignores letter case.
    EXPECT_EQ(form.FindComponent("BUTOK"), form.butOk);
    EXPECT_EQ(WidgetOf(form)->windowTitle().toStdString(), "Тест");
}

TEST(Form, EnterAndEscapeGoToTheDefaultAndCancelButtons)
{
    struct Case {
        const char* name;
        bool withCancel;
        Qt::Key key;
        bool disableOk;
        bool preview;
        // An empty string means that no button may be clicked.
        const char* clicked;
    };
    const Case cases[] = {
        { "enter", true, Qt::Key_Return, false, false, "butOk" },
        { "keypad enter", true, Qt::Key_Enter, false, false, "butOk" },
        { "escape", true, Qt::Key_Escape, false, false, "butCancel" },
        { "escape without cancel", false, Qt::Key_Escape, false, false, "" },
        { "disabled default", true, Qt::Key_Return, true, false, "" },
        { "preview clears enter", true, Qt::Key_Return, false, true, "" },
        { "other key", true, Qt::Key_A, false, false, "" },
    };
    for (const auto& c : cases) {
        TTestDialog form(nullptr, c.withCancel);
        form.butOk->SetEnabled(!c.disableOk);
        // Stays 0 without preview, which the last check of the loop relies on.
        WORD seen = 0;
        if (c.preview) {
            form.SetKeyPreview(true);
            form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
                seen = key;
                // A key cleared in the preview must not go on to the default button.
                key = 0;
            };
        }
        form.Show();
        Key(form, c.key);
        std::string clicked = form.Clicked.empty() ? "" : form.Clicked.front()->GetName();
        EXPECT_EQ(clicked, c.clicked) << c.name;
        // One key press may click once at most, even though it could be offered to both the form
        // and a control.
        EXPECT_LE(form.Clicked.size(), 1u) << c.name;
        EXPECT_EQ(seen, c.preview ? VK_RETURN : 0) << c.name;
    }
}

TEST(Form, KeyPreviewSeesKeysBeforeTheFocusedControlOnce)
{
    TTestDialog form(nullptr);
    std::vector<WORD> keys;
    form.SetKeyPreview(true);
    form.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        keys.push_back(key);
        // Equality, not a bit test: Ctrl must be the only modifier reported.
        EXPECT_EQ(shift, ssCtrl);
    };
    form.Show();
    QTest::keyClick(WidgetOf(form.butOther), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(WidgetOf(form.butOther), Qt::Key_F5, Qt::ControlModifier);
    // Function key codes follow one another, so F1 + 4 is F5. Two entries for two presses show
    // that the form sees each key once, although both were sent to a button.
    EXPECT_EQ(keys, (std::vector<WORD> { 'F', VK_F1 + 4 }));
}

TEST(Form, AFocusedButtonTakesEnterItself)
{
    TTestDialog form(nullptr);
    form.Show();
    WidgetOf(form)->activateWindow();
    form.butOther->SetFocus();
    // Key sends the press to this button anyway, but it takes Enter instead of the default button
    // only when it really holds the focus.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == WidgetOf(form.butOther); }));
    Key(*form.butOther, Qt::Key_Return);
    ASSERT_EQ(form.Clicked.size(), 1u);
    EXPECT_EQ(form.Clicked[0], form.butOther);
}

TEST(Form, ShowModalEndsWithTheButtonsModalResult)
{
    struct Case {
        Qt::Key key;
        TModalResult expected;
    };
    for (const Case& c : { Case { Qt::Key_Return, mrOk }, Case { Qt::Key_Escape, mrCancel } }) {
        TTestDialog form(nullptr);
        // Queued first, because ShowModal blocks until the key has been handled in its loop.
        PostDeferred([&] { Key(form, c.key); });
        EXPECT_EQ(form.ShowModal(), c.expected);
        EXPECT_FALSE(form.GetVisible());
        EXPECT_FALSE(form.IsModal());
    }
    TTestDialog form(nullptr);
    // The window's close box cancels.
    PostDeferred([&] { WidgetOf(form)->close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    form.Show();
    // The form is already visible here, and showing it modally is refused with an exception.
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST(Form, CloseQueryAndOnCloseCanKeepAModalFormOpen)
{
    TTestDialog form(nullptr);
    int queries = 0;
    bool allow = false;
    TCloseAction action = caNone;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++queries;
        canClose = allow;
    };
    form.OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    // Three attempts to close. OnCloseQuery refuses the first; the second passes it but OnClose
    // answers caNone; the third is let through with caHide. Each attempt is queued from the one
    // before, so the modal loop has dealt with the earlier result by then.
    PostDeferred([&] {
        form.butOk->Click();
        PostDeferred([&] {
            EXPECT_TRUE(form.GetVisible());
            // A refused close must reset the result, or the old mrOk would still be pending in the
            // loop.
            EXPECT_EQ(form.GetModalResult(), mrNone);
            allow = true;
            form.butOk->Click();
            PostDeferred([&] {
                EXPECT_TRUE(form.GetVisible());
                action = caHide;
                form.butCancel->Click();
            });
        });
    });
    // The result belongs to the attempt that succeeded, not to the two OK clicks before it.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 3);
}

TEST(Form, ModalityNestsAMessageBoxFromATimerReturnsToTheDialogsLoop)
{
    TScriptedDialogs dialogs;
    TTestDialog outer(nullptr);
    TTestDialog inner(nullptr);
    TTimer timer(&outer);
    timer.SetInterval(1);
    int ticks = 0;
    bool innerRanInsideBox = false;
    bool outerModalDuringInner = false;
    // The "user" keeps the box open while the loop goes on: the inner dialog
    // runs its own modal loop from inside the box, and Yes is pressed after.
    dialogs.AnswerWith([&] {
        // Queued before the inner ShowModal, so the Enter is delivered once the inner loop is
        // running.
        PostDeferred([&] { Key(inner, Qt::Key_Return); });
        // Taken while the box is open, to show that the outer dialog still counts as modal
        // underneath it.
        outerModalDuringInner = outer.IsModal();
        innerRanInsideBox = inner.ShowModal() == mrOk;
        return IDYES;
    });
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        // Switched off before the box opens. The loop goes on inside the box, and with an interval
        // of 1 another tick would open a second one.
        timer.SetEnabled(false);
        if (MessageBox("Продолжить?", "Вопрос", MB_YESNO | MB_ICONQUESTION) == IDYES)
            outer.SetModalResult(mrYes);
    };
    // The loops unwind from the inside out: inner dialog, box, timer handler, and only then the
    // outer dialog with mrYes.
    EXPECT_EQ(outer.ShowModal(), mrYes);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(innerRanInsideBox);
    EXPECT_TRUE(outerModalDuringInner);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
}

TEST(Form, AWindowShownWhileAModalOneRunsTakesClicks)
{
    // A progress window over a modal preview: its Cancel must be pressable.
    // The click goes through the window system's path, where the toolkit
    // drops input to a window a modal one blocks.
    TTestDialog modal(nullptr);
    TTestDialog progress(nullptr);
    int clicks = 0;
    progress.butOther->OnClick = [&](TObject*) { ++clicks; };
    PostDeferred([&] {
        progress.Show();
        QWidget* top = WidgetOf(progress);
        QWidget* button = WidgetOf(progress.butOther);
        // The event goes to the native window, so the button's centre has to be translated into
        // the coordinates of the top widget.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
        // Queued so that the click is handled before the progress window hides and the modal one
        // ends.
        PostDeferred([&] {
            progress.Hide();
            modal.SetModalResult(mrCancel);
        });
    });
    EXPECT_EQ(modal.ShowModal(), mrCancel);
    EXPECT_EQ(clicks, 1);
    // Once the modal one has ended, a form shown is an ordinary window again.
    progress.Show();
    EXPECT_EQ(WidgetOf(progress)->windowModality(), Qt::NonModal);
    progress.Hide();
}

TEST(Form, AnExceptionInAClickHandlerShowsABoxAndTheDialogGoesOn)
{
    TScriptedDialogs dialogs;
    TTestDialog form(nullptr);
    Application->SetTitle("Конфигуратор");
    int clicks = 0;
    form.butOther->OnClick = [&](TObject*) {
        // Counted before the throw: the first click fails, and the second must still reach the
        // handler.
        if (++clicks == 1)
            throw EConvertError("'x' is not a valid integer value");
    };
    PostDeferred([&] {
        QTest::mouseClick(WidgetOf(form.butOther), Qt::LeftButton);
        QTest::mouseClick(WidgetOf(form.butOther), Qt::LeftButton);
        // One step later, so the dialog ends only after both clicks on the other button have been
        // dealt with.
        PostDeferred([&] { QTest::mouseClick(WidgetOf(form.butOk), Qt::LeftButton); });
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "'x' is not a valid integer value");
    // The box takes the application's title as its caption.
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Конфигуратор");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
}

TEST(Form, CloseActionsOfAWindow)
{
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freed;
    };
    const Case cases[] = { { caHide, false, false }, { caNone, true, false }, { caFree, false, true } };
    for (const auto& c : cases) {
        bool freed = false;
        // Reports its own destruction through the flag, which has to outlive the form because it
        // is held by reference.
        struct TWatched final : TForm {
            TWatched(bool& flag)
                : TForm(nullptr)
                , Flag(flag)
            {
            }
            ~TWatched() override { Flag = true; }
            bool& Flag;
        };
        // On the heap, since caFree makes the form delete itself.
        auto* form = new TWatched(freed);
        form->OnClose = [&](TObject*, TCloseAction& a) { a = c.action; };
        form->Show();
        WidgetOf(form)->close();
        if (c.freed) {
            // The deletion may come only after close() has returned, so the loop is run until the
            // flag is set. The form must not be touched from here on.
            EXPECT_TRUE(PumpUntil([&] { return freed; }));
            continue;
        }
        // Gives a deletion queued by mistake the chance to happen before the check that there was
        // none.
        ProcessMessages();
        EXPECT_FALSE(freed);
        EXPECT_EQ(form->GetVisible(), c.visibleAfter);
        delete form;
    }
}

TEST(Form, ShowAndHideEventsAndResize)
{
    TTestDialog form(nullptr);
    std::vector<std::string> events;
    form.OnShow = [&](TObject*) { events.push_back("show"); };
    form.OnHide = [&](TObject*) { events.push_back("hide"); };
    form.OnResize = [&](TObject*) { events.push_back("resize " + std::to_string(form.GetWidth())); };
    form.Show();
    form.Show();
    form.SetClientWidth(400);
    form.SetClientWidth(400);
    form.Hide();
    // The repeated Show and the repeated width change nothing and therefore raise no event.
    EXPECT_EQ(events, (std::vector<std::string> { "show", "resize 400", "hide" }));
}

TEST(Form, PositionCentresOnTheScreenOrTheMainForm)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    TTestDialog main(nullptr);
    main.SetBounds(40, 30, 500, 400);
    main.Show();
    // Kept for the end of the test: the form set here is a local one and must not remain the main
    // form.
    TForm* oldMain = Application->GetMainForm();
    Application->SetMainForm(&main);
    struct Case {
        TPosition position;
        int left;
        int top;
    };
    // The designed position keeps 7, 9. The others add half of the spare room to the origin: over
    // the main form left is 40 + 200 / 2 = 140 and top is 30 + 280 / 2 = 170.
    const Case cases[] = {
        { poDesigned, 7, 9 },
        { poScreenCenter, screen.left() + (screen.width() - 300) / 2, screen.top() + (screen.height() - 120) / 2 },
        { poDesktopCenter, screen.left() + (screen.width() - 300) / 2, screen.top() + (screen.height() - 120) / 2 },
        { poMainFormCenter, 40 + (500 - 300) / 2, 30 + (400 - 120) / 2 },
    };
    for (const auto& c : cases) {
        TTestDialog form(nullptr);
        form.SetBounds(7, 9, 300, 120);
        form.SetPosition(c.position);
        // The position takes effect on showing, so it is set beforehand and read afterwards.
        form.Show();
        EXPECT_EQ(form.GetLeft(), c.left) << c.position;
        EXPECT_EQ(form.GetTop(), c.top) << c.position;
    }
    Application->SetMainForm(oldMain);
}

// A report's dialog page may say any Left or Width. The form and its
// controls keep what they were given; their windows get bounds Qt can
// work with (it computes the right edge as left + width - 1 in int).
TEST(Form, BoundsBeyondWhatAWindowHoldsAreKeptAndBroughtInForItsWindow)
{
    TTestDialog form(nullptr);
    form.SetBounds(INT_MAX, INT_MIN, 300, 120);
    EXPECT_EQ(form.GetLeft(), INT_MAX);
    EXPECT_EQ(form.GetTop(), INT_MIN);
    // The window's coordinates are limited to 2^30 either way, while the form goes on reporting
    // what it was given.
    EXPECT_EQ(WidgetOf(form)->geometry(), QRect(1 << 30, -(1 << 30), 300, 120));

    form.butOk->SetBounds(INT_MAX - 10, 5, INT_MAX, 25);
    EXPECT_EQ(form.butOk->GetLeft(), INT_MAX - 10);
    EXPECT_EQ(form.butOk->GetWidth(), INT_MAX);
    // With left at 2^30 and the width cut to Qt's largest widget size, the right edge still fits
    // into an int.
    EXPECT_EQ(WidgetOf(form.butOk)->geometry(), QRect(1 << 30, 5, QWIDGETSIZE_MAX, 25));
}

TEST(Form, AnchorsOfBoundsAtTheEndsOfTheRangeStayInIt)
{
    // Gaps to the parent's edges and the bounds anchors give back are sums
    // of two coordinates: at the ends of the range they are brought back
    // into it, never wrapped (the sanitized build checks there is no
    // overflow on the way).
    const struct {
        int Left, Top, Width, Height;
    } rows[] = {
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX },
        { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
        { INT_MAX - 10, 5, INT_MAX, 25 },
        { INT_MIN, INT_MIN, 0, 0 },
        { 0, 0, -INT_MAX, -5 },
        { 10, 10, 100, 20 },
    };
    for (const auto& r : rows) {
        for (TAnchors anchors : { TAnchors(akLeft | akTop), TAnchors(akRight | akBottom),
                 TAnchors(akLeft | akTop | akRight | akBottom) }) {
            TTestDialog form(nullptr);
            form.SetBounds(0, 0, 300, 120);
            form.butOther->SetBounds(r.Left, r.Top, r.Width, r.Height);
            form.butOther->SetAnchors(anchors);
            // Grows by 100 by 80 and then shrinks by 200 by 100, which leaves the form 100
            // narrower and 20 lower than at the start.
            form.SetBounds(0, 0, 400, 200);
            form.SetBounds(0, 0, 200, 100);
            const int left = form.butOther->GetLeft();
            const int width = form.butOther->GetWidth();
            // What lies in the range moves with the edges as before.
            if (r.Left == 10 && anchors == TAnchors(akRight | akBottom)) {
                // Anchored to the right and bottom only, the button moves with those edges by the
                // net change, even to a negative position.
                EXPECT_EQ(left, 10 - 100);
                EXPECT_EQ(form.butOther->GetTop(), 10 - 20);
            }
            if (r.Left == 10 && anchors == TAnchors(akLeft | akTop | akRight | akBottom)) {
                // Anchored on both sides, the width takes up the change: 100 - 100 = 0.
                EXPECT_EQ(width, 0);
            }
            if (anchors == TAnchors(akLeft | akTop)) {
                // Left and top anchors alone never move the button, not even for the rows at the
                // ends of the range.
                EXPECT_EQ(left, r.Left);
                EXPECT_EQ(form.butOther->GetTop(), r.Top);
            }
        }
    }
}

TEST(Form, ConstraintsBorderStylesAndIcons)
{
    TTestDialog form(nullptr);
    form.SetConstraints(TSizeConstraints { 720, 480, 720, 600 });
    // Too narrow and too high: the width is raised to 720 and the height cut to 600.
    form.SetBounds(0, 0, 500, 700);
    EXPECT_EQ(form.GetWidth(), 720);
    EXPECT_EQ(form.GetHeight(), 600);
    EXPECT_EQ(WidgetOf(form)->minimumWidth(), 720);
    EXPECT_EQ(WidgetOf(form)->maximumHeight(), 600);
    form.SetBorderIcons(biSystemMenu | biMinimize);
    Qt::WindowFlags flags = WidgetOf(form)->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    // The icon set leaves out the maximize button; the close button comes with the system menu.
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    form.SetBorderStyle(bsSingle);
    // A fixed border is expressed to Qt as equal smallest and largest sizes.
    EXPECT_EQ(WidgetOf(form)->minimumSize(), WidgetOf(form)->maximumSize());
    form.SetBorderStyle(bsNone);
    EXPECT_TRUE(WidgetOf(form)->windowFlags() & Qt::FramelessWindowHint);
    form.SetBorderStyle(bsDialog);
    // The mask strips the hint bits, leaving the window type alone to compare.
    EXPECT_EQ(WidgetOf(form)->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    TBitmap icon(16, 16);
    icon.GetCanvas().GetBrush().SetColor(clRed);
    icon.GetCanvas().FillRect(Rect(0, 0, 16, 16));
    form.SetIcon(icon);
    EXPECT_FALSE(WidgetOf(form)->windowIcon().isNull());
}

TEST(Form, AStayOnTopFormKeepsItsWindowAboveTheOthers)
{
    TTestDialog form(nullptr);
    EXPECT_EQ(form.GetFormStyle(), fsNormal);
    EXPECT_FALSE(WidgetOf(form)->windowFlags() & Qt::WindowStaysOnTopHint);
    form.SetBounds(30, 40, 200, 100);
    form.SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(WidgetOf(form)->windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing the style must not move or resize the form. The rectangle holds edges: 30 + 200 =
    // 230 and 40 + 100 = 140.
    EXPECT_EQ(form.GetBoundsRect(), Rect(30, 40, 230, 140));
    form.SetBorderStyle(bsDialog);
    EXPECT_TRUE(WidgetOf(form)->windowFlags() & Qt::WindowStaysOnTopHint) << "a new border keeps the style";

    // Docked, the form has no window of its own; back on its own it stays
    // on top again.
    TTestDialog host(nullptr);
    auto* panDock = new TPanel(&host);
    panDock->SetParent(&host);
    form.ManualDock(panDock);
    EXPECT_FALSE(WidgetOf(form)->isWindow());
    form.ManualDock(nullptr);
    EXPECT_TRUE(WidgetOf(form)->windowFlags() & Qt::WindowStaysOnTopHint);
    form.SetFormStyle(fsNormal);
    EXPECT_FALSE(WidgetOf(form)->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Form, ADockedFormFollowsItsPanelAndShowsAndHidesThere)
{
    TTestDialog host(nullptr);
    host.SetBorderStyle(bsSizeable);
    auto* panDock = new TPanel(&host);
    panDock->SetName("panDock");
    // Without a bevel the panel's whole area is left to the page, so the page can be compared with
    // the full 400 by 300 below.
    panDock->SetBevelOuter(bvNone);
    panDock->SetParent(&host);
    panDock->SetAlign(alClient);
    int dockResizes = 0;
    panDock->OnResize = [&](TObject*) { ++dockResizes; };
    TTestDialog page(nullptr);
    page.ManualDock(panDock);
    page.SetAlign(alClient);
    EXPECT_EQ(page.GetHostDockSite(), panDock);
    EXPECT_FALSE(WidgetOf(page)->isWindow());
    host.Show();
    page.Show();
    EXPECT_TRUE(WidgetOf(page)->isVisibleTo(WidgetOf(host)));
    // The new size passes from the host to the aligned panel and from there to the docked page.
    host.SetBounds(0, 0, 400, 300);
    EXPECT_GT(dockResizes, 0);
    EXPECT_EQ(page.GetBoundsRect(), Rect(0, 0, 400, 300));
    // Enter in the docked page goes to the first default button of the
    // window, Esc likewise.
    Key(page, Qt::Key_Escape);
    // The sum accepts a click in either form, but exactly one of the two may react.
    ASSERT_EQ(page.Clicked.size() + host.Clicked.size(), 1u);
    page.Close();
    EXPECT_FALSE(page.GetVisible());
    EXPECT_FALSE(WidgetOf(page)->isVisibleTo(WidgetOf(host)));
    // Taking the parent away makes the page a window of its own again.
    page.SetParent(nullptr);
    EXPECT_TRUE(WidgetOf(page)->isWindow());
}

TEST(Form, AFormReleasedWhileModalEndsItsLoopWithCancel)
{
    auto* form = new TTestDialog(nullptr);
    // The form is released from a handler of its own while its modal loop is still running. The
    // test does not delete it afterwards: Release sees to that.
    form->butOther->OnClick = [form](TObject*) { form->Release(); };
    PostDeferred([form] { form->butOther->Click(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST(Form, AUsersResizeReachesOnResizeAndTheAlignedControls)
{
    TTestDialog form(nullptr);
    auto* strip = new TPanel(&form);
    strip->SetParent(&form);
    strip->SetBounds(0, 0, 10, 21);
    strip->SetAlign(alTop);
    int resizes = 0;
    form.OnResize = [&](TObject*) { ++resizes; };
    form.Show();
    // Resizes the Qt widget itself, as dragging the border does. The form learns of it from the
    // resize event, so the test waits for the width to arrive.
    WidgetOf(form)->resize(500, 260);
    ASSERT_TRUE(PumpUntil([&] { return form.GetWidth() == 500; }));
    EXPECT_EQ(form.GetHeight(), 260);
    // Width and height change together and count as one event.
    EXPECT_EQ(resizes, 1);
    // Aligned to the top, the strip takes the full width and keeps its height of 21.
    EXPECT_EQ(strip->GetBoundsRect(), Rect(0, 0, 500, 21));
}

TEST(Application, CreateFormMakesTheFirstFormTheMainForm)
{
    // Saved and put back at the end. The main form must be empty for the first form created to
    // become it.
    TForm* old = Application->GetMainForm();
    Application->SetMainForm(nullptr);
    // A component that is no form (a data module) is made but never main.
    struct TDataModule final : TComponent {
        using TComponent::TComponent;
    };
    TDataModule* data = nullptr;
    TTestDialog* first = nullptr;
    TTestDialog* second = nullptr;
    Application->CreateForm(data);
    // Creating a plain component leaves the main form empty, though the application still owns it.
    EXPECT_EQ(Application->GetMainForm(), nullptr);
    EXPECT_EQ(data->GetOwner(), Application);
    delete data;
    Application->CreateForm(first);
    Application->CreateForm(second);
    EXPECT_EQ(Application->GetMainForm(), first);
    EXPECT_EQ(first->GetOwner(), Application);
    EXPECT_EQ(second->GetOwner(), Application);
    delete first;
    // Deleting the main form clears the pointer; the second form is not promoted in its place.
    EXPECT_EQ(Application->GetMainForm(), nullptr);
    delete second;
    Application->SetMainForm(old);
}

TEST(Form, RunAndTerminate)
{
    // In this style the child process starts the test program afresh and runs just this test, so
    // nothing set by earlier tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: the application ends only once.
    EXPECT_EXIT(
        {
            auto* main = new TTestDialog(Application);
            Application->SetMainForm(main);
            bool shown = false;
            main->OnShow = [&](TObject*) {
                // Run's loop delivers the queued Close after the form has been shown. The exit
                // code is 0 only if the title, the showing, the termination and the hidden form
                // all check out.
                shown = true;
                // Closing the main form ends the run.
                PostDeferred([main] { main->Close(); });
            };
            // A fresh process: the title is still the program file's name.
            bool titled = Application->GetTitle() == "test_platform_gui";
            Application->Run();
            std::exit(titled && shown && Application->GetTerminated() && !main->GetVisible() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
