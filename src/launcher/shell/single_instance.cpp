#include "launcher/shell/single_instance.h"

#include "core/crypto/sha256.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace orvane::ui {

namespace {

QString instanceName(const std::string& settingsFolder)
{
    return QStringLiteral("orvane-launcher-") + QString::fromStdString(sha256Hex(settingsFolder).substr(0, 24));
}

} // namespace

SingleInstance::SingleInstance(const std::string& settingsFolder, QObject* parent)
    : QObject(parent), m_name(instanceName(settingsFolder)),
      m_lockPath(QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock"))), m_lock(m_lockPath)
{
    // A lock left by a launcher that died is taken over (QLockFile checks whether its owner still runs); a live
    // launcher never holds it for long without renewing it, so no age makes it stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::claim(std::function<void()> show)
{
    if (!m_lock.tryLock(0))
        return m_lock.error() != QLockFile::LockFailedError;
    m_show = std::move(show);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file that a launcher which died left behind: the lock says no launcher uses it.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        return true;
    // A connection is the request: another launcher asks to be shown, and nothing a peer sends is read.
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        bool asked = false;
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            asked = true;
            peer->abort();
            peer->deleteLater();
        }
        if (asked && m_show)
            m_show();
    });
    return true;
}

bool SingleInstance::takeOver(std::function<void()> show)
{
    m_lock.removeStaleLockFile();
    return claim(std::move(show));
}

bool SingleInstance::askToShow(int limitMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(limitMs))
        return false;
    socket.abort();
    return true;
}

} // namespace orvane::ui
