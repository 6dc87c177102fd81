#pragma once

#include "launcher/flows/client_pipeline.h"
#include "launcher/flows/environments.h"
#include "launcher/flows/shell_controls.h"
#include "launcher/flows/update_check.h"
#include "launcher/tasks/flow_runner.h"

#include "core/manifest/manifest.h"
#include "core/selfupdate/release_return.h"
#include "core/settings/settings.h"

#include <functional>
#include <string>

namespace orvane::ui {

// The services of start-up's first step, all on a worker.
struct StartupServices {
    // The clean-up of what earlier runs left; its outcome is ignored.
    std::function<void(const std::string& clientPath)> CleanupObsoleteVersions;
    std::function<Result<Manifest>()> FetchManifest;
    // Whether this launcher is the release its last updater was to install. None: nothing is expected.
    std::function<ReleaseReturn()> CheckReleaseReturn;
};

// Start-up, one launcher task from the window's first frame: the look at the release the last updater was to
// install, the clean-up and the manifest fetch, the environments the manifest names, the automatic launcher update
// (which passes over a release that did not come back as itself), "Ready" (or what the look found, in its place),
// and the validation chain of the configured folder, which takes over its token. A launch asked for meanwhile waits
// for all of it, and the automatic update gives way to it (the release is installed at a later start, or by the
// update check). UI thread only.
class StartupFlow {
public:
    StartupFlow(Settings& record, ShellControls& shell, FlowRunner& runner, StartupServices services,
                ServerEnvironments& environments, LauncherUpdateCheck& launcherUpdate, ClientPipeline& pipeline);

    // Takes the gate (free when the window starts) and starts the first step; returns at once.
    void start();

private:
    struct FirstStep {
        ReleaseReturn Returned;
        Result<Manifest> Fetched;
    };

    void firstStepDone(const TaskToken& token, const FirstStep& found);

    Settings& m_settings;
    ShellControls& m_shell;
    FlowRunner& m_runner;
    StartupServices m_services;
    ServerEnvironments& m_environments;
    LauncherUpdateCheck& m_launcherUpdate;
    ClientPipeline& m_pipeline;
};

} // namespace orvane::ui
