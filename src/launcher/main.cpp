#include "launcher/shell/application.h"

#include "platform/process.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = orvane::platform::commandLineArguments(argc, argv);
    static char fallbackName[] = "orvane-launcher";
    return orvane::ui::runLauncher(argc > 0 && argv[0] ? argv[0] : fallbackName, arguments);
}
