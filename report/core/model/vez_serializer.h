#pragma once

#include "platform/core/string_list.h"
#include "platform/rtti/published.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class TComponent;
class TObject;
class TvezXMLSerializer;
class TStream;
class TvezComponent;
class TvezXMLItem;

// How deep a template's elements may nest; a report, its pages, bands and
// objects with subreports and containers stay far below.
constexpr int vezMaxTemplateDepth = 64;

// A float as template text: 15 significant digits, the general form and
// always "." whatever the locale says.
std::string vezTemplateFloat(Extended value);

// A component text's attributes worked out once: which property each sets
// and its value converted, so that other new objects of the same class get
// the same values without the text being read again. Prepared pages
// rebuild thousands of objects from the few texts of their source objects.
// Made and used only by TvezXMLSerializer::ReadComponentStr.
class TvezAttributePlan final {
public:
    TvezAttributePlan();
    ~TvezAttributePlan();
    TvezAttributePlan(TvezAttributePlan&&) noexcept;
    TvezAttributePlan& operator=(TvezAttributePlan&&) noexcept;

    // Whether it was made from this text while the published properties
    // stayed as they are now.
    bool IsFor(const std::string& text) const;
    // How many objects it has set; the first is the one it was made on.
    int GetUses() const { return FUses; }

private:
    friend class TvezXMLSerializer;
    struct TStep;

    std::string FText;
    uint64_t FGeneration { 0 };
    // A text whose attributes do not all read whole is read as text.
    bool FUsable { false };
    std::string FClassName;
    const std::type_info* FType { nullptr };
    std::vector<TStep> FSteps;
    int FUses { 0 };
};

// Turns report objects into template XML elements and back: one element
// per component named by its class, its attributes the published
// properties that differ from their defaults. Reading collects every
// failure in ErrorList and goes on; references between objects are set
// once the whole tree is read.
class TvezXMLSerializer final {
public:
    explicit TvezXMLSerializer(TStream* stream);
    ~TvezXMLSerializer();
    TvezXMLSerializer(const TvezXMLSerializer&) = delete;
    TvezXMLSerializer& operator=(const TvezXMLSerializer&) = delete;

    // Sorted, each message once.
    TStringList& GetErrorList() { return FErrorList; }
    TComponent* GetOwnerComponent() const { return FOwnerComponent; }
    void SetOwnerComponent(TComponent* owner) { FOwnerComponent = owner; }
    bool GetWriteDefaults() const { return FWriteDefaults; }
    void SetWriteDefaults(bool value) { FWriteDefaults = value; }
    // Asked for the object an inherited one came from, by its name.
    using TAncestorLookup = std::function<TObject*(const std::string& name)>;
    void SetAncestorLookup(TAncestorLookup lookup) { FAncestorLookup = std::move(lookup); }

    // The attributes of object, each after one blank.
    std::string ObjToXML(TObject* object, const std::string& prefix = {}, TObject* ancestor = nullptr);
    // Sets object's properties from attribute text.
    void XMLToObj(std::string_view text, TObject* object);

    // Writes component (and with saveChildren its descendants) into
    // element, or, without one, as an indented document to the stream.
    void WriteRootComponent(TvezComponent* component, bool saveChildren = true, TvezXMLItem* element = nullptr);
    // Reads component's tree from element, or, without one, from a document
    // read whole from the stream first.
    void ReadRootComponent(TvezComponent* component, TvezXMLItem* element = nullptr);

    // One component as "ClassName attributes".
    std::string WriteComponentStr(TvezComponent* component);
    // A new component owned by owner from such a text; null for empty text.
    // An unknown class raises EClassNotFound.
    TvezComponent* ReadComponentStr(TComponent* owner, const std::string& text, bool skipFixups = false);
    // The same as ReadComponentStr(owner, stem + " " + text) for a stem
    // "ClassName attributes" as WriteComponentStr writes it: the stem's
    // attributes are set as plan holds them, plan being made from the stem
    // first when it is not made from it (IsFor).
    TvezComponent* ReadComponentStr(TComponent* owner, const std::string& stem, std::string_view text,
                                    TvezAttributePlan& plan);
    void WriteComponent(TvezComponent* component);
    TvezComponent* ReadComponent(TComponent* owner);
    void ReadPersistentStr(TComponent* root, TObject* object, std::string_view text);

    // Notes what the owner holds: objects of an ancestor report, which
    // elements of their name update instead of making new ones. A read
    // does it when it begins, and again when a parent template read in the
    // middle of it has filled the owner.
    void CollectOwned();

    // A reference property waiting for its target by name.
    void AddFixup(TObject* object, const TPropInfo* prop, std::string name);
    void FixupReferences();
    void ClearFixups() { FFixups.clear(); }

private:
    struct TFixupItem {
        TObject* Object { nullptr };
        const TPropInfo* Prop { nullptr };
        std::string Name;
    };

    void AddError(const std::string& message) { FErrorList.Add(message); }
    std::string PropToXML(TObject* object, const TPropInfo& prop, const std::string& prefix, TObject* ancestor);
    std::string DefinedProps(TObject* object);
    void SetAttribute(TObject* object, const std::string& name, std::string_view raw);
    bool SetShortForm(TObject* object, const std::string& name, std::string_view raw);
    void SetProp(TObject* object, const TPropInfo& prop, std::string_view raw);
    void MakePlan(TvezAttributePlan& plan, const std::string& stem, TvezComponent* object);
    void PlanAttribute(TvezAttributePlan& plan, TObject* object, const std::string& name, std::string_view raw);
    void FollowPlan(const TvezAttributePlan& plan, TvezComponent* object);
    void FollowStep(const TvezAttributePlan::TStep& step, TvezComponent* object);
    TvezComponent* NewComponent(TComponent* owner, const std::string& className);
    void ReadPropData(TObject* object, std::string_view raw);
    void WriteElement(TvezComponent* component, TvezXMLItem& element, bool top, bool saveChildren, int depth);
    void ReadElement(TvezXMLItem& element, TvezComponent* parent, TvezComponent* top, int depth,
                     std::vector<TvezComponent*>& read);
    TvezComponent* ElementComponent(TvezXMLItem& element, TvezComponent* parent);
    void Finish(const std::vector<TvezComponent*>& read);

    // The owner's components by upper-case name when a tree read begins.
    std::map<std::string, TComponent*> FOwned;
    TStringList FErrorList;
    std::vector<TFixupItem> FFixups;
    TComponent* FOwnerComponent { nullptr };
    bool FWriteDefaults { false };
    TStream* FSourceStream { nullptr };
    TAncestorLookup FAncestorLookup;
};

// The error of a name that is no registered class.
class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};
