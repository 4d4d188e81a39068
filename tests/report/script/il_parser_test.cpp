/*
 * Compiles short scripts with TvsILParser and compares the intermediate code, error message,
 * position and unit name that come out. Compile does this with a new script and parser each time
 * and takes units from a table, so cases do not influence each other; tests about what a parser or
 * script keeps between compiles build their own. The registered languages are shared by the whole
 * process, so a test that changes a standard one has to put it back. Positions are line:column,
 * counted from 1.
 */
#include "report/script/front/il_parser.h"
#include "report/script/front/language_registry.h"
#include "report/script/runtime/script.h"

#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies of what a compile leaves behind, so they outlive the local script and parser. After a
// success Message and Position are empty. Unit is empty when the error lies in the main text and
// not in a unit.
struct TResult {
    bool Ok { false };
    std::string Code;
    std::string Message;
    std::string Position;
    std::string Unit;
};

// Units come from a table, never from files.
using TUnits = std::map<std::string, std::string>;

// Runs one compile from scratch and returns all its results. The language is selected before the
// text is parsed, though a language line in the text can still override it. The document is saved
// whether or not the compile succeeded, so Code after a failure shows what the parser left there.
// The indented flag changes only the layout of Code.
TResult Compile(const std::string& language, const std::string& text, const TUnits& units = {}, bool indented = false)
{
    TvsScript script(nullptr);
    // A name missing from the table gives empty text, just like a unit that is there but empty.
    // The lambda keeps a reference to units, which holds even for the default argument, since that
    // temporary lives until the call of Compile is over.
    script.OnGetUnit = [&units](TvsScript&, const std::string& name, std::string& unitText) {
        auto at = units.find(name);
        unitText = at == units.end() ? std::string() : at->second;
    };
    // The parser works on script, so script is declared first and destroyed last.
    TvsILParser parser(script);
    parser.SelectLanguage(language);
    TResult r;
    r.Ok = parser.MakeILScript(text);
    TMemoryStream stream;
    parser.GetILDocument().SetAutoIndent(indented);
    parser.GetILDocument().SaveToStream(stream);
    r.Code = stream.Bytes();
    r.Message = script.GetErrorMsg();
    r.Position = script.GetErrorPos();
    r.Unit = script.GetErrorUnit();
    return r;
}

std::string DataFile(const std::string& name)
{
    return ReadFileBytes(std::string(VESK_SCRIPT_TEST_DATA) + "/" + name, 1 << 20);
}

const std::string kHeader = "<?xml version=\"1.0\"?>";

TEST(ILParser, AssignmentBecomesTheDocumentedIntermediateCode)
{
    TResult r = Compile("PascalScript", "begin a := b + 1 end.");
    ASSERT_TRUE(r.Ok) << r.Message;
    // Two sorts of position are mixed here. A grouping element has the place where it starts: b
    // stands in column 12, so its expr and dsgn have 1:12. A token has the column just after its
    // last character: b gives 1:13, the plus in column 14 gives 1:15 and the 1 in column 16 gives
    // 1:17. The pos1 of an expression is such an end as well.
    EXPECT_EQ(r.Code,
        kHeader + "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\"><node text=\"a\" pos=\"1:8\"/></dsgn>"
                  "<expr pos=\"1:12\" pos1=\"1:17\"><dsgn pos=\"1:12\"><node text=\"b\" pos=\"1:13\"/></dsgn><op text=\"+\" pos=\"1:15\"/>"
                  "<number text=\"1\" pos=\"1:17\"/></expr></assignstmt></compoundstmt><types/></program>");
    EXPECT_EQ(r.Message, "");
    EXPECT_EQ(r.Position, "");
}

TEST(ILParser, PascalEdgeCases)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Code; // expected code, when it compiles
    };
    const std::vector<TCase> cases = {
        { "BeginEnd", "begin end.", kHeader + "<program><compoundstmt pos=\"1:1\"/><types/></program>" },
        { "TrailingTextIgnored", "begin end. this is not read ((", kHeader + "<program><compoundstmt pos=\"1:1\"/><types/></program>" },
        { "VarSectionEndsAtBegin", "var a, b: Integer;\r\nbegin end.",
            kHeader + "<program><var pos=\"1:5\"><ident text=\"a\" pos=\"1:6\"/><ident text=\"b\" pos=\"1:9\"/>"
                      "<type text=\"Integer\" pos=\"1:18\"/></var><compoundstmt pos=\"2:1\"/><types/></program>" },
        { "TrailingCommaKeepsOneArgument", "begin f(a, ) end.",
            kHeader + "<program><compoundstmt pos=\"1:1\"><callstmt pos=\"1:7\"><dsgn pos=\"1:7\"><node text=\"f\" pos=\"1:8\"/>"
                      "<expr pos=\"1:9\" pos1=\"1:10\"><dsgn pos=\"1:9\"><node text=\"a\" pos=\"1:10\"/></dsgn></expr></dsgn></callstmt>"
                      "</compoundstmt><types/></program>" },
        { "EmptyStatements", "begin ; ; end.", kHeader + "<program><compoundstmt pos=\"1:1\"/><types/></program>" },
        { "ReportExpression", "begin x := <Data.\"A>B\"> end.",
            kHeader + "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\"><node text=\"x\" pos=\"1:8\"/></dsgn>"
                      "<expr pos=\"1:12\" pos1=\"1:24\"><dsgn pos=\"1:23\"><node text=\"Get\" pos=\"1:23\"/><expr pos=\"1:23\">"
                      "<string text=\"'Data.&#34;A&#62;B&#34;'\" pos=\"1:23\"/></expr></dsgn></expr></assignstmt></compoundstmt>"
                      "<types/></program>" },
        { "CyrillicStringAndPositions", "begin\r\n  s := 'Ёж'; t := 1\r\nend.",
            kHeader + "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"2:3\"><dsgn pos=\"2:3\"><node text=\"s\" pos=\"2:4\"/></dsgn>"
                      "<expr pos=\"2:8\" pos1=\"2:12\"><string text=\"'Ёж'\" pos=\"2:12\"/></expr></assignstmt>"
                      "<assignstmt pos=\"2:14\"><dsgn pos=\"2:14\"><node text=\"t\" pos=\"2:15\"/></dsgn>"
                      "<expr pos=\"2:19\" pos1=\"2:20\"><number text=\"1\" pos=\"2:20\"/></expr></assignstmt></compoundstmt><types/></program>" },
        { "LoneLineFeedsCountAsLineEnds", "begin\n\nx\nend.",
            kHeader + "<program><compoundstmt pos=\"1:1\"><callstmt pos=\"3:1\"><dsgn pos=\"3:1\"><node text=\"x\" pos=\"3:2\"/></dsgn>"
                      "</callstmt></compoundstmt><types/></program>" },
        { "LoneCarriageReturnsCountAsLineEnds", "begin\r\rx\rend.",
            kHeader + "<program><compoundstmt pos=\"1:1\"><callstmt pos=\"3:1\"><dsgn pos=\"3:1\"><node text=\"x\" pos=\"3:2\"/></dsgn>"
                      "</callstmt></compoundstmt><types/></program>" },
    };
    for (const TCase& c : cases) {
        TResult r = Compile("PascalScript", c.Text);
        EXPECT_TRUE(r.Ok) << c.Name << ": " << r.Message << " at " << r.Position;
        EXPECT_EQ(r.Code, c.Code) << c.Name;
    }
}

// One text and the error it must give. An empty Message means that the text must compile, and
// Position is then empty too.
struct TErrorCase {
    const char* Language;
    std::string Text;
    std::string Message;
    std::string Position;
};

TEST(ILParser, SyntaxErrorsGiveTheFirstErrorAndNoCode)
{
    // An error is placed at the start of the token that did not fit, after any blanks: in "begin a
    // := 1 b := 2 end." the missing semicolon is noticed at b, column 14. Where a Pascal, C++ or
    // JScript text runs out, the place is column 1 of the following line, so a text of one line
    // gives 2:1, but an empty text gives 1:1. In "a : = 1" the = is there, in column 11, but it
    // has to follow the colon directly.
    const std::vector<TErrorCase> cases = {
        { "PascalScript", "", "'BEGIN' expected", "1:1" },
        { "PascalScript", "begin a := 1 b := 2 end.", "';' expected", "1:14" },
        { "PascalScript", "begin a := end.", "Expression expected", "1:12" },
        { "PascalScript", "begin a : = 1 end.", "'=' expected", "1:11" },
        { "PascalScript", "begin if a b := 1 end.", "'THEN' expected", "1:12" },
        { "PascalScript", "begin for i = 1 to 2 do end.", "':' expected", "1:13" },
        { "PascalScript", "begin for i := 1 up 2 do end.", "'TO' or 'DOWNTO' expected", "1:18" },
        { "PascalScript", "begin while a x end.", "'DO' expected", "1:15" },
        { "PascalScript", "begin repeat a := 1 end.", "'UNTIL' expected", "1:21" },
        { "PascalScript", "begin try a := 1 end.", "'FINALLY' or 'EXCEPT' expected", "1:18" },
        { "PascalScript", "begin case a of 1: ; end end", "'.' expected", "2:1" },
        { "PascalScript", "begin f(a end.", "')' expected", "1:11" },
        { "PascalScript", "begin x := <a end.", "'>' expected", "2:1" },
        { "PascalScript", "var 1: Integer; begin end.", "Identifier expected", "1:5" },
        { "PascalScript", "procedure P begin end; begin end.", "';' expected", "1:13" },
        { "PascalScript", "begin\r\n  x := 'open\r\nend.", "Expression expected", "2:8" },
        { "C++Script", "", "'{' expected", "1:1" },
        { "C++Script", "{ x = 1 }", "';' expected", "1:9" },
        { "C++Script", "{ if x) y; }", "'(' expected", "1:6" },
        { "C++Script", "{ do x; y; }", "'WHILE' expected", "1:9" },
        { "C++Script", "{ try { } x; }", "'FINALLY' or 'EXCEPT' expected", "1:11" },
        { "C++Script", "# deffine X 1 { }", "'DEFINE' expected", "1:3" },
        { "C++Script", "{ switch (x) { case 1 x; } }", "':' expected", "1:23" },
        { "C++Script", "{ Begin = 1; }", "", "" },
        { "JScript", "++i;", "Statement expected", "1:1" },
        { "JScript", "x = 1;\r\n5;", "Statement expected", "2:1" },
        { "JScript", "x = ;", "Expression expected", "1:5" },
        { "JScript", "function (a) { }", "Expression expected", "1:10" },
        { "JScript", "if (x { }", "')' expected", "1:7" },
        { "JScript", "{ x = 1;", "'}' expected", "2:1" },
        { "JScript", "switch (x) case 1: y;", "'{' expected", "1:12" },
        { "BasicScript", "x = 1\r\nNext\r\n", "End of line expected", "2:1" },
        // Nothing matched and no error recorded: the parser says so itself.
        { "BasicScript", "Next\r\n", "Statement expected", "1:1" },
        { "BasicScript", "x = 1\r\nEnd If\r\n", "End of line expected", "2:1" },
        { "BasicScript", "Dim\r\n", "Identifier expected", "1:4" },
        { "BasicScript", "x = 1 y = 2\r\n", "End of line expected", "1:7" },
        { "BasicScript", "If x Then\r\n  y = 1\r\n", "'END' expected", "3:1" },
        { "BasicScript", "If x\r\n", "'THEN' expected", "1:5" },
        { "BasicScript", "For i = 1 Till 2\r\nNext\r\n", "'TO' expected", "1:11" },
        { "BasicScript", "While x\r\nLoop\r\n", "'WEND' expected", "2:1" },
        { "BasicScript", "Select x\r\n", "'CASE' expected", "1:8" },
        { "BasicScript", "Sub P\r\nEnd Function\r\n", "'SUB' expected", "2:5" },
        { "BasicScript", "Try\r\n  x = 1\r\nFinally\r\nEnd\r\n", "'TRY' expected", "4:4" },
    };
    for (const TErrorCase& c : cases) {
        TResult r = Compile(c.Language, c.Text);
        bool expectOk = c.Message.empty();
        EXPECT_EQ(r.Ok, expectOk) << c.Language << ": " << c.Text;
        EXPECT_EQ(r.Message, c.Message) << c.Language << ": " << c.Text;
        EXPECT_EQ(r.Position, c.Position) << c.Language << ": " << c.Text;
        if (!expectOk) {
            // A failed compile must leave no partial tree: the root has neither name nor children,
            // which is written as </>.
            EXPECT_EQ(r.Code, kHeader + "</>") << c.Language << ": " << c.Text;
        }
    }
}

TEST(ILParser, EachLanguageCompilesItsSampleToTheReviewedCode)
{
    struct TSample {
        const char* Language;
        const char* Name;
        const char* Unit;
        std::string UnitText;
    };
    // Each sample gets a table of one unit. If a sample named its unit differently from Unit here,
    // the lookup would miss and the unit would come in empty, so the two must be changed together.
    const std::vector<TSample> samples = {
        { "PascalScript", "pascal", "Tools.pas", "procedure Tool; begin end;\r\nbegin end." },
        { "C++Script", "cpp", "Tools.cpp", "int t = 1; { }" },
        { "BasicScript", "basic", "Tools.vb", "t = 1\r\n" },
        { "JScript", "jscript", "Tools.js", "var t = 1;" },
    };
    for (const TSample& s : samples) {
        TResult r = Compile(s.Language, DataFile(std::string(s.Name) + "_program.txt"), { { s.Unit, s.UnitText } }, true);
        EXPECT_TRUE(r.Ok) << s.Language << ": " << r.Message << " at " << r.Position;
        // The stored XML is compared byte for byte with the indented form, so a change in the
        // writer's layout shows up here just as a change in a grammar does.
        EXPECT_EQ(r.Code, DataFile(std::string(s.Name) + "_program.xml")) << s.Language;
    }
}

// Parsers share the compiled grammars: scripts compiled on several threads
// at once, in every language and switching between them, come out as on one.
TEST(ILParser, ScriptsCompileOnSeveralThreadsAtOnce)
{
    const std::vector<std::pair<std::string, std::string>> samples = {
        { "PascalScript", "pascal" }, { "C++Script", "cpp" }, { "BasicScript", "basic" }, { "JScript", "jscript" }
    };
    std::vector<std::string> texts, expected;
    for (const auto& [language, name] : samples) {
        texts.push_back(DataFile(name + "_program.txt"));
        // These compiles run alone, before any thread starts, and give the reference. No unit
        // table is passed, here or in the threads, so any unit a sample names is empty in both.
        TResult r = Compile(language, texts.back());
        ASSERT_TRUE(r.Ok) << language << ": " << r.Message;
        expected.push_back(r.Code);
    }
    constexpr int kThreads = 4;
    // Each thread adds only to its own inner vector, and the outer one has its full size before
    // the first thread starts, so no lock is needed.
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        // Everything else is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < samples.size(); ++k) {
                    // Thread t begins with sample t, so different languages are compiled side by
                    // side: thread 3 takes 3, 0, 1, 2 while thread 0 takes 0, 1, 2, 3.
                    size_t i = (k + static_cast<size_t>(t)) % samples.size();
                    TResult r = Compile(samples[i].first, texts[i]);
                    if (!r.Ok || r.Code != expected[i])
                        failures[static_cast<size_t>(t)].push_back(samples[i].first + ": " + r.Message);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read only after all joins. The call of front() is evaluated only if the expectation fails,
    // when the vector has an entry; on an empty vector it would be undefined.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[static_cast<size_t>(t)].empty()) << "thread " << t << ": " << failures[static_cast<size_t>(t)].front();
}

TEST(ILParser, UnitsAreIncludedOnceInReverseOrder)
{
    const TUnits units = {
        { "a", "begin x := 1 end." },
        { "b", "uses 'a';\r\nbegin y := 2 end." },
        { "empty", "" },
    };
    // The place of 'empty' before 'b' in the result shows the reverse order. 'a' comes in through
    // 'b', so the main program has no entry of its own for it.
    TResult r = Compile("PascalScript", "uses 'b', 'a', 'b', 'empty';\r\nbegin end.", units);
    ASSERT_TRUE(r.Ok) << r.Message;
    // A unit is a whole program inside its uses element, with its own types, and its positions
    // count from the start of its own text, not of the text that names it.
    const std::string unitA = "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\"><node text=\"x\" pos=\"1:8\"/>"
                              "</dsgn><expr pos=\"1:12\" pos1=\"1:13\"><number text=\"1\" pos=\"1:13\"/></expr></assignstmt>"
                              "</compoundstmt><types/></program>";
    const std::string unitB = "<program><uses unit=\"a\">" + unitA
        + "</uses><compoundstmt pos=\"2:1\"><assignstmt pos=\"2:7\"><dsgn pos=\"2:7\"><node text=\"y\" pos=\"2:8\"/></dsgn>"
          "<expr pos=\"2:12\" pos1=\"2:13\"><number text=\"2\" pos=\"2:13\"/></expr></assignstmt></compoundstmt><types/></program>";
    // Taken from the last name: 'empty' (no code), 'b' (which includes 'a'),
    // then 'a' and 'b' again, already included.
    EXPECT_EQ(r.Code, kHeader + "<program><uses unit=\"empty\"/><uses unit=\"b\">" + unitB + "</uses><compoundstmt pos=\"2:1\"/><types/></program>");
}

// Found by fuzz_script_il: a parser compiling a second text left out the
// units the first had included, and its list of units grew without end.
TEST(ILParser, EachCompileIncludesItsUnitsAnew)
{
    TvsScript script(nullptr);
    script.OnGetUnit = [](TvsScript&, const std::string&, std::string& text) { text = "begin end."; };
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(parser.MakeILScript("uses 'u';\r\nbegin end.")) << script.GetErrorMsg();
        // Find gives an index, so 0 is a hit: uses is the first child of the program on both
        // passes. The count must be 1 again on the second pass, not 2.
        EXPECT_EQ(parser.GetILDocument().Root()->Find("uses"), 0) << pass;
        EXPECT_EQ(parser.GetUnits().Count(), 1) << pass;
    }
}

TEST(ILParser, AUnitThatFailsNamesItselfAndItsPosition)
{
    const TUnits units = {
        { "good", "begin end." },
        { "bad", "uses 'good';\r\nbegin\r\n  x := \r\nend." },
    };
    TResult r = Compile("PascalScript", "uses 'bad';\r\nbegin end.", units);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Expression expected");
    EXPECT_EQ(r.Position, "4:1");
    EXPECT_EQ(r.Unit, "bad");
    EXPECT_EQ(r.Code, kHeader + "</>");

    // An error in the main text after a failed compile names no unit.
    TvsScript script(nullptr);
    script.OnGetUnit = [&units](TvsScript&, const std::string& name, std::string& text) { text = units.at(name); };
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    EXPECT_FALSE(parser.MakeILScript("uses 'bad'; begin end."));
    EXPECT_EQ(script.GetErrorUnit(), "bad");
    // Script and parser are the same as in the failed compile above, so the unit name stored there
    // has to be cleared when a new compile begins.
    EXPECT_FALSE(parser.MakeILScript("begin x := end."));
    EXPECT_EQ(script.GetErrorUnit(), "");
}

TEST(ILParser, FailingUnitsThatNameEachOtherAreReadOnceEach)
{
    // Every unit is the same failing text naming all twenty units: once one
    // fails, the rest are not parsed, so each is read at most once instead
    // of along every order of the names.
    std::string names;
    // Gives 'u0', 'u1' and so on up to 'u19', with no comma before the first.
    for (int i = 0; i < 20; ++i)
        names += std::string(i ? ", " : "") + "'u" + std::to_string(i) + "'";
    const std::string text = "uses " + names + ";\r\nbegin x := end.";
    TvsScript script(nullptr);
    int reads = 0;
    script.OnGetUnit = [&](TvsScript&, const std::string&, std::string& unitText) {
        ++reads;
        unitText = text;
    };
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    // The uses clause stands before the faulty assignment, so a unit goes on to open others before
    // its own error is met.
    EXPECT_FALSE(parser.MakeILScript(text));
    EXPECT_EQ(script.GetErrorMsg(), "Expression expected");
    EXPECT_LE(reads, 20);
}

TEST(ILParser, AUnitErrorIsNotWithdrawnByALaterLoop)
{
    // The case statement's loop withdraws errors of its last repetition; a
    // unit that failed stays failed.
    const TUnits units = { { "bad", "begin x := end." } };
    // The uses clause is handled first, so the unit's error is already recorded when the case loop
    // runs. Its repetitions end when no third selector is found, and withdrawing that last miss
    // must not take the earlier error along.
    TResult r = Compile("PascalScript", "uses 'bad';\r\nbegin case i of 1: ; 2: ; end end.", units);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Expression expected");
    EXPECT_EQ(r.Unit, "bad");
}

TEST(ILParser, AUnitFileMustBeAReadableRegularFile)
{
    TvsScript script(nullptr);
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    std::string folder = ::testing::TempDir();
    // OnGetUnit is not set here, so unit names are taken as file paths. A folder exists but is no
    // regular file, and it must be refused with a message instead of being read. The error is
    // placed at 1:1, not at the name in column 6.
    EXPECT_FALSE(parser.MakeILScript("uses '" + folder + "';\r\nbegin end."));
    EXPECT_EQ(script.GetErrorMsg(), "Unit '" + folder + "' cannot be read: no such file");
    EXPECT_EQ(script.GetErrorPos(), "1:1");

    std::string unit = folder + "il_parser_test_unit.pas";
    WriteFileAtomic(unit, "begin z := 3 end.");
    // This has to be an EXPECT: an ASSERT would leave the test on failure and skip the removal of
    // the file.
    EXPECT_TRUE(parser.MakeILScript("uses '" + unit + "';\r\nbegin end.")) << script.GetErrorMsg();
    RemoveFile(unit);
}

TEST(ILParser, LanguageLineSwitchesTheLanguage)
{
    // The language line wins over the language selected before. The empty remainder further down
    // shows this too: empty text is an error in PascalScript, so success there means that JScript
    // was chosen in spite of the capital letter and the extra blanks.
    TResult r = Compile("PascalScript", "#language JScript\r\nx = 1;");
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(r.Code, kHeader + "<program><compoundstmt pos=\"2:1\"><assignstmt pos=\"2:1\"><dsgn pos=\"2:1\"><node text=\"x\" pos=\"2:2\"/></dsgn>"
                                "<expr pos=\"2:5\" pos1=\"2:6\"><number text=\"1\" pos=\"2:6\"/></expr></assignstmt></compoundstmt><types/></program>");
    // With a blank before "#" it is no language line.
    EXPECT_FALSE(Compile("PascalScript", " #language JScript\r\nx = 1;").Ok);
    // A language line without a line end leaves nothing to compile.
    EXPECT_TRUE(Compile("PascalScript", "#Language  JScript  ").Ok);
    // An unknown language is no syntax error of the script: it throws, and there is no result to
    // look at.
    EXPECT_THROW(Compile("PascalScript", "#language Cobol\r\nx"), Exception);
}

TEST(ILParser, DeepNestingIsASyntaxErrorNotACrash)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "PascalScript", "begin x := " + std::string(100000, '(') + "1 end." },
        { "PascalScript", std::string("begin ") + [] { std::string s; for (int i = 0; i < 20000; ++i) s += "begin "; return s; }() },
        { "C++Script", "{ x = " + std::string(100000, '[') + " }" },
        { "JScript", std::string(100000, '{') },
        { "BasicScript", [] { std::string s; for (int i = 0; i < 20000; ++i) s += "If x Then\r\n"; return s; }() },
    };
    for (const auto& [language, text] : cases) {
        TResult r = Compile(language, text);
        EXPECT_FALSE(r.Ok) << language;
        // None of these texts is ever closed, so without a depth limit the error would be a
        // missing token at the end, if the stack lasted that long. The message proves that the
        // limit was what stopped the parser.
        EXPECT_EQ(r.Message, "Nesting too deep") << language;
        EXPECT_FALSE(r.Position.empty()) << language;
    }
    // Moderate nesting compiles.
    TResult r = Compile("PascalScript", "begin x := " + std::string(40, '(') + "1" + std::string(40, ')') + " end.");
    EXPECT_TRUE(r.Ok) << r.Message;
}

// Indexes left open, each holding another: every failed alternative was
// walked again from the same place; ten of these took half a minute and
// twelve, the case below, many minutes.
TEST(ILParser, AnExponentialWalkEndsInAnError)
{
    // Each turn opens six brackets and closes two, so twelve turns leave 48 open. That is not deep
    // enough for the nesting limit, as the message below shows; what grows is the number of ways
    // to walk the text.
    std::string open;
    for (int i = 0; i < 12; ++i)
        open += "rv[rv[5][q[1,0][q[ ";
    TResult r = Compile("C++Script", "{ " + open);
    // The walk stops; the error is the first one it met.
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Expression expected");
    EXPECT_FALSE(r.Position.empty());
    // The same indexes closed compile.
    std::string closed = "var rv, q;\r\n{ rv[0] = ";
    // Each term closes all the brackets it opens and ends with a plus, so the 1 added after the
    // loop completes the sum. Ordinary indexes of this kind must not run into the stop that ends
    // the open ones.
    for (int i = 0; i < 12; ++i)
        closed += "rv[rv[5][q[1,0]]] + ";
    TResult ok = Compile("C++Script", closed + "1; }");
    EXPECT_TRUE(ok.Ok) << ok.Message;
    // Texts a fuzzer found walking for minutes: the first byte picks the
    // language, as the fuzzer read them.
    static const char* const kLanguages[] = { "PascalScript", "C++Script", "BasicScript", "JScript" };
    for (const char* name : { "open-indexes-125f39e3", "open-indexes-1509aef0", "open-indexes-d16d5d6e" }) {
        const std::string bytes = DataFile(std::string("open_indexes/") + name);
        // An empty file would have no first byte to pick a language, and substr(1) would throw on
        // it.
        ASSERT_FALSE(bytes.empty()) << name;
        // The cast matters where char is signed: a byte of 0xC1 would be -63, and -63 % 4 is -3,
        // which is no valid index. As unsigned it is 193 and gives 1. The order of kLanguages
        // belongs to the stored data, so it must not be changed.
        TResult found = Compile(kLanguages[static_cast<unsigned char>(bytes[0]) % 4], bytes.substr(1));
        EXPECT_FALSE(found.Ok) << name;
        EXPECT_FALSE(found.Message.empty()) << name;
    }
}

TEST(ILParser, ExtendedCharsetTakesNationalIdentifiers)
{
    TvsScript script(nullptr);
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    EXPECT_FALSE(parser.MakeILScript("begin Отчёт.Имя := 1 end."));
    // The language is selected again after the setting changes, so the test shows only that the
    // wider character set holds from the next selection on.
    script.SetExtendedCharset(true);
    parser.SelectLanguage("PascalScript");
    EXPECT_TRUE(parser.MakeILScript("begin Отчёт.Имя := 1 end.")) << script.GetErrorMsg();
}

TEST(ILParser, DeclarationsRequiredFollowsTheGrammar)
{
    TvsScript script(nullptr);
    TvsILParser parser(script);
    for (const auto& [language, required] : std::vector<std::pair<std::string, bool>> {
             { "PascalScript", true }, { "C++Script", true }, { "BasicScript", false }, { "JScript", false } }) {
        // One parser goes through all four, so the step from C++Script to BasicScript also checks
        // that the flag is taken back and not just set.
        parser.SelectLanguage(language);
        EXPECT_EQ(parser.GetDeclareVars(), required) << language;
    }
    EXPECT_THROW(parser.SelectLanguage("Cobol"), Exception);
}

} // namespace

namespace {

TEST(ILParser, ReportPascalTakesBracketedExpressionsAndUndeclaredVariables)
{
    // vsModifyPascalForReports replaces the definition of PascalScript for the whole process, so
    // the standard one has to be fetched before the call.
    std::string standard = vsGetLanguage("PascalScript");
    vsModifyPascalForReports();
    TvsScript script(nullptr);
    TvsILParser parser(script);
    parser.SelectLanguage("PascalScript");
    EXPECT_FALSE(parser.GetDeclareVars());
    bool ok = parser.MakeILScript("begin x := [Data.\"Name\"]; y := a in `1, 2` end.");
    // The standard grammar is put back before the assertion, because a failing ASSERT returns at
    // once and later tests in this process would get the report grammar.
    vsRegisterLanguage("PascalScript", standard);
    ASSERT_TRUE(ok) << script.GetErrorMsg() << " at " << script.GetErrorPos();
    TMemoryStream stream;
    parser.GetILDocument().SaveToStream(stream);
    std::string code = stream.Bytes();
    // The closing bracket is in column 24, and the parts of the generated Get call are placed
    // there, just after the expression's text. The word in fills columns 34 and 35, so as a token
    // it has 1:36.
    EXPECT_NE(code.find("<node text=\"Get\" pos=\"1:24\"/><expr pos=\"1:24\"><string text=\"'Data.&#34;Name&#34;'\""), std::string::npos) << code;
    EXPECT_NE(code.find("<op text=\"in\" pos=\"1:36\"/><set pos=\"1:38\">"), std::string::npos) << code;
    // The name is selected again so that the parser picks up the restored definition, in which
    // variables must be declared.
    parser.SelectLanguage("PascalScript");
    EXPECT_TRUE(parser.GetDeclareVars());
}

} // namespace

namespace {

TEST(ILParser, GrammarFaultsAreReportedWhenReached)
{
    // The switch tries its alternatives in order. The text a matches the keyword, so the unknown
    // element after it is never reached and the compile succeeds; b fails the keyword, reaches
    // that element and makes the parser throw. Registering the definition does not report the
    // fault.
    vsRegisterLanguage("@Broken", "<?xml version=\"1.0\"?><language text=\"@Broken\"><parser><errors/></parser>"
                                  "<program><switch><keyword text=\"a\"/><missing/></switch></program></language>");
    // The keyword refers to err99, but the errors element is empty, so no message can be found for
    // it.
    vsRegisterLanguage("@NoError", "<?xml version=\"1.0\"?><language text=\"@NoError\"><parser><errors/></parser>"
                                   "<program><keyword text=\"a\" err=\"err99\"/></program></language>");
    EXPECT_TRUE(Compile("@Broken", "a").Ok);
    try {
        Compile("@Broken", "b");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid language definition");
    }
    // An error the grammar does not define leaves no message of its own.
    TResult r = Compile("@NoError", "  b");
    EXPECT_FALSE(r.Ok);
    // This is the parser's own message for a failure with nothing recorded, the same as for a lone
    // Next in BasicScript. The two blanks are skipped, so the place is column 3.
    EXPECT_EQ(r.Message, "Statement expected");
    EXPECT_EQ(r.Position, "1:3");
}

} // namespace
