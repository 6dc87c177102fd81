/*
 * Runs the launcher's start-up as a chain of steps that share one gate token. The worker step
 * cleans up and fetches the manifest, and manifestFetched then picks the way on: straight to the
 * pipeline, or through the automatic update first. Both ways lead to finishStartup unless the
 * updater starts.
 */
#include "launcher/flows/startup_flow.h"

#include <utility>

namespace orvane::ui {

StartupFlow::StartupFlow(Settings& record, ShellControls& shell, FlowRunner& runner, StartupServices services,
                         ServerEnvironments& environments, LauncherUpdateCheck& launcherUpdate,
                         ClientPipeline& pipeline)
    : m_settings(record), m_shell(shell), m_runner(runner), m_services(std::move(services)),
      m_environments(environments), m_launcherUpdate(launcherUpdate), m_pipeline(pipeline)
{
}

void StartupFlow::start()
{
    const TaskToken token = m_shell.begin(LauncherTask::startup, {});
    if (!token)
        return;
    // The worker gets copies of the two services and the folder path, so it does not read the
    // settings record while the UI thread may change it.
    runThen<Result<Manifest>>(
        m_runner,
        [cleanup = m_services.CleanupObsoleteVersions, fetch = m_services.FetchManifest,
         clientPath = m_settings.ClientPath](const FlowRunner::Poster&) {
            if (cleanup)
                cleanup(clientPath);
            return fetch ? fetch() : Result<Manifest>::failure(Error("no manifest service"));
        },
        [this, token](Result<Manifest> fetched) { manifestFetched(token, fetched); });
}

void StartupFlow::manifestFetched(const TaskToken& token, const Result<Manifest>& fetched)
{
    // A failed fetch only skips the environments; start-up still goes on to the pipeline.
    if (fetched.ok())
        m_environments.applyManifestEnvironments(fetched.value.Realms, fetched.value.DefaultEnvironment);
    const auto goOn = [this, token] { m_pipeline.finishStartup(token); };
    if (m_shell.launchWaiting()) {
        goOn();
        return;
    }
    m_launcherUpdate.runAutomaticUpdate(m_settings.AutoUpdate, fetched, token, goOn);
}

} // namespace orvane::ui
