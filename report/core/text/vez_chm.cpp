#include "report/core/text/vez_chm.h"

#include "platform/shell/help.h"

void vezDisplayHHTopic(TControl* Window, const std::string& Topic)
{
    // The help viewer opens its own window; it needs none of ours.
    (void)Window;
    HelpService().DisplayTopic(Topic);
}
