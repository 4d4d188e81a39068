#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whole-file reads and writes. A file the program writes over is never lost:
// the bytes go to a temporary file in the same folder, which is flushed to
// disk and then renamed over the target, so the target holds either its old
// or its new contents whatever fails on the way.

constexpr int DefaultFileMode = 0644;

// Writes bytes to path atomically with the given permission bits (the
// process's umask does not reduce them). Throws Exception naming the file
// and the reason; the target is then as it was and no temporary file stays.
void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode = DefaultFileMode);

bool FileExists(const std::string& path);

// The whole contents of a regular file. Throws Exception naming the file and
// the reason when it cannot be read or is larger than maxSize bytes, so a
// reader never allocates more than its format can need.
std::string ReadFileBytes(const std::string& path, size_t maxSize);
