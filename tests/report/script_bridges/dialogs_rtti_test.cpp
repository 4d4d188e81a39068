/*
 * Runs a small PascalScript program for each of six dialog classes and checks that Execute reaches
 * the test's dialog double. Each program executes its dialog twice, first accepted and then
 * cancelled, and leaves the outcome in script variables that the test reads back. After the loop
 * the requests kept by the double show which printers were offered.
 */
#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_print_system.h"
#include "tests/support/gui_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A PascalScript script whose boxes and dialogs the double answers.
class ScriptDialogs : public ::testing::Test {
protected:
    ScriptDialogs()
    {
        vsRegisterClassLibrary();
        script.AddRTTI();
        // The default is the second name, so a dialog that simply took the first printer would
        // fail the test.
        printers.Names = { "Бухгалтерия", "Office" };
        printers.Default = "Office";
    }

    void Run(const std::string& text)
    {
        // The same script runs program after program, each declaring d with a different class, so
        // the last one is cleared first.
        script.Clear();
        script.SetSyntaxType("PascalScript");
        script.GetLines().SetText(text);
        ASSERT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TScriptedDialogs dialogs;
    TFakePrintSystem printers;
    TvsScript script { nullptr };
};

} // namespace

TEST_F(ScriptDialogs, EveryCommonDialogExecutesThroughTheDialogService)
{
    struct TCase {
        const char* Class;
        std::function<void()> Answer;
        const char* Read;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        { "TOpenDialog", [&] { dialogs.ChooseFile("/tmp/a.txt"); }, "d.FileName", "/tmp/a.txt" },
        { "TSaveDialog", [&] { dialogs.ChooseFile("/tmp/b.txt"); }, "d.FileName", "/tmp/b.txt" },
        { "TColorDialog", [&] { dialogs.ChooseColor(clRed); }, "d.Color", "255" },
        { "TFontDialog", [&] { dialogs.ChooseFont("Arial", 14); }, "d.Font.Name", "Arial" },
        { "TPrintDialog", [&] { dialogs.ChoosePrinter("Бухгалтерия", 3); }, "d.Copies", "3" },
        { "TPrinterSetupDialog", [&] { dialogs.ChoosePrinter("Бухгалтерия"); }, "d.ClassName", "TPrinterSetupDialog" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class);
        c.Answer();
        // Both answers must be queued before Run, since the program calls Execute twice in one go.
        // "TOpenDialog" contains Open and is cancelled as a file dialog; "TColorDialog" contains
        // neither word and takes CancelDialog.
        if (std::string(c.Class).find("Open") != std::string::npos || std::string(c.Class).find("Save") != std::string::npos)
            dialogs.CancelFileDialog();
        else
            dialogs.CancelDialog();
        // got is read between the two Execute calls, so it holds what the accepted dialog left.
        Run(std::string("var d: ") + c.Class + "; chosen, cancelled: Boolean; got: Variant;\r\n"
            "begin\r\n"
            "  d := " + c.Class + ".Create(nil);\r\n"
            "  chosen := d.Execute; got := " + c.Read + "; cancelled := not d.Execute;\r\n"
            "  d.Free;\r\n"
            "end.");
        EXPECT_EQ(Value("chosen"), "True");
        EXPECT_EQ(Value("cancelled"), "True");
        EXPECT_EQ(Value("got"), c.Expected);
    }
    // The print dialogs offer the printers the system lists, the default first chosen.
    const auto& asked = dialogs.OtherDialogs;
    // The first "print" request belongs to the accepted Execute; it carries Office although the
    // answer chose another printer.
    auto print = std::find_if(asked.begin(), asked.end(), [](const auto& d) { return d.Kind == "print"; });
    ASSERT_NE(print, asked.end());
    EXPECT_EQ(print->Print.Printers, printers.Names);
    EXPECT_EQ(print->Print.Printer, "Office");
    EXPECT_NE(std::find_if(asked.begin(), asked.end(), [](const auto& d) { return d.Kind == "setup"; }), asked.end());
}
