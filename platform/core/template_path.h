#pragma once

#include <string>
#include <string_view>

// Templates store paths as written on the system that made them, with "\"
// between names. Inside the program they use "/" and are absolute when they
// start with "/" (where a drive letter's ":" at the second character once
// said so).
std::string TemplatePathToNative(std::string_view path);
std::string NativePathToTemplate(std::string_view path);
bool IsAbsolutePath(std::string_view path);
// The path in native form, with the folder put in front when it is relative.
std::string ResolveTemplatePath(std::string_view folder, std::string_view path);
