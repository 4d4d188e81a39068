/*
 * Checks the file helpers of the exports: searching a stream, choosing a folder, testing for a
 * folder, measuring files and deleting a folder tree. It also checks TvezStagedFiles, which
 * collects an export's files and puts them in place only on Commit(). The disk tests work on real
 * files and links inside a TTempFolder, while the folder dialog is answered by a script. Much of
 * the checking is about what must stay untouched: a stream's position, files behind links, and old
 * files before the commit.
 */
#include "report/output/export/vez_file_utils.h"

#include "platform/core/exception.h"
#include "platform/core/file_errors.h"
#include "platform/core/stream.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vezFileUtils;

namespace {

// Writing leaves the position behind the last byte, so it is set afterwards to where the test
// wants the stream to stand.
TMemoryStream StreamOf(const std::string& bytes, int64_t position)
{
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(position);
    return s;
}

// A stream whose bytes cannot be read: a device gone away.
class TUnreadableStream final : public TStream {
public:
    int64_t Read(void*, int64_t) override { throw EReadError("Stream read error"); }
    int64_t Write(const void*, int64_t count) override { return count; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Only the bookkeeping works: positions are kept without any limit, and seeking from the
        // end counts from a pretended size of 10, so offset 0 gives 10. A caller can thus measure
        // and move before the read fails.
        if (origin == TSeekOrigin::soBeginning)
            FPosition = offset;
        else if (origin == TSeekOrigin::soCurrent)
            FPosition += offset;
        else
            FPosition = 10 + offset;
        return FPosition;
    }
    void SetSize(int64_t) override { }

private:
    // Starts away from 0, so a search that merely rewinds the stream is told apart from one that
    // restores its position.
    int64_t FPosition { 3 };
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// the function returns. An existing file is emptied first.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}

TEST(FileUtils, StreamSearchFindsTheFirstOccurrenceAtOrAfterThePosition)
{
    // Expected is an offset from the start of the stream, not from Position: "abc" in "abcabc"
    // searched from 1 is found at 3. In "xxy" the second x breaks the first try but begins the
    // real match, so the answer is 1. A negative position counts as 0, while a position past the
    // end or an empty text finds nothing.
    struct {
        const char* Bytes;
        int64_t Position;
        const char* Text;
        int64_t Expected;
    } cases[] = {
        { "report end", 0, "end", 7 },
        { "xxy", 0, "xy", 1 },
        { "x x y", 0, "x y", 2 },
        { "abcabc", 1, "abc", 3 },
        { "abcabc", 3, "abc", 3 },
        { "abcabc", 4, "abc", -1 },
        { "abc", 3, "c", -1 },
        { "abc", 99, "a", -1 },
        { "abc", -5, "a", 0 },
        { "abc", 0, "", -1 },
        { "abc", 0, "ABC", -1 },
        { "", 0, "a", -1 },
        { "ab", 0, "abc", -1 },
    };
    for (const auto& c : cases) {
        // A stream with bytes stands at 1 before the search, so the check below notices one left
        // at its start or end.
        TMemoryStream s = StreamOf(c.Bytes, std::strlen(c.Bytes) > 0 ? 1 : 0);
        int64_t before = s.GetPosition();
        EXPECT_EQ(StreamSearch(s, c.Position, c.Text), c.Expected) << c.Bytes << " " << c.Position << " " << c.Text;
        EXPECT_EQ(s.GetPosition(), before) << c.Bytes;
    }
}

TEST(FileUtils, StreamSearchOfAnUnreadableStreamFindsNothing)
{
    TUnreadableStream s;
    // The read error must not leave the search; it becomes the same -1 as a text that is not
    // there.
    EXPECT_EQ(StreamSearch(s, 0, "x"), -1);
    EXPECT_EQ(s.GetPosition(), 3);
}

TEST(FileUtils, BrowseDialogEndsTheFolderInASlash)
{
    // Cancelling gives back the starting path, confirming gives the chosen one, and either ends in
    // exactly one slash. An empty path stays empty on cancel, since a slash added to it would name
    // the root folder.
    struct {
        const char* Path;
        bool Confirm;
        const char* Chosen;
        const char* Expected;
    } cases[] = {
        { "/home/user/reports", false, "", "/home/user/reports/" },
        { "/home/user/reports/", false, "", "/home/user/reports/" },
        { "", false, "", "" },
        { "/home/user", true, "/srv/exports", "/srv/exports/" },
        { "/home/user/", true, "/srv/exports/", "/srv/exports/" },
        { "", true, "/srv", "/srv/" },
    };
    for (const auto& c : cases) {
        TScriptedDialogs dialogs;
        if (c.Confirm)
            dialogs.ChooseFile(c.Chosen);
        else
            dialogs.CancelFileDialog();
        EXPECT_EQ(BrowseDialog(c.Path, "Выберите папку"), c.Expected) << c.Path;
        // Stops the test here if no dialog was shown, because the next lines index the first
        // entry.
        ASSERT_EQ(dialogs.FolderDialogs.size(), 1u);
        EXPECT_EQ(dialogs.FolderDialogs[0].Title, "Выберите папку");
        // The dialog gets the path as the caller gave it; the slash is added to the result only.
        EXPECT_EQ(dialogs.FolderDialogs[0].Folder, c.Path);
    }
}

TEST(FileUtils, DirectoryExistsFollowsAFinalLink)
{
    TTempFolder folder;
    fs::create_directory(folder.File("dir"));
    WriteFile(folder.File("file"), "x");
    fs::create_directory_symlink(folder.File("dir"), folder.File("dirlink"));
    // Nothing is ever created under the name "gone", so this link leads nowhere.
    fs::create_symlink(folder.File("gone"), folder.File("broken"));
    EXPECT_TRUE(DirectoryExists(folder.File("dir")));
    EXPECT_TRUE(DirectoryExists(folder.File("dirlink")));
    EXPECT_FALSE(DirectoryExists(folder.File("file")));
    EXPECT_FALSE(DirectoryExists(folder.File("broken")));
    EXPECT_FALSE(DirectoryExists(folder.File("missing")));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST(FileUtils, GetFileSizeOfASparse3GiBFileIsNotNegative)
{
    TTempFolder folder;
    std::string big = folder.File("big.bin");
    WriteFile(big, "");
    // 3 GiB is 3221225472, above the 2147483647 that a signed 32-bit number holds; cut to 32 bits
    // it would read as -1073741824. The cast comes before the shift because 3 << 30 would already
    // overflow an int.
    constexpr int64_t Size = int64_t(3) << 30;
    // Growing the file sets its length without writing 3 GiB of data.
    fs::resize_file(big, static_cast<uintmax_t>(Size));
    EXPECT_EQ(GetFileSize(big), Size);
}

TEST(FileUtils, GetFileSizeTakesTheFirstMatchOfAWildcard)
{
    TTempFolder folder;
    WriteFile(folder.File("b.csv"), "12345");
    WriteFile(folder.File("a.csv"), "12");
    fs::create_directory(folder.File("c.dir"));
    // The answer 2 is the size of a.csv, so the first match goes by name and not by creation, as
    // b.csv was written earlier.
    EXPECT_EQ(GetFileSize(folder.File("*.csv")), 2);
    EXPECT_EQ(GetFileSize(folder.File("b.cs?")), 5);
    // A folder that matches counts as 0, which keeps it apart from the -1 for no match.
    EXPECT_EQ(GetFileSize(folder.File("c.*")), 0);
    EXPECT_EQ(GetFileSize(folder.File("*.pdf")), -1);
    EXPECT_EQ(GetFileSize(folder.File("missing.csv")), -1);
}

TEST(FileUtils, DeleteFolderNeverFollowsLinksOutOfTheTree)
{
    TTempFolder folder;
    std::string outside = folder.File("outside");
    fs::create_directory(outside);
    WriteFile(outside + "/keep.txt", "mine");
    std::string tree = folder.File("tree");
    fs::create_directories(tree + "/sub/deeper");
    WriteFile(tree + "/a.txt", "a");
    WriteFile(tree + "/sub/deeper/b.txt", "b");
    WriteFile(tree + "/readonly.txt", "r");
    // On POSIX systems removing a file needs write permission on its folder, not on the file, so
    // this one must go too.
    fs::permissions(tree + "/readonly.txt", fs::perms::owner_read);
    fs::create_directory_symlink(outside, tree + "/to-outside");
    fs::create_symlink(outside + "/keep.txt", tree + "/to-file");
    // This link leads back to the top of the tree; a deletion that followed it would walk in a
    // circle.
    fs::create_directory_symlink(tree, tree + "/sub/loop");
    DeleteFolder(tree);
    // symlink_status looks at the name itself, so even a broken link left there would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    std::ifstream kept(outside + "/keep.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
}

TEST(FileUtils, DeleteFolderLeavesWhatANonWritableFolderHolds)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    TTempFolder folder;
    std::string tree = folder.File("tree");
    fs::create_directories(tree + "/locked");
    fs::create_directories(tree + "/open");
    WriteFile(tree + "/locked/c.txt", "c");
    WriteFile(tree + "/open/d.txt", "d");
    WriteFile(tree + "/e.txt", "e");
    // Reading and entering stay allowed, so the deletion can see c.txt but cannot remove it. It
    // must carry on with the neighbours all the same.
    fs::permissions(tree + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    DeleteFolder(tree);
    EXPECT_TRUE(fs::exists(tree + "/locked/c.txt"));
    EXPECT_FALSE(fs::exists(tree + "/open"));
    EXPECT_FALSE(fs::exists(tree + "/e.txt"));
    // Gives the write permission back so that the temporary folder can be cleared away.
    fs::permissions(tree + "/locked", fs::perms::owner_all);
}

TEST(FileUtils, DeleteFolderOnAFileAMissingPathOrALinkChangesNothing)
{
    TTempFolder folder;
    WriteFile(folder.File("file.txt"), "x");
    fs::create_directory(folder.File("target"));
    WriteFile(folder.File("target/inside.txt"), "y");
    fs::create_directory_symlink(folder.File("target"), folder.File("link"));
    DeleteFolder(folder.File("file.txt"));
    DeleteFolder(folder.File("missing"));
    // A folder given as a link belongs to whoever made the link's target.
    DeleteFolder(folder.File("link"));
    EXPECT_TRUE(fs::exists(folder.File("file.txt")));
    EXPECT_TRUE(fs::exists(folder.File("target/inside.txt")));
    EXPECT_TRUE(fs::is_symlink(folder.File("link")));
}

namespace {

// Reads the bytes unchanged, blanks and line ends included. A file that cannot be opened gives an
// empty string.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

// A file written in pieces goes in place with the others, after those
// written while it was being filled (a document after its pictures); one
// whose filling gives up or throws leaves nothing, not even in the order.
TEST(StagedFiles, AFileFilledInPiecesComesAfterTheFilesWrittenMeanwhile)
{
    TTempFolder folder;
    const std::string document = folder.Path() + "/doc.html";
    const std::string picture = folder.Path() + "/img0.png";
    const std::string dropped = folder.Path() + "/dropped.html";
    const std::string thrown = folder.Path() + "/thrown.html";
    {
        std::ofstream(picture) << "old picture";
    }
    TvezStagedFiles staged;
    // The filling runs inside Write and itself stages the picture, so Write has to bear being
    // called again before the outer call has returned.
    EXPECT_TRUE(staged.Write(document, [&](TStream& stream) {
        stream.WriteBuffer("<html>", 6);
        staged.Write(picture, "new picture");
        stream.WriteBuffer("</html>", 7);
        return true;
    }));
    EXPECT_FALSE(staged.Write(dropped, [](TStream& stream) {
        stream.WriteBuffer("half", 4);
        return false;
    }));
    // The exception must reach the caller of Write unchanged, and the staged set must remain
    // usable for the commit below.
    EXPECT_THROW(staged.Write(thrown,
                     [](TStream& stream) -> bool {
                         stream.WriteBuffer("half", 4);
                         throw Exception("no more");
                     }),
        Exception);
    EXPECT_FALSE(fs::exists(document)) << "nothing is in place before the commit";
    EXPECT_EQ(FileText(picture), "old picture");
    staged.Commit();
    EXPECT_EQ(FileText(document), "<html></html>");
    EXPECT_EQ(FileText(picture), "new picture");
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_FALSE(fs::exists(thrown));
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a hidden folder stayed: " << entry.path();
}

// The order tells: a document that cannot be put in place (a folder stands
// at its name) fails the commit after the picture written while it was
// filled is in place already.
TEST(StagedFiles, AFileFilledInPiecesIsPutInPlaceAfterThoseWrittenMeanwhile)
{
    TTempFolder folder;
    const std::string document = folder.Path() + "/doc.html";
    const std::string picture = folder.Path() + "/img0.png";
    fs::create_directory(document);
    {
        // With a file inside, the folder cannot simply be replaced by a rename, so putting the
        // document in place is bound to fail.
        std::ofstream(document + "/keep") << "x";
    }
    TvezStagedFiles staged;
    EXPECT_TRUE(staged.Write(document, [&](TStream& stream) {
        staged.Write(picture, "picture");
        stream.WriteBuffer("<html/>", 7);
        return true;
    }));
    EXPECT_THROW(staged.Commit(), EFileWriteError);
    // The commit goes file by file and does not take back what is already in place: the picture
    // was finished first, so it is there although the document failed.
    EXPECT_EQ(FileText(picture), "picture");
}

// An export's files put in place through links (a document linked from a
// shared folder, a picture file linked to one kept elsewhere) replace the
// files the links lead to, beside them, and the links stay links.
TEST(StagedFiles, FilesPutInPlaceThroughLinksReplaceWhatTheLinksLeadTo)
{
    TTempFolder root;
    const fs::path home = fs::path(root.Path()) / "home";
    const fs::path shared = fs::path(root.Path()) / "shared";
    fs::create_directories(home);
    fs::create_directories(shared);
    WriteFile((shared / "report.html").string(), "old report");
    fs::create_symlink(shared / "report.html", home / "report.html");
    // A relative link is resolved from the folder that holds it, here home. Its target does not
    // exist yet, so the commit has to create shared/picture.png and not put a file over the link.
    fs::create_symlink("../shared/picture.png", home / "picture.png");
    WriteFile((home / "plain.txt").string(), "old text");
    {
        TvezStagedFiles files;
        files.Write((home / "report.html").string(), "new report");
        files.Write((home / "picture.png").string(), "new picture");
        files.Write((home / "plain.txt").string(), "new text");
        files.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(home / "report.html"));
    EXPECT_TRUE(fs::is_symlink(home / "picture.png"));
    EXPECT_EQ(FileText(shared / "report.html"), "new report");
    EXPECT_EQ(FileText(shared / "picture.png"), "new picture");
    EXPECT_EQ(FileText(home / "plain.txt"), "new text");
    auto names = [](const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        return found;
    };
    // The exact lists, hidden names included, show that staging left nothing behind in the links'
    // folder or beside their targets.
    EXPECT_EQ(names(home), (std::vector<std::string> { "picture.png", "plain.txt", "report.html" }));
    EXPECT_EQ(names(shared), (std::vector<std::string> { "picture.png", "report.html" }));
}
