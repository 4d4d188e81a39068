#pragma once

#include "platform/core/component.h"
#include "platform/gdi/graphics.h"

#include <string>

class TForm;
class TDataModule;

// The screen the windows are shown on.
class TScreen final {
public:
    int GetWidth() const;
    int GetHeight() const;
    // Bits per pixel.
    int GetColorDepth() const;
    // All screens together.
    TRect GetDesktopRect() const;
    // The logical resolution text and windows are measured in.
    int GetPixelsPerInch() const;
    // Every form that exists, in the order they were made.
    int GetFormCount() const;
    TForm* GetForm(int index) const;
    // Every data module that exists, in the order they were made.
    int GetDataModuleCount() const;
    TDataModule* GetDataModule(int index) const;
    // By name, compared without regard to ASCII case; null when none.
    TForm* FindForm(const std::string& name) const;
    TDataModule* FindDataModule(const std::string& name) const;
};

// The form, or else the data module, of that name: how a stored reference
// "Module.Component" finds its module. Null when there is none.
TComponent* FindGlobalComponent(const std::string& name);

// Made by InitApplication (platform/gui/application.h).
extern TScreen* Screen;
