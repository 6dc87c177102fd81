#pragma once

#include "launcher/flows/client_pipeline.h"
#include "launcher/flows/environments.h"
#include "launcher/flows/shell_controls.h"
#include "launcher/flows/update_check.h"
#include "launcher/tasks/flow_runner.h"

#include "core/manifest/manifest.h"
#include "core/settings/settings.h"

#include <functional>
#include <string>

namespace orvane::ui {

// The services of start-up's first step, both on a worker.
struct StartupServices {
    // The clean-up of what earlier runs left; its outcome is ignored.
    std::function<void(const std::string& clientPath)> CleanupObsoleteVersions;
    std::function<Result<Manifest>()> FetchManifest;
};

// Start-up, one launcher task from the window's first frame: the clean-up and the manifest fetch, the environments
// the manifest names, the automatic launcher update, "Ready", and the validation chain of the configured folder,
// which takes over its token. A launch asked for meanwhile waits for all of it, and the automatic update gives way
// to it (the release is installed at a later start, or by the update check). UI thread only.
class StartupFlow {
public:
    StartupFlow(Settings& record, ShellControls& shell, FlowRunner& runner, StartupServices services,
                ServerEnvironments& environments, LauncherUpdateCheck& launcherUpdate, ClientPipeline& pipeline);

    // Takes the gate (free when the window starts) and starts the first step; returns at once.
    void start();

private:
    void manifestFetched(const TaskToken& token, const Result<Manifest>& fetched);

    Settings& m_settings;
    ShellControls& m_shell;
    FlowRunner& m_runner;
    StartupServices m_services;
    ServerEnvironments& m_environments;
    LauncherUpdateCheck& m_launcherUpdate;
    ClientPipeline& m_pipeline;
};

} // namespace orvane::ui
