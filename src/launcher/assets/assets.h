#pragma once

#include <QByteArray>
#include <QString>

// The launcher's images, compiled into the executable. Every function returns the same read-only bytes for the
// life of the process.
namespace orvane::ui::assets {

QByteArray launcherIconPng();   // 1254 x 1254 RGBA, registered as "orvane-launcher-icon.png"
QByteArray eraBackdropPng();    // 1672 x 941 RGB, registered as "orvane-era.png"
QByteArray guardianStatuePng(); // 748 x 1490 RGBA

// Tintable icon sources: shapes filled with "currentColor".
QByteArray rotateIconSvg();
QByteArray newsIconSvg();
QByteArray accountsIconSvg();
QByteArray clientIconSvg();
QByteArray addonsIconSvg();
QByteArray configurationIconSvg();

// A ready-made resource by its registered name ("star-outline.svg", "star-filled.svg", "status-pending.svg",
// "status-working.svg", "status-success.svg", "status-failed.svg", "orvane-launcher-icon.png", "orvane-era.png");
// empty for an unknown name.
QByteArray namedResource(const QString& name);

} // namespace orvane::ui::assets
