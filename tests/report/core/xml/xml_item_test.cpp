/*
 * Exercises a single element and small trees of them: the attribute text and its escaping, the
 * unload marker, moving and freeing children, refused calls and shared names. Most tests compare
 * the raw text from GetText with what GetProp returns, because the item keeps attributes escaped
 * and decodes them on reading. Tests of whole trees go through SavedText and LoadText, so that a
 * change anywhere in the document shows in its bytes.
 */
#include "report/core/xml/xml_item.h"

#include "tests/report/core/xml/xml_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(XmlItem, SetPropAppendsReplacesInPlaceAndDeletes)
{
    TvezXMLItem item;
    item.SetProp("Left", "10", TvezXMLCodePage::Utf8);
    EXPECT_EQ(item.GetText(), "Left=\"10\"");
    item.SetProp("Name", "a\"b", TvezXMLCodePage::Utf8);
    EXPECT_EQ(item.GetText(), "Left=\"10\" Name=\"a&#34;b\"");
    // Names match without regard to case, and a replacement keeps its place but takes the new
    // spelling: Left="10" becomes left="20", still ahead of Name.
    item.SetProp("left", "20", TvezXMLCodePage::Utf8);
    EXPECT_EQ(item.GetText(), "left=\"20\" Name=\"a&#34;b\"");
    EXPECT_EQ(item.GetProp("NAME", TvezXMLCodePage::Utf8), "a\"b");
    EXPECT_TRUE(item.PropExists("Left"));
    // A missing attribute reads as an empty text, so only PropExists can tell it from one that is
    // present and empty.
    EXPECT_EQ(item.GetProp("Top", TvezXMLCodePage::Utf8), "");
    EXPECT_FALSE(item.PropExists("Top"));
    // The separating blank has to go with the attribute, whether the deleted one stood first, as
    // here, or last, as x does below.
    item.DeleteProp("Left");
    EXPECT_EQ(item.GetText(), "Name=\"a&#34;b\"");
    item.SetProp("x", "1", TvezXMLCodePage::Utf8);
    item.DeleteProp("x");
    EXPECT_EQ(item.GetText(), "Name=\"a&#34;b\"");
}

TEST(XmlItem, AttributesAreFoundByTheirWholeName)
{
    TvezXMLItem item;
    // The name ld also occurs as the tail of Hold and of xld, so a plain substring search would
    // read or overwrite the wrong attribute.
    item.SetText("Hold=\"0\" ld=\"1\" xld=\"2\"");
    EXPECT_EQ(item.GetProp("ld", TvezXMLCodePage::Utf8), "1");
    EXPECT_EQ(item.GetProp("old", TvezXMLCodePage::Utf8), "");
    item.SetProp("ld", "3", TvezXMLCodePage::Utf8);
    EXPECT_EQ(item.GetText(), "Hold=\"0\" ld=\"3\" xld=\"2\"");
}

TEST(XmlItem, CodePagesOfAttributes)
{
    TvezXMLItem item;
    // Cyrillic letters become one byte each in this code page. It has no é, which is written as
    // the reference &#233; and decoded again by GetProp.
    item.SetProp("Name", "Отчёт é", TvezXMLCodePage::Cp1251);
    EXPECT_EQ(item.GetText(), "Name=\"\xCE\xF2\xF7\xB8\xF2 &#233;\"");
    EXPECT_EQ(item.GetProp("Name", TvezXMLCodePage::Cp1251), "Отчёт é");
    // The code page belongs to the call and not to the item: one text now holds a Cp1251 attribute
    // and a UTF-8 one, and each must be read with the page it was written in.
    item.SetProp("Text", "Отчёт é", TvezXMLCodePage::Utf8);
    EXPECT_EQ(item.GetProp("Text", TvezXMLCodePage::Utf8), "Отчёт é");
    EXPECT_NE(item.GetText().find("Text=\"Отчёт é\""), std::string::npos);
}

TEST(XmlItem, UnloadMarkerIsRemovedOnlyAsAWholeAttribute)
{
    // Found is the expected return value and Kept the text left behind. A marker goes together
    // with the blank that set it apart, except where that would join the rest into a marker:
    // taking the blank from x="1" ld ld="0"="0" would leave ld="0", so the blank stays.
    const struct {
        std::string Text;
        bool Found;
        std::string Kept;
    } cases[] = {
        { "a=\"1\" ld=\"0\"", true, "a=\"1\"" },
        { "ld=\"0\" a=\"1\"", true, "a=\"1\"" },
        { "a=\"1\" LD=\"0\" b=\"2\"", true, "a=\"1\" b=\"2\"" },
        { "Hold=\"0\"", false, "Hold=\"0\"" },
        { "a=\"1\" ld=\"1\"", false, "a=\"1\" ld=\"1\"" },
        { "ld=\"0\"ld=\"0\"", true, "" },
        { "ld=\"0\" ld=\"0\" x=\"ld=\"", true, "x=\"ld=\"" },
        // Found by fuzzing: the blanks left around a removed marker.
        { "n=\"1  ld=\"0\"", true, "n=\"1" },
        { "ld=\"0\"  x=\"1\"", true, "x=\"1\"" },
        // Found by fuzzing: removing the marker must not make a new one.
        { "x=\"1\" ld ld=\"0\"=\"0\"", true, "x=\"1\" ld =\"0\"" },
    };
    for (const auto& c : cases) {
        // The call edits its argument in place, hence a copy of the row's text.
        std::string text = c.Text;
        EXPECT_EQ(vezRemoveUnloadMarker(text), c.Found) << c.Text;
        EXPECT_EQ(text, c.Kept) << c.Text;
        // What is kept reads back the same the next time.
        EXPECT_FALSE(vezRemoveUnloadMarker(text)) << c.Text;
        EXPECT_EQ(text, c.Kept) << c.Text;
    }
}

TEST(XmlItem, ChildrenMoveBetweenParentsAndLeaveWhenFreed)
{
    TvezXMLItem a, b;
    TvezXMLItem* x = a.Add();
    x->SetName("x");
    // FindItem adds a child when none has the name, which is why the count becomes 2; Find only
    // looks and gives an index. Both ignore case.
    TvezXMLItem* y = a.FindItem("Y");
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.FindItem("y"), y);
    EXPECT_EQ(a.Find("X"), 0);
    // Adding an item that already has a parent moves it: x leaves a, whose count falls to 1, and
    // now belongs to b.
    b.AddItem(x);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(x->GetParent(), &b);
    TvezXMLItem* z = new TvezXMLItem;
    a.InsertItem(0, z);
    EXPECT_EQ(a.IndexOf(z), 0);
    EXPECT_EQ(a.IndexOf(y), 1);
    EXPECT_EQ(z->Root(), &a);
    // Deleting a child takes it out of its parent's list, so a holds only z and index 1 is out of
    // range.
    delete y;
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_THROW(a.GetItems(1), EListError);
}

TEST(XmlItem, CallsThatWouldBreakTheTreeOrItsFileAreRefusedAndChangeNothing)
{
    TvezXMLDocument document;
    TvezXMLItem* root = document.GetRoot();
    root->SetName("report");
    TvezXMLItem* page = root->Add();
    page->SetName("page");
    page->SetProp("Name", "Page1", TvezXMLCodePage::Utf8);
    TvezXMLItem* memo = page->Add();
    memo->SetName("TvezMemoView");
    memo->SetProp("Memo.UTF8W", "a \"b\" <c>", TvezXMLCodePage::Utf8);
    TvezXMLItem* other = root->Add();
    other->SetName("dictionary");
    const std::string before = SavedText(document);

    // Each call would either make an element its own ancestor or write a tag that reads back
    // differently: a blank ends a name, < and > delimit tags, and a slash at the end of a name
    // marks an empty element. The calls share one document, which works only because a refused
    // call leaves nothing behind.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        { "AddItem(nil)", [&] { page->AddItem(nullptr); } },
        { "InsertItem(nil)", [&] { page->InsertItem(0, nullptr); } },
        { "AddItem(itself)", [&] { page->AddItem(page); } },
        { "InsertItem(itself)", [&] { memo->InsertItem(0, memo); } },
        { "AddItem(parent)", [&] { memo->AddItem(page); } },
        { "AddItem(root)", [&] { memo->AddItem(root); } },
        { "InsertItem(root)", [&] { other->InsertItem(0, root); } },
        { "SetName with a blank", [&] { memo->SetName("Memo 1"); } },
        { "SetName with <", [&] { memo->SetName("a<b"); } },
        { "SetName with >", [&] { memo->SetName("a>b"); } },
        { "SetName ending in /", [&] { memo->SetName("memo/"); } },
        { "SetName beginning with /", [&] { page->SetName("/page"); } },
        { "SetName beginning a comment", [&] { page->SetName("!--x"); } },
        { "SetProp with an empty name", [&] { page->SetProp("", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with a blank", [&] { page->SetProp("Left Top", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with a tab", [&] { page->SetProp("Left\tTop", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with a quote", [&] { page->SetProp("a\"b", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with an apostrophe", [&] { page->SetProp("a'b", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with <", [&] { page->SetProp("a<b", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with >", [&] { page->SetProp("a>b", "1", TvezXMLCodePage::Utf8); } },
        { "SetProp with =", [&] { page->SetProp("Name=\"x", "1", TvezXMLCodePage::Utf8); } },
    };
    // The saved bytes cover names, attributes and order; the parent pointers and counts are
    // checked as well because the bytes do not show a wrong parent link.
    for (const auto& [name, call] : refused) {
        EXPECT_THROW(call(), EInvalidOperation) << name;
        EXPECT_EQ(SavedText(document), before) << name;
        EXPECT_EQ(memo->Root(), root) << name;
        EXPECT_EQ(memo->GetParent(), page) << name;
        EXPECT_EQ(page->GetParent(), root) << name;
        EXPECT_EQ(root->GetParent(), nullptr) << name;
        EXPECT_EQ(root->GetCount(), 2) << name;
        EXPECT_EQ(page->GetCount(), 1) << name;
    }
    // What stays allowed reads back as it was written.
    page->SetProp("Font.Name", "Arial", TvezXMLCodePage::Utf8);
    // A slash inside a name, an equals sign and quotes are allowed, since the reader ends a name
    // at a blank, at the end of the tag or at slashes standing last.
    memo->SetName("a/b=c\"d'");
    TvezXMLDocument back;
    LoadText(back, SavedText(document));
    EXPECT_EQ(back.GetRoot()->GetItems(0)->GetProp("Font.Name", TvezXMLCodePage::Utf8), "Arial");
    EXPECT_EQ(back.GetRoot()->GetItems(0)->GetItems(0)->GetName(), "a/b=c\"d'");
    EXPECT_EQ(SavedText(back), SavedText(document));
}

TEST(XmlItem, ClearUnloadsOnlyUnloadableElements)
{
    TvezXMLItem item;
    item.Add();
    item.Clear();
    EXPECT_TRUE(item.GetLoaded());
    // The same Clear now leaves the element not loaded instead of loaded and empty, so its content
    // counts as being elsewhere and not as gone.
    item.SetUnloadable(true);
    item.Add();
    item.Clear();
    EXPECT_FALSE(item.GetLoaded());
    EXPECT_EQ(item.GetCount(), 0);
}

// Elements of one name share it: renaming or freeing one never changes the
// name of another, on any number of threads.
TEST(XmlItem, ElementsOfOneNameKeepItWhateverBecomesOfTheOthers)
{
    // Held by pointer so that it can be freed while second still uses the shared name.
    auto first = std::make_unique<TvezXMLItem>();
    TvezXMLItem second;
    first->SetName("m1");
    // Built at run time, so equal addresses below come from names being shared by content and not
    // from one literal used twice.
    second.SetName(std::string("m") + "1");
    EXPECT_EQ(&first->GetName(), &second.GetName()) << "held once";
    first->SetName("m2");
    EXPECT_EQ(second.GetName(), "m1");
    // Setting the name an item already has must not lose it, even when that item is its only
    // holder.
    first->SetName("m2");
    EXPECT_EQ(first->GetName(), "m2");
    first->SetName("m1");
    first.reset();
    EXPECT_EQ(second.GetName(), "m1");
    second.SetName("");
    EXPECT_EQ(second.GetName(), "");
    EXPECT_EQ(TvezXMLItem().GetName(), "");

    // The seven page names are contended by all four threads, while each m name is used by one
    // thread only. Items come and go 2000 times per thread, so shared names are taken and released
    // constantly.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                TvezXMLItem item;
                item.SetName("page" + std::to_string(i % 7));
                item.Add()->SetName("m" + std::to_string(t));
                ASSERT_EQ(item.GetName(), "page" + std::to_string(i % 7));
                ASSERT_EQ(item.GetItems(0)->GetName(), "m" + std::to_string(t));
            }
        });
    // Each thread has to be joined before the vector goes, as destroying a running std::thread
    // ends the process.
    for (auto& thread : threads)
        thread.join();
}
