/*
 * Wraps the system's glob, copying its matches into strings before its own list is freed.
 */
#include "platform/core/file_glob.h"

#include <glob.h>

std::vector<std::string> GlobFiles(const std::string& pattern)
{
    std::vector<std::string> found;
    if (pattern.empty())
        return found;
    glob_t matches {};
    if (glob(pattern.c_str(), 0, nullptr, &matches) == 0)
        for (size_t i = 0; i < matches.gl_pathc; ++i)
            found.emplace_back(matches.gl_pathv[i]);
    // Also runs after a failed glob, on the zeroed structure.
    globfree(&matches);
    return found;
}
