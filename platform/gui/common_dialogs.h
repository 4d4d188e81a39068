#pragma once

#include "platform/gui/dialogs.h"

#include <string>
#include <vector>

// The colour, font, print and printer set-up dialogs as components: set
// their properties, Execute, read the choice. They show themselves through
// the dialog service, like the file dialogs.

class TColorDialog final : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner);
    // True with Color set to the chosen colour.
    bool Execute() override;

    TColor Color { clBlack };
    unsigned Options { 0 };
};

class TFontDialog final : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* AOwner);
    // True with Font set to the chosen font.
    bool Execute() override;

    TFont& GetFont() { return FFont; }
    TFontDialogOptions Options { fdEffects };
    TFontDialogDevice Device { fdScreen };

private:
    TFont FFont;
};

// The print dialog: the printer among Printers (the caller lists them),
// the copies and the pages.
class TPrintDialog final : public TCommonDialog {
public:
    explicit TPrintDialog(TComponent* AOwner);
    bool Execute() override;

    std::vector<std::string> Printers;
    std::string PrinterName;
    int Copies { 1 };
    bool Collate { false };
    int PrintRange { 0 };
    int FromPage { 0 };
    int ToPage { 0 };
    int MinPage { 0 };
    int MaxPage { 0 };
    bool PrintToFile { false };
    unsigned Options { 0 };
};

// The printer set-up dialog: chooses the printer among Printers.
class TPrinterSetupDialog final : public TCommonDialog {
public:
    explicit TPrinterSetupDialog(TComponent* AOwner);
    bool Execute() override;

    std::vector<std::string> Printers;
    std::string PrinterName;
};

