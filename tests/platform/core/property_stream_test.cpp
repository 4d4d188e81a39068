#include "platform/core/component.h"
#include "platform/core/file_stream.h"
#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Written(const std::function<void(TWriter&)>& write)
{
    TMemoryStream stream;
    TWriter writer(stream);
    write(writer);
    return stream.Bytes();
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

TMemoryStream StreamOf(const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

struct TRoundTrip {
    const char* Name;
    std::function<void(TWriter&)> Write;
    // The stream's bytes, hexadecimal; checks the layout other programs
    // read.
    const char* Layout;
    // Reads the value back and checks it.
    std::function<void(TReader&)> Check;
};

}

TEST(PropertyStream, EveryValueTypeHasItsLayoutAndReadsBack)
{
    const std::string longText(300, 'x');
    const std::vector<TRoundTrip> cases = {
        { "int8", [](TWriter& w) { w.WriteInteger(-5); }, "02 FB", [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -5); } },
        { "int16", [](TWriter& w) { w.WriteInteger(200); }, "03 C8 00",
          [](TReader& r) { EXPECT_EQ(r.ReadInteger(), 200); } },
        { "int32", [](TWriter& w) { w.WriteInteger(-70000); }, "04 90 EE FE FF",
          [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -70000); } },
        { "int64", [](TWriter& w) { w.WriteInteger(INT64_MIN); }, "13 00 00 00 00 00 00 00 80",
          [](TReader& r) { EXPECT_EQ(r.ReadInt64(), INT64_MIN); } },
        { "int64 reads small types", [](TWriter& w) { w.WriteInteger(7); }, "02 07",
          [](TReader& r) { EXPECT_EQ(r.ReadInt64(), 7); } },
        { "extended", [](TWriter& w) { w.WriteFloat(1.0L); }, "05 00 00 00 00 00 00 00 80 FF 3F",
          [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 1.0L); } },
        { "float from an integer", [](TWriter& w) { w.WriteInteger(3); }, "02 03",
          [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 3.0L); } },
        { "short string", [](TWriter& w) { w.WriteString("ab"); }, "06 02 61 62",
          [](TReader& r) { EXPECT_EQ(r.ReadString(), "ab"); } },
        { "long string", [&](TWriter& w) { w.WriteString(longText); }, nullptr,
          [&](TReader& r) { EXPECT_EQ(r.ReadString(), longText); } },
        { "short text in the long form", [](TWriter& w) { w.WriteLString("ab"); }, "0C 02 00 00 00 61 62",
          [](TReader& r) { EXPECT_EQ(r.ReadString(), "ab"); } },
        { "identifier", [](TWriter& w) { w.WriteIdent("clRed"); }, "07 05 63 6C 52 65 64",
          [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "clRed"); } },
        { "false", [](TWriter& w) { w.WriteBoolean(false); }, "08", [](TReader& r) { EXPECT_FALSE(r.ReadBoolean()); } },
        { "true", [](TWriter& w) { w.WriteBoolean(true); }, "09", [](TReader& r) { EXPECT_TRUE(r.ReadBoolean()); } },
        { "identifiers of the fixed values", [](TWriter& w) {
              w.WriteIdent("true");
              w.WriteIdent("NIL");
              w.WriteIdent("Null");
          },
          "09 0D 00",
          [](TReader& r) {
              EXPECT_EQ(r.ReadIdent(), "True");
              EXPECT_EQ(r.ReadIdent(), "nil");
              EXPECT_EQ(r.ReadIdent(), "Null");
          } },
        { "binary", [](TWriter& w) { w.WriteBinary(std::string("\0\xFF", 2)); }, "0A 02 00 00 00 00 FF",
          [](TReader& r) { EXPECT_EQ(r.ReadBinary(), std::string("\0\xFF", 2)); } },
        { "empty binary", [](TWriter& w) { w.WriteBinary(""); }, "0A 00 00 00 00",
          [](TReader& r) { EXPECT_EQ(r.ReadBinary(), ""); } },
        { "set", [](TWriter& w) { w.WriteSet({ "fsBold", "fsItalic" }); },
          "0B 06 66 73 42 6F 6C 64 08 66 73 49 74 61 6C 69 63 00",
          [](TReader& r) { EXPECT_EQ(r.ReadSet(), (std::vector<std::string> { "fsBold", "fsItalic" })); } },
        { "empty set", [](TWriter& w) { w.WriteSet({}); }, "0B 00",
          [](TReader& r) { EXPECT_TRUE(r.ReadSet().empty()); } },
        { "nil", [](TWriter& w) { w.WriteValue(TValueType::vaNil); }, "0D",
          [](TReader& r) { EXPECT_EQ(r.ReadValue(), TValueType::vaNil); } },
        { "wide string", [](TWriter& w) { w.WriteWideString(u"Жa"); }, "12 02 00 00 00 16 04 61 00",
          [](TReader& r) { EXPECT_EQ(r.ReadWideString(), u"Жa"); } },
        { "empty wide string", [](TWriter& w) { w.WriteWideString(u""); }, "12 00 00 00 00",
          [](TReader& r) { EXPECT_EQ(r.ReadWideString(), u""); } },
        { "wide string read as text", [](TWriter& w) { w.WriteWideString(u"Жa"); }, "12 02 00 00 00 16 04 61 00",
          [](TReader& r) { EXPECT_EQ(r.ReadString(), "Жa"); } },
        { "list", [](TWriter& w) {
              w.WriteListBegin();
              w.WriteString("a");
              w.WriteInteger(1);
              w.WriteBoolean(true);
              w.WriteListEnd();
          },
          "01 06 01 61 02 01 09 00",
          [](TReader& r) {
              r.ReadListBegin();
              EXPECT_EQ(r.ReadString(), "a");
              EXPECT_EQ(r.ReadInteger(), 1);
              EXPECT_TRUE(r.ReadBoolean());
              EXPECT_TRUE(r.EndOfList());
              r.ReadListEnd();
          } },
        { "collection", [](TWriter& w) {
              w.WriteCollection(2, [](TWriter& item, int index) {
                  item.WriteStr("Name");
                  item.WriteString(index == 0 ? "x" : "y");
              });
          },
          "0E 01 04 4E 61 6D 65 06 01 78 00 01 04 4E 61 6D 65 06 01 79 00 00",
          [](TReader& r) {
              std::vector<std::string> names;
              r.ReadCollection([&](TReader& item, int32_t order) {
                  EXPECT_EQ(order, -1);
                  while (!item.EndOfList()) {
                      EXPECT_EQ(item.ReadStr(), "Name");
                      names.push_back(item.ReadString());
                  }
              });
              EXPECT_EQ(names, (std::vector<std::string> { "x", "y" }));
          } },
    };
    for (const TRoundTrip& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = Written(c.Write);
        if (c.Layout) {
            EXPECT_EQ(Hex(bytes), c.Layout);
        }
        TMemoryStream stream = StreamOf(bytes);
        {
            TReader reader(stream);
            c.Check(reader);
            EXPECT_EQ(reader.BytesLeft(), 0);
        }
        TMemoryStream again = StreamOf(bytes);
        TReader skipper(again);
        while (skipper.BytesLeft() > 0)
            skipper.SkipValue();
    }
}

TEST(PropertyStream, LongStringTakesA32BitLength)
{
    std::string bytes = Written([](TWriter& w) { w.WriteString(std::string(256, 'q')); });
    EXPECT_EQ(Hex(bytes.substr(0, 5)), "0C 00 01 00 00");
    EXPECT_EQ(bytes.size(), 5u + 256u);
}

TEST(PropertyStream, ExtendedValuesSurviveExactly)
{
    const Extended cases[] = {
        0.0L,
        -0.0L,
        0.1L,
        -1.5L,
        123456789.123456789L,
        std::numeric_limits<Extended>::max(),
        std::numeric_limits<Extended>::min(),
        std::numeric_limits<Extended>::denorm_min(),
        std::numeric_limits<Extended>::infinity(),
        -std::numeric_limits<Extended>::infinity(),
    };
    for (Extended value : cases) {
        SCOPED_TRACE(static_cast<double>(value));
        Extended back = BytesToExtended(ExtendedToBytes(value));
        EXPECT_EQ(back, value);
        EXPECT_EQ(std::signbit(back), std::signbit(value));
    }
    EXPECT_TRUE(std::isnan(BytesToExtended(ExtendedToBytes(std::numeric_limits<Extended>::quiet_NaN()))));
}

TEST(PropertyStream, LongValuesPastTheReadBufferReadBack)
{
    std::string text(100000, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7);
    std::u16string wide(50000, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(i * 13);
    std::string bytes = Written([&](TWriter& w) {
        w.WriteInteger(1);
        w.WriteBinary(text);
        w.WriteWideString(wide);
        w.WriteString(text);
        w.WriteInteger(2);
    });
    TMemoryStream stream = StreamOf(bytes);
    TReader reader(stream);
    EXPECT_EQ(reader.ReadInteger(), 1);
    EXPECT_EQ(reader.ReadBinary(), text);
    EXPECT_EQ(reader.ReadWideString(), wide);
    reader.SkipValue();
    EXPECT_EQ(reader.ReadInteger(), 2);
}

TEST(PropertyStream, ReaderLeavesTheStreamRightAfterTheLastValueRead)
{
    TTempFolder folder;
    std::string path = folder.File("values.bin");
    {
        TFileStream file(path, fmCreate);
        TWriter writer(file);
        writer.WriteString("first");
        writer.WriteInteger(300);
        file.WriteBuffer("tail", 4);
    }
    TFileStream file(path, fmOpenRead);
    {
        TReader reader(file);
        EXPECT_EQ(reader.ReadString(), "first");
    }
    EXPECT_EQ(file.GetPosition(), 7);
    {
        TReader reader(file);
        EXPECT_EQ(reader.ReadInteger(), 300);
    }
    char tail[4];
    file.ReadBuffer(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "tail");
}

namespace {

struct TRefused {
    const char* Name;
    std::string Bytes;
    std::function<void(TReader&)> Read;
    int64_t Offset;
    const char* Message;
};

}

TEST(PropertyStream, CutShortOrForgedStreamsAreRefusedNamingTheOffset)
{
    auto skip = [](TReader& r) { r.SkipValue(); };
    const std::vector<TRefused> cases = {
        { "empty stream", "", skip, 0, "a value is cut short" },
        { "32-bit integer cut short", Bytes({ 4, 1, 2 }), [](TReader& r) { r.ReadInteger(); }, 0,
          "a 32-bit integer is cut short" },
        { "extended cut short", Bytes({ 5, 0, 0, 0 }), [](TReader& r) { r.ReadFloat(); }, 0,
          "an extended value is cut short" },
        { "short string longer than the stream", Bytes({ 6, 10, 'a' }), [](TReader& r) { r.ReadString(); }, 0,
          "a string is cut short" },
        { "long string of 4 GiB", Bytes({ 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a' }), [](TReader& r) { r.ReadString(); },
          0, "a long string of 4294967295 bytes runs past the end (1 bytes left)" },
        { "binary of 2 GiB", Bytes({ 2, 1, 0x0A, 0, 0, 0, 0x80 }),
          [](TReader& r) {
              r.ReadInteger();
              r.ReadBinary();
          },
          2, "binary data of 2147483648 bytes runs past the end" },
        { "wide string counting more units than bytes", Bytes({ 0x12, 2, 0, 0, 0, 'a', 0, 'b' }),
          [](TReader& r) { r.ReadWideString(); }, 0, "a wide string of 2 characters runs past the end" },
        { "length itself cut short", Bytes({ 0x0A, 1, 0 }), skip, 0, "is cut short" },
        { "list that never ends", Bytes({ 1, 2, 5, 6, 1, 'x' }), skip, 6, "a list is cut short" },
        { "set that never ends", Bytes({ 0x0B, 1, 'a' }), skip, 0, "a set member is cut short" },
        { "collection item that never ends", Bytes({ 0x0E, 1, 1, 'N', 2, 1 }), skip, 6, "a list is cut short" },
        { "collection item that is no list", Bytes({ 0x0E, 2, 0, 6, 0, 0 }), skip, 3,
          "a list: vaList expected, vaString found" },
        { "unknown value type", Bytes({ 1, 2, 0, 99 }), skip, 3, "unknown value type 99" },
        { "value of another type", Bytes({ 6, 1, 'x' }), [](TReader& r) { r.ReadInteger(); }, 0,
          "an integer: vaInt8 or vaInt16 or vaInt32 expected, vaString found" },
        { "Boolean that is an integer", Bytes({ 2, 1 }), [](TReader& r) { r.ReadBoolean(); }, 0,
          "a Boolean: vaFalse or vaTrue expected, vaInt8 found" },
        { "list end missing", Bytes({ 2, 1 }), [](TReader& r) { r.ReadListEnd(); }, 0,
          "the end of a list: vaNull expected" },
    };
    for (const TRefused& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream = StreamOf(c.Bytes);
        TReader reader(stream);
        try {
            c.Read(reader);
            ADD_FAILURE() << "accepted";
        } catch (const EPropertyStreamError& error) {
            EXPECT_EQ(error.Offset(), c.Offset);
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("at offset " + std::to_string(c.Offset)), std::string::npos)
                << error.what();
        }
    }
}

TEST(PropertyStream, OffsetsCountFromTheStreamStartWhenReadingBeginsLater)
{
    TMemoryStream stream = StreamOf(Bytes({ 9, 9, 9, 0x0C, 0xFF, 0, 0, 0 }));
    stream.SetPosition(3);
    TReader reader(stream);
    try {
        reader.ReadString();
        ADD_FAILURE() << "accepted";
    } catch (const EPropertyStreamError& error) {
        EXPECT_EQ(error.Offset(), 3);
    }
}

TEST(PropertyStream, ListsNestUpToTheCapAndNoDeeper)
{
    struct TDepth {
        int Levels;
        bool Accepted;
    };
    for (TDepth c : { TDepth { kMaxValueNesting, true }, TDepth { kMaxValueNesting + 1, false },
                      TDepth { 100000, false } }) {
        SCOPED_TRACE(c.Levels);
        std::string bytes = std::string(static_cast<size_t>(c.Levels), '\x01') + std::string(static_cast<size_t>(c.Levels), '\0');
        TMemoryStream stream = StreamOf(bytes);
        TReader reader(stream);
        if (c.Accepted) {
            reader.SkipValue();
            EXPECT_EQ(reader.BytesLeft(), 0);
            continue;
        }
        try {
            reader.SkipValue();
            ADD_FAILURE() << "accepted";
        } catch (const EPropertyStreamError& error) {
            EXPECT_EQ(error.Offset(), kMaxValueNesting);
            EXPECT_NE(std::string(error.what()).find("nest deeper than 64 levels"), std::string::npos);
        }
    }
}

TEST(PropertyStream, CollectionsNestWithinTheSameCap)
{
    std::string bytes;
    for (int i = 0; i < kMaxValueNesting / 2 + 1; ++i)
        bytes += Bytes({ 0x0E, 1, 1, 'C' });
    TMemoryStream stream = StreamOf(bytes);
    TReader reader(stream);
    EXPECT_THROW(reader.SkipValue(), EPropertyStreamError);
}

TEST(PropertyStream, WriterRefusesWhatTheLayoutCannotHold)
{
    TMemoryStream stream;
    TWriter writer(stream);
    EXPECT_THROW(writer.WriteStr(std::string(256, 'n')), EPropertyWriteError);
    EXPECT_THROW(writer.WriteIdent(std::string(256, 'n')), EPropertyWriteError);
    EXPECT_THROW(writer.WriteSet({ "" }), EPropertyWriteError);
    EXPECT_EQ(stream.GetSize(), 0) << "nothing half-written";
}

namespace {

// An object storing a versioned list of (text, state, enabled) entries and a
// block of bytes the way a control defines its own stored properties.
class TCheckItems final : public TPersistent {
public:
    struct TEntry {
        std::string Text;
        int State { 0 };
        bool Enabled { true };
        bool operator==(const TEntry&) const = default;
    };

    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty(
            "InternalVersion", [this](TReader& r) { Version = r.ReadInteger(); },
            [](TWriter& w) { w.WriteInteger(202); }, filer.GetAncestor() == nullptr);
        filer.DefineProperty(
            "Strings",
            [this](TReader& r) {
                Entries.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) {
                    TEntry entry;
                    entry.Text = r.ReadString();
                    entry.State = r.ReadInteger();
                    entry.Enabled = r.ReadBoolean();
                    Entries.push_back(entry);
                }
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (const TEntry& entry : Entries) {
                    w.WriteString(entry.Text);
                    w.WriteInteger(entry.State);
                    w.WriteBoolean(entry.Enabled);
                }
                w.WriteListEnd();
            },
            !Entries.empty());
        filer.DefineBinaryProperty(
            "Data",
            [this](TStream& s) {
                Data.assign(static_cast<size_t>(s.GetSize()), '\0');
                s.ReadBuffer(Data.data(), s.GetSize());
            },
            [this](TStream& s) { s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
    }

    int Version { 0 };
    std::vector<TEntry> Entries;
    std::string Data;
};

}

TEST(DefinedProperties, WrittenAndReadBackByName)
{
    TCheckItems source;
    source.Entries = { { "Первый", 1, true }, { "second", 2, false } };
    source.Data = std::string("\x00\x01\x02", 3);
    TMemoryStream stream;
    {
        TWriter writer(stream);
        writer.WriteProperties(source);
    }
    stream.SetPosition(0);
    TCheckItems target;
    {
        TReader reader(stream);
        reader.ReadProperties(target);
    }
    EXPECT_EQ(target.Version, 202);
    EXPECT_EQ(target.Entries, source.Entries);
    EXPECT_EQ(target.Data, source.Data);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(DefinedProperties, OnlyPropertiesWithDataAreWritten)
{
    TCheckItems empty;
    TCheckItems ancestor;
    std::string bytes = Written([&](TWriter& w) {
        w.SetAncestor(&ancestor);
        w.WriteProperties(empty);
    });
    EXPECT_EQ(bytes, "");
    bytes = Written([&](TWriter& w) { w.WriteProperties(empty); });
    EXPECT_EQ(Hex(bytes), "0F 49 6E 74 65 72 6E 61 6C 56 65 72 73 69 6F 6E 03 CA 00") << "InternalVersion = 202";
}

TEST(DefinedProperties, NamesMatchWithoutRegardToCase)
{
    std::string bytes = Written([](TWriter& w) {
        w.WriteStr("INTERNALVERSION");
        w.WriteInteger(7);
    });
    TMemoryStream stream = StreamOf(bytes);
    TCheckItems target;
    TReader reader(stream);
    reader.ReadProperties(target);
    EXPECT_EQ(target.Version, 7);
}

TEST(DefinedProperties, AnUndefinedOrForgedPropertyIsRefusedNamingItsOffset)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        int64_t Offset;
        const char* Message;
    };
    std::string good = Written([](TWriter& w) {
        w.WriteStr("InternalVersion");
        w.WriteInteger(1);
    });
    const int64_t next = static_cast<int64_t>(good.size());
    const std::vector<TCase> cases = {
        { "undefined name", good + Written([](TWriter& w) {
              w.WriteStr("Colour");
              w.WriteInteger(1);
          }),
          next, "property \"Colour\" is not defined by" },
        { "name cut short", good + Bytes({ 20, 'S', 't' }), next, "a property name is cut short" },
        { "value missing", good + Written([](TWriter& w) { w.WriteStr("Strings"); }), next + 8, "a value is cut short" },
        { "binary of a forged size", good + Written([](TWriter& w) { w.WriteStr("Data"); }) + Bytes({ 0x0A, 0, 0, 0, 0x10 }),
          next + 5, "binary data of 268435456 bytes runs past the end" },
        { "entries with a wrong type", good + Written([](TWriter& w) {
              w.WriteStr("Strings");
              w.WriteListBegin();
              w.WriteString("a");
              w.WriteString("b");
          }),
          next + 12, "an integer: vaInt8 or vaInt16 or vaInt32 expected, vaString found" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream = StreamOf(c.Bytes);
        TCheckItems target;
        TReader reader(stream);
        try {
            reader.ReadProperties(target);
            ADD_FAILURE() << "accepted";
        } catch (const EPropertyStreamError& error) {
            EXPECT_EQ(error.Offset(), c.Offset);
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
        EXPECT_EQ(target.Version, 1) << "the properties before the fault were read";
    }
}

TEST(StringListStream, LinesTravelAsUtf8TextThroughAStream)
{
    TStringList source;
    source.Add("Считыватель 1");
    source.Add("");
    source.Add("last");
    TMemoryStream stream;
    stream.WriteBuffer("head", 4);
    source.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), "headСчитыватель 1\r\n\r\nlast\r\n");
    stream.SetPosition(4);
    TStringList back;
    back.Add("old line");
    back.LoadFromStream(stream);
    EXPECT_EQ(back.GetText(), source.GetText());
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());

    TMemoryStream empty;
    back.LoadFromStream(empty);
    EXPECT_EQ(back.Count(), 0);
}
