#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

// The engine's thin layer over zlib: buffer-to-buffer compression and the
// streams that deflate into, or inflate from, another stream.

// Both map to zlib's levels 0, 1, its default and 9.
enum class TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };

class EZLibError : public Exception {
public:
    using Exception::Exception;
};
class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// What a seek or a transfer against a stream's direction raises.
inline constexpr const char* ZInvalidOperation = "Invalid ZStream operation!";

// Inflating never produces more than this when nothing (a container's
// length field) tells the real size: a few hundred bytes of input may
// otherwise claim gigabytes of memory. Far above any page content, font or
// picture the engine keeps.
inline constexpr int64_t ZDecompressLimit = int64_t(1) << 30;

int ZLevel(TZCompressionLevel level);

// The refusal of compressed data longer than zlib counts in one call.
EZDecompressionError vezPackedTooLong(int64_t size);

// A zlib stream (two-byte header, deflate data, Adler-32) of in.
std::string ZCompress(std::string_view in, TZCompressionLevel level);
// The data of the zlib stream in. outEstimate is the first output size (0:
// chosen from the input's size); the output grows geometrically up to
// outLimit, beyond which EZDecompressionError is raised, as it is for a cut
// or corrupt stream and for bytes after its end.
std::string ZDecompress(std::string_view in, int64_t outEstimate = 0, int64_t outLimit = ZDecompressLimit);
// The same for raw deflate data (no header, no checksum).
std::string ZInflateRaw(std::string_view in, int64_t outEstimate, int64_t outLimit);

// How the compressed bytes are framed: a zlib stream, or raw deflate data
// for a container that frames them itself.
enum class TZStreamFormat { zfZlib, zfRaw };

// The state both streams share: the other stream (not owned), where this
// stream last left it, zlib's record and a 64 KB buffer.
class TCustomZStream : public TStream {
public:
    explicit TCustomZStream(TStream& strm);
    ~TCustomZStream() override = default;
    TCustomZStream(const TCustomZStream&) = delete;
    TCustomZStream& operator=(const TCustomZStream&) = delete;

    // Fired each time a full buffer has gone to, or come from, the other
    // stream.
    TNotifyEvent OnProgress;

protected:
    static constexpr int64_t BufferSize = 65536;

    void Progress();
    // The other stream back where this one left it, in case its owner moved
    // it meanwhile.
    void RestorePosition();

    TStream& FStrm;
    int64_t FStrmPos { 0 };
    z_stream FZRec {};
    std::array<unsigned char, BufferSize> FBuffer {};
};

// Deflates what is written into dest. Finish writes the end of the stream
// and may raise; the destructor only releases zlib's state, so data written
// without Finish is incomplete.
class TZCompressionStream final : public TCustomZStream {
public:
    TZCompressionStream(TStream& dest, TZCompressionLevel level, TZStreamFormat format = TZStreamFormat::zfZlib);
    ~TZCompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only Seek(0, soCurrent): the bytes taken in so far.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    // Writes what deflate still holds and the stream's end; raises when
    // the destination refuses it, and again on every later call.
    void Finish();
    // Per cent saved: (1 - bytes out / bytes in) x 100, 0 before any input.
    double GetCompressionRate() const;

private:
    void FlushBuffer(int64_t count);

    bool FFinished { false };
    bool FFailed { false };
};

// Inflates what is read from source. A source that ends before the end of
// the stream gives what could be produced and then raises.
class TZDecompressionStream final : public TCustomZStream {
public:
    TZDecompressionStream(TStream& source, TZStreamFormat format = TZStreamFormat::zfZlib);
    ~TZDecompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // To the start, forward, or to the end; the bytes produced so far.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

private:
    void Skip(int64_t count);

    int64_t FStartPos { 0 };
    bool FStreamEnd { false };
};
