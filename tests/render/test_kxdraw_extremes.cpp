// Figure files with numbers at and beyond the 32-bit range in every field of every kind: they
// load without wrapping, draw at every view scale and on paper, and save back as read.
#include "model/kxtbl.h"
#include "model/laytbl.h"
#include "model/pdata.h"
#include "platform/satint.h"
#include "render/canvas.h"
#include "render/kxdraw.h"
#include "render/styleline.h"

#include <QPainter>

#include "renderapp.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using testutil::MessageRecorder;
using testutil::TempDir;

namespace {

using rendertest::app;

// The numbers of one record as a file line carries them, in file order: line A's twelve,
// line B's seven, then x and y of each point.
struct Record {
    std::vector<long long> a; // kind, nPts, linkType, linkNo, layerIndex, flags, startPt.x,
                              // startPt.y, startAngle, endPt.x, endPt.y, endAngle
    std::vector<long long> b; // labelX, labelY, startNoOfs.x, .y, endNoOfs.x, .y, sizeMode
    std::vector<long long> pts;
    std::string name;

    int fieldCount() const { return static_cast<int>(a.size() + b.size() + pts.size()); }
    long long& field(int i)
    {
        if (i < static_cast<int>(a.size()))
            return a[static_cast<std::size_t>(i)];
        i -= static_cast<int>(a.size());
        if (i < static_cast<int>(b.size()))
            return b[static_cast<std::size_t>(i)];
        return pts[static_cast<std::size_t>(i) - b.size()];
    }
    long long field(int i) const { return const_cast<Record&>(*this).field(i); }
};

constexpr int kKindField = 0;
constexpr int kCountField = 1;

// A sound figure of `kind` whose marks, texts and fills are all drawn.
Record soundFigure(int kind)
{
    Record r;
    std::vector<long long> pts;
    long long flags = 0, sx = 0, sy = 0;
    switch (kind) {
    case 0:
    case 10:
    case 11:
        pts = {100, 100, 220, 110, 210, 230, 90, 200};
        flags = 1;
        break;
    case 1:
        pts = {40, 40, 160, 60, 120, 180};
        break;
    case 2:
    case 3:
        pts = {60, 50, 140, 90, 200, 170};
        flags = 15; // end arrow and start circle, both with black rims
        break;
    case 4:
        pts = {80, 120, 200, 120};
        sx = 30;
        break;
    case 5:
        pts = {150, 150, 190, 180};
        flags = 1;
        break;
    case 6:
        pts = {100, 50, 100, 150, 200, 150};
        sx = 30;
        sy = -30; // centred text
        break;
    }
    const long long n = static_cast<long long>(pts.size() / 2);
    r.a = {kind, n, kind == 11 ? 2 : 0, kind == 11 ? 300000000 : 0, 0, flags, sx, sy, 45, 7, 8, 90};
    r.b = {pts[0], pts[1], 3, 4, 5, 6, 1};
    r.pts = pts;
    r.name = "F" + std::to_string(kind);
    return r;
}

std::string lines(const std::vector<Record>& recs, const std::string& header)
{
    std::string s = header + "\r\n";
    for (const Record& r : recs) {
        for (long long v : r.a)
            s += std::to_string(v) + " ";
        s += r.name + "\r\n";
        for (std::size_t i = 0; i < r.b.size(); ++i)
            s += std::to_string(r.b[i]) + (i + 1 < r.b.size() ? " " : "\r\n");
        for (std::size_t i = 0; i < r.pts.size(); i += 2)
            s += std::to_string(r.pts[i]) + " " + std::to_string(r.pts[i + 1]) + "\r\n";
    }
    return s;
}

// The figures of `kind`: one with each field but the point count at `v`, then one with all of
// them at `v`.
std::vector<Record> figuresWith(int kind, long long v)
{
    std::vector<Record> recs;
    const Record sound = soundFigure(kind);
    for (int f = 0; f < sound.fieldCount(); ++f) {
        if (f == kCountField)
            continue;
        Record r = sound;
        r.field(f) = v;
        r.name += "_" + std::to_string(f);
        recs.push_back(r);
    }
    Record all = sound;
    for (int f = 0; f < all.fieldCount(); ++f)
        if (f != kCountField && f != kKindField)
            all.field(f) = v;
    all.name += "_all";
    recs.push_back(all);
    return recs;
}

std::string figureFile(int kind, long long v)
{
    const std::vector<Record> recs = figuresWith(kind, v);
    return lines(recs, std::to_string(recs.size()) + " 4");
}

long long held(long long v) { return std::clamp<long long>(v, INT_MIN, INT_MAX); }

// The extremes of the 32-bit range, and one beyond each end.
const long long kExtremes[] = {-2147483648LL, 2147483647LL, 2147483648LL, -99999999999LL};
const int kKinds[] = {0, 1, 2, 3, 4, 5, 6, 10, 11};

// The drawing as the workbench shows it and as the print form puts it on paper.
struct Drawing {
    KXDraw kx;

    explicit Drawing(PData& store)
    {
        app();
        // Layer 0 plain, layer 1 dashed: the same figures through both pens.
        layTblCreate(2);
        for (int layer = 0; layer < 2; ++layer) {
            TLayerRec r;
            r.code = 1;
            r.color = layer ? 0x00AA00 : 0x0000FF;
            r.lineCode = layer ? 302 : 2;
            layTblGet(layer)->layer->layerAdd(r);
        }
        kx.pdata[0] = kx.pdata[1] = &store;
        kx.layerCount = 2;
        kx.SetPrintLayout(0, 0, 0, 0, 0, 0);
        cfgSetInt(kxTextSize, 30);
        cfgSetInt(kxSArrowSize, 30);
        cfgSetInt(kxEArrowSize, 30);
    }

    // A piece of the sheet view at 1/divisor, drawn as the view's kept picture draws it, and
    // the whole view on an image.
    void view(int divisor, int hatch)
    {
        const QSize size(320, 240);
        kx.SetDrawParams(0, 3, 0, hatch, 1, 1, 1, divisor % 2, 1.0, divisor, divisor, 1.0);
        const double dpm = 400 * 0.03937007874015748 / divisor;
        QImage piece(128, 96, QImage::Format_RGB32);
        piece.fill(Qt::white);
        {
            const QRect area(96, 64, 128, 96);
            QPainter p(&piece);
            p.translate(-area.topLeft());
            p.setClipRect(area);
            Canvas c(p, 96, area);
            kx.Draw(&c, size.width(), size.height(), dpm);
        }
        QImage whole(size, QImage::Format_RGB32);
        whole.fill(Qt::white);
        Canvas c(whole, 96);
        kx.Draw(&c, size.width(), size.height(), dpm);
    }

    // A page at 600 dots per inch (printer) or its preview at a third.
    void page(int outMode)
    {
        kx.SetDrawParams(0, -1, outMode, -1, -1, -1, -1, 1, 0.5, 0.5, outMode == 1 ? 1.0 / 3 : 1.0, 1.0);
        kx.SetPrintLayout(12, 12, 1, 0, 0, 0);
        kx.SetScaleInfo(500, 600);
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        Canvas c(img, 600);
        kx.Draw(&c, img.width(), img.height(), 600 * 0.03937007874015748);
        kx.SetPrintLayout(0, 0, 0, 0, 0, 0);
    }
};

void drawEverywhere(PData& store)
{
    Drawing d(store);
    int hatch = 0;
    for (int divisor : {1, 2, 4, 8})
        d.view(divisor, hatch++ % 4);
    d.page(1);
    d.page(2);
}

int loadQuietly(PData& pd, const std::string& path)
{
    testing::internal::CaptureStdout(); // parallel edges of odd polygons report there
    const int n = pd.PD_LoadFile(path, 0);
    testing::internal::GetCapturedStdout();
    return n;
}

} // namespace

// Every number of every field of every kind at the ends of the 32-bit range or beyond: the
// field holds the nearest 32-bit value (never a wrapped one of the other sign), the figure
// draws at 1/1 to 1/8 and on paper, and the file saves as it would have been written with
// those values, byte for byte.
TEST(KXDrawExtremes, EveryFieldOfEveryKindLoadsDrawsAndSaves)
{
    TempDir dir;
    MessageRecorder msgs; // "複雑すぎる" may come
    for (int kind : kKinds)
        for (long long v : kExtremes) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", value " + std::to_string(v));
            const std::string path = dir.file("extreme.ZKI");
            testutil::writeBytes(path, figureFile(kind, v));
            PData pd;
            pd.useNames = 1;
            const std::vector<Record> want = figuresWith(kind, held(v));
            ASSERT_EQ(loadQuietly(pd, path), static_cast<int>(want.size()));
            for (std::size_t i = 0; i < want.size(); ++i) {
                const TPRec& r = pd.recs[i];
                const Record& w = want[i];
                SCOPED_TRACE(w.name);
                const long long got[] = {r.kind, r.nPts, r.linkType, r.linkNo, r.layerIndex, r.flags,
                                         r.startPt.x, r.startPt.y, r.startAngle, r.endPt.x, r.endPt.y,
                                         r.endAngle, r.labelX, r.labelY, r.startNoOfs.x, r.startNoOfs.y,
                                         r.endNoOfs.x, r.endNoOfs.y, r.sizeMode};
                for (int f = 0; f < 19; ++f)
                    EXPECT_EQ(got[f], w.field(f)) << "field " << f;
                for (std::size_t k = 0; k < w.pts.size() / 2; ++k) {
                    EXPECT_EQ(r.pts[k].x, w.pts[2 * k]);
                    EXPECT_EQ(r.pts[k].y, w.pts[2 * k + 1]);
                }
            }
            drawEverywhere(pd);
            const std::string saved = dir.file("saved.ZKI");
            ASSERT_EQ(pd.PD_SaveFile(saved), 1);
            EXPECT_EQ(testutil::readBytes(saved), figureFile(kind, held(v)));
        }
}

// The counts of a file beyond the range: a point count, a record count and a version.
TEST(KXDrawExtremes, CountsAndVersionBeyondTheRange)
{
    TempDir dir;
    MessageRecorder msgs;
    const std::string path = dir.file("counts.ZKI");
    for (int kind : kKinds)
        for (long long v : kExtremes) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", value " + std::to_string(v));
            Record r = soundFigure(kind);
            const long long points = static_cast<long long>(r.pts.size() / 2);
            r.field(kCountField) = v;
            const std::string vs = std::to_string(v);
            struct File {
                std::string bytes;
                int records;
                int points; // of the first record
            };
            const File files[] = {
                // A count of points beyond the file takes the points there are; a negative one
                // none, and the point lines left over are no record.
                {lines({r}, "1 4"), 1, v > 0 ? static_cast<int>(points) : 0},
                {lines({soundFigure(kind)}, vs + " 4"), v > 0 ? 1 : 0, static_cast<int>(points)},
                // A version below 2 has no line B: it is taken as the first point.
                {lines({soundFigure(kind)}, "1 " + vs), 1, static_cast<int>(points)},
            };
            for (const File& f : files) {
                testutil::writeBytes(path, f.bytes);
                PData pd;
                pd.useNames = 1;
                ASSERT_EQ(loadQuietly(pd, path), f.records);
                if (f.records > 0) {
                    EXPECT_EQ(pd.recs[0].nPts, f.points);
                }
                drawEverywhere(pd);
                ASSERT_EQ(pd.PD_SaveFile(dir.file("saved.ZKI")), 1);
                PData back;
                back.useNames = 1;
                ASSERT_EQ(loadQuietly(back, dir.file("saved.ZKI")), f.records);
                ASSERT_EQ(back.PD_SaveFile(dir.file("again.ZKI")), 1);
                EXPECT_EQ(testutil::readBytes(dir.file("again.ZKI")), testutil::readBytes(dir.file("saved.ZKI")));
            }
        }
}

// Names are written from their length and height: a long name in the largest height that a
// setting gives, at the farthest device position a figure maps to.
TEST(KXDrawExtremes, NamesOfTheLargestHeightAtTheFarthestPositions)
{
    app();
    KXDraw kx;
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    Canvas c(img, 96);
    kx.canvas = &c;
    const std::string name(29, 'N');
    for (int at : {-kSatIntLimit, kSatIntLimit})
        for (int h : {-kSatIntLimit, kSatIntLimit})
            kx.DrawHorzText(at, at, h, name);
    SUCCEED();
}

// A dashed line from far beyond the view is walked only where it can be seen, with the pattern
// standing there (and after it) exactly as after walking it all: the same dots as on a device
// that shows the whole line, the same pattern state and pen position at the end.
TEST(KXDrawExtremes, DashedLinesFromFarAwayKeepTheirDashesWhereTheyAreSeen)
{
    app();
    const QPoint pts[] = {{-30011, 1234}, {150, 40}, {171, 20003}, {29999, -5001}, {-7, 77}, {-90000, 77}};
    for (int style : {2, 3, 4, 5})
        for (int width : {1, 3}) {
            auto walk = [&](bool wholeLineSeen, StyleLine& pen) {
                QImage img = rendertest::whiteImage(200, 120);
                QPainter p(&img);
                Canvas c(p, 96, wholeLineSeen ? QRect(-100000, -100000, 200000, 200000) : img.rect());
                pen.SetCanvas(&c);
                pen.SetStyle(style);
                pen.SetWidth(width);
                pen.Polyline(pts, 6);
                EXPECT_EQ(c.penPos(), pts[5]);
                p.end();
                return img;
            };
            StyleLine seen, whole;
            const QImage part = walk(false, seen);
            EXPECT_EQ(part, walk(true, whole)) << style << " " << width;
            EXPECT_NE(part, rendertest::whiteImage(200, 120));
            EXPECT_EQ(seen.entryIndex, whole.entryIndex);
            EXPECT_EQ(seen.phase, whole.phase);
        }
}
