/*
 * Sends real Qt input to controls on an offscreen form and checks what the script procedures bound
 * to their events did. The fixture builds the form and hands its objects to one script. A test
 * compiles a text whose main block assigns procedure names to event properties, fires the events
 * from outside and reads the script's variables back. Some tests are about lifetimes: what stays
 * bound once the script, its items or the control itself is gone. No procedure is bound before Run
 * has executed the main block, because the binding happens there.
 */
#include "report/script/bridges/class_library.h"
#include "report/script/bridges/control_properties.h"
#include "report/script/bridges/script_events.h"

#include "report/script/runtime/script.h"
#include "tests/support/gui_support.h"

#include "platform/gui/control_hooks.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/variant/variant_object.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

namespace {

// A form with a button and an edit, shown offscreen, and a script that
// reaches them as Form1, Button1 and Edit1.
class ScriptEvents : public ::testing::Test {
protected:
    // The class library is registered and AddRTTI called before a test compiles its text, so the
    // text can name classes and their properties. The button and the edit have the form as owner
    // and go with it, which is why the fixture holds them by plain pointers.
    ScriptEvents()
    {
        vsRegisterClassLibrary();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 120);
        button = new TButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 10, 80, 25);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 50, 200, 24);
        form->Show();
        script = std::make_unique<TvsScript>(nullptr);
        script->AddRTTI();
        AddObjects();
    }

    // Clear and ClearItems take them out with everything else the host
    // registered.
    void AddObjects()
    {
        script->AddObject("Form1", form.get());
        script->AddObject("Button1", button);
        script->AddObject("Edit1", edit);
    }

    // Compiles the text and runs its main block once, which binds the handlers and sets the
    // counters. The procedures run later, when a test fires an event.
    void Run(const std::string& text)
    {
        script->SetSyntaxType("PascalScript");
        script->GetLines().SetText(text);
        // ASSERT_TRUE leaves the function it stands in, here Run and not the test that called it.
        // After a failed compile the test therefore goes on with no handlers bound, and its later
        // failures follow from this first one.
        ASSERT_TRUE(script->Compile()) << script->GetErrorMsg() << " at " << script->GetErrorPos();
        script->Execute();
    }

    // Gives the variable as text, so numbers, booleans and objects are compared the same way: 2
    // reads "2" and a true Boolean reads "True".
    std::string Value(const std::string& name) { return VarToStr(script->GetVariables(name)); }
    void Click() { QTest::mouseClick(WidgetOf(button), Qt::LeftButton); }

    // Members are destroyed in reverse order, so the script goes first and can take its handlers
    // off controls that still exist.
    std::unique_ptr<TForm> form;
    // Owned by the form. A test in which the button is freed sets this to nullptr afterwards.
    TButton* button { nullptr };
    TEdit* edit { nullptr };
    std::unique_ptr<TvsScript> script;
};

// A procedure is bound by its name in a string. The script counts the calls and keeps the last
// Sender, so a test can tell both that the handler ran and for which object.
const char* const kClickScript = "var clicks: Integer; who: TObject;\r\n"
                                 "procedure Clicked(Sender: TObject); begin clicks := clicks + 1; who := Sender end;\r\n"
                                 "begin clicks := 0; Button1.OnClick := 'Clicked' end.";

} // namespace

TEST_F(ScriptEvents, AClickRunsTheProcedureWithTheButtonAsSender)
{
    Run(kClickScript);
    Click();
    Click();
    EXPECT_EQ(Value("clicks"), "2");
    // Both sides are object variants turned into text, so they are equal when the script was given
    // the same button.
    EXPECT_EQ(Value("who"), VarToStr(VarFromObject(button)));
}

TEST_F(ScriptEvents, KeyPressReplacesTheTypedCharacterOrSwallowsIt)
{
    Run("procedure Typed(Sender: TObject; var Key: Char);\r\n"
        "begin if Key = 'a' then Key := '0'; if Key = 'x' then Key := '' end;\r\n"
        "begin Edit1.OnKeyPress := 'Typed' end.");
    QTest::keyClicks(WidgetOf(edit), "abxc");
    // Key is a var parameter and is read back after the call: a becomes 0, b passes untouched, x
    // is set to an empty string and dropped, c passes. That leaves "0bc".
    EXPECT_EQ(edit->GetText(), "0bc");
}

TEST_F(ScriptEvents, AProcedureGetsTheArgumentsItDeclaresAndNullForTheRest)
{
    // The key event offers Sender and Key while OnlySender declares one parameter; the click
    // offers Sender while TooMany declares two. extra starts at 1, so a Null found later was put
    // there by the call.
    Run("var seen: Integer; extra: Variant;\r\n"
        "procedure OnlySender(Sender: TObject); begin seen := seen + 1 end;\r\n"
        "procedure TooMany(Sender: TObject; More: Variant); begin extra := More end;\r\n"
        "begin seen := 0; extra := 1; Edit1.OnKeyPress := 'OnlySender'; Button1.OnClick := 'TooMany' end.");
    QTest::keyClicks(WidgetOf(edit), "ab");
    EXPECT_EQ(Value("seen"), "2");
    // Without a Key parameter there is nothing to read back: the keys stay.
    EXPECT_EQ(edit->GetText(), "ab");
    Click();
    EXPECT_TRUE(VarIsNull(script->GetVariables("extra")));
}

TEST_F(ScriptEvents, CloseQueryKeepsTheFormOpenAndCloseChoosesTheAction)
{
    Run("var asked: Integer; allow: Boolean;\r\n"
        "procedure MayClose(Sender: TObject; var CanClose: Boolean); begin asked := asked + 1; CanClose := allow end;\r\n"
        "procedure Closing(Sender: TObject; var Action: TCloseAction); begin Action := caHide end;\r\n"
        "begin asked := 0; allow := False; Form1.OnCloseQuery := 'MayClose'; Form1.OnClose := 'Closing' end.");
    // allow is still False, so MayClose refuses and the form stays visible.
    form->Close();
    EXPECT_TRUE(form->GetVisible());
    // The host changes the variable the procedure reads, so the second Close is allowed. Closing
    // then picks caHide, which hides the form and leaves the object to the fixture.
    script->SetVariables("allow", TVariant(true));
    form->Close();
    EXPECT_FALSE(form->GetVisible());
    EXPECT_EQ(Value("asked"), "2");
}

TEST_F(ScriptEvents, AProcedureThatFiresItsOwnEventIsNotEnteredAgain)
{
    Run("var n: Integer;\r\n"
        "procedure Resized(Sender: TObject); begin n := n + 1; Form1.Width := Form1.Width + 10 end;\r\n"
        "begin n := 0; Form1.OnResize := 'Resized' end.");
    // The width goes from 300 to 320 and fires OnResize. The procedure widens the form to 330,
    // which would fire the event again; as the nested call is not entered, n stays 1 instead of
    // growing with each widening.
    form->SetWidth(320);
    EXPECT_EQ(Value("n"), "1");
    EXPECT_EQ(form->GetWidth(), 330);
}

TEST_F(ScriptEvents, ClearingTheProceduresTakesTheirHandlersOffTheControls)
{
    Run(kClickScript);
    ASSERT_TRUE(static_cast<bool>(button->OnClick));
    // Removes the items held under owner tag 0, here the compiled procedures and the three
    // objects. AddObjects and Run must both follow before the next round, because the text names
    // Button1.
    script->ClearItems(0);
    EXPECT_FALSE(static_cast<bool>(button->OnClick));
    // The button must still take a click when its handler is gone. There is nothing to compare;
    // the test passes by getting past this line.
    Click();

    AddObjects();
    Run(kClickScript);
    ASSERT_TRUE(static_cast<bool>(button->OnClick));
    script->Clear();
    EXPECT_FALSE(static_cast<bool>(button->OnClick));

    AddObjects();
    Run(kClickScript);
    // The third way to lose the procedures: the script itself is destroyed while the button lives
    // on.
    script.reset();
    EXPECT_FALSE(static_cast<bool>(button->OnClick));
    Click();
}

TEST_F(ScriptEvents, AHandlerKeptByAControlAfterItsBridgeWentCallsNothing)
{
    Run(kClickScript);
    // A copy of the handler. Taking the handler off the button does not empty this one, so it
    // outlives the script it leads to.
    TNotifyEvent kept = button->OnClick;
    script.reset();
    // The call must find that its bridge is gone and return without running anything.
    kept(button);
}

TEST_F(ScriptEvents, AControlFreedBeforeItsBridgeIsNotTouched)
{
    Run(kClickScript);
    // The button goes while the script still holds its bridge. Both ClearItems and the script's
    // destructor would take the handler off it and have to notice that it no longer exists.
    delete button;
    button = nullptr;
    script->ClearItems(0);
    script.reset();
}

TEST_F(ScriptEvents, AHandlerThatFreesItsOwnButtonFreesItOnceTheClickReturned)
{
    Run("procedure Clicked(Sender: TObject); begin Button1.Free end;\r\n"
        "begin Button1.OnClick := 'Clicked' end.");
    // A handle can still be asked about after its object is gone, and then gives nullptr. The
    // plain pointer could not be used for that.
    TObjectHandle handle = HandleOfObject(button);
    Click();
    // The click is handled inside the button's own code, so the button cannot go during it. The
    // event loop has to turn after Click has returned before the object disappears.
    EXPECT_TRUE(PumpUntil([&] { return ObjectOfHandle(handle) == nullptr; }));
    button = nullptr;
}

TEST_F(ScriptEvents, AScriptBuildsAFormWithALabelAnEditAListAndAButton)
{
    Run("var f: TForm; l: TLabel; e: TEdit; lb: TListBox; b: TButton;\r\n"
        "begin\r\n"
        "  f := TForm.Create(nil); f.Caption := 'Анкета'; f.SetBounds(0, 0, 320, 230);\r\n"
        "  l := TLabel.Create(f); l.Parent := f; l.Caption := 'Имя:'; l.SetBounds(10, 14, 60, 20);\r\n"
        "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(80, 10, 220, 24); e.Text := 'Иван';\r\n"
        "  lb := TListBox.Create(f); lb.Parent := f; lb.SetBounds(10, 44, 290, 130);\r\n"
        "  lb.Items.Add('Первый'); lb.Items.Add('Второй'); lb.ItemIndex := 1;\r\n"
        "  b := TButton.Create(f); b.Parent := f; b.Caption := 'Готово'; b.SetBounds(210, 186, 90, 28);\r\n"
        "  f.Show;\r\n"
        "end.");
    auto* built = dynamic_cast<TForm*>(VarToObject(script->GetVariables("f")));
    ASSERT_NE(built, nullptr);
    // The script created the form with nil as owner, so the test has to free it. The four controls
    // have the form as owner and go with it.
    std::unique_ptr<TForm> owned(built);
    auto* list = dynamic_cast<TListBox*>(VarToObject(script->GetVariables("lb")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItems().GetCount(), 2);
    // Item indexes start at 0, so 1 is the second line added.
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(dynamic_cast<TEdit*>(VarToObject(script->GetVariables("e")))->GetText(), "Иван");
    EXPECT_EQ(built->GetControlCount(), 4);
    // The picture is left in the temporary directory for a person to look at; nothing is compared
    // with it.
    GrabToPng(*built, testing::TempDir() + "script_form.png");
}

TEST_F(ScriptEvents, MouseEventsOfAnyControlRunTheirProcedures)
{
    Run("var downs, moves, doubles: Integer; gotButton, gotShift, gotX, gotY: Variant;\r\n"
        "procedure Down(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);\r\n"
        "begin downs := downs + 1; gotButton := Button; gotShift := Shift; gotX := X; gotY := Y end;\r\n"
        "procedure Moved(Sender: TObject; Shift: TShiftState; X, Y: Integer);\r\n"
        "begin moves := moves + 1; gotShift := Shift; gotX := X; gotY := Y end;\r\n"
        "procedure Twice(Sender: TObject); begin doubles := doubles + 1 end;\r\n"
        "begin downs := 0; moves := 0; doubles := 0;\r\n"
        "  Button1.OnMouseDown := 'Down'; Button1.OnMouseMove := 'Moved'; Button1.OnDblClick := 'Twice' end.");
    QWidget* widget = WidgetOf(button);
    // Pressed at 5,6 with the right button and Shift. Button arrives as an ordinal and Shift as a
    // set of bits, and the expected 1 shows that the held mouse button adds no bit of its own.
    QTest::mousePress(widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseRelease(widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    EXPECT_EQ(Value("downs"), "1");
    EXPECT_EQ(Value("gotButton"), "1") << "mbRight";
    EXPECT_EQ(Value("gotShift"), "1") << "ssShift";
    EXPECT_EQ(Value("gotX") + "," + Value("gotY"), "5,6");

    // The event is built by hand to carry Ctrl and no pressed button. sendEvent delivers it before
    // returning, so it may live on the stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), widget->mapToGlobal(QPointF(7, 8)), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_EQ(Value("moves"), "1");
    EXPECT_EQ(Value("gotShift"), "4") << "ssCtrl";
    EXPECT_EQ(Value("gotX") + "," + Value("gotY"), "7,8");

    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(Value("doubles"), "1");
    // The value was 1 from the right press before, so 0 shows that the double click ran Down again
    // with the left button.
    EXPECT_EQ(Value("gotButton"), "0") << "mbLeft";

    script->Clear();
    // These handlers sit in the control's input hook, so the test looks for them there after
    // Clear.
    EXPECT_FALSE(static_cast<bool>(InputHookOf(*button).OnMouseDown)) << "the handlers go with the procedures";
    EXPECT_FALSE(static_cast<bool>(InputHookOf(*button).OnDblClick));
    QTest::mouseDClick(widget, Qt::LeftButton);
}

TEST_F(ScriptEvents, KeyEventsReachEveryWindowedControl)
{
    Run("var clicks, downKey, upKey, downShift: Integer; typed: String;\r\n"
        "procedure Clicked(Sender: TObject); begin clicks := clicks + 1 end;\r\n"
        "procedure Down(Sender: TObject; var Key: Word; Shift: TShiftState);\r\n"
        "begin downKey := Key; downShift := Shift; if Key = VK_SPACE then Key := 0 end;\r\n"
        "procedure Up(Sender: TObject; var Key: Word; Shift: TShiftState); begin upKey := Key end;\r\n"
        "procedure KeyTyped(Sender: TObject; var Key: Char); begin typed := typed + Key end;\r\n"
        "begin clicks := 0; typed := '';\r\n"
        "  Button1.OnClick := 'Clicked'; Button1.OnKeyDown := 'Down'; Button1.OnKeyUp := 'Up';\r\n"
        "  Button1.OnKeyPress := 'KeyTyped'; Edit1.OnKeyUp := 'Up' end.");
    QWidget* widget = WidgetOf(button);
    // A space set to 0 on its way down never reaches the button.
    QTest::keyClick(widget, Qt::Key_Space);
    // Down stores the key before it sets Key to 0, so the variable keeps 32 although the button
    // gets nothing.
    EXPECT_EQ(Value("downKey"), "32");
    EXPECT_EQ(Value("clicks"), "0");
    EXPECT_EQ(Value("typed"), "");
    // The same key gives two different values: code 65 on its way down and up, and the character A
    // in the key-press event. The 1 in downShift is Shift.
    QTest::keyClick(widget, 'A', Qt::ShiftModifier);
    EXPECT_EQ(Value("downKey"), "65");
    EXPECT_EQ(Value("downShift"), "1");
    EXPECT_EQ(Value("upKey"), "65");
    EXPECT_EQ(Value("typed"), "A");
    QTest::keyClick(widget, Qt::Key_F1);
    EXPECT_EQ(Value("upKey"), "112") << "VK_F1";
    // An edit keeps its own key-down and key-press events; key-up comes from
    // its window like any other control's.
    QTest::keyClick(WidgetOf(edit), Qt::Key_Z);
    EXPECT_EQ(Value("upKey"), "90");
    EXPECT_EQ(edit->GetText(), "z");
}

TEST_F(ScriptEvents, AFormPaintsOnItsCanvasInOnPaint)
{
    Run("var painted: Integer; refused: Boolean; failure: String;\r\n"
        "procedure PaintForm(Sender: TObject);\r\n"
        "begin painted := painted + 1;\r\n"
        "  Form1.Canvas.Brush.Color := clRed; Form1.Canvas.Pen.Color := clBlue;\r\n"
        "  try Form1.Canvas.Rectangle(200, 20, 290, 110) except failure := ExceptionMessage end end;\r\n"
        "begin painted := 0; refused := False; Form1.OnPaint := 'PaintForm';\r\n"
        "  try Form1.Canvas.Rectangle(0, 0, 5, 5) except refused := True end end.");
    // The main block draws while the form is not being painted, and that must raise an error the
    // script can catch.
    EXPECT_EQ(Value("refused"), "True") << "drawing outside a painting has no window to go to";
    // grab renders the form into a picture and so runs PaintForm, this time inside a painting.
    QImage image = WidgetOf(form.get())->grab().toImage();
    EXPECT_GE(std::stoi(Value("painted")), 1);
    EXPECT_EQ(Value("failure"), "");
    // The script's rectangle spans 200 to 290 across and 20 to 110 down; the edit covers 10 to 209
    // across and 50 to 73 down. So 250,90 is filled, 200,90 lies on the left outline, 150,100 is
    // outside, 215,60 is just right of the edit and 205,60 is under it.
    EXPECT_EQ(image.pixelColor(250, 90), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(200, 90), QColor(Qt::blue)) << "the pen's outline";
    EXPECT_NE(image.pixelColor(150, 100), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(215, 60), QColor(Qt::red)) << "beside the edit";
    EXPECT_NE(image.pixelColor(205, 60), QColor(Qt::red)) << "the edit stays above what the form draws";
    image.save(QString::fromStdString(testing::TempDir() + "script_form_paint.png"));
}

TEST_F(ScriptEvents, AFormHearsItBecomeActiveAndStopBeingIt)
{
    Run("var log: String;\r\n"
        "procedure Active(Sender: TObject); begin log := log + '+' end;\r\n"
        "procedure Inactive(Sender: TObject); begin log := log + '-' end;\r\n"
        "begin log := ''; Form1.OnActivate := 'Active'; Form1.OnDeactivate := 'Inactive' end.");
    // A second window is needed to take the activation away from the form and give it back.
    TForm other(nullptr);
    other.SetBounds(320, 0, 100, 60);
    other.Show();
    WidgetOf(&other)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(&other)));
    // Showing the windows may already have added signs to the log, so it is emptied once the other
    // form is known to be active.
    script->SetVariables("log", TVariant(std::string()));
    WidgetOf(form.get())->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(form.get())));
    EXPECT_EQ(Value("log"), "+");
    WidgetOf(&other)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(&other)));
    EXPECT_EQ(Value("log"), "+-");
}

TEST_F(ScriptEvents, AComboBoxDropsItsListAndClosesItUp)
{
    auto* combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(100, 10, 120, 24);
    combo->GetItems().Add("один");
    combo->GetItems().Add("два");
    // Added before Run, because the text names Combo1 and would not compile without it.
    script->AddObject("Combo1", combo);
    Run("var drops, closes: Integer; wasDown: Boolean;\r\n"
        "procedure Dropped(Sender: TObject); begin drops := drops + 1 end;\r\n"
        "procedure Closed(Sender: TObject); begin closes := closes + 1 end;\r\n"
        "begin drops := 0; closes := 0; Combo1.OnDropDown := 'Dropped'; Combo1.OnCloseUp := 'Closed';\r\n"
        "  Combo1.DroppedDown := True; wasDown := Combo1.DroppedDown; Combo1.DroppedDown := False end.");
    // The script opens and closes the list itself, and both events fire within the main block,
    // giving 1/1.
    EXPECT_EQ(Value("wasDown"), "True");
    EXPECT_EQ(Value("drops") + "/" + Value("closes"), "1/1");
    EXPECT_FALSE(combo->GetDroppedDown());
    // The user opens it with F4 and closes it with Esc.
    QTest::keyClick(WidgetOf(combo), Qt::Key_F4);
    EXPECT_TRUE(combo->GetDroppedDown());
    // While the list is open it is a popup window of its own, so Esc is sent there and not to the
    // box.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(Value("drops") + "/" + Value("closes"), "2/2");
    // A box not shown has no list to drop.
    combo->Hide();
    combo->SetDroppedDown(true);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(Value("drops"), "2");
}

TEST_F(ScriptEvents, AFormAsksBeforeTakingANewSize)
{
    Run("var asked: Integer;\r\n"
        "procedure Sizing(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);\r\n"
        "begin asked := asked + 1; if NewWidth > 400 then NewWidth := 400; if NewHeight < 50 then Resize := False end;\r\n"
        "begin asked := 0; Form1.OnCanResize := 'Sizing'; Button1.OnCanResize := 'Sizing' end.");
    // 500 is above 400, so the procedure changes NewWidth to 400, and the form and its widget both
    // take the changed value. The height of 130 passes.
    form->SetBounds(0, 0, 500, 130);
    EXPECT_EQ(form->GetWidth(), 400) << "narrowed";
    EXPECT_EQ(form->GetHeight(), 130);
    EXPECT_EQ(WidgetOf(form.get())->width(), 400);
    // 30 is below 50, so Resize becomes False and the old height stays, in the form and in its
    // widget.
    form->SetHeight(30);
    EXPECT_EQ(form->GetHeight(), 130) << "refused";
    EXPECT_EQ(WidgetOf(form.get())->height(), 130);
    // The window resized from outside, as the user drags its border.
    WidgetOf(form.get())->resize(450, 90);
    EXPECT_EQ(form->GetWidth(), 400);
    EXPECT_EQ(form->GetHeight(), 90);
    std::string asked = Value("asked");
    // Three changes were asked about. This is a lower bound, as correcting the window may ask
    // again.
    EXPECT_GE(std::stoi(asked), 3);
    // A control inside the form changes size in code only, and does not ask.
    button->SetBounds(10, 10, 500, 25);
    EXPECT_EQ(button->GetWidth(), 500);
    EXPECT_EQ(WidgetOf(button)->width(), 500);
    // The button is bound to the same procedure, which would have cut 500 to 400. The unchanged
    // count shows that it was not called.
    EXPECT_EQ(Value("asked"), asked);
}
