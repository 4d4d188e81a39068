#include "platform/core/os_services.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/utsname.h>

void* OpenSharedLibrary(const std::string& name, std::string& error, int& errorCode)
{
    errno = 0;
    dlerror();
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) {
        error.clear();
        errorCode = 0;
        return library;
    }
    // The loader does not always leave an errno; a library that cannot be
    // opened is then reported as one not found, never as success.
    errorCode = errno != 0 ? errno : ENOENT;
    const char* text = dlerror();
    error = text ? text : name + ": cannot open shared library";
    return nullptr;
}

void CloseSharedLibrary(void* library)
{
    if (library)
        dlclose(library);
}

void* SharedLibrarySymbol(void* library, const std::string& symbol)
{
    if (!library)
        return nullptr;
    return dlsym(library, symbol.c_str());
}

std::string OperatingSystemText()
{
    utsname names {};
    if (uname(&names) != 0)
        return {};
    std::string text;
    for (const char* part : { names.sysname, names.release, names.machine }) {
        std::string word(part);
        if (word.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += word;
    }
    return text;
}
