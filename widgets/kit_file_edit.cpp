#include "widgets/kit_file_edit.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/resources.h"
#include "platform/gui/file_drop.h"
#include "platform/gui/mask_edit.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_file_util.h"
#include "widgets/kit_sys_utils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The button's glyph: an open folder with an arrow, 14 × 12, on magenta
// (the see-through colour, taken from the bottom-left pixel).
constexpr int FileGlyphHeight = 12;
constexpr const char* FolderGlyph[FileGlyphHeight] = {
    "..............",
    "..........k...",
    "...........k..",
    ".kkk...kkkkkk.",
    "kyyyk......k..",
    "kyyyykkkkkk...",
    "kyykkkkkkkkkk.",
    "kykwwwwwwwwk..",
    "kkwwwwwwwwk...",
    "kwwwwwwwwk....",
    "kkkkkkkkkk....",
    "..............",
};

std::string FolderGlyphPicture()
{
    return GlyphPictureText(FolderGlyph, { { 'k', "0 0 0" }, { 'y', "255 255 0" }, { 'w', "192 160 0" } });
}

bool EditNameExists(const std::string& name)
{
    std::error_code error;
    return !name.empty() && std::filesystem::exists(name, error);
}

bool EditIsFolder(const std::string& name)
{
    std::error_code error;
    return !name.empty() && std::filesystem::is_directory(name, error);
}

// A name the edit takes: one the kit calls valid, or one that exists as it
// stands (this system allows quotes, brackets and bars in names).
bool AcceptableName(const std::string& name) { return ValidFileName(name) || EditNameExists(name); }

std::string FolderOf(const std::string& name) { return std::filesystem::path(name).parent_path().string(); }

std::string FilePartOf(const std::string& name) { return std::filesystem::path(name).filename().string(); }

bool Enclosed(const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

}

std::string ClearFileName(const std::string& text)
{
    if (EditNameExists(text))
        return text;
    // An existing name holding quotes, enclosed by QuotedFileName.
    if (Enclosed(text) && EditNameExists(text.substr(1, text.size() - 2)))
        return text.substr(1, text.size() - 2);
    std::string program;
    std::string parameters;
    SplitCommandLine(text, program, parameters);
    return program;
}

std::string QuotedFileName(const std::string& name)
{
    if (name.find(' ') == std::string::npos || Enclosed(name))
        return name;
    return "\"" + name + "\"";
}

TFileDirEdit::TFileDirEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner)
{
    SetGlyphKind(gkDefault);
}

const TBitmap* TFileDirEdit::GetDefaultBitmap() const
{
    // Loaded once for every such edit of the program, freed at exit.
    static const std::unique_ptr<TBitmap> glyph = [] {
        if (!FindResource(MainInstance, rkBitmap, FileEditResource))
            RegisterResource(MainInstance, rkBitmap, FileEditResource, TPictureResource { FolderGlyphPicture(), {} });
        return MakeBitmap(FileEditResource);
    }();
    return glyph.get();
}

void TFileDirEdit::SetAcceptFiles(bool value)
{
    if (value == FAcceptFiles)
        return;
    FAcceptFiles = value;
    if (value)
        SetFileDropTarget(*this, [this](const std::vector<std::string>& names) { DropFiles(names); });
    else
        SetFileDropTarget(*this, nullptr);
}

void TFileDirEdit::DropFiles(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    size_t taken = FMultipleDirs ? names.size() : 1;
    for (size_t i = 0; i < taken; ++i)
        if (!EditNameExists(names[i]))
            throw EComboEditError("Не удалось найти перетащенный файл - " + names[i]);
    ClearFileList();
    for (size_t i = 0; i < taken; ++i)
        ReceptFileDir(names[i]);
    if (OnDropFiles)
        OnDropFiles(this);
}

void TFileDirEdit::DoBeforeDialog(std::string& name, bool& action)
{
    if (OnBeforeDialog)
        OnBeforeDialog(this, name, action);
}

void TFileDirEdit::DoAfterDialog(std::string& name, bool& action)
{
    if (OnAfterDialog)
        OnAfterDialog(this, name, action);
}

TFilenameEdit::TFilenameEdit(TComponent* AOwner)
    : TFileDirEdit(AOwner)
{
    CreateEditDialog();
}

void TFilenameEdit::CreateEditDialog()
{
    TOpenDialog* created = nullptr;
    switch (FDialogKind) {
    case dkOpen: created = new TOpenDialog(this); break;
    case dkSave: created = new TSaveDialog(this); break;
    case dkOpenPicture: created = new TOpenPictureDialog(this); break;
    case dkSavePicture: created = new TSavePictureDialog(this); break;
    }
    if (!FDialog) {
        created->Title = FileEditDialogTitle;
        created->Filter = FileEditDialogFilter;
        created->Options = ofHideReadOnly;
    } else {
        created->DefaultExt = FDialog->DefaultExt;
        created->FileEditStyle = FDialog->FileEditStyle;
        created->FileName = FDialog->FileName;
        created->Filter = FDialog->Filter;
        created->FilterIndex = FDialog->FilterIndex;
        created->InitialDir = FDialog->InitialDir;
        created->HistoryList = FDialog->HistoryList;
        created->Files = FDialog->Files;
        created->Options = FDialog->Options;
        created->Title = FDialog->Title;
        delete FDialog;
    }
    FDialog = created;
}

void TFilenameEdit::SetDialogKind(TFileDialogKind value)
{
    if (value == FDialogKind)
        return;
    FDialogKind = value;
    CreateEditDialog();
}

void TFilenameEdit::SetDialogOptions(TOpenOptions value)
{
    if (value == FDialog->Options)
        return;
    FDialog->Options = value;
    FMultipleDirs = (value & ofAllowMultiSelect) != 0;
    if (!FMultipleDirs)
        ClearFileList();
}

std::string TFilenameEdit::GetFileName() const { return ClearFileName(GetText()); }

void TFilenameEdit::SetFileName(const std::string& value)
{
    if (!value.empty() && !AcceptableName(ClearFileName(value)))
        throw EComboEditError("Неверное имя файла - " + value);
    SetText(QuotedFileName(value));
    ClearFileList();
}

std::string TFilenameEdit::GetLongName() const { return ShortToLongFileName(GetFileName()); }

std::string TFilenameEdit::GetShortName() const { return LongToShortFileName(GetFileName()); }

void TFilenameEdit::ClearFileList() { FDialog->Files.clear(); }

void TFilenameEdit::ReceptFileDir(const std::string& name)
{
    if (FMultipleDirs) {
        if (FDialog->Files.empty())
            SetFileName(name);
        FDialog->Files.push_back(name);
    } else {
        SetFileName(name);
    }
}

void TFilenameEdit::ButtonClick()
{
    TFileDirEdit::ButtonClick();
    std::string name = ClearFileName(GetText());
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action)
        return;
    // The dialog starts in the folder of the name, with the name's file
    // part as its file name when that is one.
    if (AcceptableName(name)) {
        std::string folder = FolderOf(name);
        if (EditIsFolder(folder))
            FDialog->InitialDir = folder;
        std::string file = FilePartOf(name);
        if (file.empty() || !AcceptableName(file))
            name.clear();
        FDialog->FileName = name;
    }
    action = FDialog->Execute();
    if (action)
        name = FDialog->FileName;
    if (CanFocus())
        SetFocus();
    DoAfterDialog(name, action);
    if (action) {
        SetText(QuotedFileName(name));
        FDialog->InitialDir = FolderOf(FDialog->FileName);
    }
}

TDirectoryEdit::TDirectoryEdit(TComponent* AOwner)
    : TFileDirEdit(AOwner)
{
}

void TDirectoryEdit::AddFolder(const std::string& name)
{
    if (!GetText().empty() && FMultipleDirs)
        SetText(GetText() + ";" + name);
    else
        SetText(name);
}

void TDirectoryEdit::ReceptFileDir(const std::string& name)
{
    std::error_code error;
    bool file = std::filesystem::exists(name, error) && !EditIsFolder(name);
    AddFolder(file ? FolderOf(name) : name);
}

void TDirectoryEdit::ButtonClick()
{
    TFileDirEdit::ButtonClick();
    std::string name = GetText();
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action)
        return;
    if (name.empty())
        name = FInitialDir.empty() ? "/" : FInitialDir;
    if (!EditIsFolder(name))
        name = "/";
    if (FDialogKind == dkWin32)
        action = BrowseDirectory(name, FDialogText, 0);
    else
        action = SelectDirectory(name, FDialogOptions, 0);
    if (CanFocus())
        SetFocus();
    DoAfterDialog(name, action);
    if (!action)
        return;
    // The picked folder replaces the selected part of the text.
    std::u32string text = MaskChars(GetText());
    int start = std::clamp(GetSelStart(), 0, static_cast<int>(text.size()));
    int length = std::clamp(GetSelLength(), 0, static_cast<int>(text.size()) - start);
    text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
    SetText(MaskUtf8(text));
    AddFolder(name);
    if (EditIsFolder(name))
        FInitialDir = name;
}

namespace {

// Each ";"-separated folder converted, joined again with ";" between two
// non-empty results.
std::string EachFolder(const std::string& text, bool multiple, std::string (*convert)(const std::string&))
{
    if (!multiple)
        return convert(text);
    std::string result;
    size_t from = 0;
    for (;;) {
        size_t sep = text.find(';', from);
        std::string converted = convert(text.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
        if (!converted.empty())
            result += (result.empty() ? "" : ";") + converted;
        if (sep == std::string::npos)
            return result;
        from = sep + 1;
    }
}

}

std::string TDirectoryEdit::GetLongName() const { return EachFolder(GetText(), FMultipleDirs, ShortToLongPath); }

std::string TDirectoryEdit::GetShortName() const { return EachFolder(GetText(), FMultipleDirs, LongToShortPath); }
