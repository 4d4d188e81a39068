#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class TvsScript;

// Forms and the standard controls for scripts, with the modal results,
// cursors, border styles, key codes and alignment constants; the events a
// script procedure can be attached to go through the event bridges.
namespace vs_iformsrtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
};

} // namespace vs_iformsrtti

class TvsFormsRTTI final : public TComponent {
public:
    using TComponent::TComponent;
};
