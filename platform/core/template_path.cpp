/*
 * Swaps separators between stored and native paths, and joins relative paths to a folder.
 */
#include "platform/core/template_path.h"

#include <algorithm>

std::string TemplatePathToNative(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string NativePathToTemplate(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

bool IsAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string ResolveTemplatePath(std::string_view folder, std::string_view path)
{
    // Converting first lets a leading "\" count as absolute: with folder "/r", "a\b" gives
    // "/r/a/b" but "\a" gives "/a".
    std::string native = TemplatePathToNative(path);
    if (IsAbsolutePath(native) || folder.empty())
        return native;
    std::string out(folder);
    if (out.back() != '/')
        out += '/';
    return out + native;
}
