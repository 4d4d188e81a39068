#pragma once

#include "platform/core/component.h"
#include "platform/gui/forms.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "platform/rtti/class_ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One way for the kit to keep settings in an ini file or in the registry,
// the default names they are kept under, and the stored form of a window's
// placement; plus routines that find, make and show forms.

// Supplies the default ini file name when set.
extern std::function<std::string()> OnGetDefaultIniName;
// Company part of the default registry key.
extern std::string DefCompanyName;
// The default registry key is built from the application's title instead
// of the program's file name.
extern bool RegUseAppTitle;

// The settings object of the Ini routines: an ini file, a registry key
// whose sections are its subkeys, or nothing (reads give the default,
// writes do nothing).
class TIniObject final {
public:
    TIniObject() = default;
    TIniObject(TIniFile* iniFile)
        : FIni(iniFile)
    {
    }
    TIniObject(TRegIniFile* regIniFile)
        : FReg(regIniFile)
    {
    }
    TIniFile* GetIniFile() const { return FIni; }
    TRegIniFile* GetRegIniFile() const { return FReg; }

private:
    TIniFile* FIni { nullptr };
    TRegIniFile* FReg { nullptr };
};

// An ini file takes a value that begins and ends with the same quote (" or
// ') wrapped in one more pair of double quotes, and reading takes one pair
// off again, as profile files do: every value comes back as written. A
// value holding a line break would break the file's lines and is refused
// (store it through StrToIniStr).
std::string IniReadString(TIniObject iniFile, const std::string& section, const std::string& ident,
                          const std::string& defaultString);
void IniWriteString(TIniObject iniFile, const std::string& section, const std::string& ident,
                    const std::string& value);
int IniReadInteger(TIniObject iniFile, const std::string& section, const std::string& ident, int defaultInteger);
void IniWriteInteger(TIniObject iniFile, const std::string& section, const std::string& ident, int value);
bool IniReadBool(TIniObject iniFile, const std::string& section, const std::string& ident, bool defaultValue);
void IniWriteBool(TIniObject iniFile, const std::string& section, const std::string& ident, bool value);
void IniEraseSection(TIniObject iniFile, const std::string& section);
void IniDeleteKey(TIniObject iniFile, const std::string& section, const std::string& ident);
// Section names (ini file) or subkey names (registry).
void IniReadSections(TIniObject iniFile, std::vector<std::string>& strings);

// The longest text the two converters take.
constexpr size_t MaxIniStrLength = 4096;
// Each line break (CR LF, LF CR, LF, CR) becomes the two characters "\n";
// a text over MaxIniStrLength raises "Line too long".
std::string StrToIniStr(const std::string& str);
// Each "\n" becomes CR LF.
std::string IniStrToStr(const std::string& str);

std::string GetDefaultSection(const TComponent* component);
std::string GetDefaultIniName();
std::string GetDefaultIniRegKey();
void GetDefaultIniData(const TControl* control, std::string& iniFileName, std::string& section, bool useRegistry);

// A profile file by name; one named without a folder lives in the user's
// settings folder. For writing, its folder is made when missing.
std::unique_ptr<TIniFile> OpenProfileFile(const std::string& name, bool forWriting);

// The window placement record: "Flags", "ShowCmd", "PixelsPerInch",
// "MinMaxPos" and "NormPos", the last two also under the key followed by
// the screen size, "NormPos(1024x768)". Reading puts a window that no
// longer fits the screen back onto it.
void WriteFormPlacement(TForm* form, TIniFile& iniFile, const std::string& section);
void WriteFormPlacementReg(TForm* form, TRegIniFile& iniFile, const std::string& section);
void ReadFormPlacement(TForm* form, TIniFile& iniFile, const std::string& section, bool loadState,
                       bool loadPosition);
void ReadFormPlacementReg(TForm* form, TRegIniFile& iniFile, const std::string& section, bool loadState,
                          bool loadPosition);
// The record in the section named after the form's class, of the ini file
// or registry key of that name.
void SaveFormPlacement(TForm* form, const std::string& iniFileName, bool useRegistry);
void RestoreFormPlacement(TForm* form, const std::string& iniFileName, bool useRegistry);

// There are no multiple-document windows here: these raise EInvalidOperation
// "Cannot create form. No MDI forms are currently active".
void SaveMDIChildren(TForm* mainForm, TIniFile& iniFile);
void SaveMDIChildrenReg(TForm* mainForm, TRegIniFile& iniFile);
void RestoreMDIChildren(TForm* mainForm, TIniFile& iniFile);
void RestoreMDIChildrenReg(TForm* mainForm, TRegIniFile& iniFile);

// The first form of the class (or one derived from it), or null.
TForm* FindForm(const TClassRef& formClass);
// The first form of the class with that caption (any caption for an empty
// one), else a new one through the application; a minimised one is
// restored. Shown and returned.
TForm* FindShowForm(const TClassRef& formClass, const std::string& caption);
// Makes the form, shows it modally and frees it; true for OK or Yes.
bool ShowDialog(const TClassRef& formClass);
// Makes the form into reference unless it holds one; returns it.
TForm* InstantiateForm(const TClassRef& formClass, TForm*& reference);
// The first name the mask (with one %d) gives for 0, 1, 2, ... that names
// no file in the folder; empty when none is free. A mask without exactly
// one number placeholder raises EConvertError.
std::string GetUniqueFileNameInDir(const std::string& path, const std::string& fileNameMask);
// Sends the message to every form; the last answer, 0 with no forms.
intptr_t AppBroadcast(unsigned msg, intptr_t wParam, intptr_t lParam);
// The program has no hidden application window here to show on the task
// bar: every form is on it already, and nothing changes.
void AppTaskbarIcons(bool appOnly);
