/*
 * Answers questions about the primary screen and looks up forms and data modules by name. Nothing
 * is cached: each call asks Qt, or the lists behind AllForms and AllDataModules, afresh.
 */
#include "platform/gui/screen.h"

#include "platform/gui/data_module.h"
#include "platform/gui/forms.h"

#include <QGuiApplication>
#include <QScreen>

#include <strings.h>

TScreen* Screen = nullptr;

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}

int TScreen::GetWidth() const { return QGuiApplication::primaryScreen()->geometry().width(); }

int TScreen::GetHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

int TScreen::GetColorDepth() const { return QGuiApplication::primaryScreen()->depth(); }

TRect TScreen::GetDesktopRect() const
{
    QRect r = QGuiApplication::primaryScreen()->virtualGeometry();
    // The right and bottom edges are exclusive: left 0 and width 1920 give 1920, where QRect's own
    // right() would give 1919.
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

int TScreen::GetPixelsPerInch() const
{
    // Adding a half before the cast rounds to the nearest whole number, so 95.6 gives 96.
    return static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch() + 0.5);
}

int TScreen::GetFormCount() const { return static_cast<int>(AllForms().size()); }

TForm* TScreen::GetForm(int index) const { return AllForms().at(static_cast<size_t>(index)); }

int TScreen::GetDataModuleCount() const { return static_cast<int>(AllDataModules().size()); }

TDataModule* TScreen::GetDataModule(int index) const { return AllDataModules().at(static_cast<size_t>(index)); }

TForm* TScreen::FindForm(const std::string& name) const
{
    // Without this an empty name would match the first form that has no name.
    if (name.empty())
        return nullptr;
    for (int i = 0; i < GetFormCount(); ++i)
        if (SameName(GetForm(i)->GetName(), name))
            return GetForm(i);
    return nullptr;
}

TDataModule* TScreen::FindDataModule(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TDataModule* module : AllDataModules())
        if (SameName(module->GetName(), name))
            return module;
    return nullptr;
}

TComponent* FindGlobalComponent(const std::string& name)
{
    // The screen keeps no state of its own: the lists exist before it.
    TScreen screen;
    // Forms are searched first, so a form hides a data module of the same name.
    if (TForm* form = screen.FindForm(name))
        return form;
    return screen.FindDataModule(name);
}
