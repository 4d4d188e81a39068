#include "platform/core/file_io.h"

#include "platform/core/exception.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// A temporary file is named after its target with our marker and six
// random characters: ".NAME.vesk-tmp-XXXXXX" beside NAME. Only names of
// this shape are ever removed as leftovers, so a user's own ".NAME.backup"
// or another program's temporary file is never touched.
constexpr const char* TempMarker = ".vesk-tmp-";
constexpr size_t TempRandomChars = 6;

std::string TempPrefix(const std::string& path)
{
    return "." + BaseOf(path) + TempMarker;
}

// True for a name that TempPrefix(target) + six characters of mkstemp's
// alphabet would give.
bool IsTempNameOf(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + TempRandomChars || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files of path's earlier writers that were killed
// before they could clean up. Every writer holds an exclusive lock on its
// temporary file from creation to rename, so a file whose lock can be taken
// is no longer being written by anyone; one still locked is left alone.
void RemoveLeftoverTemps(const std::string& path)
{
    std::string folder = FolderOf(path);
    std::string prefix = TempPrefix(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!IsTempNameOf(name, prefix))
            continue;
        std::string full = folder + "/" + name;
        int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
            && lstat(full.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            unlink(full.c_str());
        close(fd);
    }
    closedir(dir);
}

// Flushes the folder's entries, so that a rename into it survives a power
// cut. Some file systems cannot flush a folder (EINVAL): nothing to do there.
int SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int rc = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return rc;
}

// Creates and locks a new temporary file for path, 0600. The lock is taken
// and the name checked again, since a cleaner may have taken the new file
// for a leftover between its creation and the lock.
int CreateLockedTemp(const std::string& path, std::string& name)
{
    for (;;) {
        name = FolderOf(path) + "/" + TempPrefix(path) + std::string(TempRandomChars, 'X');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A file system without locks: the file is written unlocked, and
        // cleaners there cannot take any lock either, so they remove nothing.
        if (flock(fd, LOCK_EX) != 0)
            return fd;
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_nlink > 0)
            return fd;
        close(fd);
    }
}

// Closes the descriptor and removes the temporary file unless released.
class TTempFile final {
public:
    explicit TTempFile(const std::string& path)
    {
        RemoveLeftoverTemps(path);
        FHandle = CreateLockedTemp(path, FName);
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
    // The lock is held until the file is renamed: closing releases it.
    void Keep() { FKept = true; }

private:
    std::string FName;
    int FHandle { -1 };
    bool FKept { false };
};

// Links followed in one chain before it counts as a loop: the system's own
// limit for a path.
constexpr int MaxLinksFollowed = 40;

// The text a symbolic link holds; empty when it cannot be read.
std::string LinkText(const std::string& link, size_t sizeHint)
{
    std::string text(std::max<size_t>(sizeHint, 64) + 1, '\0');
    for (;;) {
        ssize_t n = readlink(link.c_str(), text.data(), text.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            return text;
        }
        // Changed since it was measured: a larger buffer.
        text.resize(text.size() * 2);
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateFolders(const std::string& folder, mode_t mode)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        return;
    std::string parent = FolderOf(folder);
    if (parent != folder && parent != "." && parent != "/")
        CreateFolders(parent, mode);
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        throw EFileWriteError("Не удалось создать папку " + folder + " (" + Reason(errno) + ")");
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

std::string WriteTargetOf(const std::string& path)
{
    std::string current = path;
    for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            // Nothing there yet. A name given as it is may lie in a folder
            // still to be made (the settings store makes its own); a link's
            // file is made only in a folder that exists.
            if (followed > 0 && !IsFolder(FolderOf(current)))
                throw EFileWriteError("Не удалось записать файл " + path + ": ссылка ведёт в папку "
                    + FolderOf(current) + ", которой нет");
            return current;
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        std::string text = LinkText(current, static_cast<size_t>(st.st_size));
        if (text.empty())
            throw EFileWriteError("Не удалось записать файл " + path + ": не удалось прочитать ссылку " + current
                + " (" + Reason(errno == 0 ? EINVAL : errno) + ")");
        // A relative link names its file from the link's own folder.
        current = text.front() == '/' ? text : FolderOf(current) + "/" + text;
    }
    throw EFileWriteError("Не удалось записать файл " + path + ": ссылки ведут по кругу (" + Reason(ELOOP) + ")");
}

void WriteFileAtomic(const std::string& givenPath, std::string_view bytes, TFilePrivacy privacy)
{
    auto fail = [&](const std::string& what, int error) {
        throw EFileWriteError("Не удалось записать файл " + givenPath + ": " + what + " (" + Reason(error) + ")");
    };
    if (givenPath.empty() || givenPath.back() == '/')
        throw EFileWriteError("Не удалось записать файл \"" + givenPath + "\": не указано имя файла");
    // The file itself is replaced, beside itself: a link to it stays a link.
    const std::string path = WriteTargetOf(givenPath);
    mode_t mode = 0600;
    if (privacy == TFilePrivacy::Private) {
        MakeFolders(FolderOf(path), privacy);
    } else {
        struct stat st {};
        mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    }
    // mkstemp creates the temporary file 0600, so a secret is never readable
    // by others, not even for a moment.
    TTempFile temp(path);
    if (temp.Handle() < 0)
        fail("не удалось создать временный файл в его папке", errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(temp.Handle(), data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("запись не удалась", n < 0 ? errno : EIO);
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (fchmod(temp.Handle(), mode) != 0)
        fail("не удалось задать права доступа", errno);
    if (fsync(temp.Handle()) != 0)
        fail("не удалось сбросить данные на диск", errno);
    // Renamed while still open and locked, so that no cleaner takes it.
    if (rename(temp.Name().c_str(), path.c_str()) != 0)
        fail("не удалось заменить прежний файл", errno);
    temp.Keep();
    if (int error = SyncFolder(FolderOf(path)))
        fail("не удалось сбросить на диск его папку", error);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TFileKind FileKindOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return TFileKind::Missing;
    return S_ISREG(st.st_mode) ? TFileKind::Regular : TFileKind::Other;
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

namespace {

// Opens a regular file of at most maxSize bytes for reading and tells its
// size; on failure returns -1 with errno saying why (EFBIG for a file over
// the limit, EISDIR for anything but a regular file). The type is checked
// before the file is opened, and the open never blocks, so a FIFO or a
// device put where a file is expected is never opened or waited on.
int OpenRegular(const std::string& path, size_t maxSize, size_t& size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return -1;
    };
    // The name may have been replaced between the check and the open.
    if (fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(EISDIR);
    if (static_cast<unsigned long long>(st.st_size) > maxSize)
        return fail(EFBIG);
    size = static_cast<size_t>(st.st_size);
    return fd;
}

// Reads a regular file as OpenRegular opens it. The size known from the
// check sizes the buffer once; the loop then reads what is there in as few
// calls as the system allows.
bool ReadLimited(const std::string& path, size_t maxSize, std::string& bytes)
{
    size_t size = 0;
    int fd = OpenRegular(path, maxSize, size);
    if (fd < 0)
        return false;
    auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return false;
    };
    // One byte more than the size, so that a file that grew is noticed
    // without a second buffer.
    size_t capacity = std::min(size, maxSize) + 1;
    bytes.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxSize)
                return fail(EFBIG);
            bytes.resize(std::min(maxSize + 1, std::max(used * 2, size_t(65536))));
        }
        ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    if (used > maxSize)
        return fail(EFBIG);
    bytes.resize(used);
    close(fd);
    return true;
}

}

std::string ReadFailureReason(int error, size_t maxSize)
{
    if (error == EFBIG)
        return "он больше " + std::to_string(maxSize) + " байт";
    if (error == EISDIR)
        return "это не обычный файл";
    return Reason(error);
}

std::string ReadFailureMessage(const std::string& path, int error, size_t maxSize)
{
    // The program's own words follow a colon, the system's stand in brackets.
    const std::string reason = ReadFailureReason(error, maxSize);
    if (error == EFBIG || error == EISDIR)
        return "Не удалось прочитать файл " + path + ": " + reason;
    return "Не удалось прочитать файл " + path + " (" + reason + ")";
}

std::string ReadFileBytes(const std::string& path, size_t maxSize)
{
    std::string bytes;
    if (ReadLimited(path, maxSize, bytes))
        return bytes;
    throw Exception(ReadFailureMessage(path, errno, maxSize));
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxSize)
{
    return ReadLimited(path, maxSize, bytes);
}

TFilePieceReader::~TFilePieceReader()
{
    Close();
}

bool TFilePieceReader::Open(const std::string& path, size_t maxSize)
{
    Close();
    FSize = 0;
    FHandle = OpenRegular(path, maxSize, FSize);
    return FHandle >= 0;
}

void TFilePieceReader::Close()
{
    if (FHandle >= 0)
        close(FHandle);
    FHandle = -1;
}

ssize_t TFilePieceReader::ReadAt(size_t offset, char* buffer, size_t size) const
{
    size_t used = 0;
    while (used < size) {
        ssize_t n = pread(FHandle, buffer + used, size - used, static_cast<off_t>(offset + used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(used);
}

size_t TFilePieceReader::SizeNow() const
{
    struct stat st;
    return fstat(FHandle, &st) == 0 ? static_cast<size_t>(st.st_size) : FSize;
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& path)
    : FPath(path)
{
    if (path.empty() || path.back() == '/')
        throw EFileWriteError("Не удалось записать файл \"" + path + "\": не указано имя файла");
    FTarget = WriteTargetOf(path);
    struct stat st {};
    FMode = stat(FTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    RemoveLeftoverTemps(FTarget);
    FHandle = CreateLockedTemp(FTarget, FTempName);
    if (FHandle < 0)
        throw EFileWriteError("Не удалось записать файл " + path
            + ": не удалось создать временный файл в его папке (" + Reason(errno) + ")");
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
        throw EFileWriteError("Не удалось записать файл " + FPath + ": " + what + " (" + Reason(error) + ")");
    };
    if (FHandle < 0)
        fail("запись уже закрыта", EBADF);
    if (fchmod(FHandle, FMode) != 0)
        fail("не удалось задать права доступа", errno);
    if (fsync(FHandle) != 0)
        fail("не удалось сбросить данные на диск", errno);
    // Renamed while still open and locked, so that no cleaner takes it.
    if (rename(FTempName.c_str(), FTarget.c_str()) != 0)
        fail("не удалось заменить прежний файл", errno);
    FCommitted = true;
    // The bytes are on disk since the fsync; closing only drops the lock.
    close(FHandle);
    FHandle = -1;
    if (int error = SyncFolder(FolderOf(FTarget)))
        fail("не удалось сбросить на диск его папку", error);
}
