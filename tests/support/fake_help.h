/*
 * Stands in for the help service and keeps topics and contexts in separate lists, so the order
 * between the two kinds is lost.
 */
#pragma once

#include "platform/shell/help.h"

#include <string>
#include <vector>

// Records the help topics asked for; installed for its lifetime.
class TRecordingHelp final : public IHelpService {
public:
    TRecordingHelp()
        : FPrevious(SetHelpService(this))
    {
    }
    // Nested recorders must end in reverse order, or a destroyed one is put back.
    ~TRecordingHelp() override { SetHelpService(FPrevious); }

    void DisplayTopic(const std::string& topic) override { Topics.push_back(topic); }
    void DisplayContext(int context) override { Contexts.push_back(context); }

    std::vector<std::string> Topics;
    std::vector<int> Contexts;

private:
    IHelpService* FPrevious;
};
