/*
 * Connects the engine's compressor interface to the gzip container: Decompress recognises a
 * container by its first two bytes and fills the work stream, Compress packs that stream under a
 * name and level chosen by whether it is a template.
 */
#include "report/output/pages/vez_gzip_compressor.h"

#include "platform/core/stream.h"
#include "report/output/pages/vez_gzip.h"

#include <array>

namespace {

// The inner names that say what a container holds.
constexpr const char* TemplateName = "1.ru3";
constexpr const char* PreparedName = "1.vp3";

}

TvezGZipCompressor::TvezGZipCompressor(TComponent* AOwner)
    : TvezCustomCompressor(AOwner, TClassRef::Of<TvezGZipCompressor>())
{
}

bool TvezGZipCompressor::Decompress(TStream& source)
{
    std::array<unsigned char, 2> magic {};
    const int64_t got = source.Read(magic.data(), 2);
    if (got > 0)
        source.Seek(-got, TSeekOrigin::soCurrent);
    // Only the signature decides between false and true; a container that has it but is damaged
    // raises from vezDecompressStream instead.
    if (got != 2 || magic[0] != 0x1F || magic[1] != 0x8B)
        return false;
    if (!GetStream())
        CreateStream();
    vezDecompressStream(source, *GetStream());
    GetStream()->SetPosition(0);
    return true;
}

void TvezGZipCompressor::Compress(TStream& dest)
{
    if (!GetStream())
        CreateStream();
    if (GetIsTemplate())
        vezCompressStream(*GetStream(), dest, TvezCompressionLevel::gzMax, TemplateName);
    else
        vezCompressStream(*GetStream(), dest, TvezCompressionLevel::gzDefault, PreparedName);
}
