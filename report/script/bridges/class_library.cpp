/*
 * Fills the list of module factories from which scripts get the class library, doing so on the
 * first call and returning at once on later ones.
 */
#include "report/script/bridges/class_library.h"

#include "report/script/bridges/classes_rtti.h"
#include "report/script/bridges/dialogs_rtti.h"
#include "report/script/bridges/forms_rtti.h"
#include "report/script/bridges/graphics_rtti.h"
#include "report/script/bridges/ini_rtti.h"
#include "report/script/runtime/script.h"
#include "report/script/system/dialogs_rtti.h"
#include "report/script/system/sys_functions.h"

#include <memory>

namespace {

// Each call of the returned factory builds a new Module around the script it is given; the lambda
// captures nothing.
template<typename Module>
TvsRTTIModuleFactory Make()
{
    return [](TvsScript& script) -> std::unique_ptr<TObject> { return std::make_unique<Module>(script); };
}

} // namespace

void vsRegisterClassLibrary()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a nested call returns instead of registering twice.
    registered = true;
    vsRegisterSysFunctions();
    // The dialog classes use the dialogs' enum types, registered there.
    vsRegisterDialogsRTTI();
    // Only factories are stored, so no module is constructed yet.
    auto& modules = vsRTTIModules();
    modules.push_back(Make<vs_iinirtti::TFunctions>());
    modules.push_back(Make<vs_iclassesrtti::TFunctions>());
    modules.push_back(Make<vs_idialogsrtti::TFunctions>());
    modules.push_back(Make<vs_igraphicsrtti::TFunctions>());
    modules.push_back(Make<vs_iformsrtti::TFunctions>());
}
