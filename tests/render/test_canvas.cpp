// Canvas: pen, modes, brushes, texts and bitmap copies give the pixels a device context gives.
#include "render/bitmap.h"
#include "render/canvas.h"
#include "render/tone.h"

#include <QFileInfo>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "renderapp.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

using rendertest::app;

using rendertest::whiteImage;

// Only exact black counts, so a blended or anti-aliased pixel fails.
bool isBlack(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); }

// A paint engine that, like the PDF and printer engines, takes no raster operations: it
// draws on an image and ignores composition modes other than plain painting.
class NoRasterOpEngine : public QPaintEngine {
public:
    // Every feature except RasterOpModes is advertised, so a canvas over this engine reports
    // hasRasterOps() as false and has to do without raster operations.
    explicit NoRasterOpEngine(QImage* img)
        : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures) & ~QPaintEngine::PaintEngineFeatures(QPaintEngine::RasterOpModes)), img_(img)
    {
    }
    // The device QPainter passes in is ignored; all drawing goes through an inner painter on the
    // image.
    bool begin(QPaintDevice*) override { return inner_.begin(img_); }
    bool end() override { return inner_.end(); }
    // Transform, pen, brush and clip changes are copied to the inner painter. The composition mode
    // is then forced back to SourceOver, so any raster operation set on the outer painter has no
    // effect, just as on a PDF page.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            inner_.setTransform(state.transform());
        if (state.state() & DirtyPen)
            inner_.setPen(state.pen());
        if (state.state() & DirtyBrush)
            inner_.setBrush(state.brush());
        if (state.state() & DirtyClipEnabled)
            inner_.setClipping(state.isClipEnabled());
        if (state.state() & DirtyClipRegion)
            inner_.setClipRegion(state.clipRegion(), state.clipOperation());
        if (state.state() & DirtyClipPath)
            inner_.setClipPath(state.clipPath(), state.clipOperation());
        inner_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        inner_.drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override
    {
        inner_.drawImage(r, image, sr);
    }
    void drawPath(const QPainterPath& path) override { inner_.drawPath(path); }
    void drawRects(const QRectF* rects, int n) override { inner_.drawRects(rects, n); }
    // Polyline mode must go to drawPolyline, because drawPolygon would close and fill the outline.
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            inner_.drawPolyline(points, n);
        else
            inner_.drawPolygon(points, n, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QImage* img_;
    QPainter inner_;
};

// A device whose only engine is NoRasterOpEngine and that reports the image's size at 96 dpi. A
// painter on it has the same geometry as one on the image itself, so their pixels can be compared.
class NoRasterOpDevice : public QPaintDevice {
public:
    explicit NoRasterOpDevice(QImage* img) : img_(img), engine_(img) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return img_->width();
        case PdmHeight:
            return img_->height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QImage* img_;
    // It is mutable because paintEngine() is const yet must hand out a non-const engine.
    mutable NoRasterOpEngine engine_;
};

// A view of `size` scrolled by `scroll` painted through a canvas, with or without the
// canvas's shortcuts.
QImage paintScrolled(QPoint scroll, QSize size, bool shortcuts, const std::function<void(Canvas&)>& draw)
{
    // The shortcut switch is global, so it is set back to on before returning; the other tests
    // rely on that default.
    canvasUseShortcuts(shortcuts);
    QImage img = whiteImage(size.width(), size.height());
    {
        QPainter p(&img);
        // Translating by -scroll and clipping to the view maps canvas coordinates from scroll to
        // scroll+size onto the image. The inner scope ends the painter before the image is
        // returned.
        p.translate(-scroll);
        const QRect view(scroll, size);
        p.setClipRect(view);
        Canvas c(p, 96, view);
        draw(c);
    }
    canvasUseShortcuts(true);
    return img;
}

} // namespace

// A one-dot line sets its start and every dot up to its end, but not the end itself. The pen
// position moves to the end, so a following lineTo continues from there.
TEST(Canvas, OneDotLineLeavesOutItsEndPointAndKeepsThePosition)
{
    app();
    QImage img = whiteImage(40, 10);
    {
        Canvas c(img);
        c.moveTo(2, 3);
        c.lineTo(12, 3);
        EXPECT_EQ(c.penPos(), QPoint(12, 3));
    }
    for (int x = 2; x < 12; ++x)
        EXPECT_TRUE(isBlack(img, x, 3)) << x;
    EXPECT_FALSE(isBlack(img, 12, 3));
    EXPECT_FALSE(isBlack(img, 1, 3));
}

// 200 random segments between 2 and 37 on each axis cover every direction, including steep and
// reversed ones.
TEST(Canvas, OneDotLinesSetTheirStartAndLeaveOutTheirEndInEveryDirection)
{
    app();
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 200; ++i) {
        const QPoint a(rng->bounded(2, 38), rng->bounded(2, 38));
        const QPoint b(rng->bounded(2, 38), rng->bounded(2, 38));
        if (a == b)
            continue;
        QImage img = whiteImage(40, 40);
        {
            Canvas c(img);
            c.moveTo(a.x(), a.y());
            c.lineTo(b.x(), b.y());
        }
        ASSERT_TRUE(isBlack(img, a.x(), a.y())) << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
        ASSERT_FALSE(isBlack(img, b.x(), b.y())) << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
    }
    // An open polyline likewise leaves out only its last point; a closed outline with an
    // inverting pen so inverts every corner once.
    QImage img = whiteImage(40, 40);
    {
        // The closing segment returns to (20, 5), which the first segment set. Because its end dot
        // is left out, that corner is not inverted back to white.
        Canvas c(img);
        const QPoint open[] = {{30, 30}, {10, 25}, {5, 5}};
        c.polyline(open, 3);
        c.setPenMode(PenMode::Not);
        c.moveTo(20, 5);
        for (QPoint p : {QPoint(35, 5), QPoint(35, 20), QPoint(20, 20), QPoint(20, 5)})
            c.lineTo(p.x(), p.y());
    }
    EXPECT_TRUE(isBlack(img, 30, 30));
    EXPECT_TRUE(isBlack(img, 10, 25));
    // (5, 5) is the polyline's last point and so stays white.
    EXPECT_FALSE(isBlack(img, 5, 5));
    for (QPoint corner : {QPoint(20, 5), QPoint(35, 5), QPoint(35, 20), QPoint(20, 20)})
        EXPECT_TRUE(isBlack(img, corner.x(), corner.y())) << corner.x() << "," << corner.y();
}

// Unlike a polyline, the outline of a filled polygon must include every vertex; 100 random
// pentagons are checked.
TEST(Canvas, OneDotOutlinesOfFilledShapesSetEveryCorner)
{
    app();
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 100; ++i) {
        std::vector<QPoint> pts;
        for (int k = 0; k < 5; ++k)
            pts.emplace_back(rng->bounded(2, 58), rng->bounded(2, 58));
        QImage img = whiteImage(60, 60);
        {
            Canvas c(img);
            // The brush is cyan in the 0x00BBGGRR layout shown by the red and cyan comments below.
            // Black at a vertex therefore comes from the pen's outline, not the fill.
            c.setBrushColor(0x00FFFF00);
            c.polygon(pts.data(), static_cast<int>(pts.size()));
        }
        for (QPoint p : pts)
            ASSERT_TRUE(isBlack(img, p.x(), p.y())) << i << ": " << p.x() << "," << p.y();
    }
}

// An inverting pen drawn twice over the same path must restore both the white and the green half.
TEST(Canvas, InvertingPensRestoreThePixelsWhenDrawnTwice)
{
    app();
    for (PenMode mode : {PenMode::Not, PenMode::Xor}) {
        QImage img = whiteImage(40, 40);
        {
            QPainter p(&img);
            p.fillRect(0, 0, 20, 40, QColor(10, 200, 30));
        }
        const QImage before = img;
        {
            Canvas c(img);
            c.setPenMode(mode);
            c.setPenColor(0x00FF00FF);
            c.setPenWidth(2);
            for (int pass = 0; pass < 2; ++pass) {
                c.moveTo(5, 5);
                c.lineTo(5, 30);
                c.lineTo(30, 30);
                c.lineTo(30, 5);
                c.lineTo(5, 5);
                // The check after the first pass ensures the pen actually changed something, so a
                // pen that draws nothing cannot pass.
                if (pass == 0) {
                    EXPECT_NE(img, before);
                }
            }
        }
        EXPECT_EQ(img, before) << static_cast<int>(mode);
    }
}

// Dots of pattern index 0 take the font colour and the rest take the background colour. The 8x8
// cell is anchored at canvas (0, 0), not at the rectangle's corner. The right and bottom edges are
// exclusive, so fillRect(3, 5, 37, 35) fills x 3..36 and y 5..34.
TEST(Canvas, ToneBrushTakesTextAndBackgroundColoursAnchoredAtTheOrigin)
{
    app();
    const QImage* tone = toneGetGraphic(0);
    ASSERT_NE(tone, nullptr);
    QImage img = whiteImage(40, 40);
    {
        Canvas c(img);
        c.setBrushPattern(tone);
        c.setFontColor(0x000000FF); // red
        c.setBackColor(0x00FFFF00); // cyan
        c.fillRect(3, 5, 37, 35);
    }
    for (int y = 5; y < 35; ++y)
        for (int x = 3; x < 37; ++x) {
            const bool dot = tone->pixelIndex(x % 8, y % 8) == 0;
            ASSERT_EQ(img.pixel(x, y), dot ? qRgb(255, 0, 0) : qRgb(0, 255, 255)) << x << "," << y;
        }
    EXPECT_EQ(img.pixel(2, 5), qRgb(255, 255, 255));
}

TEST(Canvas, ToneDotsStayOnTheCanvasOriginWhenThePainterIsScrolled)
{
    app();
    QImage img = whiteImage(32, 32);
    {
        QPainter p(&img);
        p.translate(-5, -3); // the view scrolled by (5, 3)
        // Image pixel (x, y) is canvas point (x+5, y+3), so the pattern index is taken from
        // ((x+5)%8, (y+3)%8): the dots stay on the canvas, not on the image.
        Canvas c(p, 96, QRect(5, 3, 32, 32));
        c.setBrushPattern(toneGetGraphic(2));
        c.setFontColor(0);
        c.setBackColor(0xFFFFFF);
        c.fillRect(0, 0, 100, 100);
    }
    const QImage* tone = toneGetGraphic(2);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(isBlack(img, x, y), tone->pixelIndex((x + 5) % 8, (y + 3) % 8) == 0);
}

// With shortcuts on and off, the pixels must be identical for large random polygons filled with
// tones or a colour hatch, at zero, negative and large scrolls and at several pen widths.
TEST(Canvas, TallToneAndHatchFillsGiveThePixelsOfOnePlainFill)
{
    app();
    auto* rng = QRandomGenerator::global();
    struct Case {
        QPoint scroll;
        int radius;
        int penWidth;
        bool hatch;
    };
    for (const Case& k : {Case{{0, 0}, 200, 1, false}, Case{{-37, 211}, 120, 6, false},
                          Case{{613, -5}, 300, 9, true}, Case{{3, 3}, 40, 2, true}}) {
        std::vector<std::vector<QPoint>> shapes;
        for (int i = 0; i < 12; ++i) {
            // Centres fall inside the scrolled view, and a radius of up to 300 lets shapes reach
            // far beyond the 320x240 image.
            const QPoint c(k.scroll.x() + rng->bounded(320), k.scroll.y() + rng->bounded(240));
            std::vector<QPoint> pts;
            for (int j = 3 + rng->bounded(9); j > 0; --j)
                pts.emplace_back(c.x() + rng->bounded(-k.radius, k.radius + 1),
                                 c.y() + rng->bounded(-k.radius, k.radius + 1));
            shapes.push_back(pts);
        }
        auto paint = [&](bool shortcuts) {
            return paintScrolled(k.scroll, QSize(320, 240), shortcuts, [&](Canvas& c) {
                c.setPenWidth(k.penWidth);
                for (std::size_t i = 0; i < shapes.size(); ++i) {
                    // Colours change with each shape, so mixing up one shape's colours with
                    // another's shows in the comparison.
                    c.setPenColor(static_cast<TColor>(0x102030 * i));
                    c.setFontColor(static_cast<TColor>(0x0000FF + 0x1100 * i));
                    c.setBackColor(0xFFFFFF);
                    if (k.hatch) {
                        c.setBrushColor(static_cast<TColor>(0xFF0000 + 0x11 * i));
                        c.setBrushStyle(BrushStyle::DiagCross);
                    } else {
                        c.setBrushPattern(toneGetGraphic(static_cast<int>(i % 3)));
                    }
                    c.polygon(shapes[i].data(), static_cast<int>(shapes[i].size()));
                }
            });
        };
        EXPECT_EQ(paint(true), paint(false)) << k.scroll.x() << "," << k.scroll.y();
    }
}

// Each text is drawn twice at every point, the second round through the cache, and the colour
// changes with the point and the round. A cached text in a stale colour or place therefore differs
// from a fresh one. Escapements are in tenths of a degree, including negative angles and 3599.
TEST(Canvas, TextsFromTheTextCacheGiveThePixelsOfTextsDrawnAfresh)
{
    app();
    struct Case {
        const char* text;
        int height;
        int escapement;
    };
    const Case cases[] = {{"123-4", -12, 0},   {"宅地", -47, 0},     {"A-12", -47, 1234},
                          {"道路", -70, 450},  {"名前ABC", 20, 2700}, {"x", -5, 3599},
                          {"長い名前の道路", -9, -300}};
    // Reference points inside, near and across the device's edges, on a scrolled painter.
    const QPoint points[] = {{150, 120}, {40, 30}, {3, 200}, {290, 1}, {-20, 100}, {100, -8}};
    for (const Case& k : cases) {
        auto paint = [&](bool shortcuts) {
            const QPoint scroll(-17, 9);
            return paintScrolled(scroll, QSize(300, 240), shortcuts, [&](Canvas& c) {
                c.setTransparent(true);
                c.setFontHeight(k.height);
                c.setFontEscapement(k.escapement);
                for (int round = 0; round < 2; ++round)
                    for (QPoint at : points) {
                        c.setFontColor(static_cast<TColor>(0x2040F0 + 0x10 * at.x() + round));
                        // The points are shifted by the scroll so they are relative to the view;
                        // some fall outside the device.
                        c.textOut(at.x() + scroll.x(), at.y() + scroll.y(), k.text);
                    }
            });
        };
        const QImage fresh = paint(false);
        // A blank result is ruled out first, so the equality is not between two empty images.
        EXPECT_NE(fresh, whiteImage(300, 240)) << k.text;
        EXPECT_EQ(paint(true), fresh) << k.text << " " << k.height << " " << k.escapement;
    }
}

// Large texts and glyphs that reach beyond their box (descenders, a dot apart from its stem,
// marks) at many angles: their dots are kept only from the part of the image they can reach,
// and still stand exactly where the painter puts them.
TEST(Canvas, LargeTurnedTextsFromTheTextCacheGiveThePixelsOfTextsDrawnAfresh)
{
    app();
    struct Case {
        const char* text;
        int height;
    };
    const Case cases[] = {{"jgy_", -30}, {"j", -30}, {"j", -300}, {"地番（〜）", -120}, {"Åj", 90}, {"f", -700}};
    const QPoint points[] = {{500, 520}, {733, 801}, {90, 400}, {420, 60}};
    // Heights up to -700 on a 1000x1000 view, with six angles each, test large glyphs whose ink
    // reaches outside their cell.
    for (const Case& k : cases)
        for (int escapement : {0, 300, 900, 1234, 2100, 2700}) {
            auto paint = [&](bool shortcuts) {
                return paintScrolled(QPoint(0, 0), QSize(1000, 1000), shortcuts, [&](Canvas& c) {
                    c.setTransparent(true);
                    c.setFontHeight(k.height);
                    c.setFontEscapement(escapement);
                    for (int round = 0; round < 2; ++round)
                        for (QPoint at : points)
                            c.textOut(at.x(), at.y(), k.text);
                });
            };
            const QImage fresh = paint(false);
            EXPECT_NE(fresh, whiteImage(1000, 1000)) << k.text;
            EXPECT_EQ(paint(true), fresh) << k.text << " " << k.height << " " << escapement;
        }
}

// 60 random pieces up to 30 dots long, some crossing the view's edges. The second round moves each
// piece 3 dots right and changes its colour, so a cached piece must be placed and coloured afresh.
// Width 1 is included.
TEST(Canvas, ShortWideLinesFromTheLineCacheGiveThePixelsOfLinesDrawnAfresh)
{
    app();
    auto* rng = QRandomGenerator::global();
    struct Case {
        QPoint scroll;
        int width;
    };
    for (const Case& k : {Case{{0, 0}, 2}, Case{{-41, 17}, 3}, Case{{250, -90}, 6}, Case{{5, 5}, 9},
                          Case{{-13, 29}, 1}}) {
        // Pieces as a dashed pen cuts them, some across the view's edges, each drawn twice
        // so that the second comes from the cache.
        std::vector<std::pair<QPoint, QPoint>> pieces;
        for (int i = 0; i < 60; ++i) {
            const QPoint a(k.scroll.x() + rng->bounded(-20, 300), k.scroll.y() + rng->bounded(-20, 220));
            pieces.emplace_back(a, a + QPoint(rng->bounded(-30, 31), rng->bounded(-30, 31)));
        }
        auto paint = [&](bool shortcuts) {
            return paintScrolled(k.scroll, QSize(280, 200), shortcuts, [&](Canvas& c) {
                c.setPenWidth(k.width);
                for (int round = 0; round < 2; ++round)
                    for (auto [a, b] : pieces) {
                        c.setPenColor(static_cast<TColor>(0x30A000 + a.x() + round));
                        c.moveTo(a.x() + 3 * round, a.y());
                        c.lineTo(b.x() + 3 * round, b.y());
                    }
            });
        };
        EXPECT_EQ(paint(true), paint(false)) << k.width;
    }
}

// The hatch's gaps keep the blue beneath rather than taking a background colour: (0, 0), (7, 0)
// and (9, 9) lie on hatch lines, and (3, 0) lies in a gap.
TEST(Canvas, DiagonalCrossHatchKeepsWhatLiesBeneathInItsGaps)
{
    app();
    QImage img = whiteImage(16, 16);
    img.fill(QColor(0, 0, 255));
    {
        Canvas c(img);
        c.setBrushStyle(BrushStyle::DiagCross);
        c.setBrushColor(0x000000FF);
        c.fillRect(0, 0, 16, 16);
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(7, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(9, 9), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(3, 0), qRgb(0, 0, 255));
}

// The text point is the top-left of the text's cell. At escapement 0 the ink lies right of and
// below (50, 250). At 900, a quarter turn counterclockwise, it lies above that point and to its
// right: y from -200 to 0, x within 40.
TEST(Canvas, TextStandsBelowAndRightOfItsPointAndTurnsWithTheEscapement)
{
    app();
    struct Case {
        int escapement;
        QRect expected; // where every inked pixel must lie, relative to the text point
    };
    const std::string text = "ABC";
    for (const Case& k : {Case{0, QRect(0, 0, 200, 40)}, Case{900, QRect(0, -200, 40, 201)}}) {
        QImage img = whiteImage(300, 300);
        int width = 0;
        int height = 0;
        {
            Canvas c(img);
            c.setFontHeight(-20);
            c.setTransparent(true);
            c.setFontEscapement(k.escapement);
            width = c.textWidth(text);
            height = c.textHeight(text);
            c.textOut(50, 250, text);
        }
        EXPECT_GT(width, 20);
        EXPECT_GE(height, 20);
        EXPECT_LE(height, 30);
        int inked = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++inked;
                    ASSERT_TRUE(k.expected.contains(x - 50, y - 250)) << k.escapement << ": " << x << "," << y;
                }
        EXPECT_GT(inked, 30);
    }
}

// An opaque text fills its whole box with the background colour, including the dots the glyph
// leaves bare such as (6, 6). A transparent text keeps the blue there.
TEST(Canvas, OpaqueTextFillsItsBoxWithTheBackgroundColour)
{
    app();
    for (bool transparent : {false, true}) {
        QImage img = whiteImage(100, 40);
        img.fill(QColor(0, 0, 255));
        {
            Canvas c(img);
            c.setFontHeight(-16);
            c.setBackColor(0x0000FF00);
            c.setTransparent(transparent);
            c.textOut(5, 5, "i");
        }
        EXPECT_EQ(img.pixel(6, 6), transparent ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    }
}

TEST(Canvas, JapaneseFacesResolveToTheIpaFaces)
{
    app();
    // The substitutes are installed before the fonts are built, so QFontInfo reports the
    // substituted families.
    canvasInstallFontSubstitutes();
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("IPAGothic"));
    QFont m(QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(QFontInfo(m).family(), QStringLiteral("IPAMincho"));
}

namespace {

// A one-bit raster: a black frame and a black line in the middle on white.
QImage lineRaster(int w, int h)
{
    // Index 0 is black and 1 is white; fill(1) whitens everything. The code then draws row h/2 and
    // column w/3 in black; for 80x40 these are row 20 and column 26.
    QImage r(w, h, QImage::Format_Mono);
    r.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    r.fill(1);
    for (int x = 0; x < w; ++x)
        r.setPixel(x, h / 2, 0);
    for (int y = 0; y < h; ++y)
        r.setPixel(w / 3, y, 0);
    return r;
}

void paintFills(QPainter& p)
{
    p.fillRect(0, 0, 40, 40, QColor(255, 0, 0));
    p.fillRect(40, 0, 40, 40, QColor(0, 128, 255));
}

} // namespace

// SrcAnd keeps the fills under white raster dots and blackens them under black dots. The emulated
// path on a device without raster operations must give exactly the pixels of the direct one: (5,
// 20) on the raster's line turns black, while (5, 5) keeps its red.
TEST(Canvas, AndCopyLaysDarkLineWorkOverFillsAlsoWhereTheDeviceCannotAnd)
{
    app();
    const QImage raster = lineRaster(80, 40);
    QImage direct = whiteImage(80, 40);
    {
        QPainter p(&direct);
        paintFills(p);
        Canvas c(p, 96);
        ASSERT_TRUE(c.hasRasterOps());
        c.setCopyMode(CopyMode::SrcAnd);
        c.draw(0, 0, raster);
    }
    EXPECT_TRUE(isBlack(direct, 5, 20));
    EXPECT_EQ(direct.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(direct.pixel(60, 5), qRgb(0, 128, 255));

    QImage emulated = whiteImage(80, 40);
    {
        NoRasterOpDevice dev(&emulated);
        QPainter p(&dev);
        paintFills(p);
        Canvas c(p, 96);
        ASSERT_FALSE(c.hasRasterOps());
        c.setCopyMode(CopyMode::SrcAnd);
        c.draw(0, 0, raster);
        c.setCopyMode(CopyMode::SrcCopy);
    }
    EXPECT_EQ(emulated, direct);
}

TEST(Canvas, LargeRasterShowsItsCurrentPixelsInEveryVisiblePart)
{
    app();
    QImage raster(1300, 900, QImage::Format_Mono);
    raster.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            raster.setPixel(x, y, rng->bounded(2));
    // Between rounds, one pixel is flipped and the view moves 7 dots right. In round 1 the view
    // starts at x 307, so the flipped (310, 210) lies inside it, and stale raster pixels would
    // fail the comparison.
    for (int round = 0; round < 2; ++round) {
        const QRect view(300 + round * 7, 200, 640, 480);
        QImage out = whiteImage(view.width(), view.height());
        {
            QPainter p(&out);
            p.translate(-view.topLeft());
            Canvas c(p, 96, view);
            c.draw(0, 0, raster);
        }
        const QImage expected = raster.copy(view).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(out, expected) << round;
        raster.setPixel(view.left() + 10, view.top() + 10, 1 - raster.pixelIndex(view.left() + 10, view.top() + 10));
    }
}

TEST(Canvas, AndCopyOfALargeRasterStaysInsideTheVisiblePartOfAScrolledView)
{
    app();
    QImage raster(1200, 1000, QImage::Format_Mono);
    raster.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            raster.setPixel(x, y, rng->bounded(4) ? 1 : 0);
    // The clip and the canvas's visible area are smaller than the painted view. Only black raster
    // dots inside the visible area may darken the orange; everything else keeps it. About one dot
    // in four is black.
    const QRect view(333, 211, 300, 200);
    const QRect visible(340, 220, 250, 150); // a smaller paint rectangle inside the view
    QImage out(view.size(), QImage::Format_RGB32);
    out.fill(QColor(200, 100, 50));
    {
        QPainter p(&out);
        p.translate(-view.topLeft());
        p.setClipRect(visible);
        Canvas c(p, 96, visible);
        c.setCopyMode(CopyMode::SrcAnd);
        c.draw(0, 0, raster);
    }
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QPoint at = QPoint(x, y) + view.topLeft();
            const bool black = visible.contains(at) && raster.pixelIndex(at.x(), at.y()) == 0;
            ASSERT_EQ(out.pixel(x, y), black ? qRgb(0, 0, 0) : qRgb(200, 100, 50)) << at.x() << "," << at.y();
        }
}

// A 4:1 reduction could drop one-dot lines. The column at x 133 lands near x 33 and row 200 near
// row 50, so (20, 50) must be darker than white, while (80, 10), away from both lines, stays
// white.
TEST(Canvas, ReducedOneBitRasterKeepsItsThinLines)
{
    app();
    const QImage raster = lineRaster(400, 400);
    QImage out = whiteImage(100, 100);
    {
        Canvas c(out);
        c.stretchDraw(QRect(0, 0, 100, 100), raster);
    }
    EXPECT_LT(qGray(out.pixel(20, 50)), 255);
    EXPECT_EQ(out.pixel(80, 10), qRgb(255, 255, 255));
}

// Drawing on a pf1bit bitmap must leave the image at depth 1: row 5 holds the black line and row 2
// stays white.
TEST(Canvas, DrawingOnAOneBitBitmapKeepsItOneBit)
{
    app();
    Bitmap bmp(30, 10, pf1bit);
    ASSERT_FALSE(bmp.isEmpty());
    {
        Canvas c(bmp);
        c.moveTo(0, 5);
        c.lineTo(30, 5);
    }
    EXPECT_TRUE(bmp.isOneBit());
    EXPECT_EQ(bmp.image().depth(), 1);
    EXPECT_EQ(qGray(bmp.image().pixel(10, 5)), 0);
    EXPECT_EQ(qGray(bmp.image().pixel(10, 2)), 255);
}

// On a PDF page, the canvas reports no raster operations and takes the writer's resolution as its
// dpi. A tone fill, an and-copy stretch, an inverting pen and turned text must all still be
// written out; the only check is that the file exceeds 500 bytes.
TEST(Canvas, PdfPageTakesAndCopiesTextsAndLinesWithoutRasterOperations)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        QPainter p(&pdf);
        Canvas c(p, pdf.resolution());
        EXPECT_FALSE(c.hasRasterOps());
        EXPECT_EQ(c.dpiX(), 300);
        c.setBrushPattern(toneGetGraphic(1));
        const QPoint tri[] = {{10, 10}, {400, 10}, {200, 300}};
        c.polygon(tri, 3);
        c.setCopyMode(CopyMode::SrcAnd);
        c.stretchDraw(QRect(0, 0, 600, 500), lineRaster(300, 250));
        c.setCopyMode(CopyMode::SrcCopy);
        c.setPenMode(PenMode::Not); // no inversion on paper: drawn as a plain line
        c.moveTo(0, 0);
        c.lineTo(100, 100);
        c.setFontEscapement(900);
        c.textOut(50, 400, "地番 12");
    }
    EXPECT_GT(QFileInfo(path).size(), 500);
}

// Shapes and texts at the ends of the int range (a damaged figure's) are drawn without
// overflow, and what reaches the device is there: a fill or an ellipse around the whole device
// covers it, a line through it crosses it.
TEST(Canvas, ShapesAtTheEndsOfTheIntRangeCrossTheDevice)
{
    app();
    // Red in the 0x00BBGGRR layout.
    const TColor red = 0x0000FF;
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
        QPoint inked; // a pixel the shape covers
    };
    // fillRect takes two corners, so these corners span the whole int range. That span, INT_MAX -
    // INT_MIN = 2^32 - 1, does not fit in an int.
    const Case cases[] = {
        {"fill", [&](Canvas& c) { c.setBrushColor(red); c.fillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, {99, 99}},
        {"ellipse", [&](Canvas& c) { c.setBrushColor(red); c.ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, {50, 50}},
        {"thin line", [&](Canvas& c) { c.moveTo(INT_MIN, 50); c.lineTo(INT_MAX, 50); }, {30, 50}},
        {"wide line", [&](Canvas& c) { c.setPenWidth(3); c.moveTo(INT_MIN, 50); c.lineTo(INT_MAX, 50); }, {30, 50}},
        {"thin polyline", [&](Canvas& c) {
             const QPoint pts[] = {{INT_MIN, 40}, {INT_MAX, 40}, {INT_MAX, INT_MIN}};
             c.polyline(pts, 3);
         }, {30, 40}},
        {"thin polygon", [&](Canvas& c) {
             c.setBrushColor(red);
             const QPoint pts[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
             c.polygon(pts, 4);
         }, {10, 90}},
        {"widest pen", [&](Canvas& c) { c.setPenWidth(INT_MAX); c.moveTo(0, 0); c.lineTo(100, 100); }, {90, 10}},
    };
    for (const Case& k : cases) {
        QImage img = whiteImage(100, 100);
        {
            Canvas c(img);
            k.draw(c);
        }
        // Each case names one pixel that the shape must cover.
        EXPECT_NE(img.pixel(k.inked), qRgb(255, 255, 255)) << k.what;
    }
    // Through a painter that moves everything right and down, as a scrolled view's does.
    QImage img = whiteImage(100, 100);
    {
        QPainter p(&img);
        // With the painter shifted by (10, 10), a text at INT_MAX would wrap to negative
        // coordinates if the shift were added in int. Both texts must leave the image white.
        p.translate(10, 10);
        Canvas c(p, 96);
        c.setTransparent(true);
        c.textOut(INT_MAX, INT_MAX, "W");
        c.textOut(INT_MIN, INT_MIN, "W");
    }
    EXPECT_EQ(img, whiteImage(100, 100));
}

namespace {

// A text through a painter that reduces it `reduction` times about its point, (200, 200) on
// a 400-dot image: black ink on a green box when not transparent. Its extents go to `extent`.
QImage reducedText(int height, double reduction, int escapement, bool transparent, const std::string& text,
                   QSize* extent)
{
    // The painter shrinks everything by `reduction` about (200, 200) on a 600 dpi canvas.
    // fontHeight() must return the height as asked, even beyond the largest font. The extents are
    // taken before drawing.
    QImage img = whiteImage(400, 400);
    {
        QPainter p(&img);
        p.translate(200, 200);
        p.scale(1 / reduction, 1 / reduction);
        Canvas c(p, 600);
        c.setFontHeight(height);
        EXPECT_EQ(c.fontHeight(), height); // as asked, as the device reports it
        c.setFontEscapement(escapement);
        c.setTransparent(transparent);
        c.setBackColor(0x00FF00);
        c.setFontColor(0);
        *extent = QSize(c.textWidth(text), c.textHeight(text));
        c.textOut(0, 0, text);
    }
    return img;
}

// The box of the pixels of `color`.
QRect boxOf(const QImage& img, QRgb color)
{
    // The union of one-dot rectangles; it is empty when the colour is absent.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == color)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

// A text beyond the largest font the font engine is given keeps its size and place: reduced
// to the same size on the image as a text within it, it gives the same ink and background
// box, turned or not, and its extents are those of its height.
TEST(Canvas, TextsBeyondTheLargestFontKeepTheirSizeAndPlace)
{
    // Each large text is reduced by |height|/100, so it stands about 100 dots tall, and is
    // compared with an 8000-dot text reduced by 80. The ink and background corners must agree
    // within 2 dots (Manhattan distance). The extents scale by r = |height|/8000; for -30000, r is
    // 3.75 and the tolerance is 7.5.
    app();
    struct Case {
        int height;
        int escapement;
        bool transparent;
    };
    constexpr int kWithin = 8000;
    const std::string text = "■W";
    for (const Case& k : {Case{-kCanvasMaxDrawnSize - 1, 0, true}, Case{-30000, 0, false}, Case{-56000, 450, true},
                          Case{-kCanvasMaxTextSize, 2700, false}, Case{60000, 1234, false}}) {
        const double big = std::abs(static_cast<double>(k.height));
        // The reference keeps the sign of the height, so both texts use the same kind of height.
        const int within = k.height < 0 ? -kWithin : kWithin;
        QSize bigExtent, withinExtent;
        const QImage a = reducedText(k.height, big / 100, k.escapement, k.transparent, text, &bigExtent);
        const QImage b = reducedText(within, kWithin / 100.0, k.escapement, k.transparent, text, &withinExtent);
        const QRect ink = boxOf(a, qRgb(0, 0, 0)), expected = boxOf(b, qRgb(0, 0, 0));
        ASSERT_GT(expected.height(), 50);
        EXPECT_LE((ink.topLeft() - expected.topLeft()).manhattanLength(), 2) << k.height;
        EXPECT_LE((ink.bottomRight() - expected.bottomRight()).manhattanLength(), 2) << k.height;
        const QRect back = boxOf(a, qRgb(0, 255, 0)), expectedBack = boxOf(b, qRgb(0, 255, 0));
        EXPECT_EQ(back.isEmpty(), k.transparent);
        EXPECT_LE((back.topLeft() - expectedBack.topLeft()).manhattanLength(), 2) << k.height;
        EXPECT_LE((back.bottomRight() - expectedBack.bottomRight()).manhattanLength(), 2) << k.height;
        // Within the rounding of the smaller text's extents and font size, enlarged.
        const double r = big / kWithin;
        EXPECT_NEAR(bigExtent.width(), withinExtent.width() * r, 2 * r) << k.height;
        EXPECT_NEAR(bigExtent.height(), withinExtent.height() * r, 2 * r) << k.height;
    }
}

// Heights beyond what any page or screen can show (a damaged figure's) are drawn at the largest
// text height, the lowest int included, without overflow.
TEST(Canvas, TextsBeyondTheLargestTextHeightAreDrawnAtIt)
{
    // Heights beyond kCanvasMaxTextSize, up to INT_MIN and INT_MAX and of both signs, must give
    // the same image and extents as exactly kCanvasMaxTextSize, turned 30 degrees.
    app();
    const double reduction = kCanvasMaxTextSize / 100.0;
    for (int sign : {-1, 1}) {
        QSize largest;
        const QImage atLargest = reducedText(sign * kCanvasMaxTextSize, reduction, 300, false, "地番", &largest);
        EXPECT_NE(atLargest, whiteImage(400, 400));
        for (int h : {sign * (kCanvasMaxTextSize + 1), sign < 0 ? INT_MIN : INT_MAX}) {
            QSize extent;
            EXPECT_EQ(reducedText(h, reduction, 300, false, "地番", &extent), atLargest) << h;
            EXPECT_EQ(extent, largest) << h;
        }
    }
    // At 1:1, reaching over the device from the far ends of the int range.
    for (int h : {INT_MIN, INT_MAX}) {
        QImage img = whiteImage(100, 100);
        Canvas c(img);
        c.setFontHeight(h);
        c.setTransparent(true);
        // At the largest height, "■" placed at -kCanvasMaxTextSize/4 covers the 100x100 device, so
        // its centre must be black. The texts at the far corners must be drawn without
        // overflowing.
        c.textOut(-kCanvasMaxTextSize / 4, -kCanvasMaxTextSize / 4, "■"); // over the device
        c.textOut(INT_MIN, INT_MAX, "地番");
        c.textOut(INT_MAX, INT_MIN, "地番");
        EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 0)) << h;
    }
}

// Texts within the largest font are drawn by the font at their height as they stand, without
// any scaling of the painter: the pixels of the plain painter's text, on the screen and on a
// reduced page, for every escapement and background mode.
TEST(Canvas, TextsWithinTheLargestFontAreThePlainFontsPixels)
{
    // The reference is a plain QPainter text with a fully hinted font without anti-aliasing, at
    // pixel size -height. The baseline sits at the ascent below the point, and an opaque
    // background is a green box of advance by font height. Both shortcut settings must match it,
    // and so must the extents.
    app();
    struct Case {
        int height;
        int escapement;
        bool transparent;
        double reduction;
    };
    for (const Case& k : {Case{-12, 0, true, 1}, Case{-47, 1234, true, 1}, Case{-30, 0, false, 1},
                          Case{-200, 450, false, 1}, Case{-3000, 2700, true, 16},
                          Case{-kCanvasMaxDrawnSize, 0, true, 64}, Case{-kCanvasMaxDrawnSize, 900, false, 64}}) {
        const std::string text = "地番12-3";
        for (bool shortcuts : {true, false}) {
            // The global switch is set back to on right after drawing, before the reference is
            // painted.
            canvasUseShortcuts(shortcuts);
            QSize extent;
            const QImage drawn = reducedText(k.height, k.reduction, k.escapement, k.transparent, text, &extent);
            canvasUseShortcuts(true);
            QImage plain = whiteImage(400, 400);
            {
                QFont f(QStringLiteral("ＭＳ ゴシック"));
                f.setStyleStrategy(QFont::NoAntialias);
                f.setHintingPreference(QFont::PreferFullHinting);
                f.setPixelSize(-k.height);
                const QFontMetrics fm(f);
                const QString s = QString::fromStdString(text);
                QPainter p(&plain);
                p.setRenderHint(QPainter::TextAntialiasing, false);
                p.translate(200, 200);
                p.scale(1 / k.reduction, 1 / k.reduction);
                // On a y-down device QPainter turns positive angles clockwise, so negating the
                // escapement (tenths of a degree) turns the text counterclockwise: 900 becomes -90
                // degrees.
                p.rotate(-k.escapement / 10.0);
                if (!k.transparent)
                    p.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), QColor(0, 255, 0));
                p.setFont(f);
                p.setPen(QColor(0, 0, 0));
                p.drawText(QPoint(0, fm.ascent()), s);
                EXPECT_EQ(extent, QSize(fm.horizontalAdvance(s), fm.height())) << k.height;
            }
            EXPECT_NE(drawn, whiteImage(400, 400));
            EXPECT_EQ(drawn, plain) << k.height << " " << k.escapement << " " << shortcuts;
        }
    }
}
