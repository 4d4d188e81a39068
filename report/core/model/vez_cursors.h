#pragma once

#include <string>

// The engine's three cursors, drawn by us: an open hand for moving a
// page, a magnifier for zooming and an arrow with a brush for copying an
// object's format. Each is a cursor file in the program's pictures under
// its name ("vezHAND", "vezZOOM", "vezFORMAT").

// Enters the three pictures where they are missing.
void vezRegisterCursorPictures();

// Loads each picture into the screen's cursor table: "vezHAND" as crHand,
// "vezZOOM" as crZoom, "vezFORMAT" as crFormat. A picture missing from
// the program's pictures raises Exception "Resource <name> not found".
void vezLoadCursors();

// A cursor file (".cur") of 32 × 32 pixels made from rows of characters:
// '#' black, '.' white, anything else see-through; rows and columns past
// the 32nd are left out.
std::string vezCursorFile(const char* const* rows, int rowCount, int hotX, int hotY);
