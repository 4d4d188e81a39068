#pragma once

#include "report/core/registry/editor_registries.h"
#include "report/core/registry/export_filter_registry.h"
#include "report/core/registry/object_registry.h"
#include "report/core/registry/wizard_registry.h"

// The engine's registries, each made empty on first use and kept for the
// process's life.
TvezObjectCollection& vezObjects();
TvezComponentEditorCollection& vezComponentEditors();
TvezPropertyEditorCollection& vezPropertyEditors();
TvezExportFilterCollection& vezExportFilters();
TvezWizardCollection& vezWizards();

// Frees the registries (objects, component editors, property editors,
// export filters, wizards, in this order); a later access makes a new
// empty one.
void vezFreeRegistries();
