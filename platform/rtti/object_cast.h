#pragma once

#include <type_traits>
#include <typeinfo>

// dynamic_cast for paths that ask it hundreds of thousands of times. The
// runtime answers a downcast by walking up the object's class chain and
// comparing type names as strings at every step: about 800 instructions
// for "is this band a page footer?" on a report's deep classes, a quarter
// of a report build. Whether an object is a To depends on its dynamic class
// alone, so each target keeps the answer for the last few dynamic classes
// it was asked about (per thread), and a known class costs one load and a
// static_cast.
//
// The static_cast lands where dynamic_cast would because every class that
// can be asked has exactly one subobject of the source type (the object
// classes derive from one TObject, single inheritance above it). Casts
// between unrelated classes are left to dynamic_cast.
template<typename To, typename From>
To ObjectCast(From* object)
{
    static_assert(std::is_pointer_v<To>, "ObjectCast gives a pointer");
    static_assert(std::is_polymorphic_v<From>, "ObjectCast needs a polymorphic source");
    using TTarget = std::remove_cv_t<std::remove_pointer_t<To>>;
    using TSource = std::remove_cv_t<From>;
    if constexpr (!std::is_base_of_v<TSource, TTarget>) {
        return dynamic_cast<To>(object);
    } else {
        if (!object)
            return nullptr;
        struct TSeen {
            const std::type_info* Class { nullptr };
            bool Is { false };
        };
        constexpr unsigned kSeen = 4;
        thread_local TSeen seen[kSeen];
        thread_local unsigned next = 0;
        const std::type_info* dynamicClass = &typeid(*object);
        for (const TSeen& entry : seen)
            if (entry.Class == dynamicClass)
                return entry.Is ? static_cast<To>(object) : nullptr;
        To result = dynamic_cast<To>(object);
        seen[next++ % kSeen] = { dynamicClass, result != nullptr };
        return result;
    }
}
