#include "platform/gui/data_module.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace {

std::vector<TDataModule*>& AllDataModules()
{
    static std::vector<TDataModule*> modules;
    return modules;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}

TDataModule::TDataModule(TComponent* AOwner)
    : TComponent(AOwner)
{
    AllDataModules().push_back(this);
}

TDataModule::~TDataModule() { std::erase(AllDataModules(), this); }

int TScreen::GetDataModuleCount() const { return static_cast<int>(AllDataModules().size()); }

TDataModule* TScreen::GetDataModule(int index) const { return AllDataModules().at(static_cast<size_t>(index)); }

TForm* TScreen::FindForm(const std::string& name) const
{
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
    if (TForm* form = screen.FindForm(name))
        return form;
    return screen.FindDataModule(name);
}
