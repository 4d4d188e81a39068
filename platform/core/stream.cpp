/*
 * Moves bytes through streams: helpers built on the virtual Read, Write and Seek, and a memory
 * stream that keeps its bytes in a vector. The all-or-nothing helpers turn a short count into an
 * exception, and copying and loading rely on that. In the memory stream the position may lie
 * beyond the data; a read there gives 0 bytes, and a write first grows the vector.
 */
#include "platform/core/stream.h"

#include "platform/core/file_io.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// CopyFrom moves this much at a time.
constexpr int64_t kCopyBufferSize = 64 * 1024;

// A file loaded into a memory stream; a stream in memory is never bigger.
constexpr size_t kMaxMemoryFileSize = size_t(1) << 31;

}

int64_t SeekTarget(int64_t base, int64_t offset)
{
    // For a positive offset the room above base is checked before adding, since signed overflow is
    // undefined.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
        throw EInOutError("Cannot seek to " + std::to_string(offset) + " from " + std::to_string(base)
                          + ": the position would lie outside the stream");
    return base + offset;
}

// Measures by seeking to the end, then puts the position back where the caller had it.
int64_t TStream::GetSize()
{
    int64_t position = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of 0 never reaches Read, so buffer may be null then, as data() of an empty vector
    // can be.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
    int64_t left = count;
    while (left > 0) {
        // The last block may be shorter: 150000 bytes go as 65536, 65536 and 18928. If the source
        // ends early, ReadBuffer raises, and the blocks already written stay in the target.
        int64_t n = std::min(left, kCopyBufferSize);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    int64_t size = GetSize();
    if (count <= 0 || FPosition >= size)
        return 0;
    int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    int64_t end = SeekTarget(FPosition, count);
    if (FPosition == GetSize()) {
        // Writing at the end, as a writer filling the stream does: append,
        // so the new bytes are not first zeroed and then overwritten.
        if (static_cast<uint64_t>(end) > FData.max_size())
            throw EWriteError("Cannot make a memory stream of " + std::to_string(end) + " bytes");
        const char* bytes = static_cast<const char*>(buffer);
        FData.insert(FData.end(), bytes, bytes + count);
        FPosition = end;
        return count;
    }
    // The resize fills any gap with zeros: with 4 bytes held and the position at 10, writing 3
    // makes 13 bytes, of which 4 to 9 are zero.
    if (end > GetSize())
        SetSize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : GetSize();
    FPosition = SeekTarget(base, offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0 || static_cast<uint64_t>(size) > FData.max_size())
        throw EWriteError("Cannot make a memory stream of " + std::to_string(size) + " bytes");
    FData.resize(static_cast<size_t>(size));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    int64_t size = source.GetSize();
    SetSize(size);
    source.ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    // The file is read before FData is touched, so a failed read leaves the stream's contents and
    // position as they were.
    std::string bytes = ReadFileBytes(path, kMaxMemoryFileSize);
    FData.assign(bytes.begin(), bytes.end());
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    target.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    // Callers get a failed write as EFCreateError, with the message unchanged.
    try {
        WriteFileAtomic(path, std::string_view(FData.data(), FData.size()));
    } catch (const EFileWriteError& e) {
        throw EFCreateError(e.Message());
    }
}
