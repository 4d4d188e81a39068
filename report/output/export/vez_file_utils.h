#pragma once

#include <cstdint>
#include <string>

class TStream;

// The engine's file helpers for export filters and designer code. None
// reports a failure: each answers a neutral value instead. They keep their
// names in a namespace of their own, as the kit has helpers of the same
// names with other answers.
namespace vezFileUtils {

// True for a folder, following a final link.
bool DirectoryExists(const std::string& name);
// The size of the first entry matching FileName (wildcards allowed); an
// entry that is no regular file counts 0; -1 when nothing matches.
int64_t GetFileSize(const std::string& fileName);
// The offset from the stream's start of the first occurrence of Text (the
// exact bytes) that begins at or after Position; -1 when there is none,
// for an empty Text and for a stream that cannot be read. The stream's
// position is left as it was.
int64_t StreamSearch(TStream& stream, int64_t position, const std::string& text);
// A folder chosen by the user, starting at Path, ending in "/"; Path (with
// the "/") when the user cancels, an empty text for an empty Path.
std::string BrowseDialog(const std::string& path, const std::string& title);
// Removes the folder with everything in it as far as the file system
// allows. Links are removed themselves, never followed, so nothing outside
// Path is touched; a path that is no folder is left alone.
void DeleteFolder(const std::string& path);

}
