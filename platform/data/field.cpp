#include "platform/data/field.h"

#include "platform/core/format_settings.h"
#include "platform/data/data_set.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps at most size characters of UTF-8 text, cutting between characters.
std::string Truncate(const std::string& text, int size)
{
    if (size <= 0)
        return text;
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == size)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

std::string FloatText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string out = text;
    size_t dot = out.find('.');
    if (dot != std::string::npos)
        out.replace(dot, 1, FormatSettings().DecimalSeparator);
    return out;
}

// Characters a grid gives a field of each type unless told otherwise.
int DefaultDisplayWidth(TFieldType type, int size)
{
    switch (type) {
    case TFieldType::ftString: return size > 0 ? size : 20;
    case TFieldType::ftInteger: return 11;
    case TFieldType::ftBoolean: return 5;
    case TFieldType::ftFloat: return 10;
    case TFieldType::ftDateTime: return 18;
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: return 10;
    }
    return 10;
}

bool IsByteType(TFieldType type)
{
    return type == TFieldType::ftMemo || type == TFieldType::ftBlob || type == TFieldType::ftGraphic;
}

}

TField::TField(TDataSet* ADataSet, int AFieldNo, std::string AFieldName, TFieldType ADataType, int ASize, TFieldKind AFieldKind)
    : FDataSet(ADataSet)
    , FFieldNo(AFieldNo)
    , FFieldName(std::move(AFieldName))
    , FDataType(ADataType)
    , FSize(ADataType == TFieldType::ftString ? ASize : 0)
    , FFieldKind(AFieldKind)
    , FDisplayWidth(DefaultDisplayWidth(ADataType, ASize))
{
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

void TField::ConvertError(const char* target) const
{
    throw EDatabaseError("Field '" + FFieldName + "' cannot be converted to " + target);
}

void TField::SetValue(const TFieldValue& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        Clear();
        return;
    }
    switch (FDataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        if (const auto* s = std::get_if<std::string>(&value))
            return SetAsString(*s);
        break;
    case TFieldType::ftInteger:
        if (const auto* i = std::get_if<int32_t>(&value))
            return SetAsInteger(*i);
        break;
    case TFieldType::ftBoolean:
        if (const auto* b = std::get_if<bool>(&value))
            return SetAsBoolean(*b);
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime:
        if (const auto* d = std::get_if<double>(&value))
            return SetAsFloat(*d);
        if (const auto* i = std::get_if<int32_t>(&value))
            return SetAsFloat(*i);
        break;
    }
    throw EDatabaseError("Field '" + FFieldName + "': the value is of another type");
}

std::string TField::GetAsString() const
{
    const TFieldValue& v = GetValue();
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int32_t>(&v))
        return std::to_string(*i);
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
        FDataSet->WriteValue(*this, Truncate(value, FSize));
        return;
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        FDataSet->WriteValue(*this, value);
        return;
    case TFieldType::ftInteger: {
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX)
            throw EDatabaseError("'" + value + "' is not a valid integer value for field '" + FFieldName + "'");
        SetAsInteger(static_cast<int32_t>(n));
        return;
    }
    case TFieldType::ftBoolean:
        if (value == "True" || value == "true")
            return SetAsBoolean(true);
        if (value == "False" || value == "false")
            return SetAsBoolean(false);
        throw EDatabaseError("'" + value + "' is not a valid boolean value for field '" + FFieldName + "'");
    case TFieldType::ftFloat: {
        std::string text = value;
        const std::string& sep = FormatSettings().DecimalSeparator;
        if (size_t at = text.find(sep); at != std::string::npos && sep != ".")
            text.replace(at, sep.size(), ".");
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !std::isfinite(d))
            throw EDatabaseError("'" + value + "' is not a valid floating-point value for field '" + FFieldName + "'");
        SetAsFloat(d);
        return;
    }
    case TFieldType::ftDateTime: {
        TDateTime d;
        if (!TryStrToDateTime(value, d))
            throw EDatabaseError("'" + value + "' is not a valid date and time for field '" + FFieldName + "'");
        SetAsDateTime(d);
        return;
    }
    }
}

int32_t TField::GetAsInteger() const
{
    const TFieldValue& v = GetValue();
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (const auto* d = std::get_if<double>(&v); d && std::isfinite(*d) && std::fabs(*d) < 2147483648.0)
        return static_cast<int32_t>(*d);
    ConvertError("an integer");
}

void TField::SetAsInteger(int32_t value)
{
    switch (FDataType) {
    case TFieldType::ftInteger: FDataSet->WriteValue(*this, value); return;
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime: FDataSet->WriteValue(*this, static_cast<double>(value)); return;
    case TFieldType::ftString: SetAsString(std::to_string(value)); return;
    case TFieldType::ftBoolean: FDataSet->WriteValue(*this, value != 0); return;
    default: ConvertError("this type");
    }
}

bool TField::GetAsBoolean() const
{
    const TFieldValue& v = GetValue();
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (std::holds_alternative<std::monostate>(v))
        return false;
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i != 0;
    ConvertError("a boolean");
}

void TField::SetAsBoolean(bool value)
{
    switch (FDataType) {
    case TFieldType::ftBoolean: FDataSet->WriteValue(*this, value); return;
    case TFieldType::ftInteger: FDataSet->WriteValue(*this, static_cast<int32_t>(value ? 1 : 0)); return;
    case TFieldType::ftString: SetAsString(value ? "True" : "False"); return;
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
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    ConvertError("a number");
}

void TField::SetAsFloat(double value)
{
    switch (FDataType) {
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime:
        if (!std::isfinite(value))
            throw EDatabaseError("Field '" + FFieldName + "': the value is not a finite number");
        FDataSet->WriteValue(*this, value);
        return;
    case TFieldType::ftInteger:
        if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0)
            throw EDatabaseError("Field '" + FFieldName + "': the value is outside the integer range");
        FDataSet->WriteValue(*this, static_cast<int32_t>(value));
        return;
    case TFieldType::ftString: SetAsString(FloatText(value)); return;
    default: ConvertError("this type");
    }
}

TDateTime TField::GetAsDateTime() const
{
    if (FDataType == TFieldType::ftString) {
        std::string text = GetAsString();
        TDateTime d = 0;
        if (!text.empty() && !TryStrToDateTime(text, d))
            throw EDatabaseError("'" + text + "' is not a valid date and time in field '" + FFieldName + "'");
        return d;
    }
    return GetAsFloat();
}

void TField::SetAsDateTime(TDateTime value)
{
    if (FDataType == TFieldType::ftString) {
        SetAsString(DateTimeToStr(value));
        return;
    }
    SetAsFloat(value);
}

std::string TField::GetDisplayText() const
{
    if (OnGetText) {
        std::string text = GetAsString();
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    if (IsByteType(FDataType))
        return "(" + std::string(FDataType == TFieldType::ftMemo ? "Memo" : FDataType == TFieldType::ftGraphic ? "Graphic" : "Blob") + ")";
    return GetAsString();
}
