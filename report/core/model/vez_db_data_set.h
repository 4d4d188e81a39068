#pragma once

#include "platform/data/data_set.h"
#include "report/core/model/vez_data_set.h"

#include <map>
#include <utility>
#include <vector>

class TDataSource;

// A source over a database layer: field names may be given aliases, and a
// field hidden. FieldAliases holds lines "field=alias"; a line whose field
// name begins with "-" hides that field.
class TvezCustomDBDataSet : public TvezDataSet {
public:
    explicit TvezCustomDBDataSet(TComponent* AOwner);
    ~TvezCustomDBDataSet() override;

    // The field an alias names (the alias itself when no line gives it),
    // and the alias of a field (the field's name when none).
    std::string ConvertAlias(const std::string& alias) const;
    std::string GetAlias(const std::string& field) const;
    int FieldsCount() override;

    TStringList& GetFieldAliases() { return FFieldAliases; }
    bool GetCloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool value) { FCloseDataSource = value; }
    // Kept and stored for the templates that set it; nothing reads it.
    bool GetOpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool value) { FOpenDataSource = value; }

protected:
    // The visible field names (aliases where given), each with the field it
    // reads, or null when the table has no such field. Names match in any
    // letter case; a build asks the same few spellings for every record, so
    // the spellings asked are kept with their entries and found by plain
    // comparison first.
    class TFieldCache {
    public:
        // The spellings point into the map: a copy would point into the
        // original's entries.
        TFieldCache() = default;
        TFieldCache(const TFieldCache&) = delete;
        TFieldCache& operator=(const TFieldCache&) = delete;

        void Clear();
        void Add(const std::string& name, TField* field) { FByName.emplace(name, field); }
        bool Empty() const { return FByName.empty(); }
        // The entry of the name; null when there is none.
        TField* const* Find(const std::string& name);

    private:
        struct TCaseLess {
            bool operator()(const std::string& a, const std::string& b) const;
        };
        std::map<std::string, TField*, TCaseLess> FByName;
        std::vector<std::pair<std::string, TField* const*>> FAsked;
    };
    TFieldCache& GetFieldCache() { return FFieldCache; }

private:
    TStringList FFieldAliases;
    bool FCloseDataSource { false };
    bool FOpenDataSource { true };
    TFieldCache FFieldCache;
};

// A source over a table of the program (the events table), given directly
// or through a data source. For the length of a build it hooks the table's
// AfterOpen and BeforeClose and gives the table's own handlers back at the
// end, with the table on the record it stood on when the build started.
class TvezDBDataset final : public TvezCustomDBDataSet {
public:
    explicit TvezDBDataset(TComponent* AOwner);
    ~TvezDBDataset() override;

    // Raises "dbNotConn" without a table.
    void Initialize() override;
    void Finalize() override;
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    // A field the source does not know gives Null and one line in the
    // report's errors ("dbFldNotFound"); so does every field of a source
    // without a table ("dbNotConn").
    TVariant GetValue(const std::string& name) override;
    std::string GetDisplayText(const std::string& name) override;
    int GetDisplayWidth(const std::string& name) override;
    TvezFieldType GetFieldType(const std::string& name) override;
    bool IsBlobField(const std::string& name) override;
    int RecordCount() override;
    void AssignBlobTo(const std::string& name, TObject* target) override;
    void GetFieldList(TStrings& list) override;

    // Setting one clears the other.
    TDataSet* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    TDataSource* GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* value);
    // The table read: DataSet, else DataSource's, else null.
    TDataSet* GetTable() const;

    void Notification(TComponent* component, TOperation operation) override;

private:
    // Opens the source on first use; false (with the error recorded) when
    // there is no table to open.
    bool EnsureOpen();
    void BuildFieldCache();
    void Hook(TDataSet& table);
    void Unhook();
    // The text of "dbFldNotFound" for name.
    std::string NotFoundText(const std::string& name) const;
    TField* CachedField(const std::string& name);

    TDataSet* FDataSet { nullptr };
    TDataSource* FDataSource { nullptr };
    bool FOpened { false };
    // The record current when the source opened, for ranges starting or
    // ending there.
    TBookmark FBookmark { NoBookmark };
    bool FCurrentEnd { false };
    // The record the user stood on when the build started, given back at
    // its end, and whether the table's controls were held still meanwhile
    // (a grid would otherwise follow every record the build reads).
    TBookmark FStartRecord { NoBookmark };
    bool FControlsHeld { false };
    // The table hooked and the handlers it had before.
    TDataSet* FHooked { nullptr };
    TDataSetNotifyEvent FSavedAfterOpen;
    TDataSetNotifyEvent FSavedBeforeClose;
};
