/*
 * Reads and writes named settings in sections, held either in the registry or in an ini file. The
 * constructor picks the store once, from the start of the given name, and the methods branch on
 * that choice. Integers travel as text through ReadString and WriteString. On the ini side names
 * and values are encoded on the way in and decoded on the way out, and the first write through an
 * object makes the file private beforehand.
 */
#include "report/output/export/vez_mail_settings.h"

#include "platform/core/ascii_case.h"
#include "platform/core/file_io.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

namespace {

// The comparison ignores ASCII case, and the length test keeps the indexing in range.
// "\SOFTWARE\Reports" matches; "Software\Reports", without the leading backslash, names an ini
// file.
bool NamesRegistryKey(const std::string& iniFile)
{
    static const std::string Software = "\\software\\";
    if (iniFile.size() < Software.size())
        return false;
    for (size_t i = 0; i < Software.size(); ++i) {
        if (AsciiLowerCase(iniFile[i]) != Software[i])
            return false;
    }
    return true;
}

// An ini file holds one "name=value" per line, so a recipient or subject
// used as a name, or a signature of several lines, would break it; they are
// percent-encoded as the registry store encodes them, which leaves plain
// names and texts as they are.
std::string FileName(const std::string& ident) { return TRegistryStore::EncodeName(ident); }
std::string FileText(const std::string& value) { return TRegistryStore::EncodeText(value); }
// Undoes both FileName and FileText, so both encodings must stay readable by DecodeName.
std::string Plain(const std::string& stored) { return TRegistryStore::DecodeName(stored); }

// Far beyond any settings file; a larger one is no store of ours.
constexpr size_t MaxSettingsFile = size_t(16) << 20;

}

TvezMailSettings::TvezMailSettings(const std::string& iniFile)
    : FIniFile(iniFile)
    , FInRegistry(NamesRegistryKey(iniFile))
{
    // FFile stays null for a registry store, so FInRegistry must be tested before it is used.
    if (!FInRegistry)
        FFile = std::make_unique<TIniFile>(iniFile);
}

// Defined here because deleting the two stores needs their complete types, which the header only
// declares.
TvezMailSettings::~TvezMailSettings() = default;

TRegIniFile& TvezMailSettings::Registry()
{
    if (!FRegistry)
        FRegistry = std::make_unique<TRegIniFile>(FIniFile);
    return *FRegistry;
}

bool TvezMailSettings::SectionExists(const std::string& section)
{
    if (!FInRegistry)
        return FFile->SectionExists(section);
    TRegistry registry;
    return registry.KeyExists(FIniFile + "\\" + section);
}

std::string TvezMailSettings::ReadString(const std::string& section, const std::string& ident,
    const std::string& deflt)
{
    if (FInRegistry)
        return Registry().ReadString(section, ident, deflt);
    // The default is returned before any decoding; a default containing a percent sign could
    // otherwise come back changed.
    if (!FFile->ValueExists(section, FileName(ident)))
        return deflt;
    return Plain(FFile->ReadString(section, FileName(ident), deflt));
}

void TvezMailSettings::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // The registry store does its own encoding, so it gets the plain name and value.
    if (FInRegistry) {
        Registry().WriteString(section, ident, value);
        return;
    }
    MakeFilePrivate();
    FFile->WriteString(section, FileName(ident), FileText(value));
}

int TvezMailSettings::ReadInteger(const std::string& section, const std::string& ident, int deflt)
{
    int value = deflt;
    // A missing value yields the default's own text, which reads back as the default; "12x" gives
    // the default too.
    return TryReadIntText(ReadString(section, ident, std::to_string(deflt)), value) ? value : deflt;
}

void TvezMailSettings::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

void TvezMailSettings::MakeFilePrivate()
{
    if (FFilePrivate)
        return;
    const std::string& path = FFile->GetFileName();
    // An existing file is rewritten with its own content, so earlier settings survive the change
    // of privacy; a missing one is created empty.
    WriteFileAtomic(path, FileExists(path) ? ReadFileBytes(path, MaxSettingsFile) : std::string(),
        TFilePrivacy::Private);
    // Set only after the write succeeded, so an exception leaves the next write to try again.
    FFilePrivate = true;
}

std::vector<std::string> TvezMailSettings::ReadSection(const std::string& section)
{
    // A section that does not exist gives an empty list without reaching Registry().
    if (FInRegistry)
        return SectionExists(section) ? Registry().ReadSection(section) : std::vector<std::string> {};
    std::vector<std::string> names = FFile->ReadSection(section);
    // Decoded names can be handed straight back to ReadString, which encodes them again.
    for (std::string& name : names)
        name = Plain(name);
    return names;
}
