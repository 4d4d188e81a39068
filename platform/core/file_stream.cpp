#include "platform/core/file_stream.h"

#include "platform/core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string StreamErrorReason(int error) { return std::strerror(error); }

}

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    char* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = read(FHandle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("ошибка чтения (" + StreamErrorReason(errno) + ")");
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
    const char* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = write(FHandle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError("ошибка записи (" + StreamErrorReason(n < 0 ? errno : ENOSPC) + ")");
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t position = lseek(FHandle, static_cast<off_t>(offset), whence);
    if (position < 0)
        throw EInOutError("Не удалось перейти к позиции " + std::to_string(offset) + " (" + StreamErrorReason(errno) + ")");
    return position;
}

void THandleStream::SetSize(int64_t size)
{
    if (size < 0 || ftruncate(FHandle, static_cast<off_t>(size)) != 0)
        throw EWriteError("Не удалось задать размер потока " + std::to_string(size) + " ("
                          + StreamErrorReason(size < 0 ? EINVAL : errno) + ")");
    if (GetPosition() > size)
        Seek(0, TSeekOrigin::soEnd);
}

TFileStream::TFileStream(const std::string& path, uint16_t mode)
    : THandleStream(-1)
    , FFileName(path)
    , FUnwinding(std::uncaught_exceptions())
{
    if (mode == fmCreate) {
        try {
            FWriter = std::make_unique<TAtomicFileWriter>(path);
        } catch (const EFileWriteError& e) {
            // The writer's message names the file and says why.
            throw EFCreateError(e.Message());
        }
        FHandle = FWriter->Handle();
        return;
    }
    // Only a regular file is opened: a FIFO would wait for a writer, a
    // device such as /dev/zero would never end, a folder reads nothing. The
    // type is checked before the open, so that none of them is opened at
    // all, and on the opened handle, in case the name was replaced between;
    // the open itself does not block, and blocking reads and writes are
    // restored once the handle is known to be a file's.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw NotARegularFile(path);
    int access = mode & 0x0F;
    int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    int handle = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
        throw EFOpenError("Не удалось открыть файл \"" + path + "\": " + StreamErrorReason(errno));
    int error = 0;
    if (fstat(handle, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = -1;
    else {
        int status = fcntl(handle, F_GETFL);
        if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        close(handle);
        if (error < 0)
            throw NotARegularFile(path);
        throw EFOpenError("Не удалось открыть файл \"" + path + "\": " + StreamErrorReason(error));
    }
    FHandle = handle;
}

EFOpenError TFileStream::NotARegularFile(const std::string& path)
{
    return EFOpenError("Не удалось открыть файл \"" + path + "\": это не обычный файл (папка, канал или устройство)");
}

TFileStream::~TFileStream()
{
    if (!FWriter) {
        if (FHandle >= 0)
            close(FHandle);
        return;
    }
    if (FFailed || std::uncaught_exceptions() > FUnwinding)
        return;    // the writer removes the temporary file; the target stays
    try {
        Commit();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    try {
        return THandleStream::Write(buffer, count);
    } catch (const EWriteError& e) {
        FFailed = true;
        throw EWriteError("Не удалось записать файл \"" + FFileName + "\": " + e.Message());
    }
}

void TFileStream::SetSize(int64_t size)
{
    try {
        THandleStream::SetSize(size);
    } catch (const EWriteError&) {
        FFailed = true;
        throw;
    }
}

void TFileStream::Discard() noexcept
{
    if (!FWriter || FHandle < 0)
        return;
    // The writer closes and removes its temporary file.
    FWriter.reset();
    FHandle = -1;
}

void TFileStream::Commit()
{
    if (!FWriter || FHandle < 0)
        return;
    if (FFailed)
        throw EWriteError("Не удалось записать файл \"" + FFileName + "\": запись прервалась раньше, файл остался прежним");
    FHandle = -1;
    try {
        FWriter->Commit();
    } catch (const EFileWriteError& e) {
        FFailed = true;
        throw EWriteError(e.Message());
    }
}
