/*
 * Runs dialog calls from a script against a fake dialog service and checks both directions: what
 * the service was asked to show and what the script got back. A test queues the answers first,
 * then Run wraps its statements in a main block and executes it, and the fake's records are read
 * afterwards.
 */
#include "report/script/system/dialogs_rtti.h"

#include "report/script/runtime/script.h"
#include "tests/support/fake_dialogs.h"

#include "platform/variant/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScriptDialogs : public ::testing::Test {
protected:
    ScriptDialogs()
    {
        vsRegisterDialogsRTTI();
        script.AddRTTI();
    }

    // Runs a PascalScript main block whose variables r and s are declared.
    void Run(const std::string& body)
    {
        // Run is called several times in a test, so the program of the call before goes first and
        // r and s are declared anew.
        script.Clear();
        script.GetLines().SetText("var r: Variant; s: String;\r\nbegin\r\n" + body + "\r\nend.");
        ASSERT_TRUE(script.Run()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TScriptedDialogs dialogs;
    TvsScript script { nullptr };
};

} // namespace

TEST_F(ScriptDialogs, MessageDlgShowsTheButtonsOfTheSetAndGivesTheModalResult)
{
    struct TCase {
        const char* Call;
        int Answer; // 0: none queued, the default button
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        const char* Result;
    };
    const TCase cases[] = {
        { "MessageDlg('Сохранить?', mtConfirmation, 3, 0)", 0, mtConfirmation, mbYes | mbNo, "6" },
        { "MessageDlg('Сохранить?', mtConfirmation, mbYes + mbNo, 0)", IDNO, mtConfirmation, mbYes | mbNo, "7" },
        { "MessageDlg('x', mtWarning, [mbYes, mbNo, mbCancel], 0)", IDCANCEL, mtWarning, mbYes | mbNo | mbCancel, "2" },
        { "MessageDlg('x', mtError, [mbOK], 0)", 0, mtError, mbOK, "1" },
        { "MessageDlg('x', mtInformation, [mbYes, mbYesToAll, mbAll], 0)", IDYESTOALL, mtInformation,
          mbYes | mbYesToAll | mbAll, "10" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        // With nothing queued the fake answers with the default button: 6 for Yes and No, 1 for a
        // lone OK.
        if (c.Answer)
            dialogs.Answer(c.Answer);
        // Drops the record of the case before, so the single entry checked below belongs to this
        // call.
        dialogs.MessageDlgs.clear();
        Run(std::string("r := ") + c.Call);
        ASSERT_EQ(dialogs.MessageDlgs.size(), 1u);
        EXPECT_EQ(dialogs.MessageDlgs[0].Type, c.Type);
        EXPECT_EQ(dialogs.MessageDlgs[0].Buttons, c.Buttons);
        EXPECT_EQ(Value("r"), c.Result);
    }
    // After the loop the record still holds the last case, the information message.
    EXPECT_EQ(dialogs.MessageDlgs[0].Text, "x");
    EXPECT_EQ(dialogs.MessageDlgs[0].Caption, "Information");
    // Buttons 3 are Yes and No, the default Yes.
    TMessageDlgLayout layout = MessageDlgLayout(mtConfirmation, 3);
    EXPECT_EQ(layout.Buttons, (std::vector<int> { IDYES, IDNO }));
    EXPECT_EQ(layout.DefaultButton, IDYES);
}

TEST_F(ScriptDialogs, AMessageTypeOutsideTheEnumerationIsACatchableError)
{
    // 7 is refused before a dialog is shown, so the record stays empty and the message reaches the
    // script's except part.
    Run("try r := MessageDlg('x', 7, 3, 0) except s := ExceptionMessage end");
    EXPECT_NE(Value("s").find("MessageDlg"), std::string::npos) << Value("s");
    EXPECT_TRUE(dialogs.MessageDlgs.empty());
}

TEST_F(ScriptDialogs, InputBoxAndInputQueryAskThroughTheDialogService)
{
    // Answers are used in the order queued: the first box returns the entered text, the cancelled
    // second one its default.
    dialogs.EnterText("Иванов");
    dialogs.CancelInput();
    Run("r := InputBox('Сотрудник', 'Фамилия:', 'Петров') + '/' + InputBox('Сотрудник', 'Фамилия:', 'Петров')");
    EXPECT_EQ(Value("r"), "Иванов/Петров");
    ASSERT_EQ(dialogs.Inputs.size(), 2u);
    EXPECT_EQ(dialogs.Inputs[0].Caption, "Сотрудник");
    EXPECT_EQ(dialogs.Inputs[0].Prompt, "Фамилия:");
    EXPECT_EQ(dialogs.Inputs[0].Value, "Петров");

    dialogs.EnterText("42");
    dialogs.CancelInput();
    // The first query starts from old and writes 42 into s, which then becomes 42/. The cancelled
    // second one leaves s alone, so kept is added to 42/.
    Run("s := 'old'; r := InputQuery('c', 'p', s); s := s + '/';\r\n"
        "if not InputQuery('c', 'p', s) then s := s + 'kept'");
    EXPECT_EQ(Value("r"), "True");
    EXPECT_EQ(Value("s"), "42/kept");
    // The two InputBox calls above are still in the record, so these queries are entries 2 and 3.
    EXPECT_EQ(dialogs.Inputs[2].Value, "old");
    EXPECT_EQ(dialogs.Inputs[3].Value, "42/");
}
