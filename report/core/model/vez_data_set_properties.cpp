/*
 * Describes the report's data sources to the property system: each property gets a name, a type
 * and accessors that carry its value as a 64-bit ordinal, a string or an object. The helpers at
 * the top build one description, and the two Publish functions fill in accessors for the base
 * source and for its descendants. vezRegisterDataSetClasses is the entry point: it publishes the
 * component properties first, then these, and last registers the classes.
 */
#include "platform/data/data_source.h"
#include "report/core/model/vez_database.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_publish.h"

#include <mutex>

namespace {

using vezPublish::As;

template<typename T>
TPropInfo DataSetProp(const std::string& name, const TTypeInfo& type)
{
    return vezPublish::Prop(TClassRef::Of<T>(), name, type);
}

// The description is built on the first call and lives until the program ends, so the returned
// reference may be kept.
const TTypeInfo& RangeBeginTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezRangeBegin", { "rbFirst", "rbCurrent" });
    return info;
}

const TTypeInfo& RangeEndTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezRangeEnd", { "reLast", "reCurrent", "reCount" });
    return info;
}

// The accessors capture the member pointers by value, so one template serves the Boolean
// properties of different classes.
template<typename T>
void PublishBoolean(const std::string& name, bool (T::*get)() const, void (T::*set)(bool), bool byDefault)
{
    TPropInfo info = DataSetProp<T>(name, BooleanTypeInfo());
    info.GetOrd = [get](const TObject* o) -> int64_t { return (As<T>(o)->*get)(); };
    // A nonzero ordinal counts as true: 5 sets the flag just as 1 does.
    info.SetOrd = [set](TObject* o, int64_t v) { (As<T>(o)->*set)(v != 0); };
    // The default is given in the ordinal form GetOrd returns, 1 or 0. The move empties info,
    // which must not be used afterwards.
    PublishProperty(std::move(info).WithDefault(byDefault ? 1 : 0));
}

void PublishDataSet()
{
    using T = TvezDataSet;
    PublishBoolean<T>("Enabled", &T::GetEnabled, &T::SetEnabled, true);
    TPropInfo rangeBegin = DataSetProp<T>("RangeBegin", RangeBeginTypeInfo());
    rangeBegin.GetOrd = [](const TObject* o) -> int64_t { return As<T>(o)->GetRangeBegin(); };
    // An ordinal other than rbCurrent becomes rbFirst, so a value outside the enumeration never
    // reaches the source.
    rangeBegin.SetOrd = [](TObject* o, int64_t v) { As<T>(o)->SetRangeBegin(v == rbCurrent ? rbCurrent : rbFirst); };
    PublishProperty(std::move(rangeBegin).WithDefault(rbFirst));
    TPropInfo rangeEnd = DataSetProp<T>("RangeEnd", RangeEndTypeInfo());
    rangeEnd.GetOrd = [](const TObject* o) -> int64_t { return As<T>(o)->GetRangeEnd(); };
    // Only reCurrent and reCount pass as they are; other ordinals fall back to reLast, the
    // default.
    rangeEnd.SetOrd = [](TObject* o, int64_t v) {
        As<T>(o)->SetRangeEnd(v == reCurrent ? reCurrent : v == reCount ? reCount : reLast);
    };
    PublishProperty(std::move(rangeEnd).WithDefault(reLast));
    TPropInfo count = DataSetProp<T>("RangeEndCount", IntegerTypeInfo());
    count.GetOrd = [](const TObject* o) -> int64_t { return As<T>(o)->GetRangeEndCount(); };
    count.SetOrd = [](TObject* o, int64_t v) { As<T>(o)->SetRangeEndCount(static_cast<int>(v)); };
    PublishProperty(std::move(count).WithDefault(0));
    TPropInfo userName = DataSetProp<T>("UserName", StringTypeInfo());
    userName.GetStr = [](const TObject* o) { return As<T>(o)->GetUserName(); };
    userName.SetStr = [](TObject* o, const std::string& v) { As<T>(o)->SetUserName(v); };
    PublishProperty(std::move(userName));
}

void PublishDBDataSets()
{
    using C = TvezCustomDBDataSet;
    PublishBoolean<C>("CloseDataSource", &C::GetCloseDataSource, &C::SetCloseDataSource, false);
    TPropInfo aliases = DataSetProp<C>("FieldAliases", ClassTypeInfo<TStringList>());
    // The list belongs to the source and is changed in place, so there is no SetObject. The cast
    // is needed because GetFieldAliases is not const.
    aliases.GetObject = [](const TObject* o) -> TObject* { return &const_cast<C*>(As<C>(o))->GetFieldAliases(); };
    PublishProperty(std::move(aliases));
    PublishBoolean<C>("OpenDataSource", &C::GetOpenDataSource, &C::SetOpenDataSource, true);

    TPropInfo fields = DataSetProp<TvezUserDataSet>("Fields", ClassTypeInfo<TStringList>());
    fields.GetObject
        = [](const TObject* o) -> TObject* { return &const_cast<TvezUserDataSet*>(As<TvezUserDataSet>(o))->GetFields(); };
    PublishProperty(std::move(fields));

    using D = TvezDBDataset;
    TPropInfo dataSet = DataSetProp<D>("DataSet", ClassTypeInfo<TDataSet>());
    dataSet.GetObject = [](const TObject* o) -> TObject* { return As<D>(o)->GetDataSet(); };
    // The cast turns an object of another class into null, which clears the reference instead of
    // storing a wrong pointer.
    dataSet.SetObject = [](TObject* o, TObject* v) { As<D>(o)->SetDataSet(dynamic_cast<TDataSet*>(v)); };
    // A report's source names its table on the window that holds it; only
    // a source on that window stores the reference itself.
    PublishProperty(std::move(dataSet).StoredIf([](const TObject* o) { return As<D>(o)->GetReport() == nullptr; }));
    TPropInfo dataSource = DataSetProp<D>("DataSource", ClassTypeInfo<TDataSource>());
    dataSource.GetObject = [](const TObject* o) -> TObject* { return As<D>(o)->GetDataSource(); };
    // A table set here clears DataSet and the other way round, so when both are assigned the last
    // one that is not null stays.
    dataSource.SetObject = [](TObject* o, TObject* v) { As<D>(o)->SetDataSource(dynamic_cast<TDataSource*>(v)); };
    PublishProperty(std::move(dataSource));
}

}

void vezRegisterDataSetClasses()
{
    // Later calls do nothing, and a call from a second thread waits until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        PublishDataSet();
        PublishDBDataSets();
        for (TClassRef c : { TClassRef::Of<TvezDialogComponent>(), TClassRef::Of<TvezDataSet>(),
                 TClassRef::Of<TvezUserDataSet>(), TClassRef::Of<TvezCustomDBDataSet>(),
                 TClassRef::Of<TvezDBDataset>(), TClassRef::Of<TvezCustomDatabase>() })
            RegisterClass(c);
    });
}
