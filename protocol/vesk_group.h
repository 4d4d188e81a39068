#pragma once

#include "protocol/vesk_list.h"

#include <string>
#include <vector>

// The entries one poller serves: those of one serial port, one local UDP
// port or one HTTP host. The group points into a list and owns nothing; it
// is reloaded whenever the list changes.
class TVeskGroup final {
public:
    // An offline entry among others is polled again only after this long
    // plus a random 0..5 s, so that several controllers that went away
    // together do not come back in step.
    static constexpr unsigned RetryAfterSeconds = 60;
    static constexpr int RetrySpreadSeconds = 6;

    TVeskGroup(TVeskConType conType, std::string sign);

    // Takes, in list order, the entries of the group's transport: serial and
    // UDP entries whose port in decimal is the sign, HTTP entries whose host
    // is the sign, and every proxy entry.
    void Load(const TVeskList* list);

    int Count() const { return static_cast<int>(FItems.size()); }
    TVeskListItem* Current() const { return Item(FCursor); }
    TVeskListItem* Item(int i) const;
    // Moves to the next entry worth polling: one not known to be offline, or
    // one offline long enough. When none is, the cursor ends where it began.
    void Next();

    TVeskConType GetConType() const { return FConType; }
    const std::string& GetSign() const { return FSign; }

private:
    bool Qualifies(const TVeskListItem& entry) const;

    std::vector<TVeskListItem*> FItems;
    TVeskConType FConType;
    std::string FSign;
    int FCursor { 0 };
};
