/*
 * Checks how arguments are quoted for a Windows command line, one at a time and joined behind a
 * program path.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt)
{
    // Backslashes are doubled only in front of a quote. A trailing one in a quoted folder is
    // doubled too, or it would escape the closing quote; without spaces the folder needs no quotes
    // and stays as it is. An empty argument needs quotes to exist at all.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"C:\\Program Files\\Orvane\\launcher.exe", "\"C:\\Program Files\\Orvane\\launcher.exe\""},
        {"C:\\Games\\", "C:\\Games\\"},
        {"C:\\My Games\\", "\"C:\\My Games\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
        {"--orvane-apply-update", "--orvane-apply-update"},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(quoteWindowsArgument(argument), quoted) << argument;
    EXPECT_EQ(windowsCommandLine("C:\\Orvane Launcher\\new.exe", {"--orvane-apply-update", "42", "C:\\a b\\x.exe"}),
              "\"C:\\Orvane Launcher\\new.exe\" --orvane-apply-update 42 \"C:\\a b\\x.exe\"");
}

} // namespace
} // namespace orvane
