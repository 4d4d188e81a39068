#pragma once

#include <string>

class TComboBox;
class TFormTranslate;

// The nine reader modes (TRdrMode 0..8) as the controller settings page
// lists them for each reader and the event-link frame for its "change the
// reader's mode" action. A list's index is the mode's value.
constexpr int ReaderModeCount = 9;

// The section and keys ("rt0" .. "rt8") that name the modes in a language
// file; both windows read them there.
constexpr char ReaderModeSection[] = "ConfigEditForm";
std::string ReaderModeKey(int mode);

// The built-in name of a mode; empty outside 0..8.
const char* ReaderModeName(int mode);

// Fills list with the nine built-in names.
void FillReaderModes(TComboBox& list);

// Retitles each item of list with its translation, the same item of
// defaults (the hidden list with the built-in names) being the default;
// the chosen item stays chosen.
void TranslateReaderModes(TFormTranslate& translate, TComboBox& list, TComboBox& defaults);
