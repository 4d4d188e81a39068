#pragma once

#include "platform/core/object.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry_store.h"

#include <string>
#include <vector>

enum class TRegDataType { rdUnknown, rdString, rdInteger };

// The registry's roots. Each is a namespace of its own in the one store:
// the current user's keys are sections named by their path, as they always
// were; a key of another root is a section named "\" + the root's name +
// "\" + its path. No key path of the current user begins with "\", so the
// namespaces never meet.
enum class TRegRoot { CurrentUser, LocalMachine, CurrentConfig, ClassesRoot, Users, DynData };

// "HKEY_CURRENT_USER" and so on.
const char* RegRootName(TRegRoot root);

// The registry, one key at a time, below the current user's root unless
// another is set. Key paths use "\" between names; a path starting with
// "\" is taken from the root, any other from the open key. Key and value
// names are compared without regard to ASCII case.
class TRegistry : public TObject {
public:
    TRegistry() = default;

    TRegRoot GetRootKey() const { return FRoot; }
    // Changing the root closes the open key.
    void SetRootKey(TRegRoot root);

    // Opens the key, creating it (and its parents) when canCreate; false when
    // it does not exist and may not be created. Throws ERegistryException for
    // a key name the store cannot hold.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    // The open key's path from the root without the leading "\"; empty for
    // the root itself.
    const std::string& GetCurrentPath() const { return FCurrentPath; }

    bool KeyExists(const std::string& key) const;
    bool HasSubKeys() const;
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;
    // Deletes the key with everything below it; false when it did not exist.
    bool DeleteKey(const std::string& key);

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // A missing value reads as empty; a value of another type throws.
    std::string ReadString(const std::string& name) const;
    // A missing value or one of another type throws.
    int ReadInteger(const std::string& name) const;
    // The text of a string value, or of a value typed into the file by hand
    // without a type ("COM1=/dev/ttyUSB0"); false for a missing value and
    // for an integer.
    bool ReadText(const std::string& name, std::string& text) const;
    bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    bool DeleteValue(const std::string& name);

    // The absolute path of key as OpenKey would take it.
    std::string ResolvePath(const std::string& key) const;

private:
    bool FindValue(const std::string& name, TRegDataType& type, std::string& data) const;
    void WriteValue(const std::string& name, const std::string& stored);
    // The store's section of a key path below this root.
    std::string Section(const std::string& path) const;
    // True when the store's section is a key below the root's key path.
    bool IsKeyBelow(const std::string& section, const std::string& path) const;

    TRegRoot FRoot { TRegRoot::CurrentUser };
    std::string FCurrentPath;
};

// Settings kept as sections (subkeys of FileName, the empty section being the
// key itself) and values, integers stored as decimal text. Creating the
// object creates its key. A value of another type than the one read throws.
class TRegIniFile final : public TRegistry {
public:
    explicit TRegIniFile(const std::string& fileName, TRegRoot root = TRegRoot::CurrentUser);

    const std::string& GetFileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt);
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Text that is no integer gives the default; a stored integer reads too.
    int ReadInteger(const std::string& section, const std::string& ident, int deflt);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    bool ReadBool(const std::string& section, const std::string& ident, bool deflt);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    void DeleteKey(const std::string& section, const std::string& ident);
    void EraseSection(const std::string& section);
    std::vector<std::string> ReadSection(const std::string& section);

private:
    // Opens the section's key; false when it is missing and may not be made.
    bool OpenSection(const std::string& section, bool canCreate);

    std::string FFileName;
};

// The settings store of a registry key: its sections are subkeys of the key
// (the empty section being the key itself), its values the subkeys' values.
// Values may have been stored either as integers or as text: an integer is
// written as such unless a text value of that name exists (then it stays
// text), and either form is read back. A value of the other type reads as
// the default.
class TRegistryIniFile final : public TCustomIniFile {
public:
    // The key below the current user's root; creating the object creates it.
    explicit TRegistryIniFile(const std::string& fileName);

    // The key's name as given.
    const std::string& GetFileName() const override { return FName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt) override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    int ReadInteger(const std::string& section, const std::string& ident, int deflt) override;
    void WriteInteger(const std::string& section, const std::string& ident, int value) override;
    // Kept as the integer 1 or 0; any other integer reads as true.
    bool ReadBool(const std::string& section, const std::string& ident, bool deflt) override;
    void WriteBool(const std::string& section, const std::string& ident, bool value) override;

    bool SectionExists(const std::string& section) override;
    bool ValueExists(const std::string& section, const std::string& ident) override;
    // The key's subkeys.
    std::vector<std::string> ReadSections() override;
    std::vector<std::string> ReadSection(const std::string& section) override;
    // An integer value is given in decimal.
    std::vector<std::string> ReadSectionValues(const std::string& section) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Every write has reached the store already.
    void UpdateFile() override { }

private:
    std::string KeyOf(const std::string& section) const;

    TRegistry FRegistry;
    std::string FName;
    std::string FFileName;
};
