#pragma once

#include "platform/core/component.h"
#include "platform/data/field.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFilterExpression;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// What changed, for the controls that show a data set.
enum class TDataEvent {
    deDataSetChange,  // rows came or went, or the data set opened, closed or was refiltered
    deDataSetScroll,  // another record became current
    deRecordChange,   // the current record's values changed
    deUpdateState,    // the state changed (browse, edit, insert)
};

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

    int GetFieldCount() const { return static_cast<int>(FFields.size()); }
    TField* GetField(int index) const;
    TField* FindField(const std::string& name) const;
    TField* FieldByName(const std::string& name) const;

    // Editing. Insert and Append both start a new record that Post adds
    // after the last row: the table keeps the order in which rows arrive.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();

    // Navigation among the rows the filter shows.
    void First();
    void Last();
    void Next();
    void Prior();
    bool GetEof() const { return FEof; }
    bool GetBof() const { return FBof; }
    bool IsEmpty() const { return FView.empty(); }
    int GetRecordCount() const { return static_cast<int>(FView.size()); }
    // 1-based position of the current record among the shown rows; 0 when
    // there is none.
    int GetRecNo() const;

    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    // Throws EDatabaseError when the record is gone or filtered out.
    void GotoBookmark(TBookmark bookmark);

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

private:
    friend class TField;
    friend class TDataLink;

    struct TFieldDef {
        std::string Name;
        TFieldType Type;
        int Size;
        TFieldKind Kind;
    };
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
    void Notify(TDataEvent event);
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
};
