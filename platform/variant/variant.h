#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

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
};

// An operation the operands' types do not have (comparing arrays, ...).
class EVariantInvalidOpError : public EVariantError {
public:
    EVariantInvalidOpError();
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

struct TVarArrayData;
struct TVarNumber;

// Owns an array's storage and copies it deeply, so that copies of a variant
// never share elements.
class TVarArrayRef final {
public:
    explicit TVarArrayRef(TVarArrayData data);
    TVarArrayRef(const TVarArrayRef& other);
    TVarArrayRef(TVarArrayRef&& other) noexcept;
    TVarArrayRef& operator=(const TVarArrayRef& other);
    TVarArrayRef& operator=(TVarArrayRef&& other) noexcept;
    ~TVarArrayRef();

    TVarArrayData& Get() { return *FData; }
    const TVarArrayData& Get() const { return *FData; }

private:
    std::unique_ptr<TVarArrayData> FData;
};

// A value type: copies are independent (arrays included). The default is
// Empty. Each C++ type gives its own variant type; Currency and Date share
// their C++ types with Int64 and Double, so they are made by VarFromCurrency
// and VarFromDateTime. The constructors are implicit on purpose: a variant
// stands for any of these values wherever one is passed.
class TVariant final {
public:
    TVariant() = default;
    TVariant(bool value);
    TVariant(int8_t value);
    TVariant(uint8_t value);
    TVariant(int16_t value);
    TVariant(uint16_t value);
    TVariant(int32_t value);
    TVariant(uint32_t value);
    TVariant(int64_t value);
    TVariant(float value);
    TVariant(double value);
    TVariant(const char* value);
    TVariant(std::string value);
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
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // The ten-thousandths of a Currency conversion.
    int64_t AsCurrency() const;
    std::string AsString() const;

    // Null when not an array.
    const TVarArrayData* GetArrayData() const;
    TVarArrayData* GetArrayData();
    // The array variant over data, whose type code it takes.
    static TVariant FromArrayData(TVarArrayData data);

private:
    friend TVariant Null();
    friend TVariant VarFromDateTime(TDateTime value);
    friend TVariant VarFromCurrency(int64_t tenThousandths);
    friend bool VarNumberOf(const TVariant& value, TVarNumber& number);

    // Integers, Booleans (0 or 1) and Currency live in int64_t; Single,
    // Double and Date in double.
    using TStorage = std::variant<int64_t, double, std::string, TVarArrayRef>;

    TVariant(TVarType type, TStorage value);

    TVarType FType { varEmpty };
    TStorage FValue { int64_t { 0 } };
};

TVariant Null();
TVariant Unassigned();
TVariant VarFromDateTime(TDateTime value);
TVariant VarFromCurrency(int64_t tenThousandths);

inline TVarType VarType(const TVariant& value) { return value.GetVarType(); }
inline bool VarIsEmpty(const TVariant& value) { return value.GetVarType() == varEmpty; }
inline bool VarIsNull(const TVariant& value) { return value.GetVarType() == varNull; }
inline bool VarIsArray(const TVariant& value) { return (value.GetVarType() & varArray) != 0; }
// The integer kinds: Smallint, Integer, ShortInt, Byte, Word, LongWord, Int64.
bool VarTypeIsInteger(TVarType type);
// A type a variant can hold on its own (not Variant, not an array).
bool VarTypeIsScalar(TVarType type);

// The type's name in messages: "Integer", "String", "Array of Variant".
std::string VarTypeAsText(TVarType type);

// The value as text; Null and Empty give "". Integers in decimal, Single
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
