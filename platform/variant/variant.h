#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/utf16.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A variant: one value whose type is chosen at run time, as the report and
// script engines pass values around. The type codes are the classic ones,
// which scripts see as numbers (VarType) and stored files may carry.
using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
// A wide string: UTF-16 text (std::u16string).
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
// Only as the element type of an array whose elements are variants.
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
// Set in the type of an array, beside its element type.
constexpr TVarType varArray = 0x2000;

// Currency values are integers counting ten-thousandths.
constexpr int64_t CurrencyScale = 10000;

// Every failure of a variant operation.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// "Could not convert variant of type (String) into type (Double)".
class EVariantTypeCastError : public EVariantError {
public:
    EVariantTypeCastError(TVarType from, TVarType to);
};

// The value exists in the target type's kind but not in its range.
class EVariantOverflowError : public EVariantError {
public:
    EVariantOverflowError(TVarType from, TVarType to);
    // An arithmetic result beyond Int64 (or Currency), with the operation.
    explicit EVariantOverflowError(const std::string& message);
};

// An operation the operands' types do not have (comparing arrays, ...).
class EVariantInvalidOpError : public EVariantError {
public:
    EVariantInvalidOpError();
    using EVariantError::EVariantError;
};

// An integer division or remainder by zero, or a real division by zero.
class EVariantDivByZeroError : public EVariantError {
public:
    EVariantDivByZeroError();
};

// A type code that is not one of the codes above where one is required.
class EVariantBadVarTypeError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// An array index, dimension or bound outside what the array has.
class EVariantBadIndexError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

class TVarArrayData;
struct TVarNumber;

// An array's storage, shared by the copies of a variant until one of them is
// written: scripts pass arrays by value, and most copies are only read.
// Writing through Get() first gives this copy storage of its own, so a copy
// never sees another's writes.
class TVarArrayRef final {
public:
    explicit TVarArrayRef(TVarArrayData data);
    TVarArrayRef(const TVarArrayRef& other);
    TVarArrayRef(TVarArrayRef&& other) noexcept;
    TVarArrayRef& operator=(const TVarArrayRef& other);
    TVarArrayRef& operator=(TVarArrayRef&& other) noexcept;
    ~TVarArrayRef();

    // Storage this copy alone holds, copied first when it is shared.
    TVarArrayData& Get();
    const TVarArrayData& Get() const { return *FData; }
    // The copies that share this storage (1 when it is this one's alone).
    long GetShareCount() const { return FData.use_count(); }

private:
    // Shared between copies (copy on write, above); the count is atomic, so
    // copies may be read on several threads.
    std::shared_ptr<TVarArrayData> FData;
};

// The storage of a String variant's text beyond a few bytes, shared by the
// copies of the variant: scripts pass texts around by value far more often
// than they change them, and a copy that cost the whole text made every
// call with a long text as its argument cost the text's length. The text
// is never changed while it is shared; a variant that writes gets a block
// of its own first. What has been worked out about the text's characters
// (TUtf8Facts, and where the last character looked up begins) is kept with
// it, so that reading a character count or walking the characters one after
// another costs nothing per step. The two caches are atomics because
// copies of one variant may be read on several threads; what they hold is
// a function of the text alone.
struct TVarTextBlock {
    std::atomic<long> Refs { 1 };
    // TUtf8Facts packed; 0 until worked out.
    std::atomic<uint64_t> Facts { 0 };
    // The last character looked up: its index in the high half, its byte
    // offset in the low one; all ones when none is kept.
    std::atomic<uint64_t> Cursor { ~uint64_t { 0 } };
    std::string Text;
};

class TVarTextRef final {
public:
    explicit TVarTextRef(std::string text);
    TVarTextRef(const TVarTextRef& other) noexcept
        : FBlock(other.FBlock)
    {
        if (FBlock)
            FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    TVarTextRef(TVarTextRef&& other) noexcept
        : FBlock(other.FBlock)
    {
        other.FBlock = nullptr;
    }
    TVarTextRef& operator=(const TVarTextRef& other) noexcept;
    TVarTextRef& operator=(TVarTextRef&& other) noexcept;
    ~TVarTextRef()
    {
        if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(FBlock);
    }

    // The text; "" for a reference that was moved from.
    const std::string& Text() const { return FBlock ? FBlock->Text : Empty(); }
    // Null only for a reference that was moved from.
    TVarTextBlock* Block() const { return FBlock; }
    bool Shared() const { return FBlock && FBlock->Refs.load(std::memory_order_acquire) > 1; }

private:
    static void Free(TVarTextBlock* block);
    static const std::string& Empty();

    TVarTextBlock* FBlock;
};

// What a variant holds: a number in 64 bits (Integers, Booleans and
// Currency as themselves, Single, Double and Date as the bits of a double),
// a short text in place, or one of the kinds of storage that own memory.
// Numbers, which interpreters copy and drop all the time, take an inline
// path; a short text is copied as plain bytes and, like a number, dropped
// without a call; the other kinds take the calls that manage what they own.
class TVarStorage final {
public:
    enum class TKind : uint8_t { Bits, ShortText, WideText, Array, LongText };
    // A text of up to kCapacity bytes, kept in place.
    struct TShortText {
        static constexpr size_t kCapacity = 31;
        char Bytes[kCapacity];
        uint8_t Size;
        std::string_view View() const { return { Bytes, Size }; }
    };

    TVarStorage() noexcept
        : FBits(0)
    {
    }
    explicit TVarStorage(int64_t bits) noexcept
        : FBits(bits)
    {
    }
    explicit TVarStorage(double value) noexcept
        : FBits(std::bit_cast<int64_t>(value))
    {
    }
    // text.size() <= TShortText::kCapacity.
    explicit TVarStorage(std::string_view text) noexcept;
    explicit TVarStorage(std::u16string text);
    explicit TVarStorage(TVarArrayRef array);
    explicit TVarStorage(TVarTextRef text);
    // Numbers take a path of their own, inline; everything else, short
    // texts included, the calls below.
    TVarStorage(const TVarStorage& other)
    {
        if (other.FKind == TKind::Bits) [[likely]]
            FBits = other.FBits;
        else
            CopyFrom(other);
    }
    TVarStorage(TVarStorage&& other) noexcept
    {
        if (other.FKind == TKind::Bits) [[likely]]
            FBits = other.FBits;
        else
            MoveFrom(std::move(other));
    }
    TVarStorage& operator=(const TVarStorage& other)
    {
        if (FKind == TKind::Bits && other.FKind == TKind::Bits) [[likely]]
            FBits = other.FBits;
        else if (this != &other)
            Assign(other);
        return *this;
    }
    TVarStorage& operator=(TVarStorage&& other) noexcept
    {
        if (FKind == TKind::Bits && other.FKind == TKind::Bits) [[likely]]
            FBits = other.FBits;
        else if (this != &other)
            Assign(std::move(other));
        return *this;
    }
    ~TVarStorage()
    {
        if (FKind > TKind::ShortText) [[unlikely]]
            Destroy();
    }

    TKind Kind() const { return FKind; }
    // The number; 0 for storage of another kind.
    int64_t Bits() const { return FKind == TKind::Bits ? FBits : 0; }
    double Double() const { return std::bit_cast<double>(Bits()); }
    TShortText* ShortText() { return FKind == TKind::ShortText ? &FShortText : nullptr; }
    const TShortText* ShortText() const { return FKind == TKind::ShortText ? &FShortText : nullptr; }
    const std::u16string* WideText() const { return FKind == TKind::WideText ? &FWideText : nullptr; }
    TVarArrayRef* Array() { return FKind == TKind::Array ? &FArray : nullptr; }
    const TVarArrayRef* Array() const { return FKind == TKind::Array ? &FArray : nullptr; }
    TVarTextRef* LongText() { return FKind == TKind::LongText ? &FLongText : nullptr; }
    const TVarTextRef* LongText() const { return FKind == TKind::LongText ? &FLongText : nullptr; }

private:
    void CopyFrom(const TVarStorage& other);
    void MoveFrom(TVarStorage&& other) noexcept;
    void Assign(const TVarStorage& other);
    void Assign(TVarStorage&& other) noexcept;
    // Ends what the storage owns; it holds the number 0 afterwards.
    void Destroy() noexcept;

    TKind FKind { TKind::Bits };
    union {
        int64_t FBits;
        TShortText FShortText;
        std::u16string FWideText;
        TVarArrayRef FArray;
        TVarTextRef FLongText;
    };
};

// A value type: copies are independent (arrays share their storage until
// one of the copies writes, which is invisible to the others). The default is
// Empty. Each C++ type gives its own variant type; Currency and Date share
// their C++ types with Int64 and Double, so they are made by VarFromCurrency
// and VarFromDateTime. The constructors are implicit on purpose: a variant
// stands for any of these values wherever one is passed.
class TVariant final {
public:
    TVariant() = default;
    TVariant(const TVariant& other) = default;
    TVariant(TVariant&& other) noexcept = default;
    TVariant& operator=(const TVariant& other) = default;
    TVariant& operator=(TVariant&& other) noexcept = default;
    ~TVariant() = default;

    TVariant(bool value)
        : FType(varBoolean)
        , FValue(int64_t { value ? 1 : 0 })
    {
    }
    TVariant(int8_t value);
    TVariant(uint8_t value);
    TVariant(int16_t value);
    TVariant(uint16_t value);
    TVariant(int32_t value)
        : FType(varInteger)
        , FValue(int64_t { value })
    {
    }
    TVariant(uint32_t value);
    TVariant(int64_t value);
    TVariant(float value);
    TVariant(double value)
        : FType(varDouble)
        , FValue(value)
    {
    }
    TVariant(const char* value);
    TVariant(std::string value);
    TVariant(const char16_t* value);
    TVariant(std::u16string value);
    // Any other pointer would silently become a Boolean.
    TVariant(const void*) = delete;

    TVarType GetVarType() const { return FType; }

    // Checked conversions. Empty gives 0, "" or False; Null and every value
    // the target cannot take raise EVariantTypeCastError, and numbers beyond
    // the target's range EVariantOverflowError. Floats become integers by
    // rounding to nearest, ties to even; True counts as -1, False as 0; texts
    // are read with the settings' decimal separator and short date format,
    // "True" and "False" (any letter case) as Booleans.
    int32_t AsInteger() const;
    // The number of a varInteger variant as it is stored, for the
    // operators' fast path; only meaningful for that type.
    int32_t GetIntegerBits() const { return static_cast<int32_t>(FValue.Bits()); }
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // The ten-thousandths of a Currency conversion.
    int64_t AsCurrency() const;
    std::string AsString() const;
    // The text of a String variant where it stands, read without a copy;
    // empty for a value of any other type (GetVarType tells them apart).
    // Valid until the variant is changed. VarAppendText and VarReplaceText
    // change the text in place.
    std::string_view GetStringView() const
    {
        if (FType != varString)
            return {};
        if (const TVarStorage::TShortText* shortText = FValue.ShortText())
            return shortText->View();
        return FValue.LongText()->Text();
    }
    // The text of AsString as UTF-16; the wide string itself for varOleStr.
    std::u16string AsWideString() const;

    // Null when not an array. The writable storage is this variant's own
    // (copied first when shared) and stays valid until the variant is
    // assigned or copied.
    const TVarArrayData* GetArrayData() const;
    TVarArrayData* GetArrayData();
    // The array variant over data, whose type code it takes.
    static TVariant FromArrayData(TVarArrayData data);

private:
    friend TVariant Null();
    friend TVariant VarFromDateTime(TDateTime value);
    friend TVariant VarFromCurrency(int64_t tenThousandths);
    friend bool VarNumberOf(const TVariant& value, TVarNumber& number);
    friend TVariant VarConcat(const TVariant& a, const TVariant& b);
    friend TUtf8Facts VarTextFacts(const TVariant& value);
    friend size_t VarTextOffset(const TVariant& value, size_t character);
    friend void VarAppendText(TVariant& target, std::string_view tail);
    friend void VarReplaceText(TVariant& target, size_t offset, size_t length, std::string_view with);
    friend bool VarTextIdentical(const TVariant& a, const TVariant& b);

    // A String's text is kept in place up to kShortText bytes (a copy
    // costs no more than sharing would) and in a shared TVarTextRef beyond.
    static constexpr size_t kShortText = TVarStorage::TShortText::kCapacity;

    // The block of a long text, made this variant's own first when shared.
    TVarTextBlock& OwnTextBlock(size_t room);

    TVariant(TVarType type, TVarStorage value);

    TVarType FType { varEmpty };
    TVarStorage FValue;
};

inline TVariant Null()
{
    TVariant null;
    null.FType = varNull;
    return null;
}
TVariant Unassigned();
// The two values' texts joined (AsString, or AsWideString when either is a
// wide string); the result is the only allocation.
TVariant VarConcat(const TVariant& a, const TVariant& b);
TVariant VarFromDateTime(TDateTime value);
TVariant VarFromCurrency(int64_t tenThousandths);

// The characters of a String variant's text (ExamineUtf8), worked out once
// for a long text and kept with it (VarAppendText keeps them up to date);
// a value of any other type gives the facts of an empty text.
TUtf8Facts VarTextFacts(const TVariant& value);
// Where character number character (0-based, characters counted as
// TUtf8Facts counts them) of a String variant's text begins, in bytes; the
// text's size for a character past its last. A walk from one character to
// the next costs one step each: the last position found is kept with a
// long text. 0 for a value of any other type.
size_t VarTextOffset(const TVariant& value, size_t character);
// Appends tail to target's text (target must be a String variant) in its
// own storage, grown geometrically: a loop of appends takes linear time.
// tail may be part of target's own text.
void VarAppendText(TVariant& target, std::string_view tail);
// Replaces length bytes of target's text from offset (within it) by with.
void VarReplaceText(TVariant& target, size_t offset, size_t length, std::string_view with);
// Whether b's text is a's, certainly: both String variants sharing one text,
// or both short and equal. False says nothing.
bool VarTextIdentical(const TVariant& a, const TVariant& b);

inline TVarType VarType(const TVariant& value) { return value.GetVarType(); }
inline bool VarIsEmpty(const TVariant& value) { return value.GetVarType() == varEmpty; }
inline bool VarIsNull(const TVariant& value) { return value.GetVarType() == varNull; }
inline bool VarIsArray(const TVariant& value) { return (value.GetVarType() & varArray) != 0; }
// The integer kinds: Smallint, Integer, ShortInt, Byte, Word, LongWord, Int64.
bool VarTypeIsInteger(TVarType type);
// A type a variant can hold on its own (not Variant, not an array).
bool VarTypeIsScalar(TVarType type);

// The string types: String and OleStr.
inline bool VarTypeIsString(TVarType type) { return type == varString || type == varOleStr; }
inline bool VarIsStr(const TVariant& value) { return VarTypeIsString(value.GetVarType()); }

// The type's name in messages: "Integer", "String", "Array of Variant".
std::string VarTypeAsText(TVarType type);

// The value as text; Null and Empty give "". A wide string in UTF-8. Integers in decimal, Single
// with 7 and Double with 15 significant digits, Currency with up to four
// decimals, Date as the short date followed by the long time unless the
// time is midnight, Boolean as "True" or "False". An array raises
// EVariantTypeCastError.
std::string VarToStr(const TVariant& value);

// The value converted to type by the As... rules: to a scalar type (Empty
// gives its zero), to Empty or Null (always), to Variant or the value's own
// array type (a copy). Anything else raises EVariantTypeCastError, or
// EVariantBadVarTypeError for a code that is no type.
TVariant VarAsType(const TVariant& value, TVarType type);
