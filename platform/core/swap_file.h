#pragma once

#include <string>

// Swap files: private scratch files a program keeps while it runs, such as
// the pages of a large report moved out of memory. Each is a new file with a
// unique name (the prefix and random characters) made 0600, and it is
// removed by RemoveSwapFile or, for whatever is left, when the program exits
// normally.

// Creates the file in folder ("" is the temporary folder) and returns its
// path, which ends in suffix (an extension a program reading the file
// expects). Throws EFCreateError naming the folder and the reason.
std::string CreateSwapFile(const std::string& folder, const std::string& prefix, const std::string& suffix = "");
// Deletes the file and forgets it; false when it could not be deleted.
bool RemoveSwapFile(const std::string& path);
