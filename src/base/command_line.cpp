/*
 * Joins the program and its arguments with single spaces, quoting each where needed. Backslashes
 * are held back as a count until the next character shows whether they must be doubled.
 */
#include "base/command_line.h"

namespace orvane {

std::string quoteWindowsArgument(std::string_view argument)
{
    // An empty argument goes on to be quoted, as it would otherwise vanish from the line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Two backslashes before a quote become five: four for the pair, one to escape the
            // quote.
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = quoteWindowsArgument(program);
    for (const std::string& a : arguments)
        line += " " + quoteWindowsArgument(a);
    return line;
}

} // namespace orvane
