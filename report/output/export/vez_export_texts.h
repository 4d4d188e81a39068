#pragma once

// The texts of the export filters, their option dialogs and their progress
// windows, as key=text lines in the form of the engine's built-in table.
const char* vezExportTexts();

// Adds those texts to the engine's text store, once for the process however
// often it is called. The program calls it at start-up, after
// vezOutputInitialize and before it loads a language file, which then
// replaces them with the rest of the table.
void vezExportInitialize();
