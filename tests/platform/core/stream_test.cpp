#include "platform/core/file_io.h"
#include "platform/core/file_stream.h"
#include "platform/core/file_system.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string ReadAll(TStream& stream)
{
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

size_t EntryCount(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Lets a test make writes fail part-way whoever runs it: a file-size limit
// refuses bytes past it instead of killing the process.
class TFileSizeLimit final {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FPrevious = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FSaved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FPrevious);
    }

private:
    rlimit FSaved {};
    void (*FPrevious)(int) { nullptr };
};

}

TEST(MemoryStream, ReadsWritesAndSeeksLikeAFile)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    EXPECT_EQ(stream.GetPosition(), 5);
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 2);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "llo");
    EXPECT_EQ(stream.Read(buffer, 8), 0);

    // A write past the end fills the gap with zeros.
    stream.SetPosition(7);
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(stream.Bytes(), std::string("hello\0\0!", 8));

    stream.SetSize(2);
    EXPECT_EQ(stream.GetPosition(), 2);
    EXPECT_EQ(stream.Bytes(), "he");

    stream.SetPosition(0);
    EXPECT_THROW(stream.ReadBuffer(buffer, 3), EReadError);
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EInOutError);
    EXPECT_THROW(stream.Seek(INT64_MAX, TSeekOrigin::soEnd), EInOutError);
    EXPECT_EQ(stream.GetPosition(), 2);
}

TEST(MemoryStream, CopiesAndSavesWholeOrInPart)
{
    TTempFolder folder("veskcfg-stream");
    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);

    TMemoryStream whole;
    EXPECT_EQ(whole.CopyFrom(source, 0), 10);
    EXPECT_EQ(whole.Bytes(), "0123456789");

    source.SetPosition(4);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 3), 3);
    EXPECT_EQ(part.Bytes(), "456");
    EXPECT_THROW(part.CopyFrom(source, 10), EReadError);

    std::string path = folder.File("saved.bin");
    source.SaveToFile(path);
    TMemoryStream loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Bytes(), "0123456789");
    EXPECT_EQ(loaded.GetPosition(), 0);
}

TEST(FileStream, ReadsAndSeeksPastFourGibibytesOnASparseFile)
{
    TTempFolder folder("veskcfg-stream");
    std::string path = folder.File("sparse.bin");
    const int64_t far = (int64_t(5) << 30) + 3;
    {
        TFileStream created(path, fmCreate);
        created.WriteBuffer("head", 4);
        EXPECT_EQ(created.Seek(far, TSeekOrigin::soBeginning), far);
        created.WriteBuffer("tail", 4);
        EXPECT_EQ(created.GetSize(), far + 4);
        created.Commit();
    }
    TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(stream.GetSize(), far + 4);
    EXPECT_EQ(stream.Seek(-4, TSeekOrigin::soEnd), far);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    EXPECT_EQ(stream.GetPosition(), far + 4);

    stream.SetPosition(int64_t(1) << 32);
    stream.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "head");
}

TEST(FileStream, FailedWriteKeepsTheOldFileAndNoTemporaryFile)
{
    TTempFolder folder("veskcfg-stream");
    std::string path = folder.File("target.vsk");
    WriteFileAtomic(path, "original");
    std::string message;
    {
        TFileSizeLimit limit(16);
        TFileStream stream(path, fmCreate);
        std::string big(64, 'x');
        try {
            stream.WriteBuffer(big.data(), 64);
        } catch (const EWriteError& e) {
            message = e.Message();
        }
        EXPECT_THROW(stream.Commit(), EWriteError);
    }
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(ReadFileBytes(path, 100), "original");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
}

TEST(FileStream, StreamLeftByAnExceptionKeepsTheOldFile)
{
    TTempFolder folder("veskcfg-stream");
    std::string path = folder.File("target.vsk");
    WriteFileAtomic(path, "original");
    try {
        TFileStream stream(path, fmCreate);
        stream.WriteBuffer("half", 4);
        throw EConvertError("the writer gave up");
    } catch (const EConvertError&) {
    }
    EXPECT_EQ(ReadFileBytes(path, 100), "original");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);

    // Freed normally, the stream puts the new file in place.
    {
        TFileStream stream(path, fmCreate);
        stream.WriteBuffer("replaced", 8);
    }
    EXPECT_EQ(ReadFileBytes(path, 100), "replaced");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFile)
{
    TTempFolder folder("veskcfg-stream");
    struct {
        std::string Path;
        uint16_t Mode;
        const char* Says;
    } table[] = {
        { folder.File("missing.bin"), fmOpenRead, "Не удалось открыть файл" },
        { folder.File("missing.bin"), fmOpenReadWrite, "Не удалось открыть файл" },
        { folder.File("no/such/folder.bin"), fmCreate, "Не удалось записать файл" },
    };
    for (auto& row : table) {
        try {
            TFileStream stream(row.Path, row.Mode);
            ADD_FAILURE() << row.Path << " opened";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.Message().find(row.Says), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(row.Path), std::string::npos) << e.Message();
            EXPECT_TRUE(dynamic_cast<const EFOpenError*>(&e) || dynamic_cast<const EFCreateError*>(&e));
        }
    }
}

TEST(FileStream, EveryReaderRefusesWhatIsNotARegularFileAtOnceNamingIt)
{
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> loaders = {
        { "TFileStream fmOpenRead", [](const std::string& path) { TFileStream stream(path, fmOpenRead); } },
        { "TFileStream fmOpenRead | fmShareDenyWrite",
            [](const std::string& path) { TFileStream stream(path, fmOpenRead | fmShareDenyWrite); } },
        { "TFileStream fmOpenReadWrite", [](const std::string& path) { TFileStream stream(path, fmOpenReadWrite); } },
        { "TFileStream fmOpenWrite", [](const std::string& path) { TFileStream stream(path, fmOpenWrite); } },
        { "TMemoryStream::LoadFromFile", [](const std::string& path) { TMemoryStream().LoadFromFile(path); } },
        { "TStringList::LoadFromFile", [](const std::string& path) { TStringList().LoadFromFile(path); } },
        { "ReadFileBytes", [](const std::string& path) { ReadFileBytes(path, 1000); } },
        { "FileOpenRead",
            [](const std::string& path) {
                errno = 0;
                int handle = FileOpenRead(path);
                int error = errno;
                FileClose(handle);
                if (handle >= 0 || error != EISDIR)
                    throw Exception(path + " opened or failed otherwise: " + std::strerror(error));
                throw Exception(path + ": это не обычный файл");
            } },
    };
    ExpectEveryLoaderRefusesNonRegularFiles(loaders);
    // A regular file opened the same way reads and waits as usual: the
    // handle is left blocking.
    TTempFolder folder("veskcfg-stream");
    WriteFileAtomic(folder.File("plain"), "abc");
    TFileStream stream(folder.File("plain"), fmOpenRead);
    EXPECT_EQ(fcntl(stream.Handle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(ReadAll(stream), "abc");
}

TEST(FileStream, OpenedFileIsChangedInPlaceAndHandleStreamSharesTheHandle)
{
    TTempFolder folder("veskcfg-stream");
    std::string path = folder.File("data.bin");
    WriteFileAtomic(path, "abcdef");
    {
        TFileStream stream(path, fmOpenReadWrite);
        stream.SetPosition(2);
        stream.WriteBuffer("XY", 2);
        EXPECT_EQ(ReadAll(stream), "abXYef");
        stream.SetSize(3);
    }
    EXPECT_EQ(ReadFileBytes(path, 100), "abX");

    int handle = open(path.c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    {
        THandleStream stream(handle);
        EXPECT_EQ(ReadAll(stream), "abX");
        EXPECT_THROW(stream.WriteBuffer("z", 1), EWriteError);
    }
    // The handle stream does not own its handle.
    EXPECT_EQ(close(handle), 0);
}
