/*
 * Reads an exception's dynamic type through its base reference and demangles the name.
 */
#include "platform/core/exception_class.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string ExceptionClassOf(const std::exception& e)
{
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it, on early return
    // too.
    const std::unique_ptr<char, decltype(&std::free)> spelled(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !spelled)
        return "Exception";
    std::string name(spelled.get());
    const size_t scope = name.rfind("::");
    if (scope != std::string::npos)
        name.erase(0, scope + 2);
    return name.empty() ? "Exception" : name;
}
