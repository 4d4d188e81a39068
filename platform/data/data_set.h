#pragma once

#include "platform/core/component.h"
#include "platform/data/field.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFilterExpression;

// The in-memory table itself runs through inactive, browse, edit, insert
// and calc-fields; the others are set for a while by code that reads the
// fields in a state of its own (SetTempState), and controls show them.
enum class TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
    dsBlockRead, dsInternalCalc, dsOpening
};

// What changed, for the controls that show a data set.
enum class TDataEvent {
    deDataSetChange,  // rows came or went, or the data set opened, closed or was refiltered
    deDataSetScroll,  // another record became current
    deRecordChange,   // the current record's values changed
    deUpdateState,    // the state changed (browse, edit, insert)
    deLayoutChange,   // a field moved, or its width, caption or visibility changed
    deUpdateRecord,   // the record is about to be posted: controls write what they hold
};

// Options of TDataSet::Locate.
enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

// A control's connection to a data set. The link detaches itself when it is
// destroyed; a data set destroyed first clears the links' data set.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSet* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);

    virtual void DataEvent(TDataEvent event) = 0;

private:
    friend class TDataSet;
    TDataSet* FDataSet { nullptr };
};

// Identifies one record for the data set's lifetime, whatever is inserted,
// deleted or filtered around it.
using TBookmark = uint64_t;
constexpr TBookmark NoBookmark = 0;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// An in-memory table: the fields are defined, the data set created and
// opened; rows are kept in the order they were posted and walked in that
// order, through a filter when one is switched on.
class TDataSet final : public TComponent {
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    // Structure: defined while the data set is inactive.
    void AddFieldDef(const std::string& name, TFieldType type, int size = 0, TFieldKind kind = TFieldKind::fkData);
    void ClearFieldDefs();
    // Makes the fields of the definitions and opens the data set empty.
    void CreateDataSet();
    void Open();
    void Close();
    bool GetActive() const { return FState != TDataSetState::dsInactive; }
    TDataSetState GetState() const { return FState; }
    // Puts an active data set in state for a while, without telling the
    // controls, and returns the state to give back to RestoreState.
    TDataSetState SetTempState(TDataSetState state);
    void RestoreState(TDataSetState state);
    // Records are numbered in order, so that RecNo and RecordCount are known
    // without reading the rows.
    bool IsSequenced() const { return true; }
    // The bytes of one record: each data field's value, a string its size
    // and a terminator, a memo, blob or picture a reference of 8 bytes.
    int GetRecordSize() const;

    int GetFieldCount() const { return static_cast<int>(FFields.size()); }
    TField* GetField(int index) const;
    TField* FindField(const std::string& name) const;
    TField* FieldByName(const std::string& name) const;
    // The definitions the fields were made from, in the order defined
    // (which moving fields does not change). They describe the table even
    // while it is closed, so a caller may ask a field's type and size before
    // opening it; an in-memory table's definitions are always current.
    struct TFieldDef {
        std::string Name;
        TFieldType Type;
        int Size;
        TFieldKind Kind;
    };
    int GetFieldDefCount() const { return static_cast<int>(FFieldDefs.size()); }
    const std::string& GetFieldDefName(int index) const;
    // The definition of that name, compared without regard to ASCII case;
    // null when there is none.
    const TFieldDef* FindFieldDef(const std::string& name) const;

    // A read-only data set refuses no call of its own, but tells controls
    // and callers through CanModify that its records are not to be edited.
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetCanModify() const { return GetActive() && !FReadOnly; }
    // A field of the record being edited or inserted was set.
    bool GetModified() const { return FModified; }

    // Editing. Insert and Append both start a new record that Post adds
    // after the last row: the table keeps the order in which rows arrive.
    void Insert();
    void Append();
    void Edit();
    // The controls write the values they hold into the record being edited
    // or inserted; Post does this first. Not while controls are disabled.
    void UpdateRecord();
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();

    // Navigation among the rows the filter shows.
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to distance rows (negative: back) and returns how many it
    // moved; Bof or Eof is set when it stopped at an end.
    int MoveBy(int distance);
    bool GetEof() const { return FEof; }
    bool GetBof() const { return FBof; }
    bool IsEmpty() const { return FView.empty(); }
    int GetRecordCount() const { return static_cast<int>(FView.size()); }
    // 1-based position of the current record among the shown rows; 0 when
    // there is none.
    int GetRecNo() const;

    TBookmark GetBookmark() const;
    // The bookmark of the row at position (0-based among the shown rows);
    // NoBookmark outside them.
    TBookmark GetBookmarkAt(int position) const;
    bool BookmarkValid(TBookmark bookmark) const;
    // Throws EDatabaseError when the record is gone or filtered out.
    void GotoBookmark(TBookmark bookmark);
    // -1, 0 or 1 as a lies before, at or after b in the row order; a missing
    // bookmark sorts first.
    int CompareBookmarks(TBookmark a, TBookmark b) const;

    // Makes current the first row whose field's text equals key (its start
    // with loPartialKey; without regard to case with loCaseInsensitive, by
    // the fixed case table); non-text fields compare by value. Stays put and
    // returns false when no row matches.
    bool Locate(const std::string& fieldName, const TFieldValue& key, TLocateOptions options);

    // Reads the rows again: the filter is applied anew and calculated fields
    // recomputed; the current record stays current while it is still shown.
    void Refresh();

    // For controls that show many rows at once: until ended, the fields read
    // the row at position (0-based among the shown rows) instead of the
    // current one, calculated fields included. Nothing moves and nobody is
    // told. -1 ends it.
    void SetReadRow(int position);
    int GetReadRow() const { return FReadRow; }

    // While disabled (counted), no control hears of changes; enabling again
    // tells them once that the whole data set changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // The filter text is compiled when filtering is switched on (or the text
    // set while it is on); a bad text throws EDatabaseError and changes
    // nothing.
    const std::string& GetFilter() const { return FFilter; }
    void SetFilter(const std::string& filter);
    bool GetFiltered() const { return FFiltered; }
    void SetFiltered(bool filtered);

    TDataSetNotifyEvent OnCalcFields;
    // Told once the data set has opened (after its controls) and before it
    // closes (its records still there).
    // A component that wraps the data set for a while keeps the handlers it
    // finds and calls them from its own.
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent BeforeClose;

private:
    friend class TField;
    friend class TDataLink;

    struct TRecord {
        TBookmark Id;
        std::vector<TFieldValue> Values;
    };

    const TFieldValue& ReadValue(const TField& field) const;
    void WriteValue(const TField& field, TFieldValue value);
    void CheckActive() const;
    void CheckBrowse(const char* operation) const;
    void StartNewRecord();
    bool Accepts(const TRecord& record) const;
    void Rebuild();
    void SetCurrent(int position);
    void CalculateFields();
    void CalculateInto(int position, std::vector<TFieldValue>& calc);
    void Notify(TDataEvent event);
    int FieldOrderOf(const TField* field) const;
    void MoveField(TField* field, int index);
    void FieldLayoutChanged();
    std::vector<TFieldValue> BlankValues() const;

    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TRecord> FRecords;      // in the order they were posted
    std::vector<size_t> FView;          // indexes into FRecords of the shown rows, ascending
    int FCurrent { -1 };                // index into FView, -1 when there is no current row
    bool FBof { true };
    bool FEof { true };
    TDataSetState FState { TDataSetState::dsInactive };
    std::vector<TFieldValue> FBuffer;   // the record being inserted or edited
    std::vector<TFieldValue> FCalc;     // calculated values of the current record
    TBookmark FNextId { 1 };
    std::string FFilter;
    bool FFiltered { false };
    std::unique_ptr<TFilterExpression> FExpression;
    int FDisableCount { 0 };
    bool FChangedWhileDisabled { false };
    std::vector<TDataLink*> FLinks;
    bool FReadOnly { false };
    bool FModified { false };
    int FReadRow { -1 };
    std::vector<TFieldValue> FReadCalc; // calculated values of the read row
};

// Keeps the data set's controls quiet for a scope, also when it throws: they
// hear once of the whole change when it ends.
class TControlsDisabled final {
public:
    explicit TControlsDisabled(TDataSet* dataSet)
        : FDataSet(dataSet)
    {
        FDataSet->DisableControls();
    }
    ~TControlsDisabled() { FDataSet->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* FDataSet;
};
