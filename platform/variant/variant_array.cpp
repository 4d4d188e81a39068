/*
 * Creates variant arrays and reads and writes their elements. The index functions check the
 * indices against the bounds and turn them into one flat position, which TVarArrayData then uses
 * without checking it again. TVarArrayData keeps the elements in one of three forms and moves only
 * towards the more general one, never back. A write does its checks, conversion and copying on the
 * const view of the array and asks for the mutable GetArrayData last, so a refused write leaves
 * the elements as they were.
 */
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
    // The lower test has to catch 0: it would pass the size test, and the subtraction below would
    // then wrap to a huge index.
    if (dim < 1 || static_cast<size_t>(dim) > data.Bounds.size())
        throw EVariantBadIndexError("Variant array dimension " + std::to_string(dim) + " is out of range 1.."
            + std::to_string(data.Bounds.size()));
    return data.Bounds[static_cast<size_t>(dim) - 1];
}

[[noreturn]] void DimensionsMismatch(const TVarArrayData& data, size_t given)
{
    throw EVariantBadIndexError("Variant array of " + std::to_string(data.Bounds.size()) + " dimension(s) given "
        + std::to_string(given) + " index(es)");
}

[[noreturn]] void OutOfBounds(int32_t index, const TVarArrayBound& bound, size_t dimension)
{
    throw EVariantBadIndexError("Variant array index " + std::to_string(index) + " is out of bounds "
        + BoundsText(bound) + " of dimension " + std::to_string(dimension));
}

// The position of the element at indices, the first index varying fastest.
size_t ElementPosition(const TVarArrayData& data, const std::vector<int32_t>& indices)
{
    // The counts must match before the loop, which uses the same i for both lists.
    if (indices.size() != data.Bounds.size())
        DimensionsMismatch(data, indices.size());
    size_t position = 0;
    size_t stride = 1;
    for (size_t i = 0; i < indices.size(); ++i) {
        const TVarArrayBound& bound = data.Bounds[i];
        // In an empty dimension such as 0..-1 every index fails one of the two tests, so an array
        // without elements never yields a position.
        if (indices[i] < bound.Low || indices[i] > bound.High)
            OutOfBounds(indices[i], bound, i + 1);
        // With bounds 1..3 and 0..1, indices 2 and 1 give (2 - 1) * 1 = 1, the stride becomes 3,
        // then (1 - 0) * 3 = 3 is added: position 4 of 0..5.
        position += static_cast<size_t>(int64_t { indices[i] } - bound.Low) * stride;
        stride *= static_cast<size_t>(int64_t { bound.High } - bound.Low + 1);
    }
    return position;
}

size_t ElementPosition(const TVarArrayData& data, int32_t index)
{
    if (data.Bounds.size() != 1)
        DimensionsMismatch(data, 1);
    const TVarArrayBound& bound = data.Bounds[0];
    if (index < bound.Low || index > bound.High)
        OutOfBounds(index, bound, 1);
    return static_cast<size_t>(int64_t { index } - bound.Low);
}

// 0 for anything but an array, so that adding 1 gives the depth of an array holding the value.
int NestingOf(const TVariant& value)
{
    const TVarArrayData* data = value.GetArrayData();
    return data ? data->Nesting : 0;
}

// position must come from ElementPosition for this same array; nothing below checks it.
void PutAt(TVariant& array, const TVariant& value, size_t position)
{
    const TVarArrayData& shared = DataOf(std::as_const(array));
    if (shared.ElementType != varVariant) {
        // Converted while the array is still untouched: if VarAsType throws, no element has
        // changed.
        TVariant converted = VarAsType(value, shared.ElementType);
        array.GetArrayData()->Put(position, std::move(converted));
        return;
    }
    int nesting = NestingOf(value) + 1;
    // A value of nesting 63 makes this array 64 deep and is accepted; one of nesting 64 would make
    // it 65 and is refused.
    if (nesting > MaxVarArrayNesting)
        throw EVariantBadIndexError("Variant arrays nested deeper than " + std::to_string(MaxVarArrayNesting) + " refused");
    // The copy comes before the array's storage is made writable: when value
    // is this very array the copy shares its storage, so the write goes to
    // storage of the array's own and the element keeps the old one; an
    // array never holds itself.
    TVariant copy = value;
    TVarArrayData* data = array.GetArrayData();
    data->Put(position, std::move(copy));
    // Taking the maximum means the depth only rises here; putting a number over a nested array
    // does not lower it.
    data->Nesting = std::max(data->Nesting, nesting);
}

}

// ---------------------------------------------------------------- storage

TVarArrayData::TVarArrayData(TVarType elementType, std::vector<TVarArrayBound> bounds, size_t count)
    : ElementType(elementType)
    , Bounds(std::move(bounds))
    , FCount(count)
    , FZero(elementType == varVariant ? TVariant() : VarAsType(TVariant(), elementType))
{
}

// Bounds and FCount read the size before FVariants takes the elements, because members are
// initialized in the order the class declares them. No elements give the bounds 0..-1. Nesting
// stays 1 here, so the caller has to set it when elements are arrays.
TVarArrayData::TVarArrayData(std::vector<TVariant> elements)
    : ElementType(varVariant)
    , Bounds { { 0, static_cast<int32_t>(elements.size()) - 1 } }
    , FCount(elements.size())
    , FStore(TStore::Variants)
    , FVariants(std::move(elements))
{
}

TVariant TVarArrayData::Get(size_t position) const
{
    switch (FStore) {
    case TStore::Zeros: return FZero;
    // A clear bit means the element was not written or was set back to Empty, and FZero stands for
    // both.
    case TStore::Integers: return HoldsInteger(position) ? TVariant(FIntegers[position]) : FZero;
    case TStore::Variants: break;
    }
    return FVariants[position];
}

void TVarArrayData::Put(size_t position, TVariant value)
{
    const TVarType type = value.GetVarType();
    // Empty can stay in a compact form only when FZero is Empty too, since a clear bit reads back
    // as FZero. Any other value, even a Double zero, moves the array to variants.
    if (FStore != TStore::Variants && (type == varInteger || (VarIsEmpty(value) && VarIsEmpty(FZero)))) {
        if (FStore == TStore::Zeros) {
            // Empty written over untouched elements changes nothing, so the number arrays are not
            // allocated for it.
            if (type != varInteger)
                return;
            FIntegers.assign(FCount, 0);
            // One bit for each element, rounded up to whole words: 65 elements take (65 + 63) / 64
            // = 2 words. Position 70 is bit 6 of word 1.
            FIsInteger.assign((FCount + 63) / 64, 0);
            // Set after both allocations, so that if one throws the array still reads as all
            // zeros.
            FStore = TStore::Integers;
        }
        const uint64_t bit = uint64_t { 1 } << (position % 64);
        if (type == varInteger) {
            FIntegers[position] = value.GetIntegerBits();
            FIsInteger[position / 64] |= bit;
        } else {
            FIsInteger[position / 64] &= ~bit;
        }
        return;
    }
    HoldVariants();
    FVariants[position] = std::move(value);
}

// The caller may put any kind of value through the reference, which the number form could not
// hold; even a caller that only reads turns the array into variants.
TVariant& TVarArrayData::At(size_t position)
{
    HoldVariants();
    return FVariants[position];
}

void TVarArrayData::HoldVariants()
{
    if (FStore == TStore::Variants)
        return;
    // Every element starts as FZero, then those with their bit set get their number. FStore
    // changes last, as HoldsInteger still needs the bits and a failed allocation must leave the
    // old form in use.
    FVariants.assign(FCount, FZero);
    if (FStore == TStore::Integers)
        for (size_t i = 0; i < FCount; ++i)
            if (HoldsInteger(i))
                FVariants[i] = TVariant(FIntegers[i]);
    FIntegers = {};
    FIsInteger = {};
    FStore = TStore::Variants;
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

    std::vector<TVarArrayBound> dimensions;
    int64_t count = 1;
    for (size_t i = 0; i < bounds.size(); i += 2) {
        TVarArrayBound bound { bounds[i], bounds[i + 1] };
        int64_t extent = int64_t { bound.High } - bound.Low + 1;
        // An extent of 0 is allowed: 1..0 gives 0 and makes an empty dimension, while 3..1 gives
        // -1 and is refused.
        if (extent < 0)
            throw EVariantBadIndexError("Variant array bounds " + BoundsText(bound) + " of dimension "
                + std::to_string(i / 2 + 1) + " are reversed");
        dimensions.push_back(bound);
        // count stays within MaxVarArrayElements before each step and an
        // extent within 2^32, so the product cannot overflow.
        count = extent == 0 || count == 0 ? 0 : count * extent;
        if (count > MaxVarArrayElements)
            throw EVariantBadIndexError("Variant array of more than " + std::to_string(MaxVarArrayElements)
                + " elements refused");
    }
    // Only the count is handed over; no element is allocated until the first write that needs it.
    return TVariant::FromArrayData(TVarArrayData(elementType, std::move(dimensions), static_cast<size_t>(count)));
}

TVariant VarArrayOf(const std::vector<TVariant>& values)
{
    // Tested before the values are copied; it also keeps the size within the int32_t of the high
    // bound.
    if (static_cast<int64_t>(values.size()) > MaxVarArrayElements)
        throw EVariantBadIndexError("Variant array of more than " + std::to_string(MaxVarArrayElements) + " elements refused");
    // Starts at 1, the depth of an empty list or of plain values; an element of nesting 2 raises
    // it to 3.
    int nesting = 1;
    for (const TVariant& value : values)
        nesting = std::max(nesting, NestingOf(value) + 1);
    if (nesting > MaxVarArrayNesting)
        throw EVariantBadIndexError("Variant arrays nested deeper than " + std::to_string(MaxVarArrayNesting) + " refused");
    TVarArrayData data(values);
    data.Nesting = nesting;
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
    return data.Get(ElementPosition(data, indices));
}

TVariant VarArrayGetAt(const TVariant& array, int32_t index)
{
    const TVarArrayData& data = DataOf(array);
    return data.Get(ElementPosition(data, index));
}

void VarArrayPut(TVariant& array, const TVariant& value, const std::vector<int32_t>& indices)
{
    PutAt(array, value, ElementPosition(DataOf(std::as_const(array)), indices));
}

void VarArrayPutAt(TVariant& array, const TVariant& value, int32_t index)
{
    PutAt(array, value, ElementPosition(DataOf(std::as_const(array)), index));
}

TVariant& VarArrayElement(TVariant& array, const std::vector<int32_t>& indices)
{
    // Found before the mutable GetArrayData is called, so a bad index raises without touching the
    // array's storage.
    size_t position = ElementPosition(DataOf(std::as_const(array)), indices);
    return array.GetArrayData()->At(position);
}
