#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The launcher's bitmaps, drawn from code so that they can be remade exactly.
namespace orvane::artwork {

inline constexpr int backdropWidth = 1672;
inline constexpr int backdropHeight = 941;
inline constexpr int statueWidth = 748;
inline constexpr int statueHeight = 1490;
inline constexpr int iconSize = 1254;
// The sizes the Windows installer's pages show their pictures at.
inline constexpr int installerWelcomeWidth = 164;
inline constexpr int installerWelcomeHeight = 314;
inline constexpr int installerHeaderWidth = 150;
inline constexpr int installerHeaderHeight = 57;

// A mountain valley at dusk with a distant citadel; opaque RGB.
QImage drawBackdrop();

// A stone guardian with a sword on a plinth, on a transparent background, standing in the part of the canvas the
// window shows (the right of it, above the bottom 6 %).
QImage drawGuardianStatue();

// The launcher's emblem at any size; small sizes get heavier lines so that the shape still reads at 16 pixels.
QImage drawLauncherIcon(int size);

// The installer's pictures, from the backdrop and the emblem: the tall one beside its welcome and finish pages and
// the one at the right of every other page's header. Opaque.
QImage drawInstallerWelcome(const QImage& backdrop);
QImage drawInstallerHeader(const QImage& backdrop);

// A Windows .ico file: the images in order, a 256 pixel one stored as PNG, the others as 32-bit bitmaps with alpha.
QByteArray icoFile(const QList<QImage>& images);

// PNG bytes of an image; RGB32 images are written without alpha, ARGB32 with it.
QByteArray pngBytes(const QImage& image);

// A 24-bit Windows bitmap of an opaque image, the kind the installer's pages load.
QByteArray bmpBytes(const QImage& image);

} // namespace orvane::artwork
