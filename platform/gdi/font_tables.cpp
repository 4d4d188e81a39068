/*
 * Reads the table directory of a font file or collection and, for a collection, rebuilds one face
 * as a font file of its own. Bytes are read through TFontBytes, which throws EFontError with the
 * file's name when a read would pass the end of what is held. ReadSfntFace finds the face's offset
 * table, then checks each record against the file size, and TrueTypeFaceBytes builds on its
 * result. The rebuilding depends on order: the tables are copied and summed with the head
 * adjustment at zero, and the adjustment is written last, over the finished file.
 */
#include "platform/gdi/font_tables.h"

#include <algorithm>

namespace {

constexpr uint32_t TrueTypeVersion = 0x00010000;
constexpr uint32_t AppleTrueTypeVersion = SfntTag("true");
constexpr uint32_t PostScriptVersion = SfntTag("OTTO");
constexpr uint32_t CollectionTag = SfntTag("ttcf");

constexpr size_t OffsetTableSize = 12;
constexpr size_t TableRecordSize = 16;
constexpr size_t CollectionHeaderSize = 12;
// The head table's checksum adjustment sits at byte 8 of the table; the
// table is 54 bytes long.
constexpr size_t HeadAdjustmentOffset = 8;
constexpr size_t HeadTableSize = 54;
// What the checksum of a whole font file adds up to once the adjustment is
// in place.
constexpr uint32_t WholeFontChecksum = 0xB1B0AFBA;

// Reads big-endian numbers at offsets that are checked against the end.
class TFontBytes final {
public:
    // bytes may be the start of a file of fileSize bytes: a table may lie
    // past them, but no number read may.
    TFontBytes(std::string_view bytes, const std::string& name, size_t fileSize = std::string_view::npos)
        : FBytes(bytes)
        , FName(name)
        , FFileSize(fileSize == std::string_view::npos ? bytes.size() : fileSize)
    {
    }

    uint16_t U16(size_t at, const char* what) const
    {
        Need(at, 2, what);
        return static_cast<uint16_t>((Byte(at) << 8) | Byte(at + 1));
    }

    uint32_t U32(size_t at, const char* what) const
    {
        Need(at, 4, what);
        return (uint32_t(Byte(at)) << 24) | (uint32_t(Byte(at + 1)) << 16) | (uint32_t(Byte(at + 2)) << 8)
            | uint32_t(Byte(at + 3));
    }

    // Compares by subtraction after the first test, so that a huge offset or count cannot wrap
    // around and pass. With 100 bytes held, 4 bytes at 96 pass and 4 at 97 fail.
    void Need(size_t at, size_t count, const char* what) const
    {
        if (at > FBytes.size() || count > FBytes.size() - at)
            Fail(std::string("is cut short: ") + what + " needs " + std::to_string(count) + " bytes at offset "
                + std::to_string(at) + " of " + std::to_string(FBytes.size()));
    }

    [[noreturn]] void Fail(const std::string& why) const { throw EFontError("Font file " + FName + " " + why); }

    // The size of the whole file, which can exceed the bytes held; table extents are measured
    // against this, reads against FBytes.
    size_t Size() const { return FFileSize; }

private:
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // spoil the shifts and ORs above.
    unsigned Byte(size_t at) const { return static_cast<unsigned char>(FBytes[at]); }

    // A view only: the caller's bytes must outlive this object.
    std::string_view FBytes;
    std::string FName;
    size_t FFileSize;
};

bool IsCollection(const TFontBytes& in) { return in.Size() >= 4 && in.U32(0, "the file's tag") == CollectionTag; }

// Where the face's offset table starts: 0 for a single font, else the entry in the collection's
// list. Face 2 is read at 12 + 4 * 2 = 20. The result is not checked here; the caller's next read
// does that.
size_t FaceOffset(const TFontBytes& in, int faceIndex)
{
    if (!IsCollection(in)) {
        if (faceIndex != 0)
            in.Fail("holds one face, not face " + std::to_string(faceIndex));
        return 0;
    }
    uint32_t count = in.U32(8, "the collection's face count");
    if (faceIndex < 0 || static_cast<uint32_t>(faceIndex) >= count)
        in.Fail("has " + std::to_string(count) + " faces, not face " + std::to_string(faceIndex));
    return in.U32(CollectionHeaderSize + 4 * static_cast<size_t>(faceIndex), "the collection's face offsets");
}

// Writes in place without a bounds check: out must already reach past the last byte written. The
// same holds for WriteU32.
void WriteU16(std::string& out, size_t at, uint16_t v)
{
    out[at] = static_cast<char>(v >> 8);
    out[at + 1] = static_cast<char>(v);
}

void WriteU32(std::string& out, size_t at, uint32_t v)
{
    out[at] = static_cast<char>(v >> 24);
    out[at + 1] = static_cast<char>(v >> 16);
    out[at + 2] = static_cast<char>(v >> 8);
    out[at + 3] = static_cast<char>(v);
}

// Rounds up to a multiple of four: 54 gives 56, and 56 stays.
size_t Padded(size_t n) { return (n + 3) & ~size_t(3); }

// The pointer leads into face.Tables, so it holds only while that vector lives unchanged; null
// when the tag is absent.
const TSfntTable* FindTable(const TSfntFace& face, uint32_t tag)
{
    for (const TSfntTable& t : face.Tables)
        if (t.Tag == tag)
            return &t;
    return nullptr;
}

constexpr uint32_t RequiredTrueTypeTables[] = { SfntTag("head"), SfntTag("hhea"), SfntTag("hmtx"), SfntTag("maxp"),
    SfntTag("cmap"), SfntTag("loca"), SfntTag("glyf") };

// A face to embed must have TrueType outlines and the tables that give
// its metrics and characters.
void CheckTrueType(const TFontBytes& in, const TSfntFace& face)
{
    if (face.Version == PostScriptVersion)
        in.Fail("has PostScript outlines, not TrueType ones");
    if (face.Version != TrueTypeVersion && face.Version != AppleTrueTypeVersion)
        in.Fail("is no TrueType font");
    for (uint32_t tag : RequiredTrueTypeTables)
        if (!FindTable(face, tag))
            in.Fail("has no " + SfntTagName(tag) + " table");
    // The loop above has shown that head is present, so the pointer is not null. The length
    // matters because the adjustment is later written inside the copied table.
    uint32_t headLength = FindTable(face, SfntTag("head"))->Length;
    if (headLength < HeadTableSize)
        in.Fail("has a head table of " + std::to_string(headLength) + " bytes, fewer than "
            + std::to_string(HeadTableSize));
}

// Takes a copy, so the caller's list keeps the directory's order.
std::vector<TSfntTable> SortedByTag(std::vector<TSfntTable> tables)
{
    std::sort(tables.begin(), tables.end(), [](const TSfntTable& a, const TSfntTable& b) { return a.Tag < b.Tag; });
    return tables;
}

// The largest power of two not above n (n > 0), and its exponent.
void BinarySearchFields(uint16_t n, uint16_t& power, uint16_t& exponent)
{
    // For 10 tables the power goes 1, 2, 4, 8 and the exponent ends at 3.
    power = 1;
    exponent = 0;
    while (power * 2u <= n) {
        power = static_cast<uint16_t>(power * 2);
        ++exponent;
    }
}

}

std::string SfntTagName(uint32_t tag)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((tag >> shift) & 0xFF);
        name += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return name;
}

// The sum wraps modulo 2^32, as the format intends. The five bytes 00 00 00 01 80 give 1 +
// 0x80000000 = 0x80000001.
uint32_t SfntChecksum(std::string_view bytes)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        sum += (uint32_t(uint8_t(bytes[i])) << 24) | (uint32_t(uint8_t(bytes[i + 1])) << 16)
            | (uint32_t(uint8_t(bytes[i + 2])) << 8) | uint32_t(uint8_t(bytes[i + 3]));
    uint32_t last = 0;
    for (int shift = 24; i < bytes.size(); ++i, shift -= 8)
        last |= uint32_t(uint8_t(bytes[i])) << shift;
    return sum + last;
}

bool IsSfntFile(std::string_view file)
{
    // Too few bytes is an answer of false here, not an error: without this test U32 would throw.
    if (file.size() < 4)
        return false;
    uint32_t version = TFontBytes(file, "").U32(0, "the file's tag");
    return version == TrueTypeVersion || version == AppleTrueTypeVersion || version == PostScriptVersion
        || version == CollectionTag;
}

int SfntFaceCount(std::string_view file, const std::string& fileName)
{
    TFontBytes in(file, fileName);
    if (!IsCollection(in)) {
        // Called for its checks alone: a file with a broken directory throws instead of counting
        // as one face.
        ReadSfntFace(file, 0, fileName);
        return 1;
    }
    uint32_t count = in.U32(8, "the collection's face count");
    if (count == 0)
        in.Fail("is a collection of no faces");
    // The offsets must all be there: a count no file can hold is forged.
    in.Need(CollectionHeaderSize, 4 * static_cast<size_t>(count), "the collection's face offsets");
    return static_cast<int>(count);
}

TSfntFace ReadSfntFace(std::string_view file, int faceIndex, const std::string& fileName)
{
    return ReadSfntFace(file, file.size(), faceIndex, fileName);
}

TSfntFace ReadSfntFace(std::string_view start, size_t fileSize, int faceIndex, const std::string& fileName)
{
    TFontBytes in(start, fileName, fileSize);
    size_t base = FaceOffset(in, faceIndex);
    TSfntFace face;
    face.Version = in.U32(base, "the offset table");
    uint16_t count = in.U16(base + 4, "the offset table");
    if (count == 0)
        in.Fail("has a face of no tables");
    size_t records = base + OffsetTableSize;
    in.Need(records, TableRecordSize * count, "the table directory");
    face.Tables.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        size_t at = records + TableRecordSize * k;
        TSfntTable t { in.U32(at, "a table record"), in.U32(at + 4, "a table record"), in.U32(at + 8, "a table record"),
            in.U32(at + 12, "a table record") };
        // The offset is tested first, since the subtraction would wrap if it lay past the end. An
        // empty table exactly at the end passes.
        if (t.Offset > in.Size() || t.Length > in.Size() - t.Offset)
            in.Fail("has a table " + SfntTagName(t.Tag) + " of " + std::to_string(t.Length) + " bytes at offset "
                + std::to_string(t.Offset) + " past its end (" + std::to_string(in.Size()) + " bytes)");
        face.Tables.push_back(t);
    }
    // Sorting brings equal tags side by side, so comparing neighbours finds every repeat. The face
    // itself is returned in directory order.
    std::vector<TSfntTable> sorted = SortedByTag(face.Tables);
    for (size_t k = 1; k < sorted.size(); ++k)
        if (sorted[k].Tag == sorted[k - 1].Tag)
            in.Fail("lists the table " + SfntTagName(sorted[k].Tag) + " twice");
    return face;
}

std::string TrueTypeFaceBytes(std::string_view file, int faceIndex, const std::string& fileName)
{
    TFontBytes in(file, fileName);
    TSfntFace face = ReadSfntFace(file, faceIndex, fileName);
    CheckTrueType(in, face);
    if (!IsCollection(in))
        return std::string(file);

    std::vector<TSfntTable> tables = SortedByTag(face.Tables);
    // One face's tables never overlap, so together they are no larger than
    // the file: a directory repeating a large table under many tags is
    // forged, and must not make the copy grow without bound.
    size_t total = 0;
    for (size_t k = 0; k < tables.size(); ++k) {
        total += tables[k].Length;
        if (total > in.Size())
            in.Fail("has tables that overlap");
    }

    // The cast loses nothing: the count was read from a 16-bit field.
    auto count = static_cast<uint16_t>(tables.size());
    size_t directory = OffsetTableSize + TableRecordSize * count;
    std::string out(directory, '\0');
    uint16_t power = 0;
    uint16_t exponent = 0;
    BinarySearchFields(count, power, exponent);
    WriteU32(out, 0, face.Version);
    WriteU16(out, 4, count);
    // With 10 tables these three fields become 8 * 16 = 128, 3 and 160 - 128 = 32.
    WriteU16(out, 6, static_cast<uint16_t>(power * TableRecordSize));
    WriteU16(out, 8, exponent);
    WriteU16(out, 10, static_cast<uint16_t>(count * TableRecordSize - power * TableRecordSize));

    size_t headAt = 0;
    for (size_t k = 0; k < tables.size(); ++k) {
        const TSfntTable& t = tables[k];
        size_t at = out.size();
        out.append(file.substr(t.Offset, t.Length));
        if (t.Tag == SfntTag("head")) {
            headAt = at;
            // The table's checksum is defined with this field as zero, so it must be cleared
            // before the sum below is taken.
            WriteU32(out, headAt + HeadAdjustmentOffset, 0);
        }
        out.resize(Padded(out.size()), '\0');
        size_t record = OffsetTableSize + TableRecordSize * k;
        WriteU32(out, record, t.Tag);
        // Computed afresh from the copied bytes; the checksum in the collection's record is not
        // used. The view is made anew each time because growing out can move its buffer.
        WriteU32(out, record + 4, SfntChecksum(std::string_view(out).substr(at, t.Length)));
        WriteU32(out, record + 8, static_cast<uint32_t>(at));
        WriteU32(out, record + 12, t.Length);
    }
    // Must come after every other write, since the sum covers the directory and all tables. The
    // field is still zero and lies on a four-byte boundary, so the value adds to the sum as one
    // whole number and brings it to WholeFontChecksum. CheckTrueType made sure of a head table, so
    // headAt has been set.
    WriteU32(out, headAt + HeadAdjustmentOffset, WholeFontChecksum - SfntChecksum(out));
    return out;
}
