/*
 * Checks gzip containers and bare zlib streams by reading them back with the same functions and by
 * handing them to the gzip command and to Python. Pack and Unpack wrap the stream calls in
 * strings, so a container can be compared, cut and patched byte by byte, while the tests of
 * positions and failing writes work on the streams themselves. Input that is cut short must raise
 * EZDecompressionError, and a destination that runs full must raise EWriteError. The tests with
 * outside readers need gzip and /usr/bin/python3 on the machine.
 */
#include "report/output/pages/vez_gzip.h"

#include "platform/core/file_io.h"
#include "tests/report/output/pages/zstream_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The loops over levels cover just what stands here, so a new level must be added to be tested.
const TvezCompressionLevel AllLevels[] = { TvezCompressionLevel::gzNone, TvezCompressionLevel::gzFastest,
                                           TvezCompressionLevel::gzDefault, TvezCompressionLevel::gzMax };

// Without a name the container carries the name "1", as the test of the empty source shows.
std::string Pack(const std::string& data, TvezCompressionLevel level, const std::string& name = {})
{
    TMemoryStream source;
    PutBytes(source, data);
    TMemoryStream dest;
    vezCompressStream(source, dest, level, name);
    return dest.Bytes();
}

// The data and the inner name of a container.
std::pair<std::string, std::string> Unpack(const std::string& container)
{
    TMemoryStream source;
    PutBytes(source, container);
    TMemoryStream dest;
    // This call fills dest, so it has to run before the return statement reads the bytes.
    std::string name = vezDecompressStream(source, dest);
    return { dest.Bytes(), name };
}

std::string ReadGzipFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error; the caller has to check the
    // size.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Returns the raw status of std::system, where 0 means that the command ran and succeeded. The
// output is discarded, so a failing test cannot show the tool's own message.
int RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(GZipContainer, EmptySourceGivesTheExactBytes)
{
    // The length is passed because the bytes contain zeros, at which a plain literal would end: 10
    // of header, 2 of name, 2 of deflate data and 8 of trailer make 22. Splitting the literals
    // also keeps a hex escape from swallowing the digit 1 that follows it.
    const std::string expected("\x1F\x8B\x08\x08"  // magic, deflate, a name follows
                               "\x00\x00\x00\x01"  // Adler-32 of nothing, most significant byte first
                               "\x00\x00"          // extra flags, operating system
                               "1\x00"             // the default name
                               "\x03\x00"          // the deflate data of no input
                               "\x00\x00\x00\x00"  // CRC-32
                               "\x00\x00\x00\x00", // length
                               22);
    EXPECT_EQ(Pack("", TvezCompressionLevel::gzDefault), expected);
    EXPECT_EQ(Unpack(expected), std::make_pair(std::string(), std::string("1")));
}

TEST(GZipContainer, TimeFieldHoldsTheAdlerChecksumAndTheTrailerTheCrcAndLength)
{
    // "Wikipedia": Adler-32 11E60398, CRC-32 ADAAC02E.
    const std::string container = Pack("Wikipedia", TvezCompressionLevel::gzMax, "1.ru3");
    EXPECT_EQ(container.substr(0, 10), std::string("\x1F\x8B\x08\x08\x11\xE6\x03\x98\x00\x00", 10));
    EXPECT_EQ(container.substr(10, 6), std::string("1.ru3\x00", 6));
    // Unlike the checksum in the header, the trailer puts the least significant byte first:
    // ADAAC02E becomes 2E C0 AA AD, and the length 9 becomes 09 00 00 00.
    EXPECT_EQ(container.substr(container.size() - 8), std::string("\x2E\xC0\xAA\xAD\x09\x00\x00\x00", 8));
    EXPECT_EQ(Unpack(container), std::make_pair(std::string("Wikipedia"), std::string("1.ru3")));
}

TEST(GZipContainer, RoundTripsAtEverySizeAndLevel)
{
    // 65535 and 65536 stand on both sides of the 64 KiB boundary, and 1 << 20 is 1 MiB.
    for (size_t size : { size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(1) << 20 }) {
        const std::string data = SampleBytes(size);
        for (TvezCompressionLevel level : AllLevels) {
            const auto [back, name] = Unpack(Pack(data, level, "1.vp3"));
            EXPECT_EQ(back, data) << size << " at level " << static_cast<int>(level);
            EXPECT_EQ(name, "1.vp3");
        }
    }
}

TEST(GZipContainer, WritesAtTheDestinationsPositionAndReadsFromTheSourcesPosition)
{
    const std::string data = SampleBytes(70000);
    TMemoryStream source;
    PutBytes(source, data);
    // Compression must ignore this position: the last check expects all 70000 bytes, not the 69877
    // that follow it.
    source.SetPosition(123);
    TMemoryStream dest;
    dest.WriteBuffer("prefix", 6);
    vezCompressStream(source, dest, TvezCompressionLevel::gzDefault, "a.txt");
    EXPECT_EQ(dest.GetPosition(), dest.GetSize());
    // The container begins after the six bytes of the prefix. Decompression starts at the current
    // position, which compression left at the end of the stream.
    dest.SetPosition(6);
    TMemoryStream back;
    back.WriteBuffer(">", 1);
    EXPECT_EQ(vezDecompressStream(dest, back), "a.txt");
    // The whole source went in, from its start.
    EXPECT_EQ(back.Bytes(), ">" + data);
}

TEST(GZipContainer, StandardGZipReadersTakeOurContainers)
{
    TTempFolder folder("vez-gzip");
    // Numbers the files of 4 sizes by 4 levels, c0.gz to c15.gz, so none overwrites another.
    int n = 0;
    for (size_t size : { size_t(0), size_t(1), size_t(65536), size_t(300000) }) {
        for (TvezCompressionLevel level : AllLevels) {
            const std::string data = SampleBytes(size);
            const std::string path = folder.File("c" + std::to_string(n++) + ".gz");
            WriteFileAtomic(path, Pack(data, level, "inner.txt"));
            WriteFileAtomic(path + ".expected", data);
            EXPECT_EQ(RunShell("gzip -t '" + path + "'"), 0) << path;
            // Python exits with 0 only if the unpacked bytes equal the expected file; an exception
            // in its reader gives a nonzero status too.
            EXPECT_EQ(RunShell("/usr/bin/python3 -c \"import sys, gzip\n"
                               "sys.exit(0 if gzip.open(sys.argv[1]).read() == open(sys.argv[2], 'rb').read()"
                               " else 1)\" '" + path + "' '" + path + ".expected'"),
                      0)
                << path;
        }
    }
}

TEST(GZipContainer, ReadsAFileGZipMadeAndRaisesOnItsWrongCrcOrLength)
{
    TTempFolder folder("vez-gzip");
    const std::string data = SampleBytes(100000);
    const std::string path = folder.File("events.csv");
    WriteFileAtomic(path, data);
    // gzip replaces events.csv with events.csv.gz, and -N stores the file name, which comes back
    // without its folder.
    ASSERT_EQ(RunShell("gzip -N -9 '" + path + "'"), 0);
    const std::string made = ReadGzipFile(path + ".gz");
    // A header of 10 bytes and a trailer of 8 make 18. In a shorter file the offsets below,
    // counted from the end, would not point into a trailer.
    ASSERT_GT(made.size(), 18u);
    EXPECT_EQ(Unpack(made), std::make_pair(data, std::string("events.csv")));

    // These are the first and last byte of the CRC, then the first and last byte of the length, so
    // the two messages can be told apart by the offset.
    for (size_t at : { made.size() - 8, made.size() - 5, made.size() - 4, made.size() - 1 }) {
        std::string bad = made;
        bad[at] ^= 0x10;
        try {
            Unpack(bad);
            ADD_FAILURE() << "a damaged trailer at " << at << " was accepted";
        } catch (const EZDecompressionError& e) {
            const std::string expected = at < made.size() - 4 ? "Неверная контрольная сумма" : "Неверная длина";
            // Searching backwards from position 0 can match only at the start, so the message must
            // begin with the expected words.
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
    }
}

TEST(GZipContainer, EveryCutRaisesAndWritesNothing)
{
    const std::string container = Pack(SampleBytes(3000), TvezCompressionLevel::gzDefault, "cut.bin");
    // Tries each proper prefix, from no bytes to all but the last. As dest must stay empty even
    // when only the trailer is incomplete, nothing may be written before the whole container has
    // been checked.
    for (size_t cut = 0; cut < container.size(); ++cut) {
        TMemoryStream source;
        PutBytes(source, container.substr(0, cut));
        TMemoryStream dest;
        EXPECT_THROW(vezDecompressStream(source, dest), EZDecompressionError) << cut;
        EXPECT_EQ(dest.GetSize(), 0) << cut;
    }
}

TEST(GZipContainer, EveryCorruptByteRaisesOrStillGivesTheData)
{
    const std::string data = SampleBytes(2000);
    const std::string container = Pack(data, TvezCompressionLevel::gzDefault, "x");
    for (size_t at = 0; at < container.size(); ++at) {
        // Flips the lowest bit, the highest bit and all bits in turn. An exception of another type
        // would escape the handler and fail the test.
        for (unsigned char mask : { 0x01, 0x80, 0xFF }) {
            std::string bad = container;
            bad[at] = static_cast<char>(bad[at] ^ mask);
            try {
                // The time field and the name carry no data: changed, the
                // data still come back whole.
                EXPECT_EQ(Unpack(bad).first, data) << at;
            } catch (const EZDecompressionError&) {
            }
        }
    }
}

TEST(GZipContainer, ForeignAndMalformedHeadersRaiseClearly)
{
    const std::string good = Pack("abc", TvezCompressionLevel::gzDefault, "name");
    // Each row changes a good container in one respect. The flag byte 0x18 is the name flag 0x08
    // plus 0x10, and 0x0C is 0x08 plus 0x04. The 17 bytes are one short of header and trailer, and
    // the last length reads as 0x7FFFFFFF.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Message;
    } rows[] = {
        { "no gzip magic", "PK\x03\x04" + good.substr(4), "Неверный заголовок" },
        { "another method", good.substr(0, 2) + '\x07' + good.substr(3), "Неверный заголовок" },
        { "shorter than header and trailer", good.substr(0, 17), "короче своего заголовка и окончания" },
        { "a name with no end", good.substr(0, 10) + std::string(40, 'n'), "имени файла внутри архива нет конца" },
        { "a comment flag", good.substr(0, 3) + '\x18' + good.substr(4), "не поддерживаются" },
        { "an extra field flag", good.substr(0, 3) + '\x0C' + good.substr(4), "не поддерживаются" },
        { "bytes between the data and the trailer",
          good.substr(0, good.size() - 8) + "zz" + good.substr(good.size() - 8), "После конца сжатых данных" },
        { "a length beyond the data", good.substr(0, good.size() - 4) + std::string("\xFF\xFF\xFF\x7F", 4),
          "Неверная длина" },
    };
    for (const auto& row : rows) {
        try {
            Unpack(row.Bytes);
            ADD_FAILURE() << row.Name << " was accepted";
        } catch (const EZDecompressionError& e) {
            EXPECT_NE(std::string(e.what()).find(row.Message), std::string::npos) << row.Name << ": " << e.what();
        }
    }
}

TEST(GZipContainer, AFailingLastWriteRaisesFromEveryWriter)
{
    const std::string data = SampleBytes(150000);
    TMemoryStream source;
    PutBytes(source, data);
    const std::string container = Pack(data, TvezCompressionLevel::gzDefault);
    // Header, name and deflate data fit; the deflate end does not.
    TBudgetStream cut(static_cast<int64_t>(container.size()) - 9);
    // The trailer is the last 8 bytes, so a budget of the size minus 9 runs out one byte before
    // the deflate data end.
    EXPECT_THROW(vezCompressStream(source, cut, TvezCompressionLevel::gzDefault), EWriteError);

    TMemoryStream deflated;
    vezDeflateStream(source, deflated, TvezCompressionLevel::gzDefault);
    TBudgetStream short1(deflated.GetSize() - 1);
    EXPECT_THROW(vezDeflateStream(source, short1, TvezCompressionLevel::gzDefault), EWriteError);
    TBudgetStream exact(deflated.GetSize());
    // With the one byte back the same call must succeed. The source is not rewound between these
    // calls, because each deflates it from its start.
    vezDeflateStream(source, exact, TvezCompressionLevel::gzDefault);
    TMemoryStream inflated;
    vezInflateStream(exact, inflated);
    EXPECT_EQ(inflated.Bytes(), data);
}

TEST(ZLibStreams, DeflatedStreamsAreZLibStreamsForOtherReaders)
{
    TTempFolder folder("vez-zlib");
    const std::string data = SampleBytes(90000);
    TMemoryStream source;
    PutBytes(source, data);
    source.SetPosition(500);
    TMemoryStream dest;
    vezDeflateStream(source, dest, TvezCompressionLevel::gzMax);
    const std::string path = folder.File("page.z");
    WriteFileAtomic(path, dest.Bytes());
    WriteFileAtomic(path + ".expected", data);
    EXPECT_EQ(RunShell("/usr/bin/python3 -c \"import sys, zlib\n"
                       "sys.exit(0 if zlib.decompress(open(sys.argv[1], 'rb').read()) == open(sys.argv[2], 'rb').read()"
                       " else 1)\" '" + path + "' '" + path + ".expected'"),
              0);
    TMemoryStream back;
    vezInflateStream(dest, back);
    EXPECT_EQ(back.Bytes(), data);

    TMemoryStream cut;
    // The dropped byte belongs to the checksum that closes a zlib stream. The compressed data are
    // complete, yet the stream must be refused and nothing written.
    PutBytes(cut, dest.Bytes().substr(0, static_cast<size_t>(dest.GetSize()) - 1));
    TMemoryStream nothing;
    EXPECT_THROW(vezInflateStream(cut, nothing), EZDecompressionError);
    EXPECT_EQ(nothing.GetSize(), 0);
}

}
