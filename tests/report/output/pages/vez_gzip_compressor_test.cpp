/*
 * Checks the compressor object that stands between a report and its gzip container, in both
 * directions. For writing, CreateStream comes first, the data is put into GetStream, and Compress
 * sends the packed form to a destination. For reading, Decompress unpacks a source into the
 * compressor's own stream, or returns false and leaves a source that is not gzip alone. Creating a
 * compressor also registers its class in a global, which its end clears again.
 */
#include "report/output/pages/vez_gzip_compressor.h"

#include "report/output/pages/vez_gzip.h"
#include "tests/report/output/pages/zstream_support.h"

#include <gtest/gtest.h>

namespace {

// What the compressor writes for data as a template or a prepared report.
std::string Compressed(const std::string& data, bool isTemplate)
{
    // A new compressor for each call, so no stream is carried over from earlier data.
    TvezGZipCompressor compressor(nullptr);
    compressor.SetIsTemplate(isTemplate);
    compressor.CreateStream();
    PutBytes(*static_cast<TMemoryStream*>(compressor.GetStream()), data);
    TMemoryStream dest;
    compressor.Compress(dest);
    return dest.Bytes();
}

TEST(GZipCompressor, MakingOneMakesItTheReportsCompressor)
{
    // The global is shared by the whole program, so this also fails when something before it left
    // a compressor alive.
    ASSERT_TRUE(vezCompressorClass.IsNull());
    {
        TvezGZipCompressor compressor(nullptr);
        EXPECT_EQ(vezCompressorClass, TClassRef::Of<TvezGZipCompressor>());
    }
    EXPECT_TRUE(vezCompressorClass.IsNull());
}

TEST(GZipCompressor, TemplatesAndPreparedReportsGetTheirNameAndLevel)
{
    const std::string data = SampleBytes(200000);
    const struct {
        bool IsTemplate;
        const char* Name;
        TvezCompressionLevel Level;
    } rows[] = {
        { true, "1.ru3", TvezCompressionLevel::gzMax },
        { false, "1.vp3", TvezCompressionLevel::gzDefault },
    };
    for (const auto& row : rows) {
        const std::string packed = Compressed(data, row.IsTemplate);
        TMemoryStream source;
        PutBytes(source, data);
        TMemoryStream expected;
        // The expected bytes come from packing the same data directly; equality therefore covers
        // the level and the stored name at once.
        vezCompressStream(source, expected, row.Level, row.Name);
        EXPECT_EQ(packed, expected.Bytes()) << row.Name;

        TMemoryStream container;
        PutBytes(container, packed);
        TvezGZipCompressor reader(nullptr);
        reader.CreateStream();
        EXPECT_TRUE(reader.Decompress(container));
        // The stream is rewound after unpacking, so a reader can start at once.
        EXPECT_EQ(reader.GetStream()->GetPosition(), 0);
        EXPECT_EQ(static_cast<TMemoryStream*>(reader.GetStream())->Bytes(), data);
    }
}

TEST(GZipCompressor, DataThatIsNotCompressedIsLeftWhereItStood)
{
    // The gzip signature is 1F 8B. The inputs lack it, break off after its first byte, are empty,
    // or have a wrong second byte.
    for (const std::string& plain : { std::string("<?xml version=\"1.0\"?><preparedreport/>"), std::string("\x1F"),
                                       std::string(), std::string("\x1F\x8C rest") }) {
        TMemoryStream source;
        source.WriteBuffer("ab", 2);
        source.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
        // The two bytes in front tell a return to the starting position from a rewind to 0.
        source.SetPosition(2);
        TvezGZipCompressor compressor(nullptr);
        compressor.CreateStream();
        EXPECT_FALSE(compressor.Decompress(source)) << plain;
        EXPECT_EQ(source.GetPosition(), 2) << plain;
        EXPECT_EQ(compressor.GetStream()->GetSize(), 0);
    }
    // A damaged container is an error, not plain data.
    std::string damaged = Compressed("template", true);
    // A gzip container ends with the checksum and the length of the data, so this changes only the
    // length and leaves the packed data intact.
    damaged[damaged.size() - 1] ^= 1;
    TMemoryStream source;
    PutBytes(source, damaged);
    TvezGZipCompressor compressor(nullptr);
    compressor.CreateStream();
    EXPECT_THROW(compressor.Decompress(source), EZDecompressionError);
}

TEST(GZipCompressor, AFailingLastWriteRaises)
{
    const std::string data = SampleBytes(150000);
    const std::string whole = Compressed(data, false);
    TvezGZipCompressor compressor(nullptr);
    compressor.CreateStream();
    PutBytes(*static_cast<TMemoryStream*>(compressor.GetStream()), data);
    // Header, name and deflate data fit; the deflate end does not.
    TBudgetStream cut(static_cast<int64_t>(whole.size()) - 9);
    EXPECT_THROW(compressor.Compress(cut), EWriteError);
}

}
