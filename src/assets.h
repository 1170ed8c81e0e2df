// The page and the slices of its three fonts built into the program.
#pragma once

#include <string_view>

std::string_view pageHtml();
// The font slice named so (lace-0.ttf), or an empty view when there is none by that name.
std::string_view font(std::string_view name);
