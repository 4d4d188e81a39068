// What a script's try statement sees of the exceptions the class library
// and the system functions raise: each one's own class name, in every
// language.
#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/gui_support.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// One failing statement in each language and the class name its handler
// reads.
struct TCase {
    const char* Class;
    // The statements have no closing separator of their own; the language's TryClose brings
    // whatever must follow.
    std::string Pascal;
    std::string Cpp;
    std::string JScript;
    std::string Basic;
};

struct TLanguage {
    const char* Name;
    std::string Head;
    // One try statement whose except part notes ExceptionClassName: what
    // stands before the failing statement and what stands after it.
    std::string TryOpen;
    std::string TryClose;
    std::string Tail;
    // Points at the TCase member that holds this language's statements, so one loop serves the
    // four languages: with &TCase::Basic, c.*Statement reads c.Basic.
    std::string TCase::*Statement;
};

} // namespace

// Puts the failing statements of a language into one program, each in its own try, so the script
// must also carry on after each caught exception. The handlers append to log, and comparing the
// whole string reveals a missing, extra or misplaced name.
TEST(ScriptExceptions, AHandlerReadsTheClassOfTheExceptionItCaught)
{
    vsRegisterClassLibrary();
    TTempFolder folder("vz-script-exceptions");
    const std::string wmf = folder.File("logo.wmf");
    // The stream is a temporary, closed at the end of this statement, so the file is fully written
    // before a script opens it.
    std::ofstream(wmf, std::ios::binary) << PlaceableMetafile(120, 80);
    // Nothing creates this file, which is what makes opening it with fmOpenRead fail.
    const std::string missing = folder.File("missing.txt");

    // The order of the rows is the order of the names in log. A row needs its statement in each of
    // the four languages, and may use only variables declared in the language heads below.
    const std::vector<TCase> cases {
        { "EInvalidGraphic", "m := TMetafile.Create; m.LoadFromFile('" + wmf + "')",
          "m = new TMetafile(); m.LoadFromFile(\"" + wmf + "\")", "m = new TMetafile(); m.LoadFromFile(\"" + wmf + "\")",
          "m = New TMetafile() : m.LoadFromFile(\"" + wmf + "\")" },
        { "EVariantTypeCastError", "x := 'abc'; i := x - 1", "x = \"abc\"; i = x - 1", "x = \"abc\"; i = x - 1",
          "x = \"abc\" : i = x - 1" },
        { "EConvertError", "i := StrToInt('x')", "i = StrToInt(\"x\")", "i = StrToInt(\"x\")", "i = StrToInt(\"x\")" },
        { "ERangeError", "SetLength(s, -1)", "SetLength(s, -1)", "SetLength(s, -1)", "SetLength(s, -1)" },
        { "EZeroDivide", "x := 1 / 0", "x = 1 / 0", "x = 1 / 0", "x = 1 / 0" },
        { "EInvalidOp", "x := Sqrt(-1)", "x = Sqrt(-1)", "x = Sqrt(-1)", "x = Sqrt(-1)" },
        { "EStringListError", "sl := TStringList.Create; s := sl.Strings[3]",
          "sl = new TStringList(); s = sl.Strings[3]", "sl = new TStringList(); s = sl.Strings[3]",
          "sl = New TStringList() : s = sl.Strings[3]" },
        { "EFOpenError", "f := TFileStream.Create('" + missing + "', fmOpenRead)",
          "f = new TFileStream(\"" + missing + "\", fmOpenRead)", "f = new TFileStream(\"" + missing + "\", fmOpenRead)",
          "f = New TFileStream(\"" + missing + "\", fmOpenRead)" },
        { "Exception", "RaiseException('mine')", "RaiseException(\"mine\")", "RaiseException(\"mine\")",
          "RaiseException(\"mine\")" },
        { "EStackOverflow", "Deep", "Deep()", "Deep()", "Deep()" },
    };
    // Each Head declares what the statements use, including Deep, which calls itself without end
    // to bring about EStackOverflow. A new variable in a statement has to be added to the four
    // heads.
    const std::vector<TLanguage> languages {
        { "PascalScript",
          "var log, s: String; m: TMetafile; sl: TStringList; f: TFileStream; x: Variant; i: Integer;\r\n"
          "procedure Deep; begin Deep end;\r\n"
          "begin\r\n",
          "  try ", " except log := log + ExceptionClassName + ';' end;\r\n",
          "end.", &TCase::Pascal },
        { "C++Script",
          "String log, s; TMetafile m; TStringList sl; TFileStream f; Variant x; int i;\r\n"
          "void Deep() { Deep(); }\r\n"
          "{\r\n",
          "  try { ", "; } except { log = log + ExceptionClassName + \";\"; }\r\n",
          "}", &TCase::Cpp },
        { "JScript",
          "var log, s, m, sl, f, x, i;\r\n"
          "function Deep() { Deep(); }\r\n"
          "log = \"\";\r\n",
          "try { ", "; } except { log = log + ExceptionClassName + \";\"; }\r\n",
          "", &TCase::JScript },
        { "BasicScript",
          "Dim log As String, s As String, m As TMetafile, sl As TStringList, f As TFileStream, x As Variant, "
          "i As Integer\r\n"
          "Sub Deep\r\n  Deep()\r\nEnd Sub\r\n"
          "log = \"\"\r\n",
          "Try\r\n  ", "\r\nCatch\r\n  log = log + ExceptionClassName + \";\"\r\nEnd Try\r\n",
          "", &TCase::Basic },
    };
    std::string expected;
    // Mirrors what the handlers write, a semicolon after each name:
    // "EInvalidGraphic;EVariantTypeCastError;EConvertError;" and so on.
    for (const TCase& c : cases)
        expected += std::string(c.Class) + ";";
    for (const TLanguage& language : languages) {
        SCOPED_TRACE(language.Name);
        std::string text = language.Head;
        // For EZeroDivide in PascalScript this adds "try x := 1 / 0 except log := log +
        // ExceptionClassName + ';' end;".
        for (const TCase& c : cases)
            text += language.TryOpen + c.*language.Statement + language.TryClose;
        text += language.Tail;
        // A new script for each language keeps the log and declarations of one run out of the
        // next.
        TvsScript script(nullptr);
        script.AddRTTI();
        script.SetSyntaxType(language.Name);
        script.GetLines().SetText(text);
        // The program is put together at run time, so its text is printed too: the error position
        // means little without it.
        ASSERT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos() << "\n" << text;
        script.Execute();
        EXPECT_EQ(VarToStr(script.GetVariables("log")), expected);
    }
}
