#pragma once

// The report engine's start-up and shut-down, both explicit: nothing of
// the engine is made or freed by static constructors or destructors, whose
// order would free the lock, the global variables and the data-source list
// under live reports.

// Called once the application exists (EInvalidOperation otherwise, before
// anything is made): makes the lock of template reads (vezCS), the
// data-source list and the global variables, the hidden parent form of
// dialog controls, enters the cursors crHand, crZoom and crFormat, and
// registers the report classes so that templates can name them and scripts
// reach their members (after the system functions and the class library).
// A second call does nothing.
void vezInitialize();

// Called after the last report is freed: frees the lock, the global
// variables and the data-source list, then detaches the controls still on
// the hidden parent form and frees it. vezInitialize may follow again.
void vezFinalize();
