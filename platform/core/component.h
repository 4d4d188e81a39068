#pragma once

#include "platform/core/object.h"

#include <string>
#include <vector>

// The base of every component: an owner frees the components it owns, in the
// reverse order of their creation, when it is destroyed; a component freed
// earlier leaves its owner's list by itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const { return FOwner; }
    const std::string& GetName() const { return FName; }
    virtual void SetName(const std::string& name) { FName = name; }

    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int index) const { return FComponents.at(static_cast<size_t>(index)); }
    // The owned component with this name, compared without regard to ASCII
    // case; null when there is none.
    TComponent* FindComponent(const std::string& name) const;

    int Tag { 0 };

protected:
    // Called on every owned component when one of them is removed, so that
    // references to it can be dropped.
    virtual void Notification(TComponent* component) { (void)component; }

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* FOwner { nullptr };
    std::string FName;
    std::vector<TComponent*> FComponents;
    bool FDestroying { false };
};
