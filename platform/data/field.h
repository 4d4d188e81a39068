#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

class TDataSet;
class TField;

// Replaces the text a field shows (DisplayText true) or gives for editing.
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

// An error of a data set: a field that does not exist, a value its field
// cannot take, an operation the data set's state forbids, a bad filter.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Memo, blob and graphic values are kept as bytes in a std::string; a grid
// shows them as a picture of their kind rather than as text.
enum class TFieldType { ftString, ftInteger, ftBoolean, ftFloat, ftDateTime, ftMemo, ftBlob, ftGraphic };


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
    TField(TDataSet* ADataSet, int AFieldNo, std::string AFieldName, TFieldType ADataType, int ASize, TFieldKind AFieldKind);

    TDataSet* GetDataSet() const { return FDataSet; }
    const std::string& GetFieldName() const { return FFieldName; }
    TFieldType GetDataType() const { return FDataType; }
    // For strings the largest number of characters kept; 0 for other types.
    int GetSize() const { return FSize; }
    TFieldKind GetFieldKind() const { return FFieldKind; }
    // The slot of the field's value in each record; fixed for the field's
    // life, whatever its place in the field order.
    int GetFieldNo() const { return FFieldNo; }
    // The place in the data set's field order (what a grid shows first);
    // setting it moves the field there, clamped to the fields there are.
    int GetIndex() const;
    void SetIndex(int value);

    // The caption a grid gives the field: DisplayLabel, or the name.
    std::string GetDisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    const std::string& GetDisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const std::string& value);
    // Width in characters a grid gives the field.
    int GetDisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // Can be written: a data field, not read-only, of a modifiable data set.
    bool GetCanModify() const;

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

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    [[noreturn]] void ConvertError(const char* target) const;

    TDataSet* FDataSet;
    int FFieldNo;
    std::string FFieldName;
    TFieldType FDataType;
    int FSize;
    TFieldKind FFieldKind;
    std::string FDisplayLabel;
    int FDisplayWidth { 0 };
    bool FVisible { true };
    bool FReadOnly { false };
};
