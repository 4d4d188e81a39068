#pragma once

#include "platform/core/list.h"
#include "platform/core/object.h"
#include "platform/core/object_handle.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class TvsMethodHelper;
class TvsScript;

// The report's own classes as scripts and expressions see them: the
// members of its objects that are not published properties (a text
// object's lines and value, a data source's fields and cursor, the
// engine's pages and columns, the outline, the report's variables), the
// engine's constants and enumerations, and DayOf, MonthOf and YearOf.
//
// Objects travel as handles: a script that keeps an object the engine
// frees finds nil, and an object of the wrong class is refused with a
// script error. What would free or move objects the running build walks
// (Clear, LoadFromStream, writing Parent, ShowReport, LoadFromFile) is
// refused while the report is being built.
namespace vezclassrtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
    ~TFunctions() override;

    // The one method callback, getter and setter every member goes
    // through: by the class the member was registered on, then by its
    // upper-case name; a name not served gives 0.
    TVariant CallMethod(TObject* instance, const TClassRef& classRef, const std::string& name,
                        TvsMethodHelper& caller);
    TVariant GetProp(TObject* instance, const TClassRef& classRef, const std::string& name);
    void SetProp(TObject* instance, const TClassRef& classRef, const std::string& name, const TVariant& value);

private:
    void AddEnumerations();
    void AddClasses();
    void AddFunctions();
    // Objects and AllObjects as a list of the children as they are now.
    // One list per object and property, owned here and refilled at each
    // read: it holds handles, so a child freed later reads as nil.
    TList& Snapshot(TObject* owner, bool all);

    TvsScript& FScript;
    std::map<std::pair<TObjectHandle, bool>, std::unique_ptr<TList>> FSnapshots;
};

} // namespace vezclassrtti

// The ordinal of an enumeration name or the bits of a set name as a script
// sees it: the value of the same name in the class's own type. Names the
// class type lacks: pbTree is pbOutline; pbRefresh, which the preview no
// longer has, is the empty set, so old scripts compile and change nothing.
// Nullopt for a type or name scripts do not know.
struct TvezScriptEnumValue {
    bool Known { false };
    int64_t Value { 0 };
};
TvezScriptEnumValue vezScriptEnumValue(const std::string& typeName, const std::string& name);

// Enters the module in the list AddRTTI makes, after the system functions
// and the class-library bridges; once.
void vezRegisterClassRTTI();
