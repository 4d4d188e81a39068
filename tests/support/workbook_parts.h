/*
 * Walks a zip archive's central directory from the record at its end and returns the unpacked
 * workbook entries, so tests can compare their contents. The two little-endian readers decode the
 * header fields, and zlib inflates the packed data. A missing directory or a failed inflate
 * becomes a gtest failure, so calls belong inside a running test.
 */
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

// A workbook's parts read back from the .xlsx archive's bytes, as a
// spreadsheet program finds them.

inline uint32_t WorkbookLe32(const std::string& bytes, size_t at)
{
    // The unsigned casts keep bytes from 0x80 up from spreading their sign into the higher bits.
    // The caller must make sure that at + 3 is inside bytes.
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]))
        | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

inline uint16_t WorkbookLe16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at])
        | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The entries of a zip archive below "xl/" (the workbook itself: the
// archive's own dates and the document properties carry the moment it was
// written), each unpacked, by name.
inline std::map<std::string, std::string> WorkbookParts(const std::string& zip)
{
    std::map<std::string, std::string> parts;
    const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > zip.size()) {
        ADD_FAILURE() << "no end of the archive's directory";
        return parts;
    }
    const uint16_t entries = WorkbookLe16(zip, end + 10);
    size_t at = WorkbookLe32(zip, end + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const uint16_t method = WorkbookLe16(zip, at + 10);
        const uint32_t packed = WorkbookLe32(zip, at + 20);
        const uint32_t size = WorkbookLe32(zip, at + 24);
        const uint16_t nameLength = WorkbookLe16(zip, at + 28);
        const uint16_t extraLength = WorkbookLe16(zip, at + 30);
        const uint16_t commentLength = WorkbookLe16(zip, at + 32);
        const uint32_t local = WorkbookLe32(zip, at + 42);
        const std::string name = zip.substr(at + 46, nameLength);
        // Moves on before the name filter, so that a skipped entry does not stop the walk.
        at += 46 + nameLength + extraLength + commentLength;
        if (name.rfind("xl/", 0) != 0)
            continue;
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the data start is computed from it.
        const size_t data = local + 30 + WorkbookLe16(zip, local + 26) + WorkbookLe16(zip, local + 28);
        const std::string stored = zip.substr(data, packed);
        if (method == 0) {
            parts[name] = stored;
            continue;
        }
        std::string unpacked(size, '\0');
        z_stream z {};
        // Negative window bits select raw deflate, as zip entries carry no zlib header.
        EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
        z.avail_in = static_cast<uInt>(stored.size());
        z.next_out = reinterpret_cast<Bytef*>(unpacked.data());
        z.avail_out = static_cast<uInt>(unpacked.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << name;
        inflateEnd(&z);
        parts[name] = unpacked;
    }
    return parts;
}
