#pragma once

// Enters the modules that publish the class library to scripts into the
// list AddRTTI makes, once, after the system functions: ini files,
// classes, dialogs, graphics, forms.
void vsRegisterClassLibrary();
