/*
 * Serves records to reports and lets them find their data sources by name. Sources enter a shared,
 * locked list when constructed and leave it when destroyed; vezFindDataSet searches that list, and
 * TvezDataSetRef keeps the result together with the name it came from. The base source walks a
 * counted range with First, Eof and Next and passes each step to its handlers, while
 * TvezUserDataSet takes its values from a handler.
 */
#include "report/core/model/vez_data_set.h"

#include "platform/core/text_case.h"
#include "report/core/text/engine_resources.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Blank after trimming: nothing but characters up to the space.
bool IsBlank(const std::string& text)
{
    // Without the cast, bytes above 127 would be negative where char is signed and would count as
    // blank. Empty text is blank too.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Holds the source list's lock for a scope.
class TListLock final {
public:
    explicit TListLock(TvezGlobalDataSetList& list)
        : FList(list)
    {
        FList.Lock();
    }
    ~TListLock() { FList.Unlock(); }
    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

private:
    TvezGlobalDataSetList& FList;
};

}

namespace {

// Made by vezInitialize (or the first use before it) and freed by
// vezFinalize, after the last report.
std::atomic<TvezGlobalDataSetList*> GlobalList { nullptr };

}

TvezGlobalDataSetList& vezDataSetList()
{
    TvezGlobalDataSetList* list = GlobalList.load(std::memory_order_acquire);
    if (!list) {
        auto made = std::make_unique<TvezGlobalDataSetList>();
        // Two threads may both get here with a list of their own. The one that loses the exchange
        // gets the winner's pointer in list, and its own copy is freed with made.
        if (GlobalList.compare_exchange_strong(list, made.get(), std::memory_order_acq_rel))
            list = made.release();
    }
    return *list;
}

// Swapping in null first makes a second call delete null, which does nothing.
void vezFreeDataSetList() { delete GlobalList.exchange(nullptr, std::memory_order_acq_rel); }

void TvezGlobalDataSetList::Add(TvezDataSet* dataSet)
{
    TListLock lock(*this);
    FItems.push_back(dataSet);
}

void TvezGlobalDataSetList::Remove(TvezDataSet* dataSet)
{
    TListLock lock(*this);
    FItems.erase(std::remove(FItems.begin(), FItems.end(), dataSet), FItems.end());
}

TvezDataSet* vezFindDataSet(TvezDataSet* current, const std::string& name, TComponent* owner)
{
    if (name.empty())
        return nullptr;
    if (!owner)
        return current;
    // When owner is not a report this is null and the search takes sources of any report. A source
    // without a report matches for every report.
    auto* report = dynamic_cast<TvezReportLink*>(owner);
    TvezGlobalDataSetList& list = vezDataSetList();
    TListLock lock(list);
    for (TvezDataSet* dataSet : list.Items()) {
        if (report) {
            TvezReportLink* its = dataSet->GetReport();
            if (its && its != report)
                continue;
        }
        if (SameText(dataSet->GetUserName(), name))
            return dataSet;
    }
    return current;
}

void TvezDataSetRef::Link(TvezDataSet* value)
{
    // Returning here keeps the holder from being registered twice with one source. The stored name
    // is left to the callers.
    if (value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveFreeNotification(&FHolder);
    FDataSet = value;
    if (FDataSet)
        FDataSet->FreeNotification(&FHolder);
}

void TvezDataSetRef::Set(TvezDataSet* value)
{
    // Setting null while nothing is linked ends here too, so a name that SetName could not resolve
    // is kept.
    if (value == FDataSet)
        return;
    Link(value);
    FName = FDataSet ? FDataSet->GetUserName() : std::string();
}

std::string TvezDataSetRef::GetName() const { return FDataSet ? FDataSet->GetUserName() : FName; }

void TvezDataSetRef::SetName(const std::string& value, TComponent* owner)
{
    FName = value;
    // With no match the present link stays, and GetName then gives the linked source's name, not
    // value. An empty value unlinks.
    Link(vezFindDataSet(FDataSet, value, owner));
}

void TvezDataSetRef::Removed(TComponent* component)
{
    // The source is already being freed, so the link is just dropped, without asking it to remove
    // the notification.
    if (component && component == FDataSet)
        FDataSet = nullptr;
}

void vezGetDataSetList(TStrings& list)
{
    TvezGlobalDataSetList& sources = vezDataSetList();
    // Held until the list is filled, so a source being destroyed on another thread waits in
    // Remove.
    TListLock lock(sources);
    list.Clear();
    for (TvezDataSet* dataSet : sources.Items())
        if (dataSet->GetEnabled() && !dataSet->GetUserName().empty())
            list.AddObject(dataSet->GetUserName(), dataSet);
}

TvezDataSet::TvezDataSet(TComponent* AOwner)
    : TvezDialogComponent(AOwner)
{
    vezRegisterDataSetClasses();
    // The UserName is still empty here, so no lookup by name can return the source until it gets
    // one.
    vezDataSetList().Add(this);
}

TvezDataSet::~TvezDataSet() { vezDataSetList().Remove(this); }

void TvezDataSet::SetName(const std::string& name)
{
    // Read before the base class changes it. Renaming Data1 to Orders also turns a UserName of
    // Data1 into Orders, but one of Customers stays.
    const std::string old = GetName();
    TvezDialogComponent::SetName(name);
    if (!name.empty() && (FUserName.empty() || FUserName == old))
        FUserName = GetName();
}

void TvezDataSet::SetUserName(const std::string& value)
{
    if (IsBlank(value))
        throw EvezDataSetError(vezResources().Get("prInvProp"));
    // Stored as given, with any spaces around it.
    FUserName = value;
}

TvezReportLink* TvezDataSet::ErrorReport() const { return FReportLink ? FReportLink : GetReport(); }

void TvezDataSet::AddError(const std::string& message) const
{
    if (TvezReportLink* report = ErrorReport())
        report->GetErrors().Add(message);
}

std::string TvezDataSet::GetDisplayText(const std::string& name)
{
    (void)name;
    return {};
}

int TvezDataSet::GetDisplayWidth(const std::string& name)
{
    (void)name;
    return 10;
}

TvezFieldType TvezDataSet::GetFieldType(const std::string& name)
{
    (void)name;
    return fftNumeric;
}

TVariant TvezDataSet::GetValue(const std::string& name)
{
    (void)name;
    return Null();
}

void TvezDataSet::Open()
{
    if (OnOpen)
        OnOpen(this);
}

void TvezDataSet::Close()
{
    if (OnClose)
        OnClose(this);
}

void TvezDataSet::First()
{
    FRecNo = 0;
    FEndReached = false;
    if (OnFirst)
        OnFirst(this);
}

void TvezDataSet::Next()
{
    FEndReached = false;
    ++FRecNo;
    // With RangeEndCount 3, First gives record 0 and two calls give 1 and 2. The third reaches 3,
    // goes back to 2 and sets FEndReached, without calling OnNext.
    if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) {
        // The counted range has its last record: the counter stays on it.
        FRecNo = FRangeEndCount - 1;
        FEndReached = true;
        return;
    }
    if (OnNext)
        OnNext(this);
}

void TvezDataSet::Prior()
{
    --FRecNo;
    if (OnPrior)
        OnPrior(this);
}

bool TvezDataSet::Eof()
{
    // The flag is needed because Next puts the counter back inside the range. A count of 0 is at
    // its end straight after First. The handler gets this result and may overrule it.
    bool eof = FRangeEnd == reCount && (FRecNo >= FRangeEndCount || FEndReached);
    if (OnCheckEOF)
        OnCheckEOF(this, eof);
    return eof;
}

bool TvezDataSet::IsBlobField(const std::string& name)
{
    (void)name;
    return false;
}

// The count is known here only for a counted range from the first record; otherwise 0 is returned.
int TvezDataSet::RecordCount() { return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0; }

void TvezDataSet::AssignBlobTo(const std::string& name, TObject* target)
{
    (void)name;
    (void)target;
}

void TvezDataSet::GetFieldList(TStrings& list) { list.Clear(); }

bool TvezDataSet::HasField(const std::string& name)
{
    TStringList fields;
    // Goes through the virtual list, so a descendant that overrides GetFieldList is covered here
    // as well.
    GetFieldList(fields);
    for (int i = 0; i < fields.Count(); ++i)
        if (SameText(fields.Get(i), name))
            return true;
    return false;
}

TvezUserDataSet::TvezUserDataSet(TComponent* AOwner)
    : TvezDataSet(AOwner)
{
}

TvezUserDataSet::~TvezUserDataSet() = default;

void TvezUserDataSet::GetFieldList(TStrings& list)
{
    list.Clear();
    list.AddStrings(FFields);
}

TVariant TvezUserDataSet::GetValue(const std::string& name)
{
    // Starts as Null, so a handler that ignores an unknown name leaves Null as the answer.
    TVariant value = Null();
    if (OnGetValue)
        OnGetValue(name, value);
    return value;
}

std::string TvezUserDataSet::GetDisplayText(const std::string& name)
{
    if (!OnGetValue)
        return {};
    return VarToStr(GetValue(name));
}
