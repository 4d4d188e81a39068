#pragma once

#include "platform/core/component.h"
#include "platform/data/data_set.h"

#include <functional>
#include <string>
#include <vector>

class TSourceDataLink;

// Stands between a data set and the controls that show it: many controls
// share one source, and switching the source's data set (or disabling it)
// moves them all. The controls hear of the data set through their links.
class TDataSource final : public TComponent {
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // A control that starts a change puts the data set in edit state.
    bool GetAutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The data set's state, inactive without an enabled data set.
    TDataSetState GetState() const;
    // Puts the data set in edit state when AutoEdit allows and it can be
    // modified; nothing while it is already editing or inserting.
    void Edit();

    TNotifyEvent OnStateChange;
    TNotifyEvent OnDataChange;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TSourceDataLink;

    // The source's own link to its data set.
    class TLink final : public TDataLink {
    public:
        explicit TLink(TDataSource& source)
            : FSource(source)
        {
        }
        void DataEvent(TDataEvent event) override { FSource.DataEvent(event); }

    private:
        TDataSource& FSource;
    };

    void DataEvent(TDataEvent event);
    void StateMayHaveChanged();

    TDataSet* FDataSet { nullptr };
    bool FEnabled { true };
    bool FAutoEdit { true };
    TDataSetState FLastState { TDataSetState::dsInactive };
    TLink FLink { *this };
    std::vector<TSourceDataLink*> FLinks;
};

// A control's connection to a data set through a data source. Descendants
// hear of the changes through the virtual notifications, each told once
// per change of the data set.
class TSourceDataLink {
public:
    TSourceDataLink() = default;
    virtual ~TSourceDataLink();
    TSourceDataLink(const TSourceDataLink&) = delete;
    TSourceDataLink& operator=(const TSourceDataLink&) = delete;

    TDataSource* GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* value);
    TDataSet* GetDataSet() const;
    // An enabled source with an open data set.
    bool GetActive() const { return FActive; }
    // The data set is being edited or inserted.
    bool GetEditing() const { return FEditing; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Asks the data set into edit state (see TDataSource::Edit); true when
    // it is editing then.
    bool Edit();
    // Makes the control write what it holds (UpdateData) into the record.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}
    virtual void RecordChanged() {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;

    void SourceEvent(TDataEvent event);
    void SyncState();

    TDataSource* FDataSource { nullptr };
    bool FActive { false };
    bool FEditing { false };
    bool FReadOnly { false };
    bool FUpdating { false };
};

using TLinkNotifyEvent = std::function<void()>;

// The link of a control that edits one field: it finds the field by name
// whenever the data set changes, and tells the control through its
// callbacks when to show the field anew, when editing starts or ends and
// when to write its value.
class TFieldDataLink final : public TSourceDataLink {
public:
    TFieldDataLink() = default;

    const std::string& GetFieldName() const { return FFieldName; }
    void SetFieldName(const std::string& value);
    // Null when the data set is closed or has no field of that name.
    TField* GetField() const { return FField; }
    // The field may be changed: an active, editable link to a writable
    // field.
    bool GetCanModify() const;
    // The control changed its value: edit state is asked for and the value
    // counts as modified.
    void Modified();
    bool GetModified() const { return FModified; }
    // The control shows the field anew and drops what it changed.
    void Reset();

    TLinkNotifyEvent OnDataChange;
    TLinkNotifyEvent OnEditingChange;
    TLinkNotifyEvent OnUpdateData;
    TLinkNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void RecordChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void UpdateData() override;

private:
    void UpdateField();
    void DataChange();

    std::string FFieldName;
    TField* FField { nullptr };
    bool FModified { false };
};
