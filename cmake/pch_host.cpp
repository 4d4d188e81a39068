// Compiled only to make the precompiled headers its target lists.
