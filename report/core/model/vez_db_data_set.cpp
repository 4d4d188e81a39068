/*
 * Reads a table for the report engine under visible field names, which may be aliases. A build
 * starts with Initialize, which hooks the table's events and notes its record; the first access
 * then opens the source through EnsureOpen and fills the field cache, and later reads go through
 * that cache. Finalize puts the record, the controls and the handlers back, in that order. The
 * table may be closed or freed at any time in between, so the hooks and Notification drop
 * bookmarks, cached fields and pointers that would no longer be valid.
 */
#include "report/core/model/vez_db_data_set.h"

#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/core/utf16.h"
#include "platform/data/data_source.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/wide_strings.h"

namespace {

// The part of an alias line before the first "=", and after it.
std::string NamePart(const std::string& line)
{
    // Only the first "=" divides the line: "ID=a=b" has the name "ID" and the alias "a=b".
    size_t at = line.find('=');
    return at == std::string::npos ? line : line.substr(0, at);
}

std::string AliasPart(const std::string& line)
{
    size_t at = line.find('=');
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// A field's value as the engine computes with it. Large integers keep all
// their 64 bits: a value beyond 32 bits must print as it is.
TVariant FieldValue(const TField& field)
{
    const TFieldValue& value = field.GetValue();
    if (std::holds_alternative<std::monostate>(value))
        return Null();
    // Wide fields hold UTF-8 here and become UTF-16 variants; other text goes through as its bytes
    // stand.
    if (const auto* text = std::get_if<std::string>(&value))
        return field.GetDataType() == TFieldType::ftWideString ? TVariant(Utf8ToUtf16(*text)) : TVariant(*text);
    if (const auto* i = std::get_if<int32_t>(&value))
        return TVariant(*i);
    if (const auto* b = std::get_if<bool>(&value))
        return TVariant(*b);
    if (const auto* l = std::get_if<int64_t>(&value))
        return TVariant(*l);
    // Only a double is left at this point; std::get would throw for another kind. The field's type
    // tells a date from a plain number.
    double d = std::get<double>(value);
    return field.GetDataType() == TFieldType::ftDateTime ? VarFromDateTime(d) : TVariant(d);
}

}

bool TvezCustomDBDataSet::TFieldCache::TCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Names that differ only in letter case are one key, so the first one added keeps its entry
    // and a later one is ignored.
    return AnsiCompareText(a, b) < 0;
}

void TvezCustomDBDataSet::TFieldCache::Clear()
{
    // The spellings hold pointers into the map, so the two must be emptied together.
    FAsked.clear();
    FByName.clear();
}

TField* const* TvezCustomDBDataSet::TFieldCache::Find(const std::string& name)
{
    // The comparison is exact, so "Name" and "NAME" take two places here that point to the same
    // map entry.
    for (const auto& [asked, entry] : FAsked)
        if (asked == name)
            return entry;
    auto it = FByName.find(name);
    if (it == FByName.end())
        return nullptr;
    // The map's entries stay where they are until it is cleared, which
    // clears the spellings too; a few dozen spellings are plenty.
    constexpr size_t kSpellings = 32;
    if (FAsked.size() < kSpellings)
        FAsked.emplace_back(name, &it->second);
    return &it->second;
}

TvezCustomDBDataSet::TvezCustomDBDataSet(TComponent* AOwner)
    : TvezDataSet(AOwner)
{
}

TvezCustomDBDataSet::~TvezCustomDBDataSet() = default;

std::string TvezCustomDBDataSet::ConvertAlias(const std::string& alias) const
{
    for (int i = 0; i < FFieldAliases.Count(); ++i) {
        const std::string line = FFieldAliases.Get(i);
        // A line without "=" is passed over, as its empty alias would match an empty name. With
        // "ID=Number", asking for "number" gives "ID".
        if (line.find('=') != std::string::npos && SameText(AliasPart(line), alias))
            return NamePart(line);
    }
    return alias;
}

std::string TvezCustomDBDataSet::GetAlias(const std::string& field) const
{
    for (int i = 0; i < FFieldAliases.Count(); ++i) {
        const std::string line = FFieldAliases.Get(i);
        if (SameText(NamePart(line), field))
            return AliasPart(line);
    }
    return field;
}

int TvezCustomDBDataSet::FieldsCount()
{
    TStringList fields;
    GetFieldList(fields);
    return fields.Count();
}

TvezDBDataset::TvezDBDataset(TComponent* AOwner)
    : TvezCustomDBDataSet(AOwner)
{
}

// The table can outlive this source, and its handlers hold a pointer to this object until they are
// taken back.
TvezDBDataset::~TvezDBDataset() { Unhook(); }

TDataSet* TvezDBDataset::GetTable() const
{
    if (FDataSet)
        return FDataSet;
    return FDataSource ? FDataSource->GetDataSet() : nullptr;
}

void TvezDBDataset::SetDataSet(TDataSet* value)
{
    // The notification is dropped only when the table really changes; setting the same one again
    // keeps it.
    if (FDataSet && FDataSet != value)
        FDataSet->RemoveFreeNotification(this);
    FDataSet = value;
    if (value) {
        value->FreeNotification(this);
        // The two setters call each other, but only for a value that is not null, so the call with
        // null ends the chain.
        SetDataSource(nullptr);
    }
}

void TvezDBDataset::SetDataSource(TDataSource* value)
{
    if (FDataSource && FDataSource != value)
        FDataSource->RemoveFreeNotification(this);
    FDataSource = value;
    if (value) {
        value->FreeNotification(this);
        SetDataSet(nullptr);
    }
}

void TvezDBDataset::Notification(TComponent* component, TOperation operation)
{
    TvezCustomDBDataSet::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // FHooked is compared separately because a table reached through a data source is not in
    // FDataSet.
    if (component == FHooked) {
        // The table is going: nothing to give back to it.
        FHooked = nullptr;
        FControlsHeld = false;
        FStartRecord = NoBookmark;
        FSavedAfterOpen = nullptr;
        FSavedBeforeClose = nullptr;
    }
    if (component == FDataSet)
        FDataSet = nullptr;
    if (component == FDataSource)
        FDataSource = nullptr;
    // The cached TField pointers belong to the table, so they go when no table is left, and the
    // source counts as closed.
    if (!GetTable()) {
        FOpened = false;
        FBookmark = NoBookmark;
        GetFieldCache().Clear();
    }
}

void TvezDBDataset::Hook(TDataSet& table)
{
    // Hooking twice without this would save our own handler as the table's, and it would then call
    // itself without end.
    Unhook();
    FHooked = &table;
    // SetDataSet has already asked for the notification for a direct table; one behind a data
    // source needs it here.
    if (&table != FDataSet)
        table.FreeNotification(this);
    FSavedAfterOpen = table.AfterOpen;
    FSavedBeforeClose = table.BeforeClose;
    table.AfterOpen = [this](TDataSet* dataSet) {
        // The cache is filled before the table's own handler runs, so that handler may already
        // read values through this source.
        BuildFieldCache();
        if (FSavedAfterOpen)
            FSavedAfterOpen(dataSet);
    };
    table.BeforeClose = [this](TDataSet* dataSet) {
        // The table's own handler runs first, while the bookmarks and the open state still hold.
        if (FSavedBeforeClose)
            FSavedBeforeClose(dataSet);
        FBookmark = NoBookmark;
        FStartRecord = NoBookmark;
        FOpened = false;
    };
}

void TvezDBDataset::Unhook()
{
    if (!FHooked)
        return;
    FHooked->AfterOpen = std::move(FSavedAfterOpen);
    FHooked->BeforeClose = std::move(FSavedBeforeClose);
    FSavedAfterOpen = nullptr;
    FSavedBeforeClose = nullptr;
    FHooked = nullptr;
}

void TvezDBDataset::Initialize()
{
    // A missing table stops the build here with an exception, while a later access through
    // EnsureOpen only adds an error line.
    TDataSet* table = GetTable();
    if (!table)
        throw EvezDataSetError(FormatChecked(vezResources().Get("dbNotConn"), "Компонент %s не подключен к данным", { GetName() }));
    Hook(*table);
    // Even a table that is already active counts as not opened, so the first access builds the
    // cache and takes the range bookmark afresh.
    FOpened = false;
    FCurrentEnd = false;
    FStartRecord = table->GetActive() ? table->GetBookmark() : NoBookmark;
    // The flag keeps DisableControls and EnableControls paired when Initialize runs again without
    // Finalize.
    if (!FControlsHeld) {
        table->DisableControls();
        FControlsHeld = true;
    }
}

void TvezDBDataset::Finalize()
{
    TDataSet* table = GetTable();
    // A table that was inactive at the start has no start record; the one noted when the source
    // opened is used then, if there is one.
    const TBookmark back = FStartRecord != NoBookmark ? FStartRecord : FBookmark;
    if (back != NoBookmark && table && table->GetActive() && table->BookmarkValid(back))
        table->GotoBookmark(back);
    FBookmark = NoBookmark;
    FStartRecord = NoBookmark;
    // Closing comes after the return to the record, which needs an active table, and before
    // Unhook, so BeforeClose still passes through our handler.
    if (GetCloseDataSource())
        Close();
    if (FControlsHeld) {
        FControlsHeld = false;
        // The hooked table is the one whose controls were held, even if the source has been given
        // another since. Unhook clears FHooked, so it must come later.
        if (TDataSet* held = FHooked ? FHooked : table)
            held->EnableControls();
    }
    Unhook();
    FOpened = false;
}

bool TvezDBDataset::EnsureOpen()
{
    if (FOpened)
        return true;
    if (!GetTable()) {
        AddError(FormatChecked(vezResources().Get("dbNotConn"), "Компонент %s не подключен к данным", { GetName() }));
        return false;
    }
    Open();
    return FOpened;
}

void TvezDBDataset::Open()
{
    TDataSet* table = GetTable();
    if (!table)
        return;
    // Set before the table opens, so that a handler of its AfterOpen that reads this source does
    // not open it a second time.
    FOpened = true;
    table->Open();
    // The AfterOpen hook fills the cache too, but a source opened without Initialize has no hook.
    BuildFieldCache();
    // The bookmark is taken before any navigation and only for ranges that start or end at the
    // current record.
    FBookmark = GetRangeBegin() == rbCurrent || GetRangeEnd() == reCurrent ? table->GetBookmark() : NoBookmark;
    TvezCustomDBDataSet::Open();
}

void TvezDBDataset::Close()
{
    TvezCustomDBDataSet::Close();
    FBookmark = NoBookmark;
    FOpened = false;
    if (TDataSet* table = GetTable())
        table->Close();
}

void TvezDBDataset::BuildFieldCache()
{
    TFieldCache& cache = GetFieldCache();
    cache.Clear();
    TDataSet* table = GetTable();
    TStringList names;
    GetFieldList(names);
    for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names.Get(i);
        // A name whose field the table lacks is still added, with null, so that it can be told
        // from an unknown name.
        cache.Add(name, table ? table->FindField(ConvertAlias(name)) : nullptr);
    }
}

void TvezDBDataset::GetFieldList(TStrings& list)
{
    list.Clear();
    const TStringList& aliases = GetFieldAliases();
    if (aliases.Count() > 0) {
        for (int i = 0; i < aliases.Count(); ++i) {
            const std::string line = aliases.Get(i);
            // With aliases given, only their lines are visible: "ID=Number" lists "Number",
            // "-ID=Number" lists nothing, and a table field without a line is left out.
            if (!line.empty() && line[0] != '-')
                list.Add(AliasPart(line));
        }
        return;
    }
    if (TDataSet* table = GetTable())
        for (int i = 0; i < table->GetFieldCount(); ++i)
            list.Add(table->GetField(i)->GetFieldName());
}

void TvezDBDataset::First()
{
    if (!EnsureOpen())
        return;
    TDataSet* table = GetTable();
    // The bookmark is checked because its record may have gone since the source opened; the range
    // then starts at the table's first record.
    if (GetRangeBegin() == rbCurrent && FBookmark != NoBookmark && table->BookmarkValid(FBookmark))
        table->GotoBookmark(FBookmark);
    else
        table->First();
    FCurrentEnd = false;
    TvezCustomDBDataSet::First();
}

void TvezDBDataset::Next()
{
    if (!EnsureOpen())
        return;
    FCurrentEnd = false;
    TDataSet* table = GetTable();
    // With the bookmark on record 4 and a start at 1, three calls reach record 4; the fourth
    // leaves the cursor there and only sets FCurrentEnd, which makes Eof true.
    if (GetRangeEnd() == reCurrent && FBookmark != NoBookmark && table->GetBookmark() == FBookmark) {
        // The range ends after the record that was current.
        FCurrentEnd = true;
        return;
    }
    table->Next();
    TvezCustomDBDataSet::Next();
}

void TvezDBDataset::Prior()
{
    if (!EnsureOpen())
        return;
    GetTable()->Prior();
    TvezCustomDBDataSet::Prior();
}

bool TvezDBDataset::Eof()
{
    if (!EnsureOpen())
        return true;
    return TvezCustomDBDataSet::Eof() || GetTable()->GetEof() || FCurrentEnd;
}

std::string TvezDBDataset::NotFoundText(const std::string& name) const
{
    return vezResources().Get("dbFldNotFound") + " " + GetUserName() + ".\"" + name + "\"";
}

// Null covers both an unknown name and a known one without a field. A caller that must tell them
// apart asks the cache itself, as AssignBlobTo does.
TField* TvezDBDataset::CachedField(const std::string& name)
{
    TField* const* entry = GetFieldCache().Find(name);
    return entry ? *entry : nullptr;
}

TVariant TvezDBDataset::GetValue(const std::string& name)
{
    if (!EnsureOpen())
        return Null();
    TField* field = CachedField(name);
    if (!field) {
        TvezReportLink* report = ErrorReport();
        AddError((report ? report->GetCurObject() : std::string()) + ": " + NotFoundText(name));
        return Null();
    }
    return FieldValue(*field);
}

std::string TvezDBDataset::GetDisplayText(const std::string& name)
{
    // Without an active table the text is a placeholder made of the source and field names, such
    // as Orders."Total".
    if (!EnsureOpen() || !GetTable()->GetActive())
        return GetUserName() + ".\"" + name + "\"";
    TField* field = CachedField(name);
    // An empty cache with no aliases is a table without fields of its own
    // to list; with aliases every field is hidden, and a hidden field is
    // never shown under any name.
    if (!field && GetFieldCache().Empty() && GetFieldAliases().Count() == 0)
        field = GetTable()->FindField(name);
    if (!field) {
        std::string text = NotFoundText(name);
        TvezReportLink* report = ErrorReport();
        AddError((report ? report->GetCurObject() : std::string()) + ": " + text);
        return text;
    }
    if (field->GetDataType() == TFieldType::ftWideString)
        return field->GetAsString();
    return field->GetDisplayText();
}

int TvezDBDataset::GetDisplayWidth(const std::string& name)
{
    // Nothing is opened for a width: a closed table without field objects is asked for its field
    // definitions. A string defined with size 40 gives 40, and an unknown field 10.
    TDataSet* table = GetTable();
    if (!table)
        return 10;
    const std::string fieldName = ConvertAlias(name);
    if (TField* field = table->FindField(fieldName))
        return field->GetDisplayWidth();
    const TDataSet::TFieldDef* def = table->FindFieldDef(fieldName);
    if (!def)
        return 10;
    switch (def->Type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: return def->Size;
    case TFieldType::ftDateTime: return 20;
    case TFieldType::ftLargeint: return 15;
    default: return 10;
    }
}

TvezFieldType TvezDBDataset::GetFieldType(const std::string& name)
{
    // The table is asked directly, not through the cache, so this works before the source opens.
    // Dates, and names without a field, count as numeric.
    TDataSet* table = GetTable();
    TField* field = table ? table->FindField(ConvertAlias(name)) : nullptr;
    if (!field)
        return fftNumeric;
    switch (field->GetDataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideString: return fftString;
    case TFieldType::ftBoolean: return fftBoolean;
    default: return fftNumeric;
    }
}

bool TvezDBDataset::IsBlobField(const std::string& name)
{
    if (!EnsureOpen())
        return false;
    TField* field = CachedField(name);
    return field && field->IsBlob();
}

int TvezDBDataset::RecordCount()
{
    if (!EnsureOpen())
        return 0;
    return GetTable()->GetRecordCount();
}

void TvezDBDataset::AssignBlobTo(const std::string& name, TObject* target)
{
    if (!EnsureOpen())
        return;
    // An unknown name is an error for the caller; a known name without a blob field leaves the
    // target unchanged.
    if (!GetFieldCache().Find(name))
        throw EvezDataSetError(NotFoundText(name));
    TField* field = CachedField(name);
    if (!field || !field->IsBlob())
        return;
    if (auto* lines = dynamic_cast<TWideStrings*>(target)) {
        TMemoryStream bytes;
        field->SaveToStream(bytes);
        // Saving leaves the position at the end, so without the rewind no text would be loaded.
        bytes.SetPosition(0);
        TStringList text;
        text.LoadFromStream(bytes);
        lines->Assign(text);
    } else if (auto* stream = dynamic_cast<TStream*>(target)) {
        field->SaveToStream(*stream);
        // The caller gets the stream ready to read from its start.
        stream->SetPosition(0);
    }
}
