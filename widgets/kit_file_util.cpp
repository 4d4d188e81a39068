#include "widgets/kit_file_util.h"

#include "widgets/kit_progress.h"
#include "widgets/kit_strutils.h"

#include "platform/core/file_io.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/shell/help.h"
#include "platform/shell/shell.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string LastComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Absolute(const std::string& path)
{
    std::error_code failed;
    fs::path absolute = fs::absolute(path, failed);
    return failed ? path : absolute.lexically_normal().string();
}

bool IsFolder(const std::string& path)
{
    std::error_code failed;
    return fs::is_directory(path, failed);
}

bool Exists(const std::string& path)
{
    std::error_code failed;
    return fs::exists(fs::symlink_status(path, failed));
}

// A progress control takes int values: sizes beyond them are scaled down
// so that the bar still runs from 0 to its maximum.
int ProgressUnits(int64_t bytes, int shift)
{
    return static_cast<int>(std::min<int64_t>(bytes >> shift, INT_MAX));
}

int ProgressShift(int64_t size)
{
    int shift = 0;
    while ((size >> shift) > INT_MAX)
        ++shift;
    return shift;
}

// The names a list of file names holds, separated by ";" or "|".
std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : list) {
        if (c == ';' || c == '|') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

bool HasWildcards(const std::string& name)
{
    return LastComponent(name).find_first_of("*?") != std::string::npos;
}

// "*.*" means every file, with or without an extension.
bool MatchesMask(const std::string& name, std::string mask)
{
    if (mask == "*.*")
        mask = "*";
    return IsWild(name, mask, false);
}

// The entries of the mask's folder that match its name part, with folder.
std::vector<std::string> ExpandMask(const std::string& mask)
{
    std::vector<std::string> found;
    std::string folder = ParentOf(mask);
    std::string pattern = LastComponent(mask);
    std::error_code failed;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        std::string name = it->path().filename().string();
        if (name[0] != '.' && MatchesMask(name, pattern))
            found.push_back(folder.empty() ? name : NormalDir(folder) + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The first free "stem (n)ext" beside target.
std::string FreeName(const std::string& target)
{
    fs::path path(target);
    std::string stem = path.stem().string();
    std::string ext = path.extension().string();
    std::string folder = ParentOf(target);
    for (int n = 2; n < INT_MAX; ++n) {
        std::string name = stem + " (" + std::to_string(n) + ")" + ext;
        std::string candidate = folder.empty() ? name : NormalDir(folder) + name;
        if (!Exists(candidate))
            return candidate;
    }
    return target;
}

// Copies a file or a whole folder; every file is put in place whole.
void CopyTree(const std::string& source, const std::string& target)
{
    if (!IsFolder(source)) {
        CopyFileEx(source, target, true, nullptr, false);
        return;
    }
    if (!ForceDirectories(target))
        throw EFCreateError("Не удалось создать файл " + target);
    std::error_code failed;
    for (fs::directory_iterator it(source, failed), end; !failed && it != end; it.increment(failed)) {
        std::string name = it->path().filename().string();
        CopyTree(NormalDir(source) + name, NormalDir(target) + name);
    }
    if (failed)
        throw EFOpenError("Не удалось открыть файл " + source);
}

} // namespace

std::string NormalDir(const std::string& dirName)
{
    if (dirName.empty() || dirName.back() == '/')
        return dirName;
    return dirName + "/";
}

std::string RemoveBackSlash(const std::string& dirName)
{
    if (dirName.size() > 1 && dirName.back() == '/')
        return dirName.substr(0, dirName.size() - 1);
    return dirName;
}

bool DirExists(const std::string& name)
{
    return !name.empty() && IsFolder(name);
}

bool ForceDirectories(std::string dir)
{
    if (dir.empty())
        return false;
    dir = RemoveBackSlash(dir);
    if (DirExists(dir))
        return true;
    std::string parent = ParentOf(dir);
    if (!parent.empty() && parent != dir && !ForceDirectories(parent))
        return false;
    std::error_code failed;
    fs::create_directory(dir, failed);
    return DirExists(dir);
}

std::string GetTempDir()
{
    return TempFolder();
}

std::string GetWindowsDir()
{
    return "/";
}

std::string GetSystemDir()
{
    return "/usr/lib/";
}

bool ValidFileName(const std::string& fileName)
{
    return !fileName.empty() && fileName.find_first_of("<>\"[]|") == std::string::npos;
}

std::string ShortToLongFileName(const std::string& shortName)
{
    return Exists(shortName) ? LastComponent(RemoveBackSlash(shortName)) : std::string();
}

std::string LongToShortFileName(const std::string& longName)
{
    return ShortToLongFileName(longName);
}

namespace {

std::string ConvertPath(std::string path, std::string (*convert)(const std::string&))
{
    std::string result;
    size_t slash;
    while ((slash = path.rfind('/')) != std::string::npos) {
        result = "/" + convert(path) + result;
        path.resize(slash);
    }
    return path + result;
}

} // namespace

std::string ShortToLongPath(const std::string& shortName)
{
    return ConvertPath(shortName, ShortToLongFileName);
}

std::string LongToShortPath(const std::string& longName)
{
    return ConvertPath(longName, LongToShortFileName);
}

int64_t GetFileSize(const std::string& fileName)
{
    std::error_code failed;
    if (!fs::is_regular_file(fileName, failed))
        return -1;
    uintmax_t size = fs::file_size(fileName, failed);
    return failed ? -1 : static_cast<int64_t>(size);
}

TDateTime FileDateTime(const std::string& fileName)
{
    TDateTime date = 0;
    return GetFileDate(fileName, date) ? date : 0;
}

bool HasAttr(const std::string& fileName, int attr)
{
    int attrs = FileGetAttr(fileName);
    return attrs >= 0 && (attrs & attr) == attr;
}

int FileLock(int handle, int64_t offset, int64_t lockSize)
{
    return FileLockRange(handle, offset, lockSize, true);
}

int FileUnlock(int handle, int64_t offset, int64_t unlockSize)
{
    return FileLockRange(handle, offset, unlockSize, false);
}

void CopyFile(const std::string& fileName, const std::string& destName, TControl* progressControl)
{
    CopyFileEx(fileName, destName, false, progressControl, false);
}

namespace {

// Closes the source and resets the progress however the copy ends.
struct TCopyState {
    int Source { -1 };
    TControl* Progress { nullptr };
    ~TCopyState()
    {
        FileClose(Source);
        SetProgressValue(Progress, 0);
    }
};

} // namespace

void CopyFileEx(const std::string& fileName, const std::string& destName, bool overwriteReadOnly,
                TControl* progressControl, bool shellDialog)
{
    if (shellDialog) {
        TKitFileOperator op(nullptr);
        op.Operation = foCopy;
        op.Options = (op.Options & ~flAllowUndo) | (overwriteReadOnly ? unsigned(flNoConfirmation) : 0u);
        op.Source = fileName;
        op.Destination = destName;
        if (!op.Execute() || op.GetAborted())
            throw EAbort();
        return;
    }
    std::string dest = DirExists(destName) ? NormalDir(destName) + LastComponent(fileName) : destName;
    // Onto itself (by any spelling or through a hard link) the copy would
    // replace the file with what it reads while replacing it.
    std::error_code sameFailed;
    if (fs::equivalent(fileName, dest, sameFailed))
        throw EFCreateError("Не удалось создать файл " + dest);
    int64_t size = GetFileSize(fileName);
    TCopyState state;
    state.Source = FileOpenRead(fileName);
    if (state.Source < 0 && errno == EISDIR)
        throw EFOpenError("Не удалось открыть файл " + fileName + ": это не обычный файл");
    if (state.Source < 0 || size < 0)
        throw EFOpenError("Не удалось открыть файл " + fileName);
    state.Progress = progressControl;
    int shift = ProgressShift(size);
    SetProgressMax(progressControl, ProgressUnits(size, shift));
    SetProgressMin(progressControl, 0);
    SetProgressValue(progressControl, 0);

    std::string folder = ParentOf(dest);
    if (!folder.empty())
        ForceDirectories(folder);
    if (HasAttr(dest, faReadOnly)) {
        if (!overwriteReadOnly)
            throw EFCreateError("Не удалось создать файл " + dest);
        FileSetAttr(dest, 0);
    }
    if (IsFolder(dest))
        throw EFCreateError("Не удалось создать файл " + dest);
    std::unique_ptr<TAtomicFileWriter> writer;
    try {
        writer = std::make_unique<TAtomicFileWriter>(dest);
    } catch (const EFileWriteError&) {
        throw EFCreateError("Не удалось создать файл " + dest);
    }
    std::vector<char> buffer(CopyBufferSize);
    int64_t total = 0;
    // Until a read finds the end: a short read alone does not prove it.
    for (;;) {
        int64_t got = FileRead(state.Source, buffer.data(), CopyBufferSize);
        if (got < 0)
            throw EReadError("Ошибка чтения");
        if (got == 0)
            break;
        if (!writer->Write(buffer.data(), static_cast<size_t>(got)))
            throw EWriteError("Ошибка записи");
        total += got;
        SetProgressValue(progressControl, ProgressUnits(total, shift));
    }
    try {
        writer->Commit();
    } catch (const EFileWriteError&) {
        throw EWriteError("Ошибка записи");
    }
    SetFileDate(dest, FileDateTime(fileName));
}

void MoveFile(const std::string& fileName, const std::string& destName)
{
    std::string dest = Absolute(destName);
    if (DirExists(dest) && !IsFolder(fileName))
        dest = NormalDir(dest) + LastComponent(fileName);
    std::error_code failed;
    fs::rename(fileName, dest, failed);
    if (!failed)
        return;
    if (!Exists(fileName))
        throw EFOpenError("Не удалось открыть файл " + fileName);
    FileSetAttr(fileName, 0);
    CopyTree(fileName, dest);
    fs::remove_all(fileName, failed);
    if (failed)
        throw EInOutError("Не удалось удалить файл " + fileName);
}

void MoveFileEx(const std::string& fileName, const std::string& destName, bool shellDialog)
{
    if (!shellDialog) {
        MoveFile(fileName, destName);
        return;
    }
    TKitFileOperator op(nullptr);
    std::string sourceFolder = ParentOf(Absolute(fileName));
    std::string destFolder = ParentOf(Absolute(destName));
    op.Operation = CompText(sourceFolder, destFolder) == 0 ? foRename : foMove;
    op.Options &= ~flAllowUndo;
    op.Source = fileName;
    op.Destination = destName;
    if (!op.Execute() || op.GetAborted())
        throw EAbort();
}

bool DeleteFiles(const std::string& fileMask)
{
    std::vector<std::string> found = ExpandMask(Absolute(fileMask));
    bool any = false;
    for (const std::string& name : found) {
        if (IsFolder(name))
            continue;
        any = true;
        if (!RemoveFile(name) && Exists(name))
            return false;
    }
    return any;
}

bool DeleteFilesEx(const std::vector<std::string>& fileMasks)
{
    for (const std::string& mask : fileMasks)
        if (!DeleteFiles(mask))
            return false;
    return true;
}

bool ResolvesToRoot(const std::string& path)
{
    if (path.empty())
        return false;
    fs::path normal = fs::path(Absolute(path)).lexically_normal();
    if (normal == fs::path("/"))
        return true;
    // Through links: a link (or a parent that is one) may lead to the root.
    std::error_code failed;
    fs::path resolved = fs::weakly_canonical(normal, failed);
    return !failed && resolved == fs::path("/");
}

bool ClearDir(const std::string& path, bool deleteDir)
{
    // Emptying the root would wipe the whole system, whatever spelling
    // asks for it.
    if (ResolvesToRoot(path))
        return false;
    std::string folder = RemoveBackSlash(path);
    // A folder given as a link is not followed: what it points at belongs
    // to somebody else, as it does for the links found inside.
    std::error_code linkFailed;
    if (fs::is_symlink(fs::symlink_status(folder, linkFailed)))
        return false;
    if (!DirExists(folder))
        return false;
    bool ok = true;
    std::error_code failed;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        entries.push_back(it->path().filename().string());
    bool listed = !failed;
    for (const std::string& name : entries) {
        std::string entry = NormalDir(folder) + name;
        // A link is removed itself: what it points at is somebody else's.
        std::error_code statFailed;
        if (fs::is_directory(fs::symlink_status(entry, statFailed))) {
            ok = ClearDir(entry, true) && ok;
        } else {
            std::error_code removeFailed;
            ok = fs::remove(entry, removeFailed) && ok;
        }
    }
    ok = ok && listed;
    if (deleteDir && ok) {
        std::error_code removeFailed;
        ok = fs::remove(folder, removeFailed);
    }
    return ok;
}

namespace {

std::string LinkFileName(const std::string& displayName, int folder)
{
    std::string path = SpecialFolderPath(folder);
    return path.empty() ? std::string() : NormalDir(path) + displayName + ".desktop";
}

// Desktop entries quote arguments with double quotes, escaping \ " ` $.
std::string ExecQuoted(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"' || c == '`' || c == '$')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A value may not hold a line break.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

bool CreateFileLink(const std::string& fileName, const std::string& displayName, int folder)
{
    std::string link = LinkFileName(displayName, folder);
    if (link.empty() || displayName.empty() || displayName.find('/') != std::string::npos)
        return false;
    std::string target = Absolute(fileName);
    std::string text = "[Desktop Entry]\nType=Application\nName=" + OneLine(displayName)
        + "\nExec=" + OneLine(ExecQuoted(target)) + "\nIcon=" + OneLine(target) + "\n";
    try {
        MakeFolders(ParentOf(link), TFilePrivacy::Shared);
        WriteFileAtomic(link, text);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool DeleteFileLink(const std::string& displayName, int folder)
{
    std::string link = LinkFileName(displayName, folder);
    return !link.empty() && RemoveFile(link);
}

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* AOwner)
    : TComponent(AOwner)
{
}

bool TBrowseFolderDlg::Execute()
{
    if (BrowseKind == bfComputers)
        return false;
    std::string folder = FolderName;
    if (!DirExists(folder))
        folder = DesktopRoot ? SpecialFolderPath(CSIDL_DESKTOP) : "/";
    TFolderDialogRequest request;
    request.Title = DialogText;
    request.ScreenCenter = Position == dpScreenCenter;
    request.HelpButton = HelpContext != 0;
    request.OnHelp = [this] { HelpService().DisplayContext(HelpContext); };
    request.OnInitialized = [this] {
        if (OnInitialized)
            OnInitialized(this);
    };
    request.OnSelChanged = [this](const std::string& selected) {
        FSelectedName = selected;
        if (OnSelChanged)
            OnSelChanged(this);
    };
    FSelectedName.clear();
    if (!DialogService().ExecuteFolderDialog(request, folder))
        return false;
    FolderName = RemoveBackSlash(folder);
    FSelectedName = FolderName;
    return true;
}

bool BrowseDirectory(std::string& aFolderName, const std::string& dlgText, int helpContext)
{
    TBrowseFolderDlg dialog(nullptr);
    dialog.HelpContext = helpContext;
    dialog.DialogText = dlgText;
    dialog.FolderName = aFolderName;
    if (!dialog.Execute())
        return false;
    aFolderName = dialog.FolderName;
    return true;
}

bool BrowseComputer(std::string& computerName, const std::string& dlgText, int helpContext)
{
    TBrowseFolderDlg dialog(nullptr);
    dialog.HelpContext = helpContext;
    dialog.BrowseKind = bfComputers;
    dialog.DialogText = dlgText;
    dialog.FolderName = computerName;
    if (!dialog.Execute())
        return false;
    computerName = dialog.FolderName;
    return true;
}

// The operation's progress: its title as the caption, the item in hand, a
// bar of the items done and Cancel.
class TKitFileOperator::TProgressWindow final : public TForm {
public:
    explicit TProgressWindow(const std::string& title)
        : TForm(nullptr)
    {
        SetName("KitFileOperatorProgress");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetCaption(title);
        SetClientWidth(Width);
        SetClientHeight(Height);
        Item = MakeControl<TLabel>(this, this, "Item", Gap, Gap, Width - 2 * Gap, LineHeight);
        Item->SetAutoSize(false);
        Bar = MakeControl<TProgressBar>(this, this, "Bar", Gap, 2 * Gap + LineHeight, Width - 2 * Gap, LineHeight);
        CancelB = MakeControl<TButton>(this, this, "CancelB", Width - Gap - ButtonWidth,
            Height - Gap - ButtonHeight, ButtonWidth, ButtonHeight);
        CancelB->SetCaption("Отмена");
        CancelB->SetCancel(true);
        CancelB->OnClick = [this](TObject*) { Cancelled = true; };
        OnCloseQuery = [this](TObject*, bool&) { Cancelled = true; };
        FinishCreate();
    }

    TLabel* Item { nullptr };
    TProgressBar* Bar { nullptr };
    TButton* CancelB { nullptr };
    bool Cancelled { false };

private:
    static constexpr int Width = 360;
    static constexpr int Height = 100;
    static constexpr int Gap = 10;
    static constexpr int LineHeight = 17;
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 25;
};

TKitFileOperator::TKitFileOperator(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TKitFileOperator::~TKitFileOperator() = default;

TForm* TKitFileOperator::GetProgressWindow() const { return FProgress.get(); }

bool TKitFileOperator::Step(size_t done, size_t count, const std::string& item)
{
    if (!FProgress)
        return true;
    FProgress->Item->SetCaption((Options & flSimpleProgress) ? "" : item);
    FProgress->Bar->SetMax(static_cast<int>(std::min<size_t>(count, INT_MAX)));
    FProgress->Bar->SetPosition(static_cast<int>(std::min<size_t>(done, INT_MAX)));
    if (Application)
        Application->ProcessMessages();
    FAborted = FProgress->Cancelled;
    return !FAborted;
}

bool TKitFileOperator::Execute()
{
    FAborted = false;
    std::vector<std::string> sources;
    for (const std::string& name : SplitNames(Source)) {
        if (!HasWildcards(name)) {
            sources.push_back(name);
            continue;
        }
        for (const std::string& match : ExpandMask(name))
            if (!(Options & flFilesOnly) || !IsFolder(match))
                sources.push_back(match);
    }
    std::vector<std::string> targets = SplitNames(Destination);
    if (sources.empty())
        return false;
    if (!(Options & flSilent)) {
        FProgress = std::make_unique<TProgressWindow>(ProgressTitle);
        FProgress->Show();
    }
    const bool ok = Run(sources, targets);
    FProgress.reset();
    return ok && !FAborted;
}

bool TKitFileOperator::Run(const std::vector<std::string>& sources, const std::vector<std::string>& targets)
{
    if (Operation == foDelete) {
        bool ok = true;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!Step(i, sources.size(), sources[i]))
                return false;
            ok = DoOne(sources[i], "") && ok;
        }
        Step(sources.size(), sources.size(), "");
        return ok;
    }
    bool multiDest = (Options & flMultiDest) != 0;
    if (targets.empty() || (multiDest ? targets.size() != sources.size() : targets.size() != 1))
        return false;
    bool ok = true;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!Step(i, sources.size(), sources[i]))
            return false;
        std::string target = multiDest ? targets[i] : targets[0];
        if (Operation == foRename) {
            if (target.find('/') == std::string::npos)
                target = NormalDir(ParentOf(sources[i])) + target;
        } else if (!multiDest && (sources.size() > 1 || DirExists(target))) {
            if (!ForceDirectories(target))
                return false;
            target = NormalDir(target) + LastComponent(RemoveBackSlash(sources[i]));
        }
        ok = DoOne(sources[i], target) && ok;
    }
    Step(sources.size(), sources.size(), "");
    return ok;
}

bool TKitFileOperator::DoOne(const std::string& source, const std::string& target)
{
    if (!Exists(source))
        return false;
    std::error_code failed;
    if (Operation == foDelete) {
        if (Options & flAllowUndo)
            return MoveToTrash(source);
        return fs::remove_all(source, failed) != static_cast<uintmax_t>(-1) && !failed;
    }
    std::string dest = target;
    if ((Options & flRenameOnCollision) && Exists(dest) && Operation != foRename)
        dest = FreeName(dest);
    try {
        if (Operation == foCopy)
            CopyTree(source, dest);
        else if (Operation == foRename && Exists(dest))
            return false; // a rename never replaces another file
        else
            MoveFile(source, dest);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
