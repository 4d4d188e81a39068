#pragma once

#include "platform/core/object.h"

class TvsScript;

// The common dialog classes for scripts; they show themselves through the
// dialog service. The message dialog, the text query and the dialogs' enum
// types come from the dialogs module of the system functions.
namespace vs_idialogsrtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
};

} // namespace vs_idialogsrtti
