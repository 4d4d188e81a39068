#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileIo : public testing::Test {
protected:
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
    TTempFolder Folder { "vesk-fileio" };
};

}

TEST_F(FileIo, WritesReplacesAndReadsBack)
{
    std::string path = Folder.File("a.vsk");
    WriteFileAtomic(path, std::string("first\0bytes", 11));
    EXPECT_EQ(ReadFileBytes(path, 100), std::string("first\0bytes", 11));
    WriteFileAtomic(path, "second");
    EXPECT_EQ(ReadFileBytes(path, 100), "second");
    EXPECT_EQ(EntryCount(), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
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
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    std::string path = Folder.File("a.vsk");
    WriteFileAtomic(path, "original");
    ASSERT_EQ(chmod(Folder.Path().c_str(), 0500), 0);
    try {
        WriteFileAtomic(path, "replacement");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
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
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        WriteFileAtomic(path, std::string(1000, 'x'));
    } catch (const Exception& e) {
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(message.find("writing failed"), std::string::npos) << message;
    EXPECT_EQ(ReadFileBytes(path, 100), "original");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIo, RenameOntoAFolderFailsAndRemovesTheTemporaryFile)
{
    // A folder in the target's place makes the last step fail after the
    // temporary file was written: it must not stay behind.
    std::string path = Folder.File("taken");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((path + "/inner").c_str(), 0700), 0);
    EXPECT_THROW(WriteFileAtomic(path, "bytes"), Exception);
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIo, PrivateFilesGetPrivateFolders)
{
    std::string path = Folder.File("veskcfg/sub/registry.ini");
    WriteFileAtomic(path, "Pass=x", TFilePrivacy::Private);
    struct stat st;
    ASSERT_EQ(stat(Folder.File("veskcfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "Pass=x");
    EXPECT_FALSE(ReadWholeFile(Folder.File("none"), bytes));
}

TEST_F(FileIo, ReadingRefusesMissingFoldersAndOversizedFiles)
{
    EXPECT_FALSE(FileExists(Folder.File("none")));
    EXPECT_FALSE(FileExists(Folder.Path()));
    EXPECT_THROW(ReadFileBytes(Folder.File("none"), 10), Exception);
    EXPECT_THROW(ReadFileBytes(Folder.Path(), 10), Exception);
    WriteFileAtomic(Folder.File("big"), std::string(11, 'x'));
    EXPECT_TRUE(FileExists(Folder.File("big")));
    EXPECT_THROW(ReadFileBytes(Folder.File("big"), 10), Exception);
    EXPECT_EQ(ReadFileBytes(Folder.File("big"), 11).size(), 11u);
}
