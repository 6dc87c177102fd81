#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One argument quoted so that the Microsoft C runtime's parser (CommandLineToArgvW) reads it back unchanged:
// quotes only when needed, backslashes doubled before a quote and at the end of a quoted argument.
std::string quoteWindowsArgument(std::string_view argument);

// The program and its arguments as one Windows command line.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);

} // namespace orvane
