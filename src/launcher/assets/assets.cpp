#include "launcher/assets/assets.h"

#include <QResource>

#include <array>

// Q_INIT_RESOURCE declares a function and so has to be used outside any namespace.
static void registerEmbeddedAssets()
{
    Q_INIT_RESOURCE(orvane_assets);
}

namespace orvane::ui::assets {

namespace {

// The registered names; the resource file holds exactly these under the named prefix.
constexpr std::array registeredNames{
    "orvane-launcher-icon.png", "orvane-era.png",     "star-outline.svg",   "star-filled.svg",
    "status-pending.svg",       "status-working.svg", "status-success.svg", "status-failed.svg",
};

QByteArray resourceBytes(const QString& path)
{
    static const bool registered = (registerEmbeddedAssets(), true);
    Q_UNUSED(registered);
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    // The resources are stored uncompressed: the bytes are the executable's own read-only data, never copied.
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return resource.uncompressedData();
}

QByteArray raw(const char* name)
{
    return resourceBytes(QStringLiteral(":/orvane/raw/") + QLatin1String(name));
}

} // namespace

QByteArray launcherIconPng()
{
    return namedResource(QStringLiteral("orvane-launcher-icon.png"));
}

QByteArray eraBackdropPng()
{
    return namedResource(QStringLiteral("orvane-era.png"));
}

QByteArray guardianStatuePng()
{
    return raw("guardian-statue.png");
}

QByteArray rotateIconSvg()
{
    return raw("rotate.svg");
}

QByteArray newsIconSvg()
{
    return raw("news.svg");
}

QByteArray accountsIconSvg()
{
    return raw("accounts.svg");
}

QByteArray clientIconSvg()
{
    return raw("client.svg");
}

QByteArray addonsIconSvg()
{
    return raw("addons.svg");
}

QByteArray configurationIconSvg()
{
    return raw("configuration.svg");
}

QByteArray namedResource(const QString& name)
{
    // Only an exact registered name: a path such as "../raw/x" would otherwise reach the unnamed sources.
    for (const char* registered : registeredNames) {
        if (name == QLatin1String(registered))
            return resourceBytes(QStringLiteral(":/orvane/named/") + name);
    }
    return {};
}

} // namespace orvane::ui::assets
