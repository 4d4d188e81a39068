/*
 * Checks how an XML document moves parts of its tree out of memory and back. UnloadItem writes an
 * element's children to a swap file and lets them go, LoadItem reads them back, and after saving
 * to or loading from a file the marked pages stay in that file until asked for. The tests compare
 * the saved text before and after, watch which files exist in a temporary folder, and make loads
 * and saves fail to see that the tree and the old file survive. The last test covers who frees
 * elements that were moved between documents.
 */
#include "report/core/xml/xml_document.h"

#include "platform/core/file_io.h"
#include "tests/report/core/xml/xml_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A report of pages, each unloadable, each holding objects.
void FillPages(TvezXMLDocument& document, int pages)
{
    // Page p is named "page" plus p and has the attribute n = p, so a test can tell which page it
    // got back. The root is added to and not emptied first.
    TvezXMLItem* root = document.GetRoot();
    root->SetName("preparedreport");
    for (int p = 0; p < pages; ++p) {
        TvezXMLItem* page = root->Add();
        page->SetName("page" + std::to_string(p));
        page->SetProp("n", std::to_string(p), TvezXMLCodePage::Utf8);
        // This mark is what lets a page stay behind in the file after a save or a load.
        page->SetUnloadable(true);
        for (int o = 0; o < 3; ++o) {
            TvezXMLItem* object = page->Add();
            object->SetName("m");
            // Cyrillic letters and reserved characters make each trip through a file exercise both
            // the encoding and the escaping.
            object->SetProp("Text", "строка " + std::to_string(o) + " <&>", TvezXMLCodePage::Utf8);
        }
    }
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Swap files and reports go to this folder, so a listing of it shows whether anything was left
// over.
class XmlDocumentTest : public testing::Test {
protected:
    TTempFolder Folder { "veskcfg-xml" };
};

}

TEST_F(XmlDocumentTest, UnloadThenLoadRestoresChildrenAndAttributes)
{
    TvezXMLDocument document;
    document.SetSwapFolder(Folder.Path());
    FillPages(document, 3);
    // Taken while everything is in memory, as the measure for the later save with a page unloaded.
    const std::string before = SavedText(document);
    TvezXMLItem* page = document.GetRoot()->GetItems(1);

    document.UnloadItem(page);
    EXPECT_FALSE(page->GetLoaded());
    // An unloaded element reports no children, so code that walks the tree has to check GetLoaded
    // or load the element first.
    EXPECT_EQ(page->GetCount(), 0);
    ASSERT_FALSE(document.GetSwapFileName().empty());
    const std::string swap = document.GetSwapFileName();
    EXPECT_EQ(std::filesystem::path(swap).filename().string().substr(0, 3), "vez");
    EXPECT_EQ(FolderOf(swap), Folder.Path());
    EXPECT_TRUE(FileExists(swap));

    // Saving writes the unloaded page in full and leaves it unloaded.
    EXPECT_EQ(SavedText(document), before);
    EXPECT_FALSE(page->GetLoaded());

    // Attributes stay in memory while the children are away. Loading brings back the children
    // only, so the value set here must not be replaced by the one from the file.
    page->SetProp("n", "changed", TvezXMLCodePage::Utf8);
    document.LoadItem(page);
    EXPECT_TRUE(page->GetLoaded());
    ASSERT_EQ(page->GetCount(), 3);
    EXPECT_EQ(page->GetItems(2)->GetProp("Text", TvezXMLCodePage::Utf8), "строка 2 <&>");
    EXPECT_EQ(page->GetProp("n", TvezXMLCodePage::Utf8), "changed");

    // Unloaded again, appended to the same swap file.
    document.UnloadItem(document.GetRoot()->GetItems(0));
    // The page is written out again after another one, and the first must still be found at its
    // own place in the shared file.
    document.UnloadItem(page);
    document.LoadItem(document.GetRoot()->GetItems(0));
    EXPECT_EQ(document.GetRoot()->GetItems(0)->GetCount(), 3);
    EXPECT_EQ(document.GetSwapFileName(), swap);

    // Clearing drops the elements that refer to the swap file, so the file goes at once and not
    // only with the document.
    document.Clear();
    EXPECT_FALSE(FileExists(swap));
}

// Passing true to UnloadItem says that the element has not changed since it was read. Its children
// are then dropped without writing, as long as a copy is known.
TEST_F(XmlDocumentTest, AnUnchangedElementIsOnlyLetGoAndReadsBackFromItsCopy)
{
    TvezXMLDocument document;
    document.SetSwapFolder(Folder.Path());
    FillPages(document, 2);
    const std::string before = SavedText(document);
    TvezXMLItem* page = document.GetRoot()->GetItems(0);
    document.UnloadItem(page);
    // The size serves as proof of writing: the swap file is appended to, so any new copy would
    // make it grow.
    const auto swapSize = std::filesystem::file_size(document.GetSwapFileName());

    // Read back and let go unchanged, again and again: nothing is written.
    for (int round = 0; round < 3; ++round) {
        document.LoadItem(page);
        ASSERT_EQ(page->GetCount(), 3);
        document.UnloadItem(page, true);
        EXPECT_FALSE(page->GetLoaded());
    }
    EXPECT_EQ(std::filesystem::file_size(document.GetSwapFileName()), swapSize);
    EXPECT_EQ(SavedText(document), before);

    // An element never written out has no copy to go back to; one marked
    // loaded or unloadable anew has lost its tie to its copy.
    TvezXMLItem* other = document.GetRoot()->GetItems(1);
    // True is passed here as well, but without a copy the children would be lost, so they are
    // written after all.
    document.UnloadItem(other, true);
    EXPECT_GT(std::filesystem::file_size(document.GetSwapFileName()), swapSize);
    document.LoadItem(other);
    other->Add()->SetName("added");
    // Marking the element again cuts it off from its old copy. Otherwise the unload below would
    // drop the added child and the next load would bring back 3 children instead of 4.
    other->SetUnloadable(true);
    document.UnloadItem(other, true);
    document.LoadItem(other);
    EXPECT_EQ(other->GetCount(), 4);
}

TEST_F(XmlDocumentTest, SwapFileGoesWithTheDocumentAndAtExit)
{
    // Kept outside the block because the name is needed after the document is gone.
    std::string swap;
    {
        TvezXMLDocument document;
        document.SetSwapFolder(Folder.Path());
        FillPages(document, 1);
        document.UnloadItem(document.GetRoot()->GetItems(0));
        swap = document.GetSwapFileName();
        EXPECT_TRUE(FileExists(swap));
    }
    EXPECT_FALSE(FileExists(swap));

    // A program that exits without freeing its document leaves no swap file.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Made on the heap and left there on purpose, so its destructor does not run and only the
        // clean-up at exit can remove the file.
        auto* document = new TvezXMLDocument;
        document->SetSwapFolder(Folder.Path());
        FillPages(*document, 1);
        document->UnloadItem(document->GetRoot()->GetItems(0));
        // The parent cannot work out the swap file's name, so the child sends it through the pipe.
        const std::string& name = document->GetSwapFileName();
        (void)!write(ready[1], name.data(), name.size());
        // std::exit runs the handlers registered for exit; _exit would skip them and leave the
        // file behind.
        std::exit(0);
    }
    // The parent's own writing end has to be closed, or the read would wait for ever if the child
    // ended without writing.
    close(ready[1]);
    char name[4096];
    ssize_t length = read(ready[0], name, sizeof name);
    close(ready[0]);
    int status = -1;
    // Waiting comes before the file is looked for, since the child removes it only while exiting.
    waitpid(pid, &status, 0);
    ASSERT_GT(length, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The bytes from the pipe have no terminating zero, so the string is built with the length
    // that was read.
    EXPECT_EQ(FolderOf(std::string(name, static_cast<size_t>(length))), Folder.Path());
    EXPECT_FALSE(FileExists(std::string(name, static_cast<size_t>(length))));
}

// A saved report can be opened without reading its pages into memory: the elements are there with
// their attributes, and their children follow on request.
TEST_F(XmlDocumentTest, PartialLoadLeavesMarkedPagesInTheFile)
{
    const std::string path = Folder.File("report.xml");
    {
        TvezXMLDocument document;
        document.SetIndentOutput(true);
        FillPages(document, 3);
        // Saving also moves the document over to the new file: its marked pages are let go and
        // from then on read from there.
        document.SaveToFile(path);
        // After saving, the document reads its pages from the new file.
        EXPECT_FALSE(document.GetRoot()->GetItems(2)->GetLoaded());
        document.LoadItem(document.GetRoot()->GetItems(2));
        EXPECT_EQ(document.GetRoot()->GetItems(2)->GetCount(), 3);
    }
    // The document has gone, and no swap or temporary file stays beside the report.
    EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string> { "report.xml" });

    TvezXMLDocument document;
    document.LoadFromFile(path);
    TvezXMLItem* page = document.GetRoot()->GetItems(1);
    EXPECT_TRUE(page->GetUnloadable());
    EXPECT_FALSE(page->GetLoaded());
    // The attributes are already there before the page is loaded, and loading must not add them a
    // second time, as the same check below shows.
    EXPECT_EQ(page->GetText(), "n=\"1\"");
    document.LoadItem(page);
    ASSERT_EQ(page->GetCount(), 3);
    EXPECT_EQ(page->GetItems(0)->GetProp("Text", TvezXMLCodePage::Utf8), "строка 0 <&>");
    EXPECT_EQ(page->GetText(), "n=\"1\"");

    // Moving a page of a partially loaded document to the swap file keeps
    // the other pages readable from the file they were loaded from.
    document.UnloadItem(page);
    TvezXMLItem* other = document.GetRoot()->GetItems(2);
    document.LoadItem(other);
    EXPECT_EQ(other->GetCount(), 3);
    document.LoadItem(page);
    EXPECT_EQ(page->GetCount(), 3);
}

// After the save the pages live in the report file, so a failed load that closed that file or
// dropped the tree would make them unreadable.
TEST_F(XmlDocumentTest, FailedLoadKeepsTheTreeAndItsBackingFile)
{
    const std::string path = Folder.File("report.xml");
    TvezXMLDocument document;
    FillPages(document, 2);
    document.SaveToFile(path);
    // Both elements are left open, so the text ends too early and the parser refuses it.
    EXPECT_THROW(LoadText(document, std::string(XmlHeader) + "<r><a>"), TvezInvalidXMLException);
    TvezXMLItem* page = document.GetRoot()->GetItems(1);
    document.LoadItem(page);
    EXPECT_EQ(page->GetCount(), 3);
}

TEST_F(XmlDocumentTest, FailedSaveKeepsTheOldFile)
{
    const std::string path = Folder.File("report.xml");
    TvezXMLDocument document;
    FillPages(document, 1);
    document.SaveToFile(path);
    std::string old;
    // The file's bytes are kept for comparison; equal content after the failure means the old file
    // was not written over.
    ASSERT_TRUE(ReadWholeFile(path, old));

    TvezXMLItem* item = document.GetRoot();
    // Each round goes one level deeper, which together with the root makes vezMaxXMLDepth + 1
    // levels, one more than a save accepts.
    for (int i = 0; i < vezMaxXMLDepth; ++i)
        item = item->Add();
    EXPECT_THROW(document.SaveToFile(path), TvezInvalidXMLException);
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path, now));
    EXPECT_EQ(now, old);
    // A save that fails half-way must also remove whatever it had begun to write.
    EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string> { "report.xml" });
}

// For each path that is not a regular file, the refusal has to name the path and say in Russian
// that it is not a regular file, and the tree must save to the same text as before.
TEST_F(XmlDocumentTest, WhatIsNotARegularFileIsRefusedAtOnceAndTheTreeKept)
{
    TvezXMLDocument document;
    FillPages(document, 2);
    const std::string before = SavedText(document);
    TNonRegularFiles others;
    for (const std::string& path : others.Paths()) {
        std::string message = RefusalOf(path, [&] { document.LoadFromFile(path); });
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("это не обычный файл"), std::string::npos) << message;
        EXPECT_EQ(SavedText(document), before) << path;
    }
}

// A document's elements are freed with their arena in one step when the
// document holds every one of them, and one by one otherwise; either way
// the root keeps its name and text, and elements taken elsewhere keep
// their names, texts and children after the document is gone.
TEST(XmlDocumentClear, ElementsTakenElsewhereOutliveTheDocument)
{
    // One case for each way of freeing: the first lets the arena go in one step, the other two
    // break its sole hold, either by an element that left or by one that came from elsewhere.
    const struct {
        const char* Name;
        bool MoveOut;
        bool AddForeign;
    } cases[] = {
        { "every element the document's own", false, false },
        { "one taken into another document", true, false },
        { "one made on its own added", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Belongs to no document and holds the name "m" for the whole round, the same name the
        // document's objects use.
        TvezXMLItem outside;
        outside.SetName("m");
        TvezXMLDocument other;
        // Held by pointer so that it can be destroyed in the middle of the round, while the moved
        // page is still in use.
        auto document = std::make_unique<TvezXMLDocument>();
        FillPages(*document, 40);
        TvezXMLItem* root = document->GetRoot();
        root->SetText("v=\"1\"");
        TvezXMLItem* moved = nullptr;
        if (c.MoveOut) {
            moved = root->GetItems(3);
            // Adding the page to another root takes it out of this one, so Clear below no longer
            // reaches it although its memory came from this document.
            other.GetRoot()->AddItem(moved);
        }
        if (c.AddForeign) {
            // Made with new and not by the document; once added it belongs to the tree and is
            // freed with it, child included.
            auto* foreign = new TvezXMLItem;
            foreign->SetName("m");
            foreign->Add()->SetName("m");
            root->GetItems(5)->AddItem(foreign);
        }
        document->Clear();
        EXPECT_EQ(root->GetCount(), 0);
        EXPECT_EQ(root->GetName(), "preparedreport");
        EXPECT_EQ(root->GetText(), "v=\"1\"");
        EXPECT_EQ(outside.GetName(), "m");
        TvezXMLItem again;
        again.SetName("m");
        // Equal names share one string, so the addresses are compared, not the texts. Clearing the
        // document must release its own uses of "m" without taking the string from the element
        // outside.
        EXPECT_EQ(&again.GetName(), &outside.GetName()) << "the name is still held once";
        // The cleared document has to be usable again. It gets page0 and page1 only, so a "page3"
        // in its text would be left over from before.
        FillPages(*document, 2);
        EXPECT_EQ(SavedText(*document).find("page3"), std::string::npos);
        // From here the moved page must live without the document it was made in.
        document.reset();
        if (moved) {
            EXPECT_EQ(moved->GetName(), "page3");
            EXPECT_EQ(moved->GetProp("n", TvezXMLCodePage::Utf8), "3");
            ASSERT_EQ(moved->GetCount(), 3);
            EXPECT_EQ(moved->GetItems(2)->GetProp("Text", TvezXMLCodePage::Utf8), "строка 2 <&>");
            // The page is also changed, not just read: a new child and a value of 600 characters,
            // far longer than the old one, both need fresh room after the document is gone.
            moved->Add()->SetText("x=\"2\"");
            moved->GetItems(0)->SetProp("Text", std::string(600, 'a'), TvezXMLCodePage::Utf8);
            EXPECT_EQ(moved->GetCount(), 4);
            // Frees the moved page, so the pointer must not be used after this.
            other.Clear();
        }
    }
}
