/*
 * Builds small sfnt fonts and collections in memory and checks how they are read, copied and
 * refused. TwoFaceCollection supplies a good collection whose layout is known to the byte;
 * Directory and WithU32 make the variants with one thing wrong. TrueTypeFaceBytes must either
 * return a standalone font with sorted, aligned tables and right checksums, or throw EFontError
 * with the file's name in it. The last test repeats this for cut and damaged bytes, including cuts
 * of a real font.
 */
#include "platform/core/file_io.h"
#include "platform/gdi/font_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Font files store their numbers big-endian (the picture files' helpers of
// tests/support write little-endian ones).
namespace {

// Appends to the end. Each cast to char keeps only the low eight bits, so the second line needs no
// mask.
void PutBE16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}

void PutBE32(std::string& s, uint32_t v)
{
    PutBE16(s, static_cast<uint16_t>(v >> 16));
    PutBE16(s, static_cast<uint16_t>(v));
}

// Tag is borrowed, not copied, and must have at least four characters behind it, because Directory
// reads exactly four.
struct TRecord {
    const char* Tag;
    uint32_t Offset;
    uint32_t Length;
};

// An offset table and its records, as they stand at some place of a file.
std::string Directory(uint32_t version, const std::vector<TRecord>& records)
{
    std::string s;
    PutBE32(s, version);
    PutBE16(s, static_cast<uint16_t>(records.size()));
    // The three search fields, and the checksum in each record below, stay zero: the reader does
    // not need them, and a copy has to work out its own.
    PutBE16(s, 0);
    PutBE16(s, 0);
    PutBE16(s, 0);
    for (const TRecord& r : records) {
        s.append(r.Tag, 4);
        PutBE32(s, 0);
        PutBE32(s, r.Offset);
        PutBE32(s, r.Length);
    }
    return s;
}

// In rising tag order, which the tests rely on: they match the tables of a copy by position and
// reach glyf as entry 1 and head as entry 2.
const char* const TrueTypeTags[] = { "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name" };

// Two faces sharing every table but "name", as a collection holds faces of
// one design: header, two directories, the shared tables, then two names.
std::string TwoFaceCollection()
{
    std::map<std::string, std::string> shared;
    for (const char* tag : TrueTypeTags)
        shared[tag] = std::string(tag) + " table bytes";
    // Long enough to pass as a head table and to hold the checksum adjustment at bytes 8 to 11,
    // filled so that leftovers there would show.
    shared["head"] = std::string(54, '\x11');
    shared.erase("name");
    const std::string names[2] = { "name of face zero", "name of the second face, longer" };

    // The header is 12 bytes plus a 4-byte offset per face, 20 in all; a directory is 12 plus 8
    // records of 16, so 140. The shared tables thus start at 20 + 2 * 140 = 300.
    size_t header = 12 + 8;
    size_t directory = 12 + 16 * 8;
    uint32_t at = static_cast<uint32_t>(header + 2 * directory);
    std::map<std::string, TRecord> placed;
    std::string data;
    for (const auto& [tag, bytes] : shared) {
        // The tag pointer refers to the key inside shared, which stays put as long as that map is
        // unchanged. The 54 bytes of head leave the next table at 386, no multiple of four, so a
        // copy must align it anew.
        placed[tag] = { tag.c_str(), at + static_cast<uint32_t>(data.size()), static_cast<uint32_t>(bytes.size()) };
        data += bytes;
    }
    std::string out;
    out += "ttcf";
    PutBE32(out, 0x00010000);
    PutBE32(out, 2);
    PutBE32(out, static_cast<uint32_t>(header));
    PutBE32(out, static_cast<uint32_t>(header + directory));
    for (int face = 0; face < 2; ++face) {
        std::vector<TRecord> records;
        // The names follow the 150 bytes of shared tables: the first at 450, the second 17 bytes
        // later at 467.
        uint32_t nameAt = at + static_cast<uint32_t>(data.size() + (face == 1 ? names[0].size() : 0));
        // Listed in an order of the writer's own: a copy must sort them.
        records.push_back({ "name", nameAt, static_cast<uint32_t>(names[face].size()) });
        for (const auto& [tag, record] : placed)
            records.push_back({ tag.c_str(), record.Offset, record.Length });
        out += Directory(0x00010000, records);
    }
    // Must keep the order the offsets above were reckoned with.
    out += data + names[0] + names[1];
    return out;
}

TEST(FontTables, FaceOfACollectionStandsAlone)
{
    std::string collection = TwoFaceCollection();
    ASSERT_EQ(SfntFaceCount(collection, "two.ttc"), 2);
    for (int face = 0; face < 2; ++face) {
        SCOPED_TRACE(face);
        std::string bytes = TrueTypeFaceBytes(collection, face, "two.ttc");
        TSfntFace read = ReadSfntFace(bytes, 0, "copy");
        // Eight records of 16 bytes are 128, or 0x80, with 8 being 2 to the power 3 and nothing
        // left over; these are the search fields checked below.
        ASSERT_EQ(read.Tables.size(), 8u);
        for (size_t k = 0; k < read.Tables.size(); ++k) {
            const TSfntTable& t = read.Tables[k];
            EXPECT_EQ(SfntTagName(t.Tag), TrueTypeTags[k]);
            EXPECT_EQ(t.Offset % 4, 0u);
            std::string table = bytes.substr(t.Offset, t.Length);
            if (SfntTagName(t.Tag) == "name") {
                EXPECT_EQ(table, face == 0 ? "name of face zero" : "name of the second face, longer");
            }
            if (SfntTagName(t.Tag) == "head")
                table.replace(8, 4, std::string(4, '\0'));
            EXPECT_EQ(t.Checksum, SfntChecksum(table));
        }
        // The directory's search fields for eight tables.
        EXPECT_EQ(bytes.substr(4, 8), std::string("\0\x08\0\x80\0\x03\0\0", 8));
        EXPECT_EQ(SfntChecksum(bytes), 0xB1B0AFBAu);
    }
}

TEST(FontTables, ChecksumPadsTheLastWord)
{
    EXPECT_EQ(SfntChecksum(""), 0u);
    // Five bytes make two words: the lone fifth byte becomes the high byte of the second, with
    // zeros after it.
    EXPECT_EQ(SfntChecksum(std::string("\1\2\3\4\5", 5)), 0x01020304u + 0x05000000u);
    // The sum wraps at 32 bits: 0xFFFFFFFF + 2 is 1.
    EXPECT_EQ(SfntChecksum(std::string("\xFF\xFF\xFF\xFF\0\0\0\2", 8)), 1u);
}

// Takes the string by value, so the caller's good bytes stay intact for the next case.
std::string WithU32(std::string s, size_t at, uint32_t v)
{
    std::string word;
    PutBE32(word, v);
    return s.replace(at, 4, word);
}

// Forged and cut bytes: each is refused with an error that names the file
// and says what is wrong, and nothing is read past the bytes given.
TEST(FontTables, ForgedDirectoriesAreRefused)
{
    std::string good = TwoFaceCollection();
    std::vector<TRecord> allTables;
    // Every table claims the same first 60 bytes, which is enough to lie within the file, so each
    // case can break one rule alone.
    for (const char* tag : TrueTypeTags)
        allTables.push_back({ tag, 0, 60 });
    std::string plain = Directory(0x00010000, allTables) + std::string(60, '\0');
    std::vector<TRecord> noGlyf;
    for (const char* tag : TrueTypeTags)
        if (std::string(tag) != "glyf")
            noGlyf.push_back({ tag, 0, 60 });
    std::vector<TRecord> shortHead = allTables;
    shortHead[2].Length = 20;
    std::vector<TRecord> twice = allTables;
    twice[1].Tag = "cmap";
    std::vector<TRecord> ttcTables;
    for (const char* tag : TrueTypeTags)
        ttcTables.push_back({ tag, 0, 100 });
    std::string bigFace;
    bigFace += "ttcf";
    PutBE32(bigFace, 0x00010000);
    PutBE32(bigFace, 1);
    PutBE32(bigFace, 16);
    bigFace += Directory(0x00010000, ttcTables);
    // The file has 16 + 140 + 40 = 196 bytes. Each table of 100 bytes fits, but eight of them
    // would copy 800, more than the file holds.
    bigFace.resize(bigFace.size() + 40, '\0');
    std::string twiceInCollection = bigFace;
    // The face starts at 16, its records 12 bytes later, and 16 more reach the tag of the second
    // record, glyf.
    twiceInCollection.replace(16 + 12 + 16, 4, "cmap");

    // In a record the offset is at byte 8 and the length at byte 12. The offset 0xFFFFFFF0 is
    // chosen to wrap: plus 60 it gives 44 in 32 bits, which would look like a place inside the
    // file.
    const struct {
        const char* Name;
        std::string Bytes;
        int Face;
        const char* Says;
    } cases[] = {
        { "empty", "", 0, "cut short" },
        { "three bytes", std::string("\0\1\0", 3), 0, "cut short" },
        { "offset table cut", std::string("\0\1\0\0\0\1\0", 7), 0, "cut short" },
        { "no tables", Directory(0x00010000, {}), 0, "no tables" },
        { "directory cut", plain.substr(0, 40), 0, "the table directory" },
        { "table past the end", WithU32(plain, 12 + 8, 0xFFFFFFF0), 0, "past its end" },
        { "length past the end", WithU32(plain, 12 + 12, 0xFFFFFFFF), 0, "past its end" },
        { "second face of a font", plain, 1, "holds one face" },
        { "negative face", good, -1, "not face -1" },
        { "face beyond the count", good, 2, "has 2 faces, not face 2" },
        { "count beyond the offsets", WithU32(good, 8, 0xFFFFFFFF), 7, "cut short" },
        { "face offset past the end", WithU32(good, 12, 0x7FFFFFFF), 0, "cut short" },
        { "collection header cut", good.substr(0, 10), 0, "cut short" },
        { "no glyf", Directory(0x00010000, noGlyf) + std::string(60, '\0'), 0, "has no glyf table" },
        { "short head", Directory(0x00010000, shortHead) + std::string(60, '\0'), 0, "head table of 20 bytes" },
        { "PostScript outlines", WithU32(plain, 0, SfntTag("OTTO")), 0, "PostScript outlines" },
        { "unknown version", WithU32(plain, 0, 0x12345678), 0, "no TrueType font" },
        { "table twice", Directory(0x00010000, twice) + std::string(60, '\0'), 0, "lists the table cmap twice" },
        { "tables overlapping", bigFace, 0, "overlap" },
        { "table twice in a collection", twiceInCollection, 0, "lists the table cmap twice" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            TrueTypeFaceBytes(c.Bytes, c.Face, "forged.ttf");
            ADD_FAILURE() << "accepted";
        } catch (const EFontError& e) {
            EXPECT_NE(e.Message().find("forged.ttf"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
    }
    // A collection of no faces is refused when the faces are counted, before one is asked for.
    EXPECT_THROW(SfntFaceCount(WithU32(good, 8, 0), "forged.ttc"), EFontError);
}

// Every prefix of a collection and of a real font, and each byte of the
// directories overwritten: the copy is made or refused with EFontError.
TEST(FontTables, CutAndDamagedFilesNeverReadPastTheirEnd)
{
    std::string collection = TwoFaceCollection();
    // A cut may still succeed: from 467 bytes on, face 0 has all its tables and only face 1 has
    // lost its name.
    for (size_t n = 0; n < collection.size(); ++n)
        for (int face = 0; face < 2; ++face)
            try {
                TrueTypeFaceBytes(collection.substr(0, n), face, "cut.ttc");
            } catch (const EFontError& e) {
                EXPECT_NE(e.Message().find("cut.ttc"), std::string::npos);
            }
    // The bound is 300, the end of the second directory, so the header and all records of both
    // faces are damaged byte by byte.
    for (size_t at = 0; at < 12 + 8 + 2 * (12 + 16 * 8); ++at)
        for (char value : { '\0', '\x7F', '\xFF' }) {
            std::string damaged = collection;
            damaged[at] = value;
            for (int face = 0; face < 2; ++face)
                try {
                    std::string copy = TrueTypeFaceBytes(damaged, face, "damaged.ttc");
                    // Damage that goes unnoticed, such as a changed tag, may still give a copy,
                    // but its checksums must then fit its own bytes.
                    EXPECT_EQ(SfntChecksum(copy), 0xB1B0AFBAu) << at;
                } catch (const EFontError& e) {
                    EXPECT_NE(e.Message().find("damaged.ttc"), std::string::npos);
                }
        }
    std::string sans = ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1 << 24);
    TSfntFace face = ReadSfntFace(sans, 0, "sans");
    // Cuts the real font where each table starts and one byte before it ends; the missing last
    // byte alone must be enough for a refusal.
    for (const TSfntTable& t : face.Tables)
        for (size_t n : { size_t(t.Offset), size_t(t.Offset) + t.Length - 1 })
            EXPECT_THROW(TrueTypeFaceBytes(sans.substr(0, n), 0, "cut.ttf"), EFontError) << SfntTagName(t.Tag);
}

}
