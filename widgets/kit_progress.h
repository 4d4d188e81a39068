#pragma once

#include "platform/gui/controls.h"
#include "platform/rtti/class_ref.h"

#include <string>

// Kit routines drive any progress indicator without knowing its class: a
// registry maps control classes to the names of their maximum, minimum and
// position properties, which are written by name as published properties.
// The registry starts with the progress bar's "Max", "Min" and "Position".

// Appends an entry (an earlier one for the class stays behind it). Names are
// cut to 63 characters.
void RegisterProgressControl(const TClassRef& controlClass, const std::string& maxPropName,
                             const std::string& minPropName, const std::string& progressPropName);
// Removes every entry for the class or a class derived from it.
void UnRegisterProgressControl(const TClassRef& controlClass);
bool SupportsProgressControl(const TControl* control);

// Write the property named by the latest entry covering the control's class;
// false for no control, no entry, or a property that is missing or not an
// integer.
bool SetProgressMax(TControl* control, int maxValue);
bool SetProgressMin(TControl* control, int minValue);
bool SetProgressValue(TControl* control, int progressValue);
