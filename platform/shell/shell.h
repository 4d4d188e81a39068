#pragma once

#include <string>
#include <vector>

// Handing a web address or a document to the desktop's default handler.
// Tests install a recording double (tests/support/fake_shell.h) so that no
// browser is ever started.
class IShellService {
public:
    virtual ~IShellService() = default;
    // Opens target (a URL, or a file path) the way the desktop opens it;
    // false when no handler took it.
    virtual bool ShellOpen(const std::string& target) = 0;
};

IShellService& ShellService();
// Installs a replacement and returns the one it replaces; null restores the
// real service. The caller keeps ownership.
IShellService* SetShellService(IShellService* service);

inline bool ShellOpen(const std::string& target) { return ShellService().ShellOpen(target); }

// The running program's file, full path.
std::string ProgramFileName();

// The program's file version as four numbers "major.minor.release.build".
std::string ProgramFileVersion();

// The names (without folder) of the entries of a folder matching the name
// part of pattern ("/opt/veskcfg/veskcfg.*"), "*" and "?" as wildcards,
// sorted; empty when the folder cannot be read.
std::vector<std::string> FindFiles(const std::string& pattern);

// The desktop's recycle bin: moves the file or folder there; false when it
// could not be (no bin on its file system included).
bool MoveToTrash(const std::string& path);

// The desktop's own folders by the numbers programs name them with; empty
// for a number that has no folder here.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
std::string SpecialFolderPath(int folderId);
