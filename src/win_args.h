// A Windows command line from a program and its arguments, quoted so that
// the C runtime's parser gives the arguments back unchanged. Plain text, so
// that it is tested on every system.
#pragma once

#include <string>
#include <vector>

namespace winargs {

std::string quote(const std::string& arg);
// The program name is read without backslash escapes and can't hold quotes,
// so it is only put in quotes.
std::string commandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace winargs
