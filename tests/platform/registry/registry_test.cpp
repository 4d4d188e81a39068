/*
 * Tests a registry kept in an ini-style text file, from single values up to the settings interface
 * built on it. TRegistry works on keys and typed values, TRegIniFile and TRegistryIniFile read and
 * write sections below a key, and all of them go through one store file whose path comes from an
 * environment variable. Batches change when that file is read or written: a read batch reuses one
 * reading, a change batch holds its writes back until Commit. Child processes stand in for other
 * programs that use the same file. The machine-wide registry reads a file of its own.
 */
#include "platform/core/file_io.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "tests/support/machine_registry.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/open_counter.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Points the store at a fresh file in a fresh folder for one test.
class RegistryTest : public testing::Test {
protected:
    // Only the path is set. The store folder does not exist yet, so the first write has to create
    // it, and tests that place a file by hand make the folder themselves.
    void SetUp() override
    {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        FOld = std::getenv("VESKCFG_REGISTRY") ? std::getenv("VESKCFG_REGISTRY") : "";
        setenv("VESKCFG_REGISTRY", Folder.File("store/registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("VESKCFG_REGISTRY", FOld.c_str(), 1);
    }
    // Reads the raw bytes past the registry classes, so a test can tell what is on disk from what
    // a thread sees of its own uncommitted changes.
    static std::string Contents()
    {
        std::string bytes;
        ReadWholeFile(TRegistryStore::FileName(), bytes);
        return bytes;
    }
    // Runs body in a child process and returns its exit status.
    template<typename F>
    static int InChild(F body)
    {
        pid_t pid = fork();
        // _exit ends the child without running the exit handlers and buffered output it inherited
        // from the test program.
        if (pid == 0)
            _exit(body());
        int status = -1;
        waitpid(pid, &status, 0);
        // A child that ended in any way but a normal exit gives -1, which no exit status can
        // equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TTempFolder Folder { "veskcfg-reg" };
    std::string FOld;
};

// The leading backslash makes the path start at the root, and the trailing one is ignored, so the
// key is the same with or without it.
const char AppKey[] = "\\Software\\Kormeth\\VESKCfg2\\";

}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndAWrongTypeIsAReadError)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AppKey, true));
    reg.WriteString("Lang", "ru");
    reg.WriteInteger("Format", -2);
    // Value names are found whatever their case, though they keep the spelling they were first
    // written with, as the list of names below shows.
    EXPECT_EQ(reg.GetDataType("lang"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("FORMAT"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("none"), TRegDataType::rdUnknown);
    EXPECT_EQ(reg.ReadString("LANG"), "ru");
    EXPECT_EQ(reg.ReadInteger("format"), -2);
    // A missing text reads as empty, while a missing integer throws, as does a value of the other
    // type.
    EXPECT_EQ(reg.ReadString("none"), "");
    EXPECT_THROW(reg.ReadString("Format"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Lang"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("none"), ERegistryException);
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string> { "Lang", "Format" }));
    EXPECT_TRUE(reg.DeleteValue("lang"));
    // The result says whether there was a value to delete; a missing one is not an error.
    EXPECT_FALSE(reg.DeleteValue("lang"));
    EXPECT_FALSE(reg.ValueExists("Lang"));
}

// A user maps a port by typing a line into the file, with no type before
// the text: it reads as text, as a stored string does; an integer does not.
TEST_F(RegistryTest, AValueTypedByHandWithoutATypeReadsAsText)
{
    // The file is written here directly and not through the store, so its folder has to be made
    // first.
    MakeFolders(Folder.File("store"), TFilePrivacy::Private);
    // The lines cover a text without a type, blanks around the equals sign, a value of another
    // type, an empty text and an escape, where %25 stands for a percent sign.
    WriteFileAtomic(TRegistryStore::FileName(),
        "[Software\\Kormeth\\VESKCfg2\\Ports]\n"
        "COM1=/dev/pts/7\n"
        "COM2 = sz:/dev/ttyUSB1\n"
        "COM3=dword:00000007\n"
        "COM4=\n"
        "COM5=sz:100%25\n");
    struct TCase {
        const char* Name;
        bool Read;
        const char* Text;
    };
    const TCase cases[] = {
        { "COM1", true, "/dev/pts/7" },
        { "com2", true, "/dev/ttyUSB1" },
        { "COM3", false, "" },
        { "COM4", true, "" },
        { "COM5", true, "100%" },
        { "COM6", false, "" },
    };
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kormeth\\VESKCfg2\\Ports", false));
    for (const TCase& c : cases) {
        // The starting text shows that ReadText leaves the caller's string alone when it returns
        // false. COM4 differs from the missing COM6 in just this way: it reads as an empty text
        // and returns true.
        std::string text = "untouched";
        EXPECT_EQ(reg.ReadText(c.Name, text), c.Read) << c.Name;
        EXPECT_EQ(text, c.Read ? c.Text : "untouched") << c.Name;
    }
}

TEST_F(RegistryTest, NamesAndTextsWithAwkwardCharactersRoundTrip)
{
    // Each text holds something with a meaning in an ini file: the equals sign, blanks at the
    // ends, the escape sign, line breaks, brackets or a semicolon. It is used in the value's name
    // as well, so names must be escaped just like values.
    const std::string texts[] = { "a=b", " lead and trail ", "100%", "two\nlines\r", "[x]", ";semi", "Пароль", "" };
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    for (const auto& t : texts)
        reg.WriteString("n" + t, t);
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\software\\TEST", false));
    for (const auto& t : texts)
        EXPECT_EQ(again.ReadString("n" + t), t) << t;
    // The count shows that no two of the awkward names ran together into one and that none was
    // split in two.
    EXPECT_EQ(again.GetValueNames().size(), std::size(texts));
}

TEST_F(RegistryTest, KeysOpenRelativeOrFromTheRootAndDeleteWithTheirSubkeys)
{
    TRegistry reg;
    // Without the create flag, opening a missing key returns false and leaves nothing behind, as
    // the next check shows.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Kormeth", false));
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kormeth\\VESKCfg2\\OverPrint\\", true));
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Kormeth\\VESKCfg2\\OverPrint");
    // Parents exist as soon as a child does.
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\kormeth"));
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    // Without a leading backslash the name is taken below the open key, here Software.
    ASSERT_TRUE(reg.OpenKey("Other", true));
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Other");
    reg.OpenKey("\\Software", false);
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string> { "Kormeth", "Other" }));
    // Deleting is relative to the open key too and takes the whole tree below the name, here down
    // to OverPrint. A second delete finds nothing and returns false.
    EXPECT_TRUE(reg.DeleteKey("kormeth"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Kormeth\\VESKCfg2\\OverPrint"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Other"));
    EXPECT_FALSE(reg.DeleteKey("Kormeth"));
    EXPECT_THROW(reg.OpenKey("bad]name", true), ERegistryException);
}

// A key name the file cannot keep in a section header as it is would be
// written where no read of it looks: refused, and nothing written.
TEST_F(RegistryTest, KeyNamesTheFileCannotKeepAreRefusedAndNothingIsWritten)
{
    TRegistry reg;
    // Blanks inside a part of the path are allowed; just those at either end of a part are refused
    // below.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kept Key\\Inner Name", true));
    const std::string before = Contents();
    for (const char* name : { "bad]name", "bad[name", "two\nlines", "tab\there", " Leading", "Trailing ",
             "\\Software\\Middle \\Key", "\\Software\\ Middle\\Key" }) {
        EXPECT_THROW(reg.OpenKey(name, true), ERegistryException) << name;
        // Even a question about such a name throws. An answer of false would suggest that the key
        // could be created.
        EXPECT_THROW(reg.KeyExists(name), ERegistryException) << name;
    }
    EXPECT_EQ(Contents(), before);
}

TEST_F(RegistryTest, EachRootIsANamespaceOfItsOwn)
{
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\Kormeth", true));
    user.WriteString("Name", "user");
    // Taken before any other root is used, to compare with the file after the machine's key has
    // been deleted again.
    std::string userOnly = Contents();
    EXPECT_NE(userOnly.find("[Software\\Kormeth]"), std::string::npos); // names as they always were

    TRegistry machine;
    machine.SetRootKey(TRegRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists("\\Software\\Kormeth"));
    EXPECT_FALSE(machine.OpenKey("\\Software\\Kormeth", false));
    ASSERT_TRUE(machine.OpenKey("\\Software\\Kormeth", true));
    // The new key starts empty: the user's Name under the same path does not show through.
    EXPECT_EQ(machine.ReadString("Name"), "");
    machine.WriteString("Name", "machine");
    TRegistry users;
    users.SetRootKey(TRegRoot::Users);
    EXPECT_FALSE(users.KeyExists("\\Software"));

    EXPECT_EQ(user.ReadString("Name"), "user");
    EXPECT_EQ(machine.ReadString("Name"), "machine");
    // With no key open, GetKeyNames lists the top of the object's own root.
    user.CloseKey();
    machine.CloseKey();
    EXPECT_EQ(user.GetKeyNames(), (std::vector<std::string> { "Software" }));
    EXPECT_EQ(machine.GetKeyNames(), (std::vector<std::string> { "Software" }));
    EXPECT_TRUE(machine.DeleteKey("Software"));
    EXPECT_FALSE(machine.KeyExists("\\Software"));
    // Deleting the machine's tree brings the file back byte for byte, so no section of that root
    // is left and the user's part was not rewritten differently.
    EXPECT_EQ(Contents(), userOnly);
    EXPECT_TRUE(user.OpenKey("\\Software\\Kormeth", false));
    EXPECT_EQ(user.ReadString("Name"), "user");
}

TEST_F(RegistryTest, TheStoreIsPrivateToTheUser)
{
    TRegistry reg;
    reg.OpenKey(AppKey, true);
    reg.WriteString("Pass", "secret");
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(stat(TRegistryStore::FileName().c_str(), &file), 0);
    ASSERT_EQ(stat(Folder.File("store").c_str(), &folder), 0);
    // The mask keeps the permission bits: the owner may read and write the file, and no one else
    // has access to it or to the folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, ValuesRoundTripAcrossTwoProcesses)
{
    int wrote = InChild([] {
        TRegistry reg;
        reg.OpenKey(AppKey, true);
        reg.WriteString("Name", "admin");
        reg.WriteInteger("Poll", 55);
        return 0;
    });
    ASSERT_EQ(wrote, 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AppKey, false));
    EXPECT_EQ(reg.ReadString("Name"), "admin");
    EXPECT_EQ(reg.ReadInteger("Poll"), 55);
    // This object was opened before the second child starts, so the child can see the new text
    // only if the write has already reached the file.
    reg.WriteString("Name", "changed");
    int read = InChild([] {
        TRegistry child;
        return child.OpenKey(AppKey, false) && child.ReadString("Name") == "changed" ? 0 : 1;
    });
    EXPECT_EQ(read, 0);
}

TEST_F(RegistryTest, ConcurrentWritersFromTwoProcessesLoseNothing)
{
    constexpr int Values = 40;
    // Forked before anything is written, so both processes also compete to create the store and
    // the key.
    pid_t pid = fork();
    auto writeMany = [](const char* prefix) {
        TRegistry reg;
        reg.OpenKey(AppKey, true);
        for (int i = 0; i < Values; ++i)
            reg.WriteInteger(prefix + std::to_string(i), i);
    };
    if (pid == 0) {
        writeMany("child");
        // Leaves at once, so that the child does not go on to run the remaining tests.
        _exit(0);
    }
    writeMany("parent");
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    TRegistry reg;
    reg.OpenKey(AppKey, false);
    EXPECT_EQ(reg.GetValueNames().size(), 2u * Values);
    EXPECT_EQ(reg.ReadInteger("child39"), 39);
    EXPECT_EQ(reg.ReadInteger("parent0"), 0);
}

TEST_F(RegistryTest, RegIniFileStoresIntegersAsTextAndCreatesItsKey)
{
    {
        // Constructing the object is enough to create the key, unlike opening a TRegistry without
        // the create flag.
        TRegIniFile ini(AppKey);
        EXPECT_TRUE(TRegistry().KeyExists(AppKey));
        // An empty section name means the key itself; any other names a subkey, like Sub below.
        EXPECT_EQ(ini.ReadInteger("", "Poll", 55), 55);
        ini.WriteInteger("", "Poll", 100);
        ini.WriteString("", "Addr", "300x");
        ini.WriteBool("Sub", "On", true);
    }
    TRegistry reg;
    reg.OpenKey(AppKey, false);
    // TRegIniFile stores its integers as text, so a TRegistry must read them with ReadString.
    EXPECT_EQ(reg.GetDataType("Poll"), TRegDataType::rdString);
    EXPECT_EQ(reg.ReadString("Poll"), "100");
    TRegIniFile ini(AppKey);
    EXPECT_EQ(ini.ReadInteger("", "Poll", 55), 100);
    // Text that is no number gives the caller's default.
    EXPECT_EQ(ini.ReadInteger("", "Addr", 0), 0);
    EXPECT_TRUE(ini.ReadBool("sub", "on", false));
    EXPECT_EQ(ini.ReadSection("Sub"), (std::vector<std::string> { "On" }));
    ini.EraseSection("Sub");
    EXPECT_FALSE(TRegistry().KeyExists(std::string(AppKey) + "Sub"));
}

TEST_F(RegistryTest, AWrongTypedValueIsAReadErrorThatTheCallersDefaultCovers)
{
    TRegistry reg;
    reg.OpenKey(AppKey, true);
    reg.WriteInteger("Name", 5);
    TRegIniFile ini(AppKey);
    // The default covers a missing value but not one of the wrong type, so a caller has to catch
    // the error itself.
    EXPECT_THROW(ini.ReadString("", "Name", "dflt"), ERegistryException);
    // How a settings reader keeps going: the default stands in.
    std::string name = "dflt";
    try {
        name = ini.ReadString("", "Name", "dflt");
    } catch (const ERegistryException&) {
    }
    EXPECT_EQ(name, "dflt");
    // An integer stored as such still reads as an integer.
    EXPECT_EQ(ini.ReadInteger("", "Name", 0), 5);
}

TEST_F(RegistryTest, RegistryIniFileKeepsAnExistingTextValueAsText)
{
    std::string key = std::string(AppKey) + "OverPrint";
    TRegistry reg;
    reg.OpenKey(key, true);
    reg.WriteString("Format", "1");
    TRegistryIniFile ini(AppKey);
    EXPECT_EQ(ini.ReadInteger("OverPrint", "Format", 0), 1);
    // The write follows the type already stored: Format holds text and becomes the text 0, while
    // Fresh is new and becomes an integer. Other readers of an existing value thus keep finding
    // the type they expect.
    ini.WriteInteger("OverPrint", "Format", 0);
    ini.WriteInteger("OverPrint", "Fresh", 1);
    reg.OpenKey(key, false);
    EXPECT_EQ(reg.GetDataType("Format"), TRegDataType::rdString);
    EXPECT_EQ(reg.ReadString("Format"), "0");
    EXPECT_EQ(reg.GetDataType("Fresh"), TRegDataType::rdInteger);
    EXPECT_EQ(ini.ReadInteger("OverPrint", "Fresh", 0), 1);
    // A value of the other type reads as the default.
    EXPECT_EQ(ini.ReadString("OverPrint", "Fresh", "none"), "none");
    ini.WriteString("OverPrint", "FC", "12");
    EXPECT_EQ(ini.ReadString("OverPrint", "FC", ""), "12");
    EXPECT_EQ(ini.ReadString("Missing", "FC", "d"), "d");
}

TEST_F(RegistryTest, AnUnreadableStoreIsAnErrorAndIsNotOverwritten)
{
    // A folder where the file should be cannot be read as a file.
    ASSERT_EQ(mkdir(Folder.File("store").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(TRegistryStore::FileName().c_str(), 0700), 0);
    TRegistry reg;
    EXPECT_THROW(reg.OpenKey(AppKey, true), ERegistryException);
    struct stat st {};
    // The folder is still there, so the failed open put no new file in its place.
    ASSERT_EQ(stat(TRegistryStore::FileName().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A settings file that is no file, or one far larger than any store of
// ours, is refused with what it is: every read fails (callers then keep
// their defaults) and nothing is written over it.
TEST_F(RegistryTest, ASettingsFileThatIsNoFileOrTooLargeIsRefusedWithItsReasonAndLeftAsItIs)
{
    ASSERT_EQ(mkdir(Folder.File("store").c_str(), 0700), 0);
    const std::string path = TRegistryStore::FileName();
    // A store holding the key and a value, padded with comment lines to the
    // size asked for.
    auto store = [&](size_t size) {
        std::string text = "[Software\\Kormeth\\VESKCfg2]\nName=sz:admin\n";
        // Each turn adds at most 1000 bytes, counting the line end, and never more than are
        // missing. With 1 byte missing it adds zero semicolons and a line end, so the text comes
        // to exactly the size asked for.
        while (text.size() < size)
            text += std::string(std::min<size_t>(999, size - text.size() - 1), ';') + "\n";
        WriteFileAtomic(path, text, TFilePrivacy::Private);
        return text;
    };
    struct TCase {
        const char* Name;
        // Returns nothing because the ASSERT macros can only be used in a function returning void.
        std::function<void()> Make;
        const char* Says;
    };
    const TCase cases[] = {
        { "a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "это не обычный файл" },
        { "a device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }, "это не обычный файл" },
        { "a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, "это не обычный файл" },
        { "a file over the limit", [&] { store(TRegistryStore::MaxFileSize + 1); },
            "больше 4194304 байт" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the link itself and not the device it points to.
        std::filesystem::remove_all(path);
        c.Make();
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::string bytes;
        // The content can be compared just for a regular file. Reading the FIFO would wait for a
        // writer, and the device has no end.
        const bool regular = S_ISREG(before.st_mode);
        if (regular) {
            ASSERT_TRUE(ReadWholeFile(path, bytes));
        }
        // The ways into the store: plain reads through all three classes, a read batch, a direct
        // write and a change batch. Each has to be refused, as any of them could hang on the file
        // or replace it.
        const std::function<void()> uses[] = {
            [] { TRegistry().KeyExists(AppKey); },
            [] { TRegIniFile(AppKey).ReadString("", "Name", "default"); },
            [] { TRegistryIniFile(AppKey).ReadString("", "Name", "default"); },
            [] { TRegistryStore::TReadBatch reading; TRegistry().KeyExists(AppKey); },
            [] {
                TRegistry reg;
                reg.OpenKey(AppKey, true);
                reg.WriteString("Name", "written");
            },
            [] {
                TRegistryStore::TBatch batch;
                TRegistry().DeleteKey(AppKey);
                batch.Commit();
            },
        };
        for (const auto& use : uses) {
            // The message has to name the file as well as the reason, so that the user knows which
            // file to look at.
            std::string message = RefusalOf(path, use);
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        }
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        // Replacing the file by a new one of the same name would change its inode number, even if
        // the content were equal.
        EXPECT_EQ(after.st_ino, before.st_ino) << "written over";
        if (regular) {
            std::string now;
            ASSERT_TRUE(ReadWholeFile(path, now));
            EXPECT_EQ(now, bytes);
        }
    }
    // At the limit a store still reads.
    std::filesystem::remove_all(path);
    // The limit itself is still allowed: MaxFileSize bytes are read, one byte more was refused
    // above.
    store(TRegistryStore::MaxFileSize);
    EXPECT_EQ(TRegIniFile(AppKey).ReadString("", "Name", "default"), "admin");
}

// One reading of the file serves every question a settings read asks of
// the store, and a read batch serves a window's whole set of reads.
TEST_F(RegistryTest, EachSettingsReadOpensTheStoreOnce)
{
    // This path starts with a backslash and the one for reg below does not; both name the same
    // key.
    TRegistryIniFile ini("\\Software\\Test");
    for (int i = 0; i < 10; ++i) {
        ini.WriteString("Form", "Text" + std::to_string(i), "t" + std::to_string(i));
        ini.WriteInteger("Form", "Number" + std::to_string(i), i);
    }
    TRegIniFile reg("Software\\Test");
    // Made after the writes, so that their opens are not counted.
    TOpenCounter store(TRegistryStore::FileName());
    struct TCase {
        const char* Name;
        std::function<void()> Read;
    };
    const TCase cases[] = {
        { "a text through the registry's ini file",
            [&] { EXPECT_EQ(reg.ReadString("Form", "Text3", ""), "t3"); } },
        { "a number through the registry's ini file",
            [&] { EXPECT_EQ(reg.ReadInteger("Form", "Number3", 0), 3); } },
        { "a text through the settings interface",
            [&] { EXPECT_EQ(ini.ReadString("Form", "Text3", ""), "t3"); } },
        { "a number through the settings interface",
            [&] { EXPECT_EQ(ini.ReadInteger("Form", "Number3", 0), 3); } },
        { "a whole section's values", [&] { EXPECT_EQ(ini.ReadSectionValues("Form").size(), 20u); } },
        { "a window's twenty values in a read batch",
            [&] {
                // Without the batch these twenty reads, made through two different objects, would
                // each open the file.
                TRegistryStore::TReadBatch reading;
                for (int i = 0; i < 10; ++i) {
                    EXPECT_EQ(reg.ReadString("Form", "Text" + std::to_string(i), ""), "t" + std::to_string(i));
                    EXPECT_EQ(ini.ReadInteger("Form", "Number" + std::to_string(i), 0), i);
                }
            } },
    };
    for (const TCase& c : cases) {
        // Reading the counter also sets it back, so this call discards the opens of the case
        // before.
        store.Opens();
        c.Read();
        EXPECT_EQ(store.Opens(), 1) << c.Name;
    }
}

TEST_F(RegistryTest, AReadBatchSeesItsOwnChangesAtOnceAndAnotherProgramsAfterwards)
{
    TRegIniFile reg("Software\\Test");
    reg.WriteString("Form", "Caption", "first");
    {
        TRegistryStore::TReadBatch reading;
        EXPECT_EQ(reg.ReadString("Form", "Caption", ""), "first");
        // The child is a separate process and so stands outside this thread's batch: its write
        // goes straight to the file.
        ASSERT_EQ(InChild([] {
            TRegIniFile("Software\\Test").WriteString("Form", "Caption", "another program's");
            return 0;
        }), 0);
        EXPECT_EQ(reg.ReadString("Form", "Caption", ""), "first") << "read once, when the batch began";
        // A write starts from the file as it now is, not from the batch's reading, or it would
        // undo the child's change. The batch then goes on with the newer content.
        reg.WriteString("Form", "Width", "300");
        EXPECT_EQ(reg.ReadString("Form", "Width", ""), "300");
        EXPECT_EQ(reg.ReadString("Form", "Caption", ""), "another program's") << "a change writes the store as it is";
        {
            // Left without Commit, so its destructor drops the change, and the read batch around
            // it must drop it as well.
            TRegistryStore::TBatch batch;
            reg.WriteString("Form", "Height", "200");
            EXPECT_EQ(reg.ReadString("Form", "Height", ""), "200");
        }
        EXPECT_EQ(reg.ReadString("Form", "Height", "none"), "none") << "a change batch not committed";
        {
            TRegistryStore::TBatch batch;
            reg.WriteString("Form", "Height", "250");
            batch.Commit();
        }
        EXPECT_EQ(reg.ReadString("Form", "Height", "none"), "250");
    }
    // A new object outside the batch reads the file itself, which holds the changes of both
    // processes.
    TRegIniFile again("Software\\Test");
    EXPECT_EQ(again.ReadString("Form", "Caption", ""), "another program's");
    EXPECT_EQ(again.ReadString("Form", "Width", ""), "300");
    EXPECT_EQ(again.ReadString("Form", "Height", ""), "250");
}

TEST_F(RegistryTest, ABatchGathersChangesInOneWriteAndWritesNothingWhenNotCommitted)
{
    TRegIniFile reg("Software\\Batch");
    reg.WriteString("Keep", "Old", "1");
    std::string before = Contents();
    // The first round ends without Commit. The second then compares with the same earlier content,
    // which shows that the first left nothing in the file.
    for (bool commit : { false, true }) {
        TRegistryStore::TBatch batch;
        reg.WriteString("Keep", "A", "x");
        reg.WriteInteger("Keep", "B", 2);
        // Erasing a section that does not exist is no error and does not spoil the batch.
        reg.EraseSection("Gone");
        // This thread sees its changes at once; the file does not yet.
        EXPECT_EQ(reg.ReadString("Keep", "A", ""), "x");
        EXPECT_EQ(Contents(), before);
        if (commit) {
            batch.Commit();
            EXPECT_NE(Contents(), before);
        }
    }
    TRegIniFile again("Software\\Batch");
    EXPECT_EQ(again.ReadString("Keep", "A", ""), "x");
    EXPECT_EQ(again.ReadInteger("Keep", "B", 0), 2);
    // Committing adds to the stored values; the one the batch did not touch is still there.
    EXPECT_EQ(again.ReadString("Keep", "Old", ""), "1");
}

TEST_F(RegistryTest, ABatchThrownOutOfLeavesTheStoreAsItWas)
{
    TRegIniFile reg("Software\\Batch");
    reg.WriteString("Keep", "Old", "1");
    std::string before = Contents();
    try {
        // The exception destroys the batch before the catch block runs. No Commit was reached, so
        // the new value is dropped.
        TRegistryStore::TBatch batch;
        reg.WriteString("Keep", "Old", "2");
        throw Exception("failed half-way");
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "failed half-way");
    }
    EXPECT_EQ(Contents(), before);
    // The thread that made the change no longer sees it either, so the store's view in memory was
    // rolled back along with the batch.
    EXPECT_EQ(reg.ReadString("Keep", "Old", ""), "1");
}

TEST(MachineRegistry, ReadsTextValuesOfItsOwnFileOnly)
{
    TMachineRegistryFile machine;
    TMachineRegistry reg;
    // No file: no key.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software"));
    EXPECT_EQ(reg.ReadString("Any"), "");
    machine.Write("[Software\\Zeve Vidurav\\Connections]\n"
                  "Main=sz:Provider%3DFirst;Data Source=main\n"
                  "Count=dword:00000002\n"
                  "[Software\\Other]\n");
    TRegistry user;
    user.OpenKey("\\Software\\User", true);
    struct TCase {
        const char* Key;
        bool Opens;
    };
    // Case and a trailing backslash do not matter, and a parent exists through its child. The
    // beginning of a name is not a match, though, and a key of the user's registry is not found
    // here.
    for (const TCase& c : { TCase { "\\Software\\Zeve Vidurav\\Connections", true },
                            TCase { "software\\zeve vidurav\\connections\\", true },
                            TCase { "\\Software", true },
                            TCase { "\\Software\\Zeve", false },
                            TCase { "\\Software\\User", false } })
        EXPECT_EQ(reg.OpenKeyReadOnly(c.Key), c.Opens) << c.Key;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Zeve Vidurav\\Connections"));
    // The first equals sign ends the name, later ones belong to the text, and %3D is read back as
    // an equals sign.
    EXPECT_EQ(reg.ReadString("main"), "Provider=First;Data Source=main");
    // An integer reads as empty here, where TRegistry would throw for the wrong type.
    EXPECT_EQ(reg.ReadString("Count"), "");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(TMachineRegistry::FileName(), machine.Path());
}

// A registry key and a profile file answer the settings interface alike,
// so that code handed either kind need not know which it has.
TEST_F(RegistryTest, ARegistryKeyAndAProfileFileServeTheSettingsInterfaceAlike)
{
    TRegistryIniFile key("\\Software\\Test\\Settings");
    TIniFile file(Folder.File("settings.ini"));
    // Both kinds are used through the base class, so the checks below run unchanged for each.
    for (TCustomIniFile* ini : std::vector<TCustomIniFile*> { &key, &file }) {
        SCOPED_TRACE(ini->GetFileName());
        EXPECT_FALSE(ini->SectionExists("Form"));
        EXPECT_EQ(ini->ReadString("Form", "Caption", "none"), "none");
        ini->WriteString("Form", "Caption", "Events");
        ini->WriteInteger("Form", "Left", -12);
        ini->WriteBool("Form", "Visible", true);
        ini->WriteString("Dock", "Row", "2");
        EXPECT_TRUE(ini->SectionExists("Form"));
        EXPECT_TRUE(ini->ValueExists("Form", "Left"));
        EXPECT_FALSE(ini->ValueExists("Form", "Top"));
        EXPECT_EQ(ini->ReadString("Form", "Caption", ""), "Events");
        EXPECT_EQ(ini->ReadInteger("Form", "Left", 0), -12);
        EXPECT_EQ(ini->ReadInteger("Dock", "Row", 0), 2) << "an integer kept as text reads too";
        // A text that is no number gives the caller's default for both kinds.
        EXPECT_EQ(ini->ReadInteger("Form", "Caption", 7), 7);
        EXPECT_TRUE(ini->ReadBool("Form", "Visible", false));
        EXPECT_TRUE(ini->ReadBool("Form", "Missing", true));
        // Sorted before comparing, because the order of names is not something a caller may rely
        // on across the two kinds.
        auto sorted = [](std::vector<std::string> names) {
            std::sort(names.begin(), names.end());
            return names;
        };
        EXPECT_EQ(sorted(ini->ReadSections()), (std::vector<std::string> { "Dock", "Form" }));
        EXPECT_EQ(sorted(ini->ReadSection("Form")), (std::vector<std::string> { "Caption", "Left", "Visible" }));
        // Values are listed as text whatever their stored type, so the boolean appears as 1.
        EXPECT_EQ(sorted(ini->ReadSectionValues("Form")),
                  (std::vector<std::string> { "Caption=Events", "Left=-12", "Visible=1" }));
        ini->DeleteKey("Form", "Left");
        EXPECT_FALSE(ini->ValueExists("Form", "Left"));
        ini->EraseSection("Dock");
        // Dock held a single value; erasing it takes the section away and leaves Form as it was.
        EXPECT_FALSE(ini->SectionExists("Dock"));
        EXPECT_TRUE(ini->SectionExists("Form"));
        ini->UpdateFile();
    }
    TRegistry reg;
    // Looks at the registry side through TRegistry: the settings interface's sections are real
    // subkeys, and a boolean written there is stored as an integer.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\Settings\\Form", false));
    EXPECT_EQ(reg.ReadString("Caption"), "Events");
    EXPECT_EQ(reg.GetDataType("Visible"), TRegDataType::rdInteger);
}
