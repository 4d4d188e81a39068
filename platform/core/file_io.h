#pragma once

#include "platform/core/exception.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file reads and writes. A file the program writes over is never lost:
// the bytes go to a temporary file in the same folder, which is flushed to
// disk and then renamed over the target, so the target holds either its old
// or its new contents whatever fails on the way.

// A file could not be written; the message names it and says why, in the
// program's language, with the system's reason after it.
class EFileWriteError : public Exception {
public:
    using Exception::Exception;
};

// How private a written file is. A Shared file keeps the mode the target
// had (0644 for a new one). A Private file, such as the settings store that
// holds the controller password, is 0600 from the moment it exists, and its
// missing folders are created 0700.
enum class TFilePrivacy { Shared, Private };

// A Shared file's folder must exist. Throws EFileWriteError naming the file and the reason; the target is then
// as it was and no temporary file stays. A path that is a symbolic link is
// written where WriteTargetOf leads.
void WriteFileAtomic(const std::string& path, std::string_view bytes, TFilePrivacy privacy = TFilePrivacy::Shared);

// The file a write to path replaces: path itself, or, where path is a
// symbolic link (or a chain of them), the file its last link names, so that
// the file is replaced beside itself and every link stays a link. A link
// naming a file not there yet leads to where that file would be, when its
// folder exists. Throws EFileWriteError naming path when the links loop or
// lead into a folder that does not exist.
std::string WriteTargetOf(const std::string& path);

// Creates the folder and its missing parents (0700 when Private). Existing
// folders keep their modes.
void MakeFolders(const std::string& folder, TFilePrivacy privacy);

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

bool FileExists(const std::string& path);
// What a name stands for, following links, without opening it: nothing, a
// regular file, or something else (a folder, a FIFO, a device, a socket).
enum class TFileKind { Missing, Regular, Other };
TFileKind FileKindOf(const std::string& path);
// Deletes a file; false when it could not be (a missing file included).
bool RemoveFile(const std::string& path);

// The whole contents of a regular file. Throws Exception naming the file and
// the reason when it cannot be read or is larger than maxSize bytes, so a
// reader never allocates more than its format can need.
std::string ReadFileBytes(const std::string& path, size_t maxSize);

// The same for callers to whom a missing or unreadable file is no error:
// false then, with errno saying why (ENOENT for a missing file).
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxSize = size_t(1) << 30);

// Why ReadWholeFile or TFilePieceReader::Open refused a file, from the errno
// it left: in the program's words for a file that is no regular file or is
// larger than maxSize, the system's reason otherwise.
std::string ReadFailureReason(int error, size_t maxSize);
// The whole message ReadFileBytes throws for that errno.
std::string ReadFailureMessage(const std::string& path, int error, size_t maxSize);

// A regular file read piece by piece where the caller asks, for a reader
// that need not hold the whole file at once. Open checks and opens the file
// as ReadWholeFile does: false, with errno saying why, for a missing,
// unreadable or non-regular file, or one larger than maxSize bytes.
class TFilePieceReader final {
public:
    TFilePieceReader() = default;
    ~TFilePieceReader();
    TFilePieceReader(const TFilePieceReader&) = delete;
    TFilePieceReader& operator=(const TFilePieceReader&) = delete;

    bool Open(const std::string& path, size_t maxSize);
    void Close();
    // The size when it was opened, and as it is now (a file may grow or
    // shrink while it is read).
    size_t Size() const { return FSize; }
    size_t SizeNow() const;
    // Up to size bytes from offset on: fewer only where the file ends; -1
    // with errno on a read error.
    ssize_t ReadAt(size_t offset, char* buffer, size_t size) const;

private:
    int FHandle { -1 };
    size_t FSize { 0 };
};

// A file written piece by piece and put in place at once, for writers that
// cannot hold the whole file (a copy with progress). Commit flushes the
// temporary file and renames it over the target; destroyed without Commit,
// the writer leaves the target as it was and no temporary file behind.
class TAtomicFileWriter final {
public:
    // Throws EFileWriteError naming the file when no temporary file can be
    // made in its folder.
    explicit TAtomicFileWriter(const std::string& path);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    // False when the bytes could not all be written.
    bool Write(const void* data, size_t size);
    // Throws EFileWriteError; the target is then as it was.
    void Commit();

    // The temporary file's descriptor, for a stream that also seeks and
    // reads back what it wrote; -1 after Commit.
    int Handle() const { return FHandle; }

private:
    std::string FPath;
    // Where the temporary file goes: the file FPath leads to.
    std::string FTarget;
    std::string FTempName;
    int FHandle { -1 };
    unsigned FMode { 0644 };
    bool FCommitted { false };
};
