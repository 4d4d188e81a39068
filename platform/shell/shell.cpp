/*
 * Connects the program to the desktop and the file system through Qt and POSIX calls. Opening a
 * target goes through a replaceable service pointer that falls back to the Qt-backed object, while
 * the other functions stand alone and ask the system directly. A request the system turns down
 * comes back as false, an empty string or an empty list.
 */
#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

namespace {

class TDesktopShell final : public IShellService {
public:
    bool ShellOpen(const std::string& target) override
    {
        return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
    }
};

TDesktopShell RealShell;
IShellService* CurrentShell = &RealShell;

}

IShellService& ShellService() { return *CurrentShell; }

IShellService* SetShellService(IShellService* service)
{
    // The built-in shell is reported as null, so a caller can later pass the result back to
    // restore what was there.
    IShellService* old = CurrentShell == &RealShell ? nullptr : CurrentShell;
    CurrentShell = service ? service : &RealShell;
    return old;
}

std::string ProgramFileName()
{
    std::string path(4096, '\0');
    // readlink writes no terminating zero; its return value is the length, to which the string is
    // cut below.
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return "";
    path.resize(static_cast<size_t>(n));
    return path;
}

std::string ProgramFileVersion()
{
    std::string version = VESKCFG_PROJECT_VERSION;
    // Counts the dots plus one, so "1.2" has 2 parts and gains ".0.0".
    int parts = 1 + static_cast<int>(std::count(version.begin(), version.end(), '.'));
    for (; parts < 4; ++parts)
        version += ".0";
    return version;
}

std::vector<std::string> FindFiles(const std::string& pattern)
{
    auto slash = pattern.rfind('/');
    // A slash at index 0 needs its own case, since the text before it is empty: "/x*" searches "/"
    // for "x*".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // FNM_NOESCAPE makes a backslash in the mask an ordinary character.
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_NOESCAPE) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool MoveToTrash(const std::string& path)
{
    return QFile::moveToTrash(QString::fromStdString(path));
}

std::string SpecialFolderPath(int folderId)
{
    auto location = [](QStandardPaths::StandardLocation kind) {
        return QStandardPaths::writableLocation(kind).toStdString();
    };
    switch (folderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return location(QStandardPaths::DesktopLocation);
    case CSIDL_PROGRAMS:
        return location(QStandardPaths::ApplicationsLocation);
    case CSIDL_PERSONAL:
        return location(QStandardPaths::DocumentsLocation);
    case CSIDL_STARTUP:
        // Programs started with the user's session are listed here.
        return location(QStandardPaths::GenericConfigLocation) + "/autostart";
    case CSIDL_APPDATA:
        return location(QStandardPaths::GenericDataLocation);
    default:
        return "";
    }
}
