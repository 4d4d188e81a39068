/*
 * Deflates and inflates data through zlib in two ways: from one memory buffer to another, and
 * through stream objects that wrap another stream. Zlib return codes pass through CompressCheck or
 * DecompressCheck, which turn failures into exceptions with zlib's reason in the text. The buffer
 * decompressors share one growing-output loop, while ZCompress reuses a per-thread compressor. The
 * stream classes pass data through a fixed buffer and remember where they left the other stream,
 * so that they can return there before the next transfer. A compressing stream needs Finish after
 * its last Write, whereas a decompressing one can be rewound and read again.
 */
#include "report/output/pages/vez_zlib.h"

#include "platform/core/format.h"
#include "platform/core/scope_exit.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// zlib counts a buffer in 32-bit unsigned values: longer buffers go in
// pieces of at most this size.
constexpr int64_t ZChunk = int64_t(1) << 30;

// Deflate and inflate windows of 32 KB; a negative size means raw data.
constexpr int ZWindowBits = 15;

// Output buffers grow in steps of this size at the least.
constexpr int64_t ZGrain = 256;

// Expects a non-negative value. With a grain of 256, 1000 gives 1255 / 256 = 4 grains, so 1024;
// 1024 stays 1024 and 0 stays 0.
int64_t RoundUp(int64_t value, int64_t grain) { return (value + grain - 1) / grain * grain; }

// zlib's own words for what went wrong, shown after the program's text as
// the library's reason.
std::string ZMessage(const z_stream& zrec, int code)
{
    // zlib leaves msg null for failures it has no specific text for, so the general text for the
    // code stands in.
    if (zrec.msg)
        return zrec.msg;
    return zError(code);
}

int CompressCheck(const z_stream& zrec, int code)
{
    // Failures are the negative codes. Z_OK and Z_STREAM_END go back to the caller, whose loops
    // tell the two apart. Z_BUF_ERROR is negative too, so callers must give deflate output room
    // before each call.
    if (code < 0)
        throw EZCompressionError(FormatChecked(
            vezResources().Get("clCompressReason"), "Ошибка сжатия данных (%s)", { ZMessage(zrec, code) }));
    return code;
}

int DecompressCheck(const z_stream& zrec, int code)
{
    // Z_NEED_DICT is a positive code, so the test for negative ones below would let it through as
    // success.
    if (code == Z_NEED_DICT)
        throw EZDecompressionError(vezResources().Get("clPackedNeedsDictionary"));
    if (code < 0)
        throw EZDecompressionError(FormatChecked(
            vezResources().Get("clDecompressReason"), "Ошибка распаковки данных (%s)", { ZMessage(zrec, code) }));
    return code;
}

[[noreturn]] void CutShort(int64_t after)
{
    throw EZDecompressionError(FormatChecked(
        vezResources().Get("clPackedCutShort"), "Сжатые данные оборвались после %d байт", { after }));
}

// Inflates the whole of in into one string. A windowBits below zero selects raw deflate data.
// Input left over after the end of the stream raises unless allowTail is set.
std::string Inflate(std::string_view in, int windowBits, int64_t outEstimate, int64_t outLimit, bool allowTail)
{
    // The input is handed to zlib in one go, not in pieces as the output is, so its length must
    // fit the 32-bit avail_in.
    if (static_cast<uint64_t>(in.size()) > UINT_MAX)
        throw EZDecompressionError(vezPackedTooLong(static_cast<int64_t>(in.size())));
    z_stream zrec {};
    DecompressCheck(zrec, inflateInit2(&zrec, windowBits));
    // Set up only once the initialisation has succeeded; from here on every exit, by return or by
    // exception, frees zlib's state.
    TScopeExit end([&] { inflateEnd(&zrec); });
    zrec.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zrec.avail_in = static_cast<uInt>(in.size());

    // The input size rounded up, and 256 at the least so that empty input still gets a buffer. For
    // 1000 bytes of input the step is 1024.
    const int64_t step = std::max(RoundUp(static_cast<int64_t>(in.size()), ZGrain), ZGrain);
    // One byte of room beyond the limit tells an overlong stream from one
    // that just fills it.
    const int64_t room = outLimit + 1;
    std::string out(static_cast<size_t>(std::min(outEstimate > 0 ? outEstimate : step, room)), '\0');
    for (;;) {
        const int64_t produced = static_cast<int64_t>(zrec.total_out);
        if (produced == static_cast<int64_t>(out.size())) {
            if (produced >= room)
                throw EZDecompressionError(FormatChecked(vezResources().Get("clInflatedTooLong"),
                    "Сжатые данные распаковываются больше чем в %d байт", { outLimit }));
            // Doubles, or adds a step where that is more, but never passes room. With a step of
            // 1024, an estimate of 100 grows to 1124 and then to 2248.
            out.resize(static_cast<size_t>(std::min(std::max(produced * 2, produced + step), room)));
        }
        // Must be set anew on each pass, since resize may have moved the string's memory.
        zrec.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zrec.avail_out = static_cast<uInt>(std::min(static_cast<int64_t>(out.size()) - produced, ZChunk));
        const int code = inflate(&zrec, Z_NO_FLUSH);
        if (code == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only means that no progress was possible, for want of input or of room. The
        // check below tells a cut stream from a full buffer, which the next pass enlarges.
        if (code != Z_BUF_ERROR)
            DecompressCheck(zrec, code);
        // Room left but nothing more to read: the data stop short.
        if (zrec.avail_out != 0 && zrec.avail_in == 0)
            CutShort(static_cast<int64_t>(in.size()));
    }
    if (!allowTail && zrec.avail_in != 0)
        throw EZDecompressionError(FormatChecked(vezResources().Get("clPackedTrailing"),
            "После конца сжатых данных стоят еще %d байт", { int64_t { zrec.avail_in } }));
    out.resize(static_cast<size_t>(zrec.total_out));
    return out;
}

}

// Returns the exception instead of throwing it, so the throw stands at the caller.
EZDecompressionError vezPackedTooLong(int64_t size)
{
    return EZDecompressionError(FormatChecked(
        vezResources().Get("clPackedTooLong"), "Сжатые данные длиной %d байт слишком длинны", { size }));
}

int ZLevel(TZCompressionLevel level)
{
    switch (level) {
    case TZCompressionLevel::zcNone:
        return Z_NO_COMPRESSION;
    case TZCompressionLevel::zcFastest:
        return Z_BEST_SPEED;
    case TZCompressionLevel::zcDefault:
        return Z_DEFAULT_COMPRESSION;
    case TZCompressionLevel::zcMax:
        return Z_BEST_COMPRESSION;
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return Z_DEFAULT_COMPRESSION;
}

namespace {

// One compressor a thread keeps between texts: a PDF compresses every page
// on its own, and a compressor's state (about 260 KiB) made and freed for
// each cost more than the compressing, fresh memory being handed out and
// given back each time. A reset compressor writes what a new one would.
class TDeflater final {
public:
    ~TDeflater() { Drop(); }

    // Gives a compressor ready for a new stream. The same level as last time needs just a reset;
    // another level ends the old state and builds a new one. The reference stays owned by this
    // object and is good until the next Start or Drop.
    z_stream& Start(int level)
    {
        if (FReady && FLevel == level) {
            CompressCheck(FStream, deflateReset(&FStream));
            return FStream;
        }
        Drop();
        // Zeroed allocator fields make zlib use its own allocation functions, and no leftovers of
        // the previous stream remain.
        FStream = {};
        CompressCheck(FStream, deflateInit(&FStream, level));
        // Set only after deflateInit has succeeded, so that Drop never ends a state that was not
        // made.
        FReady = true;
        FLevel = level;
        return FStream;
    }

    // After a failure the state is not trusted again.
    void Drop()
    {
        if (FReady)
            deflateEnd(&FStream);
        FReady = false;
    }

private:
    z_stream FStream {};
    bool FReady { false };
    int FLevel { 0 };
};

}

std::string ZCompress(std::string_view in, TZCompressionLevel level)
{
    thread_local TDeflater deflater;
    // A compressor that failed, even to reset, is made afresh next time.
    const int unwinding = std::uncaught_exceptions();
    // Declared before Start so that a failed reset is covered too. Comparing counts, instead of
    // testing for any exception, keeps the compressor when this function runs normally during the
    // unwinding of another exception.
    TScopeExit failed([&] {
        if (std::uncaught_exceptions() > unwinding)
            deflater.Drop();
    });
    z_stream& zrec = deflater.Start(ZLevel(level));
    // The output goes first into a buffer left unfilled, as large as
    // deflate says it could ever need: of a page's worth of content only the
    // fifth or so is written, and the pages never touched cost nothing,
    // where a string would be cleared whole first. It grows only should
    // input beyond one piece outrun that bound.
    int64_t capacity = RoundUp(static_cast<int64_t>(deflateBound(&zrec, static_cast<uLong>(in.size()))), ZGrain);
    auto out = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(capacity));
    size_t taken = 0;
    for (;;) {
        const size_t piece = std::min(in.size() - taken, static_cast<size_t>(ZChunk));
        zrec.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + taken));
        zrec.avail_in = static_cast<uInt>(piece);
        // True at once for empty input, so the loop still runs once and writes a valid empty
        // stream. An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB, and only the third piece is
        // last.
        const bool last = taken + piece == in.size();
        int code = Z_OK;
        do {
            const int64_t produced = static_cast<int64_t>(zrec.total_out);
            if (produced == capacity) {
                // Grows by half, by 256 at the least: 1024 becomes 1536. This keeps avail_out
                // above zero for the deflate call below.
                const int64_t larger = capacity + std::max(capacity / 2, ZGrain);
                auto grown = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(larger));
                std::memcpy(grown.get(), out.get(), static_cast<size_t>(produced));
                out = std::move(grown);
                capacity = larger;
            }
            zrec.next_out = reinterpret_cast<Bytef*>(out.get() + produced);
            zrec.avail_out = static_cast<uInt>(std::min(capacity - produced, ZChunk));
            // The last piece repeats Z_FINISH until zlib reports the end of the stream, since
            // output may remain after the input is used up. Earlier pieces need only be taken in
            // whole.
            code = CompressCheck(zrec, deflate(&zrec, last ? Z_FINISH : Z_NO_FLUSH));
        } while (last ? code != Z_STREAM_END : zrec.avail_in != 0);
        taken += piece;
        if (last)
            break;
    }
    return std::string(out.get(), static_cast<size_t>(zrec.total_out));
}

std::string ZDecompress(std::string_view in, int64_t outEstimate, int64_t outLimit)
{
    return Inflate(in, ZWindowBits, outEstimate, outLimit, true);
}

// Raw data carry no header or checksum, which the negative window size tells zlib. Bytes after the
// end of the deflate data raise.
std::string ZInflateRaw(std::string_view in, int64_t outEstimate, int64_t outLimit)
{
    return Inflate(in, -ZWindowBits, outEstimate, outLimit, false);
}

// The other stream must already stand where the compressed data begin or are to go, as its
// position is taken here.
TCustomZStream::TCustomZStream(TStream& strm)
    : FStrm(strm)
    , FStrmPos(strm.GetPosition())
{
}

// A handler must leave the other stream's position alone: RestorePosition runs once at the start
// of a transfer, not between its buffers.
void TCustomZStream::Progress()
{
    if (OnProgress)
        OnProgress(this);
}

void TCustomZStream::RestorePosition()
{
    if (FStrm.GetPosition() != FStrmPos)
        FStrm.SetPosition(FStrmPos);
}

TZCompressionStream::TZCompressionStream(TStream& dest, TZCompressionLevel level, TZStreamFormat format)
    : TCustomZStream(dest)
{
    const int bits = format == TZStreamFormat::zfRaw ? -ZWindowBits : ZWindowBits;
    // The 8 is zlib's memory level, the one deflateInit uses by itself; this longer call is needed
    // to choose the framing through bits.
    CompressCheck(FZRec, deflateInit2(&FZRec, ZLevel(level), Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY));
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = BufferSize;
}

TZCompressionStream::~TZCompressionStream() { deflateEnd(&FZRec); }

int64_t TZCompressionStream::Read(void*, int64_t) { throw EZCompressionError(ZInvalidOperation); }

void TZCompressionStream::SetSize(int64_t) { throw EZCompressionError(ZInvalidOperation); }

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (offset != 0 || origin != TSeekOrigin::soCurrent)
        throw EZCompressionError(ZInvalidOperation);
    return static_cast<int64_t>(FZRec.total_in);
}

// Sends the first count bytes of the buffer on and empties it. The buffer is reset and the
// position noted only after the write has succeeded; if it raises, the guards in Write and Finish
// mark this stream as failed.
void TZCompressionStream::FlushBuffer(int64_t count)
{
    FStrm.WriteBuffer(FBuffer.data(), count);
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = BufferSize;
    FStrmPos = FStrm.GetPosition();
    Progress();
}

int64_t TZCompressionStream::Write(const void* buffer, int64_t count)
{
    if (FFinished || FFailed)
        throw EZCompressionError(ZInvalidOperation);
    // Comes before the guard is set up, so an empty write does not count as a failure.
    if (count <= 0)
        return 0;
    bool done = false;
    // Any exception, including one from the destination or from OnProgress, leaves done false. The
    // stream then refuses further writes, as part of the compressed data may be lost.
    TScopeExit failed([&] { FFailed = !done; });
    RestorePosition();
    const auto* bytes = static_cast<const Bytef*>(buffer);
    for (int64_t taken = 0; taken < count;) {
        const int64_t piece = std::min(count - taken, ZChunk);
        FZRec.next_in = const_cast<Bytef*>(bytes + taken);
        FZRec.avail_in = static_cast<uInt>(piece);
        while (FZRec.avail_in != 0) {
            CompressCheck(FZRec, deflate(&FZRec, Z_NO_FLUSH));
            // Emptied as soon as it is full, so every deflate call, here or in Finish, starts with
            // room. Without room zlib would return Z_BUF_ERROR, which CompressCheck raises.
            if (FZRec.avail_out == 0)
                FlushBuffer(BufferSize);
        }
        taken += piece;
    }
    done = true;
    return count;
}

void TZCompressionStream::Finish()
{
    if (FFailed)
        throw EZCompressionError(vezResources().Get("clPackedIncomplete"));
    // A second call after success does nothing, so the end of the stream is written once.
    if (FFinished)
        return;
    bool done = false;
    TScopeExit failed([&] { FFailed = !done; });
    RestorePosition();
    for (;;) {
        const int code = CompressCheck(FZRec, deflate(&FZRec, Z_FINISH));
        // Stands before the test for the end, because the last bytes may fill the buffer exactly.
        // The buffer is then empty again and the remainder below is skipped.
        if (FZRec.avail_out == 0)
            FlushBuffer(BufferSize);
        if (code == Z_STREAM_END)
            break;
    }
    // Sends the partly filled buffer: with 65000 bytes of room left, 536 are written.
    if (FZRec.avail_out != BufferSize)
        FlushBuffer(BufferSize - FZRec.avail_out);
    done = true;
    FFinished = true;
}

// For 1000 bytes in and 250 out this gives 75; it is negative when the output is larger than the
// input. Before Finish the figure is provisional, since deflate may still hold data not yet
// counted as output.
double TZCompressionStream::GetCompressionRate() const
{
    if (FZRec.total_in == 0)
        return 0;
    return (1.0 - static_cast<double>(FZRec.total_out) / static_cast<double>(FZRec.total_in)) * 100.0;
}

// The base class is initialised first, so FStrmPos already holds the source's position when
// FStartPos copies it for later rewinds.
TZDecompressionStream::TZDecompressionStream(TStream& source, TZStreamFormat format)
    : TCustomZStream(source)
    , FStartPos(FStrmPos)
{
    const int bits = format == TZStreamFormat::zfRaw ? -ZWindowBits : ZWindowBits;
    DecompressCheck(FZRec, inflateInit2(&FZRec, bits));
    FZRec.next_in = FBuffer.data();
    // An empty input makes the first Read fetch a buffer from the source.
    FZRec.avail_in = 0;
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&FZRec); }

int64_t TZDecompressionStream::Write(const void*, int64_t) { throw EZDecompressionError(ZInvalidOperation); }

void TZDecompressionStream::SetSize(int64_t) { throw EZDecompressionError(ZInvalidOperation); }

// Fills buffer until count bytes are produced or the stream ends, refilling FBuffer from the
// source as it runs dry. Fewer bytes than asked come back at the end of the stream or just before
// a cut; after a clean end the result is 0.
int64_t TZDecompressionStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FStreamEnd)
        return 0;
    RestorePosition();
    auto* bytes = static_cast<Bytef*>(buffer);
    int64_t produced = 0;
    while (produced < count && !FStreamEnd) {
        if (FZRec.avail_in == 0) {
            const int64_t got = FStrm.Read(FBuffer.data(), BufferSize);
            if (got <= 0) {
                // What came so far is given; the cut itself is reported by
                // the next read, so it is never taken for a clean end.
                if (produced > 0)
                    return produced;
                CutShort(static_cast<int64_t>(FZRec.total_in));
            }
            FZRec.next_in = FBuffer.data();
            FZRec.avail_in = static_cast<uInt>(got);
            // Noted before Progress and before inflating, so the position matches the bytes
            // already fetched even if either raises.
            FStrmPos = FStrm.GetPosition();
            Progress();
        }
        const int64_t piece = std::min(count - produced, ZChunk);
        FZRec.next_out = bytes + produced;
        FZRec.avail_out = static_cast<uInt>(piece);
        const int code = inflate(&FZRec, Z_NO_FLUSH);
        // avail_out is what inflate left unused of the piece, so the difference is what it wrote.
        produced += piece - FZRec.avail_out;
        if (code == Z_STREAM_END) {
            FStreamEnd = true;
            // Leave the source right after the compressed data.
            if (FZRec.avail_in != 0) {
                // The source was read a buffer at a time and may stand past the end. With 100
                // bytes unused it goes back by 100, so whatever follows can be read from there.
                // This needs a source that can seek.
                FStrm.Seek(-static_cast<int64_t>(FZRec.avail_in), TSeekOrigin::soCurrent);
                FStrmPos = FStrm.GetPosition();
                FZRec.avail_in = 0;
            }
        } else if (code != Z_BUF_ERROR) {
            DecompressCheck(FZRec, code);
        }
    }
    return produced;
}

// Moves forward by inflating and discarding, as deflate data offer no way to jump. It stops
// quietly at the end of the stream, while a cut or corrupt source raises through Read.
void TZDecompressionStream::Skip(int64_t count)
{
    constexpr int64_t SkipChunk = 8192;
    std::array<char, SkipChunk> dropped {};
    while (count > 0) {
        const int64_t got = Read(dropped.data(), std::min(count, SkipChunk));
        if (got <= 0)
            break;
        count -= got;
    }
}

// Positions count inflated bytes. With 500 produced, going to 800 from the beginning skips 300,
// while going to 200 raises: the only way back is a full rewind to 0.
int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t produced = static_cast<int64_t>(FZRec.total_out);
    if (origin == TSeekOrigin::soBeginning && offset == 0) {
        // Also sets zlib's totals to zero, so the result below is 0. The buffered input belongs to
        // a later part of the source and has to be dropped with it.
        DecompressCheck(FZRec, inflateReset(&FZRec));
        FZRec.next_in = FBuffer.data();
        FZRec.avail_in = 0;
        FStreamEnd = false;
        FStrm.SetPosition(FStartPos);
        FStrmPos = FStartPos;
    } else if (origin == TSeekOrigin::soCurrent && offset >= 0) {
        Skip(offset);
    } else if (origin == TSeekOrigin::soBeginning && offset >= produced) {
        Skip(offset - produced);
    } else if (origin == TSeekOrigin::soEnd && offset == 0) {
        // Inflates all that remains, so the result is the full inflated size.
        Skip(INT64_MAX);
    } else {
        throw EZDecompressionError(ZInvalidOperation);
    }
    // The position really reached, which is less than the one asked for when the stream ended
    // first.
    return static_cast<int64_t>(FZRec.total_out);
}
