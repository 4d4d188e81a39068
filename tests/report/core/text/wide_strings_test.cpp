/*
 * Checks a list of UTF-16 lines against the forms it is read from and written to: joined strings,
 * narrow lists, raw streams, files and stored properties. The round-trip tests fill one list, send
 * it out through a stream or another list, read it into a second one and compare the two by their
 * lines. Where a memory stream is filled and then read by the test, it is set back to position 0
 * in between. The property tests go through a pair of helpers that wrap the writer and the reader.
 */
#include "report/core/text/wide_strings.h"

#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Lines are compared one by one, not as joined text, so that an empty list and a list holding one
// empty line stay distinct.
std::vector<std::u16string> ListLines(const TWideStrings& list)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

}

TEST(WideStrings, SetTextStrSplitsAtEachKindOfLineBreak)
{
    // A break closes the line before it, so "a\r\nb\r\n" gives two lines and no third empty one,
    // and "\r\n" alone gives one empty line. CR LF counts as one break, also with U+2028 behind
    // it, while LF CR counts as two and leaves an empty line between.
    const struct {
        std::u16string Text;
        std::vector<std::u16string> Lines;
    } cases[] = {
        { u"a\r\nb\r\n", { u"a", u"b" } },
        { u"a\n\nb", { u"a", u"", u"b" } },
        { u"a\rb", { u"a", u"b" } },
        { u"a\u2028b", { u"a", u"b" } },
        { u"a\r\n\u2028b", { u"a", u"b" } },
        { u"a\n\rb", { u"a", u"", u"b" } },
        { u"", {} },
        { u"\r\n", { u"" } },
        { u"only", { u"only" } },
    };
    // One list serves the whole table, so SetTextStr must also drop the lines left by the case
    // before.
    TWideStrings list;
    for (const auto& c : cases) {
        list.SetTextStr(c.Text);
        EXPECT_EQ(ListLines(list), c.Lines);
    }
}

TEST(WideStrings, GetTextStrEndsEveryLine)
{
    TWideStrings list;
    EXPECT_EQ(list.GetTextStr(), u"");
    list.Add(u"a");
    list.Add(u"b");
    EXPECT_EQ(list.GetTextStr(), u"a\r\nb\r\n");
}

TEST(WideStrings, PutAndInsertAppendAtCountAndRaiseBeyond)
{
    TWideStrings list;
    list.Put(0, u"x");
    list.Insert(1, u"y");
    list.Put(0, u"X");
    list.Insert(1, u"Y"); // replaces, as Put does
    EXPECT_EQ(ListLines(list), (std::vector<std::u16string> { u"X", u"Y" }));
    // With two lines in the list, 2 would still append; 3 and -1 are the nearest indexes that must
    // raise.
    for (int index : { 3, -1 }) {
        try {
            list.Put(index, u"z");
            ADD_FAILURE() << index;
        } catch (const EWideStringError& e) {
            EXPECT_STREQ(e.what(), "Wide String Out of Bounds");
        }
        EXPECT_THROW(list.Insert(index, u"z"), EWideStringError);
    }
    EXPECT_EQ(list.Count(), 2);
}

TEST(WideStrings, OutOfRangeReadsGiveEmptyValues)
{
    TWideStrings list;
    list.AddObject(u"a", 3);
    EXPECT_EQ(list.Get(5), u"");
    EXPECT_EQ(list.GetObject(-1), 0);
    // Writing an object out of range is ignored without an exception, unlike Put; the object at 0
    // keeps its 3.
    list.PutObject(7, 1);
    EXPECT_EQ(list.GetObject(0), 3);
    EXPECT_EQ(list.IndexOf(u"A"), -1);
    EXPECT_EQ(list.IndexOf(u"a"), 0);
}

TEST(WideStrings, AssignCopiesLinesAndObjectsBothWays)
{
    TWideStrings source;
    source.AddObject(u"Ёж", 1);
    source.AddObject(u"\u20AC", 2);
    TWideStrings copy;
    copy.Add(u"old");
    copy.Assign(&source);
    EXPECT_EQ(ListLines(copy), ListLines(source));
    EXPECT_EQ(copy.GetObject(1), 2);

    TStringList narrow;
    copy.AssignTo(narrow);
    EXPECT_EQ(narrow.GetText(), "Ёж\r\n€\r\n");
    TWideStrings back;
    back.Assign(narrow);
    EXPECT_EQ(ListLines(back), ListLines(source));
    EXPECT_EQ(back.GetObject(0), 1);

    TPersistent other;
    EXPECT_THROW(copy.Assign(&other), EConvertError);
}

TEST(WideStrings, StreamsWithoutMarkAreEightBitText)
{
    TWideStrings list;
    list.Add(u"Ёж");
    TMemoryStream stream;
    list.SaveToStream(stream);
    // Each UTF-16 unit is written low byte first and no mark goes ahead: two letters and CR LF
    // make 4 units, 8 bytes. The length is passed because the literal contains zero bytes.
    EXPECT_EQ(stream.Bytes(), std::string("\x01\x04\x36\x04\r\0\n\0", 8));

    // Without a mark the bytes are taken as Windows-1251 and do not round-trip.
    stream.SetPosition(0);
    TWideStrings read;
    read.LoadFromStream(stream);
    EXPECT_NE(ListLines(read), ListLines(list));
    stream.SetPosition(0);
    read.LoadFromWStream(stream);
    EXPECT_EQ(ListLines(read), ListLines(list));

    TMemoryStream marked;
    marked.WriteBuffer("\xFF\xFE\x01\x04", 4);
    marked.SetPosition(0);
    read.LoadFromStream(marked);
    EXPECT_EQ(ListLines(read), std::vector<std::u16string> { u"Ё" });
}

TEST(WideStrings, OneOrTwoBytesAreEightBitTextFromTheStart)
{
    // Two bytes that equal the mark are still text here: they give one line of 2 characters, as
    // the single byte gives one of 1.
    for (std::string bytes : { std::string("\xC0"), std::string("\xFF\xFE") }) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        TWideStrings read;
        read.LoadFromStream(stream);
        ASSERT_EQ(read.Count(), 1);
        EXPECT_EQ(read.Get(0).size(), bytes.size());
    }
}

TEST(WideStrings, FilesRoundTripThroughTheWideReader)
{
    TTempFolder folder;
    TWideStrings list;
    // The first character lies beyond U+FFFF and takes a surrogate pair; both halves must survive
    // the file.
    list.Add(u"\U0001F600 строка");
    list.SaveToFile(folder.File("memo.txt"));
    TMemoryStream stream;
    stream.LoadFromFile(folder.File("memo.txt"));
    TWideStrings read;
    read.LoadFromWStream(stream);
    EXPECT_EQ(ListLines(read), ListLines(list));
    EXPECT_THROW(read.LoadFromFile(folder.File("missing.txt")), Exception);
}

TEST(WideStrings, WhatIsNotARegularFileIsRefusedAtOnceAndTheLinesKept)
{
    TNonRegularFiles others;
    TWideStrings list;
    list.Add(u"строка");
    for (const std::string& path : others.Paths()) {
        std::string message = RefusalOf(path, [&] { list.LoadFromFile(path); });
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("это не обычный файл"), std::string::npos) << message;
        // A refused load must not clear the list first.
        ASSERT_EQ(list.Count(), 1) << path;
        EXPECT_TRUE(list.Get(0) == u"строка") << path;
    }
}

namespace {

std::string Stored(TWideStrings& list)
{
    TMemoryStream stream;
    {
        // The writer is destroyed before the bytes are taken, so nothing it does at its end can be
        // missed.
        TWriter writer(stream);
        writer.WriteProperties(list);
    }
    return stream.Bytes();
}

void ReadStored(const std::string& bytes, TWideStrings& list)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TReader reader(stream);
    reader.ReadProperties(list);
}

}

TEST(WideStrings, StoredAsUtf8LinesAndReadBack)
{
    TWideStrings list;
    list.Add(u"Отчёт");
    list.Add(u"");
    list.Add(u"\U0001F600 é");
    std::string bytes = Stored(list);
    // One property, "UTF8", a list of the lines' UTF-8 bytes.
    std::string expected = std::string("\x04UTF8\x01", 6) + "\x06\x0a" + "Отчёт" + std::string("\x06\x00", 2)
        + "\x06\x07" + "\xF0\x9F\x98\x80 \xC3\xA9" + std::string("\x00", 1);
    EXPECT_EQ(bytes, expected);
    TWideStrings read;
    read.Add(u"replaced");
    ReadStored(bytes, read);
    EXPECT_EQ(ListLines(read), ListLines(list));
}

TEST(WideStrings, AnEmptyListStoresNothing)
{
    TWideStrings list;
    EXPECT_EQ(Stored(list), "");
}

TEST(WideStrings, TheOlderStringsFormIsRead)
{
    // 8-bit lines are in the system code page; wide lines are taken as they are.
    TMemoryStream stream;
    {
        TWriter writer(stream);
        writer.WriteStr("Strings");
        writer.WriteListBegin();
        writer.WriteString("\xCF\xF0\xE8");
        writer.WriteWideString(u"é€");
        writer.WriteListEnd();
    }
    TWideStrings list;
    ReadStored(stream.Bytes(), list);
    EXPECT_EQ(ListLines(list), (std::vector<std::u16string> { u"При", u"é€" }));
    // Written again, it takes the form of today.
    EXPECT_EQ(Stored(list).substr(0, 5), "\x04UTF8");
}
