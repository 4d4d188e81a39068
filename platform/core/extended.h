#pragma once

// The widest floating type, 80 bits here, in which report positions and the
// kit's limits are kept: 15-digit float texts and the 0.0001 comparisons of
// stored files come out as they were written.
using Extended = long double;
