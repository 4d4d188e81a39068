#pragma once

#include "platform/gui/custom_list_box.h"
#include "platform/gui/list_controls.h"

#include <functional>

// Draws item index of a list on canvas inside rect (the list's
// coordinates); the canvas starts in the list's font and colour.
using TComboDrawItemEvent = std::function<void(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state)>;

// The drop-down list of box draws each item through draw, every item
// itemHeight pixels high; calling it again replaces both.
void SetComboOwnerDraw(TComboBox& box, int itemHeight, TComboDrawItemEvent draw);
