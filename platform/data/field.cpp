/*
 * Converts between the value a data set stores for a field and the types a program or control asks
 * for. The field reads through GetValue from the data set's ReadValue, and its writes end in
 * WriteValue, with null held as std::monostate. Setters choose their way by FDataType: integer
 * fields come together in WriteInteger, which checks ranges, while floating-point fields are
 * checked in SetAsFloat. Getters go mainly by the type actually stored. Failed conversions and
 * range checks throw before anything is written.
 */
#include "platform/data/field.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/data/data_set.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Keeps at most size characters of UTF-8 text, cutting between characters.
std::string Truncate(const std::string& text, int size)
{
    // A size of zero or less means no limit.
    if (size <= 0)
        return text;
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes, 10xxxxxx in binary, belong to the character before them. With size
        // 2, "añb" (bytes 61 C3 B1 62) counts a and ñ, skips B1 and is cut at index 3, leaving
        // "añ" whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == size)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

// Fifteen significant digits with the settings' separator, as
// SetAsString reads them back; never through the C library, whose decimal
// point follows the system's locale.
std::string FloatText(double value) { return FloatToStr(value); }

// Characters a grid gives a field of each type unless told otherwise.
int DefaultDisplayWidth(TFieldType type, int size)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: return size > 0 ? size : 20;
    case TFieldType::ftInteger: return 11;
    case TFieldType::ftBoolean: return 5;
    case TFieldType::ftFloat: return 10;
    case TFieldType::ftDateTime: return 18;
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: return 10;
    case TFieldType::ftSmallint: return 6;
    case TFieldType::ftWord: return 5;
    case TFieldType::ftLargeint: return 15;
    case TFieldType::ftBCD: return 10;
    }
    return 10;
}

bool IsTextType(TFieldType type) { return type == TFieldType::ftString || type == TFieldType::ftWideString; }

bool IsByteType(TFieldType type)
{
    return type == TFieldType::ftMemo || type == TFieldType::ftBlob || type == TFieldType::ftGraphic;
}

}

// FSize is kept for the string types only and is 0 for the rest. Alignment comes from IsNumeric,
// which reads FDataType, so FDataType must stay declared before FAlignment: members are
// initialised in declaration order, whatever the order of this list.
TField::TField(TDataSet* ADataSet, int AFieldNo, std::string AFieldName, TFieldType ADataType, int ASize, TFieldKind AFieldKind)
    : FDataSet(ADataSet)
    , FFieldNo(AFieldNo)
    , FFieldName(std::move(AFieldName))
    , FDataType(ADataType)
    , FSize(ADataType == TFieldType::ftString || ADataType == TFieldType::ftWideString ? ASize : 0)
    , FFieldKind(AFieldKind)
    , FDisplayWidth(DefaultDisplayWidth(ADataType, ASize))
    , FPrecision(ADataType == TFieldType::ftBCD ? 4 : 15)
    , FAlignment(IsNumeric() ? taRightJustify : taLeftJustify)
{
}

bool TField::IsIntegerKind() const
{
    return FDataType == TFieldType::ftInteger || FDataType == TFieldType::ftSmallint || FDataType == TFieldType::ftWord
        || FDataType == TFieldType::ftLargeint;
}

bool TField::IsNumeric() const
{
    return IsIntegerKind() || FDataType == TFieldType::ftFloat || FDataType == TFieldType::ftBCD;
}

bool TField::IsBlob() const { return IsByteType(FDataType); }

// Writes the stored bytes unchanged. A null blob writes nothing and raises no error; a field of
// another type throws.
void TField::SaveToStream(TStream& stream) const
{
    if (!IsBlob())
        throw EDatabaseError("Field '" + FFieldName + "' is not a blob field");
    if (const auto* bytes = std::get_if<std::string>(&GetValue()))
        stream.WriteBuffer(bytes->data(), static_cast<int64_t>(bytes->size()));
}

void TField::SetPrecision(int value)
{
    // Values out of range are pulled to the nearest bound instead of refused: 0 becomes 1, 25
    // becomes 18.
    FPrecision = std::clamp(value, 1, 18);
}

void TField::SetDisplayFormat(const std::string& value)
{
    // Setting the same format again must not announce a layout change, so the data set is told of
    // real changes only. The other setters that call FieldLayoutChanged keep to this too.
    if (FDisplayFormat == value)
        return;
    FDisplayFormat = value;
    FDataSet->FieldLayoutChanged();
}

void TField::SetAlignment(TAlignment value)
{
    if (FAlignment == value)
        return;
    FAlignment = value;
    FDataSet->FieldLayoutChanged();
}

// Judges one typed character without its neighbours, so it only filters: in an integer field each
// character of "1-2" passes, and SetAsString then refuses the whole.
bool TField::IsValidChar(char32_t ch) const
{
    if (IsIntegerKind())
        return ch == U'+' || ch == U'-' || (ch >= U'0' && ch <= U'9');
    if (FDataType == TFieldType::ftFloat || FDataType == TFieldType::ftBCD) {
        if (ch == U'+' || ch == U'-' || (ch >= U'0' && ch <= U'9') || ch == U'E' || ch == U'e')
            return true;
        const std::string& separator = FormatSettings().DecimalSeparator;
        return separator.size() == 1 && static_cast<unsigned char>(separator[0]) == ch;
    }
    return true;
}

int TField::GetIndex() const
{
    return FDataSet->FieldOrderOf(this);
}

void TField::SetIndex(int value)
{
    FDataSet->MoveField(this, value);
}

void TField::SetDisplayLabel(const std::string& value)
{
    if (FDisplayLabel == value)
        return;
    FDisplayLabel = value;
    FDataSet->FieldLayoutChanged();
}

void TField::SetDisplayWidth(int value)
{
    value = std::max(value, 0);
    if (FDisplayWidth == value)
        return;
    FDisplayWidth = value;
    FDataSet->FieldLayoutChanged();
}

void TField::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    FDataSet->FieldLayoutChanged();
}

// A field of any kind but fkData cannot be modified, even in a writable data set.
bool TField::GetCanModify() const
{
    return !FReadOnly && FFieldKind == TFieldKind::fkData && FDataSet->GetCanModify();
}

const TFieldValue& TField::GetValue() const
{
    return FDataSet->ReadValue(*this);
}

bool TField::GetIsNull() const
{
    return std::holds_alternative<std::monostate>(GetValue());
}

void TField::Clear()
{
    FDataSet->WriteValue(*this, std::monostate {});
}

// Always throws, which is why getters that return a value can end with a call to it.
void TField::ConvertError(const char* target) const
{
    throw EDatabaseError("Field '" + FFieldName + "' cannot be converted to " + target);
}

void TField::RangeError(const std::string& value) const
{
    throw ERangeError(value + " не является допустимым значением поля '" + FFieldName + "'");
}

// Both limits at 0 mean no limit. With 1 and 10 set, 11 is refused; with 0 and 100 the check is
// on, since one limit differs from 0. The limits themselves are allowed.
void TField::CheckRange(double value) const
{
    if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue))
        throw ERangeError(FloatText(value) + " не является допустимым значением поля '" + FFieldName + "': допустимы значения от "
            + FloatText(FMinValue) + " до " + FloatText(FMaxValue));
}

// Checks the type's own bounds first, then the field's limits, and stores only if both pass. 70000
// fits the starting 32-bit bounds, but an ftWord field narrows them to 0..65535 and refuses it.
void TField::WriteInteger(int64_t value)
{
    int64_t low = INT32_MIN;
    int64_t high = INT32_MAX;
    switch (FDataType) {
    case TFieldType::ftSmallint: low = INT16_MIN; high = INT16_MAX; break;
    case TFieldType::ftWord: low = 0; high = UINT16_MAX; break;
    case TFieldType::ftLargeint: low = INT64_MIN; high = INT64_MAX; break;
    default: break;
    }
    if (value < low || value > high)
        RangeError(std::to_string(value));
    CheckRange(static_cast<double>(value));
    // ftLargeint is stored as int64_t and the smaller types all as int32_t, so values of
    // ftSmallint and ftWord fields are looked for under int32_t when read.
    if (FDataType == TFieldType::ftLargeint)
        FDataSet->WriteValue(*this, value);
    else
        FDataSet->WriteValue(*this, static_cast<int32_t>(value));
}

// Hands the value to the setter for this field's type, which does the checks. A mismatch, such as
// a double for a boolean field or a number for a string field, leaves the switch by break and
// reaches the throw at the end.
void TField::SetValue(const TFieldValue& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        Clear();
        return;
    }
    switch (FDataType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        if (const auto* s = std::get_if<std::string>(&value))
            return SetAsString(*s);
        break;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
        if (const auto* i = std::get_if<int32_t>(&value))
            return WriteInteger(*i);
        if (const auto* l = std::get_if<int64_t>(&value))
            return WriteInteger(*l);
        if (const auto* b = std::get_if<bool>(&value))
            return WriteInteger(*b ? 1 : 0);
        if (const auto* d = std::get_if<double>(&value))
            return SetAsFloat(*d);
        break;
    case TFieldType::ftBoolean:
        if (const auto* b = std::get_if<bool>(&value))
            return SetAsBoolean(*b);
        if (const auto* i = std::get_if<int32_t>(&value))
            return SetAsBoolean(*i != 0);
        if (const auto* l = std::get_if<int64_t>(&value))
            return SetAsBoolean(*l != 0);
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime:
    case TFieldType::ftBCD:
        if (const auto* d = std::get_if<double>(&value))
            return SetAsFloat(*d);
        if (const auto* i = std::get_if<int32_t>(&value))
            return SetAsFloat(*i);
        if (const auto* l = std::get_if<int64_t>(&value))
            return SetAsFloat(static_cast<double>(*l));
        break;
    }
    throw EDatabaseError("Field '" + FFieldName + "': the value is of another type");
}

// Chooses by the stored alternative; only a double needs FDataType, since date-times and plain
// numbers are both stored as double. Null gives "", the same as an empty string, so callers that
// must tell them apart need GetIsNull.
std::string TField::GetAsString() const
{
    const TFieldValue& v = GetValue();
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int32_t>(&v))
        return std::to_string(*i);
    if (const auto* l = std::get_if<int64_t>(&v))
        return std::to_string(*l);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? "True" : "False";
    if (const auto* d = std::get_if<double>(&v))
        return FDataType == TFieldType::ftDateTime ? DateTimeToStr(*d) : FloatText(*d);
    return "";
}

void TField::SetAsString(const std::string& value)
{
    switch (FDataType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        FDataSet->WriteValue(*this, Truncate(value, FSize));
        return;
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        FDataSet->WriteValue(*this, value);
        return;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: {
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise be taken for a new one.
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(value.c_str(), &end, 10);
        // end must stand at the terminator: for "12a" it stops at the a, and for "abc" it never
        // moves. Empty text needs its own check because there end points at a terminator too.
        if (value.empty() || *end != '\0')
            throw EDatabaseError("'" + value + "' не является целым числом (поле '" + FFieldName + "')");
        if (errno != 0)
            RangeError(value);
        // Holds the text to 32 bits before the type's own range is looked at: "70000" for an
        // ftSmallint field passes here and is refused in WriteInteger.
        if (FDataType != TFieldType::ftLargeint && (n < INT32_MIN || n > INT32_MAX))
            throw EDatabaseError("'" + value + "' не является целым числом (поле '" + FFieldName + "')");
        WriteInteger(n);
        return;
    }
    case TFieldType::ftBoolean:
        if (value == "True" || value == "true")
            return SetAsBoolean(true);
        if (value == "False" || value == "false")
            return SetAsBoolean(false);
        throw EDatabaseError("'" + value + "' не является логическим значением (поле '" + FFieldName + "')");
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: {
        // The settings' separator, as the field's own text writes it; a
        // point is taken too, as a number in its C form arrives from a file
        // or a program. Never the C library's reading, which follows the
        // system's locale.
        double d = 0;
        bool read = TryStrToFloat(value, d);
        if (!read && FormatSettings().DecimalSeparator != ".")
            read = TryStrToFloat(value, d, ".");
        if (!read || !std::isfinite(d))
            throw EDatabaseError("'" + value + "' не является числом (поле '" + FFieldName + "')");
        SetAsFloat(d);
        return;
    }
    case TFieldType::ftDateTime: {
        TDateTime d;
        if (!TryStrToDateTime(value, d))
            throw EDatabaseError("'" + value + "' не является датой и временем (поле '" + FFieldName + "')");
        SetAsDateTime(d);
        return;
    }
    }
}

// Null reads as 0, so GetIsNull is needed to tell it from a stored zero. Text is not parsed: a
// string field holding "12" throws.
int32_t TField::GetAsInteger() const
{
    const TFieldValue& v = GetValue();
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (const auto* l = std::get_if<int64_t>(&v)) {
        if (*l < INT32_MIN || *l > INT32_MAX)
            RangeError(std::to_string(*l));
        return static_cast<int32_t>(*l);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // Cut toward zero; a value the integer range does not hold is an
        // error, never a wrapped number.
        if (!std::isfinite(*d) || std::fabs(*d) >= 2147483648.0)
            RangeError(FloatText(*d));
        // The fraction is dropped without an error: 2147483647.9 is below the bound and becomes
        // 2147483647, the largest int32_t.
        return static_cast<int32_t>(*d);
    }
    ConvertError("an integer");
}

int64_t TField::GetAsLargeInt() const
{
    const TFieldValue& v = GetValue();
    if (const auto* l = std::get_if<int64_t>(&v))
        return *l;
    if (const auto* d = std::get_if<double>(&v)) {
        // The bound is 2 to the 63rd, which a double holds exactly; the largest int64_t would
        // round up to it, so equality must be refused as well.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9223372036854775808.0)
            RangeError(FloatText(*d));
        return static_cast<int64_t>(*d);
    }
    return GetAsInteger();
}

void TField::SetAsLargeInt(int64_t value)
{
    if (IsIntegerKind())
        return WriteInteger(value);
    if (FDataType == TFieldType::ftBoolean)
        return SetAsBoolean(value != 0);
    if (IsTextType(FDataType))
        return SetAsString(std::to_string(value));
    // Float, BCD and date-time fields take the number as a double, which holds every integer
    // exactly only up to 2 to the 53rd; byte types end in ConvertError there.
    SetAsFloat(static_cast<double>(value));
}

void TField::SetAsInteger(int32_t value)
{
    switch (FDataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: WriteInteger(value); return;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftDateTime: SetAsFloat(value); return;
    case TFieldType::ftString:
    case TFieldType::ftWideString: SetAsString(std::to_string(value)); return;
    case TFieldType::ftBoolean: FDataSet->WriteValue(*this, value != 0); return;
    default: ConvertError("this type");
    }
}

// Integers count as true unless 0, and null as false. Doubles and text, even "True", throw.
bool TField::GetAsBoolean() const
{
    const TFieldValue& v = GetValue();
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (std::holds_alternative<std::monostate>(v))
        return false;
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i != 0;
    if (const auto* l = std::get_if<int64_t>(&v))
        return *l != 0;
    ConvertError("a boolean");
}

// Text fields store the same spelling that GetAsString gives a boolean. Integer fields store 1 or
// 0, still subject to the limits in CheckRange.
void TField::SetAsBoolean(bool value)
{
    switch (FDataType) {
    case TFieldType::ftBoolean: FDataSet->WriteValue(*this, value); return;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: WriteInteger(value ? 1 : 0); return;
    case TFieldType::ftString:
    case TFieldType::ftWideString: SetAsString(value ? "True" : "False"); return;
    default: ConvertError("this type");
    }
}

double TField::GetAsFloat() const
{
    const TFieldValue& v = GetValue();
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* l = std::get_if<int64_t>(&v))
        return static_cast<double>(*l);
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    ConvertError("a number");
}

void TField::SetAsFloat(double value)
{
    switch (FDataType) {
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftDateTime:
        if (!std::isfinite(value))
            throw ERangeError("Field '" + FFieldName + "': the value is not a finite number");
        if (FDataType != TFieldType::ftDateTime)
            CheckRange(value);
        FDataSet->WriteValue(*this, value);
        return;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: {
        // Cut toward zero, as integer readings of numbers are; a value no
        // 64-bit integer holds is refused before it is converted.
        double whole = std::trunc(value);
        if (!std::isfinite(whole) || std::fabs(whole) >= 9223372036854775808.0)
            RangeError(FloatText(value));
        // The limits see the cut number: with limits 1 and 10, 10.7 is written as 10, while 11.2
        // becomes 11 and is refused.
        WriteInteger(static_cast<int64_t>(whole));
        return;
    }
    case TFieldType::ftBoolean:
        // NaN compares unequal to 0 and would otherwise be stored as true.
        if (!std::isfinite(value))
            RangeError(FloatText(value));
        FDataSet->WriteValue(*this, value != 0);
        return;
    case TFieldType::ftString:
    case TFieldType::ftWideString: SetAsString(FloatText(value)); return;
    default: ConvertError("this type");
    }
}

// Types other than text go through GetAsFloat, as a date-time is held as a double. In text fields
// an empty string or null gives 0 without an error.
TDateTime TField::GetAsDateTime() const
{
    if (IsTextType(FDataType)) {
        std::string text = GetAsString();
        TDateTime d = 0;
        if (!text.empty() && !TryStrToDateTime(text, d))
            throw EDatabaseError("'" + text + "' не является датой и временем (поле '" + FFieldName + "')");
        return d;
    }
    return GetAsFloat();
}

void TField::SetAsDateTime(TDateTime value)
{
    if (IsTextType(FDataType)) {
        SetAsString(DateTimeToStr(value));
        return;
    }
    SetAsFloat(value);
}

// An OnGetText handler has the first say, over null and byte types as well; true tells it that the
// text is for display, false in GetEditText that it is for editing. The placeholder for byte types
// appears even when the field is null.
std::string TField::GetDisplayText() const
{
    if (OnGetText) {
        std::string text = GetAsString();
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    if (IsByteType(FDataType))
        return "(" + std::string(FDataType == TFieldType::ftMemo ? "Memo" : FDataType == TFieldType::ftGraphic ? "Graphic" : "Blob") + ")";
    // Null skips the format, because GetAsFloat would turn it into 0 and show a number for an
    // empty field.
    if (IsNumeric() && !FDisplayFormat.empty() && !GetIsNull())
        return FormatFloat(FDisplayFormat, GetAsFloat());
    return GetAsString();
}

// Leaves the display format out, so that SetEditText gets plain number text to read back. A memo
// gives its text here, while the other byte types keep their placeholder.
std::string TField::GetEditText() const
{
    if (OnGetText) {
        std::string text = GetAsString();
        OnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    if (IsByteType(FDataType) && FDataType != TFieldType::ftMemo)
        return GetDisplayText();
    return GetAsString();
}

void TField::SetEditText(const std::string& value)
{
    if (OnSetText) {
        OnSetText(this, value);
        return;
    }
    // Empty input means null for numbers, booleans and date-times, and for blobs and graphics. In
    // string and memo fields it is stored as "", which GetIsNull does not count as null.
    if (value.empty() && !IsTextType(FDataType) && FDataType != TFieldType::ftMemo) {
        Clear();
        return;
    }
    SetAsString(value);
}
