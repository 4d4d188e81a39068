#pragma once

#include "platform/core/exception.h"
#include "platform/gdi/graphics.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TForm;

// The kit's window, cursor, command-line and memory routines. Services the
// desktop here does not have behave as a program alone on it: there is no
// earlier instance to find or activate.

// Centres a form on the screen, any other control in its parent's client
// area (negative positions become 0); the size is kept.
void CenterControl(TControl* control);
// Centres a top-level window on the screen, at 0 in a dimension where it is
// larger.
void CenterWindow(TControl* window);
// Embeds form in container: borderless, aligned by align (or placed at the
// container's client corner), shown when show.
void MergeForm(TWinControl* container, TForm* form, TAlign align, bool show);
// Brings the window to the front and gives it the focus; nothing for a
// disabled window. restore brings a minimised window back.
void SwitchToWindow(TControl* window, bool restore);
void ActivateWindow(TControl* window);
// No earlier instance of the program is ever found here: null and false.
TControl* FindPrevInstance(const std::string& mainFormClass, const std::string& title);
bool ActivatePrevInstance(const std::string& mainFormClass, const std::string& title);
// There are no multiple-document client windows here: nothing to change,
// for any control or none.
void ShowMDIClientEdge(TControl* client, bool showEdge);
// The class name of the control (at most 255 characters); empty for none.
std::string WindowClassName(const TControl* window);
// The show commands of ShowWinNoAnimate.
enum TShowCommand {
    SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9,
};
// SW_HIDE hides the window, every other command shows it. Windows are
// never animated here, so there is no animation to switch off around it.
void ShowWinNoAnimate(TControl* window, int showCommand);
// Handles the program's events until ms milliseconds have passed.
void Delay(int ms);

// Dialog units of the dialog font; a base unit of 0 gives 0 instead of a
// division by zero.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
int PixelsToDialogUnitsX(int pixels);
int PixelsToDialogUnitsY(int pixels);

int MsgBox(const std::string& caption, const std::string& text, unsigned flags);

// The message dialog: a box with the type's caption and icon and the
// buttons asked for, laid out as the nearest of the message box's button
// sets (the "to all" and help buttons have no place there and are left
// off). Returns the pressed button as a modal result (mrOk 1 ... mrNo 7,
// the same numbers as the box's IDOK ... IDNO). The help context is not
// used: there is no help to show.
int MsgDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
void Beep();
// Tells the user the function is not available and ends the operation
// silently (EAbort).
[[noreturn]] void NotImplemented();
// Every kit message passes through here before it is shown.
inline std::string ResStr(const std::string& text) { return text; }

// The cursor StartWait shows: the hourglass (-11) at first.
extern int WaitCursor;
// Nested: the outermost StartWait saves the screen cursor and shows
// WaitCursor, the matching StopWait restores it; an unmatched StopWait
// does nothing.
void StartWait();
void StopWait();

// The first word of a command line (quotes removed) and the rest, each
// parameter with a blank quoted again. Bytes are unsigned (Cyrillic is
// text), a NUL ends the line, an unclosed quote runs to its end.
void SplitCommandLine(const std::string& cmdLine, std::string& executable, std::string& parameters);
// Empty when not set.
std::string GetEnvVar(const std::string& name);
// The text in lower case with its first character in upper case.
std::string AnsiUpperFirstChar(const std::string& text);
// A zero-terminated copy.
std::unique_ptr<char[]> StrPAlloc(const std::string& text);
inline const char* StringToPChar(const std::string& text) { return text.c_str(); }
// The type name without its leading T (or t) when longer than one character.
std::string DropT(const std::string& typeName);
// Null for no values, the value itself for one, else a variant array of
// copies of them (0..n-1, Variant elements).
TVariant MakeVariant(std::span<const TVariant> values);

// Zero-filled memory blocks that know their size; null for a size of 0 or
// below.
void* AllocMemo(int32_t size);
// Resized, new bytes zero-filled; a null block is allocated, a size of 0 or
// below frees it and gives null.
void* ReallocMemo(void* block, int32_t size);
void FreeMemo(void*& block);
int32_t GetMemoSize(const void* block);
// True when the first size bytes are equal; true without reading for a size
// of 0 or below.
bool CompareMem(const void* a, const void* b, int32_t size);
void HugeInc(void*& pointer, int64_t amount);
void HugeDec(void*& pointer, int64_t amount);
void* HugeOffset(void* pointer, int64_t amount);
// Overlap allowed.
void HMemCpy(void* dest, const void* source, int64_t amount);
// Moves size 4-byte elements of the array at base from index src to index
// dst; overlap allowed.
void HugeMove(void* base, int32_t dst, int32_t src, int32_t size);

// An operating-system error with its code.
class EWin32Error : public Exception {
public:
    EWin32Error(int code, const std::string& message)
        : Exception(message)
        , ErrorCode(code)
    {
    }
    int ErrorCode;
};
// Opens a shared library; failure raises EWin32Error with the loader's
// text.
void* LoadDLL(const std::string& libName);
// There are no component servers to register here: always false.
bool RegisterServer(const std::string& moduleName);
// The program loads no component-object library of its own: nothing to
// free.
void FreeUnusedOle();
// The operating system's name, release and machine, e.g. "Linux 6.1.0
// x86_64", blanks trimmed.
std::string GetWindowsVersion();
// There are no animated cursors here: always 0, the none cursor handle.
int LoadAniCursor(const std::string& moduleName, const std::string& resourceName);
// No free number is left for a cursor.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
// Enters the module's cursor picture (platform/gdi/resources.h) with the
// screen under the first free number from 100 up and returns it. A missing
// cursor raises EResNotFound naming it; with every number up to 32,767
// taken, EOutOfResources.
int DefineCursor(const std::string& moduleName, const std::string& resourceName);

// Nothing for 0; otherwise EWin32Error with the code and the system's text.
void RaiseWin32Error(int errorCode);
// The last operating-system error (errno) unless ok.
void CheckWin32(bool ok);

// The kit's two cursors, entered at start-up: a pointing hand and a hand
// dragging.
constexpr int crKitHand = 14000;
constexpr int crKitDragHand = 14001;
void RegisterKitCursors();
