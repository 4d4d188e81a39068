#pragma once

#include "platform/core/object.h"
#include "platform/ini/ini_document.h"

#include <string>
#include <string_view>
#include <vector>

// What every profile file is, whether it reaches its file at each value
// or keeps it in memory: the class that code handling either kind names.
class TCustomIniFile : public TObject {
public:
    ~TCustomIniFile() override = default;
};

// A profile file read and written value by value: every read looks at the
// file as it is now, every write replaces the file at once (written aside and
// renamed), so that two objects or programs on one file see each other's
// values and a failed write loses nothing. Bytes are passed through as they
// stand; callers convert where the file's code page is not UTF-8.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& GetFileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt);
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Text that is no integer gives the default.
    int ReadInteger(const std::string& section, const std::string& ident, int deflt);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    // Stored as "1" or "0"; any other integer reads as true.
    bool ReadBool(const std::string& section, const std::string& ident, bool deflt);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& ident);
    std::vector<std::string> ReadSections();
    std::vector<std::string> ReadSection(const std::string& section);
    // "key=value" for each key of the section.
    std::vector<std::string> ReadSectionValues(const std::string& section);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);
    // The whole profile as text, and the whole profile replaced by text
    // (written at once by a file written value by value).
    std::string GetText();
    void SetText(std::string_view text);
    // Writes what is pending; a file written value by value has nothing.
    virtual void UpdateFile() {}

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
