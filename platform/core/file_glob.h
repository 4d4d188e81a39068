#pragma once

#include <string>
#include <vector>

// The paths that match a wildcard pattern ("*", "?", "[...]" in any
// component), sorted as the system's glob sorts them; a name without
// wildcards matches itself when it exists. Empty when nothing matches.
std::vector<std::string> GlobFiles(const std::string& pattern);
