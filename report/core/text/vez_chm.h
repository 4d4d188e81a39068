#pragma once

#include <string>

class TControl;

// Opens a topic of the compiled help for a window: the help file's path,
// followed by "::/" and the page when a page is named. The help service
// shows it; in this system it has no viewer and does nothing.
void vezDisplayHHTopic(TControl* Window, const std::string& Topic);
