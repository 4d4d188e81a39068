#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class TvsScript;

// Fonts, pens, brushes, canvases, bitmaps and pictures for scripts, with
// the colour constants.
namespace vs_igraphicsrtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
};

} // namespace vs_igraphicsrtti

class TvsGraphicsRTTI final : public TComponent {
public:
    using TComponent::TComponent;
};
