#pragma once

#include "platform/variant/variant.h"

#include <cstdint>
#include <vector>

// Variant arrays: any number of dimensions, each with its own low and high
// bound; the elements are variants of the array's element type (a scalar
// type, or Variant for elements of any type, arrays included).

// Bounds come from scripts and report templates, so they are limited before
// anything is allocated. 4 M elements (about 200 MB) hold a sheet of 65,536
// rows by 64 columns, beyond the largest grid the exports build.
constexpr int64_t MaxVarArrayElements = int64_t { 1 } << 22;
// As many dimensions as the classic arrays allow.
constexpr int MaxVarArrayDims = 64;
// Arrays held as elements of arrays: copying and freeing them recurses, so
// the nesting is bounded well below what the stack bears.
constexpr int MaxVarArrayNesting = 64;

struct TVarArrayBound {
    int32_t Low { 0 };
    int32_t High { -1 };
};

// An array's storage. Elements are laid out with the first index varying
// fastest, and kept as compactly as what they hold allows: nothing at all
// while every element is still the element type's zero (an array declared
// in a script costs nothing until it is written), 32-bit numbers while
// every element written is an Integer (a million of them take 4 MB, not
// the 48 MB of as many variants), variants from the first element that is
// anything else. Which of the three is in use shows nowhere but in memory.
class TVarArrayData final {
public:
    TVarArrayData() = default;
    // count elements, each the element type's zero (Empty for Variant).
    TVarArrayData(TVarType elementType, std::vector<TVarArrayBound> bounds, size_t count);
    // The elements given, of Variant type, in one dimension.
    explicit TVarArrayData(std::vector<TVariant> elements);

    size_t Count() const { return FCount; }
    TVariant Get(size_t position) const;
    // Stores value, already of the element type.
    void Put(size_t position, TVariant value);
    // The element at position where it is kept, as a variant: the elements
    // are held as variants from then on.
    TVariant& At(size_t position);

    TVarType ElementType { varVariant };
    std::vector<TVarArrayBound> Bounds;
    // 1 for an array without arrays among its elements, else one more than
    // the deepest of them.
    int Nesting { 1 };

private:
    enum class TStore : uint8_t { Zeros, Integers, Variants };

    void HoldVariants();
    bool HoldsInteger(size_t position) const { return (FIsInteger[position / 64] >> (position % 64)) & 1; }

    size_t FCount { 0 };
    TStore FStore { TStore::Zeros };
    TVariant FZero;
    // TStore::Integers: an element is FIntegers[i] when its bit is set in
    // FIsInteger, else FZero.
    std::vector<int32_t> FIntegers;
    std::vector<uint64_t> FIsInteger;
    std::vector<TVariant> FVariants;
};

// bounds holds a low and a high bound for each dimension; a dimension may be
// empty (high = low - 1). Elements start as the element type's zero (Empty
// for Variant). Raises EVariantBadIndexError for an odd or empty list, more
// than MaxVarArrayDims dimensions, a high bound below low - 1 or more than
// MaxVarArrayElements elements, and EVariantBadVarTypeError for an element
// type that is neither a scalar type nor Variant.
TVariant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType);
// One dimension 0..n-1 of Variant elements holding copies of values.
TVariant VarArrayOf(const std::vector<TVariant>& values);

// 0 for a value that is not an array.
int VarArrayDimCount(const TVariant& array);
// Bounds of dimension dim, counted from 1. Raise EVariantInvalidOpError for
// a value that is not an array, EVariantBadIndexError for a dimension it
// does not have.
int32_t VarArrayLowBound(const TVariant& array, int dim);
int32_t VarArrayHighBound(const TVariant& array, int dim);

// One index per dimension, each within its bounds, else
// EVariantBadIndexError saying which; EVariantInvalidOpError for a value
// that is not an array.
TVariant VarArrayGet(const TVariant& array, const std::vector<int32_t>& indices);
// Stores value converted to the element type (VarAsType). An array stored
// into a Variant element is copied, and refused (EVariantBadIndexError)
// when that would nest arrays deeper than MaxVarArrayNesting.
void VarArrayPut(TVariant& array, const TVariant& value, const std::vector<int32_t>& indices);
// VarArrayGet and VarArrayPut of one index, without a list of them.
TVariant VarArrayGetAt(const TVariant& array, int32_t index);
void VarArrayPutAt(TVariant& array, const TVariant& value, int32_t index);
// The element at indices where the array keeps it, as a variant, for a
// change in place (the array's storage made its own first); the checks and
// errors of VarArrayGet.
TVariant& VarArrayElement(TVariant& array, const std::vector<int32_t>& indices);
