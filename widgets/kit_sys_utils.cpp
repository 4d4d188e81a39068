/*
 * A set of mostly independent helpers over the platform layer: placing and showing windows, timed
 * waiting, message boxes, the wait cursor, command-line and text handling, sized memory blocks and
 * operating-system errors. Two groups carry shared state. StartWait and StopWait work on one
 * nesting count and one saved cursor, so their calls must pair up. The memo functions keep each
 * block's size in a header just before the pointer they hand out, so a block must stay within that
 * family from allocation to release. Failures in the loading, cursor and error helpers are
 * reported by exceptions.
 */
#include "widgets/kit_sys_utils.h"

#include "platform/core/os_services.h"
#include "platform/core/services.h"
#include "platform/core/text_case.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/resources.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/loop/event_loop.h"
#include "platform/variant/variant_array.h"
#include "widgets/kit_draw_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

void CenterControl(TControl* control)
{
    if (!control)
        return;
    int containerWidth = 0;
    int containerHeight = 0;
    // A form is measured against the screen even when it has a parent; so is any control without
    // one.
    if (dynamic_cast<TForm*>(control) || !control->GetParent()) {
        containerWidth = Screen->GetWidth();
        containerHeight = Screen->GetHeight();
    } else {
        containerWidth = control->GetParent()->GetClientWidth();
        containerHeight = control->GetParent()->GetClientHeight();
    }
    // The leftover space is split in half: 800 wide around 300 gives a left of 250. A control of
    // 500 in 300 would give -100, which the max turns into 0 so that its top left corner stays
    // reachable.
    control->SetBounds(std::max(0, (containerWidth - control->GetWidth()) / 2),
        std::max(0, (containerHeight - control->GetHeight()) / 2), control->GetWidth(), control->GetHeight());
}

void CenterWindow(TControl* window)
{
    if (!window)
        return;
    int sw = Screen->GetWidth();
    int sh = Screen->GetHeight();
    int left = window->GetWidth() > sw ? 0 : (sw - window->GetWidth()) / 2;
    int top = window->GetHeight() > sh ? 0 : (sh - window->GetHeight()) / 2;
    window->SetBounds(left, top, window->GetWidth(), window->GetHeight());
}

void MergeForm(TWinControl* container, TForm* form, TAlign align, bool show)
{
    if (!container || !form)
        return;
    // Hidden before the border and parent change, so the steps in between are not seen; the last
    // line alone decides whether the form shows again.
    form->Hide();
    form->SetBorderStyle(bsNone);
    form->SetBorderIcons(0);
    form->SetParent(container);
    if (align != alNone)
        form->SetAlign(align);
    else {
        TRect client = container->GetClientRect();
        // The form's own Left and Top count as an offset from the client corner: a Left of 10 with
        // a client Left of 5 gives 15.
        form->SetBounds(form->GetLeft() + client.Left, form->GetTop() + client.Top, form->GetWidth(), form->GetHeight());
    }
    form->SetVisible(show);
}

void SwitchToWindow(TControl* window, bool restore)
{
    if (!window || !window->GetEnabled())
        return;
    BringWindowToFront(*window, restore);
}

// Unlike SwitchToWindow, this does not look at whether the window is enabled, and it always asks
// for a minimised one to be restored.
void ActivateWindow(TControl* window)
{
    if (window)
        BringWindowToFront(*window, true);
}

TControl* FindPrevInstance(const std::string&, const std::string&) { return nullptr; }

bool ActivatePrevInstance(const std::string& mainFormClass, const std::string& title)
{
    return FindPrevInstance(mainFormClass, title) != nullptr;
}

void ShowMDIClientEdge(TControl*, bool) { }

std::string WindowClassName(const TControl* window)
{
    if (!window)
        return {};
    std::string name = ControlClassName(*window);
    if (name.size() > 255)
        name.resize(255);
    return name;
}

void ShowWinNoAnimate(TControl* window, int showCommand)
{
    if (window)
        window->SetVisible(showCommand != SW_HIDE);
}

void Delay(int ms)
{
    // Time is taken from a counter and its frequency, measured anew on each pass, so it does not
    // matter how long a single wait really lasted. The frequency is held to at least 1 because it
    // is a divisor.
    IMonotonicClock& clock = MonotonicClock();
    int64_t start = clock.Counter();
    int64_t frequency = std::max<int64_t>(1, clock.Frequency());
    for (;;) {
        // Multiplying before dividing keeps the milliseconds: 1,500 ticks at 1,000,000 per second
        // give 1, where dividing first would give 0.
        int64_t elapsed = (clock.Counter() - start) * 1000 / frequency;
        // A counter that goes back ends the wait, as a wrapped one would.
        if (elapsed >= ms || elapsed < 0)
            return;
        // One wait asks for at most 50 ms, and less near the end: with 20 ms left it asks for 20.
        // A wait that returns early just leads to another pass.
        WaitForEvents(static_cast<int>(std::min<int64_t>(ms - elapsed, 50)));
    }
}

namespace {

int Scale(int value, int multiplier, int divisor)
{
    if (divisor == 0)
        return 0;
    // The product is formed in 64 bits so that it cannot overflow before the division. The result
    // is cut toward zero, so a round trip can lose a unit: with a base of 7, 10 units become 70 /
    // 4 = 17 pixels, and 17 pixels become 68 / 7 = 9 units.
    return static_cast<int>(static_cast<int64_t>(value) * multiplier / divisor);
}

}

int DialogUnitsToPixelsX(int units) { return Scale(units, DialogBaseUnits().cx, 4); }

int DialogUnitsToPixelsY(int units) { return Scale(units, DialogBaseUnits().cy, 8); }

int PixelsToDialogUnitsX(int pixels) { return Scale(pixels, 4, DialogBaseUnits().cx); }

int PixelsToDialogUnitsY(int pixels) { return Scale(pixels, 8, DialogBaseUnits().cy); }

int MsgBox(const std::string& caption, const std::string& text, unsigned flags)
{
    // The order changes here: callers give the caption first, the platform box takes the text
    // first.
    return MessageBox(text, caption, flags);
}

int MsgDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    (void)helpContext;
    auto has = [buttons](unsigned b) { return (buttons & b) != 0; };
    unsigned flags = MB_OK;
    // The order of the tests matters. Retry with Cancel must be caught before Cancel alone, or it
    // would become OK and Cancel. Yes counts only together with No; a set that matches no test
    // keeps the single OK button.
    if (has(mbYes) && has(mbNo))
        flags = has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if (has(mbAbort) || has(mbIgnore))
        flags = MB_ABORTRETRYIGNORE;
    else if (has(mbRetry))
        flags = MB_RETRYCANCEL;
    else if (has(mbCancel))
        flags = MB_OKCANCEL;
    // Indexed directly by the dialog type, so the rows must stay in the order of TMsgDlgType. The
    // row without a caption falls back to the application's title.
    static const struct {
        const char* Caption;
        unsigned Icon;
    } looks[] = {
        { "Warning", MB_ICONWARNING },
        { "Error", MB_ICONERROR },
        { "Information", MB_ICONINFORMATION },
        { "Confirm", MB_ICONQUESTION },
        { nullptr, 0 },
    };
    const auto& look = looks[type];
    std::string caption = look.Caption ? look.Caption : (Application ? Application->GetTitle() : "");
    return MessageBox(ResStr(msg), caption, flags | look.Icon);
}

void Beep() { MessageBeep(); }

void NotImplemented()
{
    SetScreenCursor(0);
    MessageBox("Функция не реализована", Application ? Application->GetTitle() : "", MB_OK | MB_ICONINFORMATION);
    // Thrown once the box is closed. The wait count is not touched here, so a StartWait open in
    // the caller still needs its StopWait while the exception unwinds.
    throw EAbort();
}

int WaitCursor = -11;

namespace {

int WaitCount = 0;
// Meaningful only while WaitCount is above 0.
int SavedCursor = 0;

}

void StartWait()
{
    // Only the step from 0 to 1 saves the cursor. If an inner call saved it too, it would store
    // the wait cursor itself and the last StopWait would restore that. A WaitCursor changed during
    // a wait shows from the next outermost call on.
    if (WaitCount == 0) {
        SavedCursor = GetScreenCursor();
        SetScreenCursor(WaitCursor);
    }
    ++WaitCount;
}

void StopWait()
{
    if (WaitCount <= 0)
        return;
    if (--WaitCount == 0)
        SetScreenCursor(SavedCursor);
}

void SplitCommandLine(const std::string& cmdLine, std::string& executable, std::string& parameters)
{
    executable.clear();
    parameters.clear();
    // Without a NUL, find gives npos, the largest value, and min picks the full size.
    size_t end = std::min(cmdLine.size(), cmdLine.find('\0'));
    size_t i = 0;
    // Reads the next word into out and moves i past it; false when only blanks and empty quote
    // pairs are left, with out then unchanged. An empty quoted parameter standing alone is
    // therefore dropped.
    auto next = [&](std::string& out) {
        while (i < end) {
            auto c = static_cast<unsigned char>(cmdLine[i]);
            if (c >= 1 && c <= 32)
                ++i;
            else if (c == '"' && i + 1 < end && cmdLine[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= end)
            return false;
        out.clear();
        while (i < end) {
            auto c = static_cast<unsigned char>(cmdLine[i]);
            if (c <= 32)
                break;
            // Quotes may open and close inside a word and only protect the blanks between them:
            // a"b c"d is the one word ab cd.
            if (c == '"') {
                ++i;
                while (i < end && cmdLine[i] != '"')
                    out += cmdLine[i++];
                if (i < end)
                    ++i;
            } else
                out += cmdLine[i++];
        }
        return true;
    };
    std::string word;
    if (!next(word))
        return;
    executable = word;
    while (next(word)) {
        if (!parameters.empty())
            parameters += ' ';
        // The quotes were removed on reading, so a word with a space needs them back to stay one
        // parameter: /f "my file" comes out as /f "my file", with any run of blanks between the
        // words reduced to one space.
        parameters += word.find(' ') != std::string::npos ? "\"" + word + "\"" : word;
    }
}

std::string GetEnvVar(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

std::string AnsiUpperFirstChar(const std::string& text)
{
    std::string lower = AnsiLowerCase(text);
    if (lower.empty())
        return lower;
    size_t first = 1;
    // Steps over UTF-8 continuation bytes (binary 10xxxxxx), so that a character of several bytes
    // is raised whole. A Cyrillic first letter takes two bytes and gives first = 2.
    while (first < lower.size() && (static_cast<unsigned char>(lower[first]) & 0xC0) == 0x80)
        ++first;
    return AnsiUpperCase(lower.substr(0, first)) + lower.substr(first);
}

std::unique_ptr<char[]> StrPAlloc(const std::string& text)
{
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    // The extra byte is the terminator c_str guarantees. Zero bytes inside the text are copied as
    // well.
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}

std::string DropT(const std::string& typeName)
{
    // Only the letter itself is tested, not what follows: TButton gives Button, text gives ext,
    // and a lone T stays.
    if (typeName.size() > 1 && (typeName[0] == 'T' || typeName[0] == 't'))
        return typeName.substr(1);
    return typeName;
}

TVariant MakeVariant(std::span<const TVariant> values)
{
    if (values.empty())
        return Null();
    if (values.size() == 1)
        return values[0];
    return VarArrayOf(std::vector<TVariant>(values.begin(), values.end()));
}

namespace {

// Each block starts with its size, padded to keep the data aligned.
constexpr size_t HeaderSize = 16;

// Valid only for pointers that came from AllocMemo or ReallocMemo; any other would lead to memory
// that is not a header.
unsigned char* HeaderOf(const void* block)
{
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) - HeaderSize;
}

}

void* AllocMemo(int32_t size)
{
    if (size <= 0)
        return nullptr;
    // The size is widened before the header is added, so the sum is not formed in 32 bits. A
    // request for 100 bytes takes 116, and calloc supplies the zero fill.
    auto* raw = static_cast<unsigned char*>(std::calloc(1, HeaderSize + static_cast<size_t>(size)));
    if (!raw)
        throw Exception("Out of memory allocating " + std::to_string(size) + " bytes");
    std::memcpy(raw, &size, sizeof size);
    return raw + HeaderSize;
}

void* ReallocMemo(void* block, int32_t size)
{
    if (!block)
        return AllocMemo(size);
    if (size <= 0) {
        // Clears only the local copy of the pointer. The caller's own still holds the old address
        // and must be replaced by the returned null.
        FreeMemo(block);
        return nullptr;
    }
    // Read before realloc, which may move the block and then overwrites nothing but frees the old
    // place.
    int32_t old = GetMemoSize(block);
    auto* raw = static_cast<unsigned char*>(std::realloc(HeaderOf(block), HeaderSize + static_cast<size_t>(size)));
    // A failed realloc leaves the old block intact, so after this exception the caller still owns
    // it.
    if (!raw)
        throw Exception("Out of memory allocating " + std::to_string(size) + " bytes");
    std::memcpy(raw, &size, sizeof size);
    // Growing from 10 to 25 bytes clears bytes 10 to 24; shrinking clears nothing.
    if (size > old)
        std::memset(raw + HeaderSize + old, 0, static_cast<size_t>(size - old));
    return raw + HeaderSize;
}

void FreeMemo(void*& block)
{
    if (!block)
        return;
    std::free(HeaderOf(block));
    block = nullptr;
}

int32_t GetMemoSize(const void* block)
{
    if (!block)
        return 0;
    int32_t size = 0;
    std::memcpy(&size, HeaderOf(block), sizeof size);
    return size;
}

bool CompareMem(const void* a, const void* b, int32_t size)
{
    if (size <= 0)
        return true;
    return std::memcmp(a, b, static_cast<size_t>(size)) == 0;
}

void HugeInc(void*& pointer, int64_t amount) { pointer = HugeOffset(pointer, amount); }

void HugeDec(void*& pointer, int64_t amount) { pointer = HugeOffset(pointer, -amount); }

void* HugeOffset(void* pointer, int64_t amount) { return static_cast<unsigned char*>(pointer) + amount; }

void HMemCpy(void* dest, const void* source, int64_t amount)
{
    if (amount > 0)
        std::memmove(dest, source, static_cast<size_t>(amount));
}

void HugeMove(void* base, int32_t dst, int32_t src, int32_t size)
{
    if (size <= 0)
        return;
    auto* bytes = static_cast<unsigned char*>(base);
    // The indexes are widened before the multiplication by 4, so large ones do not overflow.
    // Moving 3 elements from index 1 to 0 copies bytes 4 to 15 onto 0 to 11.
    std::memmove(bytes + static_cast<int64_t>(dst) * 4, bytes + static_cast<int64_t>(src) * 4, static_cast<size_t>(size) * 4);
}

void* LoadDLL(const std::string& libName)
{
    std::string error;
    int code = 0;
    void* library = OpenSharedLibrary(libName, error, code);
    if (!library)
        throw EWin32Error(code, "Win32 Error.  Code: " + std::to_string(code) + ".\n" + error);
    return library;
}

bool RegisterServer(const std::string&) { return false; }

void FreeUnusedOle() { }

std::string GetWindowsVersion()
{
    std::string text = OperatingSystemText();
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // From first to last inclusive, hence the + 1. The last search cannot fail, as a character
    // other than a blank was already found.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int LoadAniCursor(const std::string&, const std::string&) { return 0; }

int DefineCursor(const std::string& moduleName, const std::string& resourceName)
{
    // Animated cursors do not exist here, so a plain cursor picture is the
    // only one to look for.
    const TPictureResource* found = FindResource(moduleName, rkCursor, resourceName);
    TIcon picture;
    // The picture is loaded before a number is looked for, so a failure takes none. The code below
    // reads found and so relies on ResourceNotFound raising instead of returning.
    if (!found || !picture.LoadFromBytes(found->Bytes))
        ResourceNotFound(resourceName);
    for (int index = 100; index <= 32767; ++index)
        if (!HasCursorEntry(index)) {
            SetCursorEntry(index, picture, found->HotSpot);
            return index;
        }
    throw EOutOfResources("Out of system resources");
}

void RaiseWin32Error(int errorCode)
{
    // Code 0 returns normally, so callers cannot treat this function as one that never returns.
    if (errorCode == 0)
        return;
    throw EWin32Error(errorCode,
        "Win32 Error.  Code: " + std::to_string(errorCode) + ".\n" + std::system_category().message(errorCode));
}

// Call it directly after the operation it checks: another library call in between may change
// errno.
void CheckWin32(bool ok)
{
    if (!ok)
        RaiseWin32Error(errno);
}

// Run by the initialiser of KitCursorsRegistered below. These numbers lie within the range
// DefineCursor searches, which passes over them once they are entered.
void RegisterKitCursors()
{
    SetCursorEntry(crKitHand, csPointingHand);
    SetCursorEntry(crKitDragHand, csClosedHand);
}

namespace {

// The cursors are there from the start, as the controls refer to them by
// number.
const bool KitCursorsRegistered = (RegisterKitCursors(), true);

}
