#include "report/script/bridges/class_library.h"
#include "report/script/bridges/script_events.h"

#include "report/script/runtime/script.h"
#include "tests/support/gui_support.h"

#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/variant/variant_object.h"

#include <QTest>

#include <memory>
#include <string>

namespace {

// A form with a button and an edit, shown offscreen, and a script that
// reaches them as Form1, Button1 and Edit1.
class ScriptEvents : public ::testing::Test {
protected:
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

    void Run(const std::string& text)
    {
        script->SetSyntaxType("PascalScript");
        script->GetLines().SetText(text);
        ASSERT_TRUE(script->Compile()) << script->GetErrorMsg() << " at " << script->GetErrorPos();
        script->Execute();
    }

    std::string Value(const std::string& name) { return VarToStr(script->GetVariables(name)); }
    void Click() { QTest::mouseClick(WidgetOf(button), Qt::LeftButton); }

    std::unique_ptr<TForm> form;
    TButton* button { nullptr };
    TEdit* edit { nullptr };
    std::unique_ptr<TvsScript> script;
};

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
    EXPECT_EQ(Value("who"), VarToStr(VarFromObject(button)));
}

TEST_F(ScriptEvents, KeyPressReplacesTheTypedCharacterOrSwallowsIt)
{
    Run("procedure Typed(Sender: TObject; var Key: Char);\r\n"
        "begin if Key = 'a' then Key := '0'; if Key = 'x' then Key := '' end;\r\n"
        "begin Edit1.OnKeyPress := 'Typed' end.");
    QTest::keyClicks(WidgetOf(edit), "abxc");
    EXPECT_EQ(edit->GetText(), "0bc");
}

TEST_F(ScriptEvents, AProcedureGetsTheArgumentsItDeclaresAndNullForTheRest)
{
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
    form->Close();
    EXPECT_TRUE(form->GetVisible());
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
    form->SetWidth(320);
    EXPECT_EQ(Value("n"), "1");
    EXPECT_EQ(form->GetWidth(), 330);
}

TEST_F(ScriptEvents, ClearingTheProceduresTakesTheirHandlersOffTheControls)
{
    Run(kClickScript);
    ASSERT_TRUE(static_cast<bool>(button->OnClick));
    script->ClearItems(0);
    EXPECT_FALSE(static_cast<bool>(button->OnClick));
    Click();

    AddObjects();
    Run(kClickScript);
    ASSERT_TRUE(static_cast<bool>(button->OnClick));
    script->Clear();
    EXPECT_FALSE(static_cast<bool>(button->OnClick));

    AddObjects();
    Run(kClickScript);
    script.reset();
    EXPECT_FALSE(static_cast<bool>(button->OnClick));
    Click();
}

TEST_F(ScriptEvents, AHandlerKeptByAControlAfterItsBridgeWentCallsNothing)
{
    Run(kClickScript);
    TNotifyEvent kept = button->OnClick;
    script.reset();
    kept(button);
}

TEST_F(ScriptEvents, AControlFreedBeforeItsBridgeIsNotTouched)
{
    Run(kClickScript);
    delete button;
    button = nullptr;
    script->ClearItems(0);
    script.reset();
}

TEST_F(ScriptEvents, AHandlerThatFreesItsOwnButtonFreesItOnceTheClickReturned)
{
    Run("procedure Clicked(Sender: TObject); begin Button1.Free end;\r\n"
        "begin Button1.OnClick := 'Clicked' end.");
    TObjectHandle handle = HandleOfObject(button);
    Click();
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
    std::unique_ptr<TForm> owned(built);
    auto* list = dynamic_cast<TListBox*>(VarToObject(script->GetVariables("lb")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItems().GetCount(), 2);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(dynamic_cast<TEdit*>(VarToObject(script->GetVariables("e")))->GetText(), "Иван");
    EXPECT_EQ(built->GetControlCount(), 4);
    GrabToPng(*built, testing::TempDir() + "script_form.png");
}
