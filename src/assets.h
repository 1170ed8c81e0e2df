// The page and the three fonts built into the program.
#pragma once

#include <string_view>

std::string_view pageHtml();
// The font named so, or an empty view when there is none by that name.
std::string_view font(std::string_view name);
