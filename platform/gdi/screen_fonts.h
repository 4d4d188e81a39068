#pragma once

#include <string>
#include <vector>

// The names of the font families installed for the screen, in the font
// database's order.
std::vector<std::string> ScreenFontNames();
