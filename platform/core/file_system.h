#pragma once

#include "platform/core/date_time.h"

#include <cstdint>
#include <string>

// File attributes, dates, handles and locks as the kit's file routines
// know them. What the other platform keeps and this one does not has one
// meaning here, decided once:
// - read-only: the owner may not write the file (setting it removes every
//   write permission, clearing it gives the owner write permission back);
// - hidden: the name begins with "." ;
// - archive: a regular file; system files and volume labels do not exist;
// - a handle is a file descriptor; locks are advisory byte-range locks.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faSymLink = 0x40;
constexpr int faAnyFile = 0x3F;

// The attributes of the entry itself (a link is not followed; it reports
// faSymLink with those of its target); -1 when it cannot be read.
int FileGetAttr(const std::string& path);
// Only faReadOnly can be changed; false on failure.
bool FileSetAttr(const std::string& path, int attr);

// The modification time in local time; false when the file is missing.
bool GetFileDate(const std::string& path, TDateTime& date);
bool SetFileDate(const std::string& path, TDateTime date);

// Opens a regular file for reading; -1 on failure, with the system's error
// in errno (EISDIR for anything but a regular file: a folder, a FIFO or a
// device is refused at once, never waited on).
int FileOpenRead(const std::string& path);
// Bytes read, 0 at the end, -1 on failure.
int64_t FileRead(int handle, void* buffer, int64_t count);
void FileClose(int handle);

// Locks or unlocks count bytes from offset of an open file for writing;
// 0 on success, else the system's error code.
int FileLockRange(int handle, int64_t offset, int64_t count, bool lock);

// The system's text for an error code.
std::string SystemErrorText(int code);

// The folder for temporary files ($TMPDIR, else /tmp), ending in "/".
std::string TempFolder();

// The folder of the user's settings files ($XDG_CONFIG_HOME, else
// ~/.config), without a trailing "/". Profile files named without a folder
// live here, as the other platform keeps them in its own folder.
std::string UserConfigFolder();
