#include "launcher/assets/assets.h"

// Stand-in sources until the artwork lands.
namespace orvane::ui::assets {

namespace {

QByteArray circleIcon(int box)
{
    const QByteArray size = QByteArray::number(box);
    const QByteArray half = QByteArray::number(box / 2);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + size + " " + size + "\"><circle cx=\"" + half +
           "\" cy=\"" + half + "\" r=\"" + half + "\" fill=\"currentColor\"/></svg>";
}

} // namespace

QByteArray launcherIconPng()
{
    return {};
}
QByteArray eraBackdropPng()
{
    return {};
}
QByteArray guardianStatuePng()
{
    return {};
}
QByteArray rotateIconSvg()
{
    return circleIcon(512);
}
QByteArray newsIconSvg()
{
    return circleIcon(64);
}
QByteArray accountsIconSvg()
{
    return circleIcon(64);
}
QByteArray clientIconSvg()
{
    return circleIcon(64);
}
QByteArray addonsIconSvg()
{
    return circleIcon(64);
}
QByteArray configurationIconSvg()
{
    return circleIcon(64);
}

QByteArray namedResource(const QString& name)
{
    if (name == QStringLiteral("star-outline.svg") || name == QStringLiteral("star-filled.svg"))
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"9\" "
               "fill=\"#e4b148\"/></svg>";
    return {};
}

} // namespace orvane::ui::assets
