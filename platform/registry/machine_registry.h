#pragma once

#include "platform/ini/ini_document.h"

#include <string>

// The machine-wide registry: keys an administrator sets for every user of
// the computer, which the program only reads. One file in the format of
// the user's store (registry_store.h): /etc/veskcfg/registry.ini, or the
// file VESKCFG_MACHINE_REGISTRY names. Most machines have none, and then
// no machine-wide key exists.
class TMachineRegistry final {
public:
    static std::string FileName();

    // Reads the file as it is now and opens the key (a path from the root,
    // "\" between names). False, with no key open, when the file cannot be
    // read (one larger than the user's store may be is not read) or holds
    // no such key.
    bool OpenKeyReadOnly(const std::string& key);
    // The open key's text value of that name; "" when there is none, it
    // holds no text, or no key is open.
    std::string ReadString(const std::string& name) const;

private:
    TIniDocument FDocument;
    std::string FSection;
    bool FOpen { false };
};
