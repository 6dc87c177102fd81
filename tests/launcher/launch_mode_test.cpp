/*
 * Checks which command lines start the updater instead of the launcher: those with the exact
 * option directly after the program name. One test body runs for every ModeCase and compares both
 * the chosen mode and the arguments passed on.
 */
#include "launcher/shell/launch_mode.h"

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

using Args = std::vector<std::string>;

struct ModeCase {
    // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
    // digits or underscores.
    const char* name;
    Args arguments;
    bool updater;
    // Everything after the program name, the option included; empty when the launcher itself
    // starts.
    Args updaterArguments;
};

// GoogleTest finds this by the argument's type and prints the name in failures instead of the raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(LaunchModeTest, SelectsTheMode)
{
    const LaunchMode mode = selectLaunchMode(GetParam().arguments);
    EXPECT_EQ(mode.Updater, GetParam().updater);
    EXPECT_EQ(mode.UpdaterArguments, GetParam().updaterArguments);
}

// Most rows are near misses: other capitals, a blank on either side, an attached value, a later
// place, or the option as program name. EmptyList covers a command line without even a program
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchModeTest,
    ::testing::Values(ModeCase{"NoArguments", {"launcher"}, false, {}}, ModeCase{"EmptyList", {}, false, {}},
                      ModeCase{"OptionAlone", {"launcher", "--orvane-apply-update"}, true, {"--orvane-apply-update"}},
                      ModeCase{"OptionWithProcessAndPath",
                               {"launcher", "--orvane-apply-update", "4242", "C:\\Games\\Orvane Launcher.exe"},
                               true,
                               {"--orvane-apply-update", "4242", "C:\\Games\\Orvane Launcher.exe"}},
                      ModeCase{"OptionSecond", {"launcher", "--verbose", "--orvane-apply-update"}, false, {}},
                      ModeCase{"OptionCapitalised", {"launcher", "--Orvane-Apply-Update"}, false, {}},
                      ModeCase{"OptionUpperCase", {"launcher", "--ORVANE-APPLY-UPDATE"}, false, {}},
                      ModeCase{"OptionWithBlank", {"launcher", " --orvane-apply-update"}, false, {}},
                      ModeCase{"OptionWithTrailingBlank", {"launcher", "--orvane-apply-update "}, false, {}},
                      ModeCase{"OptionWithValue", {"launcher", "--orvane-apply-update=1"}, false, {}},
                      ModeCase{"OptionAsProgram", {"--orvane-apply-update"}, false, {}},
                      ModeCase{"UnknownArguments", {"launcher", "-x", "whatever"}, false, {}}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace orvane::ui
