#include "render/styleline.h"

#include "render/canvas.h"

#include <QRectF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

StyleLine::StyleLine() : pattern{}
{
    pattern[0] = 4;
    pattern[1] = 4;
}

int StyleLine::LengthInDots(double x)
{
    return static_cast<int>(std::trunc(x + 0.4999999999999));
}

void StyleLine::SetStyle(int newStyle)
{
    style = newStyle;
    // Dots per printer's point, whole; a device under 72 dpi still gets one dot, so that
    // every entry has a length and the walk advances.
    int a = (canvas ? canvas->dpiX() : 96) / 72;
    if (a < 1)
        a = 1;
    auto set = [this, a](std::initializer_list<int> units) {
        int i = 0;
        for (int u : units)
            pattern[i++] = LengthInDots(static_cast<double>(u) * a);
        entryCount = i;
    };
    switch (newStyle) {
    case 2:
        set({4, 4});
        break;
    case 3:
        set({24, 8});
        break;
    case 4:
        set({12, 8, 4, 8});
        break;
    case 5:
        set({12, 4, 4, 4, 4, 4});
        break;
    default:
        break; // plain, or no pattern of its own: the pattern stays
    }
}

void StyleLine::SetWidth(int newWidth) { width = newWidth <= 0 ? 1 : newWidth; }

void StyleLine::MoveTo(int x, int y)
{
    phase = 0;
    entryIndex = 0;
    if (!canvas)
        return;
    canvas->moveTo(x, y);
    canvas->setPenStyle(PenStyle::Solid);
    canvas->setPenWidth(width);
}

namespace {

// Where along the segment from (x0, y0) in direction (ux, uy), `len` long, it lies within
// `box`: from `enter` to `leave`; false when it never does.
bool spanWithin(double x0, double y0, double ux, double uy, double len, const QRectF& box,
                double& enter, double& leave)
{
    enter = 0;
    leave = len;
    auto cut = [&](double p, double q) {
        // Along p * t <= q.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    return cut(-ux, x0 - box.left()) && cut(ux, box.right() - x0) && cut(-uy, y0 - box.top()) &&
           cut(uy, box.bottom() - y0);
}

} // namespace

void StyleLine::LineTo(int x, int y)
{
    if (!canvas)
        return;
    if (style == 1 || canvas->drawingOff()) {
        // Nothing is drawn while the canvas is off: no need to walk the pattern.
        canvas->lineTo(x, y);
        return;
    }
    const QPoint s = canvas->penPos();
    const double dx = static_cast<double>(x) - s.x();
    const double dy = static_cast<double>(y) - s.y();
    double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0)
        return;
    if (entryCount < 1 || entryCount > 128)
        entryCount = 1;
    if (entryIndex < 0 || entryIndex >= entryCount)
        entryIndex = 0;
    const double ux = dx / len;
    const double uy = dy / len;
    auto at = [&](double along) {
        return QPoint(static_cast<int>(std::trunc(s.x() + along * ux)), static_cast<int>(std::trunc(s.y() + along * uy)));
    };
    auto go = [&](double along) {
        const QPoint p = at(along);
        if (entryIndex % 2 == 0)
            canvas->lineTo(p.x(), p.y());
        else
            canvas->moveTo(p.x(), p.y());
    };

    // A segment far longer than the visible part (a figure of huge coordinates) is walked
    // only where it can be seen: whole rounds of the pattern before and after that stretch
    // are passed over at once. They draw nothing there, and the pattern and the pen stand
    // after them exactly as after walking them piece by piece (lengths are whole dots, so
    // the sums are exact).
    double period = 0;
    for (int i = 0; i < entryCount && period >= 0; ++i)
        period = pattern[i] > 0 ? period + pattern[i] : -1;
    // The pen's reach as the canvas draws it, and a dot of rounding.
    const double margin = static_cast<double>(std::min(width, kCanvasMaxDrawnSize)) + 4;
    const QRectF seen = QRectF(canvas->clipRect()).adjusted(-margin, -margin, margin, margin);
    double enter = 0, leave = 0;
    if (!spanWithin(s.x(), s.y(), ux, uy, len, seen, enter, leave))
        enter = leave = len;

    double pos = 0;
    int empty = 0; // entries in a row without length: a pattern of nothing draws plainly
    while (len > 0) {
        if (phase == 0 && period > 0) {
            const double until = pos < enter ? enter : pos >= leave ? pos + len : pos;
            const double rounds = std::floor((std::min(until, pos + len) - pos) / period);
            if (rounds >= 1) {
                pos += rounds * period;
                len -= rounds * period;
                const QPoint p = at(pos);
                canvas->moveTo(p.x(), p.y());
                if (len <= 0)
                    break;
            }
        }
        const int left = pattern[entryIndex] - phase;
        if (left <= 0) {
            if (++empty > entryCount) {
                canvas->lineTo(x, y);
                return;
            }
            entryIndex = (entryIndex + 1) % entryCount;
            phase = 0;
            continue;
        }
        empty = 0;
        if (len >= left) {
            pos += left;
            go(pos);
            entryIndex = (entryIndex + 1) % entryCount;
            phase = 0;
            len -= left;
        } else {
            pos += len;
            go(pos);
            phase = static_cast<int>(std::trunc(phase + len));
            len = 0;
        }
    }
}

void StyleLine::Polyline(const QPoint* points, int n)
{
    if (!points || n < 1)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < n; ++i)
        LineTo(points[i].x(), points[i].y());
}

void StyleLine::Polygon(const QPoint* points, int n)
{
    if (!points || n < 1)
        return;
    MoveTo(points[n - 1].x(), points[n - 1].y());
    for (int i = 0; i < n; ++i)
        LineTo(points[i].x(), points[i].y());
}

namespace {
// A coordinate of a chord's end, which lies on the device's int grid whatever the circle.
int chordCoordinate(double v)
{
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

void StyleLine::Circle(int cx, int cy, int r)
{
    MoveTo(chordCoordinate(static_cast<double>(cx) + r), cy);
    for (int i = 1; i <= 32; ++i) {
        const double t = 2 * std::numbers::pi * i / 32;
        LineTo(chordCoordinate(cx + r * std::cos(t)), chordCoordinate(cy + r * std::sin(t)));
    }
}

void StyleLine::CircleThrough(int cx, int cy, int px, int py)
{
    const double dx = static_cast<double>(px) - cx;
    const double dy = static_cast<double>(py) - cy;
    Circle(cx, cy, chordCoordinate(std::sqrt(dx * dx + dy * dy)));
}
