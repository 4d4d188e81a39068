#pragma once

#include <memory>
#include <string>
#include <vector>

class TIniFile;
class TRegIniFile;

// The settings store the e-mail export remembers its account and its recent
// recipients and subjects in: the registry key a report's IniFile names
// when it begins with "\Software\", an ini file of that name otherwise.
// Opening the store touches nothing; the registry key or the file is made
// at the first write.
class TvezMailSettings final {
public:
    explicit TvezMailSettings(const std::string& iniFile);
    ~TvezMailSettings();
    TvezMailSettings(const TvezMailSettings&) = delete;
    TvezMailSettings& operator=(const TvezMailSettings&) = delete;

    bool SectionExists(const std::string& section);
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt);
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Text that is no integer gives the default.
    int ReadInteger(const std::string& section, const std::string& ident, int deflt);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    // The names of the section's values, as they were written.
    std::vector<std::string> ReadSection(const std::string& section);

private:
    TRegIniFile& Registry();
    // The store holds the mail password (Base64 is only an encoding): an
    // ini file is made private to the user, as the registry's file is,
    // before the first value goes in.
    void MakeFilePrivate();

    std::string FIniFile;
    bool FInRegistry;
    std::unique_ptr<TRegIniFile> FRegistry;
    std::unique_ptr<TIniFile> FFile;
    bool FFilePrivate { false };
};
