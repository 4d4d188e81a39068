#pragma once

#include "config/vsk_stream.h"
#include "protocol/vesk_frame.h"

#include <cstdint>
#include <memory>

// The type id of each configuration object: byte 0 of its file block, and
// the order of the blocks in the file.
enum TBlockType : uint8_t {
    btCards = 255,
    btReaders = 254,
    btTimeZones = 253,
    btHolidays = 252,
    btLinks = 251,
    btController = 250,
    btReaderModes = 249,
    btOperators = 248,
};

// Every block of the file opens with this header (10 bytes, little-endian):
//
//   offset  size  field
//   0       1     type id
//   1       1     block version
//   2       4     payload size in bytes
//   6       4     item count
constexpr size_t VskBlockHeaderSize = 10;

struct TVskBlockHeader {
    uint8_t TypeId { 0 };
    uint8_t Version { 0 };
    uint32_t Size { 0 };
    uint32_t Count { 0 };
    size_t Offset { 0 }; // where the header starts
};

// Writes a header whose size is patched once the payload is written; returns
// the offset of the size field.
size_t WriteBlockHeader(TVskWriter& writer, uint8_t typeId, uint8_t version, uint32_t count);
// Reads the header of the next block. When it belongs to another object the
// reader is moved back to it and false returned, so that the next object
// reads the same header. Otherwise the declared payload must lie within the
// file; the header's end is then where the payload starts.
bool ReadBlockHeader(TVskReader& reader, uint8_t typeId, TVskBlockHeader& header);
// Ends a block whose payload was read within LimitTo: puts back the limit it
// replaced and stands at the block's declared end. A reader of exact blocks
// refuses a block whose version has no layout here (versionKnown false) and
// one whose records, read in its version's layout, end before the block
// does: a changed version byte or a lowered count would otherwise load
// misread records, or none, and skip the rest without a word.
void EndBlock(TVskReader& reader, const TVskBlockHeader& header, size_t outer, bool versionKnown = true);

// An object that owns one block of the configuration file.
class TBase {
public:
    explicit TBase(uint8_t typeId)
        : FTypeId(typeId)
    {
    }
    virtual ~TBase() = default;

    // A null stream writes or reads nothing.
    virtual void Save(TVskWriter* stream) const = 0;
    // Throws EVskFormatError for a block that cannot be read; the object is
    // then in an unspecified state, so loaders read into copies.
    virtual void Load(TVskReader* stream) = 0;

    uint8_t GetTypeId() const { return FTypeId; }

    // Set by editors when they change the object; only the two single
    // objects use it.
    uint8_t FModified { 0 };

protected:
    TBase(const TBase&) = default;
    TBase& operator=(const TBase&) = default;

private:
    uint8_t FTypeId;
};

// The five operations every kind of collection item implements.
class TBaseItem {
public:
    TBaseItem() = default;
    TBaseItem(const TBaseItem&) = default;
    TBaseItem& operator=(const TBaseItem&) = default;
    virtual ~TBaseItem() = default;

    // A new request writing the item to, or reading it from, the controller
    // at address addr; the caller owns it.
    virtual std::unique_ptr<TVeskRequest> MakeSetRequest(uint8_t addr) const = 0;
    virtual std::unique_ptr<TVeskRequest> MakeGetRequest(uint8_t addr) const = 0;
    // The item's record in the newest layout; one record of the given block
    // version; the length of that record for the item as it now is.
    virtual void Write(TVskWriter& stream) const = 0;
    virtual void Read(uint8_t version, TVskReader& stream) = 0;
    virtual uint32_t Size(uint8_t version) const = 0;

    // Set by editors when they change the item; cleared only by recreating
    // it (a new configuration, or loading its collection from a file).
    uint8_t FModified { 0 };
};

class TCacheItem : public TBaseItem {
public:
    TCacheItem() = default;
    explicit TCacheItem(uint32_t id)
        : FId(id)
    {
    }

    // The controller's own index of the item, and its key in the collection.
    uint32_t FId { 0 };
};

// Bit helpers of the flag accessors.
inline bool GetBit(uint8_t value, int bit) { return (value >> bit) & 1; }
inline void SetBit(uint8_t& value, int bit, bool on)
{
    value = static_cast<uint8_t>(on ? value | (1u << bit) : value & ~(1u << bit));
}
