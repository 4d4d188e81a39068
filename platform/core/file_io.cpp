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

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

}

void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode)
{
    auto fail = [&](const std::string& what, int error) {
        throw Exception("Cannot write file " + path + ": " + what + " (" + Reason(error) + ")");
    };
    if (path.empty() || path.back() == '/')
        throw Exception("Cannot write file \"" + path + "\": no file name");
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
    if (fchmod(temp.Handle(), static_cast<mode_t>(mode)) != 0)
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

std::string ReadFileBytes(const std::string& path, size_t maxSize)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Exception("Cannot open file " + path + " (" + Reason(errno) + ")");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw Exception("Cannot read file " + path + ": not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        close(fd);
        throw Exception("Cannot read file " + path + ": it is larger than " + std::to_string(maxSize) + " bytes");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            throw Exception("Cannot read file " + path + " (" + Reason(error) + ")");
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > maxSize) {
            close(fd);
            throw Exception("Cannot read file " + path + ": it is larger than " + std::to_string(maxSize) + " bytes");
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}
