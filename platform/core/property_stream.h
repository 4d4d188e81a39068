#pragma once

#include "platform/core/extended.h"
#include "platform/core/file_errors.h"
#include "platform/core/object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TPersistent;
class TReader;
class TStream;
class TWriter;

// The binary property stream: the values an object defines for itself
// (DefineProperties), stored as a sequence of properties until the bytes end.
//
//   property  := name value
//   name      := len:u8 bytes[len]                      (no type byte)
//   value     := type:u8 payload
//
//   type  payload
//   ----  ---------------------------------------------------------------
//    0    vaNull        none; ends a list, a collection or its items
//    1    vaList        value* 0
//    2    vaInt8        i8
//    3    vaInt16       i16 little-endian
//    4    vaInt32       i32 little-endian
//    5    vaExtended    10 bytes: 64-bit mantissa (explicit leading bit),
//                       then sign bit and 15-bit exponent (bias 16383)
//    6    vaString      len:u8  bytes[len]
//    7    vaIdent       len:u8  bytes[len]
//    8    vaFalse       none
//    9    vaTrue        none
//   10    vaBinary      len:u32 bytes[len]
//   11    vaSet         (len:u8 bytes[len])* then len 0
//   12    vaLString     len:u32 bytes[len]
//   13    vaNil         none
//   14    vaCollection  ([order value] 1 property* 0)* 0
//   18    vaWString     count:u32 UTF-16LE code units[count]
//   19    vaInt64       i64 little-endian
//
// The 8-bit strings carry bytes: which encoding they hold is the defining
// object's business (the report writes UTF-8 lines, collections their
// attribute text).
enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaWString = 18,
    vaInt64 = 19,
};

// Whether a byte is one of the value types above.
bool IsKnownValueType(uint8_t code);
// "vaList", or "type 42" for a byte that is none.
std::string ValueTypeName(uint8_t code);

// How deep lists, collections and their items may nest. What objects define
// nests three levels at most (a collection, its item, a list in the item);
// the cap keeps a forged stream of nested list openers from exhausting the
// stack of a reader that walks it recursively.
constexpr int kMaxValueNesting = 64;

// The largest short string (a property name, an identifier, a set member):
// its length is one byte.
constexpr size_t kMaxShortString = 255;

// The size of an extended value in the stream.
constexpr size_t kExtendedSize = 10;

// The 10-byte form of an extended value and back. Every value of the
// platform's widest float converts exactly; one beyond the 10-byte range
// becomes an infinity.
std::array<uint8_t, kExtendedSize> ExtendedToBytes(Extended value);
Extended BytesToExtended(const std::array<uint8_t, kExtendedSize>& bytes);

// A property stream that is not what its reader expects: cut short, a length
// beyond the bytes left, a value of the wrong type, lists nested too deep.
// The message and Offset() name the stream position of the faulty item.
class EPropertyStreamError : public EReadError {
public:
    EPropertyStreamError(const std::string& what, int64_t offset);

    int64_t Offset() const { return FOffset; }

private:
    int64_t FOffset { 0 };
};

// A value a writer cannot put in the stream (a name longer than 255 bytes).
class EPropertyWriteError : public EWriteError {
public:
    using EWriteError::EWriteError;
};

using TReaderProc = std::function<void(TReader& reader)>;
using TWriterProc = std::function<void(TWriter& writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

// What an object's DefineProperties talks to: the same calls serve writing
// (the writer stores each property that has data) and reading (the reader
// calls the read procedure of the property whose name it met).
class TFiler : public TObject {
public:
    // A property of values of its own. readData gets the reader at the
    // value; writeData writes exactly one value.
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                                bool hasData)
        = 0;
    // A property of raw bytes: writeData fills a stream, readData gets a
    // stream of those bytes at position 0.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData)
        = 0;

    // The object the one being written was inherited from (a property equal
    // to the ancestor's need not be written); null when there is none and
    // always while reading.
    TPersistent* GetAncestor() const { return FAncestor; }
    void SetAncestor(TPersistent* ancestor) { FAncestor = ancestor; }

private:
    TPersistent* FAncestor { nullptr };
};
