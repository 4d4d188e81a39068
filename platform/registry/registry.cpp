/*
 * Keeps a tree of registry keys and typed values in the ini file behind TRegistryStore. A key path
 * becomes a section name, with roots other than the current user's set apart by a leading
 * backslash, and values are written as text tagged "sz:" or "dword:". TRegistry holds the current
 * root and the open key, which value calls work on, so a key is opened first. TRegIniFile and
 * TRegistryIniFile put a settings interface of sections and names on top, opening the section by
 * its full path for a read or write; they differ in how they treat a value of another type.
 */
#include "platform/registry/registry.h"

#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr char StringPrefix[] = "sz:";
constexpr char IntegerPrefix[] = "dword:";

// Splits a key path into names, dropping empty ones ("\A\\B\" is A\B); a
// name holding a character the file cannot keep in a section header, or a
// blank at either end, which the header would lose, is refused.
std::vector<std::string> SplitKey(const std::string& path)
{
    std::vector<std::string> names;
    // With no further backslash, end is the path's size and start moves one past it, which ends
    // the loop; an empty path gives no names.
    for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('\\', start), path.size());
        std::string_view name(path.data() + start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        bool kept = name.front() != ' ' && name.back() != ' ';
        for (char c : name)
            kept = kept && static_cast<unsigned char>(c) >= 0x20 && c != ']' && c != '[';
        if (!kept)
            throw ERegistryException("Invalid registry key name \"" + path + "\"");
        names.emplace_back(name);
    }
    return names;
}

std::string JoinKey(const std::vector<std::string>& names)
{
    std::string path;
    for (const auto& n : names)
        path += (path.empty() ? "" : "\\") + n;
    return path;
}

// True when section lies below key: "A\B\C" is below "a\b".
bool IsBelow(const std::string& section, const std::string& key)
{
    if (key.empty())
        return !section.empty();
    // The size test guards the index after it, and the backslash test keeps "A\BC" from counting
    // as below "A\B". A section equal to the key is not below it.
    return section.size() > key.size() && section[key.size()] == '\\'
        && SameAsciiText(std::string_view(section).substr(0, key.size()), key);
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const auto& n : names)
        if (SameAsciiText(n, name))
            return true;
    return false;
}

}

const char* RegRootName(TRegRoot root)
{
    switch (root) {
    case TRegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case TRegRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case TRegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case TRegRoot::Users:
        return "HKEY_USERS";
    case TRegRoot::DynData:
        return "HKEY_DYN_DATA";
    case TRegRoot::CurrentUser:
        break;
    }
    return "HKEY_CURRENT_USER";
}

void TRegistry::SetRootKey(TRegRoot root)
{
    FRoot = root;
    // The open path belonged to the former root, so the new one starts with its root key open.
    FCurrentPath.clear();
}

// Maps a path under the current root to its section name: "Soft\App" stays as it is for the
// current user and becomes "\HKEY_LOCAL_MACHINE\Soft\App" for the local machine. Resolved paths
// never start with a backslash, so the two kinds cannot collide.
std::string TRegistry::Section(const std::string& path) const
{
    if (FRoot == TRegRoot::CurrentUser)
        return path;
    std::string section = std::string("\\") + RegRootName(FRoot);
    return path.empty() ? section : section + "\\" + path;
}

bool TRegistry::IsKeyBelow(const std::string& section, const std::string& path) const
{
    // The current user's root holds every section but those of other roots.
    if (FRoot == TRegRoot::CurrentUser && path.empty())
        return !section.empty() && section.front() != '\\';
    return IsBelow(section, Section(path));
}

// A leading backslash makes the key absolute; otherwise it is taken from the open key. With "A"
// open, "B" gives "A\B" and "\B" gives "B". The result has no backslash at either end, and a name
// SplitKey refuses throws.
std::string TRegistry::ResolvePath(const std::string& key) const
{
    if (!key.empty() && key.front() == '\\')
        return JoinKey(SplitKey(key));
    return JoinKey(SplitKey(FCurrentPath + "\\" + key));
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string path = ResolvePath(key);
    // The path is already resolved, so the backslash is put back to keep KeyExists from adding the
    // open key to it a second time.
    if (!KeyExists("\\" + path)) {
        if (!canCreate)
            return false;
        TRegistryStore::Update([&](TIniDocument& doc) { doc.AddSection(Section(path)); });
    }
    // Reached only once the key exists; a refused open leaves the former key open.
    FCurrentPath = path;
    return true;
}

void TRegistry::CloseKey() { FCurrentPath.clear(); }

bool TRegistry::KeyExists(const std::string& key) const
{
    std::string path = ResolvePath(key);
    if (path.empty())
        return true;
    std::string stored = Section(path);
    // A key with no section of its own still exists when a section lies below it. The root was
    // answered above, so it exists even in an empty store.
    for (const auto& section : TRegistryStore::Read()->Sections())
        if (SameAsciiText(section, stored) || IsBelow(section, stored))
            return true;
    return false;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    std::string base = Section(FCurrentPath);
    for (const auto& section : TRegistryStore::Read()->Sections()) {
        if (!IsKeyBelow(section, FCurrentPath))
            continue;
        // With "A" open, section "A\B\C" gives start 2 and the name "B". Without a further
        // backslash the count is larger than the rest of the string, and substr stops at its end.
        size_t start = base.empty() ? 0 : base.size() + 1;
        std::string name = section.substr(start, section.find('\\', start) - start);
        // "A\B" and "A\B\C" both yield "B", so a name is listed once, in the spelling met first.
        if (!Contains(names, name))
            names.push_back(name);
    }
    return names;
}

bool TRegistry::HasSubKeys() const { return !GetKeyNames().empty(); }

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    for (const auto& key : TRegistryStore::Read()->Keys(Section(FCurrentPath)))
        names.push_back(TRegistryStore::DecodeName(key));
    return names;
}

// Removes the key together with all keys below it, ignoring ASCII case; false means that no
// section matched. The open path is not changed, which is why the EraseSection methods below close
// the key first.
bool TRegistry::DeleteKey(const std::string& key)
{
    std::string path = ResolvePath(key);
    if (path.empty())
        throw ERegistryException("The registry root cannot be deleted");
    bool found = false;
    std::string stored = Section(path);
    TRegistryStore::Update([&](TIniDocument& doc) {
        for (const auto& section : doc.Sections()) {
            if (SameAsciiText(section, stored) || IsBelow(section, stored)) {
                doc.EraseSection(section);
                found = true;
            }
        }
    });
    return found;
}

// Looks the value up in the open key and splits its tag from its data. When the value is missing,
// type and data are left untouched, so callers that use them regardless must set them first. A
// value with neither tag is found but has type rdUnknown, and data is then not set.
bool TRegistry::FindValue(const std::string& name, TRegDataType& type, std::string& data) const
{
    std::string stored;
    if (!TRegistryStore::Read()->Find(Section(FCurrentPath), TRegistryStore::EncodeName(name), stored))
        return false;
    std::string_view view(stored);
    type = TRegDataType::rdUnknown;
    if (view.starts_with(StringPrefix)) {
        type = TRegDataType::rdString;
        data = TRegistryStore::DecodeName(stored.substr(sizeof StringPrefix - 1));
    } else if (view.starts_with(IntegerPrefix)) {
        // Eight hex digits, as a DWORD is written in exported registry files.
        data = "0x" + stored.substr(sizeof IntegerPrefix - 1);
        // Digits that cannot be read as an int leave the type at rdUnknown, though data already
        // holds the text.
        int value = 0;
        if (TryReadIntText(data, value))
            type = TRegDataType::rdInteger;
    }
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    return FindValue(name, type, data);
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    // The start value is the answer for a missing value, so callers cannot tell it from one of
    // unknown type; ValueExists can.
    TRegDataType type = TRegDataType::rdUnknown;
    std::string data;
    FindValue(name, type, data);
    return type;
}

std::string TRegistry::ReadString(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    // A missing value reads as empty text, while one of another type throws.
    if (!FindValue(name, type, data))
        return "";
    if (type != TRegDataType::rdString)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return data;
}

// More lenient than ReadString: a value with no tag is returned just as it is stored, without
// decoding. An integer or a missing value gives false and leaves text alone.
bool TRegistry::ReadText(const std::string& name, std::string& text) const
{
    std::string stored;
    if (!TRegistryStore::Read()->Find(Section(FCurrentPath), TRegistryStore::EncodeName(name), stored))
        return false;
    std::string_view view(stored);
    if (view.starts_with(StringPrefix)) {
        text = TRegistryStore::DecodeName(stored.substr(sizeof StringPrefix - 1));
        return true;
    }
    if (view.starts_with(IntegerPrefix))
        return false;
    text = stored;
    return true;
}

int TRegistry::ReadInteger(const std::string& name) const
{
    TRegDataType type = TRegDataType::rdUnknown;
    std::string data;
    int value = 0;
    // Unlike ReadString, this throws for a missing value too, since no integer could stand for
    // "none".
    if (!FindValue(name, type, data) || type != TRegDataType::rdInteger || !TryReadIntText(data, value))
        throw ERegistryException("Invalid data type for '" + name + "'");
    return value;
}

// Takes data that already carries its type tag; only the value's name is encoded here.
void TRegistry::WriteValue(const std::string& name, const std::string& stored)
{
    std::string key = Section(FCurrentPath);
    TRegistryStore::Update([&](TIniDocument& doc) { doc.Write(key, TRegistryStore::EncodeName(name), stored); });
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteValue(name, StringPrefix + TRegistryStore::EncodeText(value));
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    char hex[16];
    // The cast writes a negative number as its two's complement, so 10 is stored as
    // "dword:0000000a" and -1 as "dword:ffffffff", eight digits in either case.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<uint32_t>(value));
    WriteValue(name, IntegerPrefix + std::string(hex));
}

bool TRegistry::DeleteValue(const std::string& name)
{
    // A missing value is reported without starting an update of the store.
    if (!ValueExists(name))
        return false;
    std::string key = Section(FCurrentPath);
    TRegistryStore::Update([&](TIniDocument& doc) { doc.DeleteKey(key, TRegistryStore::EncodeName(name)); });
    return true;
}

// Reading one value of the two settings interfaces below asks the store
// several times (does the key exist, of what type is the value, what does
// it hold): each such read holds a read batch, so the file is read once.

TRegIniFile::TRegIniFile(const std::string& fileName, TRegRoot root)
    : FFileName(ResolvePath(fileName.empty() || fileName.front() != '\\' ? "\\" + fileName : fileName))
{
    // The root comes first: changing it closes the open key, and OpenKey looks in and creates
    // under whichever root is set.
    SetRootKey(root);
    OpenKey("\\" + FFileName, true);
}

// The path starts from the root, so the section opened by an earlier call has no effect. An empty
// section leaves a trailing backslash, which ResolvePath drops, and so means the file's own key.
bool TRegIniFile::OpenSection(const std::string& section, bool canCreate)
{
    return OpenKey("\\" + FFileName + "\\" + section, canCreate);
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& deflt)
{
    TRegistryStore::TReadBatch reading;
    // Only a missing section or value gives deflt; a value that is there but is not text makes
    // TRegistry::ReadString throw.
    if (!OpenSection(section, false) || !ValueExists(ident))
        return deflt;
    return TRegistry::ReadString(ident);
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    OpenSection(section, true);
    TRegistry::WriteString(ident, value);
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& ident, int deflt)
{
    TRegistryStore::TReadBatch reading;
    if (!OpenSection(section, false) || !ValueExists(ident))
        return deflt;
    // Both stored forms are accepted: a "dword:" value is read directly, and text, which is what
    // WriteInteger of this class stores, is parsed, with deflt for text that is no integer.
    if (GetDataType(ident) == TRegDataType::rdInteger)
        return TRegistry::ReadInteger(ident);
    int value = deflt;
    return TryReadIntText(TRegistry::ReadString(ident), value) ? value : deflt;
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool deflt)
{
    return ReadInteger(section, ident, deflt ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

// Deletes one value, not a key; a section that is missing is not created for it.
void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    if (OpenSection(section, false))
        DeleteValue(ident);
}

void TRegIniFile::EraseSection(const std::string& section)
{
    // Closing first keeps the open path from pointing into the erased section. An empty section
    // name erases the file's whole key.
    CloseKey();
    TRegistry::DeleteKey("\\" + FFileName + "\\" + section);
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section)
{
    TRegistryStore::TReadBatch reading;
    if (!OpenSection(section, false))
        return {};
    return GetValueNames();
}

// FRegistry resolves the name, so it must be declared before FFileName, as members are initialised
// in that order.
TRegistryIniFile::TRegistryIniFile(const std::string& fileName)
    : FName(fileName)
    , FFileName(FRegistry.ResolvePath(fileName.empty() || fileName.front() != '\\' ? "\\" + fileName : fileName))
{
    FRegistry.OpenKey("\\" + FFileName, true);
}

std::string TRegistryIniFile::KeyOf(const std::string& section) const
{
    // The empty section is the key itself.
    return section.empty() ? "\\" + FFileName : "\\" + FFileName + "\\" + section;
}

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& deflt)
{
    TRegistryStore::TReadBatch reading;
    // GetDataType gives rdUnknown for a missing value, so one test covers missing, integer and
    // untagged values; all of them read as deflt instead of throwing.
    if (!FRegistry.OpenKey(KeyOf(section), false) || FRegistry.GetDataType(ident) != TRegDataType::rdString)
        return deflt;
    return FRegistry.ReadString(ident);
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    FRegistry.OpenKey(KeyOf(section), true);
    FRegistry.WriteString(ident, value);
}

int TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident, int deflt)
{
    TRegistryStore::TReadBatch reading;
    if (!FRegistry.OpenKey(KeyOf(section), false))
        return deflt;
    int value = deflt;
    // Text is parsed as well as integers; a missing value arrives here as rdUnknown and ends in
    // deflt.
    switch (FRegistry.GetDataType(ident)) {
    case TRegDataType::rdInteger:
        return FRegistry.ReadInteger(ident);
    case TRegDataType::rdString:
        return TryReadIntText(FRegistry.ReadString(ident), value) ? value : deflt;
    case TRegDataType::rdUnknown:
        break;
    }
    return deflt;
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    FRegistry.OpenKey(KeyOf(section), true);
    // A value already held as text stays text: writing 7 over "sz:5" stores "sz:7", while a new
    // value becomes "dword:00000007".
    if (FRegistry.GetDataType(ident) == TRegDataType::rdString)
        FRegistry.WriteString(ident, std::to_string(value));
    else
        FRegistry.WriteInteger(ident, value);
}

bool TRegistryIniFile::ReadBool(const std::string& section, const std::string& ident, bool deflt)
{
    return ReadInteger(section, ident, deflt ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    // Going through WriteInteger keeps an existing text value as text here too.
    WriteInteger(section, ident, value ? 1 : 0);
}

bool TRegistryIniFile::SectionExists(const std::string& section) { return FRegistry.KeyExists(KeyOf(section)); }

bool TRegistryIniFile::ValueExists(const std::string& section, const std::string& ident)
{
    TRegistryStore::TReadBatch reading;
    // The order matters: after a failed open the former key is still open, and the value would be
    // looked for there.
    return FRegistry.OpenKey(KeyOf(section), false) && FRegistry.ValueExists(ident);
}

std::vector<std::string> TRegistryIniFile::ReadSections()
{
    TRegistryStore::TReadBatch reading;
    if (!FRegistry.OpenKey(KeyOf(""), false))
        return {};
    // Lists only the names directly under the file's key; deeper levels are reached by passing
    // "A\B" as a section.
    return FRegistry.GetKeyNames();
}

std::vector<std::string> TRegistryIniFile::ReadSection(const std::string& section)
{
    TRegistryStore::TReadBatch reading;
    if (!FRegistry.OpenKey(KeyOf(section), false))
        return {};
    return FRegistry.GetValueNames();
}

std::vector<std::string> TRegistryIniFile::ReadSectionValues(const std::string& section)
{
    TRegistryStore::TReadBatch reading;
    if (!FRegistry.OpenKey(KeyOf(section), false))
        return {};
    std::vector<std::string> lines;
    for (const std::string& name : FRegistry.GetValueNames()) {
        // The type is checked before each read because the reading methods throw on a mismatch. A
        // value of unknown type keeps its line, with nothing after the equals sign.
        switch (FRegistry.GetDataType(name)) {
        case TRegDataType::rdInteger:
            lines.push_back(name + "=" + std::to_string(FRegistry.ReadInteger(name)));
            break;
        case TRegDataType::rdString:
            lines.push_back(name + "=" + FRegistry.ReadString(name));
            break;
        case TRegDataType::rdUnknown:
            lines.push_back(name + "=");
            break;
        }
    }
    return lines;
}

void TRegistryIniFile::EraseSection(const std::string& section)
{
    FRegistry.CloseKey();
    FRegistry.DeleteKey(KeyOf(section));
}

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    // Opened without creating, so deleting from a missing section adds nothing to the store.
    if (FRegistry.OpenKey(KeyOf(section), false))
        FRegistry.DeleteValue(ident);
}
