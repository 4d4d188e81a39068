/*
 * Passes XML produced by the script engine to the external xmllint program: the language grammars,
 * and the intermediate code that the parser makes from sample programs. Both go through a
 * temporary file, and xmllint's exit status decides the result. The tests therefore need a shell
 * and xmllint on the path.
 */
#include "report/script/front/il_parser.h"
#include "report/script/front/language_registry.h"
#include "report/script/runtime/script.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// xmllint (libxml2-utils) accepts the file as well-formed XML.
bool WellFormed(const std::string& name, const std::string& bytes)
{
    std::string path = ::testing::TempDir() + "xmllint_" + name + ".xml";
    WriteFileAtomic(path, bytes);
    // The status is 0 when the file parses. A shell that cannot find xmllint returns non-zero too,
    // so a missing tool shows up as a failed test. The quotes keep a path with spaces in one
    // piece.
    int rc = std::system(("xmllint --noout '" + path + "'").c_str());
    RemoveFile(path);
    return rc == 0;
}

TEST(XmlLint, AcceptsEveryGrammar)
{
    // "C++Script" is the one name starting with C; it becomes "cpp" to keep plus signs out of the
    // file name.
    for (const char* language : { "PascalScript", "C++Script", "BasicScript", "JScript" })
        EXPECT_TRUE(WellFormed(std::string("grammar_") + (language[0] == 'C' ? "cpp" : language), vsGetLanguage(language))) << language;
}

TEST(XmlLint, AcceptsTheIntermediateCodeOfEverySample)
{
    struct TSample {
        const char* Language;
        const char* Name;
        const char* Unit;
    };
    const TSample samples[] = {
        { "PascalScript", "pascal", "Tools.pas" },
        { "C++Script", "cpp", "Tools.cpp" },
        { "BasicScript", "basic", "Tools.vb" },
        { "JScript", "jscript", "Tools.js" },
    };
    for (const TSample& s : samples) {
        std::string text = ReadFileBytes(std::string(VESK_SCRIPT_TEST_DATA) + "/" + s.Name + "_program.txt", 1 << 20);
        TvsScript script(nullptr);
        // The unit is the sample itself: its code holds the Cyrillic
        // strings twice, once inside "uses".
        script.OnGetUnit = [&text](TvsScript&, const std::string&, std::string& unitText) { unitText = text; };
        TvsILParser parser(script);
        parser.SelectLanguage(s.Language);
        ASSERT_TRUE(parser.MakeILScript(text)) << s.Language << ": " << script.GetErrorMsg();
        TMemoryStream stream;
        parser.GetILDocument().SaveToStream(stream);
        // Makes sure that the Cyrillic text reached the output, as otherwise the check below would
        // say nothing about its encoding.
        ASSERT_NE(stream.Bytes().find("Отчёт"), std::string::npos);
        EXPECT_TRUE(WellFormed(std::string("code_") + s.Name, stream.Bytes())) << s.Language;
    }
}

} // namespace
