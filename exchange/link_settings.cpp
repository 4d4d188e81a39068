#include "exchange/link_settings.h"

#include "platform/loop/timer.h"
#include "platform/registry/registry.h"
#include "protocol/ivesk_http.h"

#include <exception>
#include <memory>

namespace {

// The link values are written as text by the connection settings dialog;
// a value of any other kind was not, and is passed over like a missing one.
bool IsText(TRegIniFile& reg, const std::string& name)
{
    return !reg.ValueExists(name) || reg.GetDataType(name) == TRegDataType::rdString;
}

int ReadNumber(TRegIniFile* reg, const std::string& name, int def)
{
    if (!reg)
        return def;
    try {
        return IsText(*reg, name) ? reg->ReadInteger("", name, def) : def;
    } catch (const std::exception&) {
        return def;
    }
}

// Values are kept in bytes: a stored number beyond them is taken modulo 256.
uint8_t ReadByte(TRegIniFile* reg, const std::string& name, uint8_t def)
{
    return static_cast<uint8_t>(static_cast<unsigned>(ReadNumber(reg, name, def)) & 0xFFu);
}

// A value that must name one of a few choices: anything else is its default,
// so that a damaged setting never opens the wrong port or transport.
uint8_t ReadChoice(TRegIniFile* reg, const std::string& name, int last)
{
    int value = ReadNumber(reg, name, 0);
    return value >= 0 && value <= last ? static_cast<uint8_t>(value) : 0;
}

std::string ReadText(TRegIniFile* reg, const std::string& name)
{
    if (!reg)
        return "";
    try {
        return IsText(*reg, name) ? reg->ReadString("", name, "") : "";
    } catch (const std::exception&) {
        return "";
    }
}

}

TLinkSettings ReadLinkSettings(bool withLogin)
{
    TLinkSettings s;
    // Every value from one reading of the store.
    TRegistryStore::TReadBatch reading;
    std::unique_ptr<TRegIniFile> reg;
    try {
        reg = std::make_unique<TRegIniFile>(AppRegKey);
    } catch (const std::exception&) {
        // An unreadable settings store leaves every value at its default.
    }
    s.Port = ReadChoice(reg.get(), "Port", MaxStoredPort);
    s.Addr1 = ReadByte(reg.get(), "Addr1", s.Addr1);
    s.Addr2 = ReadByte(reg.get(), "Addr2", s.Addr2);
    s.Addr3 = ReadByte(reg.get(), "Addr3", s.Addr3);
    s.Addr = ReadByte(reg.get(), "Addr", s.Addr);
    s.Poll = ReadByte(reg.get(), "Poll", s.Poll);
    s.ConType = ReadChoice(reg.get(), "ConType", MaxStoredConType);
    if (withLogin) {
        s.Name = ReadText(reg.get(), "Name");
        s.Pass = ReadText(reg.get(), "Pass");
    }
    return s;
}

void ApplyLinkSettings(TIVeskhttp& component, TTimer& timer, uint8_t port, uint8_t conType, uint8_t poll,
    uint8_t addr, uint8_t addr3, uint8_t addr2, uint8_t addr1)
{
    component.SetActive(false);
    component.Clear();
    if (TVeskList* list = component.GetList()) {
        list->Clear();
        // Only a serial link has a port number of its own; the transports
        // of the others choose theirs.
        if (conType != ctDirect)
            port = 0;
        std::string host = std::to_string(addr1) + "." + std::to_string(addr2) + "." + std::to_string(addr3) + "."
            + std::to_string(addr);
        auto entry = std::make_unique<TVeskListItem>(LinkEntryId, addr, port, static_cast<TVeskConType>(conType), host);
        list->Add(entry);
        component.CreatePollers();
    }
    timer.SetInterval(poll >= MinPollInterval && poll <= MaxPollInterval ? poll : DefaultPollInterval);
}

void LoadLinkSettings(TIVeskhttp& component, TTimer& timer, std::string* loginName, std::string* loginPassword)
{
    TLinkSettings s = ReadLinkSettings(loginName || loginPassword);
    if (loginName)
        *loginName = s.Name;
    if (loginPassword)
        *loginPassword = s.Pass;
    // The stored port is the index of the list "COM: 1".."COM: 8".
    ApplyLinkSettings(component, timer, static_cast<uint8_t>(s.Port + 1), s.ConType, s.Poll, s.Addr, s.Addr3, s.Addr2,
        s.Addr1);
}
