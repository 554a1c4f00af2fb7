#include "shell/frmprogress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace {

struct ProgressWindow : testing::Test {
    void TearDown() override { progressClose(); }
};

TEST_F(ProgressWindow, OpenedWithCaptionFillsInSteps)
{
    progressOpen(4, "トレース情報解析");
    ASSERT_NE(FormProgress, nullptr);
    TFormProgress* w = FormProgress;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("トレース情報解析"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->ProgressBar1->minimum(), 0);
    EXPECT_EQ(w->ProgressBar1->maximum(), 4);
    EXPECT_EQ(w->ProgressBar1->value(), 0);
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());

    for (int step = 1; step <= 4; ++step) {
        std::string text = "ビットマップ読込 " + std::to_string(step);
        progressStep(step, text);
        EXPECT_EQ(w->ProgressBar1->value(), step);
        EXPECT_EQ(w->StatusBar1->currentMessage(), QString::fromStdString(text));
    }
    progressClose();
    EXPECT_EQ(FormProgress, nullptr);
}

// What the window system shows of a control of the window: the window's pixels as last sent to
// it (null when nothing was ever sent), not a fresh painting of the control.
QImage onScreen(QWidget* control)
{
    QWidget* window = control->window();
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage painted(QWidget* control) { return control->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The analysis runs its steps without returning to the event loop: the window must show at
// its first step and show every later one as it is reported, with its bar and its text.
TEST_F(ProgressWindow, EveryStepIsShownWithoutTheEventLoop)
{
    progressOpen(4, "トレース情報解析");
    TFormProgress* w = FormProgress;
    ASSERT_NE(w, nullptr);
    const QImage emptyBar = painted(w->ProgressBar1);
    const QImage emptyStatus = painted(w->StatusBar1);
    QImage before = emptyBar;
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        progressStep(step, "計算処理" + std::to_string(step));
        const QImage bar = onScreen(w->ProgressBar1);
        const QImage status = onScreen(w->StatusBar1);
        ASSERT_FALSE(bar.isNull());
        ASSERT_FALSE(status.isNull());
        EXPECT_EQ(bar, painted(w->ProgressBar1));
        EXPECT_EQ(status, painted(w->StatusBar1));
        EXPECT_NE(bar, before); // the bar grows
        EXPECT_NE(status, emptyStatus); // the text is there
        before = bar;
    }
    // The whole window is painted, not one flat colour.
    const QImage all = onScreen(w);
    std::set<QRgb> colours;
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            colours.insert(all.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
}

// Opening the window and showing its steps handle no event: no timer, deferred call or queued
// call of another window runs in the middle of the analysis (such a call could start the same
// opening again, or act on a form not open yet).
TEST_F(ProgressWindow, NothingElseRunsWhileStepsAreShown)
{
    int ran = 0;
    QTimer idle, soon;
    idle.setInterval(0);
    soon.setInterval(1);
    for (QTimer* t : {&idle, &soon}) {
        QObject::connect(t, &QTimer::timeout, [&] { ++ran; });
        t->start();
    }
    QTimer::singleShot(0, qApp, [&] { ++ran; });
    QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    progressOpen(4, "トレース情報解析");
    for (int step = 1; step <= 4; ++step) {
        QThread::msleep(5);
        progressStep(step, "x");
    }
    progressClose();
    EXPECT_EQ(ran, 0);
    idle.stop();
    soon.stop();
    QCoreApplication::processEvents(); // what was posted goes now, not into the next test
}

TEST_F(ProgressWindow, DesignLayoutCentredOnScreen)
{
    TFormProgress form;
    form.move(0, 0);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("処理中"));
    EXPECT_EQ(form.size(), QSize(346, 66));
    EXPECT_EQ(form.findChild<QProgressBar*>("ProgressBar1"), form.ProgressBar1);
    EXPECT_EQ(form.findChild<QStatusBar*>("StatusBar1"), form.StatusBar1);
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(24, 16, 305, 17));
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, 45, 346, 21));
    EXPECT_EQ(form.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    QPoint centre = form.screen()->availableGeometry().center();
    QPoint mine = form.frameGeometry().center();
    EXPECT_LE((centre - mine).manhattanLength(), 2) << mine.x() << "," << mine.y();
}

TEST_F(ProgressWindow, OneWindowAtATime)
{
    // Without a window, steps and closing do nothing.
    progressStep(1, "x");
    progressClose();
    EXPECT_EQ(FormProgress, nullptr);

    progressOpen(4, "first");
    QPointer<TFormProgress> first = FormProgress;
    progressOpen(2, "second");
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->windowTitle(), QStringLiteral("second"));
    EXPECT_EQ(FormProgress->ProgressBar1->maximum(), 2);
}

} // namespace
