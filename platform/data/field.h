#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"

#include <cstdint>
#include <string>
#include <variant>

class TDataSet;

// An error of a data set: a field that does not exist, a value its field
// cannot take, an operation the data set's state forbids, a bad filter.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

enum class TFieldType { ftString, ftInteger, ftBoolean, ftFloat, ftDateTime };

// Data fields are stored with the record; calculated fields are computed by
// the data set's OnCalcFields each time a record becomes current.
enum class TFieldKind { fkData, fkCalculated };

// A stored value: null, text (UTF-8), a 32-bit integer, a boolean, or a
// double for floats and dates.
using TFieldValue = std::variant<std::monostate, std::string, int32_t, bool, double>;

// One column of a data set, reading and writing the value of the data set's
// current record (or of the record being edited or calculated).
class TField final {
public:
    TField(TDataSet* ADataSet, int AIndex, std::string AFieldName, TFieldType ADataType, int ASize, TFieldKind AFieldKind);

    TDataSet* GetDataSet() const { return FDataSet; }
    const std::string& GetFieldName() const { return FFieldName; }
    TFieldType GetDataType() const { return FDataType; }
    // For strings the largest number of characters kept; 0 for other types.
    int GetSize() const { return FSize; }
    TFieldKind GetFieldKind() const { return FFieldKind; }
    int GetIndex() const { return FIndex; }

    bool GetIsNull() const;
    void Clear();
    const TFieldValue& GetValue() const;
    void SetValue(const TFieldValue& value);

    // Conversions as a user of the field expects them; a value that does not
    // convert throws EDatabaseError naming the field. Null reads as "", 0,
    // false or 0.0.
    std::string GetAsString() const;
    void SetAsString(const std::string& value);
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t value);
    bool GetAsBoolean() const;
    void SetAsBoolean(bool value);
    double GetAsFloat() const;
    void SetAsFloat(double value);
    TDateTime GetAsDateTime() const;
    void SetAsDateTime(TDateTime value);

    // The text a grid shows: dates in the short date and long time formats,
    // booleans as "True"/"False", null as "".
    std::string GetDisplayText() const;

private:
    [[noreturn]] void ConvertError(const char* target) const;

    TDataSet* FDataSet;
    int FIndex;
    std::string FFieldName;
    TFieldType FDataType;
    int FSize;
    TFieldKind FFieldKind;
};
