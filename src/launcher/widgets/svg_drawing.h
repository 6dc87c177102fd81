#pragma once

// The SVG renderer behind the canvas's images: Qt Svg where the build has it, else the launcher's own renderer of
// its icon sources. The build chooses once.
#ifdef ORVANE_QT_SVG
#include <QSvgRenderer>
#else
#include "launcher/widgets/svg_paths.h"
#endif

namespace orvane::ui {

#ifdef ORVANE_QT_SVG
using SvgRendererBase = QSvgRenderer;
#else
using SvgRendererBase = SvgPathDrawing;
#endif

class SvgDrawing : public SvgRendererBase {
public:
    explicit SvgDrawing(const QByteArray& source) : SvgRendererBase(source) {}
};

} // namespace orvane::ui
