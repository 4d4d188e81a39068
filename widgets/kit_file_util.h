#pragma once

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/file_errors.h"
#include "platform/core/file_system.h"
#include "platform/gui/controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The kit's file and folder routines. Paths are this system's: "/" between
// names, no drive letters; the root "/" plays the part of a bare drive (it
// keeps its "/" and is never removed). Files have one name, so the short
// and the long form of a name are the same. Shortcut files are desktop
// entries, the recycle bin is the desktop's, and the shell's file
// operations ask nothing (they show their progress, which can cancel them).

// The copy buffer: one read and one write each.
constexpr int CopyBufferSize = 8192;

// Empty stays empty; a text ending in "/" is kept; anything else gets "/".
std::string NormalDir(const std::string& dirName);
// One trailing "/" goes, unless the text is the root "/".
std::string RemoveBackSlash(const std::string& dirName);
bool DirExists(const std::string& name);
// Creates the folder and its missing parents; true when it exists at the
// end. Empty: nothing to make, false.
bool ForceDirectories(std::string dir);
// The folder for temporary files, the system's root and its library
// folder, each ending in "/" as the temporary folder does.
std::string GetTempDir();
std::string GetWindowsDir();
std::string GetSystemDir();
// False for empty names and those holding < > " [ ] or |.
bool ValidFileName(const std::string& fileName);
// The name (last component) of the existing file; empty when it does not
// exist. A file has one name here, so both directions give it.
std::string ShortToLongFileName(const std::string& shortName);
std::string LongToShortFileName(const std::string& longName);
// The same, component by component from the right.
std::string ShortToLongPath(const std::string& shortName);
std::string LongToShortPath(const std::string& longName);
// -1 for a missing file or a folder.
int64_t GetFileSize(const std::string& fileName);
// The modification time; NullDate (0) for a missing file.
TDateTime FileDateTime(const std::string& fileName);
// Every given attribute bit is set; false when they cannot be read.
bool HasAttr(const std::string& fileName, int attr);
// Byte-range locks of an open file: 0, or the system's error code.
int FileLock(int handle, int64_t offset, int64_t lockSize);
int FileUnlock(int handle, int64_t offset, int64_t unlockSize);

void CopyFile(const std::string& fileName, const std::string& destName, TControl* progressControl);
// Copies the file, 8192 bytes at a time, showing the bytes copied on the
// progress control. The destination (a folder takes the source's name) is
// written aside and put in place whole, with the source's date; a
// read-only destination is replaced only with overwriteReadOnly. With
// shellDialog the copy is a file operation; its failure aborts silently.
void CopyFileEx(const std::string& fileName, const std::string& destName, bool overwriteReadOnly,
                TControl* progressControl, bool shellDialog);
// Renames the file, or (across file systems) copies it and deletes the
// source. Throws when it cannot be moved.
void MoveFile(const std::string& fileName, const std::string& destName);
void MoveFileEx(const std::string& fileName, const std::string& destName, bool shellDialog);
// Deletes the files matching the mask ("*" and "?"; "*.*" is every file),
// skipping names that begin with "." and folders; stops at the first that
// cannot be deleted. False when nothing matched or a deletion failed.
bool DeleteFiles(const std::string& fileMask);
bool DeleteFilesEx(const std::vector<std::string>& fileMasks);
// True when the path names the root "/", by any spelling ("//", "/.",
// "/x/..") or through links.
bool ResolvesToRoot(const std::string& path);
// Deletes everything in the folder (links are removed, never followed),
// and the folder itself with deleteDir. True when every step succeeded;
// false for a missing folder, a folder given as a link (what it points at
// is left alone) and the root, which is never emptied.
bool ClearDir(const std::string& path, bool deleteDir);
// A desktop entry <special folder>/<link name>.desktop that starts target
// and shows its icon. False when the folder is unknown here or the entry
// cannot be written.
bool CreateFileLink(const std::string& fileName, const std::string& displayName, int folder);
bool DeleteFileLink(const std::string& displayName, int folder);

enum TBrowseKind { bfFolders, bfComputers };

// Lets the user choose a folder. There is no network neighbourhood here:
// browsing for computers shows nothing and answers as cancelled.
class TForm;

enum TDialogPosition { dpDefault, dpScreenCenter };

class TBrowseFolderDlg : public TComponent {
public:
    explicit TBrowseFolderDlg(TComponent* AOwner);
    // True when the user chose; FolderName then holds the choice without a
    // trailing "/".
    virtual bool Execute();
    // The folder under the selection while the browser is open (empty where
    // it names none); the chosen folder after it closed with OK.
    const std::string& GetSelectedName() const { return FSelectedName; }

    TBrowseKind BrowseKind { bfFolders };
    // An empty FolderName starts at the desktop folder, else at the root.
    bool DesktopRoot { true };
    std::string DialogText;
    std::string FolderName;
    // Where the browser stands: centred on the screen, or where the window
    // system puts it.
    TDialogPosition Position { dpScreenCenter };
    // When not 0, the browser has a help button that shows this topic.
    int HelpContext { 0 };
    // The browser is on the screen and ready.
    TNotifyEvent OnInitialized;
    // The selection moved to another folder (GetSelectedName).
    TNotifyEvent OnSelChanged;

private:
    std::string FSelectedName;
};

// The help context gives the browser its help button.
bool BrowseDirectory(std::string& aFolderName, const std::string& dlgText, int helpContext);
bool BrowseComputer(std::string& computerName, const std::string& dlgText, int helpContext);

enum TFileOperation { foCopy, foDelete, foMove, foRename };
enum TFileOperFlag : unsigned {
    flAllowUndo = 1u << 0,
    flConfirmMouse = 1u << 1,
    flFilesOnly = 1u << 2,
    flMultiDest = 1u << 3,
    flNoConfirmation = 1u << 4,
    flNoConfirmMkDir = 1u << 5,
    flRenameOnCollision = 1u << 6,
    flSilent = 1u << 7,
    flSimpleProgress = 1u << 8,
    flNoErrorUI = 1u << 9,
};
using TFileOperFlags = unsigned;

// The shell's copy, move, rename and delete of files and folders. Source
// and Destination list names separated by ";" or "|"; sources may hold
// wildcards. Here it asks nothing: missing destination folders are made,
// an existing destination is replaced (or, with flRenameOnCollision, the
// copy gets a free name "name (2)"), and a delete with flAllowUndo goes to
// the recycle bin. Unless flSilent is set, a progress window captioned
// ProgressTitle shows while it works: the item in hand (not with
// flSimpleProgress), how many are done, and Cancel, which stops it before
// the next item. The confirmation flags have nothing to change.
class TKitFileOperator : public TComponent {
public:
    explicit TKitFileOperator(TComponent* AOwner);
    ~TKitFileOperator() override;
    // True when every item was done.
    virtual bool Execute();
    // True when the user cancelled the last operation before its end.
    bool GetAborted() const { return FAborted; }
    // The progress window while the operation runs; null otherwise.
    TForm* GetProgressWindow() const;

    TFileOperation Operation { foCopy };
    TFileOperFlags Options { flAllowUndo | flNoConfirmMkDir };
    std::string Source;
    std::string Destination;
    std::string ProgressTitle;

private:
    class TProgressWindow;
    bool Run(const std::vector<std::string>& sources, const std::vector<std::string>& targets);
    // Shows the step in the progress window; false once the user cancelled.
    bool Step(size_t done, size_t count, const std::string& item);
    bool DoOne(const std::string& source, const std::string& target);

    bool FAborted { false };
    std::unique_ptr<TProgressWindow> FProgress;
};
