/*
 * Sets the maximum, minimum or position of a progress control through property names looked up in
 * one shared registry. Each setter finds the entry for the control's class, then the published
 * property of that name, and writes it through its integer setter. Registering and unregistering
 * change the same list, so they take effect from the next call.
 */
#include "widgets/kit_progress.h"

#include "platform/gui/edit_controls.h"
#include "platform/rtti/published.h"

#include <vector>

namespace {

// Property names are kept in fixed fields of this length.
constexpr size_t MaxPropNameLength = 63;

// The values index TProgressEntry::Names, so both must keep this order.
enum class TProgressProp { Max, Min, Position };

struct TProgressEntry {
    TClassRef ControlClass;
    std::string Names[3];
};

std::vector<TProgressEntry>& ProgressList()
{
    // Runs once, on first use. It publishes the progress bar's properties before listing their
    // names, because SetProgressProperty can write only what GetPropInfo finds.
    static std::vector<TProgressEntry> list = [] {
        PublishIntegerProperty<TProgressBar>("Max", &TProgressBar::GetMax, &TProgressBar::SetMax);
        PublishIntegerProperty<TProgressBar>("Min", &TProgressBar::GetMin, &TProgressBar::SetMin);
        PublishIntegerProperty<TProgressBar>("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition);
        return std::vector<TProgressEntry> { { TClassRef::Of<TProgressBar>(), { "Max", "Min", "Position" } } };
    }();
    return list;
}

// The latest entry wins, so a derived class registered after its ancestor
// uses its own names.
const TProgressEntry* FindEntry(const TControl* control)
{
    if (!control)
        return nullptr;
    const auto& list = ProgressList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->ControlClass.IsInstance(control))
            return &*it;
    return nullptr;
}

bool SetProgressProperty(TControl* control, TProgressProp prop, int value)
{
    // The pointer leads into the registry's vector and would dangle after a registration, so it is
    // not used once the setter below runs.
    const TProgressEntry* entry = FindEntry(control);
    if (!entry)
        return false;
    const TPropInfo* info = GetPropInfo(control, entry->Names[static_cast<int>(prop)]);
    // A property without a setter also gives false, so the call through SetOrd is never made on an
    // empty pointer.
    if (!info || info->Kind != TTypeKind::tkInteger || !info->SetOrd)
        return false;
    info->SetOrd(control, value);
    return true;
}

} // namespace

void RegisterProgressControl(const TClassRef& controlClass, const std::string& maxPropName,
                             const std::string& minPropName, const std::string& progressPropName)
{
    ProgressList().push_back({ controlClass,
                               { maxPropName.substr(0, MaxPropNameLength), minPropName.substr(0, MaxPropNameLength),
                                 progressPropName.substr(0, MaxPropNameLength) } });
}

void UnRegisterProgressControl(const TClassRef& controlClass)
{
    // The built-in progress bar entry is not spared, and it does not come back by itself, since
    // the list is filled only once.
    std::erase_if(ProgressList(), [&](const TProgressEntry& e) { return e.ControlClass.InheritsFrom(controlClass); });
}

bool SupportsProgressControl(const TControl* control)
{
    return FindEntry(control) != nullptr;
}

bool SetProgressMax(TControl* control, int maxValue)
{
    return SetProgressProperty(control, TProgressProp::Max, maxValue);
}

bool SetProgressMin(TControl* control, int minValue)
{
    return SetProgressProperty(control, TProgressProp::Min, minValue);
}

bool SetProgressValue(TControl* control, int progressValue)
{
    return SetProgressProperty(control, TProgressProp::Position, progressValue);
}
