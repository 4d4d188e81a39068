#pragma once

#include "forms/app_reg_key.h"

#include <cstdint>
#include <string>

class TIVeskhttp;
class TTimer;

// The stored controller link. Each value is written as decimal text and kept
// here in one byte, as the link's fields are bytes.
//
//   value    meaning                                default   accepted
//   ConType  0 no link, 1 serial, 2 UDP, 3 HTTP     0         0..3
//   Port     serial port index, 0 is COM1           0         0..7
//   Addr1-3  first three octets of the IPv4 address 192.168.0 modulo 256
//   Addr     bus address, also the fourth octet     0         modulo 256
//   Poll     tick interval of the poll timer, ms    55        modulo 256
//   Name     HTTP login name                        empty
//   Pass     HTTP password                          empty
struct TLinkSettings {
    uint8_t ConType { 0 };
    uint8_t Port { 0 };
    uint8_t Addr1 { 192 };
    uint8_t Addr2 { 168 };
    uint8_t Addr3 { 0 };
    uint8_t Addr { 0 };
    uint8_t Poll { 55 };
    std::string Name;
    std::string Pass;
};

constexpr int MaxStoredConType = 3;
constexpr int MaxStoredPort = 7;

// Reads the stored link, creating the settings key when it is missing. A
// value that is missing, not a number, stored as another kind than text, or
// (for ConType and Port) out of range reads as its default, and the other
// values are read all the same: the registry never stops a window from
// opening. Name and Pass are read only when withLogin.
TLinkSettings ReadLinkSettings(bool withLogin);

// The one controller entry of every exchange window.
constexpr int LinkEntryId = 0;
// The poll timer ticks at the stored period when it lies within these
// bounds, else at the default.
constexpr int MinPollInterval = 10;
constexpr int MaxPollInterval = 100;
constexpr int DefaultPollInterval = 55;

// Reads the stored link (and, for the out-strings given, the HTTP login) and
// applies it to the window's protocol component and poll timer.
void LoadLinkSettings(TIVeskhttp& component, TTimer& timer, std::string* loginName = nullptr,
    std::string* loginPassword = nullptr);

// Makes the component serve exactly one controller: inactive, its pollers
// and entries gone, then entry LinkEntryId with the bus address, the serial
// port number (1..8, kept for a serial link only), the connection type and
// the host "addr1.addr2.addr3.addr", and the pollers for it (none for no
// link). The timer's interval becomes poll within 10..100 ms, else 55. The
// component stays inactive until the window starts an exchange.
void ApplyLinkSettings(TIVeskhttp& component, TTimer& timer, uint8_t port, uint8_t conType, uint8_t poll,
    uint8_t addr, uint8_t addr3, uint8_t addr2, uint8_t addr1);
