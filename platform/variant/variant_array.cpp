#include "platform/variant/variant_array.h"

#include <algorithm>
#include <utility>
#include <string>

namespace {

std::string BoundsText(const TVarArrayBound& bound)
{
    return std::to_string(bound.Low) + ".." + std::to_string(bound.High);
}

const TVarArrayData& DataOf(const TVariant& array)
{
    const TVarArrayData* data = array.GetArrayData();
    if (!data)
        throw EVariantInvalidOpError();
    return *data;
}

const TVarArrayBound& DimensionOf(const TVariant& array, int dim)
{
    const TVarArrayData& data = DataOf(array);
    if (dim < 1 || static_cast<size_t>(dim) > data.Bounds.size())
        throw EVariantBadIndexError("Variant array dimension " + std::to_string(dim) + " is out of range 1.."
            + std::to_string(data.Bounds.size()));
    return data.Bounds[static_cast<size_t>(dim) - 1];
}

// The position of the element at indices, the first index varying fastest.
size_t ElementPosition(const TVarArrayData& data, const std::vector<int32_t>& indices)
{
    if (indices.size() != data.Bounds.size())
        throw EVariantBadIndexError("Variant array of " + std::to_string(data.Bounds.size()) + " dimension(s) given "
            + std::to_string(indices.size()) + " index(es)");
    size_t position = 0;
    size_t stride = 1;
    for (size_t i = 0; i < indices.size(); ++i) {
        const TVarArrayBound& bound = data.Bounds[i];
        if (indices[i] < bound.Low || indices[i] > bound.High)
            throw EVariantBadIndexError("Variant array index " + std::to_string(indices[i]) + " is out of bounds "
                + BoundsText(bound) + " of dimension " + std::to_string(i + 1));
        position += static_cast<size_t>(int64_t { indices[i] } - bound.Low) * stride;
        stride *= static_cast<size_t>(int64_t { bound.High } - bound.Low + 1);
    }
    return position;
}

int NestingOf(const TVariant& value)
{
    const TVarArrayData* data = value.GetArrayData();
    return data ? data->Nesting : 0;
}

}

TVariant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType)
{
    if (elementType != varVariant && (!VarTypeIsScalar(elementType) || elementType == varEmpty || elementType == varNull))
        throw EVariantBadVarTypeError("Invalid variant array element type " + std::to_string(elementType));
    if (bounds.empty() || bounds.size() % 2 != 0)
        throw EVariantBadIndexError("Variant array bounds must come in low and high pairs, " + std::to_string(bounds.size())
            + " given");
    if (bounds.size() / 2 > static_cast<size_t>(MaxVarArrayDims))
        throw EVariantBadIndexError("Variant array of " + std::to_string(bounds.size() / 2) + " dimensions exceeds the limit of "
            + std::to_string(MaxVarArrayDims));

    TVarArrayData data;
    data.ElementType = elementType;
    int64_t count = 1;
    for (size_t i = 0; i < bounds.size(); i += 2) {
        TVarArrayBound bound { bounds[i], bounds[i + 1] };
        int64_t extent = int64_t { bound.High } - bound.Low + 1;
        if (extent < 0)
            throw EVariantBadIndexError("Variant array bounds " + BoundsText(bound) + " of dimension "
                + std::to_string(i / 2 + 1) + " are reversed");
        data.Bounds.push_back(bound);
        // count stays within MaxVarArrayElements before each step and an
        // extent within 2^32, so the product cannot overflow.
        count = extent == 0 || count == 0 ? 0 : count * extent;
        if (count > MaxVarArrayElements)
            throw EVariantBadIndexError("Variant array of more than " + std::to_string(MaxVarArrayElements)
                + " elements refused");
    }
    TVariant zero = elementType == varVariant ? TVariant() : VarAsType(TVariant(), elementType);
    data.Elements.assign(static_cast<size_t>(count), zero);
    return TVariant::FromArrayData(std::move(data));
}

TVariant VarArrayOf(const std::vector<TVariant>& values)
{
    if (static_cast<int64_t>(values.size()) > MaxVarArrayElements)
        throw EVariantBadIndexError("Variant array of more than " + std::to_string(MaxVarArrayElements) + " elements refused");
    TVarArrayData data;
    data.ElementType = varVariant;
    data.Bounds.push_back({ 0, static_cast<int32_t>(values.size()) - 1 });
    for (const TVariant& value : values)
        data.Nesting = std::max(data.Nesting, NestingOf(value) + 1);
    if (data.Nesting > MaxVarArrayNesting)
        throw EVariantBadIndexError("Variant arrays nested deeper than " + std::to_string(MaxVarArrayNesting) + " refused");
    data.Elements = values;
    return TVariant::FromArrayData(std::move(data));
}

int VarArrayDimCount(const TVariant& array)
{
    const TVarArrayData* data = array.GetArrayData();
    return data ? static_cast<int>(data->Bounds.size()) : 0;
}

int32_t VarArrayLowBound(const TVariant& array, int dim) { return DimensionOf(array, dim).Low; }
int32_t VarArrayHighBound(const TVariant& array, int dim) { return DimensionOf(array, dim).High; }

TVariant VarArrayGet(const TVariant& array, const std::vector<int32_t>& indices)
{
    const TVarArrayData& data = DataOf(array);
    return data.Elements[ElementPosition(data, indices)];
}

void VarArrayPut(TVariant& array, const TVariant& value, const std::vector<int32_t>& indices)
{
    const TVarArrayData& shared = DataOf(std::as_const(array));
    size_t position = ElementPosition(shared, indices);
    if (shared.ElementType != varVariant) {
        TVariant converted = VarAsType(value, shared.ElementType);
        array.GetArrayData()->Elements[position] = std::move(converted);
        return;
    }
    int nesting = NestingOf(value) + 1;
    if (nesting > MaxVarArrayNesting)
        throw EVariantBadIndexError("Variant arrays nested deeper than " + std::to_string(MaxVarArrayNesting) + " refused");
    // The copy comes before the array's storage is made writable: when value
    // is this very array the copy shares its storage, so the write goes to
    // storage of the array's own and the element keeps the old one; an
    // array never holds itself.
    TVariant copy = value;
    TVarArrayData* data = array.GetArrayData();
    data->Elements[position] = std::move(copy);
    data->Nesting = std::max(data->Nesting, nesting);
}
