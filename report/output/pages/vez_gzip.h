#pragma once

#include "report/output/pages/vez_zlib.h"

#include <string>

class TStream;

// The engine's gzip container and its plain zlib streams.
//
// The container, offsets from its start:
//
//   0       4    1F 8B 08 08: magic, method 8 (deflate), flags 08 (a name follows)
//   4       4    Adler-32 of the data, most significant byte first, where
//                gzip keeps a modification time
//   8       2    00 00: extra flags, operating system
//   10      n+1  the inner file name and a 00 ("1" when none was given)
//   11+n    m    raw deflate data
//   11+n+m  4    CRC-32 of the data, least significant byte first
//   15+n+m  4    length of the data modulo 2^32, least significant byte first
//
// Standard gzip readers take it for an ordinary file; the reader here takes
// any gzip member whose flags say at most a name follows.

// Both map to zlib's levels 0, 1, its default and 9.
enum class TvezCompressionLevel { gzNone, gzFastest, gzDefault, gzMax };

// The whole of source (from its start) as a container written at dest's
// position.
void vezCompressStream(TStream& source, TStream& dest, TvezCompressionLevel level, const std::string& fileName = {});
// Inflates the container standing at source's position, up to source's end,
// into dest; gives the inner name (empty when it has none). A cut, corrupt
// or foreign container raises EZDecompressionError and writes nothing.
std::string vezDecompressStream(TStream& source, TStream& dest);
// A zlib stream of the whole of source, written at dest's position.
void vezDeflateStream(TStream& source, TStream& dest, TvezCompressionLevel level);
// The data of the zlib stream that is the whole of source, written at
// dest's position; nothing is written when it fails.
void vezInflateStream(TStream& source, TStream& dest);

// The bytes a container holds; EZDecompressionError when it is none.
std::string vezDecompressBytes(const std::string& container);
