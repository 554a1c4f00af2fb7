// The image and position dialog driven through its controls and views: the one-point
// setting, picks, scrolling, the results and what reaches the caller.
#include "dialogs/defimg.h"

#include "formtest.h"
#include "model/imgdef.h"
#include "platform/paths.h"
#include "platform/satint.h"
#include "platform/ui.h"
#include "render/paintboxex.h"
#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// A white raster with a black first column and a black first row.
std::string writeRaster(const testutil::TempDir& dir, const char* name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        img.setPixel(0, y, qRgb(0, 0, 0));
    for (int x = 0; x < w; ++x)
        img.setPixel(x, 0, qRgb(0, 0, 0));
    std::string path = dir.file(name);
    EXPECT_TRUE(img.save(QString::fromStdString(path), "PNG"));
    return path;
}

TFrm_DefImg* dialog()
{
    return qobject_cast<TFrm_DefImg*>(QApplication::activeModalWidget());
}

// Runs the dialog with `act` inside it; `act` ends it (or "取消" does).
int run(TImgDef& def, const std::function<void(TFrm_DefImg*)>& act, const std::string& prefix = "")
{
    QTimer::singleShot(0, [act] {
        TFrm_DefImg* d = dialog();
        ASSERT_NE(d, nullptr);
        act(d);
        if (dialog() == d)
            d->Button4->click();
    });
    return showDefImg("位置設定", prefix, &def);
}

void moveMouse(TPaintBoxEx* view, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QPointF p(x, y);
    QMouseEvent e(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, mods);
    QApplication::sendEvent(view, &e);
}

void press(TPaintBoxEx* view, QEvent::Type type, int x, int y)
{
    QPointF p(x, y);
    QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

class DefImg : public ::testing::Test {
protected:
    testutil::TempDir dir;
    TImgDef def;
    void SetUp() override
    {
        ui::useScripted();
        def.imagePath = writeRaster(dir, "sheet.png", 3000, 2000);
        def.dpi = 200;
        def.scale = 1000;
        def.imgX1 = 1000;
        def.imgY1 = 2000;
        def.worldX1 = 5000.0;
        def.worldY1 = 3000.0;
        def.imgX2 = 1500;
        def.imgY2 = 1500;
        def.worldX2 = 4900.0;
        def.worldY2 = 3100.0;
    }
    static std::vector<std::string> messages() { return formtest::messages(); }
};

TEST_F(DefImg, RasterThatCannotBeLoadedGivesZero)
{
    TImgDef before = def;
    def.imagePath = "gone.png";
    EXPECT_EQ(showDefImg("位置設定", dir.path(), &def), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR-OPEN " + dir.file("gone.png")});
    EXPECT_EQ(def.dpi, before.dpi);
    EXPECT_EQ(def.width, 0);
}

TEST_F(DefImg, FieldsShowTheDefinitionAndConfirmReturnsTypedValues)
{
    int result = run(def, [](TFrm_DefImg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("位置設定"));
        EXPECT_TRUE(d->isMaximized());
        EXPECT_EQ(d->ED_IX1->text(), QStringLiteral("1000"));
        EXPECT_EQ(d->ED_SX1->text(), QStringLiteral("5000"));
        EXPECT_EQ(d->CB_DPI->currentText(), QStringLiteral("200"));
        EXPECT_EQ(d->CB_ZScale->currentText(), QStringLiteral("1000"));
        EXPECT_EQ(d->PaintBoxEx2->size(), QSize(254, 190));
        EXPECT_EQ(d->L_SLen->text(), QStringLiteral("141.421"));
        // Escape does nothing.
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_EQ(dialog(), d);
        d->ED_IX1->setText(QStringLiteral("1234abc"));
        d->ED_SY1->setText(QStringLiteral("3000.125m"));
        d->CB_DPI->setEditText(QStringLiteral(" 400 "));
        d->CB_ZScale->setEditText(QStringLiteral("2500"));
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(def.imgX1, 1234);
    EXPECT_DOUBLE_EQ(def.worldY1, 3000.125);
    EXPECT_EQ(def.dpi, 400);
    EXPECT_EQ(def.scale, 2500);
    EXPECT_EQ(def.width, 3000);
    EXPECT_EQ(def.height, 2000);
}

TEST_F(DefImg, CancelKeepsTheDefinitionAndTheFrameConfirms)
{
    TImgDef before = def;
    EXPECT_EQ(run(def, [](TFrm_DefImg* d) { d->ED_IX1->setText(QStringLiteral("7")); }), 1);
    EXPECT_EQ(def.imgX1, before.imgX1);
    EXPECT_EQ(def.width, 0);
    EXPECT_EQ(run(def, [](TFrm_DefImg* d) {
                  d->ED_IX1->setText(QStringLiteral("7"));
                  d->close();
              }),
              2);
    EXPECT_EQ(def.imgX1, 7);
}

TEST_F(DefImg, EnterInAFieldStartsNoPickAndGrowsNoList)
{
    EXPECT_EQ(run(def, [](TFrm_DefImg* d) {
                  d->CB_DPI->lineEdit()->selectAll();
                  QTest::keyClicks(d->CB_DPI->lineEdit(), "250");
                  QTest::keyClick(d->CB_DPI->lineEdit(), Qt::Key_Return);
                  d->ED_IX1->setFocus();
                  QTest::keyClick(d->ED_IX1, Qt::Key_Return);
                  // Only the four "マウス指示" start a pick.
                  EXPECT_EQ(d->mode, 0);
                  EXPECT_EQ(d->CB_DPI->count(), 5);
                  EXPECT_EQ(d->CB_ZScale->count(), 7);
                  d->Button3->click();
              }),
              2);
    EXPECT_EQ(def.dpi, 250);
}

// Typed numbers stand as typed: "250" is not completed to the listed "2500", nor "10" to "100".
TEST_F(DefImg, TypedNumbersAreNotCompletedFromTheLists)
{
    EXPECT_EQ(run(def, [](TFrm_DefImg* d) {
                  d->activateWindow();
                  EXPECT_TRUE(QTest::qWaitForWindowActive(d)); // completion works in the active window
                  for (QComboBox* box : {d->CB_DPI, d->CB_ZScale}) {
                      box->setFocus();
                      box->lineEdit()->selectAll();
                      QTest::keyClicks(box->lineEdit(), box == d->CB_DPI ? "10" : "250");
                      QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
                  }
                  EXPECT_EQ(d->CB_DPI->currentText(), QStringLiteral("10"));
                  EXPECT_EQ(d->CB_ZScale->currentText(), QStringLiteral("250"));
                  d->Button3->click();
              }),
              2);
    EXPECT_EQ(def.dpi, 10);
    EXPECT_EQ(def.scale, 250);
}

// A resolution or a scale is a whole number of 1 to 1 000 000 that the box holds wholly: any
// other is refused at "確定", at a pick (which reads the fields) and at the window frame (which
// confirms too). The message names the box and the text, the previous value goes back into the
// box, the dialog stays open, and the working copy, the caller and the Def file keep it.
TEST_F(DefImg, ResolutionAndScaleOutsideTheRangeAreRefused)
{
    enum class Route { Confirm, Pick, Frame };
    struct Box {
        QComboBox* TFrm_DefImg::*box;
        const char* what;
        const char* previous;
    };
    const Box boxes[] = {{&TFrm_DefImg::CB_DPI, "イメージ解像度", "200"}, {&TFrm_DefImg::CB_ZScale, "図面縮尺", "1000"}};
    const char* typed[] = {"0", "-1", "0.0000001", "2147483648", "99999999999", "1000001", "300abc", "", "300.5"};
    for (const Box& b : boxes) {
        for (Route route : {Route::Confirm, Route::Pick, Route::Frame}) {
            SCOPED_TRACE(std::string(b.what) + " route " + std::to_string(static_cast<int>(route)));
            TImgDef edited = def;
            const int result = run(edited, [&](TFrm_DefImg* d) {
                QComboBox* box = d->*b.box;
                for (const char* t : typed) {
                    SCOPED_TRACE(t);
                    box->setEditText(QString::fromLatin1(t));
                    switch (route) {
                    case Route::Confirm: QTest::mouseClick(d->Button3, Qt::LeftButton); break;
                    case Route::Frame: d->close(); break;
                    case Route::Pick:
                        QTest::mouseClick(d->Button1, Qt::LeftButton);
                        moveMouse(d->PaintBoxEx1, 30, 40);
                        QTest::mouseClick(d->PaintBoxEx1, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
                        EXPECT_EQ(d->work.imgX1, 30); // the pick itself is taken
                        EXPECT_EQ(d->mode, 0);
                        break;
                    }
                    EXPECT_EQ(dialog(), d);
                    EXPECT_TRUE(d->isVisible());
                    EXPECT_EQ(box->currentText(), QString::fromLatin1(b.previous));
                    EXPECT_EQ(d->work.dpi, 200);
                    EXPECT_EQ(d->work.scale, 1000);
                    const std::string kind = std::string(t) == "300.5" ? "整数" : "数値";
                    EXPECT_EQ(formtest::messages(),
                              std::vector<std::string>{std::string(b.what) + "「" + t + "」は使えません。"
                                                       "１から１００００００までの" + kind + "を入力してください。"});
                    ui::clearRecorded();
                }
                // The previous value back in the box now confirms, by the route that was refused.
                if (route == Route::Frame)
                    d->close();
                else
                    QTest::mouseClick(d->Button3, Qt::LeftButton);
            });
            EXPECT_EQ(result, 2);
            EXPECT_EQ(edited.dpi, 200);
            EXPECT_EQ(edited.scale, 1000);
            ASSERT_EQ(imgDefWrite(edited), 1);
            EXPECT_NE(testutil::readBytes(pathChangeExt(edited.imagePath, "Def")).find("\r\n200 1000 3000 2000\r\n"),
                      std::string::npos);
        }
    }
}

// The ends of the range and whole numbers written as reals are taken.
TEST_F(DefImg, ResolutionAndScaleWithinTheRangeAreTaken)
{
    const std::pair<const char*, const char*> typed[] = {{"1000000", "1"}, {"1", "1e6"}, {" 300.0 ", "2.5e3"}};
    const std::pair<int, int> taken[] = {{1000000, 1}, {1, 1000000}, {300, 2500}};
    for (size_t i = 0; i < std::size(typed); ++i) {
        SCOPED_TRACE(typed[i].first);
        TImgDef edited = def;
        EXPECT_EQ(run(edited, [&](TFrm_DefImg* d) {
                      d->CB_DPI->setEditText(QString::fromLatin1(typed[i].first));
                      d->CB_ZScale->setEditText(QString::fromLatin1(typed[i].second));
                      QTest::mouseClick(d->Button3, Qt::LeftButton);
                  }),
                  2);
        EXPECT_EQ(std::pair(edited.dpi, edited.scale), taken[i]);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(DefImg, OnePointSetsThePointHundredPixelsOnAndDropsTypedText)
{
    run(def, [](TFrm_DefImg* d) {
        d->ED_IX1->setText(QStringLiteral("55")); // lost: the working copy is used
        d->CB_DPI->setEditText(QStringLiteral("0")); // so is a resolution no sheet has, unread
        QTest::mouseClick(d->Button9, Qt::LeftButton);
        EXPECT_EQ(d->ED_IX1->text(), QStringLiteral("1000"));
        EXPECT_EQ(d->CB_DPI->currentText(), QStringLiteral("200"));
        EXPECT_EQ(d->ED_IX2->text(), QStringLiteral("1100"));
        EXPECT_EQ(d->ED_IY2->text(), QStringLiteral("2100"));
        EXPECT_EQ(d->ED_SX2->text(), QStringLiteral("4987.3"));
        EXPECT_EQ(d->ED_SY2->text(), QStringLiteral("3012.7"));
        EXPECT_EQ(d->L_SLen->text(), QStringLiteral("17.961"));
        EXPECT_EQ(d->L_ILen->text(), QStringLiteral("141.421"));
        EXPECT_EQ(d->L_LenRat->text(), QStringLiteral("0.127"));
        EXPECT_EQ(d->mode, 0);
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(def.imgX2, 1100);
    EXPECT_NEAR(def.worldX2, 4987.3, 1e-9);
    EXPECT_NEAR(def.worldY2, 3012.7, 1e-9);
    EXPECT_EQ(def.imgX1, 1000);
}

TEST_F(DefImg, OnePointFromAFarFirstPointStaysInRange)
{
    // A Def file's first point at the end of the int range (a damaged or foreign file).
    def.imgX1 = 2147483647;
    def.imgY1 = -2147483647 - 1;
    run(def, [](TFrm_DefImg* d) {
        QTest::mouseClick(d->Button9, Qt::LeftButton);
        EXPECT_EQ(d->ED_IX2->text(), QString::number(kSatIntLimit));
        EXPECT_EQ(d->ED_IY2->text(), QString::number(-kSatIntLimit));
        QTest::mouseClick(d->Button4, Qt::LeftButton);
    });
}

// A caller's definition without a resolution or scale a sheet can have opens with the raster's
// own resolution and the scale 1000, as a sheet without a Def file does, so "一点指示" has a
// length on the ground and "確定" hands back nothing out of range.
TEST_F(DefImg, DefinitionWithoutAResolutionOrScaleTakesTheDefaults)
{
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(11811); // 300 dpi
    img.setDotsPerMeterY(11811);
    def.imagePath = dir.file("own.png");
    ASSERT_TRUE(img.save(QString::fromStdString(def.imagePath), "PNG"));
    const std::pair<int, int> cases[] = {{0, -1}, {-5, 268435456}};
    for (auto [dpi, scale] : cases) {
        SCOPED_TRACE(dpi);
        TImgDef edited = def;
        edited.dpi = dpi;
        edited.scale = scale;
        EXPECT_EQ(run(edited, [&](TFrm_DefImg* d) {
                      EXPECT_EQ(d->CB_DPI->currentText(), QStringLiteral("300"));
                      EXPECT_EQ(d->CB_ZScale->currentText(), QStringLiteral("1000"));
                      QTest::mouseClick(d->Button9, Qt::LeftButton);
                      // 100 pixels at 300 dpi and 1:1000: 8.467 m.
                      EXPECT_EQ(d->ED_SX2->text(), QStringLiteral("4991.53333333333"));
                      QTest::mouseClick(d->Button3, Qt::LeftButton);
                  }),
                  2);
        EXPECT_EQ(edited.dpi, 300);
        EXPECT_EQ(edited.scale, 1000);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(DefImg, ShiftScrollsAtTheEdgesAndStopsAtTheRaster)
{
    run(def, [](TFrm_DefImg* d) {
        TPaintBoxEx* v = d->PaintBoxEx1;
        const int w = v->width(), h = v->height();
        ASSERT_GT(w, 128);
        ASSERT_GT(h, 128);
        EXPECT_EQ(d->vpRight - d->vpLeft, w);
        // Top-left corner at the raster's top-left: stays.
        moveMouse(v, 10, 10, Qt::ShiftModifier);
        EXPECT_EQ(QPoint(d->vpLeft, d->vpTop), QPoint(0, 0));
        // Bottom-right corner: both directions at once.
        moveMouse(v, w - 10, h - 10, Qt::ShiftModifier);
        EXPECT_EQ(QPoint(d->vpLeft, d->vpTop), QPoint(64, 64));
        moveMouse(v, 10, 10, Qt::ShiftModifier);
        EXPECT_EQ(QPoint(d->vpLeft, d->vpTop), QPoint(0, 0));
        // Without Shift only the mouse point and the status bar follow.
        moveMouse(v, w - 10, h - 10, Qt::ShiftModifier);
        moveMouse(v, 30, 40);
        EXPECT_EQ(QPoint(d->vpLeft, d->vpTop), QPoint(64, 64));
        EXPECT_EQ(imgDlgMousePoint, QPoint(94, 104));
        EXPECT_TRUE(d->StatusBar1->currentMessage().startsWith(QStringLiteral("入力なし (94, 104) (")))
            << d->StatusBar1->currentMessage().toStdString();
        // The overview drag moves the viewport by the image distance dragged.
        TPaintBoxEx* o = d->PaintBoxEx3;
        const double s = d->overviewScale;
        const int x0 = d->overviewRect.left() + 50, y0 = d->overviewRect.top() + 40;
        press(o, QEvent::MouseButtonPress, x0, y0);
        moveMouse(o, x0 + 10, y0);
        press(o, QEvent::MouseButtonRelease, x0 + 10, y0);
        const int dx = static_cast<int>(60 / s) - static_cast<int>(50 / s);
        EXPECT_EQ(d->vpLeft, 64 + dx);
        EXPECT_EQ(d->vpTop, 64);
        moveMouse(o, x0 + 40, y0);
        EXPECT_EQ(d->vpLeft, 64 + dx);
    });
}

TEST_F(DefImg, NarrowRasterScrolledRightIsDrawnShiftedRight)
{
    def.imagePath = writeRaster(dir, "narrow.png", 100, 80);
    run(def, [](TFrm_DefImg* d) {
        TPaintBoxEx* v = d->PaintBoxEx1;
        const int w = v->width();
        moveMouse(v, w - 10, 100, Qt::ShiftModifier);
        EXPECT_EQ(d->vpLeft, 100 - w);
        const int y = 40 - d->vpTop; // the view may be taller than the raster as well
        QImage shot = v->grab().toImage();
        EXPECT_EQ(shot.pixel(w - 100, y), qRgb(0, 0, 0));
        EXPECT_EQ(shot.pixel(w - 101, y), qRgb(255, 255, 255));
    });
}

TEST_F(DefImg, FrameCornerPickTakesTheMousePoint)
{
    TImgDef got;
    run(def, [](TFrm_DefImg* d) {
        TPaintBoxEx* v = d->PaintBoxEx1;
        d->ED_IX2->setText(QStringLiteral("1000")); // typed: reaches the copy with the pick
        d->ED_IY2->setText(QStringLiteral("1900"));
        QTest::mouseClick(d->Button5, Qt::LeftButton);
        EXPECT_EQ(d->mode, 3);
        moveMouse(v, 30, 40);
        EXPECT_TRUE(d->StatusBar1->currentMessage().startsWith(QStringLiteral("枠左上指示 (30, 40)")));
        QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300)); // the moved point counts
        EXPECT_EQ(d->mode, 0);
        EXPECT_EQ(d->ED_WSX->text(), QStringLiteral("30"));
        EXPECT_EQ(d->ED_WSY->text(), QStringLiteral("40"));
        EXPECT_EQ(d->work.frameX1, 30);
        EXPECT_EQ(d->L_ILen->text(), QStringLiteral("100.000"));
        EXPECT_EQ(d->L_IAng->text(), QStringLiteral("90.000"));
        // Mode 0: a click changes nothing.
        moveMouse(v, 60, 70);
        QTest::mouseClick(v, Qt::LeftButton);
        EXPECT_EQ(d->ED_WSX->text(), QStringLiteral("30"));
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    EXPECT_EQ(def.frameX1, 30);
    EXPECT_EQ(def.frameY1, 40);
    EXPECT_EQ(def.imgY2, 1900);
    // The mouse point carries over to the next dialog.
    run(def, [](TFrm_DefImg*) { EXPECT_EQ(imgDlgMousePoint, QPoint(60, 70)); });
}

TEST_F(DefImg, WindowOpensAtItsDesignSizeWithTheWholeResultBarInside)
{
    // Restored from maximised, the dialog is 1024 x 768; every result stays inside it.
    TFrm_DefImg d;
    d.show();
    EXPECT_EQ(d.size(), QSize(1024, 768));
    for (QLabel* l : {d.L_ILen, d.L_IAng, d.L_SLen, d.L_SAng, d.L_LenRat, d.L_RotAng}) {
        const QRect r(l->mapTo(&d, QPoint(0, 0)), l->size());
        EXPECT_TRUE(d.rect().contains(r)) << l->objectName().toStdString();
        EXPECT_GE(r.width(), l->fontMetrics().horizontalAdvance(QStringLiteral("-99999.999")));
    }
}

// The controls and results the operator reads and presses, with their place in the window.
std::vector<std::pair<QWidget*, QRect>> readAndPressed(TFrm_DefImg& d)
{
    std::vector<std::pair<QWidget*, QRect>> out;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisibleTo(&d) || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QLabel*>(w) || qobject_cast<QStatusBar*>(w) || qobject_cast<TPaintBoxEx*>(w))
            out.emplace_back(w, QRect(w->mapTo(&d, QPoint(0, 0)), w->size()));
    }
    return out;
}

// A maximised window on a 1024 x 768 screen with a 40-pixel task bar is 1024 x 728 with its
// frame, about 700 inside it: the views give up height, and every field, button and result,
// the second result row and the status bar included, stays inside the window, apart from the
// others. The overview is fitted to its view's new height.
TEST_F(DefImg, ShortWindowKeepsEveryControlAndResultInside)
{
    TFrm_DefImg probe;
    EXPECT_LE(probe.minimumSizeHint().height(), 700);
    def.imagePath = writeRaster(dir, "tall.png", 1000, 3000);
    for (int height : {740, 700, 660}) {
        SCOPED_TRACE(height);
        run(def, [&](TFrm_DefImg* d) {
            d->setWindowState(Qt::WindowNoState);
            d->resize(1024, height);
            QApplication::processEvents();
            ASSERT_EQ(d->height(), height);
            const auto all = readAndPressed(*d);
            for (size_t i = 0; i < all.size(); ++i) {
                const std::string name = all[i].first->objectName().toStdString();
                EXPECT_TRUE(d->rect().contains(all[i].second)) << name;
                for (size_t j = i + 1; j < all.size(); ++j) {
                    if (all[i].first->parentWidget() == all[j].first->parentWidget()) {
                        EXPECT_FALSE(all[i].second.intersects(all[j].second))
                            << name << " over " << all[j].first->objectName().toStdString();
                    }
                }
            }
            for (QWidget* w : std::initializer_list<QWidget*>{d->Button3, d->Button4, d->L_SLen, d->L_SAng,
                                                              d->L_RotAng, d->StatusBar1})
                EXPECT_TRUE(d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size())))
                    << w->objectName().toStdString();
            // The second result row lies below the first and above the status bar.
            EXPECT_GT(d->L_SLen->mapTo(d, QPoint(0, 0)).y(), d->L_ILen->mapTo(d, QPoint(0, 0)).y());
            EXPECT_LE(d->L_SLen->mapTo(d, QPoint(0, d->L_SLen->height())).y(), d->StatusBar1->y());
            const int viewHeight = d->PaintBoxEx3->height();
            if (height <= 700) {
                EXPECT_LT(viewHeight, 190);
            }
            EXPECT_GE(viewHeight, 120);
            EXPECT_EQ(d->PaintBoxEx2->height(), viewHeight);
            // The sheet is taller than wide: its overview takes 0.9 of the view's height.
            EXPECT_DOUBLE_EQ(d->overviewScale, 0.9 * viewHeight / 3000);
            const QRect r = d->overviewRect;
            EXPECT_TRUE(d->PaintBoxEx3->rect().contains(r));
            EXPECT_EQ(d->overview.height(), r.bottom() - r.top());
            EXPECT_EQ(d->overview.height(), static_cast<int>(3000 * d->overviewScale));
        });
    }
}

// On a large screen the column keeps its design: views 254 x 190 at 2 and 194, the groups from
// 388, the buttons at 682; below them the window is empty.
TEST_F(DefImg, TallWindowKeepsTheDesignedColumn)
{
    TFrm_DefImg d;
    d.resize(1600, 1000);
    d.show();
    QApplication::processEvents();
    QWidget* column = d.findChild<QWidget*>(QStringLiteral("Panel1"));
    ASSERT_NE(column, nullptr);
    auto at = [column](QWidget* w) { return QRect(w->mapTo(column, QPoint(0, 0)), w->size()); };
    const int viewX = (column->width() - 254) / 2;
    EXPECT_EQ(at(d.PaintBoxEx2), QRect(viewX, 2, 254, 190));
    EXPECT_EQ(at(d.PaintBoxEx3), QRect(viewX, 194, 254, 190));
    const std::pair<const char*, int> tops[] = {{"GroupBox1", 388}, {"GroupBox2", 466}, {"GroupBox3", 544},
                                                {"GroupBox4", 604}, {"Button4", 682}, {"Button3", 682}};
    for (auto [name, top] : tops) {
        QWidget* w = column->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(at(w).top(), top) << name;
    }
    EXPECT_EQ(at(d.Button3), QRect(140, 682, 90, 28));
}

// Plane coordinates such as -123456.789 show whole in the face the fields are drawn in, as do
// the longest numbers of the other fields; the groups' controls stay apart and inside them.
TEST_F(DefImg, NumericFieldsShowTheirLongestNumbersWhole)
{
    TFrm_DefImg d;
    d.show();
    formtest::expectFieldsShowWhole(&d, {{"ED_SX1", "-123456.789"}, {"ED_SY1", "-123456.789"},
                                         {"ED_SX2", "-123456.789"}, {"ED_SY2", "-123456.789"},
                                         {"ED_IX1", "-12345"},      {"ED_IY1", "-12345"},
                                         {"ED_IX2", "-12345"},      {"ED_IY2", "-12345"},
                                         {"ED_WSX", "-12345"},      {"ED_WSY", "-12345"},
                                         {"ED_WEX", "-12345"},      {"ED_WEY", "-12345"},
                                         {"CB_DPI", "1200"},        {"CB_ZScale", "100000"}});
    if (const char* shots = std::getenv("NURIVO_SHOT_DIR")) {
        d.ED_SX1->setText(QStringLiteral("-45678.123"));
        d.ED_SY1->setText(QStringLiteral("-123456.789"));
        d.ED_SX2->setText(QStringLiteral("-45778.123"));
        d.ED_SY2->setText(QStringLiteral("-123356.789"));
        for (QLineEdit* e : {d.ED_SX1, d.ED_SY1, d.ED_SX2, d.ED_SY2})
            e->setCursorPosition(e->text().size()); // as after typing
        QTest::qWait(100);
        d.screen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + QStringLiteral("/defimg.png"));
    }
    QWidget* column = d.findChild<QWidget*>(QStringLiteral("Panel1"));
    ASSERT_NE(column, nullptr);
    for (QGroupBox* g : column->findChildren<QGroupBox*>()) {
        EXPECT_TRUE(column->rect().contains(QRect(g->mapTo(column, QPoint(0, 0)), g->size())))
            << g->objectName().toStdString();
        const QList<QWidget*> parts = g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(g->rect().contains(parts[i]->geometry())) << parts[i]->objectName().toStdString();
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << g->objectName().toStdString() << ": " << parts[i]->objectName().toStdString() << " "
                    << parts[j]->objectName().toStdString();
        }
    }
}

TEST_F(DefImg, ViewsShowTheMarkersAndTheFrame)
{
    def.imgX1 = 100;
    def.imgY1 = 100;
    def.frameX1 = 20;
    def.frameY1 = 20;
    def.frameX2 = 400;
    def.frameY2 = 300;
    run(def, [](TFrm_DefImg* d) {
        QImage shot = d->PaintBoxEx1->grab().toImage();
        EXPECT_EQ(shot.pixel(100, 95), qRgb(255, 0, 0));   // point 1's cross, red
        EXPECT_EQ(shot.pixel(200, 20), qRgb(0, 128, 0));   // frame, green, 3 wide
        EXPECT_EQ(shot.pixel(200, 21), qRgb(0, 128, 0));
        QImage over = d->PaintBoxEx3->grab().toImage();
        const QRect r = d->overviewRect;
        EXPECT_EQ(over.pixel(r.left(), r.top() + 50), qRgb(255, 0, 0)); // the viewport over the border
        EXPECT_EQ(over.pixel(r.right(), r.bottom()), qRgb(128, 128, 128));
        moveMouse(d->PaintBoxEx1, 100, 100);
        QImage loupe = d->PaintBoxEx2->grab().toImage();
        EXPECT_EQ(loupe.pixel(10, 95), qRgb(255, 0, 0)); // cross hair
    });
}

// Coordinates typed far beyond any raster saturate: the views (the loupe doubles a position's
// distance from the mouse point) draw without overflow, and "確定" hands over, and the Def
// file keeps, the saturated value rather than a wrapped one.
TEST_F(DefImg, TypedNumbersBeyondTheIntRangeSaturate)
{
    struct Case {
        QLineEdit* TFrm_DefImg::*field;
        int TImgDef::*stored;
        const char* typed;
        int expected;
    };
    const Case cases[] = {
        {&TFrm_DefImg::ED_IX1, &TImgDef::imgX1, "99999999999", kSatIntLimit},
        {&TFrm_DefImg::ED_IY2, &TImgDef::imgY2, "-99999999999", -kSatIntLimit},
        {&TFrm_DefImg::ED_WEX, &TImgDef::frameX2, "2147483648", kSatIntLimit},
        {&TFrm_DefImg::ED_WSY, &TImgDef::frameY1, "-2147483648", -kSatIntLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TImgDef edited = def;
        edited.imagePath = def.imagePath;
        const int result = run(edited, [&](TFrm_DefImg* d) {
            (d->*c.field)->setText(QString::fromLatin1(c.typed));
            moveMouse(d->PaintBoxEx1, 100, 100);
            d->PaintBoxEx1->grab();
            d->PaintBoxEx2->grab();
            d->PaintBoxEx3->grab();
            QTest::mouseClick(d->Button3, Qt::LeftButton);
        });
        ASSERT_EQ(result, 2);
        EXPECT_EQ(edited.*c.stored, c.expected);
        ASSERT_EQ(imgDefWrite(edited), 1);
        TImgDef reread;
        reread.imagePath = edited.imagePath;
        ASSERT_EQ(imgDefRead(reread), 1);
        EXPECT_EQ(reread.*c.stored, c.expected);
    }
}

// Plane coordinates read as decimal numbers only: "nan", "inf" and hexadecimal are no number.
TEST_F(DefImg, PlaneCoordinatesAreDecimalOnly)
{
    struct Case {
        const char* typed;
        double expected;
    };
    const Case cases[] = {{"nan", 0.0}, {"inf", 0.0}, {"0x10", 0.0}, {" 12.5e1", 125.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TImgDef edited = def;
        run(edited, [&](TFrm_DefImg* d) {
            d->ED_SX2->setText(QString::fromLatin1(c.typed));
            QTest::mouseClick(d->Button3, Qt::LeftButton);
        });
        EXPECT_EQ(edited.worldX2, c.expected);
    }
}

// A plane coordinate beyond the double range is no number: it reads as 0, and the Def file
// keeps it and the other coordinates when it is read again.
TEST_F(DefImg, PlaneCoordinateBeyondTheDoubleRangeReadsAsNoNumber)
{
    TImgDef edited = def;
    edited.imagePath = def.imagePath;
    const int result = run(edited, [&](TFrm_DefImg* d) {
        d->ED_SX1->setText(QStringLiteral("1e999"));
        d->ED_SY1->setText(QStringLiteral("3000.5"));
        d->ED_SX2->setText(QStringLiteral("-1e999"));
        d->ED_SY2->setText(QStringLiteral("3100.25"));
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    ASSERT_EQ(result, 2);
    EXPECT_EQ(edited.worldX1, 0.0);
    EXPECT_EQ(edited.worldY1, 3000.5);
    EXPECT_EQ(edited.worldX2, 0.0);
    EXPECT_EQ(edited.worldY2, 3100.25);
    ASSERT_EQ(imgDefWrite(edited), 1);
    TImgDef reread;
    reread.imagePath = edited.imagePath;
    ASSERT_EQ(imgDefRead(reread), 1);
    EXPECT_EQ(reread.worldX1, 0.0);
    EXPECT_EQ(reread.worldY1, 3000.5);
    EXPECT_EQ(reread.worldX2, 0.0);
    EXPECT_EQ(reread.worldY2, 3100.25);
    EXPECT_EQ(reread.imgX1, edited.imgX1);
    EXPECT_EQ(reread.imgY2, edited.imgY2);
}

} // namespace
