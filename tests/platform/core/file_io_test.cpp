/*
 * Exercises atomic writes, whole reads and reads in pieces on real temporary folders. After a
 * write the target must hold either the new bytes or the untouched old ones with no temporary file
 * beside it, which is why the tests count or list folder entries. Refused reads show in two ways:
 * ReadFileBytes throws, while ReadWholeFile and TFilePieceReader return false and set errno. The
 * later tests run the same cases through WriteFileAtomic and through TAtomicFileWriter, which
 * takes its bytes by Write and ends with Commit.
 */
#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class FileIo : public testing::Test {
protected:
    // Counts names that begin with a dot too, so a hidden temporary file shows up. With one target
    // in the folder the count has to be 1.
    int EntryCount() const
    {
        int n = 0;
        DIR* d = opendir(Folder.Path().c_str());
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        closedir(d);
        return n;
    }
    // The test framework builds the fixture anew for each test, so every test starts with its own
    // folder.
    TTempFolder Folder { "vesk-fileio" };
};

}

TEST_F(FileIo, WritesReplacesAndReadsBack)
{
    std::string path = Folder.File("a.vsk");
    // The length is given because the text holds a zero byte: 5 + 1 + 5 = 11. Without it the
    // string would end after "first".
    WriteFileAtomic(path, std::string("first\0bytes", 11));
    EXPECT_EQ(ReadFileBytes(path, 100), std::string("first\0bytes", 11));
    WriteFileAtomic(path, "second");
    EXPECT_EQ(ReadFileBytes(path, 100), "second");
    EXPECT_EQ(EntryCount(), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also carries the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A private write narrows the mode of a file that is already there, from 0644 to 0600.
    WriteFileAtomic(path, "secret", TFilePrivacy::Private);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A shared write keeps the mode the file has.
    WriteFileAtomic(path, "again");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileIo, FailedWriteKeepsTheOriginalAndLeavesNoTemporaryFile)
{
    // Permission bits do not stop root, so the write below would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    std::string path = Folder.File("a.vsk");
    WriteFileAtomic(path, "original");
    // Without write permission on the folder no new file can be made in it, while the old file
    // could still be written in place. The failure shows that the bytes go through a new file.
    ASSERT_EQ(chmod(Folder.Path().c_str(), 0500), 0);
    try {
        WriteFileAtomic(path, "replacement");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
    // Given back before the checks, and so that the folder can be cleaned up afterwards.
    chmod(Folder.Path().c_str(), 0700);
    EXPECT_EQ(ReadFileBytes(path, 100), "original");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIo, ShortWriteKeepsTheOriginalEvenForRoot)
{
    // A file-size limit makes the write itself fail part-way, whoever runs
    // the test.
    std::string path = Folder.File("a.vsk");
    WriteFileAtomic(path, "original");
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process; ignored, it leaves the write to fail with an error
    // code instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // one again. The 8 bytes of "original" were written before, and the 1000 below break off after
    // 16.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        WriteFileAtomic(path, std::string(1000, 'x'));
    } catch (const Exception& e) {
        message = e.Message();
    }
    // Both settings hold for the whole process, so they go back before the expectations, whose
    // output may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The message has to say that the write failed.
    EXPECT_NE(message.find("запись не удалась"), std::string::npos) << message;
    EXPECT_EQ(ReadFileBytes(path, 100), "original");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIo, RenameOntoAFolderFailsAndRemovesTheTemporaryFile)
{
    // A folder in the target's place makes the last step fail after the
    // temporary file was written: it must not stay behind.
    std::string path = Folder.File("taken");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // A file cannot be renamed over a folder, and with this inside, the folder is not empty and
    // cannot be removed by a plain rmdir.
    ASSERT_EQ(mkdir((path + "/inner").c_str(), 0700), 0);
    EXPECT_THROW(WriteFileAtomic(path, "bytes"), Exception);
    // The one entry is the folder "taken" itself.
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIo, PrivateFilesGetPrivateFolders)
{
    std::string path = Folder.File("veskcfg/sub/registry.ini");
    // Neither folder exists yet: the write makes them, and the outer one is checked to be closed
    // to everyone but the owner.
    WriteFileAtomic(path, "Pass=x", TFilePrivacy::Private);
    struct stat st;
    ASSERT_EQ(stat(Folder.File("veskcfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "Pass=x");
    // Here a missing file is an answer and not an exception.
    EXPECT_FALSE(ReadWholeFile(Folder.File("none"), bytes));
}

TEST_F(FileIo, ReadingRefusesMissingFoldersAndOversizedFiles)
{
    EXPECT_FALSE(FileExists(Folder.File("none")));
    EXPECT_FALSE(FileExists(Folder.Path()));
    EXPECT_THROW(ReadFileBytes(Folder.File("none"), 10), Exception);
    EXPECT_THROW(ReadFileBytes(Folder.Path(), 10), Exception);
    // The limit is inclusive: 11 bytes are refused at 10 and read at 11.
    WriteFileAtomic(Folder.File("big"), std::string(11, 'x'));
    EXPECT_TRUE(FileExists(Folder.File("big")));
    EXPECT_THROW(ReadFileBytes(Folder.File("big"), 10), Exception);
    EXPECT_EQ(ReadFileBytes(Folder.File("big"), 11).size(), 11u);
}

TEST_F(FileIo, AnythingButARegularFileIsRefusedWithoutBeingOpened)
{
    // A FIFO opened for reading would wait for a writer: the read must be
    // refused before any open, so this test ending at all is part of it.
    std::string fifo = Folder.File("lang.en");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = Folder.File("folder.vsk");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : { fifo, folder, std::string("/dev/null") }) {
        EXPECT_EQ(FileKindOf(path), TFileKind::Other) << path;
        EXPECT_FALSE(FileExists(path)) << path;
        std::string bytes = "kept";
        // Cleared so that a value left by an earlier call cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(ReadWholeFile(path, bytes)) << path;
        // EISDIR stands for everything that is not a regular file, so the FIFO and the device
        // report it too.
        EXPECT_EQ(errno, EISDIR) << path;
        try {
            ReadFileBytes(path, 100);
            ADD_FAILURE() << path << " was read";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("это не обычный файл"), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(FileKindOf(Folder.File("none")), TFileKind::Missing);
    WriteFileAtomic(Folder.File("plain"), "x");
    EXPECT_EQ(FileKindOf(Folder.File("plain")), TFileKind::Regular);
}

TEST_F(FileIo, ReadsAFileWholeWhateverItsSize)
{
    // Nothing, one byte, one below 64 KiB, exactly 64 KiB, and a larger size that is no multiple
    // of it.
    for (size_t size : { size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(742123) }) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        WriteFileAtomic(Folder.File("f"), bytes);
        EXPECT_EQ(ReadFileBytes(Folder.File("f"), size), bytes) << size;
        // For an empty file, size - 1 would wrap round to the largest size_t and refuse nothing.
        if (size > 0) {
            EXPECT_THROW(ReadFileBytes(Folder.File("f"), size - 1), Exception) << size;
        }
    }
}

// A file read in pieces is checked and refused as a whole read is, and each
// piece holds the bytes at its offset, fewer only where the file ends; a
// file grown since the open tells its new size.
TEST_F(FileIo, AFileIsReadInPiecesWhereAsked)
{
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    std::string path = Folder.File("pieces");
    WriteFileAtomic(path, bytes);
    std::string fifo = Folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Refusal {
        std::string Path;
        size_t MaxSize;
        int Error;
    } refusals[] = {
        { Folder.File("none"), 1000000, ENOENT },
        { Folder.Path(), 1000000, EISDIR },
        { fifo, 1000000, EISDIR },
        { path, bytes.size() - 1, EFBIG },
    };
    for (const Refusal& r : refusals) {
        TFilePieceReader file;
        errno = 0;
        EXPECT_FALSE(file.Open(r.Path, r.MaxSize)) << r.Path;
        EXPECT_EQ(errno, r.Error) << r.Path;
    }

    TFilePieceReader file;
    ASSERT_TRUE(file.Open(path, bytes.size()));
    EXPECT_EQ(file.Size(), bytes.size());
    struct Piece {
        size_t Offset, Size, Expected;
    } pieces[] = { { 0, 16384, 16384 }, { 16380, 8, 8 }, { 99990, 100, 10 }, { 100000, 10, 0 }, { 200000, 10, 0 } };
    std::string buffer(16384, '\0');
    for (const Piece& p : pieces) {
        ssize_t n = file.ReadAt(p.Offset, buffer.data(), p.Size);
        ASSERT_EQ(n, static_cast<ssize_t>(p.Expected)) << p.Offset;
        // substr throws when it starts beyond the end, so offset 200000 is held to 100000, where
        // it gives an empty string.
        EXPECT_EQ(buffer.substr(0, p.Expected), bytes.substr(std::min(p.Offset, bytes.size()), p.Expected)) << p.Offset;
    }
    // The unnamed stream closes at the end of the statement, so the four bytes are in the file
    // before the sizes are asked.
    std::ofstream(path, std::ios::app) << "more";
    // Size keeps what was found at opening; SizeNow asks again and gets 100004.
    EXPECT_EQ(file.Size(), bytes.size());
    EXPECT_EQ(file.SizeNow(), bytes.size() + 4);
}

TEST_F(FileIo, AWriteRemovesWhatKilledWritesOfItsTargetLeftBehind)
{
    // Both kinds of writer: the whole-file write and the piece-by-piece one.
    const std::function<void(const std::string&)> writers[] = {
        [](const std::string& path) { WriteFileAtomic(path, "new"); },
        [](const std::string& path) {
            TAtomicFileWriter writer(path);
            ASSERT_TRUE(writer.Write("new", 3));
            writer.Commit();
        },
    };
    for (const auto& write : writers) {
        TTempFolder folder { "vesk-leftovers" };
        // Makes a file of that name in this round's folder and closes it at once, so it is
        // complete and unlocked.
        auto plant = [&](const std::string& name) {
            std::ofstream(folder.File(name)) << "old bytes";
            return folder.File(name);
        };
        // A leftover is named by a dot, the target's name, ".vesk-tmp-" and six letters or digits.
        const std::string gone[] = { ".site.vsk.vesk-tmp-a1B2c3", ".site.vsk.vesk-tmp-ZZZZZZ", ".site.vsk.vesk-tmp-000000" };
        const std::string kept[] = {
            ".site.vsk.backup",            // the user's own file
            ".site.vsk.Ab12Cd",            // no marker of ours: not proven to be ours
            ".other.vsk.vesk-tmp-a1B2c3",  // another target's
            ".site.vsk.vesk-tmp-a1B2c",    // not a name a writer makes
            ".site.vsk.vesk-tmp-a1B2c3.x",
            "site.vsk.vesk-tmp-a1B2c3",
            ".site.vsk.vesk-tmp-locked",   // still being written by someone
        };
        for (const std::string& name : gone)
            plant(name);
        for (const std::string& name : kept)
            plant(name);
        // "locked" has six letters, so this name fits the pattern of a leftover and only the lock
        // saves it. flock belongs to the open file and not to the process, so the writer meets the
        // lock although it runs in the same process.
        int busy = open(folder.File(".site.vsk.vesk-tmp-locked").c_str(), O_RDONLY);
        ASSERT_GE(busy, 0);
        ASSERT_EQ(flock(busy, LOCK_EX), 0);

        std::string target = folder.File("site.vsk");
        write(target);
        // Closing gives up the lock, so it has to wait until the write is done.
        close(busy);
        EXPECT_EQ(ReadFileBytes(target, 10), "new");
        for (const std::string& name : gone)
            EXPECT_FALSE(FileExists(folder.File(name))) << name;
        for (const std::string& name : kept)
            EXPECT_TRUE(FileExists(folder.File(name))) << name;
    }
}

namespace {

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list.
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    // readdir promises no order, so the names are sorted to make two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A missing path counts as no
    // link.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkTextOf(const std::string& path)
{
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    // readlink adds no closing zero, so the length comes from its result. A failure gives an empty
    // string.
    return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

// Both kinds of writer, the whole-file write and the piece-by-piece one.
const std::function<void(const std::string&, const std::string&)> Writers[] = {
    [](const std::string& path, const std::string& bytes) { WriteFileAtomic(path, bytes); },
    [](const std::string& path, const std::string& bytes) {
        TAtomicFileWriter writer(path);
        // A failed assertion returns from this function only, so Commit is skipped and the test
        // goes on.
        ASSERT_TRUE(writer.Write(bytes.data(), bytes.size()));
        writer.Commit();
    },
};

}

// A user keeps the site's file in a shared folder and links it into his
// own: a save through the link writes the shared file, beside itself, and
// the link stays a link to it.
TEST(FileIoLinks, ASaveThroughALinkWritesTheFileItLeadsToAndKeepsTheLink)
{
    struct TCase {
        const char* Name;
        // Links made in "home" (name, text), the last one saved through.
        std::vector<std::pair<std::string, std::string>> Links;
        // The file in "shared" that gets the bytes, and whether it is there
        // before the save.
        const char* Target;
        bool Exists;
    };
    const TCase cases[] = {
        { "a link to a file in another folder", { { "site.vsk", "@shared/site.vsk" } }, "site.vsk", true },
        { "a relative link", { { "site.vsk", "../shared/site.vsk" } }, "site.vsk", true },
        { "a chain of two links", { { "middle.vsk", "@shared/site.vsk" }, { "site.vsk", "middle.vsk" } }, "site.vsk",
            true },
        { "a dangling link", { { "site.vsk", "../shared/new.vsk" } }, "new.vsk", false },
    };
    for (const auto& write : Writers) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            TTempFolder root { "vesk-links" };
            const std::string home = root.File("home");
            const std::string shared = root.File("shared");
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
            ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
            const std::string target = shared + "/" + c.Target;
            if (c.Exists) {
                WriteFileAtomic(target, "old configuration");
                // Differs from the 0644 of a new file, so a save that lost the old mode would
                // show.
                ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            }
            std::vector<std::string> texts;
            for (const auto& [name, text] : c.Links) {
                // The temporary folder's path is known only at run time, so a leading "@" stands
                // for it: "@shared/site.vsk" becomes the full path. Other texts go into the link
                // as they are and are resolved from the folder the link lies in.
                std::string linkText = text[0] == '@' ? root.File(text.substr(1)) : text;
                ASSERT_EQ(symlink(linkText.c_str(), (home + "/" + name).c_str()), 0);
                texts.push_back(linkText);
            }
            // Taken after the links are made, so the later comparison shows only what the save
            // added or removed.
            const std::vector<std::string> homeBefore = NamesIn(home);
            const std::string saved = home + "/" + c.Links.back().first;

            write(saved, "new configuration");

            // In the chain the link in the middle has to survive as well, with its text unchanged.
            for (size_t i = 0; i < c.Links.size(); ++i) {
                const std::string link = home + "/" + c.Links[i].first;
                EXPECT_TRUE(IsLink(link)) << link;
                EXPECT_EQ(LinkTextOf(link), texts[i]) << link;
            }
            EXPECT_EQ(ReadFileBytes(target, 100), "new configuration");
            EXPECT_EQ(ReadFileBytes(saved, 100), "new configuration");
            struct stat st {};
            // stat is asked about the shared file: one that was there keeps 0640, and one made
            // through the dangling link gets 0644.
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.Exists ? 0640u : 0644u);
            EXPECT_EQ(NamesIn(home), homeBefore) << "nothing left beside the link";
            EXPECT_EQ(NamesIn(shared), std::vector<std::string> { c.Target }) << "nothing left beside the file";
        }
    }
}

// A link that leads nowhere a file can be made, or round in a circle, is
// refused with the reason, and nothing is made anywhere.
TEST(FileIoLinks, ALinkIntoAMissingFolderOrALoopIsRefusedWithTheReason)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Links;
        // A piece of the expected message: that the folder does not exist, or that the links run
        // in a circle.
        const char* Says;
    };
    const TCase cases[] = {
        { "a dangling link into a missing folder", { { "site.vsk", "gone/new.vsk" } }, "которой нет" },
        { "a link to itself", { { "site.vsk", "site.vsk" } }, "по кругу" },
        { "two links leading to each other", { { "a.vsk", "site.vsk" }, { "site.vsk", "a.vsk" } }, "по кругу" },
    };
    for (const auto& write : Writers) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            TTempFolder folder { "vesk-links" };
            for (const auto& [name, text] : c.Links)
                ASSERT_EQ(symlink(text.c_str(), folder.File(name).c_str()), 0);
            const std::vector<std::string> before = NamesIn(folder.Path());
            const std::string saved = folder.File("site.vsk");
            // Stays empty if nothing is thrown, and then both searches below fail, so no separate
            // check for a missing exception is needed.
            std::string message;
            try {
                write(saved, "bytes");
            } catch (const EFileWriteError& e) {
                message = e.Message();
            }
            // The error names the path the caller saved to, not the place the link leads to.
            EXPECT_NE(message.find(saved), std::string::npos) << message;
            EXPECT_NE(message.find(c.Says), std::string::npos) << message;
            EXPECT_TRUE(IsLink(saved));
            // The missing folder "gone" is not made for the link's sake, and no temporary file
            // stays behind.
            EXPECT_EQ(NamesIn(folder.Path()), before);
        }
    }
}
