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
// fastest.
struct TVarArrayData {
    TVarType ElementType { varVariant };
    std::vector<TVarArrayBound> Bounds;
    std::vector<TVariant> Elements;
    // 1 for an array without arrays among its elements, else one more than
    // the deepest of them.
    int Nesting { 1 };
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
