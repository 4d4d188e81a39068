/*
 * Replaces a file so that its readers find the old contents or the new, never a mix, and reads a
 * file back into a string. A write makes the missing folders first, fills and flushes a temporary
 * file beside the target, and renames it last. Until that rename the target is untouched, so a
 * failure after the temporary exists removes it and throws.
 */
#include "platform/ini/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw EFileWriteError("Cannot " + what + " \"" + path + "\": " + std::strerror(error));
}

void CreateFolders(const std::string& folder, mode_t mode)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return;
    std::string parent = FolderOf(folder);
    // mkdir makes one level only, so parents come first: for "a/b/c" it is a, then a/b, then
    // a/b/c.
    if (parent != folder && parent != "." && parent != "/")
        CreateFolders(parent, mode);
    // EEXIST is no failure: another process may have made the folder since the stat.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        Fail("create the folder", folder, errno);
}

}

void MakeFolders(const std::string& folder, TFilePrivacy privacy)
{
    // Existing folders keep their modes: the one named by the user may be
    // their home. The file itself is what keeps a secret private.
    CreateFolders(folder, privacy == TFilePrivacy::Private ? 0700 : 0777);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, TFilePrivacy privacy)
{
    MakeFolders(FolderOf(path), privacy);
    // Beside the target, because rename cannot cross file systems; mkstemp fills in the six X's in
    // place.
    std::string temp = path + ".XXXXXX";
    // mkstemp creates the file 0600, so a secret is never readable by others,
    // not even for a moment.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Fail("create a temporary file for", path, errno);
    if (privacy == TFilePrivacy::Shared) {
        // A shared file keeps the mode the user gave it.
        struct stat st {};
        ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered; the next round goes on from done.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept before close and unlink, which may overwrite errno.
            int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            Fail("write", path, error);
        }
        done += static_cast<size_t>(n);
    }
    // The data has to be on disk before the rename: after a crash the target's name could
    // otherwise stand for an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        Fail("flush", path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        Fail("replace", path, error);
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file that cannot be opened leaves the caller's bytes as they were; from here on they are
    // replaced.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
