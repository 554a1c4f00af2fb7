#include "frmprogress.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLibrary>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <memory>

TFormProgress* FormProgress = nullptr;

namespace {

// Client area of the form; the window frame around it comes from the window manager.
constexpr int clientWidth = 346;
constexpr int clientHeight = 66;
constexpr int statusHeight = 21;

const QString faceName = QStringLiteral("ＭＳ Ｐゴシック");

// The form's own window while progressOpen has one open; FormProgress observes it.
std::unique_ptr<TFormProgress>& openWindow()
{
    static std::unique_ptr<TFormProgress> window;
    return window;
}

// How long progressOpen waits for the window system to show the new window; a window manager
// maps one well within it.
constexpr int showWaitMs = 400;

#if QT_CONFIG(xcb)
// The parts of libxcb used here. The platform plugin has libxcb loaded already; they are taken
// from it, so that the programs link no X library of their own.
struct XcbCalls {
    struct Cookie {
        unsigned int sequence;
    };
    int (*flush)(xcb_connection_t*) = nullptr;
    Cookie (*getWindowAttributes)(xcb_connection_t*, uint32_t window) = nullptr;
    void* (*getWindowAttributesReply)(xcb_connection_t*, Cookie, void** error) = nullptr;

    XcbCalls()
    {
        QLibrary xcb(QStringLiteral("xcb"), 1);
        flush = reinterpret_cast<decltype(flush)>(xcb.resolve("xcb_flush"));
        getWindowAttributes = reinterpret_cast<decltype(getWindowAttributes)>(xcb.resolve("xcb_get_window_attributes"));
        getWindowAttributesReply =
            reinterpret_cast<decltype(getWindowAttributesReply)>(xcb.resolve("xcb_get_window_attributes_reply"));
    }
};

const XcbCalls& xcbCalls()
{
    static const XcbCalls calls;
    return calls;
}

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

// Sends what has been painted to the X server at once. Qt's flush of a window does not always
// send its requests (a window in the window manager's resize handshake keeps them back until
// the event loop runs), and the step that reports progress keeps the loop from running.
void flushWindowSystem()
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t* connection = xConnection(); connection && xcbCalls().flush)
        xcbCalls().flush(connection);
#endif
}

// Whether the window system shows the window now. The X server is asked directly (its answer
// takes one round trip), so that no event of the program is handled: the event loop would run
// other windows' timers and deferred calls in the middle of a step. Other window systems are
// taken to show it at once: so does the offscreen one of the tests; a native Wayland session
// (Qt's Wayland plugin is not among the program's packages, so Qt runs through XWayland)
// would show it only when the analysis returns to the event loop.
bool windowSystemShows(QWidget& window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = xConnection();
    const XcbCalls& xcb = xcbCalls();
    if (connection == nullptr)
        return true;
    if (!xcb.getWindowAttributes || !xcb.getWindowAttributesReply)
        return false;
    void* error = nullptr;
    auto* reply = static_cast<const uint8_t*>(
        xcb.getWindowAttributesReply(connection, xcb.getWindowAttributes(connection, uint32_t(window.winId())), &error));
    std::free(error);
    if (reply == nullptr)
        return false;
    // The map state of the GetWindowAttributes reply, byte 26 of the protocol's layout; 2 is
    // viewable: the window and its frame are mapped.
    const bool viewable = reply[26] == 2;
    std::free(const_cast<uint8_t*>(reply));
    return viewable;
#else
    (void)window;
    return true;
#endif
}

} // namespace

TFormProgress::TFormProgress(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("処理中"));

    // The Windows face has no Linux twin; its proportional IPA counterpart stands in.
    if (QFont::substitutes(faceName).isEmpty())
        QFont::insertSubstitution(faceName, QStringLiteral("IPAPGothic"));
    QFont face(faceName);
    face.setPixelSize(12);
    setFont(face);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(24, 16, 305, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    resize(clientWidth, clientHeight);
    StatusBar1->setGeometry(0, clientHeight - statusHeight, clientWidth, statusHeight);
}

TFormProgress::~TFormProgress() = default;

bool TFormProgress::paintWhenShown()
{
    // Qt paints a window once it has heard from the window system that the window shows,
    // which takes the event loop; the steps keep it from running.
    if (testAttribute(Qt::WA_Mapped))
        return true;
    if (!isVisible() || !windowSystemShows(*this))
        return false;
    setAttribute(Qt::WA_Mapped);
    repaint();
    return true;
}

void TFormProgress::showStep(int position, const QString& text)
{
    ProgressBar1->setValue(position);
    StatusBar1->showMessage(text);
    paintWhenShown(); // a window that came up late is painted whole
    ProgressBar1->repaint();
    StatusBar1->repaint();
    flushWindowSystem();
}

void TFormProgress::showEvent(QShowEvent* event)
{
    // Centred on the screen the first time it shows, wherever it was placed before.
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TFormProgress::resizeEvent(QResizeEvent* event)
{
    // The status bar runs along the bottom edge.
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    QWidget::resizeEvent(event);
}

void progressOpen(int maximum, const std::string& caption)
{
    progressClose();
    auto& window = openWindow();
    window = std::make_unique<TFormProgress>();
    FormProgress = window.get();
    window->setWindowTitle(QString::fromStdString(caption));
    window->ProgressBar1->setMaximum(maximum);
    window->ProgressBar1->setValue(0);
    window->StatusBar1->clearMessage();
    window->show();
    // Painted before the first step reports to it: the window manager maps a new window a
    // moment after the show.
    QElapsedTimer waited;
    waited.start();
    while (!window->paintWhenShown() && waited.elapsed() < showWaitMs)
        QThread::msleep(2);
    flushWindowSystem();
}

void progressStep(int position, const std::string& text)
{
    if (TFormProgress* window = openWindow().get())
        window->showStep(position, QString::fromStdString(text));
}

void progressClose()
{
    auto& window = openWindow();
    if (!window)
        return;
    window->hide();
    if (FormProgress == window.get())
        FormProgress = nullptr;
    window.reset();
}
