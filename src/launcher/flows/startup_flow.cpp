#include "launcher/flows/startup_flow.h"

#include <utility>

namespace orvane::ui {

startupFlow::startupFlow(settings& record, shellControls& shell, flowRunner& runner, startupServices services,
                         serverEnvironments& environments, launcherUpdateCheck& launcherUpdate,
                         clientPipeline& pipeline)
    : m_settings(record), m_shell(shell), m_runner(runner), m_services(std::move(services)),
      m_environments(environments), m_launcherUpdate(launcherUpdate), m_pipeline(pipeline)
{
}

void startupFlow::start()
{
    const taskToken token = m_shell.begin(launcherTask::startup, {});
    if (!token)
        return;
    runThen<Result<Manifest>>(
        m_runner,
        [cleanup = m_services.CleanupObsoleteVersions, fetch = m_services.FetchManifest,
         clientPath = m_settings.ClientPath](const flowRunner::poster&) {
            if (cleanup)
                cleanup(clientPath);
            return fetch ? fetch() : Result<Manifest>::failure(Error("no manifest service"));
        },
        [this, token](Result<Manifest> fetched) { manifestFetched(token, fetched); });
}

void startupFlow::manifestFetched(const taskToken& token, const Result<Manifest>& fetched)
{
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
