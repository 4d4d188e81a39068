/*
 * Gives typed access to a profile file by section and key. TIniFile's Document() loads the file
 * anew, so a call sees what others wrote since the last one. A change is made on that fresh
 * FDocument and Commit() then writes the whole text back, so Document() has to come first.
 * TMemIniFile loads a copy into FMemory once, and UpdateFile() writes it out.
 */
#include "platform/ini/ini_file.h"

#include "platform/core/file_io.h"

namespace {

// A file that cannot be read counts as an empty document, so reads from it give their defaults.
TIniDocument Load(const std::string& fileName)
{
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes))
        return TIniDocument();
    return TIniDocument(bytes);
}

}

TIniFile::TIniFile(std::string fileName)
    : FFileName(std::move(fileName))
{
}

TIniDocument& TIniFile::Document()
{
    FDocument = Load(FFileName);
    return FDocument;
}

namespace {

// A profile file is created with its folder, as settings files are.
void WriteProfile(const std::string& path, const std::string& text)
{
    MakeFolders(FolderOf(path), TFilePrivacy::Shared);
    WriteFileAtomic(path, text, TFilePrivacy::Shared);
}

}

void TIniFile::Commit() { WriteProfile(FFileName, FDocument.Text()); }

std::string TIniFile::GetText() { return Document().Text(); }

void TIniFile::SetText(std::string_view text)
{
    Document() = TIniDocument(text);
    Commit();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& deflt)
{
    std::string value;
    return Document().Find(section, ident, value) ? value : deflt;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // A refused name or value throws here, before Commit, and the file stays as it is.
    Document().Write(section, ident, value);
    Commit();
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int deflt)
{
    std::string text;
    int value = deflt;
    // A value that is there but is no integer, such as "12px", gives deflt too.
    if (Document().Find(section, ident, text) && TryReadIntText(text, value))
        return value;
    return deflt;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool deflt)
{
    // Any integer but 0 is true; a word such as "yes" is no integer and gives deflt.
    return ReadInteger(section, ident, deflt ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) { return Document().SectionExists(section); }

bool TIniFile::ValueExists(const std::string& section, const std::string& ident)
{
    return Document().ValueExists(section, ident);
}

std::vector<std::string> TIniFile::ReadSections() { return Document().Sections(); }

std::vector<std::string> TIniFile::ReadSection(const std::string& section) { return Document().Keys(section); }

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section)
{
    // One load serves the whole loop, so keys and values come from the same state of the file.
    TIniDocument& doc = Document();
    std::vector<std::string> lines;
    for (const auto& key : doc.Keys(section)) {
        std::string value;
        doc.Find(section, key, value);
        lines.push_back(key + "=" + value);
    }
    return lines;
}

void TIniFile::EraseSection(const std::string& section)
{
    // Commit follows even when no such section was there.
    Document().EraseSection(section);
    Commit();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    Document().DeleteKey(section, ident);
    Commit();
}

// By the time FMemory is built, fileName has been moved into the base, so the name is asked back
// from it.
TMemIniFile::TMemIniFile(std::string fileName)
    : TIniFile(std::move(fileName))
    , FMemory(Load(GetFileName()))
{
}

void TMemIniFile::UpdateFile()
{
    if (!FDirty)
        return;
    WriteProfile(GetFileName(), FMemory.Text());
    // Cleared only after the write: if that throws, the next call tries again.
    FDirty = false;
}
