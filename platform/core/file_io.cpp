#include "platform/core/file_io.h"

#include "platform/core/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

std::string BaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor and removes the temporary file unless released.
class TTempFile final {
public:
    explicit TTempFile(std::string pattern)
        : FName(std::move(pattern))
    {
        FHandle = mkstemp(FName.data());
    }
    ~TTempFile()
    {
        if (FHandle >= 0)
            close(FHandle);
        if (!FKept)
            unlink(FName.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Handle() const { return FHandle; }
    const std::string& Name() const { return FName; }
    int Close()
    {
        int rc = close(FHandle);
        FHandle = -1;
        return rc;
    }
    void Keep() { FKept = true; }

private:
    std::string FName;
    int FHandle { -1 };
    bool FKept { false };
};

void CreateFolders(const std::string& folder, mode_t mode)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        return;
    std::string parent = FolderOf(folder);
    if (parent != folder && parent != "." && parent != "/")
        CreateFolders(parent, mode);
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        throw EFileWriteError("Cannot create the folder " + folder + " (" + Reason(errno) + ")");
}

}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void MakeFolders(const std::string& folder, TFilePrivacy privacy)
{
    CreateFolders(folder, privacy == TFilePrivacy::Private ? 0700 : 0777);
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, TFilePrivacy privacy)
{
    auto fail = [&](const std::string& what, int error) {
        throw EFileWriteError("Cannot write file " + path + ": " + what + " (" + Reason(error) + ")");
    };
    if (path.empty() || path.back() == '/')
        throw EFileWriteError("Cannot write file \"" + path + "\": no file name");
    mode_t mode = 0600;
    if (privacy == TFilePrivacy::Private) {
        MakeFolders(FolderOf(path), privacy);
    } else {
        struct stat st {};
        mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    }
    // mkstemp creates the temporary file 0600, so a secret is never readable
    // by others, not even for a moment.
    TTempFile temp(FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX");
    if (temp.Handle() < 0)
        fail("cannot create a temporary file in its folder", errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(temp.Handle(), data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("writing failed", n < 0 ? errno : EIO);
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (fchmod(temp.Handle(), mode) != 0)
        fail("cannot set its permissions", errno);
    if (fsync(temp.Handle()) != 0)
        fail("flushing failed", errno);
    if (temp.Close() != 0)
        fail("closing failed", errno);
    if (rename(temp.Name().c_str(), path.c_str()) != 0)
        fail("cannot replace it", errno);
    temp.Keep();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

namespace {

// Reads a regular file of at most maxSize bytes; on failure returns false
// with errno saying why (EFBIG for a file over the limit).
bool ReadLimited(const std::string& path, size_t maxSize, std::string& bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return false;
    };
    struct stat st;
    if (fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(EISDIR);
    if (static_cast<unsigned long long>(st.st_size) > maxSize)
        return fail(EFBIG);
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > maxSize)
            return fail(EFBIG);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}

std::string ReadFileBytes(const std::string& path, size_t maxSize)
{
    std::string bytes;
    if (ReadLimited(path, maxSize, bytes))
        return bytes;
    if (errno == EFBIG)
        throw Exception("Cannot read file " + path + ": it is larger than " + std::to_string(maxSize) + " bytes");
    if (errno == EISDIR)
        throw Exception("Cannot read file " + path + ": not a regular file");
    throw Exception("Cannot read file " + path + " (" + Reason(errno) + ")");
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxSize)
{
    return ReadLimited(path, maxSize, bytes);
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& path)
    : FPath(path)
{
    if (path.empty() || path.back() == '/')
        throw EFileWriteError("Cannot write file \"" + path + "\": no file name");
    struct stat st {};
    FMode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    FTempName = FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX";
    FHandle = mkstemp(FTempName.data());
    if (FHandle < 0)
        throw EFileWriteError("Cannot write file " + path + ": cannot create a temporary file in its folder ("
                              + Reason(errno) + ")");
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    if (FHandle >= 0)
        close(FHandle);
    if (!FCommitted)
        unlink(FTempName.c_str());
}

bool TAtomicFileWriter::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && FHandle >= 0) {
        ssize_t n = write(FHandle, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

void TAtomicFileWriter::Commit()
{
    auto fail = [&](const std::string& what, int error) {
        throw EFileWriteError("Cannot write file " + FPath + ": " + what + " (" + Reason(error) + ")");
    };
    if (FHandle < 0)
        fail("the writer is closed", EBADF);
    if (fchmod(FHandle, FMode) != 0)
        fail("cannot set its permissions", errno);
    if (fsync(FHandle) != 0)
        fail("flushing failed", errno);
    int rc = close(FHandle);
    FHandle = -1;
    if (rc != 0)
        fail("closing failed", errno);
    if (rename(FTempName.c_str(), FPath.c_str()) != 0)
        fail("cannot replace it", errno);
    FCommitted = true;
}
