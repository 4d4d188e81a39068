/*
 * Checks the zlib wrappers against zlib itself and against each other: whole buffers first, then
 * the two stream classes that pack into and unpack from another stream. Most tests build sample
 * bytes, pack them with ZCompress and compare what comes back with the original. Damaged, cut and
 * oversized input must raise instead of giving short data. On the writing side, Finish completes a
 * stream and reports a failed write, so the tests call it before they read the destination.
 */
#include "report/output/pages/vez_zlib.h"

#include "tests/report/output/pages/zstream_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Each level is run with each size below; LevelsGiveZLibsOwnLevels ties the four to zlib's
// numbers.
const TZCompressionLevel AllZLevels[] = { TZCompressionLevel::zcNone, TZCompressionLevel::zcFastest,
                                         TZCompressionLevel::zcDefault, TZCompressionLevel::zcMax };
// 0 and 1 are the smallest inputs, 65535 and 65536 stand on either side of a full 64 KB, and 1 <<
// 20 is sixteen times 64 KB.
const size_t RoundTripSizes[] = { 0, 1, 65535, 65536, 1 << 20 };

// zlib's own one-call inflate, to check our output against.
std::string Uncompress(const std::string& packed, size_t size)
{
    std::string out(size, '\0');
    // Goes in as the room available and comes back as the bytes written.
    uLongf outSize = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                         reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
              Z_OK);
    // Cutting to the real length makes a short result differ from the data in size, not just in
    // trailing zero bytes.
    out.resize(outSize);
    return out;
}

TEST(ZLib, BuffersRoundTripAtEverySizeAndLevel)
{
    for (size_t size : RoundTripSizes) {
        const std::string data = SampleBytes(size);
        for (TZCompressionLevel level : AllZLevels) {
            const std::string packed = ZCompress(data, level);
            EXPECT_EQ(Uncompress(packed, size), data) << size;
            EXPECT_EQ(ZDecompress(packed), data) << size;
            // A small estimate makes the output grow; an exact one does not.
            EXPECT_EQ(ZDecompress(packed, 1), data) << size;
            EXPECT_EQ(ZDecompress(packed, static_cast<int64_t>(size)), data) << size;
        }
    }
}

TEST(ZLib, LevelsGiveZLibsOwnLevels)
{
    EXPECT_EQ(ZLevel(TZCompressionLevel::zcNone), 0);
    EXPECT_EQ(ZLevel(TZCompressionLevel::zcFastest), 1);
    // -1 is zlib's Z_DEFAULT_COMPRESSION, which leaves the choice of level to the library.
    EXPECT_EQ(ZLevel(TZCompressionLevel::zcDefault), -1);
    EXPECT_EQ(ZLevel(TZCompressionLevel::zcMax), 9);
    const std::string data = SampleBytes(100000);
    // Level 0 stores the bytes as they are, and the zlib header, block headers and checksum come
    // on top, so the result must be larger than the input.
    EXPECT_GT(ZCompress(data, TZCompressionLevel::zcNone).size(), data.size());
    EXPECT_LT(ZCompress(data, TZCompressionLevel::zcMax).size(), ZCompress(data, TZCompressionLevel::zcFastest).size());
}

TEST(ZLib, CutCorruptAndOverlongStreamsRaise)
{
    const std::string data = SampleBytes(5000);
    const std::string packed = ZCompress(data, TZCompressionLevel::zcDefault);
    // Each proper prefix must fail, from the empty one to the one lacking a single byte. The last
    // four cuts fall inside the Adler-32 trailer, when all the data has already been unpacked.
    for (size_t cut = 0; cut < packed.size(); ++cut)
        EXPECT_THROW(ZDecompress(packed.substr(0, cut)), EZDecompressionError) << cut;
    std::string badCheck = packed;
    // The last byte belongs to the big-endian Adler-32, so the packed data stays intact and just
    // the final comparison fails.
    badCheck.back() ^= 1;
    try {
        ZDecompress(badCheck);
        ADD_FAILURE() << "a wrong Adler-32 was accepted";
    } catch (const EZDecompressionError& e) {
        // The words in brackets are zlib's own message, passed on inside the translated text.
        EXPECT_STREQ(e.what(), "Ошибка распаковки данных (incorrect data check)");
    }
    // 78 9C is a valid header, but the low bits of FF announce the reserved block type 3, so the
    // failure comes from the block and not from the header.
    EXPECT_THROW(ZDecompress(std::string("\x78\x9C\xFF\xFF", 4)), EZDecompressionError);
    // Here the header fails: "no" is 0x6E6F, which is not a multiple of 31 as zlib requires.
    EXPECT_THROW(ZDecompress("not zlib at all"), EZDecompressionError);
    // Five thousand bytes do not fit a limit of a thousand, whatever the
    // first estimate.
    EXPECT_THROW(ZDecompress(packed, 0, 1000), EZDecompressionError);
    // An estimate above the limit must not widen it, even though 100000 bytes would hold the whole
    // result.
    EXPECT_THROW(ZDecompress(packed, 100000, 1000), EZDecompressionError);
    // The limit is inclusive: 5000 bytes fit a limit of exactly 5000.
    EXPECT_EQ(ZDecompress(packed, 0, 5000), data);
}

TEST(ZLib, CompressionStreamWritesAZLibStreamAtTheDestinationsPosition)
{
    const std::string data = SampleBytes(300000);
    TMemoryStream dest;
    // Leaves the position at 4, where the packed stream has to start.
    dest.WriteBuffer("head", 4);
    int progress = 0;
    {
        TZCompressionStream z(dest, TZCompressionLevel::zcFastest);
        // The count is compared at the end with the packed size in 64 KB pieces, rounded up:
        // 150000 packed bytes would mean two full buffers and a rest, so three calls.
        z.OnProgress = [&](TObject*) { ++progress; };
        // Before any input there is nothing to divide by, and the rate is 0.
        EXPECT_EQ(z.GetCompressionRate(), 0);
        z.WriteBuffer(data.data(), 1000);
        // A seek by 0 from the current position is the way to ask for it; the answer counts bytes
        // before packing.
        EXPECT_EQ(z.Seek(0, TSeekOrigin::soCurrent), 1000);
        // The owner may move the destination between writes.
        dest.SetPosition(0);
        // Had the stream written wherever the destination now stands, "head" would be overwritten;
        // the check on the first four bytes shows it keeps its own place.
        z.WriteBuffer(data.data() + 1000, static_cast<int64_t>(data.size()) - 1000);
        z.Finish();
        // Repeating Finish after a success is allowed and must add no output, or the progress
        // count and the rate below would be off.
        z.Finish();
        EXPECT_EQ(z.Seek(0, TSeekOrigin::soCurrent), static_cast<int64_t>(data.size()));
        // The rate is the percentage saved, without the four bytes of "head": 300000 bytes packed
        // into 75000 would give 75.
        const double saved = 100.0 * (1.0 - static_cast<double>(dest.GetSize() - 4) / static_cast<double>(data.size()));
        EXPECT_NEAR(z.GetCompressionRate(), saved, 1e-9);
    }
    const std::string bytes = dest.Bytes();
    EXPECT_EQ(bytes.substr(0, 4), "head");
    EXPECT_EQ(Uncompress(bytes.substr(4), data.size()), data);
    // One notification per full 64 KB buffer that went out.
    EXPECT_EQ(progress, static_cast<int>((bytes.size() - 4) / 65536) + ((bytes.size() - 4) % 65536 ? 1 : 0));
}

TEST(ZLib, StreamsRefuseOperationsAgainstTheirDirection)
{
    TMemoryStream memory;
    TZCompressionStream out(memory, TZCompressionLevel::zcDefault);
    char byte = 0;
    // Catches the common base class, so one helper serves both directions; the exact class is
    // checked apart with EXPECT_THROW.
    const auto expectInvalid = [](auto call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " was allowed";
        } catch (const EZLibError& e) {
            EXPECT_STREQ(e.what(), "Invalid ZStream operation!") << what;
        }
    };
    expectInvalid([&] { out.Read(&byte, 1); }, "Read of a compression stream");
    expectInvalid([&] { out.Seek(1, TSeekOrigin::soCurrent); }, "Seek(1, soCurrent)");
    // Refused although the position is still 0: a compression stream accepts no seek but the query
    // by 0 from the current position.
    expectInvalid([&] { out.Seek(0, TSeekOrigin::soBeginning); }, "Seek(0, soBeginning)");
    expectInvalid([&] { out.Seek(0, TSeekOrigin::soEnd); }, "Seek(0, soEnd)");
    EXPECT_THROW(out.Seek(1, TSeekOrigin::soCurrent), EZCompressionError);
    out.Finish();
    expectInvalid([&] { out.Write(&byte, 1); }, "Write after Finish");

    TMemoryStream packed;
    PutBytes(packed, ZCompress(SampleBytes(100000), TZCompressionLevel::zcDefault));
    TZDecompressionStream in(packed);
    EXPECT_THROW(in.Write(&byte, 1), EZDecompressionError);
    expectInvalid([&] { in.Write(&byte, 1); }, "Write of a decompression stream");
    // Going forward works by unpacking and dropping bytes. It also puts the position at 5000, so
    // that 4000 below lies behind it.
    EXPECT_EQ(in.Seek(5000, TSeekOrigin::soBeginning), 5000);
    expectInvalid([&] { in.Seek(-1, TSeekOrigin::soCurrent); }, "a backward seek");
    expectInvalid([&] { in.Seek(4000, TSeekOrigin::soBeginning); }, "a seek back from the beginning");
    expectInvalid([&] { in.Seek(-10, TSeekOrigin::soEnd); }, "a seek back from the end");
    EXPECT_THROW(in.Seek(-1, TSeekOrigin::soCurrent), EZDecompressionError);
}

TEST(ZLib, DecompressionStreamSeeksForwardToTheEndAndBackToTheStart)
{
    const std::string data = SampleBytes(200000);
    TMemoryStream packed;
    packed.WriteBuffer("xy", 2);
    const std::string stream = ZCompress(data, TZCompressionLevel::zcDefault);
    packed.WriteBuffer(stream.data(), static_cast<int64_t>(stream.size()));
    // Bytes after the packed stream show whether the source is left at its true end or further on,
    // where reading ahead in blocks would take it.
    packed.WriteBuffer("tail", 4);
    packed.SetPosition(2);
    TZDecompressionStream in(packed);
    std::string got(100, '\0');
    EXPECT_EQ(in.Seek(0, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(in.Seek(70000, TSeekOrigin::soBeginning), 70000);
    EXPECT_EQ(in.Read(got.data(), 100), 100);
    EXPECT_EQ(got, data.substr(70000, 100));
    // 70000 skipped, 100 read and 30000 skipped again make 100100.
    EXPECT_EQ(in.Seek(30000, TSeekOrigin::soCurrent), 100100);
    EXPECT_EQ(in.Read(got.data(), 100), 100);
    EXPECT_EQ(got, data.substr(100100, 100));
    EXPECT_EQ(in.Seek(0, TSeekOrigin::soEnd), static_cast<int64_t>(data.size()));
    // A whole stream ends with a read of 0 bytes, not with an error.
    EXPECT_EQ(in.Read(got.data(), 100), 0);
    // At the end of the stream the source stands right after it.
    EXPECT_EQ(packed.GetPosition(), 2 + static_cast<int64_t>(stream.size()));
    // Back to the start is where the stream began, not the source's start.
    EXPECT_EQ(in.Seek(0, TSeekOrigin::soBeginning), 0);
    // Ten bytes more than there are, so the read has to stop by itself at the end.
    std::string all(data.size() + 10, '\0');
    EXPECT_EQ(in.Read(all.data(), static_cast<int64_t>(all.size())), static_cast<int64_t>(data.size()));
    all.resize(data.size());
    EXPECT_EQ(all, data);
}

TEST(ZLib, CutSourceGivesWhatCameAndThenRaises)
{
    const std::string data = SampleBytes(300000);
    const std::string stream = ZCompress(data, TZCompressionLevel::zcDefault);
    // Nothing at all, half the header, the header alone, half the stream, and everything but the
    // last checksum byte.
    for (size_t cut : { size_t(0), size_t(1), size_t(2), stream.size() / 2, stream.size() - 1 }) {
        TMemoryStream packed;
        PutBytes(packed, stream.substr(0, cut));
        TZDecompressionStream in(packed);
        // The spare byte keeps the requested count above zero even after all the data has come, so
        // a result of 0 can mean nothing but the end of the stream.
        std::string got(data.size() + 1, '\0');
        int64_t total = 0;
        bool raised = false;
        try {
            for (;;) {
                const int64_t n = in.Read(got.data() + total, static_cast<int64_t>(got.size()) - total);
                ASSERT_GT(n, 0) << "a cut stream ended like a whole one at " << cut;
                total += n;
            }
        } catch (const EZDecompressionError& e) {
            raised = true;
            // The count in the message is of packed bytes read from the source, not of unpacked
            // bytes handed out.
            EXPECT_EQ(std::string(e.what()), "Сжатые данные оборвались после " + std::to_string(cut) + " байт");
        }
        EXPECT_TRUE(raised) << cut;
        EXPECT_LE(total, static_cast<int64_t>(data.size())) << cut;
        EXPECT_EQ(got.substr(0, static_cast<size_t>(total)), data.substr(0, static_cast<size_t>(total))) << cut;
    }
    TMemoryStream corrupt;
    std::string bad = stream;
    bad[bad.size() / 2] ^= 0x55;
    bad[bad.size() / 2 + 1] ^= 0x55;
    PutBytes(corrupt, bad);
    TZDecompressionStream in(corrupt);
    // Seeking to the end unpacks everything, so the damage shows up either in the data or at the
    // checksum.
    EXPECT_THROW(in.Seek(0, TSeekOrigin::soEnd), EZDecompressionError);
}

TEST(ZLib, AFailingLastWriteRaisesFromFinishAndNeverFromTheDestructor)
{
    const std::string data = SampleBytes(200000);
    const int64_t whole = static_cast<int64_t>(ZCompress(data, TZCompressionLevel::zcDefault).size());
    // One byte short of the exact packed size, so the early writes fit and the one made by Finish
    // fails.
    TBudgetStream full(whole - 1);
    {
        TZCompressionStream z(full, TZCompressionLevel::zcDefault);
        z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        EXPECT_THROW(z.Finish(), EWriteError);
        // Once failed it stays failed: a second Finish does not pass it off
        // as complete.
        EXPECT_THROW(z.Finish(), EZCompressionError);
    }
    // Without Finish the destructor only lets go of zlib.
    TBudgetStream none(0);
    // With a budget of 0 a write of even one byte would raise, so this also shows that the
    // destructor sends nothing out.
    EXPECT_NO_THROW({
        TZCompressionStream z(none, TZCompressionLevel::zcDefault);
        z.WriteBuffer(data.data(), 10);
    });
    // The exact size suffices: at the same level the stream class writes no more bytes than
    // ZCompress does.
    TBudgetStream enough(whole);
    TZCompressionStream z(enough, TZCompressionLevel::zcDefault);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    z.Finish();
    EXPECT_EQ(Uncompress(enough.Bytes(), data.size()), data);
}

}
