/*
 * Checks, in temporary folders of their own, that an atomic write leaves its target alone until it
 * is committed, that attributes are reported and set as fa flags, and that a file date survives
 * being set and read. The tests create their files with WriteFileAtomic, so that helper has to
 * work before the other results mean anything. Missing paths are tried too and give -1, false or
 * an exception, depending on the call.
 */
#include "platform/core/file_io.h"
#include "platform/core/file_system.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(AtomicFileWriter, TheTargetChangesOnlyOnCommit)
{
    TTempFolder folder;
    std::string target = folder.File("out.txt");
    WriteFileAtomic(target, "old");
    {
        TAtomicFileWriter writer(target);
        EXPECT_TRUE(writer.Write("new ", 4));
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(target, bytes));
        EXPECT_EQ(bytes, "old");
    } // abandoned
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_EQ(bytes, "old");
    // One entry in the folder means the abandoned writer left no temporary file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    {
        TAtomicFileWriter writer(target);
        EXPECT_TRUE(writer.Write("new ", 4));
        EXPECT_TRUE(writer.Write("text", 4));
        writer.Commit();
    }
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_EQ(bytes, "new text");
    EXPECT_THROW(TAtomicFileWriter(folder.File("missing/x")), EFileWriteError);
}

TEST(FileSystem, AttributesOfFilesFoldersAndLinks)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("f"), "x");
    fs::create_directory(folder.File("d"));
    fs::create_symlink(folder.File("d"), folder.File(".link"));
    EXPECT_EQ(FileGetAttr(folder.File("f")), faArchive);
    EXPECT_EQ(FileGetAttr(folder.File("d")), faDirectory);
    // The link carries the flags of the folder it points to as well as its own, and the leading
    // dot makes it hidden.
    EXPECT_EQ(FileGetAttr(folder.File(".link")), faSymLink | faDirectory | faHidden);
    EXPECT_EQ(FileGetAttr(folder.File("missing")), -1);
    EXPECT_TRUE(FileSetAttr(folder.File("f"), faReadOnly));
    EXPECT_EQ(FileGetAttr(folder.File("f")), faArchive | faReadOnly);
    // Zero clears the read-only flag, yet faArchive is still reported for a plain file.
    EXPECT_TRUE(FileSetAttr(folder.File("f"), 0));
    EXPECT_EQ(FileGetAttr(folder.File("f")), faArchive);
    EXPECT_FALSE(FileSetAttr(folder.File("missing"), 0));
}

TEST(FileSystem, FileDatesRoundTripInLocalTime)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("f"), "x");
    TDateTime date = EncodeDateTime(2001, 12, 31, 23, 59, 58, 250);
    ASSERT_TRUE(SetFileDate(folder.File("f"), date));
    TDateTime read = 0;
    ASSERT_TRUE(GetFileDate(folder.File("f"), read));
    // Counted in days, 1e-8 is about 0.9 ms, so the 250 ms of the date must survive too.
    EXPECT_NEAR(read, date, 1e-8);
    EXPECT_FALSE(GetFileDate(folder.File("missing"), read));
    EXPECT_FALSE(SetFileDate(folder.File("missing"), date));
}
