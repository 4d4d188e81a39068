#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// An IPv4 address in network byte order.
using TIPv4 = uint32_t;

// A dotted IPv4 address ("192.168.0.10"); false for anything else, names
// included.
bool ParseIPv4(const std::string& text, TIPv4& address);
std::string IPv4ToString(TIPv4 address);
// Text that can only be meant as an address (digits and dots): it is never
// handed to the name service, so "300.1.1.1" is refused at once.
bool LooksLikeIPv4(const std::string& text);

// Finds the IPv4 address of a host without blocking the loop: a dotted
// address is taken as it stands, a name is looked up in the background and
// the answer arrives through the event loop. Destroying the lookup or
// starting another cancels the answer of the one running.
class THostLookup final {
public:
    using TDone = std::function<void(bool found, TIPv4 address)>;

    THostLookup();
    ~THostLookup();
    THostLookup(const THostLookup&) = delete;
    THostLookup& operator=(const THostLookup&) = delete;

    // done runs from the loop, never from inside Start.
    void Start(const std::string& host, TDone done);
    void Cancel();
    bool GetBusy() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};
