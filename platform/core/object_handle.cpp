#include "platform/core/object_handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

// The one table of handles. Objects may be freed on another thread than the
// one that looks them up (a worker's component), so the table has a lock.
class TObjectHandles final {
public:
    static TObjectHandles& Instance()
    {
        // Never destroyed: objects freed by static destructors still leave it.
        static auto* table = new TObjectHandles();
        return *table;
    }

    TObjectHandle HandleOf(const TObject* object)
    {
        auto* mutableObject = const_cast<TObject*>(object);
        std::lock_guard lock(FLock);
        if (mutableObject->FHandle != 0)
            return mutableObject->FHandle;
        if (FNext == std::numeric_limits<TObjectHandle>::max())
            throw EObjectHandleError("No object handle is left: every Integer has been given out");
        TObjectHandle handle = FNext++;
        FObjects.emplace(handle, mutableObject);
        mutableObject->FHandle = handle;
        return handle;
    }

    TObject* Find(TObjectHandle handle)
    {
        std::lock_guard lock(FLock);
        auto it = FObjects.find(handle);
        return it == FObjects.end() ? nullptr : it->second;
    }

    void Release(TObject* object)
    {
        std::lock_guard lock(FLock);
        FObjects.erase(object->FHandle);
        object->FHandle = 0;
    }

    // Given once and since freed: the number lies below the next one.
    bool WasGiven(TObjectHandle handle)
    {
        std::lock_guard lock(FLock);
        return handle > 0 && handle < FNext;
    }

    int Count()
    {
        std::lock_guard lock(FLock);
        return static_cast<int>(FObjects.size());
    }

private:
    std::mutex FLock;
    std::unordered_map<TObjectHandle, TObject*> FObjects;
    TObjectHandle FNext { 1 };
};

TObject::~TObject()
{
    if (FHandle != 0)
        TObjectHandles::Instance().Release(this);
}

namespace {

std::string Demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

} // namespace

// Callers pass typeid names, which live as long as the program: each is
// demangled once and found again by its address. The mangled text is kept
// beside it, so that an address reused for another text is demangled anew.
std::string DemangledName(const char* mangled)
{
    struct TEntry {
        std::string Mangled;
        std::string Name;
    };
    static std::mutex lock;
    // Never destroyed: names are asked for by static destructors too.
    static auto* names = new std::unordered_map<const char*, TEntry>();
    {
        std::lock_guard guard(lock);
        auto it = names->find(mangled);
        if (it != names->end() && it->second.Mangled == mangled)
            return it->second.Name;
    }
    std::string name = Demangle(mangled);
    std::lock_guard guard(lock);
    (*names)[mangled] = TEntry { mangled, name };
    return name;
}

TObjectHandle HandleOfObject(const TObject* object)
{
    return object ? TObjectHandles::Instance().HandleOf(object) : 0;
}

TObject* ObjectOfHandle(TObjectHandle handle)
{
    return handle == 0 ? nullptr : TObjectHandles::Instance().Find(handle);
}

int ObjectHandleCount() { return TObjectHandles::Instance().Count(); }

void RaiseHandleNotFound(TObjectHandle handle)
{
    if (TObjectHandles::Instance().WasGiven(handle))
        throw EObjectHandleError("Object handle " + std::to_string(handle) + " refers to an object that was freed");
    throw EObjectHandleError(std::to_string(handle) + " is no object handle");
}

void RaiseHandleWrongClass(TObjectHandle handle, const TObject* object, const std::type_info& wanted)
{
    throw EObjectHandleError("Object handle " + std::to_string(handle) + " refers to a " + DemangledName(typeid(*object).name())
        + ", not a " + DemangledName(wanted.name()));
}
