#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace orvane::ui {

// One launcher per settings folder: two launchers would download the same files at once and overwrite each other's
// settings. The first takes a lock file and listens on a local socket named after the folder; a second finds the
// lock taken, connects to the socket (a connection asks the first to bring its window forward), and ends.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // Lock and socket names come from the settings folder; they live in the system's temporary folder, so that
    // nothing is written to the settings folder at start.
    explicit SingleInstance(const std::string& settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the one launcher for the folder (also when the lock cannot be made at all: a launcher that
    // cannot tell still runs). Then `show` runs, on this object's thread, each time another launcher asks.
    bool claim(std::function<void()> show);
    // Asks the launcher holding the lock to bring its window forward; false when it could not be reached within
    // the limit.
    bool askToShow(int limitMs = 2000) const;
    // Claims a lock whose owner could not be reached: a launcher that died, whose process number another program
    // now has (Wine hands its small numbers out again soon), looks alive to the lock.
    bool takeOver(std::function<void()> show);

    QString serverName() const { return m_name; }
    QString lockPath() const { return m_lockPath; }

private:
    QString m_name;
    QString m_lockPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_show;
};

} // namespace orvane::ui
