#include "artwork.h"

#include <QBuffer>
#include <QPainter>

namespace orvane::artwork {

namespace {

// Where the citadel stands in the backdrop: the pictures are framed around it.
constexpr double citadelX = 1100;

// The part of the backdrop given by its width and top and bottom rows, around the citadel, scaled to the size.
QImage backdropPart(const QImage& backdrop, double width, double top, double bottom, int outWidth, int outHeight)
{
    QImage image(outWidth, outHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, outWidth, outHeight), backdrop,
                      QRectF(citadelX - width / 2, top, width, bottom - top));
    return image;
}

void drawEmblem(QImage& image, int size, int x, int y)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn large and scaled down, so that its edges are as smooth as the bigger icons'.
    painter.drawImage(QRectF(x, y, size, size),
                      drawLauncherIcon(size * 4).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

QImage drawInstallerWelcome(const QImage& backdrop)
{
    // The whole height of the backdrop, from the stars to the forest; the emblem in the sky above the citadel.
    const double width = backdrop.height() * static_cast<double>(installerWelcomeWidth) / installerWelcomeHeight;
    QImage image = backdropPart(backdrop, width, 0, backdrop.height(), installerWelcomeWidth, installerWelcomeHeight);
    constexpr int emblem = 84;
    drawEmblem(image, emblem, (installerWelcomeWidth - emblem) / 2, 34);
    return image;
}

QImage drawInstallerHeader(const QImage& backdrop)
{
    // The glowing ridge with the citadel, the emblem on the sky to its left.
    constexpr double top = 360;
    constexpr double bottom = 700;
    const double width = (bottom - top) * installerHeaderWidth / installerHeaderHeight;
    QImage image = backdropPart(backdrop, width, top, bottom, installerHeaderWidth, installerHeaderHeight);
    constexpr int emblem = 45;
    drawEmblem(image, emblem, 8, (installerHeaderHeight - emblem) / 2);
    return image;
}

QByteArray bmpBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

} // namespace orvane::artwork
