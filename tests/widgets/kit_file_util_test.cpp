/*
 * Checks the kit's file helpers against real files, each test working on disk in a temporary
 * folder of its own. Put and Get write and read the bytes a test compares, and TEnvGuard redirects
 * the environment variables that decide where temporary files, menu entries and deleted files go.
 * The plain functions come first, then copying, moving, deleting and clearing, where most tests
 * also check what must survive a refusal. The folder browser runs against scripted dialogs that
 * supply the answers and record the requests. The file operator is one object run several times,
 * so its options, source and destination carry over from one run to the next unless a test sets
 * them again.
 */
#include "widgets/kit_file_util.h"

#include "platform/core/file_io.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/shell/shell.h"
#include "platform/gui/std_controls.h"
#include "platform/loop/event_loop.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_help.h"
#include "tests/support/gui_support.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The parent folders are made first, so a test can name a nested file such as "x/y/z/c" without
// building its folders one by one.
void Put(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteFileAtomic(path, bytes);
}

std::string Get(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Points one environment variable elsewhere for a test.
class TEnvGuard final {
public:
    TEnvGuard(const char* name, const std::string& value)
        : FName(name)
    {
        // The old value is copied into FOld before setenv runs, because the pointer getenv returns
        // need not stay valid once the environment changes.
        const char* old = std::getenv(name);
        // An unset variable and one set to an empty text both leave FOld empty; this flag tells
        // them apart, so the destructor knows whether to set the variable or remove it.
        FHad = old != nullptr;
        FOld = old ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~TEnvGuard()
    {
        if (FHad)
            setenv(FName, FOld.c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
    // guard. The string literals passed here do.
    const char* FName;
    bool FHad { false };
    std::string FOld;
};

} // namespace

TEST(KitFileUtil, PathTexts)
{
    // One slash is added only where none ends the text, and only one is taken off: "/data//" stays
    // as it is in the first column and becomes "/data/" in the second. The empty text and the root
    // "/" pass through both functions unchanged.
    struct {
        std::string In, Normal, NoSlash;
    } const cases[] = {
        { "", "", "" },
        { "/", "/", "/" },
        { "/data", "/data/", "/data" },
        { "/data/", "/data/", "/data" },
        { "data", "data/", "data" },
        { "/data//", "/data//", "/data/" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalDir(c.In), c.Normal) << c.In;
        EXPECT_EQ(RemoveBackSlash(c.In), c.NoSlash) << c.In;
    }
}

TEST(KitFileUtil, ValidFileNames)
{
    // Refused are the empty name and names holding any of < > " [ ] or |. A colon, an asterisk and
    // a question mark are accepted, so this check does not keep wildcards out of a name.
    struct {
        std::string Name;
        bool Valid;
    } const cases[] = {
        { "", false }, { "report.txt", true }, { "a<b", false }, { "a>b", false }, { "a\"b", false },
        { "[a]", false }, { "a|b", false }, { "отчёт 1.txt", true }, { "a:b*?", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidFileName(c.Name), c.Valid) << c.Name;
}

TEST(KitFileUtil, SystemFoldersEndInASlash)
{
    // The value is given without its final slash, so the next check shows that GetTempDir adds it.
    TEnvGuard tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(GetTempDir(), "/var/tmp/");
    EXPECT_EQ(GetWindowsDir(), "/");
    EXPECT_TRUE(DirExists(GetSystemDir()));
}

TEST(KitFileUtil, ForceDirectoriesMakesTheMissingParents)
{
    TTempFolder folder;
    // The path ends in a slash, and neither a nor a/b exists yet, so one call has to make three
    // levels.
    EXPECT_TRUE(ForceDirectories(folder.File("a/b/c/")));
    EXPECT_TRUE(DirExists(folder.File("a/b/c")));
    EXPECT_TRUE(ForceDirectories(folder.File("a/b"))); // exists already
    Put(folder.File("file"), "x");
    // A regular file stands where a parent folder is needed, so nothing can be made below it and
    // the call returns false. DirExists likewise says no for that file, although the path exists.
    EXPECT_FALSE(ForceDirectories(folder.File("file/sub")));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(DirExists(folder.File("file")));
    EXPECT_FALSE(DirExists(""));
}

TEST(KitFileUtil, NamesSizesDatesAndAttributes)
{
    TTempFolder folder;
    Put(folder.File("data/Report.txt"), "12345");
    std::string file = folder.File("data/Report.txt");
    EXPECT_EQ(ShortToLongFileName(file), "Report.txt");
    EXPECT_EQ(LongToShortFileName(file), "Report.txt");
    EXPECT_EQ(ShortToLongFileName(folder.File("missing")), "");
    EXPECT_EQ(ShortToLongPath(file), file);
    // The first part is kept as it is; "x" and "Report.txt" each turn into an empty name, just as
    // a missing file does above, and the two slashes between the parts remain.
    EXPECT_EQ(LongToShortPath("data/x/Report.txt"), "data//"); // nothing of it exists here

    EXPECT_EQ(GetFileSize(file), 5);
    // A folder has no size here: it gives -1 just like a missing path, which keeps both apart from
    // an empty file, whose size is 0.
    EXPECT_EQ(GetFileSize(folder.File("data")), -1);
    EXPECT_EQ(GetFileSize(folder.File("missing")), -1);

    // The date is a leap day with whole seconds, so the time read back can be compared without a
    // fraction being lost on the way.
    ASSERT_TRUE(SetFileDate(file, EncodeDateTime(2020, 2, 29, 13, 45, 10, 0)));
    EXPECT_DOUBLE_EQ(FileDateTime(file), EncodeDateTime(2020, 2, 29, 13, 45, 10, 0));
    EXPECT_EQ(FileDateTime(folder.File("missing")), 0);

    EXPECT_TRUE(HasAttr(file, faArchive));
    EXPECT_FALSE(HasAttr(file, faReadOnly));
    ASSERT_TRUE(FileSetAttr(file, faReadOnly));
    EXPECT_TRUE(HasAttr(file, faReadOnly | faArchive));
    EXPECT_TRUE(HasAttr(folder.File("data"), faDirectory));
    // A mask of 0 asks for no attribute at all, so a bit test alone would be met by anything. The
    // false result shows that a missing file is refused before the mask counts.
    EXPECT_FALSE(HasAttr(folder.File("missing"), 0));
    Put(folder.File(".hidden"), "");
    EXPECT_TRUE(HasAttr(folder.File(".hidden"), faHidden));
}

TEST(KitFileUtil, ByteRangeLocks)
{
    TTempFolder folder;
    Put(folder.File("f"), "0123456789");
    int fd = open(folder.File("f").c_str(), O_RDWR);
    // The checks below all use this descriptor, so the test stops here if the file did not open.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileLock(fd, 2, 4), 0);
    EXPECT_EQ(FileUnlock(fd, 2, 4), 0);
    // The lock functions return an error number, with 0 for success, rather than raising. A range
    // starting before the file is an invalid argument.
    EXPECT_EQ(FileLock(fd, -1, 4), EINVAL);
    close(fd);
    // The number is used after close on purpose: it names no open file now, so the call must
    // report a bad descriptor. Nothing may be opened between the two lines, or the number could be
    // given out again.
    EXPECT_EQ(FileLock(fd, 0, 1), EBADF);
}

TEST(KitFileUtil, CopyingAnEmptyFileMakesAnEmptyFileWithTheSourcesDate)
{
    TTempFolder folder;
    Put(folder.File("empty"), "");
    TDateTime date = EncodeDateTime(2019, 7, 1, 8, 0, 0, 0);
    ASSERT_TRUE(SetFileDate(folder.File("empty"), date));
    // The folder "new" does not exist yet, so the copy has to make it. With no bytes to read, the
    // target must still be created and then given the source's date.
    CopyFile(folder.File("empty"), folder.File("new/copy"), nullptr);
    EXPECT_TRUE(FileExists(folder.File("new/copy")));
    EXPECT_EQ(GetFileSize(folder.File("new/copy")), 0);
    EXPECT_DOUBLE_EQ(FileDateTime(folder.File("new/copy")), date);
}

TEST(KitFileUtil, CopyShowsItsProgressAndIntoAFolderKeepsTheName)
{
    TTempFolder folder;
    // Three full buffers and 17 bytes more make the copy loop run several times and end on a
    // partly filled buffer, where a wrong length would show in the comparison below.
    std::string bytes(3 * CopyBufferSize + 17, 'z');
    Put(folder.File("big.bin"), bytes);
    fs::create_directory(folder.File("into"));
    TForm form(nullptr);
    auto* bar = new TProgressBar(&form);
    // The bar starts away from zero, so finding 0 after the copy proves that CopyFile reset it and
    // did not merely leave it alone.
    bar->SetPosition(40);
    CopyFile(folder.File("big.bin"), folder.File("into"), bar);
    EXPECT_EQ(Get(folder.File("into/big.bin")), bytes);
    EXPECT_EQ(bar->GetMax(), static_cast<int>(bytes.size()));
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(fs::directory_iterator(folder.File("into"))->path().filename(), "big.bin"); // no temporary left
}

TEST(KitFileUtil, CopyFailuresRaiseTheFileErrorsAndLeaveTheDestination)
{
    TTempFolder folder;
    Put(folder.File("src"), "new");
    Put(folder.File("dest"), "old");
    // The attribute makes the ordinary copy fail with EFCreateError. The same pair of files is
    // then copied with the overwrite argument set to true, which replaces the contents.
    ASSERT_TRUE(FileSetAttr(folder.File("dest"), faReadOnly));
    TForm form(nullptr);
    auto* bar = new TProgressBar(&form);
    try {
        CopyFile(folder.File("src"), folder.File("dest"), bar);
        FAIL() << "a read-only destination was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Не удалось создать файл " + folder.File("dest"));
    }
    // After the refusal the old contents are whole and the bar stands at zero, so a caller that
    // catches the error has nothing to tidy up.
    EXPECT_EQ(Get(folder.File("dest")), "old");
    EXPECT_EQ(bar->GetPosition(), 0);
    CopyFileEx(folder.File("src"), folder.File("dest"), true, nullptr, false);
    EXPECT_EQ(Get(folder.File("dest")), "new");

    try {
        CopyFile(folder.File("missing"), folder.File("dest"), nullptr);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Не удалось открыть файл " + folder.File("missing"));
    }
    // The proc file system lets nobody make folders in it, not even root, so this failure does not
    // depend on the user running the tests.
    EXPECT_THROW(CopyFile(folder.File("src"), "/proc/no-such-folder/file", nullptr), EFCreateError);
}

TEST(KitFileUtil, CopyingWhatIsNotARegularFileIsRefusedAtOnceAndTheTargetKept)
{
    TTempFolder folder;
    Put(folder.File("dest"), "old");
    TNonRegularFiles others;
    // Opening such a file can wait without end, as a pipe with no writer does, so the kind of file
    // has to be found out before reading begins. The message adds that reason to the usual text
    // about a file that could not be opened.
    for (const std::string& path : others.Paths()) {
        std::string message = RefusalOf(path, [&] { CopyFile(path, folder.File("dest"), nullptr); });
        EXPECT_EQ(message, "Не удалось открыть файл " + path + ": это не обычный файл");
        EXPECT_EQ(Get(folder.File("dest")), "old") << path;
    }
}

TEST(KitFileUtil, CopyWithTheShellOperationAbortsSilentlyOnFailure)
{
    TTempFolder folder;
    Put(folder.File("src"), "abc");
    // The last argument hands the copy to the shell operation. Its failures arrive as EAbort
    // instead of the EFOpenError that a missing source gives on the direct route, so callers must
    // catch a different type.
    CopyFileEx(folder.File("src"), folder.File("dst"), false, nullptr, true);
    EXPECT_EQ(Get(folder.File("dst")), "abc");
    EXPECT_THROW(CopyFileEx(folder.File("none"), folder.File("dst"), false, nullptr, true), EAbort);
}

TEST(KitFileUtil, MovingRenamesOrMovesIntoAFolder)
{
    TTempFolder folder;
    Put(folder.File("a.txt"), "A");
    fs::create_directory(folder.File("sub"));
    MoveFile(folder.File("a.txt"), folder.File("b.txt"));
    EXPECT_EQ(Get(folder.File("b.txt")), "A");
    EXPECT_FALSE(FileExists(folder.File("a.txt")));
    // The target is an existing folder, so the file moves into it under its own name: b.txt
    // becomes sub/b.txt.
    MoveFile(folder.File("b.txt"), folder.File("sub"));
    EXPECT_EQ(Get(folder.File("sub/b.txt")), "A");
    EXPECT_THROW(MoveFile(folder.File("missing"), folder.File("x")), EFOpenError);

    MoveFileEx(folder.File("sub/b.txt"), folder.File("sub/c.txt"), true); // same folder: a rename
    EXPECT_EQ(Get(folder.File("sub/c.txt")), "A");
    MoveFileEx(folder.File("sub/c.txt"), folder.File("d.txt"), true);
    EXPECT_EQ(Get(folder.File("d.txt")), "A");
    // The previous call moved c.txt away, so the source is missing. With the last argument true
    // this ends in EAbort, while MoveFile raised EFOpenError for the same fault.
    EXPECT_THROW(MoveFileEx(folder.File("sub/c.txt"), folder.File("e.txt"), true), EAbort);
}

TEST(KitFileUtil, DeleteFilesByMask)
{
    TTempFolder folder;
    // The names cover two plain matches, another extension, a hidden match and a name with no dot.
    // The folder made next also matches *.tmp, to show that deletion by mask takes files only.
    for (const char* name : { "a.tmp", "b.tmp", "c.txt", ".d.tmp", "README" })
        Put(folder.File(name), "x");
    fs::create_directory(folder.File("e.tmp"));
    EXPECT_FALSE(DeleteFiles(folder.File("*.none")));
    EXPECT_TRUE(DeleteFiles(folder.File("*.tmp")));
    EXPECT_FALSE(FileExists(folder.File("a.tmp")));
    EXPECT_FALSE(FileExists(folder.File("b.tmp")));
    // A leading dot keeps a file out of the mask, so the hidden match stays on disk.
    EXPECT_TRUE(FileExists(folder.File(".d.tmp")));
    EXPECT_TRUE(DirExists(folder.File("e.tmp")));
    // An empty list counts as success, because nothing in it failed. A mask that matches nothing
    // returns false instead, as the *.none call shows.
    EXPECT_TRUE(DeleteFilesEx({}));
    // The same file is listed twice: the first entry deletes it, the second finds nothing to
    // delete, and one failure makes the whole result false.
    EXPECT_FALSE(DeleteFilesEx({ folder.File("c.txt"), folder.File("c.txt") }));
    EXPECT_TRUE(DeleteFiles(folder.File("*.*"))); // README has no extension
    EXPECT_FALSE(FileExists(folder.File("README")));
}

TEST(KitFileUtil, ClearDirEmptiesNestedFoldersAndRemovesTheFolderOnRequest)
{
    TTempFolder folder;
    Put(folder.File("x/a"), "1");
    Put(folder.File("x/.b"), "2");
    Put(folder.File("x/y/z/c"), "3");
    // A read-only file three levels down must not stop the clearing, which has to reach the
    // deepest folder before it can remove the ones above.
    ASSERT_TRUE(FileSetAttr(folder.File("x/y/z/c"), faReadOnly));
    EXPECT_TRUE(ClearDir(folder.File("x"), false));
    EXPECT_TRUE(DirExists(folder.File("x")));
    EXPECT_TRUE(fs::is_empty(folder.File("x")));
    Put(folder.File("x/a"), "1");
    // The trailing slash must make no difference, and the second argument now asks for the folder
    // itself to go as well. Once it is gone, a further call returns false.
    EXPECT_TRUE(ClearDir(folder.File("x/"), true));
    EXPECT_FALSE(DirExists(folder.File("x")));
    EXPECT_FALSE(ClearDir(folder.File("x"), true));
}

TEST(KitFileUtil, RegressionClearDirRemovesALinkButNotWhatItPointsAt)
{
    TTempFolder folder;
    Put(folder.File("outside/keep"), "precious");
    Put(folder.File("x/a"), "1");
    // The link lies inside the folder being cleared. Following it as though it were a subfolder
    // would delete the file outside, so the link itself has to be removed.
    fs::create_directory_symlink(folder.File("outside"), folder.File("x/link"));
    EXPECT_TRUE(ClearDir(folder.File("x"), true));
    EXPECT_EQ(Get(folder.File("outside/keep")), "precious");
}

TEST(KitFileUtil, EveryPathThatResolvesToTheRootIsRecognised)
{
    TTempFolder folder;
    fs::create_directory_symlink("/", folder.File("root"));
    fs::create_directory(folder.File("sub"));
    struct Row {
        std::string Path;
        bool Root;
    };
    // The spellings reach the root by repeated slashes, by dots and through a link. "/x/.." counts
    // whether or not /x exists. In contrast "sub/.." leads only to the temporary folder, and the
    // empty path names nothing, so both give false.
    const Row rows[] = {
        { "/", true },
        { "//", true },
        { "/.", true },
        { "/x/..", true },
        { "/tmp/../", true },
        { folder.File("root"), true },
        { folder.File("root/"), true },
        { folder.File("root/."), true },
        { "", false },
        { "/tmp", false },
        { folder.File("sub"), false },
        { folder.File("sub/.."), false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ResolvesToRoot(row.Path), row.Root) << row.Path;
}

TEST(KitFileUtil, RegressionClearDirRefusesAFolderGivenAsALink)
{
    TTempFolder folder;
    Put(folder.File("target/keep"), "precious");
    Put(folder.File("target/sub/deep"), "too");
    fs::create_directory_symlink(folder.File("target"), folder.File("link"));
    for (bool deleteDir : { false, true }) {
        EXPECT_FALSE(ClearDir(folder.File("link"), deleteDir));
        // A trailing slash makes the system resolve the link and report the folder behind it, so a
        // link test on the path as given would miss this spelling. Both spellings must be refused,
        // whichever value deleteDir has.
        EXPECT_FALSE(ClearDir(folder.File("link/"), deleteDir));
    }
    EXPECT_EQ(Get(folder.File("target/keep")), "precious");
    EXPECT_EQ(Get(folder.File("target/sub/deep")), "too");
    EXPECT_TRUE(fs::is_symlink(folder.File("link")));
}

TEST(KitFileUtil, RegressionCopyingAFileOntoItselfIsRefusedBeforeAnythingIsWritten)
{
    TTempFolder folder;
    Put(folder.File("sub/file"), "contents");
    TDateTime date = EncodeDateTime(2018, 3, 4, 5, 6, 8, 0);
    ASSERT_TRUE(SetFileDate(folder.File("sub/file"), date));
    // A hard link is the same file under a second name. Comparing paths, even resolved ones,
    // cannot show that, so the files themselves have to be compared.
    fs::create_hard_link(folder.File("sub/file"), folder.File("hard"));
    const std::string targets[] = {
        folder.File("sub/file"),
        folder.File("sub/../sub/./file"),
        folder.File("sub"), // a folder takes the source's name
        folder.File("hard"),
    };
    for (const std::string& target : targets) {
        // Permission to overwrite a read-only file must not open a way round the refusal, so each
        // target is tried with both values.
        for (bool overwriteReadOnly : { false, true }) {
            try {
                CopyFileEx(folder.File("sub/file"), target, overwriteReadOnly, nullptr, false);
                ADD_FAILURE() << target << " was copied onto itself";
            } catch (const EFCreateError& e) {
                EXPECT_NE(e.Message().find("Не удалось создать файл "), std::string::npos);
            }
            EXPECT_EQ(Get(folder.File("sub/file")), "contents") << target;
            // The date was set to a fixed past moment, so even rewriting the same bytes would be
            // noticed here.
            EXPECT_DOUBLE_EQ(FileDateTime(folder.File("sub/file")), date) << target;
        }
    }
    // The hard link lies outside sub, so sub must hold exactly one entry; a second would be a
    // temporary file left by one of the refused copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("sub")), fs::directory_iterator()), 1);
}

TEST(KitFileUtil, FileLinksAreDesktopEntriesInTheUsersFolders)
{
    TTempFolder folder;
    // The menu entries go under this folder, so the test writes into its own temporary folder and
    // leaves the user's real menu alone.
    TEnvGuard home("XDG_DATA_HOME", folder.File("share"));
    EXPECT_TRUE(CreateFileLink("/opt/vesk cfg/veskcfg", "Vesk \"Cfg\"", CSIDL_PROGRAMS));
    std::string entry = Get(folder.File("share/applications/Vesk \"Cfg\".desktop"));
    // The program path holds a space, so the command has to be quoted to stay one word. The name
    // is written as given, with its quotation marks.
    EXPECT_NE(entry.find("Exec=\"/opt/vesk cfg/veskcfg\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Name=Vesk \"Cfg\"\n"), std::string::npos);
    EXPECT_TRUE(DeleteFileLink("Vesk \"Cfg\"", CSIDL_PROGRAMS));
    EXPECT_FALSE(DeleteFileLink("Vesk \"Cfg\"", CSIDL_PROGRAMS));
    EXPECT_FALSE(CreateFileLink("/bin/true", "x", 0x7777));
    // The name becomes part of a file name, so one with "../" in it would put the entry outside
    // the applications folder. It is refused.
    EXPECT_FALSE(CreateFileLink("/bin/true", "../escape", CSIDL_PROGRAMS));
}

TEST(KitFileUtil, BrowsingForAFolderAsksTheDialogService)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    // The scripted answer ends in a slash, and the routine has to hand it back without one.
    dialogs.ChooseFile(folder.File("chosen/"));
    std::string chosen = folder.Path();
    EXPECT_TRUE(BrowseDirectory(chosen, "Папка отчётов", 0));
    EXPECT_EQ(chosen, folder.File("chosen"));
    ASSERT_EQ(dialogs.FolderDialogs.size(), 1u);
    EXPECT_EQ(dialogs.FolderDialogs[0].Title, "Папка отчётов");
    // The value passed in is also where the dialog opens: the variable held the temporary folder's
    // path before the call and the chosen folder after it.
    EXPECT_EQ(dialogs.FolderDialogs[0].Folder, folder.Path());

    dialogs.CancelFileDialog();
    EXPECT_FALSE(BrowseDirectory(chosen, "", 0));
    EXPECT_EQ(chosen, folder.File("chosen"));

    std::string computer = "host";
    EXPECT_FALSE(BrowseComputer(computer, "", 0));
    EXPECT_EQ(computer, "host");
    // The count is still two, from the two folder calls above, so BrowseComputer returned false
    // without asking for any dialog and left its variable alone.
    EXPECT_EQ(dialogs.FolderDialogs.size(), 2u);
}

// The browser as the kit gives it: centred on the screen unless asked
// otherwise, a help button that shows its topic when it has a help context,
// and word when it is ready and as the selection moves, with the folder.
TEST(KitFileUtil, TheFolderBrowserPlacesItselfOffersHelpAndTellsItsSelection)
{
    TScriptedDialogs dialogs;
    TRecordingHelp help;
    TTempFolder folder;
    fs::create_directories(folder.File("a/b"));
    TBrowseFolderDlg dialog(nullptr);
    EXPECT_EQ(dialog.Position, dpScreenCenter);
    EXPECT_EQ(dialog.HelpContext, 0);
    dialog.FolderName = folder.Path();
    std::vector<std::string> heard;
    dialog.OnInitialized = [&](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        heard.push_back("ready");
    };
    dialog.OnSelChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        heard.push_back(dialog.GetSelectedName());
    };
    // Each step stands for a move of the selection, and the handler reads the name at that moment.
    // The last step is empty, so a selection without a folder is also reported, as an empty name.
    dialogs.FolderSteps = { folder.File("a"), folder.File("a/b"), "" };
    // The press on Help stays scripted for both runs. The first has a help context of 0, so no
    // topic is recorded; the second has 1207, and exactly that one topic appears.
    dialogs.PressFolderHelp = true;
    dialogs.ChooseFile(folder.File("a/b/"));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(heard, (std::vector<std::string> { "ready", folder.File("a"), folder.File("a/b"), "" }));
    EXPECT_EQ(dialog.FolderName, folder.File("a/b"));
    EXPECT_EQ(dialog.GetSelectedName(), folder.File("a/b"));
    ASSERT_EQ(dialogs.FolderRequests.size(), 1u);
    EXPECT_TRUE(dialogs.FolderRequests[0].ScreenCenter);
    EXPECT_FALSE(dialogs.FolderRequests[0].HelpButton) << "no help context, no help button";
    EXPECT_TRUE(help.Contexts.empty());

    dialog.Position = dpDefault;
    dialog.HelpContext = 1207;
    dialogs.CancelFileDialog();
    EXPECT_FALSE(dialog.Execute());
    ASSERT_EQ(dialogs.FolderRequests.size(), 2u);
    EXPECT_FALSE(dialogs.FolderRequests[1].ScreenCenter);
    EXPECT_TRUE(dialogs.FolderRequests[1].HelpButton);
    EXPECT_EQ(help.Contexts, (std::vector<int> { 1207 }));
    EXPECT_EQ(dialog.FolderName, folder.File("a/b")) << "kept when cancelled";

    // The routine passes its help context on.
    std::string chosen = folder.Path();
    dialogs.CancelFileDialog();
    EXPECT_FALSE(BrowseDirectory(chosen, "", 33));
    EXPECT_TRUE(dialogs.FolderRequests.back().HelpButton);
}

// The operation's progress window bears the title given, shows each item as
// it goes and a bar of the items done; Cancel there stops it before the
// next item and says so. flSilent shows none.
TEST(KitFileUtil, TheFileOperatorShowsItsProgressUnderItsTitleAndCancelStopsIt)
{
    TTempFolder folder;
    for (const char* name : { "1.txt", "2.txt", "3.txt" })
        Put(folder.File(name), name);
    TKitFileOperator op(nullptr);
    EXPECT_EQ(op.ProgressTitle, "");
    op.ProgressTitle = "Копирование отчётов";
    // Semicolons separate the sources, and they are handled in the order written. The expected
    // items and the moment of the cancel both depend on that order.
    op.Source = folder.File("1.txt") + ";" + folder.File("2.txt") + ";" + folder.File("3.txt");
    op.Destination = folder.File("out");
    std::vector<std::string> items;
    std::vector<int> done;
    // A look at the window each time the operation lets it answer: it posts
    // itself again until told to stop, and notes each new item shown.
    bool looking = true;
    std::function<void()> look = [&] {
        if (!looking)
            return;
        // Posting again comes before the other checks, so that a look which returns early, with no
        // window yet or no new item, does not end the watching.
        PostDeferred(look);
        TForm* window = op.GetProgressWindow();
        if (!window || !window->GetVisible())
            return;
        EXPECT_EQ(window->GetCaption(), "Копирование отчётов");
        auto* item = dynamic_cast<TLabel*>(window->FindComponent("Item"));
        auto* bar = dynamic_cast<TProgressBar*>(window->FindComponent("Bar"));
        ASSERT_TRUE(item && bar);
        // The look runs far more often than the item changes; without this test the lists would
        // fill with repeats and the cancel would not come at the second item.
        if (!items.empty() && items.back() == item->GetCaption())
            return;
        items.push_back(item->GetCaption());
        done.push_back(bar->GetPosition());
        EXPECT_EQ(bar->GetMax(), 3);
        // At this point 1.txt is done and 2.txt is only announced, so the bar reads 1. The click
        // therefore leaves 1.txt copied and 2.txt untouched, and the lists end as the two names
        // with positions 0 and 1.
        if (items.size() == 2)
            dynamic_cast<TButton*>(window->FindComponent("CancelB"))->Click();
    };
    auto run = [&] {
        looking = true;
        PostDeferred(look);
        const bool result = op.Execute();
        looking = false;
        // One look is still queued when Execute returns. Running it now, with looking false, lets
        // it end without posting again, so none is left to use these local variables after the
        // test.
        ProcessMessages();
        return result;
    };
    EXPECT_FALSE(run());
    EXPECT_EQ(items, (std::vector<std::string> { folder.File("1.txt"), folder.File("2.txt") }));
    EXPECT_EQ(done, (std::vector<int> { 0, 1 })) << "the bar counts the items done";
    EXPECT_TRUE(op.GetAborted());
    EXPECT_TRUE(FileExists(folder.File("out/1.txt")));
    EXPECT_FALSE(FileExists(folder.File("out/2.txt"))) << "nothing after the cancel";
    EXPECT_EQ(op.GetProgressWindow(), nullptr) << "the window goes with the operation";

    op.Options |= flSilent;
    items.clear();
    EXPECT_TRUE(run());
    EXPECT_TRUE(items.empty()) << "a silent operation shows no window";
    // The flag was true after the cancelled run, so each Execute must clear it before it starts.
    EXPECT_FALSE(op.GetAborted());
    EXPECT_TRUE(FileExists(folder.File("out/3.txt")));
}

TEST(KitFileUtil, TheFileOperatorCopiesMovesRenamesAndDeletes)
{
    TTempFolder folder;
    Put(folder.File("a.txt"), "A");
    Put(folder.File("b.txt"), "B");
    Put(folder.File("tree/c.txt"), "C");
    // A new operator copies unless told otherwise: the first Execute runs without Operation being
    // set.
    TKitFileOperator op(nullptr);
    // Both separators are accepted, even mixed in one list. A file goes into the destination by
    // name, and a folder goes with all it holds.
    op.Source = folder.File("a.txt") + ";" + folder.File("b.txt") + "|" + folder.File("tree");
    op.Destination = folder.File("out");
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(Get(folder.File("out/a.txt")), "A");
    EXPECT_EQ(Get(folder.File("out/tree/c.txt")), "C");

    // The target out/a.txt exists from the first run, so the copy takes the next free name, "a
    // (2).txt".
    op.Options |= flRenameOnCollision;
    op.Source = folder.File("a.txt");
    op.Destination = folder.File("out/a.txt");
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(Get(folder.File("out/a (2).txt")), "A");

    op.Options = flFilesOnly;
    op.Operation = foMove;
    op.Source = folder.File("out/*");
    op.Destination = folder.File("moved");
    EXPECT_TRUE(op.Execute());
    EXPECT_TRUE(FileExists(folder.File("moved/b.txt")));
    EXPECT_TRUE(DirExists(folder.File("out/tree"))); // folders stay with flFilesOnly

    op.Operation = foRename;
    op.Source = folder.File("moved/b.txt");
    // A new name without a folder is taken relative to the source, so the file stays in moved.
    op.Destination = "renamed.txt";
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(Get(folder.File("moved/renamed.txt")), "B");
    // This source does exist, having come over with the move, and Destination still says
    // renamed.txt. The failure can therefore only come from the name being taken.
    op.Source = folder.File("moved/a.txt");
    EXPECT_FALSE(op.Execute()); // never over another file
    EXPECT_EQ(Get(folder.File("moved/renamed.txt")), "B");

    op.Operation = foCopy;
    op.Options = flMultiDest;
    op.Source = folder.File("a.txt") + ";" + folder.File("b.txt");
    op.Destination = folder.File("one");
    EXPECT_FALSE(op.Execute()); // two sources, one destination

    op.Operation = foDelete;
    // With no options set, the deletion does not ask for undo.
    op.Options = 0;
    op.Source = folder.File("out") + ";" + folder.File("missing");
    // One missing source makes the result false, yet the other is still deleted. GetAborted stays
    // false, because a failure is not the same as a cancel.
    EXPECT_FALSE(op.Execute());
    EXPECT_FALSE(DirExists(folder.File("out")));
    EXPECT_FALSE(op.GetAborted());
}

TEST(KitFileUtil, DeletingWithUndoGoesToTheRecycleBin)
{
    TTempFolder folder;
    // The recycle bin lies under this folder, so the deleted file lands where the test can read it
    // and not in the user's own bin. Options is left at its default, which already asks for undo.
    TEnvGuard home("XDG_DATA_HOME", folder.File("share"));
    fs::create_directories(folder.File("share"));
    Put(folder.File("work/old.txt"), "keep me");
    TKitFileOperator op(nullptr);
    op.Operation = foDelete;
    op.Source = folder.File("work/old.txt");
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(FileExists(folder.File("work/old.txt")));
    EXPECT_EQ(Get(folder.File("share/Trash/files/old.txt")), "keep me");
}
