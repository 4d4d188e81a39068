#include "platform/shell/help.h"

namespace {

class TNoHelp final : public IHelpService {
public:
    void DisplayTopic(const std::string& topic) override { (void)topic; }
};

TNoHelp NoHelp;
IHelpService* Current = &NoHelp;

} // namespace

IHelpService& HelpService() { return *Current; }

IHelpService* SetHelpService(IHelpService* service)
{
    IHelpService* old = Current == &NoHelp ? nullptr : Current;
    Current = service ? service : &NoHelp;
    return old;
}
