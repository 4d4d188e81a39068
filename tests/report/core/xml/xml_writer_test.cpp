/*
 * Builds small element trees by hand, saves them with SavedText and compares the whole text, so
 * one changed blank, line end or escape fails a test. The depth test also loads its text back and
 * saves it again.
 */
#include "report/core/xml/xml_writer.h"

#include "tests/report/core/xml/xml_support.h"

#include <gtest/gtest.h>

namespace {

void Fill(TvezXMLDocument& document)
{
    TvezXMLItem* root = document.GetRoot();
    root->SetName("report");
    root->SetProp("Name", "R", TvezXMLCodePage::Utf8);
    TvezXMLItem* page = root->Add();
    page->SetName("page");
    TvezXMLItem* band = page->Add();
    band->SetName("band");
    // The angle brackets and the line break must come out as numeric character references, 60, 62,
    // 13 and 10, so the value cannot break the indented layout.
    band->SetProp("Text", "a<b>\r\n", TvezXMLCodePage::Utf8);
}

}

TEST(XmlWriter, IndentsTwoBlanksPerDepthWithCrLf)
{
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    Fill(document);
    EXPECT_EQ(SavedText(document), std::string(XmlHeader) + "\r\n"
              "<report Name=\"R\">\r\n"
              "  <page>\r\n"
              "    <band Text=\"a&#60;b&#62;&#13;&#10;\"/>\r\n"
              "  </page>\r\n"
              "</report>\r\n");
}

TEST(XmlWriter, WithoutIndentTheDocumentIsOneLine)
{
    TvezXMLDocument document;
    Fill(document);
    EXPECT_EQ(SavedText(document), std::string(XmlHeader)
              + "<report Name=\"R\"><page><band Text=\"a&#60;b&#62;&#13;&#10;\"/></page></report>");
}

TEST(XmlWriter, UnloadableElementsCarryTheMarkerAndLeadingBlanksStay)
{
    TvezXMLDocument document;
    document.GetRoot()->SetName("r");
    // The text follows the name directly, so its own leading blank is what parts r from x.
    document.GetRoot()->SetText(" x=\"1\"");
    document.GetRoot()->SetUnloadable(true);
    EXPECT_EQ(SavedText(document), std::string(XmlHeader) + "<r x=\"1\" ld=\"0\"/>");
}

TEST(XmlWriter, TreeDeeperThanTheCapIsRefused)
{
    TvezXMLDocument document;
    TvezXMLItem* item = document.GetRoot();
    item->SetName("e");
    // The root is depth 1, so counting from 1 leaves item exactly at the cap: a cap of 4 would add
    // three children.
    for (int i = 1; i < vezMaxXMLDepth; ++i) {
        item = item->Add();
        item->SetName("e");
    }
    std::string written = SavedText(document);
    TvezXMLDocument read;
    LoadText(read, written);
    EXPECT_EQ(SavedText(read), written);
    item->Add()->SetName("e");
    EXPECT_THROW(SavedText(document), TvezInvalidXMLException);
}
