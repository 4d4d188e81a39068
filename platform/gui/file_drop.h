#pragma once

#include "platform/gui/controls.h"

#include <functional>
#include <string>
#include <vector>

// Files dropped on a control's window from the desktop: the handler gets
// their local paths, in the order of the drop and whole, whatever their
// length. A drag that carries no local file is not taken.
using TFileDropHandler = std::function<void(const std::vector<std::string>& paths)>;

// Makes the control a drop target for files; a null handler makes it none
// again. The handler runs inside the exception barrier.
void SetFileDropTarget(TWinControl& control, TFileDropHandler handler);
bool IsFileDropTarget(const TWinControl& control);
