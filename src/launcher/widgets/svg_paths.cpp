/*
 * Turns the source of an SVG icon into a list of painter paths with brush and pen, and draws that
 * list scaled into a rectangle. The constructor walks the XML once with a stack of styles, so that
 * each element starts from its parent's values; elementPath() gives the outline and styledShape()
 * joins it with the style. NumberReader does the number parsing for path data, transforms, point
 * lists and plain attributes. Broken path data keeps the part read so far, whereas broken XML or
 * an empty view box leaves nothing to draw.
 */
#include "launcher/widgets/svg_paths.h"

#include <QColor>
#include <QPainter>
#include <QTransform>
#include <QXmlStreamReader>

#include <cmath>
#include <numbers>
#include <optional>

namespace orvane::ui {

namespace {

// Reads the numbers and flags of SVG path data and point lists: separators are white space and commas, and a
// number ends where the next sign or second decimal point begins ("1.5.5-2" is 1.5, .5 and -2).
class NumberReader {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit NumberReader(QStringView text) : m_text(text) {}

    void skipSeparators()
    {
        while (m_at < m_text.size() && (m_text[m_at].isSpace() || m_text[m_at] == u','))
            ++m_at;
    }

    // Skips separators first, so after a false result the reader stands on a real character;
    // takeCommand() relies on that, as it has no bounds check of its own.
    bool atEnd()
    {
        skipSeparators();
        return m_at >= m_text.size();
    }

    // The next character when it starts a number.
    bool atNumber()
    {
        skipSeparators();
        if (m_at >= m_text.size())
            return false;
        const QChar c = m_text[m_at];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    QChar takeCommand() { return m_text[m_at++]; }

    // Reads one number, or gives nullopt and goes back to where the number would have started, so
    // that the caller can try something else there. A sign or a point without a digit doesn't
    // count as a number.
    std::optional<qreal> number()
    {
        skipSeparators();
        const qsizetype start = m_at;
        if (m_at < m_text.size() && (m_text[m_at] == u'-' || m_text[m_at] == u'+'))
            ++m_at;
        bool digits = false;
        while (m_at < m_text.size() && m_text[m_at].isDigit()) {
            ++m_at;
            digits = true;
        }
        if (m_at < m_text.size() && m_text[m_at] == u'.') {
            ++m_at;
            while (m_at < m_text.size() && m_text[m_at].isDigit()) {
                ++m_at;
                digits = true;
            }
        }
        if (!digits) {
            m_at = start;
            return std::nullopt;
        }
        // An "e" belongs to the number only if digits follow, perhaps after a sign. "2e3" is read
        // as 2000, while "2em" gives 2 and leaves the reader on the "e".
        if (m_at < m_text.size() && (m_text[m_at] == u'e' || m_text[m_at] == u'E')) {
            qsizetype exponent = m_at + 1;
            if (exponent < m_text.size() && (m_text[exponent] == u'-' || m_text[exponent] == u'+'))
                ++exponent;
            if (exponent < m_text.size() && m_text[exponent].isDigit()) {
                m_at = exponent;
                while (m_at < m_text.size() && m_text[m_at].isDigit())
                    ++m_at;
            }
        }
        bool ok = false;
        const double value = m_text.sliced(start, m_at - start).toDouble(&ok);
        // A number too large for a double is refused here, so no infinity gets into the geometry.
        if (!ok || !std::isfinite(value)) {
            m_at = start;
            return std::nullopt;
        }
        return value;
    }

    // An arc flag is a single 0 or 1, which may stand directly before the next number ("a1 1 0 0110 10").
    std::optional<bool> flag()
    {
        skipSeparators();
        if (m_at < m_text.size() && (m_text[m_at] == u'0' || m_text[m_at] == u'1'))
            return m_text[m_at++] == u'1';
        return std::nullopt;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// One elliptical arc as cubic Béziers, from the endpoint form of SVG's arc command (the conversion its
// implementation notes give: centre form, then at most a quarter turn per curve).
void arcTo(QPainterPath& path, QPointF from, qreal rx, qreal ry, qreal rotationDegrees, bool largeArc, bool sweep,
           QPointF to)
{
    // An arc that ends where it starts draws nothing; its centre couldn't be determined from a
    // single point.
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // With a zero radius there is no ellipse, and the divisions below would fail, so the arc
    // becomes a straight line.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal phi = rotationDegrees * std::numbers::pi / 180;
    const qreal cosPhi = std::cos(phi);
    const qreal sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, puts the start at (x1, y1) and the end
    // at (-x1, -y1). For a circle of radius 10 from (10, 0) to (0, 10) that is (5, -5) and (-5,
    // 5).
    const qreal dx = (from.x() - to.x()) / 2;
    const qreal dy = (from.y() - to.y()) / 2;
    const qreal x1 = cosPhi * dx + sinPhi * dy;
    const qreal y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small to reach the end point are scaled up until they just do.
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // From (0, 0) to (10, 0) with radius 1, lambda is 25 and both radii grow to 5, half the
    // distance.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After scaling, the numerator should be zero but rounding can leave it just below; the max
    // keeps the square root from giving NaN.
    qreal factor = denominator == 0 ? 0 : std::sqrt(std::max<qreal>(0, numerator / denominator));
    // Two ellipses of this size pass through both points, one on either side of the chord. The two
    // flags together choose which centre to take.
    if (largeArc == sweep)
        factor = -factor;
    // The centre in the turned axes, then turned back and moved to the chord's middle. In the
    // example with radius 10, factor is 1 and (cx1, cy1) is (-5, -5), which puts the centre at (0,
    // 0).
    const qreal cx1 = factor * rx * y1 / ry;
    const qreal cy1 = -factor * ry * x1 / rx;
    const qreal cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const qreal cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    // The signed angle from vector u to vector v, between minus pi and pi; the lengths of the
    // vectors cancel out.
    const auto angle = [](qreal ux, qreal uy, qreal vx, qreal vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const qreal theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    qreal delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The signed angle may run against the wanted direction. A full turn is added or taken off so
    // that delta is positive with sweep and negative without.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // The small subtraction keeps a rounding error from adding a curve: an exact quarter turn
    // gives 1 segment even if the quotient comes out slightly above 1.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const qreal step = delta / segments;
    // The handle length, as a multiple of the derivative, with which a cubic follows an arc of
    // this angle closely; for a quarter turn it is about 0.552.
    const qreal handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](qreal t) {
        const qreal x = rx * std::cos(t);
        const qreal y = ry * std::sin(t);
        return QPointF(cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy);
    };
    const auto derivative = [&](qreal t) {
        const qreal x = -rx * std::sin(t);
        const qreal y = ry * std::cos(t);
        return QPointF(cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y);
    };
    qreal t = theta1;
    for (int i = 0; i < segments; ++i) {
        const qreal next = t + step;
        // The last curve ends on the given point itself, so rounding in the angles leaves no gap
        // before the next command.
        const QPointF end = i + 1 == segments ? to : point(next);
        path.cubicTo(point(t) + handle * derivative(t), end - handle * derivative(next), end);
        t = next;
    }
}

} // namespace

// Runs the path commands in order, keeping the current point, the start of the subpath and the
// last curve handle between them. A command letter stays in force while numbers follow, so "L1 1 2
// 2" is two lines. At the first argument or letter that can't be read the loop ends, and the path
// up to the previous complete segment is returned.
QPainterPath svgPathFromData(QStringView data)
{
    QPainterPath path;
    NumberReader reader(data);
    QPointF current;
    QPointF subpathStart;
    QPointF lastControl;
    QChar previous;
    QChar command;
    while (!reader.atEnd()) {
        if (!reader.atNumber()) {
            command = reader.takeCommand();
        } else if (command.isNull() || command == u'z' || command == u'Z') {
            // Numbers need a command that takes them; before the first letter and after a close
            // there is none.
            break;
        }
        const bool relative = command.isLower();
        // Fixed before the segment begins, so in a relative curve both handles and the end point
        // are measured from the same starting point.
        const QPointF origin = relative ? current : QPointF();
        const auto pointArg = [&]() -> std::optional<QPointF> {
            const auto x = reader.number();
            const auto y = x ? reader.number() : std::nullopt;
            if (!y)
                return std::nullopt;
            return origin + QPointF(*x, *y);
        };
        const QChar upper = command.toUpper();
        // A curve's first handle: given, or in the smooth form the previous curve's last one reflected (the current
        // point after any other command).
        const auto leadingHandle = [&](QChar given, QChar smooth) -> std::optional<QPointF> {
            if (upper == given)
                return pointArg();
            const QChar was = previous.toUpper();
            // With the last handle at (8, 2) and the current point at (10, 10) the reflected
            // handle is (12, 18), which keeps the join smooth. Only a curve of the same kind
            // counts: an S after a Q starts from the current point.
            return (was == given || was == smooth) ? 2 * current - lastControl : current;
        };
        QPointF control = current;
        if (upper == u'Z') {
            path.closeSubpath();
            // A relative command after the close is measured from the subpath's start, not from
            // the last point drawn.
            current = subpathStart;
        } else if (upper == u'M') {
            const auto to = pointArg();
            if (!to)
                break;
            path.moveTo(*to);
            // The letter case is kept: "m10 10 5 0" moves to (10, 10) and draws a line to (15,
            // 10), while "M10 10 5 0" draws it to (5, 0).
            current = subpathStart = *to;
            // Further pairs after a move are lines.
            command = relative ? QChar(u'l') : QChar(u'L');
        } else if (upper == u'L') {
            const auto to = pointArg();
            if (!to)
                break;
            path.lineTo(*to);
            current = *to;
        } else if (upper == u'H' || upper == u'V') {
            const auto value = reader.number();
            if (!value)
                break;
            // One coordinate changes and the other stays, which is why this can't go through
            // pointArg().
            if (upper == u'H')
                current.setX(*value + (relative ? current.x() : 0));
            else
                current.setY(*value + (relative ? current.y() : 0));
            path.lineTo(current);
        } else if (upper == u'C' || upper == u'S') {
            const auto first = leadingHandle(u'C', u'S');
            const auto second = first ? pointArg() : std::nullopt;
            const auto to = second ? pointArg() : std::nullopt;
            if (!to)
                break;
            path.cubicTo(*first, *second, *to);
            // The second handle is the one next to the end point, so it is the one a following S
            // reflects.
            control = *second;
            current = *to;
        } else if (upper == u'Q' || upper == u'T') {
            const auto handle = leadingHandle(u'Q', u'T');
            const auto to = handle ? pointArg() : std::nullopt;
            if (!to)
                break;
            path.quadTo(*handle, *to);
            // Stored for a T as well, where the handle was itself reflected, so a chain of T
            // commands keeps reflecting from one to the next.
            control = *handle;
            current = *to;
        } else if (upper == u'A') {
            const auto rx = reader.number();
            const auto ry = rx ? reader.number() : std::nullopt;
            const auto rotation = ry ? reader.number() : std::nullopt;
            // Flags have their own reader, since number() would take "0110" as one number instead
            // of two flags and 10.
            const auto large = rotation ? reader.flag() : std::nullopt;
            const auto sweep = large ? reader.flag() : std::nullopt;
            const auto to = sweep ? pointArg() : std::nullopt;
            if (!to)
                break;
            arcTo(path, current, *rx, *ry, *rotation, *large, *sweep, *to);
            current = *to;
        } else {
            break;
        }
        lastControl = control;
        previous = command;
    }
    return path;
}

namespace {

// The presentation attributes in force for an element: its own over its group's.
struct PaintStyle {
    std::optional<QColor> Fill = QColor(Qt::black);
    qreal FillOpacity = 1;
    Qt::FillRule FillRule = Qt::WindingFill;
    std::optional<QColor> Stroke;
    qreal StrokeOpacity = 1;
    qreal StrokeWidth = 1;
    Qt::PenCapStyle LineCap = Qt::FlatCap;
    Qt::PenJoinStyle LineJoin = Qt::MiterJoin;
    qreal MiterLimit = 4;
    QList<qreal> DashArray;
    qreal Opacity = 1;
    QTransform Transform;
};

// Gives nullopt just for "none". Text that QColor can't read as a colour comes back as black, so
// the shape stays visible.
std::optional<QColor> paintColour(QStringView value)
{
    const QString text = value.trimmed().toString();
    if (text == u"none")
        return std::nullopt;
    // What is left of an untinted "currentColor" draws in the initial colour, black.
    if (text == u"currentColor")
        return QColor(Qt::black);
    QColor colour = QColor::fromString(text);
    return colour.isValid() ? std::optional<QColor>(colour) : std::optional<QColor>(QColor(Qt::black));
}

// Reads the number at the start and ignores what follows, so "64px" is 64. Text that doesn't begin
// with a number gives the fallback.
qreal numberOr(QStringView text, qreal fallback)
{
    NumberReader reader(text);
    return reader.number().value_or(fallback);
}

// An SVG transform list ("rotate(45 32 32) translate(1,2)"); the first named applies last. An entry that does not
// parse ends the list.
QTransform transformList(QStringView text)
{
    QTransform result;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'(', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u')', open);
        if (close < 0)
            break;
        QStringView name = text.sliced(at, open - at).trimmed();
        while (name.startsWith(u','))
            name = name.sliced(1).trimmed();
        std::vector<qreal> values;
        NumberReader reader(text.sliced(open + 1, close - open - 1));
        while (const auto value = reader.number())
            values.push_back(*value);
        // Optional arguments: translate(5) leaves y at 0, and scale(2) uses 2 for both axes.
        const auto arg = [&](std::size_t i, qreal fallback) { return i < values.size() ? values[i] : fallback; };
        QTransform step;
        if (name == u"matrix" && values.size() == 6) {
            step = QTransform(values[0], values[1], values[2], values[3], values[4], values[5]);
        } else if (name == u"translate" && !values.empty()) {
            step.translate(values[0], arg(1, 0));
        } else if (name == u"scale" && !values.empty()) {
            step.scale(values[0], arg(1, values[0]));
        } else if (name == u"rotate" && (values.size() == 1 || values.size() == 3)) {
            // These calls reach a point in reverse order: the pivot moves to the origin, the turn
            // is made, and the pivot moves back. rotate(90 10 0) takes (20, 0) to (10, 10).
            step.translate(arg(1, 0), arg(2, 0));
            step.rotate(values[0]);
            step.translate(-arg(1, 0), -arg(2, 0));
        } else if (name == u"skewX" && values.size() == 1) {
            step.shear(std::tan(values[0] * std::numbers::pi / 180), 0);
        } else if (name == u"skewY" && values.size() == 1) {
            step.shear(0, std::tan(values[0] * std::numbers::pi / 180));
        } else {
            break;
        }
        // In Qt's product the left factor applies first, so each new entry goes in front of those
        // before it. With "translate(10,0) scale(2)" the point x = 1 becomes 2 and then 12.
        result = step * result;
        at = close + 1;
    }
    return result;
}

// The style comes in as a copy of the parent's, so an attribute that is absent leaves the
// inherited value. Most attributes replace that value; transform and opacity are combined with it.
void applyAttributes(const QXmlStreamAttributes& attributes, PaintStyle& style)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        const QStringView value = attribute.value();
        if (name == u"fill")
            style.Fill = paintColour(value);
        else if (name == u"fill-opacity")
            style.FillOpacity = std::clamp<qreal>(numberOr(value, 1), 0, 1);
        else if (name == u"fill-rule")
            style.FillRule = value.trimmed() == u"evenodd" ? Qt::OddEvenFill : Qt::WindingFill;
        else if (name == u"stroke")
            style.Stroke = paintColour(value);
        else if (name == u"stroke-opacity")
            style.StrokeOpacity = std::clamp<qreal>(numberOr(value, 1), 0, 1);
        else if (name == u"stroke-width")
            style.StrokeWidth = std::max<qreal>(0, numberOr(value, 1));
        else if (name == u"stroke-linecap")
            style.LineCap = value == u"round" ? Qt::RoundCap : value == u"square" ? Qt::SquareCap : Qt::FlatCap;
        else if (name == u"stroke-linejoin")
            style.LineJoin = value == u"round" ? Qt::RoundJoin : value == u"bevel" ? Qt::BevelJoin : Qt::MiterJoin;
        else if (name == u"stroke-miterlimit")
            style.MiterLimit = std::max<qreal>(1, numberOr(value, 4));
        else if (name == u"transform")
            style.Transform = transformList(value) * style.Transform;
        else if (name == u"opacity")
            style.Opacity *= std::clamp<qreal>(numberOr(value, 1), 0, 1);
        else if (name == u"stroke-dasharray") {
            // Clearing drops the inherited dashes, so "none", which holds no number, gives a solid
            // line.
            style.DashArray.clear();
            NumberReader reader(value);
            while (const auto length = reader.number())
                style.DashArray.append(std::max<qreal>(0, *length));
        }
    }
}

qreal attributeNumber(const QXmlStreamAttributes& attributes, QLatin1StringView name, qreal fallback = 0)
{
    return numberOr(attributes.value(name), fallback);
}

// Reads pairs until one is incomplete, so a single coordinate left at the end is dropped: "0,0
// 10,0 5" has two points.
QPainterPath pointsPath(QStringView points, bool closed)
{
    QPainterPath path;
    NumberReader reader(points);
    bool first = true;
    while (true) {
        const auto x = reader.number();
        const auto y = x ? reader.number() : std::nullopt;
        if (!y)
            break;
        if (first)
            path.moveTo(*x, *y);
        else
            path.lineTo(*x, *y);
        first = false;
    }
    if (closed && !first)
        path.closeSubpath();
    return path;
}

// Gives nullopt for elements that draw nothing themselves, such as groups, and for rectangles and
// ellipses without a positive size.
std::optional<QPainterPath> elementPath(QStringView element, const QXmlStreamAttributes& attributes)
{
    QPainterPath path;
    if (element == u"path") {
        path = svgPathFromData(attributes.value(QLatin1StringView("d")));
    } else if (element == u"rect") {
        const QRectF rect(attributeNumber(attributes, QLatin1StringView("x")),
                          attributeNumber(attributes, QLatin1StringView("y")),
                          attributeNumber(attributes, QLatin1StringView("width")),
                          attributeNumber(attributes, QLatin1StringView("height")));
        if (rect.width() <= 0 || rect.height() <= 0)
            return std::nullopt;
        // A missing radius takes the other one's value; each is at most half the side.
        qreal rx = attributes.hasAttribute(QLatin1StringView("rx"))
                       ? attributeNumber(attributes, QLatin1StringView("rx"))
                       : -1;
        qreal ry = attributes.hasAttribute(QLatin1StringView("ry"))
                       ? attributeNumber(attributes, QLatin1StringView("ry"))
                       : -1;
        // In a rectangle of 20 by 6 with rx 4 alone, ry becomes 4 too and the limit then makes it
        // 3. With neither given both are 0 and the corners are square.
        if (rx < 0)
            rx = std::max<qreal>(ry, 0);
        if (ry < 0)
            ry = rx;
        path.addRoundedRect(rect, std::min(rx, rect.width() / 2), std::min(ry, rect.height() / 2));
    } else if (element == u"circle" || element == u"ellipse") {
        const QPointF centre(attributeNumber(attributes, QLatin1StringView("cx")),
                             attributeNumber(attributes, QLatin1StringView("cy")));
        const qreal rx = attributeNumber(attributes, QLatin1StringView(element == u"circle" ? "r" : "rx"));
        const qreal ry = attributeNumber(attributes, QLatin1StringView(element == u"circle" ? "r" : "ry"));
        if (rx <= 0 || ry <= 0)
            return std::nullopt;
        path.addEllipse(centre, rx, ry);
    } else if (element == u"line") {
        path.moveTo(attributeNumber(attributes, QLatin1StringView("x1")),
                    attributeNumber(attributes, QLatin1StringView("y1")));
        path.lineTo(attributeNumber(attributes, QLatin1StringView("x2")),
                    attributeNumber(attributes, QLatin1StringView("y2")));
    } else if (element == u"polyline" || element == u"polygon") {
        path = pointsPath(attributes.value(QLatin1StringView("points")), element == u"polygon");
    } else {
        return std::nullopt;
    }
    return path;
}

// Fixes the final brush and pen, so drawing needs no more style lookups. The alpha is a product: a
// colour with fill-opacity 0.5 inside opacity 0.5 is drawn at 0.25.
SvgPathDrawing::Shape styledShape(QPainterPath path, const PaintStyle& style)
{
    SvgPathDrawing::Shape shape;
    path.setFillRule(style.FillRule);
    shape.Path = std::move(path);
    shape.Transform = style.Transform;
    if (style.Fill) {
        QColor fill = *style.Fill;
        fill.setAlphaF(static_cast<float>(fill.alphaF() * style.FillOpacity * style.Opacity));
        shape.Fill = QBrush(fill);
    } else {
        shape.Fill = Qt::NoBrush;
    }
    if (style.Stroke && style.StrokeWidth > 0) {
        QColor stroke = *style.Stroke;
        stroke.setAlphaF(static_cast<float>(stroke.alphaF() * style.StrokeOpacity * style.Opacity));
        QPen pen(stroke, style.StrokeWidth, Qt::SolidLine, style.LineCap, style.LineJoin);
        pen.setMiterLimit(style.MiterLimit);
        QList<qreal> dashes = style.DashArray;
        qreal dashTotal = 0;
        for (qreal length : dashes)
            dashTotal += length;
        // A list of zeros alone would leave a pattern without length, so it draws a solid line.
        if (!dashes.isEmpty() && dashTotal > 0) {
            // SVG repeats an odd list to make it even; Qt measures dashes in pen widths.
            if (dashes.size() % 2 != 0)
                dashes += dashes;
            // A dash list of "6" with stroke width 2 is doubled to 6, 6 and becomes 3, 3. The
            // width is above zero here, as checked before the pen is made.
            for (qreal& length : dashes)
                length /= style.StrokeWidth;
            pen.setDashPattern(dashes);
        }
        shape.Stroke = pen;
    } else {
        shape.Stroke = Qt::NoPen;
    }
    return shape;
}

} // namespace

SvgPathDrawing::SvgPathDrawing(const QByteArray& source)
{
    QXmlStreamReader xml(source);
    std::vector<PaintStyle> styles;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Each start element pushes one style, drawn or not, so one pop per end element brings
            // back the parent's.
            if (!styles.empty())
                styles.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        PaintStyle style = styles.empty() ? PaintStyle{} : styles.back();
        if (!sawRoot) {
            if (element != u"svg")
                return;
            sawRoot = true;
            NumberReader box(attributes.value(QLatin1StringView("viewBox")));
            const auto x = box.number();
            const auto y = x ? box.number() : std::nullopt;
            const auto width = y ? box.number() : std::nullopt;
            const auto height = width ? box.number() : std::nullopt;
            const QSizeF declared(attributeNumber(attributes, QLatin1StringView("width")),
                                  attributeNumber(attributes, QLatin1StringView("height")));
            // The view box decides the coordinate system; without four readable numbers the
            // declared width and height stand in, starting at the origin.
            m_viewBox = height ? QRectF(*x, *y, *width, *height) : QRectF(QPointF(), declared);
            // The default size prefers the declared one. With viewBox "0 0 640 512" and no width
            // or height it is 640 by 512.
            m_defaultSize = (declared.isEmpty() ? m_viewBox.size() : declared).toSize();
        }
        applyAttributes(attributes, style);
        if (const auto path = elementPath(element, attributes))
            m_shapes.push_back(styledShape(*path, style));
        styles.push_back(std::move(style));
    }
    // A parse error also ends the loop above, so shapes read before it may be in the list; they
    // are cleared so that half an icon isn't drawn.
    m_valid = sawRoot && !xml.hasError() && m_viewBox.width() > 0 && m_viewBox.height() > 0;
    if (!m_valid)
        m_shapes.clear();
}

void SvgPathDrawing::render(QPainter* painter, const QRectF& bounds) const
{
    if (!m_valid || bounds.isEmpty())
        return;
    const QRectF target = [&] {
        // Fits the view box inside the bounds without distortion and centres it: 640 by 512 in a
        // square of 21 becomes 21 by 16.8, with 2.1 free above and below.
        const QSizeF fitted = m_viewBox.size().scaled(bounds.size(), Qt::KeepAspectRatio);
        return QRectF(bounds.x() + (bounds.width() - fitted.width()) / 2,
                      bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    }();
    QTransform transform;
    // A point passes through these in reverse order: the view box's corner moves to the origin,
    // the size is scaled, and the result moves to the target.
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / m_viewBox.width(), target.height() / m_viewBox.height());
    transform.translate(-m_viewBox.x(), -m_viewBox.y());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Taken once before the loop, because setTransform() replaces the painter's transform, which
    // must still apply after the icon's own.
    const QTransform outer = transform * painter->transform();
    for (const Shape& drawn : m_shapes) {
        painter->setTransform(drawn.Transform * outer);
        // Shapes are drawn in document order, each with its fill below its outline, so later ones
        // cover earlier ones.
        painter->fillPath(drawn.Path, drawn.Fill);
        if (drawn.Stroke.style() != Qt::NoPen)
            painter->strokePath(drawn.Path, drawn.Stroke);
    }
    painter->restore();
}

} // namespace orvane::ui
