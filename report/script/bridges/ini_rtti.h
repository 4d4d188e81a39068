#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class TvsScript;

// Profile files for scripts: the file read and written value by value, and
// the one kept in memory.
namespace vs_iinirtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
};

} // namespace vs_iinirtti

class TvsIniRTTI final : public TComponent {
public:
    using TComponent::TComponent;
};
