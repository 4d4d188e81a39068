#pragma once

#include <cstdint>

// Changes with every PublishProperty and UnpublishProperty: what a caller
// worked out from the published entries (which property a name finds, its
// accessors) holds while this stays the same. Kept apart from published.h,
// which nearly every file includes.
uint64_t PublishedGeneration();
