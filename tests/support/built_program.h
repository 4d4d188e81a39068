#pragma once

// A program the build makes beside the tests, found from the running test
// binary's own folder. The layout of the build folder is fixed but not its
// place, so the compile command carries only the relative path: an absolute
// one made every unit of a fresh clone or worktree miss the compiler cache.

#include <filesystem>
#include <string>

// relative: the program's path from the folder of the running binary.
inline std::string BuiltProgramPath(const char* relative)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / relative).lexically_normal().string();
}

#ifdef VESKSIM_RELATIVE
// The built controller simulator.
inline std::string VesksimPath()
{
    return BuiltProgramPath(VESKSIM_RELATIVE);
}
#endif
