/*
 * Keeps one process-wide list of living data modules: constructors append, destructors erase, so
 * the order stays that of creation.
 */
#include "platform/gui/data_module.h"

#include <algorithm>

namespace {

std::vector<TDataModule*>& DataModules()
{
    static std::vector<TDataModule*> modules;
    return modules;
}

}

TDataModule::TDataModule(TComponent* AOwner)
    : TComponent(AOwner)
{
    DataModules().push_back(this);
}

TDataModule::~TDataModule() { std::erase(DataModules(), this); }

const std::vector<TDataModule*>& AllDataModules() { return DataModules(); }
