#pragma once

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/gdi/graphics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

class TDataSet;
class TField;
class TStream;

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
// shows them as a picture of their kind rather than as text. Small
// (16-bit), word (unsigned 16-bit) and integer fields keep an int32_t, large
// integers an int64_t, BCD (fixed-point decimal) and float fields a double.
// A wide-string field holds text that no single-byte code page need hold;
// inside the program it is UTF-8 like every other text, its size counted in
// characters.
enum class TFieldType {
    ftString, ftInteger, ftBoolean, ftFloat, ftDateTime, ftMemo, ftBlob, ftGraphic,
    ftSmallint, ftWord, ftLargeint, ftBCD, ftWideString
};


// Data fields are stored with the record; calculated fields are computed by
// the data set's OnCalcFields each time a record becomes current.
enum class TFieldKind { fkData, fkCalculated };

// A stored value: null, text (UTF-8), a 32-bit integer, a boolean, a double
// for floats, BCD and dates, or a 64-bit integer for large integers.
using TFieldValue = std::variant<std::monostate, std::string, int32_t, bool, double, int64_t>;

// One column of a data set, reading and writing the value of the data set's
// current record (or of the record being edited or calculated).
class TField final {
public:
    TField(TDataSet* ADataSet, int AFieldNo, std::string AFieldName, TFieldType ADataType, int ASize, TFieldKind AFieldKind);

    TDataSet* GetDataSet() const { return FDataSet; }
    const std::string& GetFieldName() const { return FFieldName; }
    TFieldType GetDataType() const { return FDataType; }
    // For strings and wide strings the largest number of characters kept;
    // 0 for other types.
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
    // Integer kinds, floats and BCD.
    bool IsNumeric() const;
    bool IsIntegerKind() const;
    // Memo, blob and graphic fields: their value is bytes.
    bool IsBlob() const;

    // The allowed range of a numeric field; both 0 is no range beyond what
    // the type holds. Writing a value outside it raises ERangeError naming
    // the field.
    double GetMinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    // The significant digits of a float field (15 unless set), the decimals
    // of a BCD field (4 unless set).
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int value);
    // A FormatFloat picture for the display text of a numeric field; empty
    // shows the plain number.
    const std::string& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& value);
    // The mask of an edit bound to the field (platform/gui/edit_mask.h).
    const std::string& GetEditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value) { FEditMask = value; }
    // Right for numbers unless set, left for the rest.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The characters a typed text of the field may hold; every character for
    // strings, digits and signs for integers, and the decimal separator and
    // exponent for floats and BCD.
    bool IsValidChar(char32_t ch) const;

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
    int64_t GetAsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    TDateTime GetAsDateTime() const;
    void SetAsDateTime(TDateTime value);

    // Writes a blob field's bytes (memo, blob or graphic) to stream at its
    // position; a null value writes nothing. Other fields raise
    // EDatabaseError naming the field.
    void SaveToStream(TStream& stream) const;

    // The text a grid shows: dates in the short date and long time formats,
    // booleans as "True"/"False", null as "".
    std::string GetDisplayText() const;
    // The text an edit shows while editing: the plain value, without the
    // display format. Setting it reads the text as the field's type.
    std::string GetEditText() const;
    void SetEditText(const std::string& value);

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    [[noreturn]] void ConvertError(const char* target) const;
    [[noreturn]] void RangeError(const std::string& value) const;
    // Writes an integer of an integer kind after checking the type's and the
    // field's range.
    void WriteInteger(int64_t value);
    void CheckRange(double value) const;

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
    double FMinValue { 0 };
    double FMaxValue { 0 };
    int FPrecision { 15 };
    std::string FDisplayFormat;
    std::string FEditMask;
    TAlignment FAlignment { taLeftJustify };
};
