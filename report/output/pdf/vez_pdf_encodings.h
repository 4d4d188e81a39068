#pragma once

// The pieces of the Differences array a simple font of a single-byte
// Windows character set (161, 162, 163, 177, 178, 186, 204, 238) gives its
// encoding over WinAnsi, to be written one after another; null-terminated.
// Null for a character set without one.
const char* const* vezPDFDifferences(int charset);
