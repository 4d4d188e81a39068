/*
 * Keeps one unowned pointer to the host; replacing it frees nothing.
 */
#include "platform/gui/application_host.h"

namespace {

IApplicationHost* applicationHost = nullptr;

}

IApplicationHost* ApplicationHost() { return applicationHost; }

void SetApplicationHost(IApplicationHost* value) { applicationHost = value; }
