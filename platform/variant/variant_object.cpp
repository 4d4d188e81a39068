#include "platform/variant/variant_object.h"

TVariant VarFromObject(const TObject* object)
{
    return TVariant(static_cast<int32_t>(HandleOfObject(object)));
}

TObjectHandle VarToHandle(const TVariant& value)
{
    TVarType type = value.GetVarType();
    if (type == varEmpty || type == varNull)
        return 0;
    if (!VarTypeIsInteger(type))
        throw EVariantTypeCastError(type, varInteger);
    // An Int64 beyond Integer raises the overflow error: it is no handle.
    return value.AsInteger();
}

TObject* VarToObject(const TVariant& value)
{
    return ObjectOfHandle(VarToHandle(value));
}
