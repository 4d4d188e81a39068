/*
 * Saves documents and has two outside parsers, xmllint and Python's ElementTree, judge the result,
 * so a mistake shared by this layer's own writer and reader cannot hide. Each of four values is
 * written with and without indentation, then checked for well-formedness and for its attributes
 * reading back. The shell's exit status carries each verdict.
 */
#include "report/core/xml/xml_document.h"

#include "platform/core/file_io.h"
#include "tests/report/core/xml/xml_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// What the documents hold: ASCII and UTF-8 attributes, every character the
// escaping handles, unloadable pages, with and without indentation.
void FillWith(TvezXMLDocument& document, const std::string& value)
{
    TvezXMLItem* root = document.GetRoot();
    root->SetName("preparedreport");
    root->SetProp("Name", value, TvezXMLCodePage::Utf8);
    for (int p = 0; p < 3; ++p) {
        TvezXMLItem* page = root->Add();
        page->SetName("page" + std::to_string(p));
        // Page0 stays an ordinary element while page1 and page2 are unloadable, so one file holds
        // both kinds.
        page->SetUnloadable(p > 0);
        TvezXMLItem* memo = page->Add();
        memo->SetName("TvezMemoView");
        memo->SetProp("Text", value, TvezXMLCodePage::Utf8);
        memo->SetProp("u", "1", TvezXMLCodePage::Utf8);
        memo->Add()->SetName("Font");
    }
}

// Gives 0 only when the command ran and succeeded; a tool that is not installed therefore fails
// the test just as a bad document does. Its output is discarded.
int RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}

TEST(XmlInterop, WrittenDocumentsAreWellFormedForOtherParsers)
{
    TTempFolder folder("veskcfg-xmllint");
    const std::string values[] = {
        "plain ASCII",
        "quote \" amp & lt < gt > &quot; &#65; CR\r LF\n tab\t",
        "Кириллица: Отчёт о событиях №1, ёЁ",
        "UTF-8 é € \xF0\x9F\x98\x80",
    };
    int n = 0;
    for (const std::string& value : values) {
        for (bool indent : { false, true }) {
            TvezXMLDocument document;
            document.SetSwapFolder(folder.Path());
            document.SetIndentOutput(indent);
            FillWith(document, value);
            // The last page is unloaded before the save, so its memo reaches the file only if
            // saving brings unloaded content along. The Python check of r[2][0] depends on that.
            document.UnloadItem(document.GetRoot()->GetItems(2));
            const std::string path = folder.File("doc" + std::to_string(n++) + ".xml");
            document.SaveToFile(path);
            EXPECT_EQ(RunShell("xmllint --noout '" + path + "'"), 0) << value << " indent " << indent;
            // Other parsers turn a literal tab in an attribute into a blank;
            // the expected value says so (this layer's reader keeps the tab).
            std::string expected = value;
            std::replace(expected.begin(), expected.end(), '\t', ' ');
            const std::string expectedPath = path + ".expected";
            // The expected text travels in a file because its quotes and line breaks would not
            // survive the shell's command line. Python opens it with newline='' so that CR and LF
            // are compared untranslated.
            WriteFileAtomic(expectedPath, expected);
            EXPECT_EQ(RunShell("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E\n"
                          "r = E.parse(sys.argv[1]).getroot()\n"
                          "want = open(sys.argv[2], encoding='utf-8', newline='').read()\n"
                          "ok = r.get('Name') == want and len(r) == 3 and r[2][0].get('Text') == want\n"
                          "sys.exit(0 if ok else 1)\" '" + path + "' '" + expectedPath + "'"),
                      0) << value << " indent " << indent;
        }
    }
}
