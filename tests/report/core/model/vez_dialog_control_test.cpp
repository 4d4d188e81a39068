/*
 * Puts small wrapper classes, each owning one platform control, on a test page and checks that
 * what is set on the wrapper shows up in the control and that what happens to the control comes
 * back to the report. Outgoing checks cover parent, bounds, caption, font and drawing. Incoming
 * key and mouse events travel from a Qt event through the control and wrapper into Report.Script,
 * and Report.Calls records them for the assertions. Wrappers without a page share one hidden form
 * from vezParentForm, which also defers the making and destroying of windows to the message loop.
 */
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/control_hooks.h"
#include "platform/gui/forms.h"
#include "platform/gui/window_proc.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/image_list.h"
#include "platform/gui/std_controls.h"
#include "platform/variant/variant_object.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/engine_resources.h"
#include "tests/support/gui_support.h"
#include "tests/support/report_tree.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

// Concrete controls as a designer's palette would offer them (outside any
// unnamed namespace: their names make the stems of generated names).
class TvezTestEditControl final : public TvezDialogControl {
public:
    explicit TvezTestEditControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        // The control goes in before the size, because SetWidth and SetHeight are mirrored to the
        // control and need one to reach. Ownership passes to the base through the unique_ptr.
        InitControl(std::make_unique<TEdit>(nullptr));
        SetWidth(121);
        SetHeight(21);
    }
    // The cast holds because the constructor put a TEdit in. The pointer does not own the control,
    // so it must not outlive the wrapper.
    TEdit* Edit() const { return static_cast<TEdit*>(GetControl()); }
};

class TvezTestButtonControl final : public TvezDialogControl {
public:
    explicit TvezTestButtonControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        InitControl(std::make_unique<TButton>(nullptr));
        SetWidth(75);
        SetHeight(25);
    }

protected:
    // Lets a rename carry the caption along while the caption still equals the old name. The edit
    // wrapper does not override this, and its caption stays put when it is renamed.
    bool ShowsNameAsCaption() const override { return true; }
};

// Serves as the container in these tests: wrappers created with it as owner, or moved to it with
// SetParent, have their controls placed inside its TPanel.
class TvezTestPanelControl final : public TvezDialogControl {
public:
    explicit TvezTestPanelControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        InitControl(std::make_unique<TPanel>(nullptr));
        SetWidth(200);
        SetHeight(100);
    }
};

// Wraps a control that has no window of its own, which is why its tab stop cannot be switched off.
class TvezTestLabelControl final : public TvezDialogControl {
public:
    explicit TvezTestLabelControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        InitControl(std::make_unique<TLabel>(nullptr));
        SetWidth(80);
        SetHeight(13);
    }
};

namespace {

// A dialog page that shows its controls on a form of its own.
class TFormPage final : public TvezComponent {
public:
    explicit TFormPage(TComponent* AOwner)
        : TvezComponent(AOwner)
    {
        // Form has a default member initializer, so it already exists when this body runs. It does
        // not exist yet while the TvezComponent constructor runs.
        Form->SetBounds(0, 0, 300, 160);
        Form->SetCaption("Параметры отчета");
    }
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkDialogPage; }
    // Hands out the form without giving it away. Controls of wrappers created on this page take it
    // as their parent.
    TForm* GetDialogForm() const override { return Form.get(); }
    std::unique_ptr<TForm> Form { std::make_unique<TForm>(nullptr) };
};

// Gives each test a fresh report with one form page named Dialog1. Page is a raw pointer because
// the page is created with Report as its owner.
class DialogControls : public testing::Test {
protected:
    DialogControls()
    {
        RegisterTestReportClasses();
        Page = new TFormPage(&Report);
        Page->SetName("Dialog1");
    }

    void SendKey(TControl& control, int qtKey, const QString& text)
    {
        // sendEvent delivers directly instead of queueing, so the handlers have finished when the
        // call returns and the caller can check at once. The text argument supplies the typed
        // character, while qtKey identifies the key.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QCoreApplication::sendEvent(WidgetOf(control), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QCoreApplication::sendEvent(WidgetOf(control), &release);
    }

    TTestReport Report;
    TFormPage* Page { nullptr };
};

}

TEST_F(DialogControls, ControlLivesOnThePagesFormAContainerOrTheHiddenForm)
{
    auto* loose = new TvezTestEditControl(nullptr);
    // The wrapper was created with a null owner, so the test has to free it itself.
    std::unique_ptr<TvezTestEditControl> owned(loose);
    EXPECT_EQ(loose->GetControl()->GetParent(), vezParentForm()) << "no page yet";

    auto* panel = new TvezTestPanelControl(Page);
    // Created on the report rather than on a page, so the first real place for this edit comes
    // from the SetParent calls below.
    auto* edit = new TvezTestEditControl(&Report);
    EXPECT_EQ(panel->GetControl()->GetParent(), Page->Form.get());
    edit->SetParent(panel);
    EXPECT_EQ(edit->GetControl()->GetParent(), panel->GetControl());
    edit->SetParent(Page);
    EXPECT_EQ(edit->GetControl()->GetParent(), Page->Form.get());

    edit->SetBounds(10.4, 20.6, 100, 21);
    // The control takes whole pixels: 10.4 becomes 10 and 20.6 becomes 21, and adding the size 100
    // by 21 gives the right edge 110 and the bottom edge 42.
    EXPECT_EQ(edit->GetControl()->GetBoundsRect(), Rect(10, 21, 110, 42));
    edit->SetVisible(false);
    EXPECT_FALSE(edit->GetControl()->GetVisible());
    edit->SetCaption("Введите дату");
    // The wrapper's caption ends up as the text of the edit, since a TEdit shows its text where
    // other controls show a caption.
    EXPECT_EQ(edit->Edit()->GetText(), "Введите дату");
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->GetControl()->GetEnabled());
    edit->SetHint("Дата начала");
    EXPECT_EQ(edit->GetControl()->GetHint(), "Дата начала");
    edit->SetTabStop(false);
    EXPECT_FALSE(edit->GetTabStop());
    auto* label = new TvezTestLabelControl(Page);
    label->SetTabStop(false);
    EXPECT_TRUE(label->GetTabStop()) << "a control without a window of its own is always a tab stop";

    TFont font;
    font.SetName("Courier New");
    font.SetSize(12);
    edit->SetFont(font);
    EXPECT_EQ(edit->GetControl()->GetFont().GetName(), "Courier New");
    // Turning the parent font on after a font of its own was set checks that the flag reaches the
    // control too.
    edit->SetParentFont(true);
    EXPECT_TRUE(edit->GetControl()->GetParentFont());
    // The stem is the class name TvezTestEditControl without its leading Tvez and trailing
    // Control.
    EXPECT_EQ(edit->GetNameStem(), "TestEdit");
}

// The caption follows a rename when three things hold: the wrapper shows its name, the caption
// equals the old name, and no template is being read. The first row meets all three; each later
// row breaks one, and the edit at the end breaks the first.
TEST_F(DialogControls, RenamingKeepsACaptionThatShowedTheName)
{
    struct Case {
        const char* Name;
        const char* Caption;
        bool Loading;
        const char* Expected;
    } cases[] = {
        { "caption is the name", "Button1", false, "OkButton" },
        { "caption of its own", "Готово", false, "Готово" },
        { "template being read", "Button1", true, "Button1" },
    };
    for (const Case& c : cases) {
        auto button = std::make_unique<TvezTestButtonControl>(nullptr);
        // The order matters: the name comes first, then the caption to compare with it, then the
        // loading flag, so that the second SetName is the one under test.
        button->SetName("Button1");
        button->SetCaption(c.Caption);
        button->SetIsLoading(c.Loading);
        button->SetName("OkButton");
        EXPECT_EQ(button->GetCaption(), c.Expected) << c.Name;
    }
    // An edit does not show its name.
    TvezTestEditControl edit(nullptr);
    edit.SetName("Edit1");
    edit.SetCaption("Edit1");
    edit.SetName("DateEdit");
    EXPECT_EQ(edit.GetCaption(), "Edit1");
}

TEST_F(DialogControls, KeysReachTheScriptWhichMaySwallowOrReplaceThem)
{
    auto* edit = new TvezTestEditControl(Page);
    edit->SetName("DateEdit");
    edit->OnKeyDown = "DateEditKeyDown";
    edit->OnKeyPress = "DateEditKeyPress";
    edit->OnKeyUp = "DateEditKeyUp";
    // The script answers by changing arguments[1] in place. On key-down it is a key code and 0
    // swallows the key; on key-press it is the character as a string, which may be replaced or
    // emptied.
    Report.Script = [](const std::string& procedure, std::vector<TVariant>& arguments) {
        if (procedure == "DateEditKeyDown" && arguments[1].AsInteger() == 'X')
            arguments[1] = 0;
        if (procedure == "DateEditKeyPress" && arguments[1].AsString() == "b")
            arguments[1] = "B";
        if (procedure == "DateEditKeyPress" && arguments[1].AsString() == "c")
            arguments[1] = "";
    };
    SendKey(*edit->GetControl(), Qt::Key_A, "a");
    SendKey(*edit->GetControl(), Qt::Key_X, "x");
    SendKey(*edit->GetControl(), Qt::Key_B, "b");
    SendKey(*edit->GetControl(), Qt::Key_C, "c");
    EXPECT_EQ(edit->Edit()->GetText(), "aB") << "x swallowed on key-down, b replaced, c dropped";

    // Stops the test before the indexed reads below if fewer than three calls arrived. The first
    // key alone makes three: down, press and up for "a".
    ASSERT_GE(Report.Calls.size(), 3u);
    // Refers to an element inside Report.Calls, so it must not be used after the clear further
    // down.
    const TTestReport::TCall& first = Report.Calls[0];
    EXPECT_EQ(first.Procedure, "DateEditKeyDown");
    EXPECT_EQ(VarToObject(first.Arguments[0]), edit) << "the sender is the wrapper";
    // Key-down reports the key as the capital letter code although "a" was typed; the typed
    // character arrives with the following key-press call.
    EXPECT_EQ(first.Arguments[1].AsInteger(), 'A');
    EXPECT_EQ(first.Arguments[2].AsInteger(), 0);
    EXPECT_EQ(Report.Calls[1].Procedure, "DateEditKeyPress");
    EXPECT_EQ(Report.Calls[1].Arguments[1].AsString(), "a");
    EXPECT_EQ(Report.Calls[2].Procedure, "DateEditKeyUp");

    // Without procedure names nothing is asked.
    Report.Calls.clear();
    // Emptying the names is enough to cut the script off. The key itself still reaches the edit,
    // so "d" is appended to "aB".
    edit->OnKeyDown.clear();
    edit->OnKeyPress.clear();
    edit->OnKeyUp.clear();
    SendKey(*edit->GetControl(), Qt::Key_D, "d");
    EXPECT_TRUE(Report.Calls.empty());
    EXPECT_EQ(edit->Edit()->GetText(), "aBd");
}

// Three inputs give four calls: the direct Click, the right press, and a double click that runs
// the mouse-down procedure before the double-click one.
TEST_F(DialogControls, ClicksAndMouseRunTheirProcedures)
{
    auto* button = new TvezTestButtonControl(Page);
    button->SetName("OkButton");
    button->OnClick = "OkButtonClick";
    button->OnMouseDown = "OkButtonMouseDown";
    button->OnDblClick = "OkButtonDblClick";
    button->GetControl()->Click();
    // No release event is sent, so the one click in the list comes from Click above and not from
    // the mouse.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 7), QPointF(5, 7), Qt::RightButton, Qt::RightButton,
        Qt::ShiftModifier);
    QCoreApplication::sendEvent(WidgetOf(*button->GetControl()), &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 7), QPointF(5, 7), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(WidgetOf(*button->GetControl()), &twice);

    std::vector<std::string> procedures;
    for (const auto& call : Report.Calls)
        procedures.push_back(call.Procedure);
    EXPECT_EQ(procedures,
        (std::vector<std::string> { "OkButtonClick", "OkButtonMouseDown", "OkButtonMouseDown", "OkButtonDblClick" }));
    // Reading the sender argument as a string yields the name of the button, whereas the key test
    // turns it back into the object.
    EXPECT_EQ(Report.Calls[0].Arguments[0].AsString(), "OkButton");
    const auto& mouse = Report.Calls[1].Arguments;
    // A mouse procedure gets the sender, the button, the shift state, x and y. The shift state
    // equals ssShift exactly, so the pressed right button is not mixed into it.
    ASSERT_EQ(mouse.size(), 5u);
    EXPECT_EQ(mouse[1].AsInteger(), mbRight);
    EXPECT_EQ(mouse[2].AsInteger(), static_cast<int>(ssShift));
    EXPECT_EQ(mouse[3].AsInteger(), 5);
    EXPECT_EQ(mouse[4].AsInteger(), 7);
}

TEST_F(DialogControls, DontMoveWhileDesigningLeavesObjectAndWindow)
{
    // CreateDesigning builds the edit in design state, the state in which the restriction is
    // tested.
    auto* edit = TvezComponent::CreateDesigning<TvezTestEditControl>(Page);
    edit->SetBounds(16, 24, 121, 21);
    // The bounds are set before the restriction, since later changes of left and top are refused
    // and the edit would not get to 16, 24.
    edit->SetRestrictions(rfDontMove);
    edit->SetLeft(80);
    edit->SetTop(90);
    EXPECT_EQ(edit->GetLeft(), 16);
    EXPECT_EQ(edit->GetTop(), 24);
    EXPECT_EQ(edit->GetControl()->GetLeft(), 16);
    EXPECT_EQ(edit->GetControl()->GetTop(), 24);
    edit->SetWidth(150);
    EXPECT_EQ(edit->GetControl()->GetWidth(), 150) << "sizing is still allowed";
}

// The button covers x 40 to 115 and y 30 to 55 on the sheet. Had the scale 2 and offset 50 been
// applied, it would start at 130, 110, below the 100-pixel sheet, and the pixel at 77, 35 would
// stay white.
TEST_F(DialogControls, ControlDrawsItsPictureAtItsPlace)
{
    auto* button = new TvezTestButtonControl(Page);
    button->SetName("OkButton");
    button->SetBounds(40, 30, 75, 25);
    TBitmap sheet(200, 100);
    sheet.GetCanvas().GetBrush().SetColor(clWhite);
    sheet.GetCanvas().FillRect(TRect { 0, 0, 200, 100 });
    button->Draw(sheet.GetCanvas(), 2, 2, 50, 50);
    EXPECT_EQ(sheet.GetPixel(20, 20), clWhite) << "scale and offset do not apply";
    EXPECT_NE(sheet.GetPixel(77, 35), clWhite);
    EXPECT_EQ(sheet.GetPixel(120, 60), clWhite);
}

TEST_F(DialogControls, ComponentIsAlwaysAnIconWithItsImageAndName)
{
    vezObjects().RegisterObject1(TClassRef::Of<TvezUserDataSet>(), nullptr, "", "", 0, 0);
    TBitmap strip(16, 16);
    // TColor keeps red in its lowest byte, so 0x0000FF is pure red, which stands out against the
    // white sheet.
    strip.GetCanvas().GetBrush().SetColor(0x0000FF);
    strip.GetCanvas().FillRect(TRect { 0, 0, 16, 16 });
    // The bottom-left pixel gives the colour left out.
    strip.GetCanvas().GetBrush().SetColor(clWhite);
    // The right and bottom edges of a rectangle are not filled, so this paints the single pixel in
    // column 0, row 15.
    strip.GetCanvas().FillRect(TRect { 0, 15, 1, 16 });
    vezResources().SetObjectImages(strip, true);

    auto* source = new TvezUserDataSet(Page);
    source->SetName("Data");
    // The size 200 by 90 is asked for on purpose: after drawing, the component measures 28 by 28,
    // so only the position counts.
    source->SetBounds(20, 10, 200, 90);
    TBitmap sheet(120, 80);
    sheet.GetCanvas().GetBrush().SetColor(clWhite);
    sheet.GetCanvas().FillRect(TRect { 0, 0, 120, 80 });
    source->Draw(sheet.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(source->GetWidth(), 28);
    EXPECT_EQ(source->GetHeight(), 28);
    // Samples the middle of the image at 34, 24. The icon starts at 20, 10, a 16-pixel image in a
    // 28-pixel square leaves a margin of 6, and 8 more reaches its centre.
    EXPECT_EQ(sheet.GetPixel(20 + 6 + 8, 10 + 6 + 8) & 0xFFFFFF, 0x0000FFu) << "the registered image";
    EXPECT_EQ(sheet.GetPixel(20 + 27 + 2, 10 + 14), clWhite) << "nothing beyond the icon's square";
    bool nameShown = false;
    // The icon ends at y 38, so the band from 42 to 55 lies below it. One black pixel is enough,
    // because the exact shape of the letters depends on the font.
    for (int x = 20; x < 48 && !nameShown; ++x)
        for (int y = 42; y < 56 && !nameShown; ++y)
            nameShown = sheet.GetPixel(x, y) == clBlack;
    EXPECT_TRUE(nameShown) << "the name below the icon";
    EXPECT_FALSE(source->GetObjectStyle() & csPreviewVisible);
    // The registration was made through a free function and not through the fixture, so the test
    // takes it back itself. The checks above are EXPECT, so a failing one still reaches this line.
    vezFreeRegistries();
}

TEST_F(DialogControls, ComponentKeepsItsPlaceInTheTemplate)
{
    auto* source = new TvezUserDataSet(Page);
    source->SetName("Data");
    source->SetLeft(60);
    source->SetTop(20);
    TMemoryStream stream;
    source->SaveToStream(stream);
    const std::string text = stream.Bytes();
    // Looks just for the PropData entry in the text; the position itself is proved by reading the
    // template back into a second component.
    EXPECT_NE(text.find("PropData"), std::string::npos) << text;
    // Writing leaves the stream at its end, so it has to be rewound before it can be read.
    stream.SetPosition(0);
    auto* copy = new TvezUserDataSet(Page);
    copy->SetName("Copy");
    copy->LoadFromStream(stream);
    EXPECT_EQ(copy->GetLeft(), 60);
    EXPECT_EQ(copy->GetTop(), 20);
}

TEST_F(DialogControls, ShutDownDetachesTheControlsFromTheHiddenForm)
{
    auto first = std::make_unique<TvezTestEditControl>(nullptr);
    auto second = std::make_unique<TvezTestButtonControl>(nullptr);
    TForm* hidden = vezParentForm();
    EXPECT_EQ(first->GetControl()->GetParent(), hidden);
    EXPECT_FALSE(hidden->GetVisible());
    // Frees the form while two controls still sit on it. They must lose their parent but stay
    // alive, as their wrappers own them. The pointer hidden is dangling from here on.
    vezFreeParentForm();
    EXPECT_EQ(first->GetControl()->GetParent(), nullptr);
    EXPECT_EQ(second->GetControl()->GetParent(), nullptr);
    // The wrappers go while no hidden form exists, before the last check creates a new one.
    first.reset();
    second.reset();
    EXPECT_NE(vezParentForm(), nullptr) << "made again on the next use";
}

TEST_F(DialogControls, HiddenFormMakesAndGivesUpControlWindowsFromTheLoop)
{
    auto edit = std::make_unique<TvezTestEditControl>(nullptr);
    TControl& control = *edit->GetControl();
    // Makes sure there is a window to give up, otherwise the first check after the message would
    // prove nothing.
    HandleNeeded(control);
    // The message carries the control's address as an integer. The form merely queues the work, so
    // a control can ask for the end of its own window while it is still handling a message.
    Perform(*vezParentForm(), vezDestroyControlHandle, reinterpret_cast<intptr_t>(&control), 0);
    EXPECT_TRUE(HandleAllocated(control)) << "not while the message is handled";
    ProcessMessages();
    EXPECT_FALSE(HandleAllocated(control));
    Perform(*vezParentForm(), vezCreateControlHandle, reinterpret_cast<intptr_t>(&control), 0);
    EXPECT_FALSE(HandleAllocated(control));
    ProcessMessages();
    EXPECT_TRUE(HandleAllocated(control));
    // A control freed before the call runs is left alone.
    Perform(*vezParentForm(), vezDestroyControlHandle, reinterpret_cast<intptr_t>(&control), 0);
    // From here control is a dangling reference, and the queued call still concerns its address.
    // No expectation follows: the test passes if the loop runs without touching the freed control.
    edit.reset();
    ProcessMessages();
}

// Writes a picture to look at and compares no pixels; the one assertion is that the inner label
// sits on the panel.
TEST_F(DialogControls, DialogPageWithControlsGrabbedToPng)
{
    auto* label = new TvezTestLabelControl(Page);
    label->SetBounds(12, 16, 90, 13);
    label->SetCaption("Период с:");
    auto* edit = new TvezTestEditControl(Page);
    edit->SetBounds(104, 12, 170, 21);
    edit->SetCaption("01.03.2025");
    auto* panel = new TvezTestPanelControl(Page);
    panel->SetBounds(12, 44, 262, 56);
    auto* inner = new TvezTestLabelControl(panel);
    // These bounds count from the panel's corner, so on the form the label appears at about 20,
    // 52.
    inner->SetBounds(8, 8, 240, 13);
    inner->SetCaption("События всех считывателей");
    auto* ok = new TvezTestButtonControl(Page);
    ok->SetName("OkB");
    ok->SetCaption("ОК");
    ok->SetBounds(118, 112, 75, 25);
    auto* cancel = new TvezTestButtonControl(Page);
    cancel->SetName("CancelB");
    cancel->SetCaption("Отмена");
    // The button ends at x 274, in line with the edit (104 + 170) and the panel (12 + 262).
    cancel->SetBounds(199, 112, 75, 25);
    EXPECT_EQ(inner->GetControl()->GetParent(), panel->GetControl());
    GrabToPng(*Page->Form, testing::TempDir() + "dialog_page_controls.png");
}
