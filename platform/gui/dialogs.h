#pragma once

#include "platform/core/component.h"
#include "platform/gdi/graphics.h"
#include "platform/gdi/graphics_objects.h"

#include <functional>
#include <string>
#include <vector>

class TBitmap;
class TForm;

// Message boxes and the file dialogs go through one service: the real one
// shows Qt's boxes; tests install a scripted double
// (tests/support/fake_dialogs.h) that records each box and answers it, so
// that no test ever waits on a real modal box.

// MessageBox flags: one button set, one icon and the default button.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_RETRYCANCEL = 0x05;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// What MessageBox returns: the button pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum TMsgIcon { miNone, miError, miQuestion, miWarning, miInformation };

// The message dialog: its kinds, and its buttons as a set of bits in the
// order scripts number them.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// What a message dialog returns beyond the box's answers (IDOK 1 ... IDNO 7
// are its modal results for OK ... No).
constexpr int IDALL = 8;
constexpr int IDNOTOALL = 9;
constexpr int IDYESTOALL = 10;

// The buttons a message dialog shows, left to right, as the answers they
// return: in the order of the set's bits, Help left off (there is no help
// to show), a lone OK for a set without any other. Enter presses OK, else
// Yes, else the first; closing it without a button answers Cancel, else No,
// else OK, else Cancel all the same. The caption and icon follow the kind.
struct TMessageDlgLayout {
    std::vector<int> Buttons;
    int DefaultButton { IDOK };
    int ClosedAnswer { IDCANCEL };
    TMsgIcon Icon { miNone };
    // Empty for mtCustom: the application's title.
    std::string Caption;
};
TMessageDlgLayout MessageDlgLayout(TMsgDlgType type, TMsgDlgButtons buttons);

// The buttons a flag set shows, left to right, as the codes they return; the
// one Enter presses; the answer when the box is closed without a button
// (Esc or the window's close box): Cancel where there is one, OK for a lone
// OK, else the answer that goes on least (No, Abort).
struct TMessageBoxLayout {
    std::vector<int> Buttons;
    int DefaultButton { IDOK };
    int ClosedAnswer { IDOK };
    TMsgIcon Icon { miNone };
};
TMessageBoxLayout MessageBoxLayout(unsigned flags);

// Options of the open and save dialogs, as a set of bits.
enum TOpenOption : unsigned {
    ofOverwritePrompt = 0x01,
    ofHideReadOnly = 0x02,
    ofPathMustExist = 0x04,
    ofFileMustExist = 0x08,
    ofEnableSizing = 0x10,
    ofNoChangeDir = 0x20,
    // An open dialog lets the user choose several existing files.
    ofAllowMultiSelect = 0x40,
};
using TOpenOptions = unsigned;

enum TFileDialogAction { fdOpen, fdSave };

// Everything a file dialog is asked with.
struct TFileDialogRequest {
    TFileDialogAction Kind { fdOpen };
    // Empty: the action's own title in the toolkit's language ("Открыть",
    // "Сохранить как").
    std::string Title;
    // "description|mask|description|mask"; masks separated by ";".
    std::string Filter;
    // 1-based, as the filter pairs are counted.
    int FilterIndex { 1 };
    // Without the dot; added to a chosen name that has no extension.
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName;
    TOpenOptions Options { 0 };
};

// The (description, mask list) pairs of a filter; a trailing description
// without a mask is dropped.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);

// The masks of a filter pair as the dialog shows them ("*.png *.bmp").
std::string FilterMaskList(const std::string& masks);
// What the dialog's list shows for a filter pair: the description with its
// masks in brackets, the masks once only where the description already
// ends with them ("Конфигурация VESK.41 (*.vsk)") or is nothing else.
std::string FilterDisplayText(const std::string& description, const std::string& masks);

// The extension (without the dot) a name typed without one gets while the
// filter with masks is chosen: the filter's own extension when its first
// mask names one ("*.vsk"), else the default extension; in lower case either
// way, since names here are matched by case and the program's masks are
// lower case. Empty when neither names one.
std::string AddedExtension(const std::string& defaultExt, const std::string& masks);

// What a print dialog (or the printer set-up dialog, SetupOnly) is asked
// with and answers: the printer by name among Printers, and for printing
// the copies, the range and the pages.
struct TPrintDialogRequest {
    bool SetupOnly { false };
    std::vector<std::string> Printers;
    std::string Printer;
    int Copies { 1 };
    bool Collate { false };
    // 0 all pages, 1 the selection, 2 the pages FromPage to ToPage.
    int PrintRange { 0 };
    int FromPage { 0 };
    int ToPage { 0 };
    int MinPage { 0 };
    int MaxPage { 0 };
    bool PrintToFile { false };
    // The print dialog options as bits: to file offered, pages, selection.
    unsigned Options { 0 };
};

// The font dialog's options, bit n for the n-th of the class library's
// list. The platform's dialog lists only installed fonts, so it always
// behaves as with fdForceFontExist; it keeps to fixed-pitch fonts with
// fdFixedPitchOnly and to scalable ones with fdScalableOnly.
enum TFontDialogOption : unsigned {
    fdAnsiOnly = 1u << 0,
    fdTrueTypeOnly = 1u << 1,
    fdEffects = 1u << 2,
    fdFixedPitchOnly = 1u << 3,
    fdForceFontExist = 1u << 4,
    fdNoFaceSel = 1u << 5,
    fdNoOEMFonts = 1u << 6,
    fdNoSimulations = 1u << 7,
    fdNoSizeSel = 1u << 8,
    fdNoStyleSel = 1u << 9,
    fdNoVectorFonts = 1u << 10,
    fdShowHelp = 1u << 11,
    fdWysiwyg = 1u << 12,
    fdLimitSize = 1u << 13,
    fdScalableOnly = 1u << 14,
    fdApplyButton = 1u << 15,
};
using TFontDialogOptions = unsigned;
// Whose fonts the font dialog lists; here screen and printer share theirs.
enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };

// What a font dialog is asked with besides the font it starts from.
struct TFontDialogRequest {
    TFontDialogOptions Options { fdEffects };
    TFontDialogDevice Device { fdScreen };
};

// What a folder browser is asked with besides the folder it starts at.
struct TFolderDialogRequest {
    std::string Title;
    // Centred on the screen, else where the window system puts it.
    bool ScreenCenter { false };
    // A help button, whose press calls OnHelp.
    bool HelpButton { false };
    std::function<void()> OnHelp;
    // The browser is on the screen and ready.
    std::function<void()> OnInitialized;
    // The folder under the selection: a path without a trailing "/", empty
    // where the selection names no folder.
    std::function<void(const std::string& folder)> OnSelChanged;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The message dialog laid out by MessageDlgLayout; the answer of the
    // button pressed (its ClosedAnswer when closed without one).
    virtual int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                           TMsgDlgButtons buttons) = 0;
    // Asks for a line of text, offering value; true with the text entered
    // in value when confirmed, false with value as it was when cancelled.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // True with the chosen path and 1-based filter index; false when the user
    // cancelled.
    virtual bool ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) = 0;
    // The same for a dialog that may return several files (an open dialog
    // with ofAllowMultiSelect): true with at least one. A service without
    // the choice of several returns the one file.
    virtual bool ExecuteFilesDialog(const TFileDialogRequest& request, std::vector<std::string>& files, int& filterIndex)
    {
        std::string fileName;
        if (!ExecuteFileDialog(request, fileName, filterIndex))
            return false;
        files = { fileName };
        return true;
    }
    // Lets the user choose an existing folder, starting at folder; true
    // with the chosen one in folder, false when cancelled. A service that
    // offers no folder choice answers as if cancelled.
    virtual bool ExecuteFolderDialog(const std::string& title, std::string& folder)
    {
        (void)title;
        (void)folder;
        return false;
    }
    // The same with what a folder browser may add: centred on the screen,
    // a help button, word when it is ready and each time the folder under
    // the selection changes. A service without them offers the plain folder
    // choice.
    virtual bool ExecuteFolderDialog(const TFolderDialogRequest& request, std::string& folder)
    {
        return ExecuteFolderDialog(request.Title, folder);
    }
    // Shows one of the program's own forms modally (a question or a prompt
    // built as a form) and returns its modal result; the form's controls
    // hold the answer.
    virtual int ShowModalForm(TForm& form);
    // The colour, font and print dialogs: true with the answer
    // written into the argument; false, the argument as it was, when the
    // user cancelled. A service without such a dialog answers as cancelled.
    virtual bool ExecuteColorDialog(TColor& color)
    {
        (void)color;
        return false;
    }
    virtual bool ExecuteFontDialog(TFont& font, const TFontDialogRequest& request)
    {
        (void)font;
        (void)request;
        return false;
    }
    virtual bool ExecutePrintDialog(TPrintDialogRequest& request)
    {
        (void)request;
        return false;
    }
};

IDialogService& DialogService();
// Installs a replacement and returns the one it replaces; null restores the
// real service. The caller keeps ownership.
IDialogService* SetDialogService(IDialogService* service);

int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// The form shown modally through the service: its modal result.
int ShowModalForm(TForm& form);

// The picture the system shows in a message box of icon, size pixels square,
// over background; the background alone for miNone.
void LoadMessageIcon(TBitmap& bitmap, TMsgIcon icon, int size, TColor background);
// An OK box captioned with the application's title.
void ShowMessage(const std::string& text);
// The message dialog of that kind with those buttons; the answer of the
// button pressed. The help context is not used: there is no help to show.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or defaultValue when the user cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

enum TFileEditStyle { fsEdit, fsComboBox };

// What every common dialog is: a component that shows its dialog modally
// through the dialog service.
class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner)
        : TComponent(AOwner)
    {
    }
    // True when the user confirmed the dialog.
    virtual bool Execute() = 0;
};

// The open dialog component: set its properties, Execute, read FileName.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);

    // True when the user chose a file (FileName and FilterIndex then hold
    // the choice, Files every file chosen, FileName the first); false when
    // cancelled (all unchanged).
    bool Execute() override;

    std::vector<std::string> Files;
    // The names offered for typing; the dialogs here keep their own.
    std::vector<std::string> HistoryList;
    TFileEditStyle FileEditStyle { fsEdit };
    // There is no help to show: kept for the callers that set it.
    int HelpContext { 0 };

    std::string Filter;
    int FilterIndex { 1 };
    std::string DefaultExt;
    std::string FileName;
    std::string InitialDir;
    std::string Title;
    TOpenOptions Options { ofHideReadOnly | ofEnableSizing };

protected:
    TOpenDialog(TComponent* AOwner, TFileDialogAction kind);

private:
    TFileDialogAction FKind;
};

class TSaveDialog final : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
};

// The open and save dialogs with the picture formats as their filter.
class TOpenPictureDialog final : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* AOwner);
};

class TSavePictureDialog final : public TOpenDialog {
public:
    explicit TSavePictureDialog(TComponent* AOwner);
};

// The filter the picture dialogs start with.
extern const char* const PictureDialogFilter;

enum TSelectDirOpt : unsigned { sdAllowCreate = 0x01, sdPerformCreate = 0x02, sdPrompt = 0x04 };
using TSelectDirOpts = unsigned;

// The folder dialog: lets the user choose a folder, starting at directory
// (at "/" when it does not exist). A folder that does not exist is taken
// only with sdAllowCreate, after a question with sdPrompt; sdPerformCreate
// makes it. True with the choice in directory; false when the user
// cancelled or the folder could not be made (told in a box).
bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpContext);
