/*
 * The mouse input of one figure over the sheet view. TKXInput turns presses and moves in view
 * pixels into raster points by multiplying by wb.viewDivisor, stores them in the shared
 * wb.inputRec, and hands a finished figure to MI_FixClick. Its state lives in the global wb (input
 * record, current and previous point, input mode, draw tag, pick index, edit mode, measure state),
 * and the form is reached only through InputView. The rubber-band feedback is described by a
 * Shapes value, painted by inputPaintOverlay in invert pen mode, and refreshed by repainting the
 * areas of the old and the new shapes. A right press with no points picks a figure; the popup
 * commands then set an edit mode, and the next press applies the move in pressMove.
 */
#include "workbench/input.h"

#include "model/imgdef.h"
#include "model/kxtbl.h"
#include "model/tracegrid.h"
#include "platform/satint.h"
#include "platform/strscan.h"
#include "platform/ui.h"
#include "render/canvas.h"
#include "render/kxdraw.h"
#include "workbench/inputpos.h"
#include "workbench/pixmetric.h"
#include "workbench/wbstate.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Twice the configured kxVtxVal, worked out in 64 bits and saturated, so a huge setting cannot
// overflow; it is the tolerance handed to the vertex and pick searches.
int snapTolerance() { return satToInt(2LL * cfgGetInt(kxVtxVal)); }

// Unchecked index; callers rely on ensureInputBuffer having sized the buffer to WB_INPUT_POINTS.
TPoint& inputPt(int i) { return wb.inputRec.pts[static_cast<size_t>(i)]; }

void ensureInputBuffer()
{
    // The buffer only grows, so one already longer (a band's 2n + 1 points) keeps its size.
    if (wb.inputRec.pts.size() < static_cast<size_t>(WB_INPUT_POINTS))
        wb.inputRec.pts.resize(WB_INPUT_POINTS);
}

// Held within the device range as the drawing's points are, so that the marks around a point
// of a damaged figure can be reckoned in ints.
QPoint toView(TPoint p)
{
    // A divisor of zero or below counts as 1. With divisor 2, the raster point (101, 40) maps to
    // view (50, 20), because the division truncates.
    const int d = std::max(1, wb.viewDivisor);
    return QPoint(satToInt(p.x / d), satToInt(p.y / d));
}

// The view rectangle the shapes cover, with room for the pen and the marks.
QRect shapesArea(const TKXInput::Shapes& s)
{
    // Starts null, so the first shape added sets the area and later ones are united with it.
    QRect area;
    auto add = [&area](TPoint a, TPoint b, int margin) {
        const QPoint va = toView(a);
        const QPoint vb = toView(b);
        const QRect r = QRect(QPoint(std::min(va.x(), vb.x()), std::min(va.y(), vb.y())),
                              QPoint(std::max(va.x(), vb.x()), std::max(va.y(), vb.y())))
                            .adjusted(-margin, -margin, margin, margin);
        area = area.isNull() ? r : area.united(r);
    };
    // A mark is grown by 7 view pixels around its point, lines and rectangles by 3 around their
    // bounding box.
    if (s.mark)
        add(s.markAt, s.markAt, 7);
    if (s.line || s.rect)
        add(s.lineFrom, s.lineTo, 3);
    if (s.closing)
        add(s.closeFrom, s.lineTo, 3);
    return area;
}

// The inverted shapes are two dots wide, drawn as two one-dot shapes side by side that share
// no dot, so each pixel is inverted once and a second drawing restores the picture.
void invertRing(Canvas& c, QPoint a, QPoint b)
{
    // Five points, the first repeated, so the ring closes.
    const QPoint ring[] = {a, {b.x(), a.y()}, b, {a.x(), b.y()}, a};
    c.polyline(ring, 5);
}

void invertBox(Canvas& c, QPoint a, QPoint b)
{
    const QPoint lo(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    const QPoint hi(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
    invertRing(c, lo, hi);
    // The inner ring is drawn only when the box spans more than 2 dots each way; a box from (0, 0)
    // to (2, 2) gets the outer ring alone.
    if (hi.x() - lo.x() > 2 && hi.y() - lo.y() > 2)
        invertRing(c, lo + QPoint(1, 1), hi - QPoint(1, 1));
}

// A square of half-width r: r = 3 gives a 7-by-7-dot box.
void invertSquare(Canvas& c, QPoint p, int r) { invertBox(c, p - QPoint(r, r), p + QPoint(r, r)); }

// A line two dots wide as two one-dot lines side by side, which the canvas sets dot by dot.
void drawWideSegment(Canvas& c, QPoint a, QPoint b)
{
    // The second line is offset across the major direction. For a = (0, 0) and b = (10, 3) it runs
    // one dot lower, from (0, 1) to (10, 4); a steeper line is doubled one dot to the right.
    const QPoint side = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y()) ? QPoint(0, 1) : QPoint(1, 0);
    const QPoint first[] = {a, b};
    const QPoint second[] = {a + side, b + side};
    c.polyline(first, 2);
    c.polyline(second, 2);
}

void invertLine(Canvas& c, TPoint from, TPoint to) { drawWideSegment(c, toView(from), toView(to)); }

void invertRect(Canvas& c, TPoint a, TPoint b) { invertBox(c, toView(a), toView(b)); }

// The plane distance in metres between two raster points.
double metricDistance(TPoint a, TPoint b)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both ends are converted to metres before the distance, so it is not a distance in raster
    // units.
    inputPixelToMetric(a.x, a.y, x1, y1);
    inputPixelToMetric(b.x, b.y, x2, y2);
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

} // namespace

// ---- drawing modes and snapping ----

void inputSetDrawMode(int tag)
{
    struct Mode {
        int tag, kind, mode;
    };
    // Each tag maps to a figure kind and an input mode. Mode 1 is a ring closed on its first
    // point, 2 an open list finished from the popup, 3 a two-press figure, 4 a text placed by one
    // press, 5 a three-press figure. Tag 23 is entered as a polyline and turned into a band at
    // commit.
    static constexpr Mode modes[] = {{1, PK_POLYGON, 1},     {2, PK_POLYLINE, 2},
                                     {3, PK_LEADER_MARKS, 2}, {4, PK_TEXT, 4},
                                     {5, PK_TEXT, 3},        {6, PK_POLYLINE, 3},
                                     {7, PK_POLYGON, 3},     {8, PK_LINK_POLYGON, 1},
                                     {9, PK_CIRCLE, 3},      {10, PK_POLYGON, 5},
                                     {11, PK_CALLOUT, 5},    {23, PK_POLYLINE, 2}};
    // A tag that is not in the table leaves the mode unchanged.
    for (const Mode& m : modes) {
        if (m.tag == tag) {
            wb.drawTag = tag;
            wb.inputRec.kind = m.kind;
            wb.inputMode = m.mode;
            return;
        }
    }
}

bool inputSnapToVertex(int tol, TPoint p, TPoint& found)
{
    if (const PData* store = wbCurrentStore()) {
        int x = 0, y = 0;
        // The current layer's store is searched first and the polygon search only after it; on a
        // miss, `found` is left untouched.
        if (store->PD_FindVertex(tol, p.x, p.y, x, y) >= 0) {
            found = TPoint{x, y};
            return true;
        }
    }
    int x = 0, y = 0;
    if (polyFindVertexNear(tol, p.x, p.y, x, y)) {
        found = TPoint{x, y};
        return true;
    }
    return false;
}

// ---- the input object ----

TKXInput::TKXInput(InputView& view) : view_(view) { ensureInputBuffer(); }

TKXInput::Shapes TKXInput::currentShapes() const
{
    // The cases are tried in order: the measured line alone; then, during a pick, only the move
    // feedback once a move has begun; then the input in progress; and with no points, only the
    // hover mark.
    Shapes s;
    if (measureLineShown_) {
        s.line = true;
        s.lineFrom = wb.prevPoint;
        s.lineTo = wb.curPoint;
        return s;
    }
    if (wb.pickIndex >= 0) {
        if (moveFeedbackOn_) {
            s.mark = s.line = true;
            s.markAt = s.lineTo = wb.curPoint;
            s.lineFrom = wb.prevPoint;
        }
        return s;
    }
    if (wb.inputRec.nPts > 0 && !wb.inputRec.pts.empty()) {
        s.mark = true;
        s.markAt = s.lineTo = wb.curPoint;
        s.lineFrom = wb.prevPoint;
        (wb.drawTag == 7 ? s.rect : s.line) = true;
        // A ring of three or more points also shows the line back to its first point.
        if (wb.inputMode == 1 && wb.inputRec.nPts > 2) {
            s.closing = true;
            s.closeFrom = inputPt(0);
        }
    } else if (wb.xorMarkShown) {
        s.mark = true;
        s.markAt = wb.curPoint;
    }
    return s;
}

// Feedback is painted from the state: the areas of the shapes last shown and of the shapes now
// are painted again, so nothing stale stays on screen whatever the form repainted meanwhile.
void TKXInput::refreshFeedback()
{
    const Shapes now = currentShapes();
    // Equal shapes paint nothing, so repeated moves over the same spot cost no repaint.
    if (now == shown_)
        return;
    QRect area = shapesArea(shown_);
    const QRect next = shapesArea(now);
    // Both areas are repainted, which erases the old shapes and draws the new ones.
    area = area.isNull() ? next : (next.isNull() ? area : area.united(next));
    shown_ = now;
    if (!area.isNull())
        view_.repaintView(area);
}

void TKXInput::repaintWhole()
{
    // shown_ is set before the full repaint, so the next refreshFeedback compares against what is
    // now on screen.
    shown_ = currentShapes();
    view_.repaintAll();
}

bool TKXInput::storePoint(TPoint p)
{
    ensureInputBuffer();
    TPRec& rec = wb.inputRec;
    // A polygon keeps the last slot for its closing point, a band its 2n + 1 points.
    int limit = WB_INPUT_POINTS;
    // For a buffer of N slots, a band's centre line is held to (N − 1) / 2 points, so its 2n + 1
    // outline points still fit.
    if (wb.drawTag == 23)
        limit = (WB_INPUT_POINTS - 1) / 2;
    else if (wb.inputMode == 1 && !(rec.nPts > 0 && p == inputPt(0)))
        limit = WB_INPUT_POINTS - 1;
    if (rec.nPts >= limit) {
        // The point is refused with a message, and the caller repaints.
        ui::showMessage("点数が上限に達しました");
        return false;
    }
    inputPt(rec.nPts++) = p;
    return true;
}

void TKXInput::mouseDown(bool right, Qt::KeyboardModifiers, int x, int y)
{
    // View pixels become raster points: at divisor 4, the view point (10, 5) becomes (40, 20).
    const TPoint p{x * wb.viewDivisor, y * wb.viewDivisor};
    // A right press with no points cancels any pick in progress, then looks for figures under the
    // pointer.
    if (right && wb.inputRec.nPts == 0) {
        if (wb.pickIndex >= 0) {
            wb.editMode = -1;
            wb.pickIndex = -1;
            moveFeedbackOn_ = false;
            refreshFeedback();
        }
        inputPopupCandidates(snapTolerance(), p);
        return;
    }
    // Measure state 2 waits for the first point of a distance, and state 3 measures on the second
    // press.
    if (wb.measureState == 2) {
        wb.prevPoint = wb.curPoint = p;
        wb.measureState = 3;
        refreshFeedback();
        return;
    }
    if (wb.measureState == 3) {
        measureDistance();
        return;
    }
    // An edit mode chosen from the popup makes this press apply the move.
    if (wb.editMode >= 0) {
        pressMove();
        return;
    }
    pressDrawing(right, p, x, y);
}

void TKXInput::pressDrawing(bool right, TPoint p, int x, int y)
{
    TPRec& rec = wb.inputRec;
    ensureInputBuffer();
    if (right) {
        // A right press during input opens the drawing popup, where the figure can be fixed, its
        // last point dropped, or the input cancelled.
        view_.popupPicRB(QPoint(x, y));
        return;
    }
    if (rec.nPts == 0) {
        // A text needs a single press: a two-point baseline running 32 raster units to the right
        // is made and committed at once.
        if (wb.inputMode == 4) {
            wb.prevPoint = p;
            wb.curPoint = TPoint{p.x + 32, p.y};
            inputPt(0) = wb.prevPoint;
            inputPt(1) = wb.curPoint;
            rec.nPts = 2;
            MI_FixClick();
            return;
        }
        TPoint first = p;
        // With the point check ticked, the first point must snap to an existing vertex (except for
        // tag 5), and a press that finds none is ignored.
        if (view_.checkPointTicked() && wb.drawTag != 5 &&
            !inputSnapToVertex(snapTolerance(), p, first))
            return;
        wb.prevPoint = wb.curPoint = first;
        inputPt(0) = first;
        rec.nPts = 1;
        refreshFeedback();
        return;
    }
    // The second point of a mode-3 figure is curPoint as mouseMove left it (snapped, or held level
    // for tag 6), not the press point.
    if (wb.inputMode == 3) {
        if (wb.curPoint == wb.prevPoint) {
            ui::showMessage("１点目と２点目の座標が同じです");
            return;
        }
        // The rectangle is closed in five points. For a = (0, 0) and b = (10, 5) they are (0, 0),
        // (0, 5), (10, 5), (10, 0), (0, 0).
        if (wb.drawTag == 7) {
            const TPoint a = wb.prevPoint;
            const TPoint b = wb.curPoint;
            inputPt(1) = TPoint{a.x, b.y};
            inputPt(2) = TPoint{b.x, b.y};
            inputPt(3) = TPoint{b.x, a.y};
            inputPt(4) = TPoint{a.x, a.y};
            rec.nPts = 5;
        } else {
            inputPt(1) = wb.curPoint;
            rec.nPts = 2;
        }
        MI_FixClick();
        return;
    }
    // The last point again adds nothing but still completes the figure, so a callout or a ring
    // whose attribute dialog was cancelled is committed by the same click once more.
    const TPoint pt = view_.checkPointTicked() ? wb.curPoint : p;
    if (!(pt == wb.prevPoint)) {
        if (!storePoint(pt)) {
            repaintWhole();
            return;
        }
        wb.curPoint = wb.prevPoint = pt;
    }
    if (wb.inputMode == 5 && rec.nPts == 3) {
        if (wb.drawTag == 10) {
            // The third point is replaced by f, and the fourth is f − p1 + p0, closing back to p0.
            // For p0 = (0, 0), p1 = (10, 0) and f = (10, 5), the fourth point is (0, 5).
            const TPoint p0 = inputPt(0);
            const TPoint p1 = inputPt(1);
            const TPoint p2 = inputPt(2);
            const TPoint f = geoPerpendicularPoint(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
            inputPt(2) = f;
            inputPt(3) = TPoint{f.x - p1.x + p0.x, f.y - p1.y + p0.y};
            inputPt(4) = p0;
            rec.nPts = 5;
        } else if (wb.drawTag == 11) {
            // A callout is named by the metric distance of its first two points, to three
            // decimals.
            rec.name = strPrintf("%.3lf", metricDistance(inputPt(0), inputPt(1)));
        }
        MI_FixClick();
        return;
    }
    // A ring closes when a press lands on its first point after more than three points; a triangle
    // needs its closing point as the fourth.
    if (wb.inputMode == 1 && rec.nPts > 3 && inputPt(0) == wb.prevPoint) {
        MI_FixClick();
        return;
    }
    // Otherwise the figure stays open for more points.
    repaintWhole();
}

void TKXInput::pressMove()
{
    // After "選択" the press only ends the edit state.
    if (wb.editMode == 0) {
        view_.resetState();
        moveFeedbackOn_ = false;
        repaintWhole();
        return;
    }
    // A move onto the point it started from is refused, and the edit state ends.
    if (wb.curPoint == wb.prevPoint) {
        ui::showMessage("頂点移動はできません。（同一点）");
        view_.resetState();
        moveFeedbackOn_ = false;
        repaintWhole();
        return;
    }
    PData* store = wbCurrentStore();
    const TPolyChkRec hit = PD_GetPickHit(wb.pickIndex);
    TPRec* fig = (store && wb.pickIndex >= 0) ? store->PD_GetPolyPtr(hit.recIndex) : nullptr;
    if (fig) {
        const TPRec before = *fig;
        const TPoint to = wb.curPoint;
        // The vertex count is held to the buffer's length, so a record whose nPts is larger is not
        // read past its end.
        const int n = std::min<int>(fig->nPts, static_cast<int>(fig->pts.size()));
        auto pt = [fig](int i) -> TPoint& { return fig->pts[static_cast<size_t>(i)]; };
        const int v = hit.vtxIndex;
        if (wb.editMode == 1 && v >= 0 && v < n) {
            // Stored points may be anywhere in the int range (a damaged or foreign file): the
            // moves are worked out wide and held like every computed coordinate.
            auto shifted = [](int a, long long by) { return satToInt(static_cast<long long>(a) + by); };
            // For a circle, vertex 0 is the centre: the centre moves and keeps its radius, and the
            // radius point stays to its right.
            if (fig->kind == PK_CIRCLE && n >= 2 && v == 0) {
                const long long r = static_cast<long long>(pt(1).x) - pt(0).x;
                pt(0) = to;
                pt(1) = TPoint{shifted(to.x, r), to.y};
            } else if (fig->kind == PK_CIRCLE && n >= 2 && v == 1) {
                const double dx = static_cast<double>(pt(0).x) - to.x;
                const double dy = static_cast<double>(pt(0).y) - to.y;
                const int r = satToInt(std::sqrt(dx * dx + dy * dy));
                pt(1) = TPoint{shifted(pt(0).x, r), pt(0).y};
            } else {
                const TPoint old = pt(v);
                // Moving a callout's vertex 1 carries vertex 2 by the same offset.
                if (fig->kind == PK_CALLOUT && v == 1 && n >= 3)
                    pt(2) = TPoint{shifted(pt(2).x, static_cast<long long>(to.x) - old.x),
                                   shifted(pt(2).y, static_cast<long long>(to.y) - old.y)};
                // The first point of a closed ring carries its closing point, so the ring stays
                // closed.
                if (v == 0 && n > 1 && PD_IsPolygonKind(fig->kind) && pt(n - 1) == old)
                    pt(n - 1) = to;
                pt(v) = to;
            }
        } else if (wb.editMode == 2) {
            // Moving a text's label shifts its first two points by the label's offset, so the
            // baseline follows.
            if (fig->kind == PK_TEXT) {
                const long long dx = static_cast<long long>(to.x) - fig->labelX;
                const long long dy = static_cast<long long>(to.y) - fig->labelY;
                for (int i = 0; i < std::min(n, 2); ++i)
                    pt(i) = TPoint{satToInt(pt(i).x + dx), satToInt(pt(i).y + dy)};
            }
            fig->labelX = to.x;
            fig->labelY = to.y;
        }
        // The copy taken before the edit lets the form compare the figure before and after.
        view_.figureChanged(wb.curLayer, &before, fig);
    }
    view_.resetState();
    moveFeedbackOn_ = false;
    repaintWhole();
}

void TKXInput::mouseMove(Qt::KeyboardModifiers mods, int x, int y)
{
    const int d = wb.viewDivisor;
    const TPoint p{x * d, y * d};
    // Shift scrolls the view by 32 when the pointer is within 32 pixels of the left or top edge,
    // or within 48 of the right or bottom edge. With the view at x = 100 and 400 pixels wide, a
    // pointer at x = 460 is 360 in, beyond 352, so the view scrolls to 132.
    if (mods & Qt::ShiftModifier) {
        const QPoint pos = view_.scrollPosition();
        const QSize box = view_.scrollBoxSize();
        int h = pos.x();
        int v = pos.y();
        if (x - pos.x() < 32)
            h -= 32;
        else if (x - pos.x() > box.width() - 48)
            h += 32;
        if (y - pos.y() < 32)
            v -= 32;
        else if (y - pos.y() > box.height() - 48)
            v += 32;
        if (h != pos.x() || v != pos.y())
            view_.scrollTo(h, v);
    }
    // The raw point is set first; the snap below may replace it.
    wb.loupeCentre = p;
    double mx = 0, my = 0;
    inputPixelToMetric(p.x, p.y, mx, my);
    std::string status = strPrintf("(%d, %d) (%.3lf, %.3lf)", p.x, p.y, mx, my);

    // The hint is looked for only while no points are stored. A label is searched within a fixed
    // 20 units, and a vertex within the snap tolerance.
    if (wb.inputRec.nPts == 0) {
        std::string hint;
        if (const PData* store = wbCurrentStore()) {
            int fx = 0, fy = 0;
            const int label = store->PD_FindLabel(20, p.x, p.y, fx, fy);
            if (label >= 0)
                hint = "図形等: " + store->recs[static_cast<size_t>(label)].name;
            else if (store->PD_FindVertex(snapTolerance(), p.x, p.y, fx, fy) >= 0)
                hint = "図形等の頂点";
        }
        // A hint that has not changed is not sent again; the first is always sent.
        if (!hintKnown_ || hint != hint_) {
            hint_ = hint;
            hintKnown_ = true;
            view_.setHint(hint);
        }
    }

    // During a pick, only the move feedback follows the pointer.
    if (wb.pickIndex >= 0) {
        moveFeedback(p);
        view_.setStatus(status);
        view_.repaintLoupe();
        return;
    }

    TPoint q = p;
    bool found = true;
    // The snap is skipped only for tag 5 once its first point is stored.
    if (!(wb.inputRec.nPts > 0 && wb.drawTag == 5) && view_.checkPointTicked())
        found = inputSnapToVertex(snapTolerance(), p, q);
    wb.loupeCentre = found ? q : p;
    // When no vertex is found, curPoint stays where it last was, so the feedback does not jump to
    // an unsnapped spot.
    if (!found) {
        status = strPrintf("ChkKoten: NG  %d, %d", x, y);
    } else {
        // Tag 6 holds the point level or upright from the previous point, along the larger
        // difference; a tie keeps it level. From (0, 0), the pointer at (10, 3) gives (10, 0).
        if (wb.inputRec.nPts > 0 && wb.drawTag == 6) {
            const TPoint a = wb.prevPoint;
            wb.curPoint = std::llabs(static_cast<long long>(q.x) - a.x) < std::llabs(static_cast<long long>(q.y) - a.y)
                ? TPoint{a.x, q.y}
                : TPoint{q.x, a.y};
        } else {
            wb.curPoint = q;
        }
        status = strPrintf("ChkKoten: OK  %d, %d", x, y);
    }
    // From now on, the hover mark shows when no points are stored.
    wb.xorMarkShown = 1;
    view_.setStatus(status);
    refreshFeedback();
    view_.repaintLoupe();
}

void TKXInput::moveFeedback(TPoint p)
{
    TPoint q = p;
    // With the point check ticked and no vertex near, the move feedback stays where it was.
    if (view_.checkPointTicked() && !inputSnapToVertex(snapTolerance(), p, q))
        return;
    wb.curPoint = q;
    moveFeedbackOn_ = true;
    refreshFeedback();
}

// ---- popup commands ----

void TKXInput::PM_PicRB_DeleteClick()
{
    TPRec& rec = wb.inputRec;
    if (rec.nPts > 0) {
        // The last point is dropped, and the current and previous points go back to the new last
        // point. When none remain, they keep their values.
        --rec.nPts;
        if (rec.nPts > 0)
            wb.curPoint = wb.prevPoint = inputPt(rec.nPts - 1);
    }
    repaintWhole();
}

void TKXInput::PM_PicRB_FIXClick()
{
    TPRec& rec = wb.inputRec;
    if (wb.inputMode == 1) {
        // A ring needs three points before it can be fixed; the other modes need two.
        if (rec.nPts < 3)
            return;
        // A ring closed already (on its first vertex, or by an earlier "確定" whose dialog was
        // cancelled) keeps its one closing point.
        ensureInputBuffer();
        if (!(rec.nPts > 3 && inputPt(rec.nPts - 1) == inputPt(0))) {
            // Storing the closing point can fail at the limit; the figure then stays open.
            if (!storePoint(inputPt(0))) {
                repaintWhole();
                return;
            }
            wb.prevPoint = inputPt(0);
        }
    } else if (rec.nPts < 2) {
        return;
    }
    MI_FixClick();
}

void TKXInput::PM_PicRB_CancelClick()
{
    view_.resetState();
    moveFeedbackOn_ = false;
    repaintWhole();
}

int TKXInput::inputPopupCandidates(int tol, TPoint p)
{
    // The candidates are counted first. A single one is picked at once, without the popup.
    candidateCount_ = PD_PickBoth(tol, p.x, p.y, nullptr, wbCurrentStore());
    if (candidateCount_ == 0)
        return 0;
    if (candidateCount_ == 1) {
        ITEM11Click(0);
        return 1;
    }
    std::vector<std::string> texts;
    for (int i = 0; i < candidateCount_; ++i)
        texts.push_back(PD_GetPickHit(i).text);
    view_.popupCandidates(toView(p), texts);
    return candidateCount_;
}

void TKXInput::ITEM11Click(int tag)
{
    moveFeedbackOn_ = false;
    wb.pickIndex = tag;
    PData* store = wbCurrentStore();
    // A tag outside the candidates, or no store, clears the pick.
    if (tag < 0 || tag >= candidateCount_ || !store) {
        wb.pickIndex = -1;
        refreshFeedback();
        return;
    }
    const TPolyChkRec hit = PD_GetPickHit(tag);
    const TPRec* fig = store->PD_GetPolyPtr(hit.recIndex);
    if (!fig) {
        wb.pickIndex = -1;
        return;
    }
    refreshFeedback();
    // A vertex move is offered unless the figure is a text or the hit is of kind 1, and a label
    // move unless it is a callout.
    view_.popupEditActions(toView(hit.hitPt), fig->kind != PK_TEXT && hit.hitKind != 1,
                           fig->kind != PK_CALLOUT);
}

void TKXInput::MenuItem2Click(int tag)
{
    PData* store = wbCurrentStore();
    if (wb.pickIndex < 0 || !store)
        return;
    const TPolyChkRec hit = PD_GetPickHit(wb.pickIndex);
    const TPRec* fig = store->PD_GetPolyPtr(hit.recIndex);
    if (!fig)
        return;
    wb.editMode = tag;
    switch (tag) {
    case 0: {
        wb.pickIndex = -1;
        moveFeedbackOn_ = false;
        // Grid row 0 holds the titles, so figure r sits on row r + 1; selecting a figure selects
        // its row as a click would.
        const int row = hit.recIndex + 1;
        if (row != view_.gridRow()) {
            view_.setGridRow(row);
            view_.gridRowClicked();
        }
        refreshFeedback();
        return;
    }
    case 1:
        // A vertex index outside the figure's points ends the edit state without a move.
        if (hit.vtxIndex < 0 || hit.vtxIndex >= std::min<int>(fig->nPts, static_cast<int>(fig->pts.size()))) {
            wb.editMode = -1;
            return;
        }
        // The move feedback starts from the picked vertex, or below from the label.
        wb.curPoint = wb.prevPoint = fig->pts[static_cast<size_t>(hit.vtxIndex)];
        return;
    case 2:
        wb.curPoint = wb.prevPoint = TPoint{fig->labelX, fig->labelY};
        return;
    default:
        // Any other tag clears the edit mode and runs the popup's delete of the last input point.
        wb.editMode = -1;
        PM_PicRB_DeleteClick();
        return;
    }
}

// ---- the overlay ----

void TKXInput::inputPaintOverlay(Canvas& canvas)
{
    const int d = std::max(1, wb.viewDivisor);
    // Each control-point row that posGetRow accepts is marked by two circles, of radius 6 and 3
    // view pixels, with its name to the right.
    if (posIsCoordShown()) {
        canvas.setPenMode(PenMode::Copy);
        canvas.setPenWidth(2);
        canvas.setBrushStyle(BrushStyle::Clear);
        canvas.setFontHeight(12);
        canvas.setFontColor(0x0000FF);
        canvas.setTransparent(true);
        const int rows = posGetRowCount();
        for (int i = 0; i < rows; ++i) {
            std::string name;
            double mx = 0, my = 0;
            if (!posGetRow(i, name, mx, my))
                continue;
            int px = 0, py = 0;
            inputMetricToPixel(mx, my, px, py);
            const int x = px / d;
            const int y = py / d;
            canvas.setPenColor(0x0000FF);
            canvas.ellipse(x - 6, y - 6, x + 6, y + 6);
            canvas.setPenColor(0xFF0000);
            canvas.ellipse(x - 3, y - 3, x + 3, y + 3);
            canvas.textOut(x + 6, y, name);
        }
    }

    const TPRec& rec = wb.inputRec;
    const int n = std::min<int>(rec.nPts, static_cast<int>(rec.pts.size()));
    if (n >= 2) {
        std::vector<QPoint> line;
        line.reserve(static_cast<size_t>(n) + 1);
        for (int i = 0; i < n; ++i)
            line.push_back(toView(rec.pts[static_cast<size_t>(i)]));
        // A ring of three or more points is drawn closed back to its first point.
        if (wb.inputMode == 1 && n > 2)
            line.push_back(line.front());
        canvas.setPenMode(PenMode::Copy);
        canvas.setPenWidth(1);
        canvas.setPenColor(0x008000);
        for (size_t i = 1; i < line.size(); ++i)
            drawWideSegment(canvas, line[i - 1], line[i]);
    }

    // Inverted marks show on any background. Each is drawn on the kept picture at every repaint,
    // so none of them has to be undrawn.
    canvas.setPenMode(PenMode::Not);
    canvas.setPenWidth(1);
    const int selN = std::min<int>(wb.selRec.nPts, static_cast<int>(wb.selRec.pts.size()));
    // The selected figure's vertices are marked from the second on; the first is skipped.
    for (int i = 1; i < selN; ++i)
        invertSquare(canvas, toView(wb.selRec.pts[static_cast<size_t>(i)]), 3);

    const Shapes s = currentShapes();
    if (s.mark)
        invertSquare(canvas, toView(s.markAt), 4);
    if (s.line)
        invertLine(canvas, s.lineFrom, s.lineTo);
    if (s.rect)
        invertRect(canvas, s.lineFrom, s.lineTo);
    if (s.closing)
        invertLine(canvas, s.closeFrom, s.lineTo);
    // Copy mode is restored for whatever paints next.
    canvas.setPenMode(PenMode::Copy);
}
