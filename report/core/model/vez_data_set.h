#pragma once

#include "platform/core/critical_section.h"
#include "platform/core/string_list.h"
#include "platform/variant/variant.h"
#include "report/core/model/vez_dialog_component.h"

#include <functional>
#include <string>
#include <vector>

// Where a data source's records start: at the first, or at the record the
// wrapped table stands on when the build starts.
enum TvezRangeBegin { rbFirst, rbCurrent };
// Where they end: at the last, at the record current when the build
// started, or after RangeEndCount records.
enum TvezRangeEnd { reLast, reCurrent, reCount };
// How an expression treats a field's values.
enum TvezFieldType { fftNumeric, fftString, fftBoolean };

using TvezCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;
using TvezUserDSGetValueEvent = std::function<void(const std::string& VarName, TVariant& Value)>;

// Raised for a data source that cannot serve: not connected to data, or
// given a name no report could use.
class EvezDataSetError : public Exception {
public:
    using Exception::Exception;
};

// The cursor a report's engine drives: First, Next and Eof walk the
// records, values are read by field name. This base serves counted ranges
// only (RangeEnd reCount yields exactly RangeEndCount records), which is
// what a band printed a fixed number of times needs; descendants serve real
// data. Every data source is listed process-wide while it exists, so that
// reports find sources by their UserName.
class TvezDataSet : public TvezDialogComponent {
public:
    explicit TvezDataSet(TComponent* AOwner);
    ~TvezDataSet() override;

    virtual std::string GetDisplayText(const std::string& name);
    virtual int GetDisplayWidth(const std::string& name);
    virtual TvezFieldType GetFieldType(const std::string& name);
    virtual TVariant GetValue(const std::string& name);
    // Refuses a name blank after trimming with "prInvProp".
    virtual void SetUserName(const std::string& value);
    // A build starts and ends with the source.
    virtual void Initialize() { }
    virtual void Finalize() { }
    virtual void Open();
    virtual void Close();
    virtual void First();
    virtual void Next();
    virtual void Prior();
    virtual bool Eof();
    virtual int FieldsCount() { return 0; }
    virtual bool IsBlobField(const std::string& name);
    virtual int RecordCount();
    // Puts a blob field's contents into target: a TWideStrings gets its
    // lines, a stream its bytes.
    virtual void AssignBlobTo(const std::string& name, TObject* target);
    virtual void GetFieldList(TStrings& list);
    bool HasField(const std::string& name);

    // The records read since First: 0 on the first.
    int GetRecNo() const { return FRecNo; }

    // The name follows a new component name while it was the old one (or
    // empty).
    void SetName(const std::string& name) override;
    const std::string& GetUserName() const { return FUserName; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    TvezRangeBegin GetRangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TvezRangeBegin value) { FRangeBegin = value; }
    TvezRangeEnd GetRangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TvezRangeEnd value) { FRangeEnd = value; }
    int GetRangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int value) { FRangeEndCount = value; }

    // The report that builds with this source now, set by its data-source
    // list; errors of reading go to its error list. Without one, to the
    // report the source belongs to.
    TvezReportLink* GetReportLink() const { return FReportLink; }
    void SetReportLink(TvezReportLink* report) { FReportLink = report; }

    TvezCheckEOFEvent OnCheckEOF;
    TNotifyEvent OnFirst;
    TNotifyEvent OnNext;
    TNotifyEvent OnPrior;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

protected:
    // The report whose error list gets this source's errors; null when
    // none.
    TvezReportLink* ErrorReport() const;
    // Adds one line to that list.
    void AddError(const std::string& message) const;

private:
    int FRecNo { 0 };
    bool FEndReached { false };
    bool FEnabled { true };
    TvezRangeBegin FRangeBegin { rbFirst };
    TvezRangeEnd FRangeEnd { reLast };
    int FRangeEndCount { 0 };
    std::string FUserName;
    TvezReportLink* FReportLink { nullptr };
};

// A source whose field names are listed and whose values a handler gives.
class TvezUserDataSet : public TvezDataSet {
public:
    explicit TvezUserDataSet(TComponent* AOwner);
    ~TvezUserDataSet() override;

    std::string GetDisplayText(const std::string& name) override;
    TVariant GetValue(const std::string& name) override;
    int FieldsCount() override { return FFields.Count(); }
    void GetFieldList(TStrings& list) override;

    // One field name a line.
    TStringList& GetFields() { return FFields; }

    TvezUserDSGetValueEvent OnGetValue;

private:
    TStringList FFields;
};

// The process-wide list of data sources. Reports of several threads may
// resolve names at once, so every access holds its lock.
class TvezGlobalDataSetList final {
public:
    void Lock() { FSection.Enter(); }
    void Unlock() { FSection.Leave(); }
    // Under the lock.
    void Add(TvezDataSet* dataSet);
    void Remove(TvezDataSet* dataSet);
    const std::vector<TvezDataSet*>& Items() const { return FItems; }

private:
    TCriticalSection FSection;
    std::vector<TvezDataSet*> FItems;
};

// Made by vezInitialize (or on first use), freed by vezFinalize.
TvezGlobalDataSetList& vezDataSetList();
void vezFreeDataSetList();

// The source whose UserName is name (without regard to case): null for an
// empty name; current when owner is null or no source matches. Sources
// that belong to another report than owner (when owner is a report) are
// skipped, so two reports may each have a source of the same name.
TvezDataSet* vezFindDataSet(TvezDataSet* current, const std::string& name, TComponent* owner);
// A link from an object to a data source, by reference or by the name a
// template gives; the object hears (through its Notification, which calls
// Removed) when the source is freed.
class TvezDataSetRef final {
public:
    explicit TvezDataSetRef(TComponent& holder)
        : FHolder(holder)
    {
    }
    ~TvezDataSetRef() { Set(nullptr); }
    TvezDataSetRef(const TvezDataSetRef&) = delete;
    TvezDataSetRef& operator=(const TvezDataSetRef&) = delete;

    TvezDataSet* Get() const { return FDataSet; }
    // Stores the source's UserName as the name.
    void Set(TvezDataSet* value);
    // The source's UserName, or the name stored while there is none.
    std::string GetName() const;
    // Stores the name and looks it up among owner's sources (vezFindDataSet).
    void SetName(const std::string& value, TComponent* owner);
    // Forgets component when it is the source.
    void Removed(TComponent* component);

private:
    void Link(TvezDataSet* value);

    TComponent& FHolder;
    TvezDataSet* FDataSet { nullptr };
    std::string FName;
};

// Lists every enabled source with a UserName: the name, the source as the
// line's object.
void vezGetDataSetList(TStrings& list);

// Publishes the data sources' properties to templates and scripts and
// enters their classes by name; once.
void vezRegisterDataSetClasses();
