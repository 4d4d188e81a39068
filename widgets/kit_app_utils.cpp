/*
 * Stores settings and window placement in a profile file or the registry, and finds, creates,
 * shows and messages the program's forms. The Ini functions take a TIniObject and pass the call to
 * whichever store it holds, the registry being asked first; with neither, reads give the default
 * and writes do nothing. Saving and restoring a placement use the form's class name as section and
 * go through one pair of templates, so both stores share the same keys and rules. The default
 * names for file, key and section come from the program's name, the global overrides below and the
 * component's place in its form.
 */
#include "widgets/kit_app_utils.h"

#include "widgets/kit_file_util.h"
#include "widgets/kit_placement.h"
#include "widgets/kit_strutils.h"

#include "platform/core/file_io.h"
#include "platform/core/file_system.h"
#include "platform/core/format.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/window_proc.h"
#include "platform/ini/ini_document.h"
#include "platform/loop/event_loop.h"

#include <algorithm>
#include <climits>
#include <memory>

// When set, its result is the default file name as it stands; GetDefaultIniName adds no extension
// to it.
std::function<std::string()> OnGetDefaultIniName;
std::string DefCompanyName;
// Puts the application's title in the registry key instead of the program's name, but only while
// that title is not empty.
bool RegUseAppTitle { false };

namespace {

// A lone quote character counts as quoted too, since it is both front and back. IniWriteString
// relies on that to wrap it, while IniReadString needs two characters before it strips.
bool IsQuoted(const std::string& value)
{
    return value.size() >= 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

} // namespace

std::string IniReadString(TIniObject iniFile, const std::string& section, const std::string& ident,
                          const std::string& defaultString)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        return reg->ReadString(section, ident, defaultString);
    if (TIniFile* ini = iniFile.GetIniFile()) {
        // Checked first so that a missing entry returns the default untouched; a default that is
        // itself in quotes would otherwise lose them below.
        if (!ini->ValueExists(section, ident))
            return defaultString;
        std::string value = ini->ReadString(section, ident, defaultString);
        // Profile files take one pair of surrounding quotes off.
        if (value.size() >= 2 && IsQuoted(value))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return defaultString;
}

void IniWriteString(TIniObject iniFile, const std::string& section, const std::string& ident,
                    const std::string& value)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile()) {
        reg->WriteString(section, ident, value);
    } else if (TIniFile* ini = iniFile.GetIniFile()) {
        // An entry in a profile file is one line, so a break would cut the value short. Text with
        // several lines has to go through StrToIniStr first; the registry branch has no such
        // limit.
        if (value.find_first_of("\r\n") != std::string::npos)
            throw Exception("Cannot write " + ident + " to " + ini->GetFileName() + ": the value holds a line break");
        // A value with quotes of its own gets a second pair, because IniReadString takes one off:
        // 'a' is stored as "'a'" and read back as 'a'.
        ini->WriteString(section, ident, IsQuoted(value) ? "\"" + value + "\"" : value);
    }
}

int IniReadInteger(TIniObject iniFile, const std::string& section, const std::string& ident, int defaultInteger)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        return reg->ReadInteger(section, ident, defaultInteger);
    if (TIniFile* ini = iniFile.GetIniFile())
        return ini->ReadInteger(section, ident, defaultInteger);
    return defaultInteger;
}

void IniWriteInteger(TIniObject iniFile, const std::string& section, const std::string& ident, int value)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        reg->WriteInteger(section, ident, value);
    else if (TIniFile* ini = iniFile.GetIniFile())
        ini->WriteInteger(section, ident, value);
}

bool IniReadBool(TIniObject iniFile, const std::string& section, const std::string& ident, bool defaultValue)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        return reg->ReadBool(section, ident, defaultValue);
    if (TIniFile* ini = iniFile.GetIniFile())
        return ini->ReadBool(section, ident, defaultValue);
    return defaultValue;
}

void IniWriteBool(TIniObject iniFile, const std::string& section, const std::string& ident, bool value)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        reg->WriteBool(section, ident, value);
    else if (TIniFile* ini = iniFile.GetIniFile())
        ini->WriteBool(section, ident, value);
}

void IniEraseSection(TIniObject iniFile, const std::string& section)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        reg->EraseSection(section);
    else if (TIniFile* ini = iniFile.GetIniFile())
        ini->EraseSection(section);
}

void IniDeleteKey(TIniObject iniFile, const std::string& section, const std::string& ident)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile())
        reg->DeleteKey(section, ident);
    else if (TIniFile* ini = iniFile.GetIniFile())
        ini->DeleteKey(section, ident);
}

void IniReadSections(TIniObject iniFile, std::vector<std::string>& strings)
{
    if (TRegIniFile* reg = iniFile.GetRegIniFile()) {
        // The leading backslash makes the path start at the root rather than at the key now open.
        // A key that cannot be opened gives an empty list; an object with no store leaves the
        // caller's list as it was.
        strings = reg->OpenKey("\\" + reg->GetFileName(), false) ? reg->GetKeyNames() : std::vector<std::string>();
    } else if (TIniFile* ini = iniFile.GetIniFile()) {
        strings = ini->ReadSections();
    }
}

std::string StrToIniStr(const std::string& str)
{
    // The limit is tested on the text as given, before breaks are replaced; each single break
    // character grows to two characters, a backslash and an n.
    if (str.size() > MaxIniStrLength)
        throw Exception("Line too long");
    std::string result;
    for (size_t i = 0; i < str.size(); ++i) {
        char c = str[i];
        if (c == '\r' || c == '\n') {
            result += "\\n";
            // A pair of different break characters is one break.
            char other = c == '\r' ? '\n' : '\r';
            // Skips the second half of a CR LF or LF CR pair. Two equal characters are two breaks,
            // so LF LF gives two marks, and CR LF CR LF gives two as well.
            if (i + 1 < str.size() && str[i + 1] == other)
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

std::string IniStrToStr(const std::string& str)
{
    if (str.size() > MaxIniStrLength)
        throw Exception("Line too long");
    // Every mark becomes CR LF, whichever kind of break StrToIniStr replaced, so text with bare LF
    // breaks comes back with different bytes.
    return ReplaceStr(str, "\\n", "\r\n");
}

std::string GetDefaultSection(const TComponent* component)
{
    if (!component)
        return "";
    // Tested before the general control case so that a form gives its class name alone, without
    // its own name added.
    if (dynamic_cast<const TForm*>(component))
        return ClassNameOf(component);
    if (auto* control = dynamic_cast<const TControl*>(component)) {
        // Class name and control name are joined without a separator, so Grid on a TMainForm gives
        // TMainFormGrid. The owned components further down get a dot instead, as in
        // TMainForm.Timer; changing either form would orphan settings already stored.
        if (TForm* form = control->GetParentForm())
            return ClassNameOf(form) + control->GetName();
        if (TWinControl* parent = control->GetParent())
            return parent->GetName() + control->GetName();
        return control->GetName();
    }
    if (auto* owner = dynamic_cast<const TForm*>(component->GetOwner()))
        return Format("%s.%s", { ClassNameOf(owner), component->GetName() });
    return component->GetName();
}

namespace {

std::string ProgramName()
{
    // Without an Application the name is empty, and the default file name is then just ".INI".
    std::string exe = Application ? Application->GetExeName() : std::string();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name)
{
    // A dot in first place starts a hidden file's name and is not an extension, so ".tool" stays
    // whole, while "tool.bin" gives "tool".
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::string GetDefaultIniName()
{
    if (OnGetDefaultIniName)
        return OnGetDefaultIniName();
    return WithoutExtension(ProgramName()) + ".INI";
}

std::string GetDefaultIniRegKey()
{
    // With the company "Acme" and the program "tool.bin" the key is Software\Acme\tool; without a
    // company it is Software\tool.
    std::string base = RegUseAppTitle && Application && !Application->GetTitle().empty()
        ? Application->GetTitle()
        : WithoutExtension(ProgramName());
    if (!DefCompanyName.empty())
        base = DefCompanyName + "\\" + base;
    return "Software\\" + base;
}

void GetDefaultIniData(const TControl* control, std::string& iniFileName, std::string& section, bool useRegistry)
{
    iniFileName.clear();
    if (control) {
        // The first TFormPlacement on the form that owns the control decides the name, whatever
        // useRegistry says. If its name is empty the search still stops, and the default below is
        // used.
        if (auto* form = dynamic_cast<TForm*>(control->GetOwner())) {
            for (int i = 0; i < form->GetComponentCount(); ++i) {
                if (auto* placement = dynamic_cast<TFormPlacement*>(form->GetComponent(i))) {
                    iniFileName = placement->GetIniFileName();
                    break;
                }
            }
        }
    }
    section = GetDefaultSection(control);
    if (iniFileName.empty())
        iniFileName = useRegistry ? GetDefaultIniRegKey() : GetDefaultIniName();
}

namespace {

// These key names are shared by WritePlacement and ReadPlacement; renaming one makes placements
// already stored unreadable.
const char* const siFlags = "Flags";
const char* const siShowCmd = "ShowCmd";
const char* const siPixels = "PixelsPerInch";
const char* const siMinMaxPos = "MinMaxPos";
const char* const siNormPos = "NormPos";

std::string ScreenKey(const char* key)
{
    // Gives a key for each screen size, such as NormPos(1920x1080), so that a position is
    // remembered separately for every resolution used.
    return key + Format("(%dx%d)", { int64_t(Screen->GetWidth()), int64_t(Screen->GetHeight()) });
}

std::string FourNumbers(int a, int b, int c, int d)
{
    return Format("%d,%d,%d,%d", { int64_t(a), int64_t(b), int64_t(c), int64_t(d) });
}

// The n-th (1-based) comma-separated number, or fallback.
int NumberAt(const std::string& text, int n, int fallback)
{
    // The fallback also covers a list that is too short: from "10,20" the third number is the
    // fallback, which for a normal position is the form's present right edge.
    int value = fallback;
    return TryReadIntText(ExtractDelimited(n, text, CharSet(",")), value) ? value : fallback;
}

template<typename TIni>
void WritePlacement(TForm* form, TIni& ini, const std::string& section)
{
    TWindowPlacement placement = form->GetPlacement();
    int showCmd = placement.ShowCmd;
    // A minimised main form is recorded as 2 whatever its placement reports, so that ReadPlacement
    // finds it minimised.
    if (Application && Application->GetMainForm() == form && form->GetWindowState() == wsMinimized)
        showCmd = 2;
    ini.WriteInteger(section, siFlags, static_cast<int>(placement.Flags));
    ini.WriteInteger(section, siShowCmd, showCmd);
    ini.WriteInteger(section, siPixels, Screen->GetPixelsPerInch());
    std::string minMax = FourNumbers(placement.MinPosition.X, placement.MinPosition.Y, placement.MaxPosition.X,
                                     placement.MaxPosition.Y);
    const TRect& r = placement.NormalPosition;
    std::string norm = FourNumbers(r.Left, r.Top, r.Right, r.Bottom);
    ini.WriteString(section, siMinMaxPos, minMax);
    ini.WriteString(section, siNormPos, norm);
    // Stored twice: the plain keys hold the latest position on any screen, and these the latest
    // for this screen size. Reading prefers these and falls back to the plain ones.
    ini.WriteString(section, ScreenKey(siMinMaxPos), minMax);
    ini.WriteString(section, ScreenKey(siNormPos), norm);
}

// Keeps a window that was stored on a larger screen, or off its edge,
// where the user can reach it: within the work area, no larger than it.
TRect FitToScreen(TRect r)
{
    TRect area = ScreenWorkArea();
    if (area.Width() <= 0 || area.Height() <= 0)
        return r;
    // The size is cut down before the corner is moved, which keeps the upper bound of each clamp
    // from falling below the lower, as std::clamp requires. With a work area of 0,0 to 1920,1040,
    // a window at 1800,900 to 2600,1500 keeps its 800 by 600 and moves to 1120,440.
    int width = std::min(r.Width(), area.Width());
    int height = std::min(r.Height(), area.Height());
    int left = std::clamp(r.Left, area.Left, area.Right - width);
    int top = std::clamp(r.Top, area.Top, area.Bottom - height);
    return Rect(left, top, left + width, top + height);
}

template<typename TIni>
void ReadPlacement(TForm* form, TIni& ini, const std::string& section, bool loadState, bool loadPosition)
{
    if (!loadState && !loadPosition)
        return;
    // Starts from the present placement, so whatever is not stored keeps its current value.
    TWindowPlacement placement = form->GetPlacement();
    if (loadPosition) {
        placement.Flags = static_cast<unsigned>(ini.ReadInteger(section, siFlags, static_cast<int>(placement.Flags)));
        std::string minMax = ini.ReadString(section, ScreenKey(siMinMaxPos), "");
        if (minMax.empty())
            minMax = ini.ReadString(section, siMinMaxPos, "");
        if (!minMax.empty()) {
            placement.MinPosition = TPoint { NumberAt(minMax, 1, 0), NumberAt(minMax, 2, 0) };
            placement.MaxPosition = TPoint { NumberAt(minMax, 3, 0), NumberAt(minMax, 4, 0) };
        }
        std::string norm = ini.ReadString(section, ScreenKey(siNormPos), "");
        if (norm.empty())
            norm = ini.ReadString(section, siNormPos, "");
        if (!norm.empty()) {
            int left = form->GetLeft();
            int top = form->GetTop();
            placement.NormalPosition = Rect(NumberAt(norm, 1, left), NumberAt(norm, 2, top),
                                            NumberAt(norm, 3, left + form->GetWidth()),
                                            NumberAt(norm, 4, top + form->GetHeight()));
        }
        // Positions are in pixels and only fit the density they were stored at. A missing density
        // reads as 0 and does not match, so then none of the values read above is applied.
        if ((!minMax.empty() || !norm.empty()) && ini.ReadInteger(section, siPixels, 0) == Screen->GetPixelsPerInch()) {
            TRect& r = placement.NormalPosition;
            // A form the user cannot resize takes only the stored corner and keeps its present
            // size: 100,100,500,400 for a form of 300 by 200 becomes 100,100,400,300.
            if (form->GetBorderStyle() != bsSizeable && form->GetBorderStyle() != bsSizeToolWin)
                r = Rect(r.Left, r.Top, r.Left + form->GetWidth(), r.Top + form->GetHeight());
            if (r.Left < r.Right) {
                // A centring position would move the form again when it is shown and undo the
                // restored place.
                if (form->GetPosition() == poScreenCenter || form->GetPosition() == poDesktopCenter)
                    form->SetPosition(poDesigned);
                // r refers into placement, so the fitted rectangle is what SetPlacement receives.
                if (r.Top < r.Bottom)
                    r = FitToScreen(r);
                form->SetPlacement(placement);
            }
        }
    }
    if (!loadState)
        return;
    // While no main form is set yet, the form being restored is treated as the main one.
    bool isMain = !Application || !Application->GetMainForm() || Application->GetMainForm() == form;
    TWindowState state = wsNormal;
    // A missing entry reads as 0 and, like any number not listed, leaves the form normal.
    switch (ini.ReadInteger(section, siShowCmd, 0)) {
    case 1:
    case 5:
    case 9:
        state = wsNormal;
        break;
    case 2:
    case 6:
    case 7:
        state = wsMinimized;
        break;
    case 3:
        state = wsMaximized;
        break;
    default:
        break;
    }
    if (state == wsMinimized && isMain) {
        // The main form comes up normal and is minimised from the loop, as
        // a minimised program starts.
        form->SetWindowState(wsNormal);
        // The form may be destroyed before this runs, so its pointer is only compared with the
        // forms on the screen until a match shows that it still exists.
        PostDeferred([form] {
            for (int i = 0; i < Screen->GetFormCount(); ++i)
                if (Screen->GetForm(i) == form)
                    form->SetWindowState(wsMinimized);
        });
        return;
    }
    form->SetWindowState(state);
}

// A profile file named without a folder lives in the user's settings folder.
std::string ProfilePath(const std::string& name)
{
    // Any slash makes the name a path used as given: "tool.INI" goes to the settings folder,
    // "./tool.INI" does not.
    return name.find('/') == std::string::npos ? UserConfigFolder() + "/" + name : name;
}

} // namespace

void WriteFormPlacement(TForm* form, TIniFile& iniFile, const std::string& section)
{
    WritePlacement(form, iniFile, section);
}

void WriteFormPlacementReg(TForm* form, TRegIniFile& iniFile, const std::string& section)
{
    WritePlacement(form, iniFile, section);
}

void ReadFormPlacement(TForm* form, TIniFile& iniFile, const std::string& section, bool loadState, bool loadPosition)
{
    ReadPlacement(form, iniFile, section, loadState, loadPosition);
}

void ReadFormPlacementReg(TForm* form, TRegIniFile& iniFile, const std::string& section, bool loadState,
                          bool loadPosition)
{
    ReadPlacement(form, iniFile, section, loadState, loadPosition);
}

std::unique_ptr<TIniFile> OpenProfileFile(const std::string& name, bool forWriting)
{
    std::string path = ProfilePath(name);
    // Only writing creates the folder; restoring a placement that was never saved makes none.
    if (forWriting)
        MakeFolders(FolderOf(path), TFilePrivacy::Shared);
    return std::make_unique<TIniFile>(path);
}

void SaveFormPlacement(TForm* form, const std::string& iniFileName, bool useRegistry)
{
    // Forms of the same class share one section, so the last one saved decides where all of them
    // are restored.
    std::string section = ClassNameOf(form);
    if (useRegistry) {
        TRegIniFile reg(iniFileName);
        WriteFormPlacementReg(form, reg, section);
    } else {
        // The temporary file object lives until the whole statement ends, so it outlasts the
        // write.
        WriteFormPlacement(form, *OpenProfileFile(iniFileName, true), section);
    }
}

void RestoreFormPlacement(TForm* form, const std::string& iniFileName, bool useRegistry)
{
    std::string section = ClassNameOf(form);
    if (useRegistry) {
        TRegIniFile reg(iniFileName);
        ReadFormPlacementReg(form, reg, section, true, true);
    } else {
        ReadFormPlacement(form, *OpenProfileFile(iniFileName, false), section, true, true);
    }
}

namespace {

[[noreturn]] void NoMDIForms()
{
    throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
}

} // namespace

void SaveMDIChildren(TForm*, TIniFile&)
{
    NoMDIForms();
}

void SaveMDIChildrenReg(TForm*, TRegIniFile&)
{
    NoMDIForms();
}

void RestoreMDIChildren(TForm*, TIniFile&)
{
    NoMDIForms();
}

void RestoreMDIChildrenReg(TForm*, TRegIniFile&)
{
    NoMDIForms();
}

TForm* FindForm(const TClassRef& formClass)
{
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (formClass.IsInstance(Screen->GetForm(i)))
            return Screen->GetForm(i);
    return nullptr;
}

namespace {

TForm* CreateForm(const TClassRef& formClass)
{
    // The new form is owned by Application; a class that turns out not to be a form is deleted
    // again before the exception.
    TComponent* made = formClass.Create(Application);
    if (auto* form = dynamic_cast<TForm*>(made))
        return form;
    delete made;
    throw EInvalidOperation("Cannot create form of class " + formClass.GetName());
}

} // namespace

TForm* FindShowForm(const TClassRef& formClass, const std::string& caption)
{
    TForm* form = nullptr;
    for (int i = 0; i < Screen->GetFormCount() && !form; ++i) {
        TForm* candidate = Screen->GetForm(i);
        // An empty caption accepts any form of the class. A new form is given the caption asked
        // for, so the next call with it finds that form instead of making another.
        if (formClass.IsInstance(candidate) && (caption.empty() || candidate->GetCaption() == caption))
            form = candidate;
    }
    if (!form) {
        form = CreateForm(formClass);
        if (!caption.empty())
            form->SetCaption(caption);
    }
    if (form->GetWindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    form->Show();
    return form;
}

bool ShowDialog(const TClassRef& formClass)
{
    // The pointer destroys the dialog on return and also when ShowModal throws, so no reference to
    // it may be kept.
    std::unique_ptr<TForm> form(CreateForm(formClass));
    TModalResult result = form->ShowModal();
    return result == mrOk || result == mrYes;
}

TForm* InstantiateForm(const TClassRef& formClass, TForm*& reference)
{
    // A pointer that is already set is returned unchecked, so the caller must reset it to null
    // once the form is gone.
    if (!reference)
        reference = CreateForm(formClass);
    return reference;
}

std::string GetUniqueFileNameInDir(const std::string& path, const std::string& fileNameMask)
{
    // Without one number in it the mask names one file, and a search of
    // every number would never end.
    std::string kinds;
    if (!FormatPlaceholders(fileNameMask, kinds) || kinds != "i")
        throw EConvertError("The file name mask \"" + fileNameMask + "\" must hold one number placeholder");
    std::string folder = NormalDir(path);
    // The counter is wider than int so that it can pass INT_MAX and end the loop. With doc0.txt
    // present, a mask "doc%d.txt" gives doc1.txt; folders count as taken too. The result is the
    // bare name without the path, or empty when every number is used.
    for (int64_t i = 0; i <= INT_MAX; ++i) {
        std::string name = Format(fileNameMask, { i });
        if (!FileExists(folder + name) && !DirExists(folder + name))
            return name;
    }
    return "";
}

intptr_t AppBroadcast(unsigned msg, intptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    // A handler may open or close forms and so change the screen's list, hence the copy. Forms
    // opened during the broadcast do not get the message.
    std::vector<TForm*> forms;
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        forms.push_back(Screen->GetForm(i));
    for (TForm* form : forms) {
        // A handler may have freed a later form.
        bool exists = false;
        for (int i = 0; i < Screen->GetFormCount() && !exists; ++i)
            exists = Screen->GetForm(i) == form;
        // Each answer replaces the one before, so the caller gets that of the last form reached,
        // or 0 when there was none.
        if (exists)
            result = Perform(*form, msg, wParam, lParam);
    }
    return result;
}

void AppTaskbarIcons(bool appOnly)
{
    (void)appOnly;
}
