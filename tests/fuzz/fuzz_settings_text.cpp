// Arbitrary bytes as the settings store's file, through every reader of
// its text: the user's store walked key by key under two roots, each value
// read by type, as text and as a number (TRegistry, TRegIniFile,
// TRegistryIniFile, a read batch and a change batch), the machine-wide
// store, and the same bytes as a profile file (TIniFile, TMemIniFile). A
// read gives a value or refuses with the store's error. Up to three more
// pieces of the input, after zero bytes, are a section, a name and a text
// written into each store, which must read them back as written (a
// profile file trims blanks around a value) or refuse them; the store's
// changes stay in memory, never committed.
#include "platform/core/exception.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keys and values looked at in one input: enough for every kind of line,
// few enough that a run stays short.
constexpr size_t MaxKeys = 24;
constexpr size_t MaxValues = 24;

// The store's file, in memory where the system has a folder for it.
const std::string& StoreFile()
{
    static const std::string path = [] {
        namespace fs = std::filesystem;
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path folder = base / ("vesk-fuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(folder);
        static const fs::path removed = folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        const std::string file = (folder / "registry.ini").string();
        setenv("VESKCFG_REGISTRY", file.c_str(), 1);
        setenv("VESKCFG_MACHINE_REGISTRY", file.c_str(), 1);
        return file;
    }();
    return path;
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// Every key of the root, every value of each read every way.
void WalkKeys(TRegRoot root)
{
    TRegistry reg;
    reg.SetRootKey(root);
    // The root's keys: sections of another root begin "\NAME\".
    const std::string prefix = root == TRegRoot::CurrentUser ? "" : "\\" + std::string(RegRootName(root)) + "\\";
    std::vector<std::string> keys;
    for (const std::string& section : TRegistryStore::Read()->Sections()) {
        const bool ours = prefix.empty() ? section.empty() || section.front() != '\\' : section.starts_with(prefix);
        if (ours && keys.size() < MaxKeys)
            keys.push_back(section.substr(prefix.size()));
    }
    (void)reg.GetKeyNames();
    for (const std::string& key : keys) {
        try {
            if (!reg.OpenKey("\\" + key, false))
                continue;
        } catch (const ERegistryException&) {
            continue; // a name no key may have
        }
        (void)reg.HasSubKeys();
        std::vector<std::string> names = reg.GetValueNames();
        if (names.size() > MaxValues)
            names.resize(MaxValues);
        for (const std::string& name : names) {
            // A name written by hand with needless escapes ("%41" for "A")
            // is listed decoded and not found under that spelling.
            if (!reg.ValueExists(name))
                continue;
            std::string text;
            const TRegDataType type = reg.GetDataType(name);
            const bool isText = reg.ReadText(name, text);
            if ((type == TRegDataType::rdString && !isText) || (type == TRegDataType::rdInteger && isText))
                __builtin_trap();
            try {
                reg.ReadString(name);
                if (type != TRegDataType::rdString)
                    __builtin_trap();
            } catch (const ERegistryException&) {
            }
            try {
                reg.ReadInteger(name);
                if (type != TRegDataType::rdInteger)
                    __builtin_trap();
            } catch (const ERegistryException&) {
            }
        }
    }
}

// The settings interfaces over the first keys, and what they are given
// written and read back.
void ReadAndWrite(TCustomIniFile& ini, const std::string& section, const std::string& name, const std::string& text,
    bool trims)
{
    std::vector<std::string> sections = ini.ReadSections();
    if (sections.size() > MaxKeys)
        sections.resize(MaxKeys);
    for (const std::string& each : sections) {
        ini.SectionExists(each);
        for (const std::string& line : ini.ReadSectionValues(each))
            (void)line;
        for (const std::string& value : ini.ReadSection(each)) {
            ini.ValueExists(each, value);
            ini.ReadString(each, value, "");
            ini.ReadInteger(each, value, 0);
            ini.ReadBool(each, value, false);
        }
    }
    try {
        ini.WriteString(section, name, text);
    } catch (const Exception&) {
        return; // a name or text the store cannot hold, refused
    }
    if (ini.ReadString(section, name, "\x01") != (trims ? Trimmed(text) : text))
        __builtin_trap();
    const int number = static_cast<int>(text.size() * 2654435761u);
    ini.WriteInteger(section, name, number);
    if (ini.ReadInteger(section, name, 0) != number)
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = StoreFile();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = parts.size() < 3 ? input.find('\0', start) : std::string::npos;
        parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    parts.resize(4);
    const std::string& text = parts[0];
    const std::string section = "Fuzz\\" + parts[1];
    const std::string& name = parts[2];
    const std::string& value = parts[3];
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    try {
        // Each value is asked for five ways: one reading serves them all.
        TRegistryStore::TReadBatch reading;
        WalkKeys(TRegRoot::CurrentUser);
        WalkKeys(TRegRoot::LocalMachine);
        std::shared_ptr<const TIniDocument> store = TRegistryStore::Read();
        TMachineRegistry machine;
        for (const std::string& key : store->Sections())
            if (machine.OpenKeyReadOnly("\\" + key))
                for (const std::string& stored : store->Keys(key))
                    (void)machine.ReadString(TRegistryStore::DecodeName(stored));
    } catch (const ERegistryException&) {
        return 0; // a store that cannot be read is refused whole
    }
    {
        try {
            TRegistryStore::TBatch changes;
            TRegistryIniFile key("\\Software\\Fuzz");
            ReadAndWrite(key, parts[1], name, value, false);
            TRegIniFile reg("Software\\Fuzz");
            reg.ReadSection(parts[1]);
            reg.WriteString(section, name, value);
            if (reg.ReadString(section, name, "\x01") != value)
                __builtin_trap();
        } catch (const ERegistryException&) {
        } catch (const EInvalidOperation&) {
        }
        // Not committed: the file stays as the input made it.
    }
    TMemIniFile memory(file);
    ReadAndWrite(memory, parts[1], name, value, true);
    TIniFile profile(file);
    for (const std::string& each : profile.ReadSections())
        profile.ReadSectionValues(each);
    return 0;
}
