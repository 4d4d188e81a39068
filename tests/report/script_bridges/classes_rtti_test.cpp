/*
 * Compiles and runs short PascalScript programs that use the registered library classes for lists,
 * streams, ini files and XML. Results travel through the script's global variables: a program
 * copies what it wants checked into them before freeing its objects, and the test reads them by
 * name as text after the run. Files the programs work on live in a temporary folder owned by the
 * fixture.
 */
#include "report/script/bridges/class_library.h"

#include "report/script/runtime/script.h"
#include "tests/support/temp_folder.h"

#include "platform/core/file_io.h"
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A PascalScript script with every module, run once.
class ScriptLibrary : public ::testing::Test {
protected:
    ScriptLibrary()
    {
        // Runs again for each test, because the fixture is constructed anew, so registering
        // repeatedly within one process has to work.
        vsRegisterClassLibrary();
        script.AddRTTI();
    }

    void Run(const std::string& text)
    {
        // Drops the previous program, which lets one test run many programs on the same script.
        script.Clear();
        script.SetSyntaxType("PascalScript");
        script.GetLines().SetText(text);
        // A failed ASSERT returns from Run alone. The calling test continues, and its checks then
        // fail as well.
        ASSERT_TRUE(script.Compile()) << script.GetErrorMsg() << " at " << script.GetErrorPos();
        script.Execute();
    }

    std::string Value(const std::string& name) { return VarToStr(script.GetVariables(name)); }

    TvsScript script { nullptr };
    TTempFolder folder { "script-bridges" };
};

} // namespace

TEST_F(ScriptLibrary, AStringListIsMadeFilledReadThroughItsDefaultPropertyAndFreed)
{
    Run("var sl: TStringList; n: Integer; second, all: String;\r\n"
        "begin\r\n"
        "  sl := TStringList.Create;\r\n"
        "  sl.Add('один'); sl.Add('two'); sl.Add('three');\r\n"
        "  n := sl.Count; second := sl[1]; all := sl.CommaText;\r\n"
        "  sl.Free;\r\n"
        "end.");
    // Indexes count from 0, so sl[1] is the second line added.
    EXPECT_EQ(Value("n"), "3");
    EXPECT_EQ(Value("second"), "two");
    EXPECT_EQ(Value("all"), "один,two,three");
}

TEST_F(ScriptLibrary, FindOnASortedListGivesTheIndexOrWhereTheLineWouldGo)
{
    Run("var sl: TStringList; hit, miss: Boolean; at, gap: Integer;\r\n"
        "begin\r\n"
        "  sl := TStringList.Create; sl.Sorted := True;\r\n"
        "  sl.Add('pear'); sl.Add('apple'); sl.Add('plum');\r\n"
        "  hit := sl.Find('pear', at); miss := sl.Find('banana', gap);\r\n"
        "  sl.Free;\r\n"
        "end.");
    // Sorted, the list is apple, pear, plum. 'pear' is found at 1, and 'banana' would go between
    // apple and pear, which is also index 1. The Boolean result is what tells the two cases apart.
    EXPECT_EQ(Value("hit"), "True");
    EXPECT_EQ(Value("at"), "1");
    EXPECT_EQ(Value("miss"), "False");
    EXPECT_EQ(Value("gap"), "1");
}

TEST_F(ScriptLibrary, AListGivesTheIndexOfEachObjectAddedAndNilOnceItIsFreed)
{
    Run("var l: TList; a, b: TStringList; first, second, count, gone: Integer;\r\n"
        "begin\r\n"
        "  l := TList.Create; a := TStringList.Create; b := TStringList.Create;\r\n"
        "  first := l.Add(a); second := l.Add(b); count := l.Count;\r\n"
        "  b.Free; gone := l.IndexOf(nil);\r\n"
        "  if l[1] = nil then gone := gone + 10;\r\n"
        "  a.Free; l.Free;\r\n"
        "end.");
    EXPECT_EQ(Value("first"), "0");
    EXPECT_EQ(Value("second"), "1");
    EXPECT_EQ(Value("count"), "2");
    // 9 is -1 + 10. Freeing b leaves its slot in place but makes it read as nil, which adds the
    // 10, while IndexOf(nil) does not report that slot and gives -1.
    EXPECT_EQ(Value("gone"), "9");
}

TEST_F(ScriptLibrary, StreamBytesAreWindows1251CharactersBothWays)
{
    // Writing leaves the position at the end, so each read is preceded by a move back to the
    // start.
    Run("var m: TMemoryStream; s, back, all, allBack: String; i, wrote, read, wroteAll, readAll: Integer;\r\n"
        "begin\r\n"
        "  m := TMemoryStream.Create;\r\n"
        "  s := 'Привет, abc';\r\n"
        "  wrote := m.Write(s, Length(s));\r\n"
        "  m.Position := 0; read := m.Read(back, m.Size);\r\n"
        "  all := '';\r\n"
        "  for i := 0 to 255 do all := all + Chr(i);\r\n"
        "  m.Clear; wroteAll := m.Write(all, Length(all));\r\n"
        "  m.Seek(0, soFromBeginning); readAll := m.Read(allBack, m.Size);\r\n"
        "  m.Free;\r\n"
        "end.");
    // Eleven characters make eleven bytes, one for each. In UTF-8 the six Cyrillic letters would
    // take two bytes apiece, 17 in total.
    EXPECT_EQ(Value("wrote"), "11");
    EXPECT_EQ(Value("read"), "11");
    EXPECT_EQ(Value("back"), "Привет, abc");
    EXPECT_EQ(Value("wroteAll"), "256");
    EXPECT_EQ(Value("readAll"), "256");
    // Covers all 256 byte values, including 0, which must not end the string early.
    EXPECT_EQ(Value("allBack"), Value("all"));
}

TEST_F(ScriptLibrary, AWriteBeyondTheBufferWritesTheBufferOnly)
{
    Run("var m: TMemoryStream; wrote, size: Integer;\r\n"
        "begin\r\n"
        "  m := TMemoryStream.Create; wrote := m.Write('abc', 1000); size := m.Size; m.Free;\r\n"
        "end.");
    // The count of 1000 is cut to the three characters there are, and the return value reports
    // what was really written.
    EXPECT_EQ(Value("wrote"), "3");
    EXPECT_EQ(Value("size"), "3");
}

TEST_F(ScriptLibrary, BadCountsNilObjectsAndRefusedXMLOperationsAreCatchableErrorsNamingTheMember)
{
    // The tags do not match, so this file exists but cannot be parsed; none.xml in the table is
    // not created at all.
    WriteFileAtomic(folder.File("bad.xml"), "<a><b></a>");
    struct TCase {
        std::string Statement;
        std::string Names;
    };
    // The variable sl is declared but not assigned, so the calls on it meet a nil object. Names is
    // a part of the message the script must receive.
    const std::vector<TCase> cases = {
        { "m.Read(s, -1)", "Count -1" },
        { "m.Read(s, 2000000000)", "Count 2000000000" },
        { "m.Write(s, -5)", "Count -5" },
        { "sl.Add('x')", "TStrings.Add called on a nil object" },
        { "sl.Count", "Count" },
        { "TCollection.Create", "Class type required: TCollection" },
        { "doc.LoadFromFile('" + folder.File("bad.xml") + "')", "Invalid file format" },
        { "doc.LoadFromFile('" + folder.File("none.xml") + "')", "none.xml" },
        { "item.AddItem(doc.Root)", "" },
        { "doc.Root.InsertItem(5, item)", "" },
        { "doc.Root.Free", "belongs to another object" },
        { "sl2 := TStringList.Create; sl2.Objects[3]", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        // The statement runs inside try/except with a three-byte stream and a document that has
        // one item. msg is preset, so a statement that raises nothing leaves "no error" behind.
        // The Free calls follow the handler and run in both cases.
        Run("var m: TMemoryStream; sl, sl2: TStringList; doc: TvsXMLDocument; item: TvsXMLItem; s, msg: String;\r\n"
                        "begin\r\n"
                        "  m := TMemoryStream.Create; m.Write('abc', 3); m.Position := 0;\r\n"
                        "  doc := TvsXMLDocument.Create; item := doc.Root.Add;\r\n"
                        "  msg := 'no error';\r\n"
                        "  try\r\n    "
            + c.Statement
            + ";\r\n"
              "  except\r\n    msg := ExceptionMessage;\r\n  end;\r\n"
              "  doc.Free; m.Free;\r\n"
              "end.");
        EXPECT_NE(Value("msg"), "no error");
        EXPECT_NE(Value("msg").find(c.Names), std::string::npos) << Value("msg");
    }
}

TEST_F(ScriptLibrary, AWindows1251FileLoadsIntoAStringList)
{
    // "Привет" and "мир" in Windows-1251, lines ended by LF and CR LF.
    WriteFileAtomic(folder.File("old.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\n\xEC\xE8\xF0\r\nend");
    Run("var sl: TStringList; a, b, c: String; n: Integer;\r\n"
        "begin\r\n"
        "  sl := TStringList.Create; sl.LoadFromFile('" + folder.File("old.txt") + "');\r\n"
        "  n := sl.Count; a := sl[0]; b := sl[1]; c := sl[2]; sl.Free;\r\n"
        "end.");
    // LF and CR LF both end a line, and "end" counts as the third line without a line break after
    // it.
    EXPECT_EQ(Value("n"), "3");
    EXPECT_EQ(Value("a"), "Привет");
    EXPECT_EQ(Value("b"), "мир");
    EXPECT_EQ(Value("c"), "end");
}

TEST_F(ScriptLibrary, AnIniFileWrittenByAScriptReadsBackThroughTheProfileFile)
{
    std::string path = folder.File("settings.ini");
    // The first object is freed before the second opens the same path, so the values read back
    // have passed through the file.
    Run("var ini: TIniFile; mem: TMemIniFile; back: String; n: Integer; has: Boolean;\r\n"
        "begin\r\n"
        "  ini := TIniFile.Create('" + path + "');\r\n"
        "  ini.WriteString('Main', 'Name', 'Вход');\r\n"
        "  ini.WriteInteger('Main', 'Count', 42);\r\n"
        "  ini.WriteBool('Flags', 'On', True);\r\n"
        "  ini.Free;\r\n"
        "  mem := TMemIniFile.Create('" + path + "');\r\n"
        "  back := mem.ReadString('Main', 'Name', '?'); n := mem.ReadInteger('Main', 'Count', 0);\r\n"
        "  has := mem.SectionExists('Flags');\r\n"
        "  mem.Free;\r\n"
        "end.");
    EXPECT_EQ(Value("back"), "Вход");
    EXPECT_EQ(Value("n"), "42");
    EXPECT_EQ(Value("has"), "True");
    // Reads the file once more from C++, which shows that the script classes and TIniFile agree on
    // its format and encoding.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Main", "Name", ""), "Вход");
    EXPECT_EQ(ini.ReadInteger("Main", "Count", 0), 42);
    EXPECT_TRUE(ini.ReadBool("Flags", "On", false));
}

TEST_F(ScriptLibrary, AnIniTextGoesToAStreamAndComesBack)
{
    std::string path = folder.File("copy.ini");
    // Clear empties the ini object between saving and loading, so the text checked below can only
    // have come from the stream. The position is reset first because saving leaves it at the end.
    Run("var mem: TMemIniFile; m: TMemoryStream; sl: TStringList; text: String;\r\n"
        "begin\r\n"
        "  mem := TMemIniFile.Create('" + path + "'); m := TMemoryStream.Create; sl := TStringList.Create;\r\n"
        "  mem.WriteString('A', 'x', '1'); mem.SaveIniFileToStream(m);\r\n"
        "  mem.Clear; m.Position := 0; mem.LoadIniFileFromStream(m);\r\n"
        "  mem.GetStrings(sl); text := sl.Text;\r\n"
        "  sl.Free; m.Free; mem.Free;\r\n"
        "end.");
    EXPECT_EQ(Value("text"), "[A]\r\nx=1\r\n");
}
