#pragma once

class TBitmap;

// The print dialog's pictures, drawn here and entered among the program's
// pictures under these names: the four print modes side by side (one cell
// of vezPrintModeImageWidth x vezPrintModeImageHeight each, the bottom-left
// pixel of a cell its see-through colour) and the copies collated and
// uncollated.
constexpr const char* vezPrintModesPicture = "VEZPRINTMODES";
constexpr const char* vezCollatedPicture = "VEZCOLLATED";
constexpr const char* vezUncollatedPicture = "VEZUNCOLLATED";
constexpr int vezPrintModeImageWidth = 64;
constexpr int vezPrintModeImageHeight = 32;

// Enters the pictures unless they are there already (a program may enter
// its own in their place). Drawing them needs the application.
void vezRegisterPrintPictures();
// Loads an entered picture into bitmap, entering the pictures first; false
// when it is missing.
bool vezLoadPrintPicture(const char* name, TBitmap& bitmap);
