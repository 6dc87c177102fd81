// The Installed view of the Addons tab over a client with thousands of addon folders: the real panel in a window
// offscreen reads the folder through its own runner, then a row is selected and the table scrolled to its end. A
// heartbeat timer on the UI thread records the longest gap between its ticks. Goal: no gap over 50 ms.

#include "launcher/tabs/installed_addons_panel.h"
#include "launcher/tasks/background_task.h"
#include "launcher/theme/application_theme.h"
#include "launcher/widgets/elided_label.h"

#include "ui_heartbeat.h"

#include "base/paths.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using namespace orvane;
using namespace orvane::ui;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

long long milliseconds(Clock::duration d)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

int run(int argc, char** argv, int folders)
{
    QApplication app(argc, argv);
    applyOrvaneTheme(app);
    const fs::path client = fs::temp_directory_path() / ("orvane-installed-bench-" + std::to_string(::getpid()));
    const fs::path addons = client / "Interface" / "AddOns";
    for (int i = 0; i < folders; ++i) {
        const std::string name = "Addon" + std::to_string(i);
        fs::create_directories(addons / name);
        std::ofstream(addons / name / (name + ".toc"))
            << "## Interface: " << (i % 7 == 0 ? "90200" : "30300") << "\n## Title: |cff00ff00Addon|r " << i
            << "\n## Version: 1." << i << "\n";
    }

    QWidget window;
    window.resize(780, 600);
    BackgroundFlowRunner runner(&window);
    AddonShell shell{[] { return false; }, [](LauncherTask, const std::string&) { return TaskToken(); },
                     [](const TaskToken&, const std::string&) {}, [&client] { return pathToUtf8(client); }};
    auto* panel = new InstalledAddonsPanel(shell, runner, defaultInstalledAddonServices({}), window, &window);
    (new QVBoxLayout(&window))->addWidget(panel);
    window.show();
    bench::runUntil(std::chrono::milliseconds(300), [] { return false; });

    bench::UiHeartbeat heartbeat;
    heartbeat.start();
    const Clock::time_point started = Clock::now();
    panel->flow().refresh();
    const bool listed = bench::runUntil(std::chrono::minutes(2), [&] { return !panel->flow().busy(); });
    const Clock::duration listTime = Clock::now() - started;
    bench::runUntil(std::chrono::milliseconds(200), [] { return false; });
    const Clock::duration whileListing = heartbeat.longest();
    panel->table()->selectRow(folders / 2);
    bench::runUntil(std::chrono::milliseconds(200), [] { return false; });
    panel->table()->scrollToBottom();
    bench::runUntil(std::chrono::milliseconds(200), [] { return false; });
    heartbeat.stop();
    std::printf("installed view, %d addon folders: %s in %lld ms, longest UI stall %lld ms (%lld ms while listing) "
                "(%s)\n",
                folders, listed ? "listed" : "NOT LISTED", milliseconds(listTime), milliseconds(heartbeat.longest()),
                milliseconds(whileListing), panel->statusLabel()->fullText().toStdString().c_str());
    std::error_code ec;
    fs::remove_all(client, ec);
    return listed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return run(argc, argv, std::atoi(argv[1]));
    // One process per folder count, so that each starts from the same state.
    int status = 0;
    for (const char* folders : {"1000", "5000", "20000"}) {
        const std::string command = "\"" + std::string(argv[0]) + "\" " + folders + " -platform offscreen";
        status |= std::system(command.c_str());
    }
    return status == 0 ? 0 : 1;
}
