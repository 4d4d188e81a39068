#pragma once

#include "platform/core/extended.h"

#include <memory>
#include <string>

class TCollection;
class TComponent;
class TReader;
class TStrings;
class TWriter;
class TvezComponent;
class TvezReportLink;

// The qualified name of component as seen from root: its own name inside
// root (or the report's owner), "Form.Component" in another form or data
// module, "Form.Frame.Component" inside a frame; empty for null.
std::string vezGetFullName(TComponent* root, TComponent* component);

// The component of a qualified name: "Form.Component" and
// "Form.Frame.Component" through the forms and data modules, a plain name
// among owner's components and then among those of the report's owner.
// Null when nothing is found; a failing lookup raises EClassNotFound
// "Missing " + name.
TComponent* vezFindComponent(TComponent* owner, const std::string& name);

// The full names (and objects) of every component of the class named
// className, except skip: those of owner when it is a report, then of every
// form (frames inside included) and every data module.
void vezGetComponents(TComponent* owner, const std::string& className, TStrings& list, TComponent* skip);

// The engine's error policy: a message box, nothing, or an exception, as
// the report's NewSilentMode says.
void vezCommonErrorHandler(TvezReportLink* report, const std::string& text);

// A rectangle of report pixels and its overlap with another.
class TvezRectArea final {
public:
    // The component's absolute rectangle.
    explicit TvezRectArea(const TvezComponent& component);
    TvezRectArea(Extended x, Extended y, Extended x1, Extended y1);

    // The horizontal (vertical) ranges overlap by more than 0.0001.
    bool InterceptsX(const TvezRectArea& other) const;
    bool InterceptsY(const TvezRectArea& other) const;
    // The overlapping range, the other coordinates 0; null without one.
    std::unique_ptr<TvezRectArea> InterceptX(const TvezRectArea& other) const;
    std::unique_ptr<TvezRectArea> InterceptY(const TvezRectArea& other) const;

    Extended X { 0 };
    Extended Y { 0 };
    Extended X1 { 0 };
    Extended Y1 { 0 };
};

// A collection among an object's defined properties. While component is
// written as a template each item is stored as its attribute text; else
// the standard collection format is used.
void vezWriteCollection(TCollection& collection, TWriter& writer, TvezComponent* component);
// Reads either form back: the attribute texts through the report's
// current serializer (references resolved when the load ends) or a new one.
void vezReadCollection(TCollection& collection, TReader& reader, TvezComponent* component);
