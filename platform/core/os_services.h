#pragma once

#include <string>

// The operating system's own services that the kit reaches directly: shared
// libraries and the system's name.

// Opens a shared library; null on failure, with the loader's text in error.
void* OpenSharedLibrary(const std::string& name, std::string& error, int& errorCode);
void CloseSharedLibrary(void* library);
// The address of an exported symbol; null when the library has none.
void* SharedLibrarySymbol(void* library, const std::string& symbol);

// The system's name, release and machine, e.g. "Linux 6.1.0 x86_64";
// empty parts are left out.
std::string OperatingSystemText();
