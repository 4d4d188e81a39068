/*
 * Checks the form and control classes of the script class library by compiling and running small
 * programs against them. Programs in four languages build the same form, whose modal showing is
 * answered by the dialog double, and the test compares the script's variables with the real
 * controls behind them. Further tests cover a list made in C++, refused constructions, a form
 * grabbed to an image, and which class variables may be assigned to which. The fixture's script is
 * reused within a test, so it has to be cleared and given its Owner object again between programs
 * that need it.
 */
#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include "platform/gui/custom_list_box.h"
#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/memo.h"
#include "platform/gui/radio_button.h"
#include "platform/variant/variant_object.h"

#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A script with the class library, whose forms belong to Owner (a component
// of the test) and whose modal forms the scripted dialog service answers.
class ScriptForms : public ::testing::Test {
protected:
    ScriptForms()
    {
        vsRegisterClassLibrary();
        script->AddRTTI();
        // Programs reach the test's component under this name and pass it to the constructors of
        // their forms.
        script->AddObject("Owner", owner.get());
    }

    // Unlike a full reset, this leaves the objects added to the script in place, so a test can
    // call AddObject first and then Run. A test that runs several programs clears the script
    // itself.
    void Run(const std::string& language, const std::string& text)
    {
        script->SetSyntaxType(language);
        script->GetLines().SetText(text);
        // ASSERT_TRUE returns from Run alone, not from the test that called it; a caller that must
        // not go on after a compile error checks HasFailure.
        ASSERT_TRUE(script->Compile()) << script->GetErrorMsg() << " at " << script->GetErrorPos();
        script->Execute();
    }

    std::string Value(const std::string& name) { return VarToStr(script->GetVariables(name)); }

    // Finds the one direct child of parent that is a T, or null when there is none; children of
    // children are not searched. Descendants of T match as well, so T must be narrow enough to fit
    // a single control. A second match is reported as a failure and the later control is returned.
    template<typename T>
    T* OnlyControl(TWinControl& parent)
    {
        T* found = nullptr;
        for (int i = 0; i < parent.GetControlCount(); ++i)
            if (auto* control = dynamic_cast<T*>(parent.GetControl(i))) {
                // EXPECT is used since the ASSERT macros return without a value and cannot stand
                // in a function that returns a pointer.
                EXPECT_EQ(found, nullptr) << "two " << ClassNameOf(control);
                found = control;
            }
        return found;
    }

    // Members are destroyed in reverse order: the script goes first, then the owner it refers to,
    // and the dialog double last. Keep this order when adding members, so that the script never
    // outlives the objects it was given.
    TScriptedDialogs dialogs;
    std::unique_ptr<TComponent> owner { std::make_unique<TComponent>(nullptr) };
    std::unique_ptr<TvsScript> script { std::make_unique<TvsScript>(nullptr) };
};

// One program in each language: it declares a variable of each class (where
// the language has types), creates the objects, fills a memo's lines, sets
// a combo box's ItemIndex and bridges its OnChange to a procedure, reads a
// list box's selection through TCustomListBox and a scroll bar through its
// control, and shows the form modally.
struct TLanguageCase {
    const char* Language;
    // The programs must leave the same variable names behind, f, changes, chosen, modal and the
    // others, because one set of checks reads them whatever the language.
    std::string Text;
};

// Built once on the first call and returned by reference; the test walks the list and later
// compares its size with the number of forms shown.
const std::vector<TLanguageCase>& LanguageCases()
{
    // The programs set ItemIndex to 1 and read it into startIndex before OnChange is assigned, so
    // changes counts only what happens while the form is shown. chosen starts at -5, which is
    // neither an item's index nor the -1 of an empty selection, so a procedure that never ran is
    // noticed. The typed languages also assign a TComboBox to a TCustomComboBox variable and a
    // TListBox to a TCustomListBox one; JScript has no types and uses the objects directly.
    static const std::vector<TLanguageCase> cases = {
        { "PascalScript",
            "var f: TCustomForm; box: TScrollingWinControl; bar: TControlScrollBar; m: TMemo; rb: TRadioButton;\r\n"
            "  c: TComboBox; cb: TCustomComboBox; l: TListBox; lb: TCustomListBox;\r\n"
            "  changes, chosen, lineCount, range, formRange, selCount, modal, startIndex: Integer;\r\n"
            "  secondLine: String; checked, selected, isList: Boolean;\r\n"
            "procedure Changed(Sender: TObject);\r\n"
            "begin changes := changes + 1; chosen := cb.ItemIndex end;\r\n"
            "begin\r\n"
            "  changes := 0; chosen := -5;\r\n"
            "  f := TForm.Create(Owner); f.SetBounds(0, 0, 320, 240);\r\n"
            "  box := TScrollBox.Create(f); box.Parent := f; box.SetBounds(10, 150, 120, 60);\r\n"
            "  bar := box.VertScrollBar; range := bar.Range; formRange := f.VertScrollBar.Range;\r\n"
            "  m := TMemo.Create(f); m.Parent := f; m.SetBounds(10, 10, 140, 60);\r\n"
            "  m.Lines.Add('first'); m.Lines.Add('second'); lineCount := m.Lines.Count; secondLine := m.Lines[1];\r\n"
            "  rb := TRadioButton.Create(f); rb.Parent := f; rb.Checked := True; checked := rb.Checked;\r\n"
            "  c := TComboBox.Create(f); c.Parent := f; c.Items.Add('alpha'); c.Items.Add('beta');\r\n"
            "  cb := c; cb.ItemIndex := 1; startIndex := cb.ItemIndex; cb.OnChange := 'Changed';\r\n"
            "  l := TListBox.Create(f); l.Parent := f; l.Items.Add('x'); l.Items.Add('y'); l.Items.Add('z');\r\n"
            "  lb := l; lb.ItemIndex := 2; selCount := lb.SelCount; selected := lb.Selected[2];\r\n"
            "  isList := lb is TCustomListBox;\r\n"
            "  modal := f.ShowModal\r\n"
            "end." },
        { "C++Script",
            "TCustomForm f; TScrollingWinControl box; TControlScrollBar bar; TMemo m; TRadioButton rb;\r\n"
            "TComboBox c; TCustomComboBox cb; TListBox l; TCustomListBox lb;\r\n"
            "int changes, chosen, lineCount, range, formRange, selCount, modal, startIndex;\r\n"
            "String secondLine; bool checked, selected, isList;\r\n"
            "void Changed(TObject Sender) { changes = changes + 1; chosen = cb.ItemIndex; }\r\n"
            "{\r\n"
            "  changes = 0; chosen = -5;\r\n"
            "  f = new TForm(Owner); f.SetBounds(0, 0, 320, 240);\r\n"
            "  box = new TScrollBox(f); box.Parent = f; box.SetBounds(10, 150, 120, 60);\r\n"
            "  bar = box.VertScrollBar; range = bar.Range; formRange = f.VertScrollBar.Range;\r\n"
            "  m = new TMemo(f); m.Parent = f; m.SetBounds(10, 10, 140, 60);\r\n"
            "  m.Lines.Add(\"first\"); m.Lines.Add(\"second\"); lineCount = m.Lines.Count; secondLine = m.Lines[1];\r\n"
            "  rb = new TRadioButton(f); rb.Parent = f; rb.Checked = true; checked = rb.Checked;\r\n"
            "  c = new TComboBox(f); c.Parent = f; c.Items.Add(\"alpha\"); c.Items.Add(\"beta\");\r\n"
            "  cb = c; cb.ItemIndex = 1; startIndex = cb.ItemIndex; cb.OnChange = \"Changed\";\r\n"
            "  l = new TListBox(f); l.Parent = f; l.Items.Add(\"x\"); l.Items.Add(\"y\"); l.Items.Add(\"z\");\r\n"
            "  lb = l; lb.ItemIndex = 2; selCount = lb.SelCount; selected = lb.Selected[2];\r\n"
            "  isList = lb is TCustomListBox;\r\n"
            "  modal = f.ShowModal;\r\n"
            "}" },
        { "JScript",
            "var f, box, bar, m, rb, cb, lb;\r\n"
            "function Changed(Sender) { changes = changes + 1; chosen = cb.ItemIndex; }\r\n"
            "changes = 0; chosen = -5;\r\n"
            "f = new TForm(Owner); f.SetBounds(0, 0, 320, 240);\r\n"
            "box = new TScrollBox(f); box.Parent = f; box.SetBounds(10, 150, 120, 60);\r\n"
            "bar = box.VertScrollBar; range = bar.Range; formRange = f.VertScrollBar.Range;\r\n"
            "m = new TMemo(f); m.Parent = f; m.SetBounds(10, 10, 140, 60);\r\n"
            "m.Lines.Add(\"first\"); m.Lines.Add(\"second\"); lineCount = m.Lines.Count; secondLine = m.Lines[1];\r\n"
            "rb = new TRadioButton(f); rb.Parent = f; rb.Checked = true; checked = rb.Checked;\r\n"
            "cb = new TComboBox(f); cb.Parent = f; cb.Items.Add(\"alpha\"); cb.Items.Add(\"beta\");\r\n"
            "cb.ItemIndex = 1; startIndex = cb.ItemIndex; cb.OnChange = \"Changed\";\r\n"
            "lb = new TListBox(f); lb.Parent = f; lb.Items.Add(\"x\"); lb.Items.Add(\"y\"); lb.Items.Add(\"z\");\r\n"
            "lb.ItemIndex = 2; selCount = lb.SelCount; selected = lb.Selected[2];\r\n"
            "isList = lb is TCustomListBox;\r\n"
            "modal = f.ShowModal;" },
        { "BasicScript",
            "Dim f As TCustomForm, box As TScrollingWinControl, bar As TControlScrollBar, m As TMemo\r\n"
            "Dim rb As TRadioButton, c As TComboBox, cb As TCustomComboBox, l As TListBox, lb As TCustomListBox\r\n"
            "Dim changes As Integer, chosen As Integer, lineCount As Integer, range As Integer, formRange As Integer\r\n"
            "Dim selCount As Integer, modal As Integer, startIndex As Integer\r\n"
            "Dim secondLine As String, checked As Boolean, selected As Boolean, isList As Boolean\r\n"
            "Sub Changed(Sender)\r\n"
            "  changes = changes + 1\r\n"
            "  chosen = cb.ItemIndex\r\n"
            "End Sub\r\n"
            "changes = 0 : chosen = -5\r\n"
            "f = New TForm(Owner) : f.SetBounds(0, 0, 320, 240)\r\n"
            "box = New TScrollBox(f) : box.Parent = f : box.SetBounds(10, 150, 120, 60)\r\n"
            "bar = box.VertScrollBar : range = bar.Range : formRange = f.VertScrollBar.Range\r\n"
            "m = New TMemo(f) : m.Parent = f : m.SetBounds(10, 10, 140, 60)\r\n"
            "m.Lines.Add(\"first\") : m.Lines.Add(\"second\") : lineCount = m.Lines.Count : secondLine = m.Lines[1]\r\n"
            "rb = New TRadioButton(f) : rb.Parent = f : rb.Checked = True : checked = rb.Checked\r\n"
            "c = New TComboBox(f) : c.Parent = f : c.Items.Add(\"alpha\") : c.Items.Add(\"beta\")\r\n"
            "cb = c : cb.ItemIndex = 1 : startIndex = cb.ItemIndex : cb.OnChange = \"Changed\"\r\n"
            "l = New TListBox(f) : l.Parent = f : l.Items.Add(\"x\") : l.Items.Add(\"y\") : l.Items.Add(\"z\")\r\n"
            "lb = l : lb.ItemIndex = 2 : selCount = lb.SelCount : selected = lb.Selected[2]\r\n"
            "isList = lb Is TCustomListBox\r\n"
            "modal = f.ShowModal\r\n" },
    };
    return cases;
}

} // namespace

TEST_F(ScriptForms, EachFormsClassIsDeclaredCreatedAndUsedInEveryLanguage)
{
    for (const TLanguageCase& c : LanguageCases()) {
        SCOPED_TRACE(c.Language);
        // Clearing removes the previous language's program and the objects added with it, so Owner
        // is added again before the next one compiles.
        script->Clear();
        script->AddObject("Owner", owner.get());
        // The user picks the combo box's first item, then presses OK.
        TComboBox* shownCombo = nullptr;
        // The answer has to be set before Run, since ShowModal is called while the script
        // executes. The lambda writes to shownCombo by reference, which is sound because the form
        // is shown and answered within this pass of the loop.
        dialogs.AnswerForm([&](TForm& form) {
            shownCombo = OnlyControl<TComboBox>(form);
            // An ASSERT cannot be used in a lambda that returns a modal result, so a missing combo
            // box is only skipped here and reported by the null check after the run.
            if (shownCombo)
                shownCombo->Box()->setCurrentIndex(0);
            // ShowModal hands this result to the script, which keeps it in modal; mrOk is 1, hence
            // the "1" expected below.
            return mrOk;
        });
        Run(c.Language, c.Text);
        // Stops the test when Run failed to compile the program or the answer found two combo
        // boxes; the variables would tell nothing then.
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(Value("lineCount"), "2");
        EXPECT_EQ(Value("secondLine"), "second");
        EXPECT_EQ(Value("checked"), "True");
        EXPECT_EQ(Value("startIndex"), "1");
        // The list holds x, y and z, and ItemIndex 2 selects z alone: one selected item, and
        // Selected[2] is true.
        EXPECT_EQ(Value("selCount"), "1");
        EXPECT_EQ(Value("selected"), "True");
        EXPECT_EQ(Value("isList"), "True");
        // The choice made while the form was shown ran the procedure once.
        ASSERT_NE(shownCombo, nullptr);
        // The combo box stood at index 1 and the answer moved it to 0. Qt signals only a real
        // change of index, so picking item 1 again would have left changes at 0.
        EXPECT_EQ(Value("changes"), "1");
        // The procedure reads cb.ItemIndex itself, so 0 shows that the new index was already in
        // place when OnChange ran.
        EXPECT_EQ(Value("chosen"), "0");
        EXPECT_EQ(Value("modal"), "1");

        // The form outlives ShowModal and the run; the script's variable still refers to it, which
        // lets the test inspect the controls the program made.
        auto* form = dynamic_cast<TForm*>(VarToObject(script->GetVariables("f")));
        ASSERT_NE(form, nullptr);
        // A form shows all it holds at once: its bar ranges over its height.
        EXPECT_EQ(Value("formRange"), "240");
        auto* box = OnlyControl<TScrollBox>(*form);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Value("range"), std::to_string(box->GetVertScrollBar().GetRange()));
        // Without this, a range of 0 on both sides would satisfy the comparison above.
        EXPECT_GT(box->GetVertScrollBar().GetRange(), 0);
        TMemo* memo = OnlyControl<TMemo>(*form);
        ASSERT_NE(memo, nullptr);
        // Looks at the Qt editor itself, so lines kept only in the memo's Lines and not shown
        // would fail. Qt joins the lines with a single line feed.
        EXPECT_EQ(memo->Editor()->toPlainText().toStdString(), "first\nsecond");
        TRadioButton* radio = OnlyControl<TRadioButton>(*form);
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->GetChecked());
        // The procedures leave the controls before the form goes.
        script->Clear();
        // Owner would otherwise keep the form until the fixture ends; deleting it here lets the
        // next language start without it.
        delete form;
    }
    // Each program shows one modal form, so four languages must leave four entries.
    EXPECT_EQ(dialogs.Forms.size(), LanguageCases().size());
}

// The kit's own list window is a TCustomListBox too: a script selects
// several of its items.
TEST_F(ScriptForms, TheKitsListWindowAnswersTheListMembers)
{
    // Made with owner as its owner, so the test does not delete it.
    auto* list = new TCustomListBox(owner.get());
    // Has to come before the script runs: in a list with single selection, selecting item 2 would
    // drop item 0 and the count would be 1.
    list->SetSelection(lbsMultiple);
    for (const char* item : { "a", "b", "c" })
        list->AddString(item);
    script->AddObject("List", list);
    // The program creates nothing; it takes the added object List into a variable of the ancestor
    // class and works through that class's members.
    Run("PascalScript",
        "var lb: TCustomListBox; count: Integer; first, second: Boolean;\r\n"
        "begin lb := List; lb.Selected[0] := True; lb.Selected[2] := True; count := lb.SelCount;\r\n"
        "  first := lb.Selected[0]; second := lb.Selected[1] end.");
    // Items 0 and 2 of a, b, c were selected, so the count is 2, Selected[0] is true and
    // Selected[1] is false.
    EXPECT_EQ(Value("count"), "2");
    EXPECT_EQ(Value("first"), "True");
    EXPECT_EQ(Value("second"), "False");
    // Asks the control directly, so the selection is proved to have reached the list and not just
    // the script's view of it.
    EXPECT_EQ(list->GetSel(2), 1);
}

// The common ancestors are made only as one of their descendants, and a
// scroll bar only by its control: asking a script for one of them by itself
// is an error naming the class, and an index outside a list is one too.
TEST_F(ScriptForms, WhatCannotBeMadeOrReachedIsRefusedByName)
{
    struct TCase {
        const char* Text;
        // A part of the expected message, searched for within the whole text: the class name, or
        // the words about the index.
        const char* Said;
    };
    // The last program makes its list box successfully and fails afterwards: the new list is
    // empty, so even index 0 lies outside it.
    const std::vector<TCase> cases = {
        { "var f: TCustomForm; begin f := TCustomForm.Create(Owner) end.", "TCustomForm" },
        { "var s: TScrollingWinControl; begin s := TScrollingWinControl.Create(Owner) end.", "TScrollingWinControl" },
        { "var c: TCustomComboBox; begin c := TCustomComboBox.Create(Owner) end.", "TCustomComboBox" },
        { "var b: TControlScrollBar; begin b := TControlScrollBar.Create end.", "TControlScrollBar" },
        { "var l: TListBox; b: Boolean; begin l := TListBox.Create(Owner); b := l.Selected[0] end.", "out of bounds" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        script->Clear();
        script->AddObject("Owner", owner.get());
        script->SetSyntaxType("PascalScript");
        script->GetLines().SetText(c.Text);
        // Compiling must succeed and stands outside the try: the refusal is expected when the
        // program runs, not from the compiler.
        ASSERT_TRUE(script->Compile()) << script->GetErrorMsg();
        try {
            script->Execute();
            // Reached only when Execute returns normally, which means the class was made or the
            // index accepted.
            ADD_FAILURE() << "the script ran";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.Said), std::string::npos) << e.Message();
        }
    }
}

// A form a script makes with a memo, a radio button and a combo box, shown
// offscreen and grabbed.
TEST_F(ScriptForms, AScriptMadeFormLooksRight)
{
    // The program ends with Show and not ShowModal, so Execute returns while the form stays
    // visible, and no answer from the dialog double is needed.
    Run("PascalScript",
        "var f: TForm; m: TMemo; rb: TRadioButton; cb: TComboBox;\r\n"
        "begin\r\n"
        "  f := TForm.Create(Owner); f.Caption := 'Script form'; f.SetBounds(0, 0, 300, 170);\r\n"
        "  m := TMemo.Create(f); m.Parent := f; m.SetBounds(10, 10, 130, 110);\r\n"
        "  m.Lines.Add('Memo line one'); m.Lines.Add('Memo line two');\r\n"
        "  rb := TRadioButton.Create(f); rb.Parent := f; rb.SetBounds(155, 10, 130, 22);\r\n"
        "  rb.Caption := 'Radio button'; rb.Checked := True;\r\n"
        "  cb := TComboBox.Create(f); cb.Parent := f; cb.SetBounds(155, 45, 130, 24);\r\n"
        "  cb.Items.Add('Combo item'); cb.Items.Add('Other item'); cb.ItemIndex := 0;\r\n"
        "  f.Show\r\n"
        "end.");
    auto* form = dynamic_cast<TForm*>(VarToObject(script->GetVariables("f")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->GetVisible());
    const std::string png = testing::TempDir() + "script_made_form.png";
    // The picture is written to a file and read back through Qt, so a form that could not be
    // grabbed or saved shows up as a null image.
    GrabToPng(*form, png);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // Width and height are those of SetBounds(0, 0, 300, 170): the grabbed picture has the form's
    // bounds, with nothing added around them.
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 170);
    EXPECT_EQ(OnlyControl<TComboBox>(*form)->Box()->currentText().toStdString(), "Combo item");
}

// A class stands for its registered ancestors and for nothing else.
TEST_F(ScriptForms, OnlyAClassesRegisteredAncestorsTakeIt)
{
    struct TCase {
        const char* Declared;
        const char* Given;
        bool Compatible;
    };
    // Each row stands for the assignment Declared := Given. A descendant fits its ancestor, but
    // TListBox does not take a TCustomListBox, the same pair turned round. TForm and TScrollBox
    // both fit TScrollingWinControl, yet a scroll box is still no TCustomForm.
    const std::vector<TCase> cases = {
        { "TCustomListBox", "TListBox", true },
        { "TCustomComboBox", "TComboBox", true },
        { "TScrollingWinControl", "TForm", true },
        { "TScrollingWinControl", "TScrollBox", true },
        { "TCustomListBox", "TMemo", false },
        { "TListBox", "TCustomListBox", false },
        { "TCustomForm", "TScrollBox", false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Declared) + " := " + c.Given);
        // Owner is not added again here, as these programs create no objects.
        script->Clear();
        script->SetSyntaxType("PascalScript");
        // The program is only compiled, so b never needs a value; the rule under test is applied
        // by the compiler.
        script->GetLines().SetText(std::string("var a: ") + c.Declared + "; b: " + c.Given + ";\r\nbegin a := b end.");
        EXPECT_EQ(script->Compile(), c.Compatible) << script->GetErrorMsg();
        if (!c.Compatible) {
            // Compile could also fail for another reason, such as a class name it does not know,
            // so the message must speak of the types.
            EXPECT_NE(script->GetErrorMsg().find("Incompatible types"), std::string::npos) << script->GetErrorMsg();
        }
    }
}
