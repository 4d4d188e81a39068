#pragma once

#include "platform/core/object.h"
#include "platform/ini/ini_document.h"

#include <string>
#include <string_view>
#include <vector>

// What every settings store is, whether a profile file read value by value
// or kept in memory, or a key of the registry: the class that code handling
// any kind names. Sections hold named values; values are text, integers and
// Booleans as the store keeps them.
class TCustomIniFile : public TObject {
public:
    ~TCustomIniFile() override = default;

    // The file, or the registry key, the store was made for.
    virtual const std::string& GetFileName() const = 0;

    virtual std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;
    virtual int ReadInteger(const std::string& section, const std::string& ident, int deflt) = 0;
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value) = 0;
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool deflt) = 0;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value) = 0;

    virtual bool SectionExists(const std::string& section) = 0;
    virtual bool ValueExists(const std::string& section, const std::string& ident) = 0;
    virtual std::vector<std::string> ReadSections() = 0;
    // The names of the section's values.
    virtual std::vector<std::string> ReadSection(const std::string& section) = 0;
    // "name=value" for each value of the section.
    virtual std::vector<std::string> ReadSectionValues(const std::string& section) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    // Writes what is pending; a store written value by value has nothing.
    virtual void UpdateFile() = 0;
};

// A profile file read and written value by value: every read looks at the
// file as it is now, every write replaces the file at once (written aside and
// renamed), so that two objects or programs on one file see each other's
// values and a failed write loses nothing. Bytes are passed through as they
// stand; callers convert where the file's code page is not UTF-8.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& GetFileName() const override { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt) override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    // Text that is no integer gives the default.
    int ReadInteger(const std::string& section, const std::string& ident, int deflt) override;
    void WriteInteger(const std::string& section, const std::string& ident, int value) override;
    // Stored as "1" or "0"; any other integer reads as true.
    bool ReadBool(const std::string& section, const std::string& ident, bool deflt) override;
    void WriteBool(const std::string& section, const std::string& ident, bool value) override;

    bool SectionExists(const std::string& section) override;
    bool ValueExists(const std::string& section, const std::string& ident) override;
    std::vector<std::string> ReadSections() override;
    std::vector<std::string> ReadSection(const std::string& section) override;
    // "key=value" for each key of the section.
    std::vector<std::string> ReadSectionValues(const std::string& section) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // The whole profile as text, and the whole profile replaced by text
    // (written at once by a file written value by value).
    std::string GetText();
    void SetText(std::string_view text);
    // Writes what is pending; a file written value by value has nothing.
    void UpdateFile() override {}

protected:
    // The document as it stands now; a write commits it afterwards.
    virtual TIniDocument& Document();
    virtual void Commit();

private:
    std::string FFileName;
    TIniDocument FDocument;
};

// The same file read once into memory: writes change only the memory until
// UpdateFile (the language files are read this way, many values per open).
class TMemIniFile final : public TIniFile {
public:
    explicit TMemIniFile(std::string fileName);
    void UpdateFile() override;

protected:
    TIniDocument& Document() override { return FMemory; }
    void Commit() override { FDirty = true; }

private:
    TIniDocument FMemory;
    bool FDirty { false };
};
