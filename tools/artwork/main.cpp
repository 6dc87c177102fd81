#include "artwork.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Draws the launcher's bitmaps and the Windows icon into <folder>/assets and <folder>/resources. The output depends
// on nothing but this code: run it again after changing the drawing and commit what it writes.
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
                             "Writes assets/*.png and resources/orvane-launcher.ico under <folder>.\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("assets")) || !root.mkpath(QStringLiteral("resources"))) {
        std::fprintf(stderr, "orvane-artwork: cannot create the output folders\n");
        return 1;
    }

    bool ok = writeFile(root.filePath(QStringLiteral("assets/orvane-era.png")), pngBytes(drawBackdrop()));
    ok = writeFile(root.filePath(QStringLiteral("assets/guardian-statue.png")), pngBytes(drawGuardianStatue())) && ok;
    ok = writeFile(root.filePath(QStringLiteral("assets/orvane-launcher-icon.png")),
                   pngBytes(drawLauncherIcon(iconSize))) &&
         ok;
    QList<QImage> icons;
    for (const int size : {256, 128, 64, 48, 32, 24, 16})
        icons.append(drawLauncherIcon(size));
    ok = writeFile(root.filePath(QStringLiteral("resources/orvane-launcher.ico")), icoFile(icons)) && ok;
    return ok ? 0 : 1;
}
