#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

#include <string>

class TvsScript;
class TObject;

// Lists, string lists, streams, components and the engine's own XML items
// for scripts, with the open-mode and seek-origin constants.
namespace vs_iclassesrtti {

class TFunctions final : public TObject {
public:
    explicit TFunctions(TvsScript& script);
};

} // namespace vs_iclassesrtti

class TvsClassesRTTI final : public TComponent {
public:
    using TComponent::TComponent;
};

// The object a string list holds at an index, as a script may see it: nil
// once an object a script put there was freed.
TObject* ScriptListObject(TObject* stored);
// Notes an object a script puts into a string list, so that ScriptListObject
// can tell later whether it still lives.
TObject* RememberListObject(TObject* object);

// Text a script reads from a file or a stream: UTF-8 when it is valid,
// otherwise Windows-1251 converted.
std::string ScriptTextOf(const std::string& bytes);
