#pragma once

// The texts of the export filters, their option dialogs and their progress
// windows, as key=text lines in the form of the engine's built-in table.
const char* vezExportTexts();

// The export library's start-up. Adds those texts to the engine's text
// store, once for the process however often it is called, and enters the
// standard property editors in the editor registry unless they are there
// from an earlier call. The program calls it at start-up, after
// vezOutputInitialize and before it loads a language file, which then
// replaces the texts with the rest of the table.
void vezExportInitialize();
// The export library's shut-down: takes the standard property editors out
// of the registry again. The texts stay for the process.
void vezExportFinalize();
