#include "artwork.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Draws the launcher's bitmaps, the Windows icon and installer pictures and the Linux desktop icons into
// <folder>/assets and <folder>/resources. The output depends on nothing but this code: run it again after changing the
// drawing and commit what it writes.
namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "orvane-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace orvane::artwork;
    // Painting on QImage and writing PNG need neither a display nor an application object.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-artwork <folder>\n"
                             "Writes assets/*.png, resources/orvane-launcher.ico, the installer's\n"
                             "resources/installer-*.bmp and\n"
                             "resources/hicolor/<size>x<size>/apps/org.orvane.launcher.png under <folder>.\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("assets")) || !root.mkpath(QStringLiteral("resources"))) {
        std::fprintf(stderr, "orvane-artwork: cannot create the output folders\n");
        return 1;
    }

    const QImage backdrop = drawBackdrop();
    bool ok = writeFile(root.filePath(QStringLiteral("assets/orvane-era.png")), pngBytes(backdrop));
    ok = writeFile(root.filePath(QStringLiteral("assets/guardian-statue.png")), pngBytes(drawGuardianStatue())) && ok;
    ok = writeFile(root.filePath(QStringLiteral("assets/orvane-launcher-icon.png")),
                   pngBytes(drawLauncherIcon(iconSize))) &&
         ok;
    // The desktop icons of the Linux install come in the sizes of the Windows icon group, named after the
    // application identifier, where freedesktop icon themes look for it.
    QList<QImage> icons;
    for (const int size : {256, 128, 64, 48, 32, 24, 16}) {
        icons.append(drawLauncherIcon(size));
        const QString folder = QStringLiteral("resources/hicolor/%1x%1/apps").arg(size);
        if (!root.mkpath(folder)) {
            std::fprintf(stderr, "orvane-artwork: cannot create %s\n", qPrintable(folder));
            return 1;
        }
        const QString file = root.filePath(folder + QStringLiteral("/org.orvane.launcher.png"));
        ok = writeFile(file, pngBytes(icons.last())) && ok;
    }
    ok = writeFile(root.filePath(QStringLiteral("resources/orvane-launcher.ico")), icoFile(icons)) && ok;
    ok = writeFile(root.filePath(QStringLiteral("resources/installer-welcome.bmp")),
                   bmpBytes(drawInstallerWelcome(backdrop))) &&
         ok;
    ok = writeFile(root.filePath(QStringLiteral("resources/installer-header.bmp")),
                   bmpBytes(drawInstallerHeader(backdrop))) &&
         ok;
    return ok ? 0 : 1;
}
