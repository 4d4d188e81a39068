#pragma once

#include <string>

// Showing a topic of the program's compiled help. This system ships no help
// viewer and no help file, so the real service does nothing; tests install
// a recording double (tests/support/fake_help.h) to see what was asked.
class IHelpService {
public:
    virtual ~IHelpService() = default;
    // topic: the help file's path, followed by "::/" and the page when a
    // page is named.
    virtual void DisplayTopic(const std::string& topic) = 0;
    // The topic of a help context number (a dialog's HelpContext).
    virtual void DisplayContext(int context) { (void)context; }
};

IHelpService& HelpService();
// Installs a replacement and returns the one it replaces; null restores the
// real service. The caller keeps ownership.
IHelpService* SetHelpService(IHelpService* service);
