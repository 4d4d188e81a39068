#pragma once

#include "platform/core/exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A font file that cannot be used: unreadable, cut short, forged, or of a
// kind the caller cannot take. The message names the file and says why.
class EFontError : public Exception {
public:
    using Exception::Exception;
};

// The table directory of TrueType files and collections, read from bytes
// that may be anything: every count, offset and length is checked against
// the bytes there are before it is used.
//
// A font file (sfnt):
//   offset table, 12 bytes: version u32 (0x00010000 or "true" for TrueType
//     outlines, "OTTO" for PostScript ones), table count u16, then three u16
//     that speed up a binary search and are derived from the count
//   table records, 16 bytes each: tag u32, checksum u32, offset u32 (from
//     the start of the file), length u32
// A collection:
//   "ttcf" u32, version u32, face count u32, then one u32 per face: the
//     offset of that face's offset table; all tables' offsets count from the
//     start of the collection, and faces may share tables.
// All numbers are big-endian.

struct TSfntTable {
    uint32_t Tag { 0 };
    uint32_t Checksum { 0 };
    uint32_t Offset { 0 };
    uint32_t Length { 0 };
};

struct TSfntFace {
    uint32_t Version { 0 };
    std::vector<TSfntTable> Tables; // as the directory lists them
};

// Whether the bytes start as a font file or collection of this kind does
// (nothing more is checked).
bool IsSfntFile(std::string_view file);

// The number of faces: 1 for a single font, the count of a collection.
// fileName only names the file in errors.
int SfntFaceCount(std::string_view file, const std::string& fileName);

// The table directory of one face; every table lies inside the file.
TSfntFace ReadSfntFace(std::string_view file, int faceIndex, const std::string& fileName);
// The same from the start of a file of fileSize bytes, for a reader that
// does not hold the whole file: EFontError also when the start is too short
// to hold the directory, which the whole file then tells apart.
TSfntFace ReadSfntFace(std::string_view start, size_t fileSize, int faceIndex, const std::string& fileName);

// A face as a file of its own holding TrueType outlines, as a document
// embeds it. A single TrueType font is that already and comes back as it
// is. A face of a collection gets a table directory of its own (sorted by
// tag), its tables laid one after the other on four-byte boundaries, each
// table's checksum, and the head table's whole-file checksum adjustment.
// Refuses PostScript-outlined faces and faces lacking the tables TrueType
// outlines need.
std::string TrueTypeFaceBytes(std::string_view file, int faceIndex, const std::string& fileName);

// The sfnt checksum: the sum of the bytes read as big-endian u32, the last
// one padded with zero bytes.
uint32_t SfntChecksum(std::string_view bytes);

// A four-letter tag as a number and back ("head").
constexpr uint32_t SfntTag(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16)
        | (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}
std::string SfntTagName(uint32_t tag);
