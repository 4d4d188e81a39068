/*
 * Wraps POSIX calls in attribute, date, handle and lock routines that report a system failure by
 * their return value. Nothing is kept between calls: the path functions look the name up anew each
 * time, and a descriptor from FileOpenRead belongs to the caller, who reads it with FileRead and
 * ends with FileClose. File dates pass through the local calendar in both directions, with
 * milliseconds as the finest unit.
 */
#include "platform/core/file_system.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Trailing slashes go first, so "/a/.b/" gives ".b" and a hidden folder is found however it is
// written; the root "/" gives an empty name.
std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace

int FileGetAttr(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    int attr = 0;
    // A link whose target cannot be reached keeps the link's own mode, so it gets neither
    // faDirectory nor faArchive, but the call still succeeds.
    if (S_ISLNK(st.st_mode)) {
        attr |= faSymLink;
        struct stat target {};
        if (stat(path.c_str(), &target) == 0)
            st = target;
    }
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    std::string name = BaseName(path);
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= faHidden;
    return attr;
}

bool FileSetAttr(const std::string& path, int attr)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    // Group and other write permission is not remembered: 0664 made read-only becomes 0444, and
    // cleared again 0644.
    mode = (attr & faReadOnly) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(path.c_str(), mode) == 0;
}

bool GetFileDate(const std::string& path, TDateTime& date)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    std::time_t seconds = st.st_mtim.tv_sec;
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return false;
    return TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000), date);
}

bool SetFileDate(const std::string& path, TDateTime date)
{
    if (!std::isfinite(date))
        return false;
    TDateTimeParts parts = DecodeDateTime(date);
    std::tm local {};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    // Lets mktime work out whether summer time held on that date; a fixed value could shift the
    // result by an hour.
    local.tm_isdst = -1;
    std::time_t seconds = mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && errno == EOVERFLOW)
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // The access time stays as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = static_cast<long>(parts.MSec) * 1000000L;
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

int FileOpenRead(const std::string& path)
{
    // Without waiting: a FIFO would block the open until a writer came.
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (fstat(handle, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EISDIR;
    else {
        int status = fcntl(handle, F_GETFL);
        if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error == 0)
        return handle;
    // close may change errno, so the reason is put back after it.
    close(handle);
    errno = error;
    return -1;
}

// One read, repeated only when a signal broke it off. It may return fewer than count bytes before
// the end of the file, so a caller that needs them all calls again until 0.
int64_t FileRead(int handle, void* buffer, int64_t count)
{
    if (count < 0)
        return -1;
    for (;;) {
        ssize_t n = read(handle, buffer, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

void FileClose(int handle)
{
    if (handle >= 0)
        close(handle);
}

// F_SETLK does not wait: a range another process holds fails at once. A count of 0 reaches to the
// end of the file, however far it grows. Locking needs a handle open for writing, and closing any
// descriptor of the same file drops the process's locks on it.
int FileLockRange(int handle, int64_t offset, int64_t count, bool lock)
{
    if (offset < 0 || count < 0)
        return EINVAL;
    struct flock range {};
    range.l_type = lock ? F_WRLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = count;
    return fcntl(handle, F_SETLK, &range) == 0 ? 0 : errno;
}

std::string SystemErrorText(int code)
{
    return std::strerror(code);
}

std::string TempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string UserConfigFolder()
{
    // An empty or relative value is passed over, so the result does not depend on the current
    // folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return config;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}
