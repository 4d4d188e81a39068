#include "exchange/link_settings.h"

#include "platform/registry/registry.h"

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
