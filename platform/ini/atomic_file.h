#pragma once

#include "platform/core/exception.h"

#include <string>
#include <string_view>

// A file could not be written; the message names it and says why.
class EFileWriteError : public Exception {
public:
    using Exception::Exception;
};

// How private a written file is: settings that may hold a password are
// readable by their owner only (file 0600 in a folder 0700).
enum class TFilePrivacy { Shared, Private };

// Writes bytes to a temporary file in the target's folder, flushes it and
// renames it over the target, so that the old file stays whole until the new
// one is complete. A Private file creates missing folders 0700 and is
// written 0600 (its temporary file too); a Shared one keeps the target's mode. Throws EFileWriteError on failure,
// leaving the target as it was.
void WriteFileAtomically(const std::string& path, std::string_view bytes, TFilePrivacy privacy);

// Creates the folder and its missing parents, 0700 when Private.
void MakeFolders(const std::string& folder, TFilePrivacy privacy);

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

// The whole file; false when it cannot be read (missing included).
bool ReadWholeFile(const std::string& path, std::string& bytes);
