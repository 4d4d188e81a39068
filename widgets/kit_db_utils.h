#pragma once

#include "platform/core/date_time.h"
#include "platform/data/data_set.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIniFile;
class TRegIniFile;

// The kit's data texts: a block of the program's string table that the
// kit's data-aware parts load by number.
constexpr int SDataTextFirst = 61170;
constexpr int SDataTextLast = 61214;
constexpr int SConfirmSave = 61174;
constexpr int SCalcFieldsState = 61202;
constexpr int SSetKeyState = 61203;
constexpr int SInsertState = 61204;
constexpr int SEditState = 61205;
constexpr int SBrowseState = 61206;
constexpr int SInactiveState = 61207;
// The text of the id, empty for an id outside the block.
std::string KitDataText(int id);

// The data set's own texts, in English as the data sets speak.
constexpr const char* SDeleteRecordQuestion = "Delete record?";
constexpr const char* SDeleteMultipleRecordsQuestion = "Delete all selected records?";
constexpr const char* SFieldRequired = "Field '%s' must have a value";
constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";

// The date format of every SQL text below: month, day and four-digit year
// between slashes, in double quotes ("mm" is the month here, as in the
// date-format patterns the servers were written against).
extern std::string ServerDateFmt;

// Raises the data sets' error (EDatabaseError) with the message.
[[noreturn]] void DBError(const std::string& message);

// "Delete record?" with Yes and No; true for Yes.
bool ConfirmDelete();
// For a data set being edited or inserted: a modified record asks 61174
// (Yes posts, No cancels, Cancel ends the operation with EAbort), an
// unmodified one is cancelled. Other states: nothing.
void ConfirmDataSetCancel(TDataSet* dataSet);
// Reads the data set again and comes back to the current record when it is
// still there. An in-memory table holds its rows itself, so they are read
// again in place (re-opening it would empty it).
void RefreshQuery(TDataSet* dataSet);

// Finds a record whose field text equals a key text; derived classes may
// search a faster way.
class TLocateObject {
public:
    TLocateObject() = default;
    virtual ~TLocateObject() = default;
    TLocateObject(const TLocateObject&) = delete;
    TLocateObject& operator=(const TLocateObject&) = delete;

    bool Locate(const std::string& keyField, const std::string& keyValue, bool exact, bool caseSensitive);
    TDataSet* GetDataSet() const { return FTargetDataSet; }
    void SetDataSet(TDataSet* value);

protected:
    // May raise to refuse a field that is not text.
    virtual void CheckFieldType(TField* field);
    virtual void ActiveChanged();
    virtual bool LocateFilter();
    virtual bool LocateKey();
    virtual bool LocateFull();
    virtual bool UseKey();
    virtual bool FilterApplicable();
    bool MatchesLookup(TField* field) const;

    TDataSet* FTargetDataSet { nullptr };
    TField* FKeyField { nullptr };
    std::string FKeyText;
    bool FExactMatch { false };
    bool FMatchCase { false };
    TBookmark FSavedPosition { NoBookmark };
};

// When set, CreateLocate asks it for the locate object.
extern std::function<std::unique_ptr<TLocateObject>()> CreateLocateObject;
std::unique_ptr<TLocateObject> CreateLocate(TDataSet* dataSet);

// Finds the first record (the current one first) whose fields named in
// keyFields (separated by ";") all match the values of the same index; no
// fields match always. Text fields compare as Locate's options say, others
// by value. Stays put when none matches.
bool DataSetLocateThrough(TDataSet* dataSet, const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
    TLocateOptions options);
// Binary search in a data set sorted by the text field: lands on the first
// record whose text starts with value.
bool DataSetSortedSearch(TDataSet* dataSet, const std::string& value, const std::string& fieldName, bool ignoreCase);

bool IsDataSetEmpty(TDataSet* dataSet);
// The owner form's class name when the owner is a form, else the data set's
// name.
std::string DataSetSectionName(TDataSet* dataSet);

// Field order, display widths and visibility: key data set name + field
// name, value "index,width,visible". An empty section is
// DataSetSectionName.
void InternalSaveFields(TDataSet* dataSet, TIniFile& iniFile, const std::string& section);
void InternalSaveFields(TDataSet* dataSet, TRegIniFile& iniFile, const std::string& section);
void InternalRestoreFields(TDataSet* dataSet, TIniFile& iniFile, const std::string& section, bool restoreVisible);
void InternalRestoreFields(TDataSet* dataSet, TRegIniFile& iniFile, const std::string& section, bool restoreVisible);
void SaveFields(TDataSet* dataSet, TIniFile& iniFile);
void RestoreFields(TDataSet* dataSet, TIniFile& iniFile, bool restoreVisible);
void SaveFieldsReg(TDataSet* dataSet, TRegIniFile& iniFile);
void RestoreFieldsReg(TDataSet* dataSet, TRegIniFile& iniFile, bool restoreVisible);

// SQL condition texts.
std::string DateToSQL(TDateTime value);
std::string FormatSQLDateRange(TDateTime date1, TDateTime date2, const std::string& fieldName);
std::string FormatSQLDateRangeEx(TDateTime date1, TDateTime date2, const std::string& fieldName);
std::string FormatSQLNumericRange(const std::string& fieldName, double lowValue, double highValue, double lowEmpty,
    double highEmpty, bool inclusive);
std::string StrMaskSQL(const std::string& value);
// A number field takes only a number, a date field a date; any other kind's
// value is quoted with its apostrophes doubled. A blob field with a value
// throws EConvertError: its bytes cannot be compared as text.
std::string FormatSQLCondition(const std::string& fieldName, const std::string& op, const std::string& value,
    TFieldType fieldType, bool exact);
std::string FormatAnsiSQLCondition(const std::string& fieldName, const std::string& op, const std::string& value,
    TFieldType fieldType, bool exact);

// A writable, data (not calculated) field that is null raises "Field '%s'
// must have a value" with its display name.
void CheckRequiredField(TField* field);
void CheckRequiredFields(const std::vector<TField*>& fields);

// Copies the source's current record into dest (editing, inserting): by
// field name, or the fields of the same definition index.
void AssignRecord(TDataSet* source, TDataSet* dest, bool byName);
