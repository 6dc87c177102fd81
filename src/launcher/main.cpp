#include "launcher/shell/application.h"

#include "platform/process.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = orvane::platform::commandLineArguments(argc, argv);
    return orvane::ui::runLauncher(argc, argv, arguments);
}
