/*
 * Creates swap files in a temporary folder and checks their names, their mode on disk and their
 * removal. Names start with the given prefix, end with the suffix if there is one, and differ
 * between calls.
 */
#include "platform/core/swap_file.h"

#include "platform/core/file_errors.h"
#include "platform/core/file_io.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(SwapFile, UniquePrivateFilesRemovedOnRequest)
{
    TTempFolder folder("veskcfg-swap");
    std::string a = CreateSwapFile(folder.Path(), "vez");
    // A trailing slash on the folder is accepted as well.
    std::string b = CreateSwapFile(folder.Path() + "/", "vez");
    EXPECT_NE(a, b);
    EXPECT_EQ(FolderOf(a), folder.Path());
    EXPECT_EQ(a.substr(folder.Path().size() + 1, 3), "vez");
    struct stat info {};
    ASSERT_EQ(stat(a.c_str(), &info), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(RemoveSwapFile(a));
    EXPECT_FALSE(FileExists(a));
    // Removing a file that is already gone returns false instead of throwing.
    EXPECT_FALSE(RemoveSwapFile(a));
    EXPECT_TRUE(RemoveSwapFile(b));
    EXPECT_THROW(CreateSwapFile(folder.File("missing"), "vez"), EFCreateError);
}

TEST(SwapFile, ASuffixEndsTheNameAndNeverMeetsAnExistingFile)
{
    TTempFolder folder("veskcfg-swap");
    std::string a = CreateSwapFile(folder.Path(), "vez", ".pdf");
    std::string b = CreateSwapFile(folder.Path(), "vez", ".pdf");
    EXPECT_NE(a, b);
    // Stops here on a shorter name, since the subtraction below would wrap around.
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a.substr(a.size() - 4), ".pdf");
    EXPECT_EQ(a.substr(folder.Path().size() + 1, 3), "vez");
    struct stat info {};
    ASSERT_EQ(stat(a.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_TRUE(RemoveSwapFile(a));
    EXPECT_TRUE(RemoveSwapFile(b));
}
