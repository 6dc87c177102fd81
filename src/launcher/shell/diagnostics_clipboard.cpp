/*
 * Collects the diagnostics in two stages: the system description and the log's tail are fetched
 * together on a worker, then merged on the UI thread into the facts the caller passed in, rendered
 * as text and copied.
 */
#include "launcher/shell/diagnostics_clipboard.h"

#include "core/log/log.h"
#include "launcher/tasks/background_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSysInfo>

#include <utility>

namespace orvane::ui {

std::string systemDescription()
{
    const QString text = QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType() +
                         QLatin1Char(' ') + QSysInfo::kernelVersion() + QStringLiteral(", ") +
                         QSysInfo::currentCpuArchitecture();
    return text.toStdString();
}

void copyDiagnostics(Diagnostics facts, std::function<std::string()> describeSystem, std::string logFolder,
                     QObject* context, std::function<void()> copied)
{
    struct Found {
        std::string system;
        Result<std::vector<std::string>> lines;
    };
    runThenCallback(
        [describe = std::move(describeSystem), folder = std::move(logFolder)] {
            // Without `describeSystem` the system stays empty, and a failed log read travels
            // inside the Result, so neither stops the copy.
            return Found{describe ? describe() : std::string(), readLogTail(folder, diagnosticsLogLines)};
        },
        context,
        [facts = std::move(facts), copied = std::move(copied)](Found found) mutable {
            // `facts` is the lambda's own object, and `mutable` is what lets it be filled in here.
            facts.System = std::move(found.system);
            facts.LogLines = std::move(found.lines);
            // Plain text only: the diagnostics are for pasting into a message.
            QGuiApplication::clipboard()->setText(QString::fromStdString(diagnosticsText(facts)));
            if (copied)
                copied();
        });
}

} // namespace orvane::ui
