/*
 * Checks how TFileData saves a configuration to its binary file and loads it back, from disk or
 * from bytes in memory. A file is a 12-byte header followed by blocks, each with a 10-byte head of
 * type, version, size and count before its records. The tests build files with TVskFixture or
 * damage saved ones, load them, and compare fields, the load failure and the bytes of a new save.
 * That last comparison carries the main rule: a refused load must leave the configuration exactly
 * as it was. Accepted loads must restore the full range of ids, with defaults for what the file
 * lacks.
 */
#include "config/file_data.h"
#include "platform/core/file_io.h"
#include "tests/config/vsk_fixture.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads four bytes, low byte first, as the file stores its numbers. The cast to uint8_t matters:
// where char is signed, a byte such as 0xFF would otherwise spread ones over the whole result. The
// caller must make sure that at + 4 lies within the string.
uint32_t Long(const std::string& b, size_t at)
{
    uint32_t l = 0;
    for (int i = 3; i >= 0; --i)
        l = l << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return l;
}

// The controller and reader-modes blocks of new objects.
std::string Singles()
{
    // Save writes a whole block with its head, unlike an item's Write, which writes the bare
    // record. The result can therefore be appended to a fixture with Raw, and comes to 10 + 12 +
    // 10 + 4 = 36 bytes.
    TVskWriter w;
    TControllerItem().Save(&w);
    TReaderMode().Save(&w);
    return w.Bytes();
}

// A version-0 file whose controller block declares 5 of its record's 6 bytes.
std::string ControllerShort()
{
    TVskFixture f(0);
    f.Empty(btCards).Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks);
    // The long and the word make the 6 bytes of the record, and the last argument lowers the
    // declared size by one without removing a byte.
    f.Block(btController, 0, 1, [](TVskWriter& w) { w.PutLong(0), w.PutWord(0); }, -1);
    TVskWriter modes;
    TReaderMode().Save(&modes);
    return f.Raw(modes.Bytes()).Bytes();
}

class VskFile : public testing::Test {
protected:
    // A small configuration of every item kind with edge values.
    void Edit(TFileData& data)
    {
        // The values sit at the ends of their ranges: the first and last card, the largest number
        // and PIN, a leap day, a name as long as its length byte allows. Several tests rely on
        // card 1 being named, because its record is then longer than the 25 bytes of an unnamed
        // one. Noon on the activation date is there to show that the time of day is lost.
        TCardsCacheItem* card = data.FCards->Find(1);
        card->FFlags = 0xF7;
        card->FNumber = 0xFFFFFFFFu;
        card->FActivation = EncodeDateTime(2024, 2, 29, 12, 0, 0, 0);
        card->FDeactivation = NullDate;
        card->FPIN = 65535;
        card->FTZRdr[0] = tzAlways;
        card->FTZRdr[3] = 15;
        card->FLimit = 0;
        card->FName = "Иванова О'Брайен";
        data.FCards->Find(10000)->FName = std::string(255, 'n');
        TReadersCacheItem* reader = data.FReaders->Find(3);
        reader->FFlags = 0xFF;
        reader->FAreaExit = 200;
        TTZCacheItem* tz = data.FTimeZones->Find(15);
        tz->FStartH[3] = 23;
        tz->FFinishM[3] = 59;
        tz->FWeekMask[3] = 0x7F;
        tz->FHolidayMask[3] = 3;
        THolidaysCacheItem* holiday = data.FHolidays->Find(31);
        holiday->FFlags = 0x07;
        holiday->FDate = EncodeDate(2025, 1, 7);
        TIVCacheItem* link = data.FLinks->Find(99);
        link->FMsg = 41;
        link->FObj = 255;
        data.FController->FFC = 0xABCD;
        data.FController->FCN2 = 32;
        data.FReaderModes->FModes[2] = rmCardRead;
        TOperatorsCacheItem* op = data.FOperators->Find(31);
        op->FRights = 0xFF;
        op->FName = "Оператор";
        op->FPassword = "пароль12";
    }

    TTempFolder Folder { "vesk-vsk" };
    // A fixed time keeps what a test writes independent of the day it runs on.
    TFakeClock Clock { EncodeDateTime(2024, 6, 1, 10, 0, 0, 0) };
};

}

TEST_F(VskFile, NewConfigurationHasTheKnownLayout)
{
    TFileData data(nullptr);
    std::string path = Folder.File("new.vsk");
    data.SaveToFile(path);
    std::string b = ReadFileBytes(path, VskMaxFileSize);
    // 12 bytes of header, 8 block heads of 10 bytes and 251924 bytes of records make 252016.
    ASSERT_EQ(b.size(), 252016u);
    EXPECT_EQ(b.substr(0, 12), std::string("Vostrelian!\x01"));
    struct Block {
        uint8_t Type, Version;
        uint32_t Size, Count;
    } expected[] = {
        { btCards, 3, 250000, 10000 }, { btReaders, 3, 48, 4 }, { btTimeZones, 3, 448, 16 }, { btHolidays, 3, 288, 32 },
        { btLinks, 3, 900, 100 }, { btController, 3, 12, 1 }, { btReaderModes, 0, 4, 1 }, { btOperators, 3, 224, 32 },
    };
    // Each step adds the 10 bytes of the head and the declared size, so a wrong size in one block
    // makes the type check of the next one fail. Ending exactly at the file's size shows that
    // nothing follows the operators.
    size_t at = 12;
    for (const Block& e : expected) {
        ASSERT_LE(at + 10, b.size());
        EXPECT_EQ(static_cast<uint8_t>(b[at]), e.Type);
        EXPECT_EQ(static_cast<uint8_t>(b[at + 1]), e.Version) << int(e.Type);
        EXPECT_EQ(Long(b, at + 2), e.Size) << int(e.Type);
        EXPECT_EQ(Long(b, at + 6), e.Count) << int(e.Type);
        at += 10 + Long(b, at + 2);
    }
    EXPECT_EQ(at, b.size());
    // The first card record: id 1, free, no dates, no access, unlimited.
    EXPECT_EQ(b.substr(22, 25), std::string("\x01\0\0\0" "\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0" "\xFF\xFF\xFF\xFF" "\xFF" "\0", 25));
}

TEST_F(VskFile, RoundTripKeepsEveryKindOfItem)
{
    TFileData data(nullptr);
    Edit(data);
    std::string path = Folder.File("edited.vsk");
    data.SaveToFile(path);
    TFileData back(nullptr);
    ASSERT_TRUE(back.LoadFromFile(path)) << back.GetLoadError();
    // Equal bytes alone would not reveal a field that Save leaves out, since both sides would lack
    // it. The fields are therefore checked one by one as well.
    EXPECT_EQ(back.SaveToBytes(), data.SaveToBytes());
    TCardsCacheItem* card = back.FCards->Find(1);
    EXPECT_EQ(card->FName, "Иванова О'Брайен");
    EXPECT_EQ(card->FFlags, 0xF7);
    EXPECT_EQ(card->FNumber, 0xFFFFFFFFu);
    EXPECT_EQ(card->FActivation, EncodeDate(2024, 2, 29)) << "dates keep whole days only";
    EXPECT_EQ(card->FTZRdr[0], tzAlways);
    EXPECT_EQ(back.FCards->Find(10000)->FName, std::string(255, 'n'));
    EXPECT_EQ(back.FOperators->Find(31)->FPassword, "пароль12");
    EXPECT_EQ(back.FHolidays->Find(31)->FDate, EncodeDate(2025, 1, 7));
    EXPECT_EQ(back.FController->FFC, 0xABCD);
    EXPECT_EQ(back.FReaderModes->FModes[2], rmCardRead);
    EXPECT_EQ(back.FTimeZones->Find(15)->FWeekMask[3], 0x7F);
    EXPECT_EQ(back.FCards->Count(), 10000);
}

TEST_F(VskFile, LongNamesAreClampedToTheirLengthByte)
{
    TFileData data(nullptr);
    data.FCards->Find(5)->FName = std::string(300, 'x');
    data.FOperators->Find(0)->FName = std::string(256, 'y');
    // 25 bytes are the fixed part of a version-3 record, with the name's length byte counted in.
    // Size has to use the clamped length, not the 300 characters in memory, because it must agree
    // with what is written.
    EXPECT_EQ(data.FCards->Find(5)->Size(3), 25u + 255u);
    TFileData back(nullptr);
    ASSERT_TRUE(back.LoadFromBytes(data.SaveToBytes(), "clamped.vsk")) << back.GetLoadError();
    EXPECT_EQ(back.FCards->Find(5)->FName, std::string(255, 'x'));
    EXPECT_EQ(back.FOperators->Find(0)->FName, std::string(255, 'y'));
    EXPECT_EQ(back.FCards->Find(6)->FName, "") << "the next record was read from the right place";
}

// The cut falls on the encoded bytes: 200 Cyrillic letters are 400 bytes of
// UTF-8 but 200 of the file's code page, and 300 of them are cut to 255.
TEST_F(VskFile, CyrillicNamesAreClampedByTheirEncodedLength)
{
    std::string name200, name300;
    for (int i = 0; i < 200; ++i)
        name200 += "Ж";
    for (int i = 0; i < 300; ++i)
        name300 += "ж";
    TFileData data(nullptr);
    // The 200 letters fit a one-byte length only once encoded; a limit applied to their 400 bytes
    // of UTF-8 would cut the name to 127 letters and half of another.
    data.FCards->Find(5)->FName = name200;
    data.FCards->Find(7)->FName = name300;
    TFileData back(nullptr);
    ASSERT_TRUE(back.LoadFromBytes(data.SaveToBytes(), "clamped.vsk")) << back.GetLoadError();
    EXPECT_EQ(back.FCards->Find(5)->FName, name200);
    // The expected text is cut in UTF-8, where each of the 255 letters that remain takes two
    // bytes.
    EXPECT_EQ(back.FCards->Find(7)->FName, name300.substr(0, 255 * 2));
    EXPECT_EQ(back.FCards->Find(8)->FName, "") << "the next record was read from the right place";
}

TEST_F(VskFile, DatesOutsideTheCalendarAreNoDate)
{
    TFileData data(nullptr);
    // The three values fail in different ways. 1e12 does not fit a 32-bit day number at all, -1e9
    // fits but lies outside the calendar, and NaN compares false with everything, so a test for
    // being too small or too large would let it through.
    data.FCards->Find(1)->FActivation = 1e12;
    data.FCards->Find(1)->FDeactivation = -1e9;
    data.FHolidays->Find(0)->FDate = std::nan("");
    TFileData back(nullptr);
    ASSERT_TRUE(back.LoadFromBytes(data.SaveToBytes(), "dates.vsk"));
    EXPECT_EQ(back.FCards->Find(1)->FActivation, NullDate);
    EXPECT_EQ(back.FCards->Find(1)->FDeactivation, NullDate);
    EXPECT_EQ(back.FHolidays->Find(0)->FDate, NullDate);

    auto card = [](TVskWriter& w, int32_t activation) {
        w.PutLong(1), w.PutByte(1), w.PutLong(7), w.PutLong(static_cast<uint32_t>(activation)), w.PutLong(0);
        w.PutWord(0), w.PutLong(0xFFFFFFFF), w.PutByte(255), w.PutByte(0);
    };
    // The same limits applied on the way in: the day numbers are written straight into the record,
    // one step outside each end of the range and at the ends of the type. The card's number is
    // checked too, since a bad date costs only the date and not the record.
    for (int32_t days : { VskMaxDay + 1, VskMinDay - 1, INT32_MIN, INT32_MAX }) {
        TVskFixture f(0);
        f.Block(btCards, 3, 1, [&](TVskWriter& w) { card(w, days); });
        f.Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles());
        ASSERT_TRUE(back.LoadFromBytes(f.Bytes(), "days.vsk")) << back.GetLoadError();
        EXPECT_EQ(back.FCards->Find(1)->FActivation, NullDate) << days;
        EXPECT_EQ(back.FCards->Find(1)->FNumber, 7u);
    }
}

TEST_F(VskFile, OlderBlockVersionsLoadAsTheyWereWritten)
{
    // The settings are given values that the file does not contain, so that what loading
    // overwrites can be told from what it leaves alone.
    TFileData data(nullptr);
    data.FController->FFC = 0x7777;
    data.FController->FTryCount = 9;
    data.FController->FFC1 = 1, data.FController->FFC2 = 2, data.FController->FCN1 = 3, data.FController->FCN2 = 4;
    data.FOperators->Find(0)->FName = "kept";
    data.FOperators->Find(0)->FModified = 1;
    data.FController->FModified = 1;
    TVskFixture f(0);
    // Cards of versions 0 and 1 carry a 16-bit number, version 0 no name.
    f.Block(btCards, 1, 2, [](TVskWriter& w) {
        w.PutLong(3), w.PutByte(3), w.PutWord(0xBEEF), w.PutLong(45000), w.PutLong(46000), w.PutWord(12);
        w.PutByte(0), w.PutByte(1), w.PutByte(0xFE), w.PutByte(0xFF), w.PutByte(7), w.PutString("Петров");
        w.PutLong(4), w.PutByte(1), w.PutWord(5), w.PutLong(0), w.PutLong(0), w.PutWord(0), w.PutLong(0), w.PutByte(1), w.PutString("");
    });
    // Reader layouts 1 and 2 end in a name. The eight bytes before it are 10 to 17, so the last of
    // them, FAreaExit, must come back as 17.
    f.Block(btReaders, 2, 1, [](TVskWriter& w) {
        w.PutLong(1);
        for (int i = 0; i < 8; ++i)
            w.PutByte(static_cast<uint8_t>(10 + i));
        w.PutString("Склад");
    });
    // Each of the four intervals mixes values out of range (hour 24, minute 60, week mask 0x81,
    // holiday mask 4) with a good finish time of 8:30, to show that they are bounded one by one.
    f.Block(btTimeZones, 1, 1, [](TVskWriter& w) {
        w.PutLong(2);
        for (int n = 0; n < 4; ++n)
            for (uint8_t b : { uint8_t(24), uint8_t(60), uint8_t(8), uint8_t(30), uint8_t(0x81), uint8_t(4) })
                w.PutByte(b);
    });
    f.Empty(btHolidays, 0).Empty(btLinks, 2);
    f.Block(btController, 0, 1, [](TVskWriter& w) {
        for (uint8_t b : { uint8_t(0x42), uint8_t(6), uint8_t(3), uint8_t(0x0F), uint8_t(0x0F), uint8_t(0x01) })
            w.PutByte(b);
    });
    f.Block(btReaderModes, 0, 1, [](TVskWriter& w) { w.PutByte(1), w.PutByte(2), w.PutByte(3), w.PutByte(4); });
    ASSERT_TRUE(data.LoadFromBytes(f.Bytes(), "old.vsk")) << data.GetLoadError();

    TCardsCacheItem* card = data.FCards->Find(3);
    EXPECT_EQ(card->FNumber, 0xBEEFu);
    EXPECT_EQ(card->FActivation, 45000);
    EXPECT_EQ(card->FPIN, 12);
    // The zone byte is read as signed: 0xFE is 254 - 256 = -2.
    EXPECT_EQ(card->FTZRdr[2], -2);
    EXPECT_EQ(card->FName, "Петров");
    EXPECT_EQ(data.FCards->Find(4)->FNumber, 5u);
    EXPECT_EQ(data.FCards->Count(), 10000);
    EXPECT_EQ(data.FReaders->Find(1)->FName, "Склад");
    EXPECT_EQ(data.FReaders->Find(1)->FAreaExit, 17);
    EXPECT_EQ(data.FReaders->Find(0)->FType, 1) << "a missing reader gets its defaults";
    TTZCacheItem* tz = data.FTimeZones->Find(2);
    // A value out of range becomes 0 and is not masked: 0x81 does not turn into 0x01.
    EXPECT_EQ(tz->FStartH[0] + tz->FStartM[0] + tz->FWeekMask[0] + tz->FHolidayMask[0], 0) << "bounded as from the controller";
    EXPECT_EQ(tz->FFinishH[0], 8);
    EXPECT_EQ(tz->FFinishM[0], 30);
    // The version-0 controller record: the facility code's low byte with a
    // high byte of 0, five settings; the rest keeps its values.
    EXPECT_EQ(data.FController->FFC, 0x42);
    EXPECT_EQ(data.FController->FPINDigits, 6);
    EXPECT_EQ(data.FController->FInputTypes, 0x01);
    EXPECT_EQ(data.FController->FTryCount, 9);
    EXPECT_EQ(data.FController->FFC1 + data.FController->FFC2 + data.FController->FCN1 + data.FController->FCN2, 10);
    EXPECT_EQ(data.FController->FModified, 1) << "loading leaves the single objects' flags";
    EXPECT_EQ(data.FReaderModes->FModes[3], 4);
    // The operators are left untouched, name and flag alike, whereas readers missing from the
    // readers block above go back to their defaults.
    EXPECT_EQ(data.FOperators->Find(0)->FName, "kept") << "a version-0 file has no operators";
    EXPECT_EQ(data.FOperators->Find(0)->FModified, 1);

    std::string saved = data.SaveToBytes();
    TFileData back(nullptr);
    ASSERT_TRUE(back.LoadFromBytes(saved, "resaved.vsk"));
    EXPECT_EQ(back.FReaders->Find(1)->FName, "") << "version 3 writes no reader names";
}

TEST_F(VskFile, ControllerBlocksOfEveryVersion)
{
    struct Case {
        uint8_t Version;
        std::vector<uint8_t> Record;
        uint16_t FC;
        uint8_t TryCount, FC1;
    } cases[] = {
        { 1, { 0x99, 4, 5, 0, 0xF0, 0, 7, 0xAA, 0xBB }, 0x99, 7, 16 },
        { 2, { 0x34, 0x12, 4, 5, 0, 0xF0, 0, 7, 0xAA, 0xBB, 21, 22, 23, 24 }, 0x1234, 7, 21 },
        { 3, { 0x34, 0x12, 4, 5, 0, 0xF0, 0, 7, 21, 22, 23, 24 }, 0x1234, 7, 21 },
    };
    auto file = [](uint8_t version, const std::vector<uint8_t>& record) {
        TVskFixture f(0);
        f.Empty(btCards).Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks);
        f.Block(btController, version, 1, [&](TVskWriter& w) {
            for (uint8_t b : record)
                w.PutByte(b);
        });
        f.Block(btReaderModes, 0, 1, [](TVskWriter& w) { w.PutLong(0x01010101); });
        return f.Bytes();
    };
    for (const Case& c : cases) {
        TFileData data(nullptr);
        // Both bytes are set, so a one-byte code that left the high byte alone would show as
        // 0xFF99 instead of 0x99.
        data.FController->FFC = 0xFFFF;
        ASSERT_TRUE(data.LoadFromBytes(file(c.Version, c.Record), "c.vsk")) << data.GetLoadError();
        EXPECT_EQ(data.FController->FFC, c.FC) << int(c.Version);
        EXPECT_EQ(data.FController->FTryCount, c.TryCount) << int(c.Version);
        EXPECT_EQ(data.FController->FFC1, c.FC1) << int(c.Version);
        EXPECT_EQ(data.FReaderModes->FModes[0], 1) << "the next block read from the right place";
    }
    // A version this program has no layout for would read nothing and keep
    // the settings in memory, which the next save writes over the file's.
    for (const std::vector<uint8_t>& record : { std::vector<uint8_t> { 1, 2, 3 }, std::vector<uint8_t> {} }) {
        TFileData data(nullptr);
        data.FController->FFC = 0xFFFF;
        const std::string before = data.SaveToBytes();
        EXPECT_FALSE(data.LoadFromBytes(file(4, record), "c.vsk")) << record.size();
        EXPECT_EQ(data.GetLoadError(), "Error load file. Файл c.vsk повреждён: блок настроек контроллера: "
                                       "блок по смещению 62 имеет версию 4, которой нет в этой программе");
        EXPECT_EQ(data.GetLoadFailure().BlockType, btController);
        // The five empty blocks before it are bare heads: 12 + 5 * 10 = 62.
        EXPECT_EQ(data.GetLoadFailure().Offset, 62u);
        EXPECT_EQ(data.SaveToBytes(), before);
    }
}

TEST_F(VskFile, RangesAreRestoredAfterLoading)
{
    TFileData data(nullptr);
    data.FCards->Find(50)->FModified = 1;
    // An older file: the lenient reading, with defaults for blocks it lacks.
    TVskFixture f(0);
    f.Block(btCards, 3, 3, [](TVskWriter& w) {
        // One id below the range, one inside and one above it. Each number is the id plus 1, so
        // card 100 must hold 101.
        for (uint32_t id : { 0u, 100u, 10001u }) {
            w.PutLong(id), w.PutByte(1), w.PutLong(id + 1), w.PutLong(0), w.PutLong(0), w.PutWord(0);
            w.PutLong(0xFFFFFFFF), w.PutByte(255), w.PutByte(0);
        }
    });
    // The controller block next: the collections before it step back over
    // it and come back with their defaults.
    const std::string cards = f.Bytes();
    f.Raw(Singles());
    ASSERT_TRUE(data.LoadFromBytes(f.Bytes(), "ranges.vsk")) << data.GetLoadError();
    EXPECT_EQ(data.FCards->Count(), 10000);
    EXPECT_EQ(data.FCards->Find(0), nullptr) << "card 0 is dropped";
    EXPECT_EQ(data.FCards->Find(10001), nullptr);
    EXPECT_EQ(data.FCards->Find(100)->FNumber, 101u);
    EXPECT_FALSE(data.FCards->Find(99)->GetUsed());
    EXPECT_EQ(data.FCards->Find(50)->FModified, 0) << "loading recreates the items";
    EXPECT_EQ(data.FReaders->Count(), 4);
    EXPECT_EQ(data.FTimeZones->Count(), 16);
    EXPECT_EQ(data.FHolidays->Count(), 32);
    EXPECT_EQ(data.FLinks->Count(), 100);
    EXPECT_EQ(data.FOperators->Count(), 32);

    // A foreign block between blocks: every object steps back over it, and
    // what it holds is left unread at the end.
    const std::string loaded = data.SaveToBytes();
    TVskFixture foreign(0);
    // The header is cut off with substr(12) because the new fixture writes its own.
    foreign.Raw(cards.substr(12)).Block(7, 0, 0, [](TVskWriter& w) { w.PutLong(0); }).Raw(Singles());
    EXPECT_FALSE(data.LoadFromBytes(foreign.Bytes(), "ranges.vsk"));
    EXPECT_EQ(data.GetLoadFailure().Kind, TVskLoadFailureKind::TrailingBytes);
    // The offset is that of the foreign block's head: 12 + 10 + 3 * 25 = 97.
    EXPECT_EQ(data.GetLoadFailure().Offset, cards.size());
    EXPECT_EQ(data.SaveToBytes(), loaded);

    // The same blocks in a file of the current version are a damaged file.
    TVskFixture current(1);
    // Only the header's version differs from the file that loaded above. Version 1 requires each
    // block, and the readers are the first one found missing.
    current.Raw(f.Bytes().substr(12));
    EXPECT_FALSE(data.LoadFromBytes(current.Bytes(), "ranges.vsk"));
    EXPECT_EQ(data.GetLoadFailure().Kind, TVskLoadFailureKind::BlockNotRead);
    EXPECT_EQ(data.GetLoadFailure().BlockType, btReaders);
}

TEST_F(VskFile, RefusalsSayWhyAndChangeNothing)
{
    TFileData data(nullptr);
    Edit(data);
    std::string before = data.SaveToBytes();
    std::string good = before;
    std::string fresh = TFileData(nullptr).SaveToBytes();
    // The operators block of a new configuration is the last in the file and takes 10 + 32 * 7 =
    // 234 bytes.
    std::string noOperators = fresh.substr(0, fresh.size() - 234);
    std::string crossing = good;
    crossing[12 + 2] = 24; // the cards block declares 24 bytes: card 1 crosses its end
    crossing[12 + 3] = crossing[12 + 4] = crossing[12 + 5] = 0;
    struct Case {
        std::string Name, Bytes, Message;
    } cases[] = {
        { "magic in another case", "vostrelian!" + good.substr(11), "Error load file. Mistaked file format f.vsk!" },
        { "empty file", "", "Error load file. Mistaked file format f.vsk!" },
        { "version 2", good.substr(0, 11) + "\x02" + good.substr(12), "Error load file. Unknown file format f.vsk!" },
        { "version 1 without operators", noOperators, "Error load file. Файл f.vsk повреждён: блок операторов: файл обрывается" },
        { "record crossing its block", crossing, "Error load file. Файл f.vsk повреждён: блок карточек: запись по смещению" },
        { "magic alone", "Vostrelian!", "Error load file. Файл f.vsk повреждён: файл короче своего заголовка" },
        { "controller record longer than its block", ControllerShort(), "Error load file. Файл f.vsk повреждён: блок настроек контроллера: запись по смещению" },
    };
    // The same object is used for all cases, so a change slipped in by one refusal would show up
    // in the next comparison too. Messages are compared only up to the length given, because some
    // go on with offsets and sizes.
    for (const Case& c : cases) {
        EXPECT_FALSE(data.LoadFromBytes(c.Bytes, "f.vsk")) << c.Name;
        EXPECT_EQ(data.GetLoadError().substr(0, c.Message.size()), c.Message) << c.Name << ": " << data.GetLoadError();
        EXPECT_EQ(data.SaveToBytes(), before) << c.Name;
    }
    EXPECT_FALSE(data.LoadFromFile(Folder.File("missing.vsk")));
    EXPECT_EQ(data.GetLoadError(), "Error load file. Файл " + Folder.File("missing.vsk") + " не найден.");
    EXPECT_FALSE(data.LoadFromFile(Folder.Path()));
    EXPECT_EQ(data.SaveToBytes(), before);
}

TEST_F(VskFile, AFolderAFifoOrADeviceIsNotARegularFile)
{
    TFileData data(nullptr);
    std::string before = data.SaveToBytes();
    std::string fifo = Folder.File("pipe.vsk");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The check must come before any reading: an ordinary open of a pipe with no writer waits
    // forever, and /dev/zero never ends. A regression here is likely to show as a test that hangs.
    for (const std::string& path : { Folder.Path(), fifo, std::string("/dev/zero") }) {
        EXPECT_FALSE(data.LoadFromFile(path)) << path;
        EXPECT_EQ(data.GetLoadFailure().Kind, TVskLoadFailureKind::NotRegular) << path;
        EXPECT_EQ(data.GetLoadError(), "Error load file. " + path + " не является обычным файлом (это папка, канал или устройство).");
    }
    EXPECT_EQ(data.SaveToBytes(), before);
    // A path with nothing behind it has its own kind of failure and must not be reported as
    // irregular.
    EXPECT_FALSE(data.LoadFromFile(Folder.File("missing.vsk")));
    EXPECT_EQ(data.GetLoadFailure().Kind, TVskLoadFailureKind::NotFound);
}

// A file above the largest a configuration makes is refused before it is
// read, whether it would be read a piece at a time (over a new
// configuration's cards) or whole (over any other).
TEST_F(VskFile, AFileTooLargeIsRefusedBeforeItIsRead)
{
    const std::string path = Folder.File("large.vsk");
    TFileData named(nullptr);
    Edit(named);
    // The file begins with a valid configuration and is then stretched with zeros to one byte over
    // the limit. A loader that started reading would find good cards at once, so unchanged bytes
    // afterwards show that the size was checked first.
    WriteFileAtomic(path, named.SaveToBytes());
    std::filesystem::resize_file(path, VskMaxFileSize + 1);
    for (bool edited : { false, true }) {
        SCOPED_TRACE(edited ? "over edited cards" : "over a new configuration");
        TFileData data(nullptr);
        if (edited)
            Edit(data);
        const std::string before = data.SaveToBytes();
        EXPECT_FALSE(data.LoadFromFile(path));
        EXPECT_EQ(data.GetLoadFailure().Kind, TVskLoadFailureKind::Unreadable);
        EXPECT_EQ(data.GetLoadError(), "Error load file. Файл " + path + " больше 67108864 байт: это не файл конфигурации.");
        EXPECT_EQ(data.SaveToBytes(), before);
    }
}

TEST_F(VskFile, EveryCutAndRandomDamageIsRefusedOrLoadedSoundly)
{
    // A version-1 file of the smallest blocks, so every cut can be tried.
    TFileData data(nullptr);
    Edit(data);
    TVskFixture f(1);
    f.Block(btCards, 3, 2, [&](TVskWriter& w) { data.FCards->Find(1)->Write(w), data.FCards->Find(10000)->Write(w); });
    // Write gives a reader's record without a name. The string is added by hand because the block
    // declares version 2, whose layout has one.
    f.Block(btReaders, 2, 1, [&](TVskWriter& w) { data.FReaders->Find(3)->Write(w), w.PutString("R"); });
    f.Block(btTimeZones, 3, 1, [&](TVskWriter& w) { data.FTimeZones->Find(15)->Write(w); });
    f.Block(btHolidays, 3, 1, [&](TVskWriter& w) { data.FHolidays->Find(31)->Write(w); });
    f.Block(btLinks, 3, 1, [&](TVskWriter& w) { data.FLinks->Find(99)->Write(w); });
    TVskWriter rest;
    data.FController->Save(&rest);
    data.FReaderModes->Save(&rest);
    f.Raw(rest.Bytes());
    f.Block(btOperators, 3, 1, [&](TVskWriter& w) { data.FOperators->Find(31)->Write(w); });
    const std::string file = f.Bytes();

    TFileData target(nullptr);
    ASSERT_TRUE(target.LoadFromBytes(file, "small.vsk")) << target.GetLoadError();
    EXPECT_EQ(target.FCards->Find(1)->FName, "Иванова О'Брайен");
    std::string loaded = target.SaveToBytes();
    // Each cut must be refused, even one that ends neatly between two blocks, because a version-1
    // file has to contain all of them. The configuration is compared once after the loop, since
    // serialising it takes all 10000 cards.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        ASSERT_FALSE(target.LoadFromBytes(file.substr(0, cut), "cut.vsk")) << "cut at " << cut;
        ASSERT_FALSE(target.GetLoadError().empty());
    }
    EXPECT_EQ(target.SaveToBytes(), loaded);

    // A refused load swaps nothing in; every 50th round also compares the
    // whole configuration byte for byte.
    std::mt19937 random(1234);
    int refused = 0, accepted = 0;
    std::string current = target.SaveToBytes();
    for (int round = 0; round < 500; ++round) {
        std::string damaged = file;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        // Taken before the load and compared only after a refusal: the collections must still be
        // the same objects. This costs little, so it is done in every refused round, unlike the
        // byte comparison.
        const void* cards = target.FCards.get();
        const void* operators = target.FOperators.get();
        const void* controller = target.FController.get();
        if (target.LoadFromBytes(damaged, "damaged.vsk")) {
            ++accepted;
            // Whatever ids the damage produced, an accepted load must end with the full range of
            // items.
            EXPECT_EQ(target.FCards->Count(), 10000);
            EXPECT_EQ(target.FOperators->Count(), 32);
            EXPECT_EQ(target.FLinks->Count(), 100);
            if (round % 50 == 0)
                current = target.SaveToBytes();
        } else {
            ++refused;
            ASSERT_FALSE(target.GetLoadError().empty());
            ASSERT_EQ(target.FCards.get(), cards) << "round " << round;
            ASSERT_EQ(target.FOperators.get(), operators) << "round " << round;
            ASSERT_EQ(target.FController.get(), controller) << "round " << round;
            // The configuration is saved, loaded from its own bytes, and then offered the same
            // damage again, which must be refused and change nothing.
            if (round % 50 == 0) {
                current = target.SaveToBytes();
                ASSERT_TRUE(target.LoadFromBytes(current, "again.vsk"));
                ASSERT_FALSE(target.LoadFromBytes(damaged, "damaged.vsk"));
                ASSERT_EQ(target.SaveToBytes(), current) << "round " << round;
            }
        }
    }
    // Guards the test itself: if the damage were refused each time, or accepted each time, one of
    // the branches above would never run.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

TEST_F(VskFile, FailedSaveKeepsTheOldFile)
{
    TFileData data(nullptr);
    std::string path = Folder.File("keep.vsk");
    data.SaveToFile(path);
    std::string old = ReadFileBytes(path, VskMaxFileSize);
    data.FCards->Find(1)->FName = "changed";
    EXPECT_THROW(data.SaveToFile(Folder.File("no/such/folder/x.vsk")), Exception);
    // A folder that is not empty cannot be replaced by a file, so this save fails at its target,
    // while the one before fails for lack of a folder to write in.
    ASSERT_EQ(mkdir(Folder.File("dir.vsk").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Folder.File("dir.vsk/inner").c_str(), 0700), 0);
    EXPECT_THROW(data.SaveToFile(Folder.File("dir.vsk")), Exception);
    EXPECT_EQ(ReadFileBytes(path, VskMaxFileSize), old);
    // After two failures the object can still save, and the change made in memory is written.
    data.SaveToFile(path);
    EXPECT_NE(ReadFileBytes(path, VskMaxFileSize), old);
}

TEST_F(VskFile, CardAndReaderRecordsOfEveryVersion)
{
    // One card record of each layout: id 2, flags 0x81, number 0x12345678
    // (16 bits in versions 0 and 1), PIN 9, name "Ли" where the layout has one.
    auto card = [](TVskWriter& w, uint8_t version) {
        w.PutLong(2), w.PutByte(0x81);
        if (version >= 2)
            w.PutLong(0x12345678);
        else
            w.PutWord(0x5678);
        // The long goes out low byte first, so its bytes are FE, FF, 02, 03. The first zone is
        // then tzAlways, which is -2, and the last is 3.
        w.PutLong(45000), w.PutLong(0), w.PutWord(9), w.PutLong(0x0302FFFE), w.PutByte(4);
        if (version >= 1)
            w.PutString("Ли");
    };
    auto reader = [](TVskWriter& w, uint8_t version) {
        w.PutLong(1);
        for (int i = 0; i < 8; ++i)
            w.PutByte(static_cast<uint8_t>(i + 1));
        if (version == 1 || version == 2)
            w.PutString("Двор");
    };
    struct Case {
        uint8_t Version;
        uint32_t Number;
        const char* CardName;
        const char* ReaderName;
        uint32_t CardSize, ReaderSize;
    } cases[] = {
        { 0, 0x5678, "", "", 22, 12 },
        { 1, 0x5678, "Ли", "Двор", 25, 17 },
        { 2, 0x12345678, "Ли", "Двор", 27, 17 },
        { 3, 0x12345678, "Ли", "", 27, 12 },
        { 7, 0x12345678, "Ли", "", 27, 12 },
    };
    for (const Case& c : cases) {
        TVskFixture f(0);
        f.Block(btCards, c.Version, 1, [&](TVskWriter& w) { card(w, c.Version); });
        f.Block(btReaders, c.Version, 1, [&](TVskWriter& w) { reader(w, c.Version); });
        f.Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles());
        TFileData data(nullptr);
        ASSERT_TRUE(data.LoadFromBytes(f.Bytes(), "v.vsk")) << int(c.Version) << ": " << data.GetLoadError();
        TCardsCacheItem* loaded = data.FCards->Find(2);
        EXPECT_EQ(loaded->FNumber, c.Number) << int(c.Version);
        EXPECT_EQ(loaded->FFlags, 0x81);
        EXPECT_EQ(loaded->FPIN, 9);
        EXPECT_EQ(loaded->FTZRdr[0], tzAlways);
        EXPECT_EQ(loaded->FTZRdr[3], 3);
        EXPECT_EQ(loaded->FLimit, 4);
        EXPECT_EQ(loaded->FName, c.CardName) << int(c.Version);
        EXPECT_EQ(loaded->Size(c.Version), c.CardSize) << int(c.Version);
        TReadersCacheItem* r = data.FReaders->Find(1);
        EXPECT_EQ(r->FAreaExit, 8) << int(c.Version);
        EXPECT_EQ(r->FName, c.ReaderName) << int(c.Version);
        EXPECT_EQ(r->Size(c.Version), c.ReaderSize) << int(c.Version);
    }
}

namespace {

// The blocks of a file as it was saved: type, offset and declared size.
struct TSavedBlock {
    uint8_t Type;
    size_t At;
    uint32_t Size;
};

// Walks from head to head by the declared sizes, so it is meant for files that SaveToBytes has
// just made. The loop's condition makes sure that a whole head is there before Long reads from it.
std::vector<TSavedBlock> SavedBlocks(const std::string& file)
{
    std::vector<TSavedBlock> blocks;
    for (size_t at = 12; at + 10 <= file.size(); at += 10 + Long(file, at + 2))
        blocks.push_back({ static_cast<uint8_t>(file[at]), at, Long(file, at + 2) });
    return blocks;
}

}

// A changed version byte in any block of a real file: where that version's
// layout differs from the one written, the records no longer tile the block
// and the file is refused, naming the block and where it starts; where the
// layouts are the same, the file loads as it was. The same for the counts:
// a count that leaves card bytes unread, or reaches past the block.
TEST_F(VskFile, AChangedVersionOrCountIsRefusedWhereTheRecordsNoLongerFit)
{
    TFileData data(nullptr);
    Edit(data);
    for (uint32_t id = 1; id <= CardCount; ++id)
        data.FCards->Find(id)->FNumber = id;
    const std::string good = data.SaveToBytes();
    const std::vector<TSavedBlock> blocks = SavedBlocks(good);
    ASSERT_EQ(blocks.size(), 8u);
    // The entries must stand in the order in which the blocks are saved, since they are matched by
    // index below. An empty list means that versions 0 to 4 all share one layout.
    struct Name {
        uint8_t Type;
        const char* Text;
        std::vector<int> Refused; // the versions 0 to 4 whose layout differs
    } names[] = {
        { btCards, "блок карточек", { 0, 1 } },
        { btReaders, "блок считывателей", { 1, 2 } },
        { btTimeZones, "блок временных зон", {} },
        { btHolidays, "блок праздников", {} },
        { btLinks, "блок связей событий", {} },
        { btController, "блок настроек контроллера", { 0, 1, 2, 4 } },
        { btReaderModes, "блок режимов считывателей", { 1, 2, 3, 4 } },
        { btOperators, "блок операторов", {} },
    };
    struct Case {
        std::string Name, Bytes;
        // Points into the vector blocks, which is const and outlives the cases.
        const TSavedBlock* Block; // the block refused; null: the file loads
        const char* Says;
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TSavedBlock& block = blocks[i];
        ASSERT_EQ(block.Type, names[i].Type);
        for (int version = 0; version <= 4; ++version) {
            // The version the block already has would leave the file undamaged.
            if (version == static_cast<uint8_t>(good[block.At + 1]))
                continue;
            std::string bytes = good;
            bytes[block.At + 1] = static_cast<char>(version);
            bool refused = std::find(names[i].Refused.begin(), names[i].Refused.end(), version) != names[i].Refused.end();
            cases.push_back({ std::string(names[i].Text) + " as version " + std::to_string(version), bytes,
                refused ? &block : nullptr, names[i].Text });
        }
        if (block.Type == btController || block.Type == btReaderModes)
            continue; // their count is not read
        uint32_t count = Long(good, block.At + 6);
        // 0 and count - 1 leave record bytes unread, and count + 1 makes the last record reach
        // past the block's end. The new count is written low byte first, like the original.
        for (uint32_t changed : { 0u, count - 1, count + 1 }) {
            std::string bytes = good;
            for (size_t b = 0; b < 4; ++b)
                bytes[block.At + 6 + b] = static_cast<char>(changed >> (8 * b));
            cases.push_back({ std::string(names[i].Text) + " counting " + std::to_string(changed), bytes, &block,
                names[i].Text });
        }
    }

    TFileData target(nullptr);
    const std::string before = target.SaveToBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Block) {
            ASSERT_TRUE(target.LoadFromBytes(c.Bytes, "v.vsk")) << target.GetLoadError();
            // The changed version byte is not carried over: a save writes the program's own
            // versions, so the result equals the undamaged file.
            EXPECT_EQ(target.SaveToBytes(), good);
            // Back to a new configuration, because the refused cases that follow compare with its
            // bytes.
            ASSERT_TRUE(target.LoadFromBytes(before, "new.vsk"));
            continue;
        }
        EXPECT_FALSE(target.LoadFromBytes(c.Bytes, "v.vsk"));
        const std::string says = "Error load file. Файл v.vsk повреждён: " + std::string(c.Says) + ": ";
        EXPECT_EQ(target.GetLoadError().substr(0, says.size()), says) << target.GetLoadError();
        EXPECT_NE(target.GetLoadError().find(" по смещению "), std::string::npos) << target.GetLoadError();
        EXPECT_EQ(target.GetLoadFailure().Kind, TVskLoadFailureKind::Damaged);
        EXPECT_EQ(target.GetLoadFailure().BlockType, c.Block->Type);
        EXPECT_EQ(target.GetLoadFailure().Offset, c.Block->At);
        ASSERT_EQ(target.SaveToBytes(), before);
    }

    // The cards count as this program wrote it for a version-3 block.
    std::string none = good;
    none[blocks[0].At + 6] = none[blocks[0].At + 7] = none[blocks[0].At + 8] = none[blocks[0].At + 9] = 0;
    EXPECT_FALSE(target.LoadFromBytes(none, "v.vsk"));
    EXPECT_EQ(target.GetLoadError(), "Error load file. Файл v.vsk повреждён: блок карточек: блок по смещению 12 "
                                     "(версия 3, записей: 0) объявляет байт: " + std::to_string(blocks[0].Size)
            + ", а его записи занимают 0");

    // A version-0 header over a file of the current version: the operators
    // block would stay unread and the next save would replace it.
    std::string older = good;
    older[11] = 0;
    EXPECT_FALSE(target.LoadFromBytes(older, "v.vsk"));
    EXPECT_EQ(target.GetLoadFailure().Kind, TVskLoadFailureKind::TrailingBytes);
    // The operators are the eighth and last block, so their head is where the unread bytes begin.
    EXPECT_EQ(target.GetLoadFailure().Offset, blocks[7].At);
    EXPECT_EQ(target.SaveToBytes(), before);
}

// Fewer cards than the controller holds is a file the older program wrote
// for a partly filled controller: the count and the size agree, and the
// cards it lacks come back as defaults.
TEST_F(VskFile, ACardsBlockHoldingOnlySomeCardsLoadsThem)
{
    TFileData data(nullptr);
    TVskFixture f(1);
    f.Block(btCards, 3, 100, [&](TVskWriter& w) {
        for (uint32_t id = 1; id <= 100; ++id) {
            TCardsCacheItem card(id);
            card.FNumber = 5000 + id;
            card.Write(w);
        }
    });
    f.Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles()).Empty(btOperators);
    ASSERT_TRUE(data.LoadFromBytes(f.Bytes(), "some.vsk")) << data.GetLoadError();
    EXPECT_EQ(data.FCards->Count(), 10000);
    EXPECT_EQ(data.FCards->Find(100)->FNumber, 5100u);
    // The default is taken from a newly constructed item instead of being written out, so this
    // follows a change of that default.
    EXPECT_EQ(data.FCards->Find(101)->FNumber, TCardsCacheItem(101).FNumber);
}

// The file's cards are read into the configuration's own collection: what
// its cards held before, names and all, is gone, whichever cards the file
// holds and in whatever order.
TEST_F(VskFile, OpeningOverNamedCardsLeavesNothingOfThem)
{
    TFileData data(nullptr);
    for (TCardsCacheItem* card = data.FCards->First(); !data.FCards->Eof(); card = data.FCards->Next()) {
        card->SetUsed(true);
        card->FNumber = 900000 + card->FId;
        card->FName = "Прежний держатель карты " + std::to_string(card->FId);
    }
    TVskFixture f(1);
    f.Block(btCards, 3, 4, [&](TVskWriter& w) {
        // A later id before an earlier one, a repeat, and an id above the range of 1 to 10000, all
        // in one block.
        for (uint32_t id : { 7u, 3u, 7u, 20000u }) {
            TCardsCacheItem card(id);
            card.FNumber = 5000 + id;
            card.FName = id == 3 ? "Новый" : "Повтор";
            card.Write(w);
        }
    });
    f.Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles()).Empty(btOperators);
    ASSERT_TRUE(data.LoadFromBytes(f.Bytes(), "over.vsk")) << data.GetLoadError();
    EXPECT_EQ(data.FCards->Count(), 10000);
    EXPECT_EQ(data.FCards->Find(3)->FName, "Новый");
    EXPECT_EQ(data.FCards->Find(7)->FNumber, 5007u) << "the first record of an id counts";
    EXPECT_EQ(data.FCards->Find(20000), nullptr);
    // A new configuration that receives only cards 3 and 7. Equal bytes then prove that the other
    // 9998 cards hold nothing but defaults, which would be tedious to check field by field.
    TFileData expected(nullptr);
    *expected.FCards->Find(3) = *data.FCards->Find(3);
    *expected.FCards->Find(7) = *data.FCards->Find(7);
    EXPECT_EQ(data.SaveToBytes(), expected.SaveToBytes());
}

// The fuzz target's seeds are files of each older layout and of the damage
// a file is refused for: every older one opens with what it holds.
TEST_F(VskFile, EveryOlderLayoutOfTheSeedsOpens)
{
    struct Case {
        const char* Seed;
        bool Opens;
        uint32_t CardNumber { 0 }; // of card 1
        const char* CardName { "" };
        const char* ReaderName { "" }; // of reader 0
    } cases[] = {
        { "v0-cards0-readers1-controller0", true, 1001, "", "Двор" },
        { "v0-cards1-readers2-controller1", true, 1001, "Ли", "Двор" },
        { "v0-cards2-controller2", true, 1001, "Ли", "" },
        { "v1-small", true, 1001, "Ли", "" },
        { "v1-empty-blocks", true, 0, "", "" },
        { "v1-cards-size-minus-one", false },
        { "v1-cards-size-plus-one", false },
        { "v1-cards-type-changed", false },
        { "v1-trailing-bytes", false },
        { "v1-without-operators", false },
        { "v1-cards-version-0", false },
        { "v1-cards-count-0", false },
        { "v1-controller-version-4", false },
        { "v0-header-over-operators", false },
    };
    // The seeds that must be refused leave the remaining fields of the case at their defaults, as
    // these are not looked at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Seed);
        // A seed is the fuzz target's input: a flag byte, then the file.
        std::string seed = ReadFileBytes(std::string(VSK_SEEDS_DIR "/") + c.Seed + ".bin", VskMaxFileSize);
        ASSERT_FALSE(seed.empty());
        TFileData data(nullptr);
        const std::string before = data.SaveToBytes();
        ASSERT_EQ(data.LoadFromBytes(seed.substr(1), "seed.vsk"), c.Opens) << data.GetLoadError();
        if (!c.Opens) {
            EXPECT_EQ(data.SaveToBytes(), before);
            continue;
        }
        EXPECT_EQ(data.FCards->Find(1)->FNumber, c.CardNumber);
        EXPECT_EQ(data.FCards->Find(1)->FName, c.CardName);
        EXPECT_EQ(data.FReaders->Find(0)->FName, c.ReaderName);
        EXPECT_EQ(data.FCards->Count(), 10000);
    }
}

// Cards that are all as a new configuration has them take the file's cards
// where they stand, from bytes in memory or read from the file a piece at a
// time: whatever the file holds, the result is the one a configuration with
// other cards gets, and a refused file leaves the same items, new again,
// with the cursor where it was.
TEST_F(VskFile, OpeningOverANewConfigurationEndsAsOverAnyOther)
{
    // The cut removes that many bytes from the end of the finished file, so the block heads still
    // declare the full contents.
    auto file = [](std::initializer_list<uint32_t> ids, int cut = 0) {
        TVskFixture f(1);
        f.Block(btCards, 3, static_cast<uint32_t>(ids.size()), [&](TVskWriter& w) {
            for (uint32_t id : ids) {
                TCardsCacheItem card(id);
                card.SetUsed(true);
                card.FNumber = 7000 + id;
                card.FName = "Держатель карты номер " + std::to_string(id);
                card.Write(w);
            }
        });
        f.Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles()).Empty(btOperators);
        return f.Bytes().substr(0, f.Bytes().size() - static_cast<size_t>(cut));
    };
    // Every card named: records cross the pieces a file is read in.
    TFileData named(nullptr);
    // Multiplying the id varies the length of the names, so the records do not fall at regular
    // distances.
    named.FCards->ForEach([](TCardsCacheItem& card) { card.FName = "Карта " + std::to_string(card.FId * 7919); });
    const std::string full = named.SaveToBytes();
    const std::string fresh = TFileData(nullptr).SaveToBytes();
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        { "the first cards in order", file({ 1, 2, 3 }) },
        { "a gap", file({ 1, 2, 5 }) },
        { "out of order", file({ 2, 1, 3 }) },
        { "a repeated id", file({ 1, 2, 2, 3 }) },
        { "ids outside the range", file({ 0, 1, 10001 }) },
        { "cut in the operators block", file({ 1, 2, 3 }, 1) },
        { "cut in the third card", file({ 1, 2, 3 }, 130) },
        { "out of order, cut at the end", file({ 2, 1, 3 }, 1) },
        { "a trailing byte", file({ 1, 2, 3 }) + "\x01" },
        { "every card named", full },
        { "every card named, cut among the cards", full.substr(0, 200000) },
        { "every card named, a trailing byte", full + "\x01" },
    };
    const std::string path = Folder.File("over.vsk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The reference: an edited configuration loads the same bytes first, and its outcome,
        // failure and contents are what a new configuration must reproduce.
        TFileData other(nullptr);
        Edit(other);
        const std::string edited = other.SaveToBytes();
        const bool opens = other.LoadFromBytes(c.Bytes, "over.vsk");
        WriteFileAtomic(path, c.Bytes);

        for (bool fromFile : { false, true }) {
            SCOPED_TRACE(fromFile ? "from the file" : "from the bytes");
            TFileData data(nullptr);
            // First and Next put the cursor on card 2, and the pointers are kept to find out
            // whether the items were replaced.
            TCardsCacheItem* first = data.FCards->First();
            TCardsCacheItem* second = data.FCards->Next();
            // The bytes are loaded under the file's path, so both ways must give the same message.
            ASSERT_EQ(fromFile ? data.LoadFromFile(path) : data.LoadFromBytes(c.Bytes, path), opens) << data.GetLoadError();
            EXPECT_EQ(data.GetLoadFailure().Kind, other.GetLoadFailure().Kind);
            EXPECT_EQ(data.GetLoadFailure().Offset, other.GetLoadFailure().Offset);
            EXPECT_EQ(data.FCards->Count(), 10000);
            if (opens) {
                EXPECT_EQ(data.SaveToBytes(), other.SaveToBytes());
                continue;
            }
            // The reference was loaded under a short name. Its message is cut after that name and
            // the rest is compared behind the full path.
            EXPECT_EQ(data.GetLoadError(), "Error load file. Файл " + path + other.GetLoadError().substr(std::string("Error load file. Файл over.vsk").size()));
            EXPECT_EQ(other.SaveToBytes(), edited);
            EXPECT_EQ(data.SaveToBytes(), fresh);
            EXPECT_EQ(data.FCards->Find(1), first) << "the items stay where they are";
            EXPECT_TRUE(data.FCards->Find(2)->IsNew());
            // Next is asked for only after saving and several lookups, so none of these may move
            // the cursor either.
            EXPECT_EQ(data.FCards->Next(), data.FCards->Find(3)) << "the cursor stayed on card 2";
            EXPECT_EQ(second, data.FCards->Find(2));
        }
    }
}

// Random damage to a small file, read from disk in pieces over a new
// configuration, ends as the same bytes read whole over other cards.
TEST_F(VskFile, RandomDamageReadInPiecesOverANewConfigurationEndsAsOverAnyOther)
{
    TFileData data(nullptr);
    Edit(data);
    TVskFixture f(1);
    f.Block(btCards, 3, 3, [&](TVskWriter& w) {
        for (uint32_t id : { 1u, 2u, 10000u })
            data.FCards->Find(id)->Write(w);
    });
    f.Empty(btReaders).Empty(btTimeZones).Empty(btHolidays).Empty(btLinks).Raw(Singles());
    f.Block(btOperators, 3, 1, [&](TVskWriter& w) { data.FOperators->Find(31)->Write(w); });
    const std::string file = f.Bytes();
    const std::string path = Folder.File("damaged.vsk");
    std::mt19937 random(4321);
    TFileData other(nullptr);
    TFileData fresh(nullptr);
    // Loading a new configuration's file makes the cards new again.
    const std::string renew = fresh.SaveToBytes();
    int refused = 0, accepted = 0;
    for (int round = 0; round < 50; ++round) {
        std::string damaged = file;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        // Loading under the path makes the two error messages comparable as whole strings.
        const bool opens = other.LoadFromBytes(damaged, path);
        ASSERT_EQ(fresh.LoadFromFile(path), opens) << "round " << round << ": " << fresh.GetLoadError();
        ASSERT_EQ(fresh.GetLoadError(), other.GetLoadError()) << "round " << round;
        if (opens) {
            ++accepted;
            ASSERT_EQ(fresh.SaveToBytes(), other.SaveToBytes()) << "round " << round;
            ASSERT_TRUE(fresh.LoadFromBytes(renew, "new.vsk"));
        } else {
            ++refused;
            // Cards read before the damage was met have already been filled in place, so a refusal
            // has to reset them.
            ASSERT_TRUE(fresh.FCards->AllOf([](const TCardsCacheItem& card) { return card.IsNew(); })) << "round " << round;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}
