#pragma once

#include "platform/core/stream.h"

#include <cstdint>
#include <memory>
#include <string>

class TAtomicFileWriter;

// A stream over an open file handle it does not own. OS failures raise
// EReadError, EWriteError or EInOutError with the system's reason.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle)
        : FHandle(handle)
    {
    }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    int Handle() const { return FHandle; }

protected:
    int FHandle { -1 };
};

// Open modes; the sharing bits are accepted and not emulated: a file
// written over is replaced by a rename, so no reader sees it half written.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a named file. fmCreate writes a new file over the target
// through a temporary file in its folder: the target is replaced when the
// stream is committed, and keeps its old contents when a write failed or the
// stream is destroyed while an exception unwinds. The open modes work on the
// file itself, and only on a regular file.
class TFileStream final : public THandleStream {
public:
    // Throws EFCreateError or EFOpenError naming the file and the reason;
    // an open mode refuses at once, without waiting, anything but a
    // regular file (a folder, a FIFO, a device).
    TFileStream(const std::string& path, uint16_t mode);
    // Commits a created file unless a write failed or an exception is
    // unwinding; a failure there can only be logged, so callers that must
    // know call Commit.
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;

    // Puts a created file in place; throws EWriteError naming the file, the
    // target then as it was. Nothing to do for an opened file.
    void Commit();
    // Drops a created file unwritten: the target keeps its old contents and
    // no temporary file stays. Never throws; nothing to do for an opened
    // file or after Commit.
    void Discard() noexcept;

    const std::string& FileName() const { return FFileName; }

    // The error an open mode raises for a name that is there but is no
    // regular file, for loaders that check before opening.
    static EFOpenError NotARegularFile(const std::string& path);

private:
    std::string FFileName;
    std::unique_ptr<TAtomicFileWriter> FWriter;
    int FUnwinding { 0 };
    bool FFailed { false };
};
