/*
 * Picks out of a list the entries that share one transport and walks a cursor round them to settle
 * which controller is polled next. Load keeps bare pointers into the list, so it has to run again
 * before the group is used once an entry has been deleted or replaced. Next then moves the cursor
 * by link state and retry timer.
 */
#include "protocol/vesk_group.h"

#include "platform/core/services.h"

TVeskGroup::TVeskGroup(TVeskConType conType, std::string sign)
    : FConType(conType)
    , FSign(std::move(sign))
{
}

void TVeskGroup::Load(const TVeskList* list)
{
    FItems.clear();
    FCursor = 0;
    if (!list)
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        TVeskListItem* e = list->GetItems(i);
        if (e->FConType != FConType)
            continue;
        bool member = false;
        switch (FConType) {
        case ctDirect:
        case ctUDP:
            // Compared as text: port 4 matches the sign "4" but not "04".
            member = std::to_string(e->FPort) == FSign;
            break;
        case ctHTTP:
            member = e->FHost == FSign;
            break;
        case ctHTTPProxy:
            member = true;
            break;
        case ctUnknown:
            break;
        }
        if (member)
            FItems.push_back(e);
    }
}

TVeskListItem* TVeskGroup::Item(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(i)];
}

bool TVeskGroup::Qualifies(const TVeskListItem& entry) const
{
    if (!entry.IsOffline())
        return true;
    unsigned wait = RetryAfterSeconds + static_cast<unsigned>(Random(RetrySpreadSeconds));
    return entry.FRetryTimer->FTime_s() >= wait;
}

void TVeskGroup::Next()
{
    int n = Count();
    for (int i = 0; i < n; ++i) {
        // With three entries and the cursor at 1 the order tried is 2, 0, 1. The current entry
        // comes last, and an empty group never reaches the division by n.
        FCursor = (FCursor + 1) % n;
        if (Qualifies(*FItems[static_cast<size_t>(FCursor)]))
            return;
    }
}
