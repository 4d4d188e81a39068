#pragma once

#include "platform/gui/dialogs.h"
#include "widgets/kit_combo_edit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TFileDialogKind { dkOpen, dkSave, dkOpenPicture, dkSavePicture };
enum TDirDialogKind { dkVCL, dkWin32 };
using TExecOpenDialogEvent = std::function<void(TObject* Sender, std::string& Name, bool& Action)>;
using TFileExt = std::string;

constexpr char FileEditResource[] = "FEDITBMP";
// The file dialog's title and filter until the program sets its own.
constexpr char FileEditDialogTitle[] = "Список";
constexpr char FileEditDialogFilter[] = "Все файлы (*.*)|*.*";

// The file name a text names: the text itself when such a file or folder
// exists (names here may hold blanks and double quotes), the inside of a
// text enclosed in double quotes when that exists, else the program part of
// the text read as a command line (a quoted first part loses its quotes).
std::string ClearFileName(const std::string& text);
// The name as an edit shows it: enclosed in double quotes when it holds a
// blank and is not enclosed already (a name that merely begins with a
// quote is enclosed too, so that ClearFileName reads it back whole).
std::string QuotedFileName(const std::string& name);

// The base of the edits whose button picks a file or a folder in a dialog
// and which take files dropped on them from the desktop (AcceptFiles).
class TFileDirEdit : public TCustomComboEdit {
public:
    explicit TFileDirEdit(TComponent* AOwner);

    bool GetAcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool value);
    bool GetMultipleDirs() const { return FMultipleDirs; }
    virtual std::string GetLongName() const = 0;
    virtual std::string GetShortName() const = 0;
    // Files dropped on the edit, as the desktop hands them over: the first
    // one, or every one with MultipleDirs, is taken, then OnDropFiles
    // fires. A dropped file that no longer exists is refused
    // (EComboEditError naming it) before anything changes.
    void DropFiles(const std::vector<std::string>& names);

    TNotifyEvent OnDropFiles;
    // Around the dialog: the name it starts with or chose, and whether it
    // goes on; a handler may change both.
    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;

protected:
    const TBitmap* GetDefaultBitmap() const override;
    // Takes one dropped file or folder.
    virtual void ReceptFileDir(const std::string& name) = 0;
    virtual void ClearFileList() {}
    virtual void DoBeforeDialog(std::string& name, bool& action);
    virtual void DoAfterDialog(std::string& name, bool& action);

    bool FMultipleDirs { false };

private:
    bool FAcceptFiles { false };
};

// Picks a file in an open or save dialog; the text is the file's name.
class TFilenameEdit final : public TFileDirEdit {
public:
    explicit TFilenameEdit(TComponent* AOwner);

    TFileDialogKind GetDialogKind() const { return FDialogKind; }
    // Another kind of dialog keeps every setting of the one it replaces.
    void SetDialogKind(TFileDialogKind value);
    TOpenDialog& GetDialog() const { return *FDialog; }

    // The name in the text (ClearFileName). Setting a name that is neither
    // a valid name nor an existing file raises EComboEditError "Invalid
    // file name - <name>" and changes nothing.
    std::string GetFileName() const;
    void SetFileName(const std::string& value);
    // Every file the dialog or a drop gave, with multi-select.
    const std::vector<std::string>& GetDialogFiles() const { return FDialog->Files; }

    TFileExt GetDefaultExt() const { return FDialog->DefaultExt; }
    void SetDefaultExt(const TFileExt& value) { FDialog->DefaultExt = value; }
    TFileEditStyle GetFileEditStyle() const { return FDialog->FileEditStyle; }
    void SetFileEditStyle(TFileEditStyle value) { FDialog->FileEditStyle = value; }
    std::string GetFilter() const { return FDialog->Filter; }
    void SetFilter(const std::string& value) { FDialog->Filter = value; }
    int GetFilterIndex() const { return FDialog->FilterIndex; }
    void SetFilterIndex(int value) { FDialog->FilterIndex = value; }
    std::string GetInitialDir() const { return FDialog->InitialDir; }
    void SetInitialDir(const std::string& value) { FDialog->InitialDir = value; }
    std::vector<std::string> GetHistoryList() const { return FDialog->HistoryList; }
    void SetHistoryList(const std::vector<std::string>& value) { FDialog->HistoryList = value; }
    TOpenOptions GetDialogOptions() const { return FDialog->Options; }
    // Multi-select in the options lets a drop take every file.
    void SetDialogOptions(TOpenOptions value);
    std::string GetDialogTitle() const { return FDialog->Title; }
    void SetDialogTitle(const std::string& value) { FDialog->Title = value; }
    bool IsCustomTitle() const { return FDialog->Title != FileEditDialogTitle; }
    bool IsCustomFilter() const { return FDialog->Filter != FileEditDialogFilter; }

    std::string GetLongName() const override;
    std::string GetShortName() const override;
    void ButtonClick() override;

protected:
    void ReceptFileDir(const std::string& name) override;
    void ClearFileList() override;

private:
    void CreateEditDialog();

    TFileDialogKind FDialogKind { dkOpen };
    // Owned as a component of the edit.
    TOpenDialog* FDialog { nullptr };
};

// Picks a folder; with MultipleDirs the text is a list of folders
// separated by ";" and a picked or dropped folder is added to it.
class TDirectoryEdit final : public TFileDirEdit {
public:
    explicit TDirectoryEdit(TComponent* AOwner);

    void SetMultipleDirs(bool value) { FMultipleDirs = value; }
    TSelectDirOpts GetDialogOptions() const { return FDialogOptions; }
    void SetDialogOptions(TSelectDirOpts value) { FDialogOptions = value; }
    const std::string& GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& value) { FInitialDir = value; }
    // The prompt of the folder browser (dkWin32).
    const std::string& GetDialogText() const { return FDialogText; }
    void SetDialogText(const std::string& value) { FDialogText = value; }
    TDirDialogKind GetDialogKind() const { return FDialogKind; }
    void SetDialogKind(TDirDialogKind value) { FDialogKind = value; }

    std::string GetLongName() const override;
    std::string GetShortName() const override;
    void ButtonClick() override;

protected:
    void ReceptFileDir(const std::string& name) override;

private:
    // Puts name in the text, after ";" when the text holds folders already
    // and MultipleDirs is set.
    void AddFolder(const std::string& name);

    TSelectDirOpts FDialogOptions { 0 };
    std::string FInitialDir;
    std::string FDialogText;
    TDirDialogKind FDialogKind { dkVCL };
};
