/*
 * Passes the events of one data set on to the links of many controls. An event reaches
 * TDataSource::DataEvent through FLink, goes on to the SourceEvent of the attached links, and ends
 * in a virtual hook that TFieldDataLink turns into callbacks. A link caches its active and editing
 * flags, which SyncState brings up to date before the field is looked up. Source and link point at
 * each other, so SetDataSource changes both sides together.
 */
#include "platform/data/data_source.h"

#include "platform/core/scope_exit.h"

#include <algorithm>

TDataSource::TDataSource(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TDataSource::~TDataSource()
{
    // SetDataSource erases the link from FLinks, so the walk needs a copy. Each link hears that it
    // has lost its source and turns inactive.
    std::vector<TSourceDataLink*> links = FLinks;
    for (TSourceDataLink* link : links)
        link->SetDataSource(nullptr);
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
}

void TDataSource::SetDataSet(TDataSet* value)
{
    if (value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
    // Set before FLink is moved, so that an event arriving through FLink already meets the new
    // data set in GetState.
    FDataSet = value;
    if (FDataSet)
        FDataSet->FreeNotification(this);
    FLink.SetDataSet(FDataSet);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSource::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    DataEvent(TDataEvent::deDataSetChange);
}

TDataSetState TDataSource::GetState() const
{
    if (!FEnabled || !FDataSet)
        return TDataSetState::dsInactive;
    return FDataSet->GetState();
}

void TDataSource::Edit()
{
    if (!FAutoEdit || !FDataSet || !FEnabled)
        return;
    if (FDataSet->GetState() == TDataSetState::dsBrowse && FDataSet->GetCanModify())
        FDataSet->Edit();
}

void TDataSource::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDataSet) {
        // Cleared before the event, so GetState gives dsInactive and the links drop fields that
        // belong to the departing data set.
        FDataSet = nullptr;
        DataEvent(TDataEvent::deDataSetChange);
    }
}

void TDataSource::StateMayHaveChanged()
{
    TDataSetState state = GetState();
    if (state == FLastState)
        return;
    // Stored before the handler runs, so an event raised inside it does not report the same state
    // again.
    FLastState = state;
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event)
{
    // A disabled source still passes deDataSetChange, by which SetEnabled(false) makes the links
    // inactive, and deUpdateRecord; a deRecordChange, say, stops here.
    if (event != TDataEvent::deUpdateRecord && !FEnabled && event != TDataEvent::deDataSetChange)
        return;
    StateMayHaveChanged();
    // A control may detach itself (or another) while it is told.
    std::vector<TSourceDataLink*> links = FLinks;
    // The copy may hold a link that has since been destroyed, so its pointer is compared with
    // FLinks before it is used.
    for (TSourceDataLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->SourceEvent(event);
    if ((event == TDataEvent::deDataSetChange || event == TDataEvent::deDataSetScroll
            || event == TDataEvent::deRecordChange)
        && OnDataChange)
        OnDataChange(this);
}

TSourceDataLink::~TSourceDataLink() { SetDataSource(nullptr); }

void TSourceDataLink::SetDataSource(TDataSource* value)
{
    if (value == FDataSource)
        return;
    if (FDataSource)
        std::erase(FDataSource->FLinks, this);
    FDataSource = value;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    SourceEvent(TDataEvent::deDataSetChange);
}

TDataSet* TSourceDataLink::GetDataSet() const { return FDataSource ? FDataSource->GetDataSet() : nullptr; }

void TSourceDataLink::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    SyncState();
}

bool TSourceDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    // The answer is the cached flag, so a newly started edit counts only once SyncState has run
    // for it during the call.
    return FEditing;
}

void TSourceDataLink::UpdateRecord()
{
    // The write may itself change the record, which must not ask again.
    if (FUpdating)
        return;
    FUpdating = true;
    // Clears the flag also when UpdateData throws, say on text the field cannot convert; otherwise
    // later updates would be ignored.
    TScopeExit done([this] { FUpdating = false; });
    UpdateData();
}

void TSourceDataLink::SyncState()
{
    TDataSetState state = FDataSource ? FDataSource->GetState() : TDataSetState::dsInactive;
    bool active = state != TDataSetState::dsInactive;
    if (active != FActive) {
        // Stored before the hook, because UpdateField, reached from ActiveChanged, asks GetActive.
        FActive = active;
        ActiveChanged();
    }
    bool editing = !FReadOnly && (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert);
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TSourceDataLink::SourceEvent(TDataEvent event)
{
    switch (event) {
    case TDataEvent::deDataSetChange:
        SyncState();
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        DataSetScrolled();
        break;
    case TDataEvent::deRecordChange:
        RecordChanged();
        break;
    case TDataEvent::deUpdateState:
        SyncState();
        // A record being inserted starts blank: controls show it. Starting
        // an edit changes no value, so what a control holds stays.
        if (FDataSource && FDataSource->GetState() == TDataSetState::dsInsert)
            RecordChanged();
        break;
    case TDataEvent::deLayoutChange:
        LayoutChanged();
        break;
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    }
}

void TFieldDataLink::SetFieldName(const std::string& value)
{
    if (value == FFieldName)
        return;
    FFieldName = value;
    UpdateField();
}

bool TFieldDataLink::GetCanModify() const
{
    return !GetReadOnly() && FField && FField->GetCanModify() && GetDataSource() && GetDataSource()->GetEnabled();
}

void TFieldDataLink::Modified()
{
    FModified = true;
}

void TFieldDataLink::Reset()
{
    DataChange();
}

void TFieldDataLink::UpdateField()
{
    TDataSet* dataSet = GetDataSet();
    TField* field = GetActive() && dataSet ? dataSet->FindField(FFieldName) : nullptr;
    if (field != FField)
        FField = field;
    // Runs even when the field is the same, since the record under it may be another.
    DataChange();
}

void TFieldDataLink::DataChange()
{
    // The control's text changes as it shows the field, which is no change
    // of the user's.
    if (OnDataChange)
        OnDataChange();
    FModified = false;
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::DataSetChanged() { UpdateField(); }

// Shows the new record's value even over modified text, unlike RecordChanged.
void TFieldDataLink::DataSetScrolled() { DataChange(); }

void TFieldDataLink::RecordChanged()
{
    // A change the control made itself is not shown back over what the user
    // is typing.
    if (!FModified)
        DataChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::UpdateData()
{
    if (!FModified)
        return;
    if (FField && OnUpdateData)
        OnUpdateData();
    // Cleared only after the callback: while it writes, RecordChanged does not redraw the control,
    // and if it throws, the text still counts as modified.
    FModified = false;
}
