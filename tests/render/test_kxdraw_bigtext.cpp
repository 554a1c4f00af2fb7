// Texts of the largest sizes the drawing settings take (up to 1189 mm) on a 600 dpi page, seen
// through a painter that reduces the page: beyond the largest font the font engine is given,
// texts, names and callouts keep their size and place.
#include "model/kxtbl.h"
#include "model/laytbl.h"
#include "model/pdata.h"
#include "render/canvas.h"
#include "render/kxdraw.h"

#include <QPainter>

#include "renderapp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

constexpr int kDpi = 600;
constexpr double kDpm = kDpi / 25.4;
constexpr int kReduction = 24;   // page dots per image pixel
constexpr int kImage = 4000;     // image pixels square: 96000 page dots
constexpr int kAt = 48000;       // where the figures stand, in page dots
constexpr int kSizes[] = {5000, 8000, 11890}; // 500, 800 and 1189 mm

// One figure whose texts (and the marks sized with them) are all `tenths` tenths of a
// millimetre, standing at (kAt, kAt).
struct Kind {
    const char* what;
    std::function<TPRec(int tenths)> make;
    bool names;
    double printRatio;
};

TPRec textFigure(int kind, std::initializer_list<TPoint> pts)
{
    TPRec f;
    f.kind = kind;
    f.name = "\xe2\x96\xa0"; // a full square: its ink is its box
    f.pts.assign(pts);
    f.nPts = static_cast<int>(f.pts.size());
    f.labelX = kAt;
    f.labelY = kAt;
    return f;
}

// The box of the inked pixels, in page dots relative to (kAt, kAt).
QRect inkBox(const Kind& k, int tenths)
{
    rendertest::app();
    layTblCreate(1);
    TLayerRec row;
    row.code = 1;
    row.color = 0;
    row.lineCode = 1;
    layTblGet(0)->layer->layerAdd(row);
    cfgSetInt(kxTextSize, tenths);
    PData pd;
    pd.PD_AddPoly(0, k.make(tenths));
    KXDraw kx;
    kx.pdata[0] = &pd;
    kx.layerCount = 1;
    kx.SetPrintLayout(0, 0, 0, 0, 0, 0);
    kx.SetDrawParams(0, -1, 2, 1, 1, k.names ? 1 : 0, 0, 1, k.printRatio, 1.0, 1.0, 1.0);
    QImage img(kImage, kImage, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(1.0 / kReduction, 1.0 / kReduction);
        Canvas c(p, kDpi);
        kx.Draw(&c, kImage * kReduction, kImage * kReduction, kDpm);
    }
    int left = kImage, top = kImage, right = -1, bottom = -1;
    for (int y = 0; y < kImage; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < kImage; ++x)
            if (qGray(line[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left * kReduction - kAt, top * kReduction - kAt),
                 QPoint((right + 1) * kReduction - kAt, (bottom + 1) * kReduction - kAt));
}

} // namespace

// Each figure's ink at 800 and 1189 mm is its ink at 500 mm (a font within what the font engine
// is given) enlarged about the figure's point: the text is as tall as asked and stands where
// its height puts it, horizontally, turned, as a name and on a callout, whose measure line and
// text are placed by the text's width and height.
TEST(KXDrawBigTexts, TextsBeyondTheLargestFontKeepTheirSizeAndPlaceOnAPage)
{
    const Kind kinds[] = {
        {"text", [](int t) { auto f = textFigure(4, {{kAt, kAt}, {kAt + 100, kAt}}); f.startPt.x = t; return f; }, false, 1.0},
        {"turned text", [](int t) { auto f = textFigure(4, {{kAt, kAt}, {kAt + 100, kAt - 100}}); f.startPt.x = t; return f; }, false, 1.0},
        // Enlarged ten times on a partial print: 50, 80 and 118.9 mm drawn as 500, 800 and 1189.
        {"enlarged text", [](int t) { auto f = textFigure(4, {{kAt, kAt}, {kAt, kAt + 100}}); f.startPt.x = t / 10; return f; }, false, 0.1},
        {"name", [](int) { return textFigure(1, {{kAt, kAt}, {kAt + 1, kAt}}); }, true, 1.0},
        {"callout", [](int t) {
             auto f = textFigure(6, {{kAt, kAt}, {kAt + 60, kAt}, {kAt + 60, kAt + 60}});
             f.startPt = {t, -t / 4};
             return f;
         }, false, 1.0},
    };
    for (const Kind& k : kinds) {
        const QRect base = inkBox(k, kSizes[0]);
        ASSERT_GT(base.height(), 4000) << k.what;
        for (int size : {kSizes[1], kSizes[2]}) {
            const double r = static_cast<double>(size) / kSizes[0];
            const QRect box = inkBox(k, size);
            // Within 1.5 % of the text's height in page dots, and two image pixels.
            const double tolerance = size * kDpm * 0.1 * 0.015 + 2 * kReduction;
            const std::string where = std::string(k.what) + " " + std::to_string(size);
            EXPECT_NEAR(box.left(), base.left() * r, tolerance) << where;
            EXPECT_NEAR(box.top(), base.top() * r, tolerance) << where;
            EXPECT_NEAR(box.right(), base.right() * r, tolerance) << where;
            EXPECT_NEAR(box.bottom(), base.bottom() * r, tolerance) << where;
        }
    }
}
