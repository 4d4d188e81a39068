/*
 * Keeps one current help service, never null; the setter reports the built-in one as null, so
 * handing its result back restores the previous state.
 */
#include "platform/shell/help.h"

namespace {

class TNoHelp final : public IHelpService {
public:
    void DisplayTopic(const std::string& topic) override { (void)topic; }
};

TNoHelp NoHelp;
IHelpService* CurrentHelp = &NoHelp;

} // namespace

IHelpService& HelpService() { return *CurrentHelp; }

IHelpService* SetHelpService(IHelpService* service)
{
    IHelpService* old = CurrentHelp == &NoHelp ? nullptr : CurrentHelp;
    CurrentHelp = service ? service : &NoHelp;
    return old;
}
