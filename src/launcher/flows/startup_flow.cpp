/*
 * Runs start-up under one task token: the slow first step goes through the runner and comes back
 * as a single FirstStep, which firstStepDone applies before the automatic update and the
 * pipeline's finishStartup. The token is passed along to the end, so the gate stays held between
 * the steps.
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
    // The services and the folder are copied into the work, so it reads neither the members nor
    // the settings record while the UI thread may change them.
    runThen<FirstStep>(
        m_runner,
        [check = m_services.CheckReleaseReturn, cleanup = m_services.CleanupObsoleteVersions,
         fetch = m_services.FetchManifest, clientPath = m_settings.ClientPath](const FlowRunner::Poster&) {
            FirstStep found;
            // Before the automatic update looks at the manifest's release: one that came back as another program
            // is held back from this start on.
            if (check)
                found.Returned = check();
            if (cleanup)
                cleanup(clientPath);
            // A missing service becomes an ordinary failed fetch, so start-up still goes on to its
            // later steps.
            found.Fetched = fetch ? fetch() : Result<Manifest>::failure(Error("no manifest service"));
            return found;
        },
        [this, token](FirstStep found) { firstStepDone(token, found); });
}

void StartupFlow::firstStepDone(const TaskToken& token, const FirstStep& found)
{
    if (const std::string notice = releaseReturnText(found.Returned); !notice.empty())
        m_pipeline.addStartupNotice(notice);
    const Result<Manifest>& fetched = found.Fetched;
    // After a failed fetch the environments stay as they were.
    if (fetched.ok())
        m_environments.applyManifestEnvironments(fetched.value.Realms, fetched.value.DefaultEnvironment);
    const auto goOn = [this, token] { m_pipeline.finishStartup(token); };
    // When PLAY was pressed during start-up, the automatic update is skipped and start-up finishes
    // directly, so the waiting launch is not held up by it.
    if (m_shell.launchWaiting()) {
        goOn();
        return;
    }
    m_launcherUpdate.runAutomaticUpdate(m_settings.AutoUpdate, fetched, token, goOn);
}

} // namespace orvane::ui
