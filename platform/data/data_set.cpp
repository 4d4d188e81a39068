/*
 * Keeps a table in memory in three layers: the posted records, a list of indexes to those the
 * filter accepts, and a cursor into that list. Edits go to a separate buffer that posting moves
 * into the records and cancelling drops, so a stored row's values change only when it is posted. A
 * move of the cursor posts a pending edit first, recomputes the calculated fields for the new row
 * and tells the attached links last, so that controls read finished values. Fields must be defined
 * and created before opening, and opening a closed data set starts with no rows.
 */
#include "platform/data/data_set.h"

#include "platform/core/text_case.h"
#include "platform/core/value_restorer.h"
#include "platform/data/filter_expression.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many bytes of b as a has. The casts
    // are needed because tolower is undefined for negative char values, which the bytes of a
    // non-ASCII name can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// ReadValue returns a reference, so the null it gives when there is no row has to outlive the
// call.
const TFieldValue NullValue {};

}

TDataLink::~TDataLink()
{
    // Without this the data set would keep a dangling pointer and call it at the next event.
    SetDataSet(nullptr);
}

void TDataLink::SetDataSet(TDataSet* dataSet)
{
    // Setting the same data set again must not list the link twice, or it would hear of each event
    // twice.
    if (FDataSet == dataSet)
        return;
    if (FDataSet) {
        auto& links = FDataSet->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->FLinks.push_back(this);
}

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TDataSet::~TDataSet()
{
    // The links get no event here. Clearing their pointer keeps their own destructors from
    // reaching into the destroyed FLinks.
    for (TDataLink* link : FLinks)
        link->FDataSet = nullptr;
}

void TDataSet::AddFieldDef(const std::string& name, TFieldType type, int size, TFieldKind kind)
{
    if (GetActive())
        throw EDatabaseError("Cannot change the fields of an open data set");
    // "Name" and "NAME" clash, because FindField ignores case too and would only find the first of
    // them.
    for (const TFieldDef& def : FFieldDefs)
        if (SameName(def.Name, name))
            throw EDatabaseError("Duplicate field name '" + name + "'");
    FFieldDefs.push_back({ name, type, size, kind });
}

void TDataSet::ClearFieldDefs()
{
    if (GetActive())
        throw EDatabaseError("Cannot change the fields of an open data set");
    FFieldDefs.clear();
    // This destroys the TField objects, so pointers obtained from GetField or FindField end here,
    // and Open throws until CreateDataSet has made new ones.
    FFields.clear();
}

void TDataSet::CreateDataSet()
{
    if (FFieldDefs.empty())
        throw EDatabaseError("Cannot create a data set without fields");
    // Closing comes before the fields are cleared, so that a BeforeClose handler can still read
    // the last records through them.
    Close();
    FFields.clear();
    // The size is taken before the field is added, so the fields are numbered 0, 1, 2 and so on in
    // definition order.
    for (const TFieldDef& def : FFieldDefs)
        FFields.push_back(std::make_unique<TField>(this, static_cast<int>(FFields.size()), def.Name, def.Type, def.Size, def.Kind));
    Open();
}

void TDataSet::Open()
{
    if (GetActive())
        return;
    if (FFields.empty())
        throw EDatabaseError("Data set has no fields: create it first");
    // The fields may have been made anew since the text was set, so it is compiled again. The
    // state is still inactive here: SetFilter does not rebuild the view, and a text that does not
    // compile throws and leaves the data set closed.
    if (FFiltered && !FFilter.empty())
        SetFilter(FFilter);
    FState = TDataSetState::dsBrowse;
    // FNextId is not reset, so a bookmark kept from an earlier opening cannot match a new record.
    FRecords.clear();
    FView.clear();
    FCurrent = -1;
    FBof = FEof = true;
    FCalc = BlankValues();
    Notify(TDataEvent::deDataSetChange);
    if (AfterOpen)
        AfterOpen(this);
}

void TDataSet::Close()
{
    if (!GetActive())
        return;
    if (BeforeClose)
        BeforeClose(this);
    FState = TDataSetState::dsInactive;
    FRecords.clear();
    FView.clear();
    // A record still being edited or inserted is dropped, not posted.
    FBuffer.clear();
    FCalc.clear();
    FCurrent = -1;
    FBof = FEof = true;
    Notify(TDataEvent::deDataSetChange);
}

TField* TDataSet::GetField(int index) const
{
    if (index < 0 || index >= GetFieldCount())
        throw EDatabaseError("Field index " + std::to_string(index) + " out of range");
    return FFields[static_cast<size_t>(index)].get();
}

TField* TDataSet::FindField(const std::string& name) const
{
    for (const auto& field : FFields)
        if (SameName(field->GetFieldName(), name))
            return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const
{
    TField* field = FindField(name);
    if (!field)
        throw EDatabaseError("Field '" + name + "' not found");
    return field;
}

std::vector<TFieldValue> TDataSet::BlankValues() const
{
    return std::vector<TFieldValue>(FFields.size());
}

void TDataSet::CheckActive() const
{
    if (!GetActive())
        throw EDatabaseError("Cannot perform this operation on a closed data set");
}

// Edit and insert states pass as well, since the callers deal with a pending record themselves.
// What is refused is a closed data set and a call from inside OnCalcFields, whose handler relies
// on FCurrent staying where it is.
void TDataSet::CheckBrowse(const char* operation) const
{
    CheckActive();
    if (FState == TDataSetState::dsCalcFields)
        throw EDatabaseError(std::string("Cannot ") + operation + " while fields are calculated");
}

const TFieldValue& TDataSet::ReadValue(const TField& field) const
{
    // Values are found by field number and not by place in FFields, which is why MoveField can
    // reorder the fields without touching the records.
    size_t i = static_cast<size_t>(field.GetFieldNo());
    // A read row set by SetReadRow or Locate goes before the current row. It is passed over when
    // it is the current row, so that a pending edit shows there, when it no longer lies in the
    // view, and while a handler calculates, which must see the row it was started for.
    if (FReadRow >= 0 && FReadRow != FCurrent && static_cast<size_t>(FReadRow) < FView.size() && FState != TDataSetState::dsCalcFields) {
        if (field.GetFieldKind() == TFieldKind::fkCalculated)
            return i < FReadCalc.size() ? FReadCalc[i] : NullValue;
        return FRecords[FView[static_cast<size_t>(FReadRow)]].Values[i];
    }
    // Calculated values are kept outside the records and the edit buffer, so this comes before the
    // test for a pending edit.
    if (field.GetFieldKind() == TFieldKind::fkCalculated)
        return i < FCalc.size() ? FCalc[i] : NullValue;
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit)
        return FBuffer[i];
    if (FCurrent < 0 || FState == TDataSetState::dsInactive)
        return NullValue;
    return FRecords[FView[static_cast<size_t>(FCurrent)]].Values[i];
}

void TDataSet::WriteValue(const TField& field, TFieldValue value)
{
    size_t i = static_cast<size_t>(field.GetFieldNo());
    if (field.GetFieldKind() == TFieldKind::fkCalculated) {
        // Only an OnCalcFields handler gets past this. No event is sent for its writes, as the
        // methods that run it tell the controls themselves where needed.
        if (FState != TDataSetState::dsCalcFields)
            throw EDatabaseError("Field '" + field.GetFieldName() + "' is calculated and can only be set while fields are calculated");
        FCalc[i] = std::move(value);
        return;
    }
    if (FState != TDataSetState::dsInsert && FState != TDataSetState::dsEdit)
        throw EDatabaseError("Data set not in edit or insert mode: cannot set field '" + field.GetFieldName() + "'");
    FBuffer[i] = std::move(value);
    FModified = true;
    Notify(TDataEvent::deRecordChange);
}

void TDataSet::StartNewRecord()
{
    CheckBrowse("insert");
    // Starting a record during an edit posts that edit first. FCurrent stays on the old row, so
    // Cancel has a row to return to.
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit)
        Post();
    FBuffer = BlankValues();
    FCalc = BlankValues();
    FState = TDataSetState::dsInsert;
    FModified = false;
    Notify(TDataEvent::deUpdateState);
}

void TDataSet::Insert()
{
    StartNewRecord();
}

void TDataSet::Append()
{
    StartNewRecord();
}

void TDataSet::Edit()
{
    CheckBrowse("edit");
    // Copying the row again would overwrite the values already set in the buffer.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    if (FCurrent < 0)
        throw EDatabaseError("Cannot edit: the data set has no current record");
    // The edit works on a copy, so Cancel only has to drop it.
    FBuffer = FRecords[FView[static_cast<size_t>(FCurrent)]].Values;
    FState = TDataSetState::dsEdit;
    FModified = false;
    Notify(TDataEvent::deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state)
{
    CheckActive();
    TDataSetState old = FState;
    // An inactive state is ignored, since it would make the data set look closed with its records
    // still held. The old state is returned either way.
    if (state != TDataSetState::dsInactive)
        FState = state;
    return old;
}

void TDataSet::RestoreState(TDataSetState state)
{
    // If the data set was closed in the meantime it stays closed: giving back the old state would
    // open it without the steps of Open.
    if (GetActive() && state != TDataSetState::dsInactive)
        FState = state;
}

int TDataSet::GetRecordSize() const
{
    int size = 0;
    for (const TFieldDef& def : FFieldDefs) {
        if (def.Kind != TFieldKind::fkData)
            continue;
        switch (def.Type) {
        // A string of size 10 counts 11 bytes, and a wide string of size 10 counts 22.
        case TFieldType::ftString: size += def.Size + 1; break;
        // Two bytes a character, and the terminator.
        case TFieldType::ftWideString: size += 2 * (def.Size + 1); break;
        case TFieldType::ftSmallint:
        case TFieldType::ftWord:
        case TFieldType::ftBoolean: size += 2; break;
        case TFieldType::ftInteger: size += 4; break;
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat:
        case TFieldType::ftDateTime:
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic: size += 8; break;
        case TFieldType::ftBCD: size += 34; break;
        }
    }
    return size;
}

void TDataSet::UpdateRecord()
{
    if (FState != TDataSetState::dsInsert && FState != TDataSetState::dsEdit)
        throw EDatabaseError("Data set not in edit or insert mode");
    // Controls kept quiet are not asked either: code that disabled them
    // writes the fields itself.
    if (FDisableCount > 0)
        return;
    // A link may detach itself or another while it writes its value, so the loop runs over a copy
    // and skips links that have left the list.
    std::vector<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::Post()
{
    CheckBrowse("post");
    // The controls write into FBuffer before it is moved away. If one of them throws, the state
    // and the buffer are still there and the record can be corrected or cancelled.
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit)
        UpdateRecord();
    if (FState == TDataSetState::dsInsert) {
        FRecords.push_back({ FNextId++, std::move(FBuffer) });
        FState = TDataSetState::dsBrowse;
        // A new record the filter refuses is stored but not shown, and the cursor stays where it
        // was. An accepted one has the highest index, so adding it at the end keeps FView
        // ascending, as the bookmark searches need.
        if (Accepts(FRecords.back())) {
            FView.push_back(FRecords.size() - 1);
            FCurrent = static_cast<int>(FView.size()) - 1;
        }
    } else if (FState == TDataSetState::dsEdit) {
        size_t record = FView[static_cast<size_t>(FCurrent)];
        FRecords[record].Values = std::move(FBuffer);
        FState = TDataSetState::dsBrowse;
        // An edit can make the record fail the filter. It then leaves the view and the following
        // row takes its position. If it was the last of three rows, FCurrent goes from 2 to 1; if
        // it was the only row, to -1.
        if (!Accepts(FRecords[record])) {
            FView.erase(FView.begin() + FCurrent);
            if (FCurrent >= static_cast<int>(FView.size()))
                FCurrent = static_cast<int>(FView.size()) - 1;
        }
    } else {
        // With nothing pending there is no event, so the navigation methods can call Post
        // unconditionally.
        return;
    }
    FBuffer.clear();
    FModified = false;
    FBof = FEof = FView.empty();
    // The state has to be back to browse by now: CalculateFields restores the state it finds, and
    // in that state the fields read the stored record.
    CalculateFields();
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (FState != TDataSetState::dsInsert && FState != TDataSetState::dsEdit)
        return;
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    FModified = false;
    CalculateFields();
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Delete()
{
    CheckBrowse("delete");
    // A record being inserted is not stored yet, so deleting it means dropping the buffer, and the
    // row that was current before stays.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FState == TDataSetState::dsEdit)
        Cancel();
    if (FCurrent < 0)
        throw EDatabaseError("Cannot delete: the data set has no current record");
    size_t record = FView[static_cast<size_t>(FCurrent)];
    FRecords.erase(FRecords.begin() + static_cast<ptrdiff_t>(record));
    FView.erase(FView.begin() + FCurrent);
    // Erasing a record shifts the later ones down by one. With a view of 0, 2, 3 and record 2
    // deleted, 0, 3 remains and becomes 0, 2.
    for (size_t& index : FView)
        if (index > record)
            --index;
    // The following row becomes current, or the last one when the deleted
    // row was the last.
    if (FCurrent >= static_cast<int>(FView.size()))
        FCurrent = static_cast<int>(FView.size()) - 1;
    FBof = FEof = FView.empty();
    CalculateFields();
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::EmptyDataSet()
{
    CheckBrowse("empty the data set");
    // A pending record is thrown away here without asking the controls for their values.
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    FRecords.clear();
    FView.clear();
    FCurrent = -1;
    FBof = FEof = true;
    FCalc = BlankValues();
    Notify(TDataEvent::deDataSetChange);
}

// Callers set FBof and FEof first, because the controls are told from in here and may read them.
void TDataSet::SetCurrent(int position)
{
    FCurrent = position;
    CalculateFields();
    Notify(TDataEvent::deDataSetScroll);
}

void TDataSet::First()
{
    CheckBrowse("move");
    Post();
    FBof = true;
    FEof = FView.empty();
    SetCurrent(FView.empty() ? -1 : 0);
}

void TDataSet::Last()
{
    CheckBrowse("move");
    Post();
    FEof = true;
    FBof = FView.empty();
    SetCurrent(static_cast<int>(FView.size()) - 1);
}

void TDataSet::Next()
{
    CheckBrowse("move");
    Post();
    // FEof is set by trying to go past the last row, not by reaching it. With three rows, the
    // third Next after First sets it while the last row stays current, so a loop until Eof visits
    // each row. That attempt sends no event.
    if (FCurrent + 1 < static_cast<int>(FView.size())) {
        FBof = false;
        SetCurrent(FCurrent + 1);
    } else {
        FEof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowse("move");
    Post();
    if (FCurrent > 0) {
        FEof = false;
        SetCurrent(FCurrent - 1);
    } else {
        FBof = true;
    }
}

int TDataSet::GetRecNo() const
{
    // During an insert this is still the number of the row that was current before.
    return FCurrent + 1;
}

TBookmark TDataSet::GetBookmark() const
{
    if (FCurrent < 0 || !GetActive())
        return NoBookmark;
    return FRecords[FView[static_cast<size_t>(FCurrent)]].Id;
}

TBookmark TDataSet::GetBookmarkAt(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= FView.size())
        return NoBookmark;
    return FRecords[FView[static_cast<size_t>(position)]].Id;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    if (bookmark == NoBookmark)
        return false;
    // Ids grow with the posting order, as do the shown rows' indexes.
    auto it = std::lower_bound(FView.begin(), FView.end(), bookmark, [&](size_t index, TBookmark id) { return FRecords[index].Id < id; });
    // The search gives the first shown row whose id is not lower, so the id must still be
    // compared. With ids 3, 7 and 9 shown, 5 lands on 7 and is refused.
    return it != FView.end() && FRecords[*it].Id == bookmark;
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckBrowse("move");
    // Posting can add a row to the view or remove one, so it has to come before the search.
    Post();
    // Ids grow with the posting order, as do the shown rows' indexes.
    auto it = std::lower_bound(FView.begin(), FView.end(), bookmark, [&](size_t index, TBookmark id) { return FRecords[index].Id < id; });
    if (bookmark == NoBookmark || it == FView.end() || FRecords[*it].Id != bookmark)
        throw EDatabaseError("Record not found: it was deleted or is filtered out");
    FBof = FEof = false;
    SetCurrent(static_cast<int>(it - FView.begin()));
}

void TDataSet::DisableControls()
{
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls is ignored, so the count cannot go below zero.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        Notify(TDataEvent::deDataSetChange);
    }
}

void TDataSet::Notify(TDataEvent event)
{
    if (FDisableCount > 0) {
        // Which event was held back is not kept, so EnableControls reports a change of the whole
        // data set.
        FChangedWhileDisabled = true;
        return;
    }
    // A control may detach itself (or another) while it is told.
    std::vector<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(event);
}

void TDataSet::SetFilter(const std::string& filter)
{
    std::unique_ptr<TFilterExpression> expression;
    // While filtering is off the text is only stored, and mistakes in it show up when it is
    // switched on. Compiling comes before the members are assigned, so an exception leaves the old
    // text and expression in force.
    if (FFiltered && filter.find_first_not_of(" \t\r\n") != std::string::npos) {
        expression = TFilterExpression::Compile(filter, [this](const std::string& name, TFilterExpression::TFieldInfo& info) {
            TField* field = FindField(name);
            if (!field)
                return false;
            // Matches is given a record's stored values, and calculated values are not among them.
            if (field->GetFieldKind() == TFieldKind::fkCalculated)
                throw EDatabaseError("Filter expression error: field \"" + name + "\" is calculated and cannot be filtered on");
            if (field->GetDataType() == TFieldType::ftMemo || field->GetDataType() == TFieldType::ftBlob
                || field->GetDataType() == TFieldType::ftGraphic)
                throw EDatabaseError("Filter expression error: field \"" + name + "\" holds bytes and cannot be filtered on");
            // The expression refers to a field by its number, the same index its value has in a
            // record.
            info = { field->GetFieldNo(), field->GetDataType() };
            return true;
        });
    }
    // Only a change of what is shown moves the cursor to the first row.
    bool wasFiltering = FExpression != nullptr;
    FFilter = filter;
    FExpression = std::move(expression);
    // Rebuild posts a pending record, which is then already judged by the new filter.
    if (GetActive() && (wasFiltering || FExpression))
        Rebuild();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (FFiltered == filtered)
        return;
    // A filter that does not compile leaves filtering as it was.
    TValueRestorer undo(FFiltered, filtered);
    // SetFilter looks at FFiltered to decide whether to compile, so the flag has to be changed
    // before the call and put back if it throws.
    SetFilter(FFilter);
    undo.Keep();
}

bool TDataSet::Accepts(const TRecord& record) const
{
    return !FExpression || FExpression->Matches(record.Values);
}

void TDataSet::Rebuild()
{
    // Post needs FCurrent and the old view to find the edited record, so it must run before the
    // view is cleared.
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit)
        Post();
    FView.clear();
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (Accepts(FRecords[i]))
            FView.push_back(i);
    FBof = true;
    FEof = FView.empty();
    FCurrent = FView.empty() ? -1 : 0;
    CalculateFields();
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::CalculateFields()
{
    // Blanking first makes calculated fields read as null when there is no row or no handler,
    // instead of keeping the last row's values.
    FCalc = BlankValues();
    if (!OnCalcFields || FCurrent < 0)
        return;
    bool any = std::any_of(FFields.begin(), FFields.end(), [](const auto& f) { return f->GetFieldKind() == TFieldKind::fkCalculated; });
    if (!any)
        return;
    // In this state WriteValue accepts calculated fields and CheckBrowse refuses moves and edits.
    // The old state comes back even if the handler throws.
    TValueRestorer restore(FState, TDataSetState::dsCalcFields);
    OnCalcFields(this);
}

const std::string& TDataSet::GetFieldDefName(int index) const
{
    if (index < 0 || index >= GetFieldDefCount())
        throw EDatabaseError("Field definition index " + std::to_string(index) + " out of range");
    return FFieldDefs[static_cast<size_t>(index)].Name;
}

const TDataSet::TFieldDef* TDataSet::FindFieldDef(const std::string& name) const
{
    for (const TFieldDef& def : FFieldDefs)
        if (SameName(def.Name, name))
            return &def;
    return nullptr;
}

int TDataSet::FieldOrderOf(const TField* field) const
{
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].get() == field)
            return static_cast<int>(i);
    return -1;
}

void TDataSet::MoveField(TField* field, int index)
{
    int from = FieldOrderOf(field);
    // A null pointer or a field of another data set is ignored.
    if (from < 0)
        return;
    int to = std::clamp(index, 0, GetFieldCount() - 1);
    if (from == to)
        return;
    auto moving = std::move(FFields[static_cast<size_t>(from)]);
    FFields.erase(FFields.begin() + from);
    // The index is the place the field has afterwards. Moving A to 2 in A, B, C, D first leaves B,
    // C, D and then gives B, C, A, D. The TField object itself stays where it is, so pointers to
    // it remain valid.
    FFields.insert(FFields.begin() + to, std::move(moving));
    FieldLayoutChanged();
}

void TDataSet::FieldLayoutChanged()
{
    if (GetActive())
        Notify(TDataEvent::deLayoutChange);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowse("move");
    Post();
    if (FView.empty()) {
        FBof = FEof = true;
        return 0;
    }
    // The sum is formed in long long because a large distance could overflow an int. With five
    // rows, position 3 and distance 4, the target is 7 and the last row 4: FEof is set, the cursor
    // goes to 4 and the result is 1. Landing exactly on the last row does not set FEof.
    long long target = static_cast<long long>(FCurrent) + distance;
    long long last = static_cast<long long>(FView.size()) - 1;
    FBof = target < 0;
    FEof = target > last;
    int position = static_cast<int>(std::clamp<long long>(target, 0, last));
    int moved = position - FCurrent;
    if (moved != 0)
        SetCurrent(position);
    return moved;
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    // Ids grow with the posting order, which is the row order.
    return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

bool KeyMatches(const TField& field, const TFieldValue& value, const TFieldValue& key, TLocateOptions options)
{
    const auto* text = std::get_if<std::string>(&value);
    const auto* keyText = std::get_if<std::string>(&key);
    if (text && keyText) {
        std::string a = *text;
        std::string b = *keyText;
        if (options & loCaseInsensitive) {
            a = AnsiUpperCase(a);
            b = AnsiUpperCase(b);
        }
        // With a partial key, "Smithson" matches "Smith" but "Smi" does not.
        if (options & loPartialKey)
            return a.compare(0, b.size(), b) == 0;
        return a == b;
    }
    if (std::holds_alternative<std::monostate>(key))
        return std::holds_alternative<std::monostate>(value);
    // A text key for a field that holds no text is compared with the field's own text form, and
    // the options do not apply. GetAsString belongs to the field and not to value, which is why
    // Locate points the read row at this row first.
    if (keyText && !std::holds_alternative<std::monostate>(value))
        return field.GetAsString() == *keyText;
    // Variants holding different types are never equal, so without this an integer key 3 would not
    // find 3.0 in a float field.
    if (std::holds_alternative<double>(value) && std::holds_alternative<int32_t>(key))
        return std::get<double>(value) == std::get<int32_t>(key);
    return value == key;
}

}

bool TDataSet::Locate(const std::string& fieldName, const TFieldValue& key, TLocateOptions options)
{
    // The search starts at the first shown row, not after the current one.
    CheckBrowse("locate");
    Post();
    TField* field = FieldByName(fieldName);
    size_t slot = static_cast<size_t>(field->GetFieldNo());
    bool calculated = field->GetFieldKind() == TFieldKind::fkCalculated;
    std::vector<TFieldValue> calc;
    for (size_t row = 0; row < FView.size(); ++row) {
        int position = static_cast<int>(row);
        // This runs the OnCalcFields handler for each row tried, so it is done only when the field
        // searched is calculated.
        if (calculated)
            CalculateInto(position, calc);
        const TFieldValue& value = calculated ? calc[slot] : FRecords[FView[row]].Values[slot];
        // Text conversions read the field, so read the row through it.
        int savedRead = FReadRow;
        FReadRow = position;
        // Lends this row's calculated values to ReadValue, and the second swap gives back those of
        // SetReadRow. Swapping vectors keeps references to their elements valid, so value still
        // refers to the same element.
        FReadCalc.swap(calc);
        bool match = KeyMatches(*field, value, key, options);
        FReadCalc.swap(calc);
        FReadRow = savedRead;
        if (match) {
            FBof = FEof = false;
            SetCurrent(position);
            return true;
        }
    }
    return false;
}

void TDataSet::Refresh()
{
    CheckBrowse("refresh");
    // Taken before Rebuild, which moves the cursor to the first row. During an insert it is the
    // row that was current before it.
    TBookmark current = GetBookmark();
    // Rebuild and GotoBookmark would each tell the controls. This way they hear once, when the
    // cursor has its final place.
    TControlsDisabled quiet(this);
    Rebuild();
    if (BookmarkValid(current))
        GotoBookmark(current);
}

void TDataSet::SetReadRow(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= FView.size()) {
        FReadRow = -1;
        FReadCalc.clear();
        return;
    }
    FReadRow = position;
    // For the current row ReadValue uses FCalc, so nothing needs to be calculated.
    if (position != FCurrent)
        CalculateInto(position, FReadCalc);
}

void TDataSet::CalculateInto(int position, std::vector<TFieldValue>& calc)
{
    calc = BlankValues();
    bool any = std::any_of(FFields.begin(), FFields.end(), [](const auto& f) { return f->GetFieldKind() == TFieldKind::fkCalculated; });
    if (!OnCalcFields || !any)
        return;
    // The handler reads the row as current and writes FCalc: run it there
    // and put everything back.
    TValueRestorer current(FCurrent, position);
    TValueRestorer read(FReadRow, -1);
    TValueRestorer fields(FCalc, BlankValues());
    // This also keeps the handler from reading the edit buffer when a record is being edited: it
    // gets the stored values of the row at position.
    TValueRestorer state(FState, TDataSetState::dsCalcFields);
    OnCalcFields(this);
    // The results must be taken out before the scope ends, as the restorer then puts the current
    // row's values back into FCalc.
    calc.swap(FCalc);
}
